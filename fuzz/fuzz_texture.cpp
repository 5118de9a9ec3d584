// The texture resource's reader on arbitrary bytes: no crash, overrun or call
// the device would refuse (the renderer ends the program on those); a texture
// that loads fits inside the file's sizes, and clearing it gives every device
// object back.
//
// Input: [settings byte: bits 0-2 texture detail, bits 3-5 mip limit, bit 6-7
// quality 0 to 3][tex bytes...]
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/nDrawTexture.h"
#include "fuzz/ZrFuzzSupport.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <vector>

namespace {
ZrGpuRecordingDevice* gDevice = nullptr;
sScene* gScene = nullptr;
uint32_t gSceneObjectNum = 0; ///< the scene's own textures and buffers
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    gDevice = new ZrGpuRecordingDevice();
    ZrGpuDevice::setCurrent(gDevice);
    gScene = new sScene();
    gSceneObjectNum = gDevice->getLiveObjectNum();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    gScene->TextureDetail = data[0] & 7;
    gScene->TextureMipLimite = (data[0] >> 3) & 7;
    std::vector<uint8_t> bytes(data + 1, data + size);

    rTexture texture;
    texture.setPath("fuzz");
    texture.setQuality(data[0] >> 6);
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    const bool loaded = texture.load(&stream);
    const nDraw::Texture* t = texture.getTexture();
    ZR_FUZZ_CHECK(loaded == (t != nullptr));
    if (t) {
        // The loaded top level is the stored one shifted down by the levels left out.
        ZR_FUZZ_CHECK(t->getWidth() >= 1 && t->getWidth() <= 8191);
        ZR_FUZZ_CHECK(t->getHeight() >= 1 && t->getHeight() <= 8191);
        ZR_FUZZ_CHECK(t->getLevelCount() >= 1 && t->getLevelCount() <= nDraw::Texture::calcLevelCount(8191));
        ZR_FUZZ_CHECK((texture.getWidth() >> texture.getLevelOffset()) <= t->getWidth());
        ZR_FUZZ_CHECK(t->getDeviceTexture() != nullptr);
    }
    texture.clear();
    ZR_FUZZ_CHECK(gDevice->getErrorNum() == 0);
    ZR_FUZZ_CHECK(gDevice->getLiveObjectNum() == gSceneObjectNum);
    gDevice->clearCalls();
    return 0;
}
