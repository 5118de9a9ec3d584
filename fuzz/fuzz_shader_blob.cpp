// The OpenGL device's shader code (ZrGpuShaderBlob::read): a blob that reads is written
// again and reads back the same, and what it holds keeps the reader's promises.
#include "fuzz/ZrFuzzSupport.h"
#include "platform/gpu/ZrGpuShaderBlob.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZrGpuShaderBlob blob;
    std::string error;
    if (!ZrGpuShaderBlob::read(data, size, &blob, &error)) {
        ZR_FUZZ_CHECK(!error.empty());
        return 0;
    }
    ZR_FUZZ_CHECK(!blob.mGlsl.empty() && std::memchr(blob.mGlsl.data(), 0, blob.mGlsl.size()) == nullptr);
    ZR_FUZZ_CHECK(blob.mBindings.size() <= ZrGpuShaderBlob::MAX_BINDINGS);
    for (const ZrGpuShaderBlob::Binding& b : blob.mBindings) {
        ZR_FUZZ_CHECK(b.mBindPoint < ZrGpuDevice::STAGE_SLOT_NUM);
        ZR_FUZZ_CHECK(!b.mName.empty() && b.mName.size() <= ZrGpuShaderBlob::MAX_NAME);
    }
    const std::vector<uint8_t> again = blob.write();
    ZrGpuShaderBlob back;
    ZR_FUZZ_CHECK(ZrGpuShaderBlob::read(again.data(), again.size(), &back, &error));
    ZR_FUZZ_CHECK(back == blob);
    return 0;
}
