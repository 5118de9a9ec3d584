// The frame-table lookup of the billboard maths (nBillboard::getRangeFrameEntry)
// over arbitrary animation data: whatever the table descriptors, frame number
// and table number say, the answer is null or a 24-byte entry inside the data.
//
// Input: 4 bytes frame number, 2 bytes table number, then the data.
#include "engine/model/nBillboard.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstring>
#include <vector>

namespace {

class cFuzzTimer : public nBillboard::cBlendFrameTimer {
public:
    int32_t getBlendFrame(float, float, float) const override { return mFrame; }
    uint16_t getTableNo() const override { return mTable; }
    int32_t mFrame = 0;
    uint16_t mTable = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6 || size > (1u << 20)) return 0;
    cFuzzTimer timer;
    std::memcpy(&timer.mFrame, data, 4);
    std::memcpy(&timer.mTable, data + 4, 2);
    // A copy of exactly the remaining bytes, so that any read past them is caught.
    std::vector<uint8_t> bytes(data + 6, data + size);
    const float range[2] = {0, 1};
    const uint8_t* at = nBillboard::getRangeFrameEntry(bytes.data(), bytes.size(), range, 0, timer, 0.5f);
    if (at) {
        ZR_FUZZ_CHECK(at >= bytes.data() && at + 24 <= bytes.data() + bytes.size());
        volatile uint8_t sink = 0;
        for (int i = 0; i < 24; ++i) sink = sink + at[i];
        (void)sink;
    }
    return 0;
}
