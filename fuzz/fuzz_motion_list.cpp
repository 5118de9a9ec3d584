// The motion-list reader (rMotionList::load, the "lmt" file) on arbitrary bytes:
// no crash or overrun; a list that loads keeps its bytes, every motion's tracks,
// sequence entries and key-frame keys lie inside them, and every track binds and
// plays forwards, backwards and far off without leaving its keys.
//
// Input: a motion-list file.
#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rMotionList.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cmath>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    rMotionList list;
    if (!zrFuzzLoad(list, bytes)) {
        ZR_FUZZ_CHECK(list.getMotionNum() == 0 && list.getData().empty());
        return 0;
    }
    const uint8_t* begin = list.getData().data();
    const uint8_t* end = begin + list.getData().size();
    const auto inside = [&](const uint8_t* p, uint64_t bytes) {
        return p >= begin && p <= end && bytes <= static_cast<uint64_t>(end - p);
    };
    const float frames[] = {0.0f, 3.5f, 1.0f, 40.0f, 2.0f, -1.0f, 1e9f, std::nanf("")};
    for (uint32_t i = 0; i < list.getMotionNum(); ++i) {
        const rMotionList::Motion* m = list.getMotion(i);
        if (!m) continue;
        for (uint32_t t = 0; t < m->mTrackNum; ++t) {
            const MotionTrack& track = m->mpTrack[t];
            ZR_FUZZ_CHECK(!track.mpKeys || (inside(track.mpKeys, 0) && track.mpKeysEnd == end));
            MotionTrackSlot slot;
            bindMotionTrack(slot, &track);
            float v[4];
            for (float f : frames) {
                evalMotionTrack(v, slot, f);
                ZR_FUZZ_CHECK(!slot.mpKey || inside(slot.mpKey, getMotionKeySize(track.mEncoding)));
            }
        }
        for (const rMotionList::SequenceList& s : m->mSequence)
            ZR_FUZZ_CHECK(s.mEntryNum == 0 || inside(s.mpEntry, uint64_t{8} * s.mEntryNum));
        for (uint32_t k = 0; m->mpKeyFrameTrack && k < m->getKeyFrameNum(); ++k) {
            const rMotionList::KeyFrameTrack& kf = m->mpKeyFrameTrack[k];
            ZR_FUZZ_CHECK(!kf.mpKeys || inside(kf.mpKeys, uint64_t{rMotionList::KEY_FRAME_KEY_SIZE} * kf.mKeyNum));
        }
    }
    return 0;
}
