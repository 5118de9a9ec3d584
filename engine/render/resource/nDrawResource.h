#pragma once
// The bases of everything the renderer hands to the graphics device: a
// reference count that any thread may change, a frame stamp that says until
// which frame the rendering thread may still read the object, and a release
// that never deletes an object a recorded frame still refers to (the renderer
// keeps it until that frame has passed, sRender::releaseDeferred).
//
//   nDraw::Texture* t = ...;    // created with one reference
//   t->tryAddRef();             // a second holder; fails once the object is being released
//   t->release();               // each holder gives its reference back
//
// `nDraw::Buffer` adds the device usage kind of buffers and textures.

#include "engine/core/ZrObject.h"

#include <atomic>
#include <cstdint>

namespace nDraw {

class Resource : public ZrObject {
    ZR_DTI_DECLARE(Resource)

    /// The count a pooled object is closed with when it leaves its pool.
    static constexpr int32_t RELEASING = -1000;

    Resource() = default;
    ~Resource() override = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    /// Group "Resource": "RefCount", "mRefFrame", "mCRC".
    void createProperty(ZrPropertyList* list) override;
    /// Gives one reference back. At exactly 0 the object is deleted at once when no frame
    /// still to be rendered refers to it, else handed to the renderer's deferred release.
    /// Any thread.
    virtual void release();

    /// One reference more, unless the object is being released (negative count). Any thread.
    [[nodiscard]] bool tryAddRef();
    /// Atomic decrement; the new count.
    int32_t decRef();
    /// Closes the object for sharing (count -1000) when its count is still `expected`.
    [[nodiscard]] bool tryMarkReleasing(int32_t expected);

    [[nodiscard]] int32_t getRefCount() const { return mRefCount.load(std::memory_order_acquire); }

    /// The last frame stamp during which the rendering thread may read the object; -1 when new.
    std::atomic<int32_t> mRefFrame{-1};
    std::atomic<int32_t> mRefCount{1};
    uint32_t mCRC = 0;
};

class Buffer : public Resource {
    ZR_DTI_DECLARE(Buffer)

    /// Usage kinds (`UsageType`).
    enum Usage : uint32_t {
        USAGE_DEFAULT = 0,
        USAGE_DYNAMIC = 1,
        USAGE_RENDER_TARGET = 2,
        USAGE_STAGING = 3,
        USAGE_COPY = 4,
        USAGE_DEPTH_STENCIL = 5,
    };

    explicit Buffer(uint32_t usage = USAGE_DEFAULT) : mUsageType(usage) {}

    /// The base's entries, then "UsageType".
    void createProperty(ZrPropertyList* list) override;

    [[nodiscard]] uint32_t getUsageType() const { return mUsageType; }

    uint32_t mUsageType = USAGE_DEFAULT;
    uint32_t mSize = 0; ///< byte size of the device object, as the derived class records it
};

} // namespace nDraw
