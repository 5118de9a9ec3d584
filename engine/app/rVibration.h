#pragma once
// The vibration list resource ("vib"): the authored vibration patterns the
// vibration system (sVibration.h) plays, as a resource the game names by path.
// The file's bytes are read, checked and written by the list it holds
// (cVibrationList.h); a broken file fails its load with the list's message and
// leaves the contents it had.
//
//   auto* r = static_cast<rVibration*>(sResource::getInstance()->getResource(&rVibration::DTI, "vib\\common", 0x01));
//   vibration->setVibration(r);  // the system takes a reference of its own
//   if (r) r->release();
//
// Threads: loaded on a loading thread, then only read.

#include "engine/app/cVibrationList.h"
#include "engine/io/cResource.h"

#include <cstdint>

class rVibration : public cResource {
    ZR_DTI_DECLARE(rVibration)

    /// Attributes of a fresh or cleared list: native, creatable, savable.
    static constexpr uint32_t DEFAULT_ATTR = ATTR_NATIVE | ATTR_CREATABLE | ATTR_SAVABLE;

    rVibration() { mAttr = DEFAULT_ATTR; }
    ~rVibration() override { clear(); }

    void createProperty(ZrPropertyList* list) override;
    const char* getExtension() override { return "vib"; }
    /// The whole stream through the list; false (with the list's message) for an empty or
    /// broken file, the old contents kept.
    bool load(ZrStream* stream) override;
    /// Header and data in one write; false without data or when a byte was lost.
    bool save(ZrStream* stream) override;
    /// Forgets the list and sets the attributes back to their default.
    void clear() override;

    const cVibrationList& getList() const { return mList; }
    /// Bytes held: the data block and this object.
    uint32_t getResourceSize() const { return mList.getDataSize() + static_cast<uint32_t>(sizeof(rVibration)); }

    cVibrationList mList;
};
