#pragma once
// The abstract area: one step of the game flow (the game's root area, the
// title, the game, a mission, a room). Each area class names the class of its
// parent area, so the classes form the area tree that the area manager
// (engine/app/sArea.h) keeps one live path of. Areas are created through their
// type record and deleted through their virtual destructor, always after
// `leave`.
//
// The base's own part is the area's shader archive: precompiled shaders named
// after the area, one archive per shader model ("sa\<model>\<name>"). `load`
// requests it in the background when its file exists and answers true once it
// has loaded or failed (at once when there is no file); `leave` and the
// destructor give it back. The shader system loads the area's package from it
// when the area becomes the newest live one (`sShader2::changeArea`).
//
//   class aTitle : public cArea {
//       ZR_DTI_DECLARE(aTitle)
//       bool load() override;                      // true once loaded; may call cArea::load
//       void move() override;                      // every frame after start
//       ZrDTI* getParentDTI() override { return &aGameRoot::DTI; }
//       const char* getName() override { return "Title"; }
//   };
//
// Threads: the game thread (the area manager's frame step); the archive loads on
// the resource loader thread. The lock is for subclasses.

#include "engine/core/ZrCriticalSection.h"
#include "engine/core/ZrObject.h"
#include "engine/core/ZrString.h"

#include <cstdint>

class cResource;

class cArea : public ZrObject {
    ZR_DTI_DECLARE(cArea)

    cArea() = default;
    /// Gives back the shader archive when one is held.
    ~cArea() override;
    cArea(const cArea&) = delete;
    cArea& operator=(const cArea&) = delete;

    /// The group "Area": `mInit`, `mRno`, `mAreaPt` and the shader archive.
    void createProperty(ZrPropertyList* list) override;
    /// One loading step a frame; true once loading has finished. The base requests the
    /// shader archive and answers true once it has loaded or failed, or at once when its
    /// file does not exist; false while it loads, or when the request was refused (asked
    /// again on the next call).
    virtual bool load();
    /// Called once, after loading.
    virtual void start() {}
    /// The per-frame step once started.
    virtual void move() {}
    /// Called before the area is deleted: gives back the shader archive (once).
    virtual void leave();
    /// The record of the parent area's class; the `cArea` record for an area at the top.
    virtual ZrDTI* getParentDTI() { return &cArea::DTI; }
    /// The area's name, with static storage; its class's name in the base.
    virtual const char* getName() { return getDTI()->getName(); }
    /// The name of the area's shader archive and package: `getName` without a leading 'a'
    /// that an upper-case letter follows ("aRoom000" gives "Room000"), at most 255
    /// characters, '<' and '>' made '_'. Worked out once, then kept.
    virtual const char* getShaderArchiveName();
    /// True when the area counts as loaded for the area manager. True in the base.
    virtual bool isLoadFinished() { return true; }
    /// True when the patrol may leave this area. True in the base.
    virtual bool isPatrolReady() { return true; }
    /// The area the patrol visits next in its mode 3; the `cArea` record (none) in the base.
    virtual ZrDTI* getNextPatrolDTI() { return &cArea::DTI; }

    /// The shader archive, or null (none requested, no file, or given back).
    [[nodiscard]] cResource* getShaderArchive() const { return mpShaderArchive; }

    uint32_t mRno = 0;    ///< a step number for subclasses
    ZrCriticalSection mLock; ///< for subclasses
    bool mInit = false;   ///< set once the area has started
    int32_t mAreaPt = 0;  ///< the area's level in the live stack

private:
    ZrString mShaderArchiveName; ///< empty until first asked
    cResource* mpShaderArchive = nullptr;
};
