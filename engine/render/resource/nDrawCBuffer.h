#pragma once
// Double-buffered constant buffers: for a set of shader constant buffers, two
// private copies of each buffer's data, one per frame parity. The game thread
// writes the copy of the current frame's parity (`setData`) and binds it into
// a draw context (`bind`), so the draws it records point at that copy, while
// the rendering thread reads the copy written one frame earlier: a material
// whose animation changes constants every frame never writes memory a frame
// in flight reads.
//
//   nDraw::CBuffer* set = new nDraw::CBuffer(4);
//   set->reset();
//   set->add(id);                 // a constant buffer's shader object id
//   set->commit();
//   ...every frame:
//   set->setData(id, constants);  // the buffer's size in words, from the shader system
//   set->bind(*draw, id);
//
// Ids are shader object ids: bits 0-11 the object (its size in words comes from
// the shader system's descriptors), bits 12-31 part of its name's hash; two ids
// with equal bits 0-11 name one buffer.
//
// Committed block, one allocation from the class's allocator: the ids, the
// parity-0 and parity-1 pointer arrays, then from a 16-byte boundary the
// parity-0 copies of every buffer in order, then the parity-1 copies. Each
// copy starts on a 16-byte boundary (the command stream's constant data
// pointers are 16-byte aligned) and starts as the buffer's default contents.
//
// A build takes at most its temporary size of ids (256 for a set made through
// the type record): more are refused, counted and printed. Threads: the
// threads that update and draw the owner, never the rendering thread; no lock.

#include "engine/render/resource/nDrawResource.h"

#include <cstdint>

class cDraw;

namespace nDraw {

class CBuffer : public Resource {
    ZR_DTI_DECLARE(CBuffer)

    /// The temporary size of a set made through the type record.
    static constexpr uint16_t DEFAULT_TEMP_SIZE = 256;

    CBuffer() : CBuffer(DEFAULT_TEMP_SIZE) {}
    /// An empty set whose builds take at most `tempSize` ids.
    explicit CBuffer(uint16_t tempSize);
    ~CBuffer() override;

    /// Drops the committed block and starts a new build.
    void reset();
    /// Appends `id` to the build; past the temporary size it is refused, counted and
    /// "CBuffer : tempSize overflow. tempSize=%d" printed. Nothing outside a build.
    void add(uint32_t id);
    /// True when the build already holds an id of the same object (bits 0-11).
    [[nodiscard]] bool isAdded(uint32_t id) const;
    /// Turns the collected ids into the committed block; nothing without ids, or (the build
    /// kept) when the block cannot be allocated.
    void commit();
    /// Copies the buffer's size in words from `source` into the current parity's copy of
    /// `id`'s buffer; nothing for an id outside the set.
    void setData(uint32_t id, const void* source);
    /// Binds the current parity's copy of `id`'s buffer (or, before a commit, the buffer's
    /// default) into `draw`'s slot of that buffer; nothing for an id outside the set.
    void bind(cDraw& draw, uint32_t id);

    /// Buffers after `commit`; 0 while building.
    [[nodiscard]] uint16_t getCount() const { return mCount; }
    [[nodiscard]] uint16_t getTempSize() const { return mTempSize; }
    /// Ids collected by the build in progress.
    [[nodiscard]] uint32_t getBuildNum() const { return mCount == 0 && mpBlock ? mpBlock[0] : 0; }
    /// The copy of buffer `index` for `parity` (0 or 1), or null.
    [[nodiscard]] uint32_t* getCopy(uint32_t parity, uint32_t index) const {
        return mpCopy[parity & 1] && index < mCount ? mpCopy[parity & 1][index] : nullptr;
    }
    /// Ids refused for want of room since construction.
    [[nodiscard]] uint32_t getOverflowNum() const { return mOverflowNum; }

    /// The parity of the current frame: the renderer's frame stamp modulo 2 (0 without one).
    [[nodiscard]] static uint32_t getParity();

private:
    /// Position of `id`'s buffer among the committed ids, or -1.
    [[nodiscard]] int32_t find(uint32_t id) const;
    void stamp();
    void freeBlock();

    uint16_t mCount = 0;
    uint16_t mTempSize = DEFAULT_TEMP_SIZE;
    /// Building: the number of ids, then room for `mTempSize` ids. Committed: the ids.
    uint32_t* mpBlock = nullptr;
    uint32_t** mpCopy[2] = {};
    uint32_t mOverflowNum = 0;
};

/// The two constant-buffer sets of one material: those its animation clips write, and an
/// explicit list of the caller's.
class CBufferSystem : public Resource {
    ZR_DTI_DECLARE(CBufferSystem)

    /// The constant-buffer ids one animation clip writes.
    struct ClipIds {
        const uint32_t* mpIds = nullptr;
        uint32_t mNum = 0;
    };

    /// Both sets null; stamped.
    CBufferSystem();
    /// Deletes both sets.
    ~CBufferSystem() override;

    /// With ids: the explicit set (made with the list's length as its temporary size the
    /// first time) rebuilt from them in order. With clips: the animated set (temporary size
    /// 256) rebuilt from every clip's ids in clip order, each object once.
    void setup(const ClipIds* clips, uint32_t clipNum, const uint32_t* ids, uint32_t idNum);

    [[nodiscard]] CBuffer* getAnimated() const { return mpAnimated; }
    [[nodiscard]] CBuffer* getExplicit() const { return mpExplicit; }

private:
    CBuffer* mpAnimated = nullptr;
    CBuffer* mpExplicit = nullptr;
};

} // namespace nDraw
