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
// `nDraw::Buffer` adds the device usage kind of buffers and textures, the
// CPU-side copy that a whole-contents lock of a default buffer hands out, and
// the hooks through which the renderer drops and re-creates the device objects
// of render and depth targets around a swap-chain reset (usage kinds 2 and 5
// are registered with the renderer from construction to destruction).

#include "engine/core/ZrObject.h"
#include "platform/gpu/ZrGpuDevice.h"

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
    /// Sets `mCRC` from a description block: a length that is a multiple of 4 is read as
    /// little-endian words whose bytes go in from the most significant one; any other
    /// length byte by byte. Starts from all bits set, no final inversion.
    void updateCRC(const void* data, uint32_t length);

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

    /// Usage kinds 2 and 5 are registered with the renderer (when one exists) for device
    /// resets and marked restorable.
    explicit Buffer(uint32_t usage = USAGE_DEFAULT);
    /// Unregisters usage kinds 2 and 5.
    ~Buffer() override;

    /// The base's entries, then "UsageType".
    void createProperty(ZrPropertyList* list) override;

    [[nodiscard]] uint32_t getUsageType() const { return mUsageType; }
    /// The direct map of a lock in `mode` under this usage: dynamic buffers map mode 3 with
    /// discard and mode 4 without overwrite, staging and copy usages (3, 4) any mode for
    /// reading and writing; `NONE` when the object cannot be mapped directly.
    [[nodiscard]] ZrGpuMap getMapType(uint32_t mode) const;
    /// A new staging copy (CPU read and write, no bind flags) of a buffer or texture of
    /// `device` with the same contents, owned by the caller; null when the device refused
    /// (the result is checked and logged first).
    [[nodiscard]] static ZrGpuResource* createStagingCopy(ZrGpuDevice* device, ZrGpuResource* resource);
    /// Drops the device objects before a swap-chain reset; nothing in the base.
    virtual void releaseDeviceObjects() {}
    /// Re-creates them after the reset; the base marks usage kinds 2 and 5 restorable again.
    virtual void restoreDeviceObjects();

    uint32_t mUsageType = USAGE_DEFAULT;
    uint32_t mSize = 0;           ///< byte size of the device object, as the derived class records it
    void* mpCpuCopy = nullptr;    ///< the block a mode-3 lock of a default object hands out, until the unlock
    bool mbRestorable = false;    ///< registered with the renderer for device resets
    bool mbLost = false;          ///< set by the renderer while its device objects are dropped
};

} // namespace nDraw
