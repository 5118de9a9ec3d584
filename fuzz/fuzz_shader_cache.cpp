// The shader cache reader (rShaderCache::load) on arbitrary bytes: no crash or
// overrun; a file that loads has its byte code inside its bytes and its key
// description's ids remapped into the bound database.
//
// Input: a cache file.
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderCache.h"
#include "fuzz/ZrFuzzSupport.h"

#include <vector>

namespace {
rShader2* gCacheDb = nullptr;
sShader2* gCacheShaders = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    // A database the fuzzer can name objects of: a buffer, a parameter, functions, a
    // technique with one pass (its ids are fixed by the names' hashes).
    gCacheDb = new rShader2();
    gCacheDb->addObject("CBMaterial", rShader2::KIND_CONSTANT_BUFFER);
    gCacheDb->getObject(1)->mContents = {1, 2, 3};
    gCacheDb->addObject("pOption", rShader2::KIND_PARAMETER);
    gCacheDb->addObject("VSMesh", rShader2::KIND_FUNCTION);
    gCacheDb->addObject("PSMesh", rShader2::KIND_FUNCTION);
    gCacheDb->getObject(4)->mFunctionDep = {3};
    gCacheDb->getObject(4)->mOtherDep = {2};
    gCacheDb->getObject(4)->mVersionList = {3, 4};
    gCacheDb->addObject("TMesh", rShader2::KIND_TECHNIQUE);
    gCacheShaders = new sShader2();
    gCacheShaders->bindObjects(gCacheDb);
    rShader2::Pass pass;
    pass.mProgram[0] = gCacheShaders->getObjectId(3);
    pass.mProgram[1] = gCacheShaders->getObjectId(4);
    gCacheDb->getObject(5)->mPass = {pass};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    rShaderCache cache;
    if (zrFuzzLoad(cache, bytes)) {
        const std::vector<uint8_t>& kept = cache.getData();
        for (uint32_t s = 0; s < rShaderCache::STAGE_NUM; ++s) {
            const rShaderCache::Stage& st = cache.getStage(s);
            ZR_FUZZ_CHECK(st.mSize == 0 || uint64_t(st.mOffset) + st.mSize <= kept.size());
        }
        const ShaderKeyDesc& d = cache.getKeyDesc();
        ZR_FUZZ_CHECK((d.mTechnique & 0xFFF) < gCacheShaders->getObjectNum());
        for (const ShaderKeyDesc::Entry& e : d.mEntry) ZR_FUZZ_CHECK((e.mSlot & 0xFFF) < gCacheShaders->getObjectNum());
    } else {
        ZR_FUZZ_CHECK(cache.getData().empty());
    }
    return 0;
}
