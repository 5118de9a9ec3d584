// The material file reader (rMaterial::load and setup, the "mrl" file) on arbitrary
// bytes: no crash, overrun or hang. A file that fails its load keeps nothing; one that
// loads keeps its bytes and a slot per texture, and `setup` either builds every
// material or stops at one, the lookups answering a made material or the default.
// The shader database holds a few objects under the names the seed files use.
//
// Input: a material file.
#include "engine/core/ZrCrc32.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/resource/rMaterial.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/rShader2.h"
#include "fuzz/ZrFuzzSupport.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <memory>
#include <vector>

namespace {

struct Shaders {
    ZrGpuRecordingDevice device;
    rShader2 db;
    std::unique_ptr<sShader2> shaders;
    Shaders() {
        ZrGpuDevice::setCurrent(&device);
        db.addObject("BSOpaque", rShader2::KIND_BLEND);
        db.addObject("DSDefault", rShader2::KIND_DEPTH_STENCIL);
        db.addObject("RSSolid", rShader2::KIND_RASTERIZER);
        const uint32_t buffer = db.addObject("CBMaterialTest", rShader2::KIND_CONSTANT_BUFFER);
        db.addObject("tAlbedoMap", rShader2::KIND_PARAMETER);
        db.addObject("SSLinearWrap", rShader2::KIND_SAMPLER);
        db.addObject("FLight", rShader2::KIND_FUNCTION);
        db.mVersion = 0x77;
        // No renderer: with no frames in flight, released draw objects go at once.
        shaders = std::make_unique<sShader2>();
        shaders->bindObjects(&db);
        shaders->setParamTables(64);
        shaders->mParamDesc[buffer] = {16, nullptr};
    }
};

Shaders* gShaders = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    gShaders = new Shaders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    rMaterial resource;
    if (!zrFuzzLoad(resource, bytes)) {
        ZR_FUZZ_CHECK(resource.getMaterialNum() == 0 && resource.getTextureNum() == 0 && resource.getData().empty());
        return 0;
    }
    ZR_FUZZ_CHECK(resource.getData().size() == size);
    const bool built = resource.setup();
    for (uint32_t m = 0; m < resource.getMaterialNum(); ++m) {
        nDraw::Material* material = resource.getMaterialAt(m);
        ZR_FUZZ_CHECK(!built || material);
        if (material) {
            ZR_FUZZ_CHECK(material->getParameterNum() <= nDraw::Material::PARAMETER_MAX);
            material->update(1.0f);
        }
    }
    for (uint32_t t = 0; t <= resource.getTextureNum() + 1; ++t)
        (void)resource.getTexture(t);
    ZR_FUZZ_CHECK(resource.getMaterialByName("skin") != nullptr);
    resource.clear();
    ZR_FUZZ_CHECK(resource.getMaterialNum() == 0 && resource.getData().empty());
    return 0;
}
