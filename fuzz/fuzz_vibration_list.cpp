// The vibration list reader on arbitrary bytes: no crash or overrun; a list that
// loads has its entries inside the block and every record its entries name
// readable, plays through the vibration system without touching anything outside
// the block, and saves back to the bytes it came from.
#include "engine/app/cVibrationList.h"
#include "engine/app/rVibration.h"
#include "engine/app/sVibration.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstring>
#include <vector>

namespace {

class cFuzzVibration : public sVibration {
public:
    uint64_t getClock() override { return mNow += 17; }
    uint64_t mNow = 1;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    rVibration resource;
    cVibrationList& list = resource.mList;
    if (!list.load(data, static_cast<uint32_t>(size), "rVibration", "fuzz", "vib")) {
        ZR_FUZZ_CHECK(!list.hasData());
        return 0;
    }
    ZR_FUZZ_CHECK(list.mListNum * cVibrationList::ENTRY_SIZE <= list.getDataSize());
    for (uint32_t i = 0; i < list.mListNum; ++i) {
        cVibrationList::PadRecord pad;
        cVibrationList::CameraRecord camera;
        const uint32_t padRef = list.getPadReference(i);
        const uint32_t cameraRef = list.getCameraReference(i);
        ZR_FUZZ_CHECK((padRef >> 8) == 0 || list.getPadRecord(padRef, &pad));
        ZR_FUZZ_CHECK((cameraRef >> 8) == 0 || list.getCameraRecord(cameraRef, &camera));
    }
    // Saving gives the header and block back as they were read (an empty block saves
    // nothing).
    const std::vector<uint8_t> saved = list.toBytes();
    ZR_FUZZ_CHECK(saved.size() <= size);
    ZR_FUZZ_CHECK(saved.empty() == (list.getDataSize() == 0));
    ZR_FUZZ_CHECK(saved.empty() || std::memcmp(saved.data(), data, saved.size()) == 0);

    // Play the first entries for a few frames.
    cFuzzVibration vibration;
    vibration.setVibration(&resource);
    for (uint32_t i = 0; i < list.mListNum && i < 8; ++i) {
        (void)vibration.requestAtPosition(i, i, 0xff00ff, ZrVector3(1, 2, 3));
    }
    for (int frame = 0; frame < 8; ++frame) vibration.move();
    vibration.finishAll(0.05f);
    for (int frame = 0; frame < 8; ++frame) vibration.move();
    return 0;
}
