// The render-target texture resource's reader on arbitrary bytes under varied
// back-buffer sizes and file names: no crash, overrun or call the device would
// refuse; a target that loads fits the device's limits, a failed load leaves no
// texture, a loaded one saves and loads again to the same target, and clearing
// it gives every device object back.
//
// Input: [back-buffer byte: bits 0-3 width / 128, bits 4-7 height / 128 (0: no
// renderer)][name byte: one of eight file names][rtex bytes...]
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/resource/rRenderTargetTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTexture.h"
#include "fuzz/ZrFuzzSupport.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <vector>

namespace {
ZrGpuRecordingDevice* gDevice = nullptr;
sRender* gRender = nullptr;
uint32_t gRenderObjectNum = 0; ///< the renderer's own device objects
constexpr const char* NAMES[8] = {"t\\a",     "t\\wall_NM",  "t\\wall_nmx", "t\\12pm",
                                  "t\\dm-dm", "t\\NM\\flat", "t\\\\\\x_DM", "t\\\x82\x6E_NM"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    gDevice = new ZrGpuRecordingDevice();
    ZrGpuDevice::setCurrent(gDevice);
    gRender = new sRender();
    gRenderObjectNum = gDevice->getLiveObjectNum();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 64) return 0;
    const int32_t backWidth = (data[0] & 15) * 128, backHeight = (data[0] >> 4) * 128;
    gRender->mBackBufferSize = {backWidth, backHeight};
    std::vector<uint8_t> bytes(data + 2, data + size);

    rRenderTargetTexture texture;
    texture.setPath(NAMES[data[1] & 7]);
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    const bool loaded = texture.load(&stream);
    const nDraw::Texture* t = texture.getTexture();
    ZR_FUZZ_CHECK(loaded == (t != nullptr));
    if (t) {
        ZR_FUZZ_CHECK(t->getWidth() >= 1 && t->getWidth() <= ZrGpuDevice::MAX_TEXTURE_2D);
        ZR_FUZZ_CHECK(t->getHeight() >= 1 && t->getHeight() <= ZrGpuDevice::MAX_TEXTURE_2D);
        ZR_FUZZ_CHECK(t->getDeviceTexture() != nullptr);
        if (backWidth > 0 && backHeight > 0 && !texture.isRelative()) {
            ZR_FUZZ_CHECK(t->getWidth() <= uint32_t(backWidth));
        }
        // What saves loads again as the same target.
        std::vector<uint8_t> saved(16);
        ZrMemoryStream out(saved.data(), 16, ZrMemoryStream::MODE_WRITE);
        const bool written = texture.save(&out);
        ZR_FUZZ_CHECK(written || (texture.isRelative() && backWidth == 0));
        if (written) {
            const uint32_t w = t->getWidth(), h = t->getHeight(), levels = t->getLevelCount(), format = t->getFormat();
            ZrMemoryStream in(saved.data(), 16, ZrMemoryStream::MODE_READ);
            ZR_FUZZ_CHECK(texture.load(&in));
            const nDraw::Texture* again = texture.getTexture();
            // A relative size is written so that it reads back to the same pixels.
            ZR_FUZZ_CHECK(again->getFormat() == format && again->getLevelCount() == levels);
            ZR_FUZZ_CHECK(again->getWidth() == w && again->getHeight() == h);
        }
    }
    texture.clear();
    ZR_FUZZ_CHECK(gDevice->getErrorNum() == 0);
    ZR_FUZZ_CHECK(gDevice->getLiveObjectNum() == gRenderObjectNum);
    gDevice->clearCalls();
    return 0;
}
