// The shader object database reader (rShader2::load) on arbitrary bytes: no crash,
// overrun or endless record walk; a database that loads has at most 4,096 objects
// whose dependencies and version lists name objects of the file, its state objects
// are made on the recording device, which refuses none of them (a refusal would end
// the program through the renderer's result check), and writing it again reads back
// the same objects.
//
// Input: a database file.
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/shader/rShader2.h"
#include "fuzz/ZrFuzzSupport.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    static ZrGpuRecordingDevice device;
    device.setLogging(false);
    ZrGpuDevice::setCurrent(&device);
    const uint32_t errors = device.getErrorNum();
    rShader2 db;
    if (!zrFuzzLoad(db, bytes)) {
        ZR_FUZZ_CHECK(db.getObjectNum() == 1);
        return 0;
    }
    const uint32_t n = db.getObjectNum();
    ZR_FUZZ_CHECK(n >= 1 && n <= rShader2::OBJECT_NUM);
    for (uint32_t i = 1; i < n; ++i) {
        const rShader2::Object* o = db.getObject(i);
        for (uint16_t d : o->mFunctionDep) ZR_FUZZ_CHECK(d != 0 && d < n);
        for (uint16_t d : o->mOtherDep) ZR_FUZZ_CHECK(d != 0 && d < n);
        for (uint16_t v : o->mVersionList) ZR_FUZZ_CHECK(v < n);
        if (rShader2::getDescriptionNum(o->mKind)) ZR_FUZZ_CHECK(o->mpState != nullptr);
    }
    ZR_FUZZ_CHECK(device.getErrorNum() == errors);
    const std::vector<uint8_t> again = db.write();
    rShader2 back;
    ZrMemoryStream in(const_cast<uint8_t*>(again.data()), static_cast<uint32_t>(again.size()), ZrMemoryStream::MODE_READ);
    ZR_FUZZ_CHECK(back.load(&in));
    ZR_FUZZ_CHECK(back.getObjectNum() == n);
    for (uint32_t i = 1; i < n; ++i) {
        ZR_FUZZ_CHECK(back.getObject(i)->mKind == db.getObject(i)->mKind);
        ZR_FUZZ_CHECK(back.getObject(i)->mName == db.getObject(i)->mName);
        for (uint32_t w = 0; w < 8; ++w)
            ZR_FUZZ_CHECK(back.getObject(i)->mDescription[w] == db.getObject(i)->mDescription[w]);
    }
    return 0;
}
