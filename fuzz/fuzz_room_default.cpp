// The room default file ("rdf") on arbitrary bytes: no crash, overrun or leak;
// a file that loads writes and loads again to the same values, and a refused one
// leaves values a room can use.
#include "engine/io/ZrMemoryStream.h"
#include "fuzz/ZrFuzzSupport.h"
#include "game/data/rRoomDefault.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> copy(data, data + size);
    rRoomDefault resource;
    const bool loaded = zrFuzzLoad(resource, copy);
    // The room reads these whatever came back.
    const cRoomDefaultData& d = resource.mData;
    volatile float sink = d.mPlPos.x + d.mPlAngY + d.mCmrAngY + d.getForceVec().y + d.mLDR2Range;
    (void)sink;
    if (loaded) {
        ZrMemoryStream out(4096, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
        ZR_FUZZ_CHECK(resource.write(&out));
        rRoomDefault again;
        ZrMemoryStream back(out.getBuffer(), out.tell(), ZrMemoryStream::MODE_READ);
        ZR_FUZZ_CHECK(again.load(&back));
        ZR_FUZZ_CHECK(std::memcmp(&again.mData.mPlPos, &d.mPlPos, sizeof(d.mPlPos)) == 0);
        ZR_FUZZ_CHECK(again.mData.mPlSetting.mShadowCastOff == d.mPlSetting.mShadowCastOff);
    }
    resource.clear();
    return 0;
}
