#pragma once
// Occlusion queries: a ring of four device queries whose results are read one
// or more frames after they were taken, without ever waiting for the device.
//
// The rendering thread brackets draws with `begin` and `end` (the executor's
// query commands); the game thread takes results with `getResult`:
//
//   nDraw::OcclusionQuery* q = new nDraw::OcclusionQuery();
//   draw->beginQuery(q); ...draws...; draw->endQuery(q);   // recorded each frame
//   int32_t frame;
//   const uint32_t pixels = q->getResult(&frame);           // 0xFFFFFFFF: nothing ready yet
//
// The ring: `end` advances the write index, `getResult` the read index, each
// on its own thread. At most three results are outstanding: a `begin` that
// would reach the read index opens nothing, and its `end` records nothing.

#include "engine/render/resource/nDrawResource.h"

#include <atomic>
#include <cstdint>

namespace nDraw {

class Query : public Buffer {
    ZR_DTI_DECLARE(Query)

    static constexpr uint32_t RING_NUM = 4;
    /// What `getResult` answers while no result is ready.
    static constexpr uint32_t NOT_READY = 0xFFFFFFFFu;

    /// Four device occlusion queries (a refused one is checked, logged and left null);
    /// `kind` is kept for the query's users.
    explicit Query(int32_t kind = 0);
    /// Gives the four device queries back.
    ~Query() override;

    /// Opens the slot at the write index, unless one is open, the slot's query is null or
    /// the ring is full. Rendering thread.
    void begin();
    /// Closes the open slot, stamps it with the current frame and advances the ring.
    /// Rendering thread.
    void end();
    /// The oldest finished result (the low 32 bits of the sample count) and, when
    /// `outFrame` is given, the frame stamp of its `end`; `NOT_READY` (and `outFrame` left
    /// alone) when no result is there yet. Never waits. Game thread.
    [[nodiscard]] uint32_t getResult(int32_t* outFrame);

    [[nodiscard]] int32_t getKind() const { return mKind; }

    std::atomic<int32_t> mWriteIndex{0};
    std::atomic<int32_t> mReadIndex{0};
    bool mbOpen = false;
    int32_t mKind = 0;
    int32_t mFrame[RING_NUM] = {};
    ZrGpuQuery* mpQuery[RING_NUM] = {};
    uint32_t mDataSize = 0; ///< bytes of one result (the 64-bit sample count); 0 without queries
    ZrGpuDevice* mpDevice = nullptr;
};

/// A query of kind 0: the type the shadow-map manager and tone-map control make.
class OcclusionQuery : public Query {
    ZR_DTI_DECLARE(OcclusionQuery)

    OcclusionQuery() : Query(0) {}
    ~OcclusionQuery() override = default;
};

} // namespace nDraw
