// The room's event hit file ("evh") on arbitrary bytes: no crash, overrun or
// leak; every lookup of a loaded or refused file stays inside its arrays, the
// area tests run on every record, and a file that loads saves and loads again
// to the same counts.
#include "engine/io/ZrMemoryStream.h"
#include "fuzz/ZrFuzzSupport.h"
#include "game/data/rEventHit.h"
#include "game/main/flow/cEventHit.h"

#include <vector>

namespace {

void fuzzEventHitLookups(const rEventHit& r) {
    for (int32_t n = -1; n <= r.mTableNum + 1; ++n) {
        const cEventHitData* d = r.getHitData(n);
        ZR_FUZZ_CHECK(!d || (d >= r.mpDataList && d < r.mpDataList + r.mDataNum));
    }
    for (int32_t n = -1; n <= r.mPosTblNum + 1; ++n) {
        const cEventPosData* p = r.getPosData(n);
        ZR_FUZZ_CHECK(!p || (p >= r.mpPosList && p < r.mpPosList + r.mPosDataNum));
    }
    ZR_FUZZ_CHECK((r.mTableNum == 0) == (r.mpTable == nullptr));
    ZR_FUZZ_CHECK((r.mDataNum == 0) == (r.mpDataList == nullptr));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> copy(data, data + size);
    rEventHit resource;
    const bool loaded = zrFuzzLoad(resource, copy);
    fuzzEventHitLookups(resource);

    cEventHit hit;
    hit.setResource(&resource);
    const ZrVector3 a(0, 5, 0), b(150, 5, -20);
    for (int32_t i = -1; i <= resource.mDataNum && i < 64; ++i) {
        (void)hit.isPointIn(i, a);
        (void)hit.isCrossing(i, a, b, false);
        (void)hit.isCrossing(i, b, a, true);
    }
    if (loaded) {
        ZrMemoryStream out(4096, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
        ZR_FUZZ_CHECK(resource.save(&out));
        rEventHit again;
        ZrMemoryStream back(out.getBuffer(), out.tell(), ZrMemoryStream::MODE_READ);
        ZR_FUZZ_CHECK(again.load(&back));
        ZR_FUZZ_CHECK(again.mTableNum == resource.mTableNum && again.mDataNum == resource.mDataNum);
        ZR_FUZZ_CHECK(again.mPosTblNum == resource.mPosTblNum && again.mPosDataNum == resource.mPosDataNum);
    }
    return 0;
}
