#pragma once
// A device that draws nothing: it checks every call against the rules a real
// device enforces, keeps a log of the calls with their arguments and results,
// and keeps what a texture was created with (description and a packed copy of
// its initial data), so that tests and headless runs can see what the
// renderer asked for. It is the default device (ZrGpuDevice::getCurrent).
//
//   ZrGpuRecordingDevice device;
//   ZrGpuDevice::setCurrent(&device);
//   ... create textures ...
//   EXPECT_EQ(device.getCalls().back().mName, "createTexture");
//   EXPECT_EQ(device.getLiveObjectNum(), 0u);
//   ZrGpuDevice::setCurrent(nullptr);
//
// A refused call answers `E_INVALIDARG`, creates nothing and records why
// (`Call::mError`). Releasing an object twice, or one of another device, is
// recorded as an error and changes nothing.

#include "platform/gpu/ZrGpuDevice.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class ZrGpuRecordingDevice : public ZrGpuDevice {
public:
    /// One call as the device saw it.
    struct Call {
        std::string mName;   ///< "createTexture", "createShaderView", "release"
        std::string mArgs;   ///< the arguments in text
        uint32_t mResult = OK;
        std::string mError;  ///< why the call was refused; empty when it was not
    };

    /// Calls kept in the log; beyond it the older half is dropped.
    static constexpr size_t MAX_CALLS = 65536;

    ZrGpuRecordingDevice() = default;
    /// Frees what is still alive (a leak the log has already shown).
    ~ZrGpuRecordingDevice() override;
    ZrGpuRecordingDevice(const ZrGpuRecordingDevice&) = delete;
    ZrGpuRecordingDevice& operator=(const ZrGpuRecordingDevice&) = delete;

    uint32_t createTexture(const ZrGpuTextureDesc& desc, const ZrGpuSubresourceData* data,
                           ZrGpuTexture** out) override;
    uint32_t createShaderView(ZrGpuTexture* texture, const ZrGpuShaderViewDesc& desc,
                              ZrGpuShaderView** out) override;
    void release(ZrGpuTexture* texture) override;
    void release(ZrGpuShaderView* view) override;

    /// The description a live texture of this device was created with; null for anything else.
    [[nodiscard]] const ZrGpuTextureDesc* getDesc(const ZrGpuTexture* texture) const;
    /// The packed bytes of one subresource of a live texture (rows of blocks without padding,
    /// depth slices one after the other); empty when it was created without data.
    [[nodiscard]] std::vector<uint8_t> getData(const ZrGpuTexture* texture, uint32_t subresource) const;
    /// The texture a live view of this device looks at, and the view's description.
    [[nodiscard]] const ZrGpuTexture* getViewTexture(const ZrGpuShaderView* view) const;
    [[nodiscard]] const ZrGpuShaderViewDesc* getViewDesc(const ZrGpuShaderView* view) const;

    /// Every call so far, oldest first.
    [[nodiscard]] std::vector<Call> getCalls() const;
    /// The calls that were refused or that released what was not alive.
    [[nodiscard]] uint32_t getErrorNum() const;
    /// Textures and views created and not yet released.
    [[nodiscard]] uint32_t getLiveObjectNum() const;
    /// Forgets the log (objects stay alive).
    void clearCalls();
    /// Makes every following creation fail with `code` (`OK` to stop), as a device that
    /// ran out of memory or was lost would.
    void failCreation(uint32_t code);

private:
    class Texture;
    class View;
    /// Checks a texture description; null when it is sound, else the reason.
    static const char* checkDesc(const ZrGpuTextureDesc& desc);
    /// Checks initial data against a sound description; null when it is sound.
    static const char* checkData(const ZrGpuTextureDesc& desc, const ZrGpuSubresourceData* data);
    Texture* findTexture(const ZrGpuTexture* texture) const;
    View* findView(const ZrGpuShaderView* view) const;
    void record(const char* name, std::string args, uint32_t result, const char* error);

    mutable std::mutex mLock;
    std::vector<Call> mCalls;
    std::vector<Texture*> mTextures;
    std::vector<View*> mViews;
    uint32_t mErrorNum = 0;
    uint32_t mFailCode = OK;
};
