#pragma once
// The collision object resource ("obc"): parts, each a list of primitive
// shapes (sphere, capsule, box, oriented box, triangle) with a box, a word and
// one word per shape, plus a table of 32-byte records kept as raw bytes. The
// resource system loads and saves it; nothing else reads its contents.
//
// File (little-endian): magic, version 2008112600, record count N, part count
// P, N × 32 record bytes, then per part: shape count G, word, 32-byte box, G
// shape words, and G shapes (u32 type code 5, 6, 7, 8 or 11, then the shape's
// floats).
//
// Loading checks every count against the bytes left in the stream before it
// allocates, and fails on a short block, an unknown shape type code or a shape
// that does not read; a failed load leaves the resource empty.
//
// Threads: loaded and saved on the resource system's loading thread.

#include "engine/core/ZrArray.h"
#include "engine/core/ZrGeomTypes.h"
#include "engine/core/ZrObject.h"
#include "engine/io/cResource.h"

#include <cstdint>

class ZrDataReader;
class ZrDataWriter;

class rCollisionObj : public cResource {
    ZR_DTI_DECLARE(rCollisionObj)

    static constexpr uint32_t VERSION = 2008112600;
    static constexpr uint32_t RECORD_SIZE = 32;
    static constexpr uint32_t DEFAULT_ATTR = ATTR_SAVABLE | ATTR_CREATABLE | ATTR_NATIVE; // 22

    /// One part: its word, its box, its shapes (owned) and a word per shape.
    class cPartsData : public ZrObject {
        ZR_DTI_DECLARE(cPartsData)

        cPartsData();
        ~cPartsData() override;
        cPartsData(const cPartsData&) = delete;
        cPartsData& operator=(const cPartsData&) = delete;

        /// Drops the old shapes, then reads one part block. False on short data, a shape
        /// count above what the data can hold, an unknown shape type code or a bad shape.
        bool read(ZrDataReader* reader, uint64_t bytesLeft);
        void write(ZrDataWriter* writer) const;
        void clear();
        [[nodiscard]] uint32_t getShapeNum() const { return mShapes.mLength; }

        uint32_t mWord = 0;
        ZrAABB mBox{};
        ZrArray mShapes;                 ///< owning; `ZrGeometry` objects
        uint32_t* mpShapeWords = nullptr; ///< one per shape
    };

    rCollisionObj();
    ~rCollisionObj() override;

    /// "mMagic", "mVersion", "mPartsNum", then the resource base's entries.
    void createProperty(ZrPropertyList* list) override;
    const char* getExtension() override { return "obc"; }
    bool load(ZrStream* stream) override;
    bool save(ZrStream* stream) override;
    void clear() override;

    bool read(ZrDataReader* reader);
    /// False (after magic and version) when the version is not the current one.
    bool write(ZrDataWriter* writer) const;

    [[nodiscard]] const cPartsData* getParts(uint32_t i) const { return i < mPartsNum ? mpParts[i] : nullptr; }
    [[nodiscard]] const uint8_t* getRecord(uint32_t i) const {
        return i < mRecordNum ? mpRecords + uint64_t(i) * RECORD_SIZE : nullptr;
    }

    uint32_t mMagic = 0;
    uint32_t mVersion = 0;
    cPartsData** mpParts = nullptr;
    uint32_t mPartsNum = 0;
    uint8_t* mpRecords = nullptr;
    uint32_t mRecordNum = 0;
};
