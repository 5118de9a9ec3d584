// The shader package reader (rShaderPackage::load) on arbitrary bytes: no crash,
// overrun or endless chain walk; a package that loads answers every node's key by
// the whole key, and clearing it gives every device shader and input layout back.
//
// Input: a package file; its shader version word is set to the bound database's,
// so that the fuzzer gets past that check at once.
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/nDrawInputLayout.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "fuzz/ZrFuzzSupport.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <vector>

namespace {
ZrGpuRecordingDevice* gPackageDevice = nullptr;
rShader2* gPackageDb = nullptr;
sShader2* gPackageShaders = nullptr;
constexpr uint32_t kFuzzPackageVersion = 0x1234;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    gPackageDevice = new ZrGpuRecordingDevice();
    ZrGpuDevice::setCurrent(gPackageDevice);
    gPackageDb = new rShader2();
    gPackageDb->mVersion = kFuzzPackageVersion;
    gPackageDb->addObject("CBMaterial", rShader2::KIND_CONSTANT_BUFFER);
    const uint32_t layout = gPackageDb->addObject("ILPosition", rShader2::KIND_INPUT_LAYOUT);
    // A vertex format of two elements, so that layout records naming it make device layouts.
    const uint32_t pairs[4] = {0, 1u << 6 | 4u << 11, 1, 14u << 6 | 1u << 11 | 16u << 22};
    gPackageDb->setState(layout, new nDraw::InputLayout(pairs, 2));
    gPackageDb->getObject(layout)->mpState->release(); // the database keeps its own reference
    gPackageShaders = new sShader2();
    gPackageShaders->bindObjects(gPackageDb);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= 8) {
        for (uint32_t i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(kFuzzPackageVersion >> (8 * i));
    }
    rShaderPackage package;
    if (zrFuzzLoad(package, bytes)) {
        for (uint32_t b = 0; b < rShaderPackage::BUCKET_NUM; ++b) {
            for (uint32_t n = package.getBucketHead(b), steps = 0; n != 0; n = package.getNode(n).mNext) {
                ZR_FUZZ_CHECK(n < package.getNodeNum() && ++steps < package.getNodeNum());
                const rShaderPackage::Node& node = package.getNode(n);
                const ShaderEntry* e = package.findShader64(node.mKeyLow, node.mKeyHigh);
                ZR_FUZZ_CHECK(e != nullptr || (node.mKeyLow | node.mKeyHigh) == 0);
                if (!e) continue;
                // Every word the executor would read is there.
                uint32_t sum = 0;
                uint32_t words = 0;
                for (uint32_t s = 0; s < ShaderEntry::STAGE_NUM; ++s) words += ShaderEntry::bindingNum(e->mStageCount[s]);
                for (uint32_t i = 0; i < words; ++i) sum += e->mpBindings[i];
                for (uint32_t i = 0; i < e->mObjectNum; ++i) sum += e->mpObjectList[i];
                (void)sum;
                (void)package.findShader32(node.mKeyLow);
            }
        }
    } else {
        ZR_FUZZ_CHECK(package.getShaderNum() == 0);
    }
    package.clear();
    ZR_FUZZ_CHECK(gPackageDevice->getLiveObjectNum() == 0);
    gPackageDevice->clearCalls();
    return 0;
}
