#pragma once
// The null-set resource ("nls"): the null points (locators) a modelling tool
// exported with a scene, 240 bytes each, of which the game reads a position
// and a rotation (the leaf-animation units place their leaves at them). The
// other bytes of an entry are kept as read.
//
// File, little-endian:
//   0   "NLS\0"
//   4   u16 version 5
//   6   u16 NullsCount
//   8   u32 mType
//   12  NullsCount entries of 240 bytes
// A file shorter than its count says, or with another magic or version, fails
// its load silently and leaves the set empty.
//
//   rNulls* n = static_cast<rNulls*>(sResource::getInstance()->getResource(&rNulls::DTI, "stage\\leaf", 1));
//   for (uint32_t i = 0; n && i < n->NullsCount; ++i) place(n->getNull(i)->mPosition);
//
// Threads: loaded on a loading thread, then only read.

#include "engine/io/cResource.h"

#include <cstdint>

class rNulls : public cResource {
    ZR_DTI_DECLARE(rNulls)

    static constexpr uint32_t MAGIC = 0x00534C4E; ///< "NLS\0"
    static constexpr uint16_t VERSION = 5;
    static constexpr uint32_t HEADER_SIZE = 12;
    /// Attributes set by the constructor: native and savable.
    static constexpr uint32_t DEFAULT_ATTR = ATTR_NATIVE | ATTR_SAVABLE;

    /// One null point as the file holds it (the floats little-endian, as the machine's).
    struct Null {
        uint8_t mHead[192];    ///< kept as read
        float mPosition[3];    ///< x, y, z
        uint8_t mMiddle[20];   ///< kept as read
        float mRotation[4];
    };
    static_assert(sizeof(Null) == 240, "a null entry is 240 bytes in the file");

    rNulls() { mAttr = DEFAULT_ATTR; }
    ~rNulls() override { clear(); }

    /// The properties of cResource, then "NullsCount" and "mType" (read only).
    void createProperty(ZrPropertyList* list) override;
    const char* getExtension() override { return "nls"; }
    /// Reads the header and the entries; false (nothing printed, the set left empty) for
    /// another magic or version, a file shorter than its count or no memory for the entries.
    bool load(ZrStream* stream) override;
    /// Writes header and entries; false when the stream takes fewer bytes.
    bool save(ZrStream* stream) override;
    /// Frees the entries; the count becomes 0.
    void clear() override;

    /// Entry `index`, or null at or past `NullsCount`.
    [[nodiscard]] const Null* getNull(uint32_t index) const { return index < NullsCount ? &mpNulls[index] : nullptr; }

    uint32_t NullsCount = 0;
    uint32_t mType = 1; ///< the exporting tool's; nothing here reads it

private:
    Null* mpNulls = nullptr; ///< from the class's allocator; null when empty
};
