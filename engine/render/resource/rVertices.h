#pragma once
// The vertex-set resource ("vts"): an opaque block of vertex data exported by
// the modelling tools, with its vertex count, read whole.
//
// File, little-endian:
//   0   "VTS\0"
//   4   u32 version 0x20080811
//   8   u32 data size in bytes
//   12  u32 mVertexNum
//   16  the data
// A file whose data size runs past its end, or is 0, fails its load and leaves
// the set empty; an empty file prints the size message.
//
// Threads: loaded on a loading thread, then only read.

#include "engine/io/cResource.h"

#include <cstdint>

class rVertices : public cResource {
    ZR_DTI_DECLARE(rVertices)

    static constexpr uint32_t MAGIC = 0x00535456; ///< "VTS\0"
    static constexpr uint32_t VERSION = 0x20080811;
    static constexpr uint32_t HEADER_SIZE = 16;
    /// Attributes of a fresh or cleared set: native, creatable, savable.
    static constexpr uint32_t DEFAULT_ATTR = ATTR_NATIVE | ATTR_CREATABLE | ATTR_SAVABLE;

    rVertices() { mAttr = DEFAULT_ATTR; }
    ~rVertices() override { clear(); }

    /// The properties of cResource, then "mResourceSize" (data and object bytes) and
    /// "mVertexNum", both read-only accessors.
    void createProperty(ZrPropertyList* list) override;
    const char* getExtension() override { return "vts"; }
    /// Reads the whole file; false (the set left empty) for an empty file (printed), a short
    /// read, another magic or version, a data size of 0 or past the file's end, or no memory.
    bool load(ZrStream* stream) override;
    /// Header and data in one write; false without data or when a byte was lost.
    bool save(ZrStream* stream) override;
    /// Frees the data; size and vertex count 0, the attributes back to their default.
    void clear() override;

    /// Replaces the data with `size` zero bytes (16-byte aligned, from the class's
    /// allocator). False, and nothing changed, for size 0; false with no data when the
    /// allocation fails.
    bool allocData(uint32_t size);

    [[nodiscard]] const uint8_t* getData() const { return mpData; }
    [[nodiscard]] uint32_t getDataSize() const { return mDataSize; }
    [[nodiscard]] uint32_t getVertexNum() const { return mVertexNum; }
    /// Bytes held: the data and this object.
    [[nodiscard]] uint32_t getResourceSize() const { return mDataSize + uint32_t(sizeof(rVertices)); }

private:
    uint8_t* mpData = nullptr;
    uint32_t mDataSize = 0;
    uint32_t mVertexNum = 0;
};
