// The shader tool's reflection of GLSL text (cShaderSource::reflect): any text either
// fails with a reason and leaves the output alone, or gives a blob the device's reader
// takes back unchanged, with every binding inside the reader's limits.
#include "fuzz/ZrFuzzSupport.h"
#include "tools/shader_tool/cShaderSource.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the stage.
    const ZrGpuStage stage = (data[0] & 1) ? ZrGpuStage::PIXEL : ZrGpuStage::VERTEX;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    ZrGpuShaderBlob blob;
    blob.mGlsl = "untouched";
    std::string error;
    if (!cShaderSource::reflect(stage, text, &blob, &error)) {
        ZR_FUZZ_CHECK(!error.empty());
        ZR_FUZZ_CHECK(blob.mGlsl == "untouched" && blob.mBindings.empty());
        return 0;
    }
    ZR_FUZZ_CHECK(blob.mGlsl == text && blob.mStage == stage);
    ZR_FUZZ_CHECK(stage == ZrGpuStage::PIXEL || (blob.mTargetMask == 0 && blob.mFlags == 0));
    ZR_FUZZ_CHECK(blob.mTargetMask <= 0xFF);
    for (const ZrGpuShaderBlob::Binding& b : blob.mBindings) {
        ZR_FUZZ_CHECK(b.mBindPoint < ZrGpuDevice::STAGE_SLOT_NUM);
        ZR_FUZZ_CHECK(b.mSamplerPoint == ZrGpuShaderBlob::NO_SAMPLER || b.mSamplerPoint < ZrGpuDevice::STAGE_SLOT_NUM);
    }
    const std::vector<uint8_t> bytes = blob.write();
    ZrGpuShaderBlob back;
    ZR_FUZZ_CHECK(ZrGpuShaderBlob::read(bytes.data(), bytes.size(), &back, &error));
    ZR_FUZZ_CHECK(back == blob);
    return 0;
}
