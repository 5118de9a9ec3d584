// The motion-list reader (rMotionList::load, the "lmt" file) on arbitrary bytes:
// no crash or overrun; a list that loads keeps its bytes, every motion's tracks,
// sequence entries and key-frame keys lie inside them, and every track binds and
// plays forwards, backwards and far off without leaving its keys. Then every motion is played
// through the layers of a model unit (a chain of joints with mirror partners): started on
// four layers with cross-fades and the attribute variants (mirrored, additive, overwrite,
// relative to the reference, rounded windows, scaled units), and stepped forwards and back,
// so that binding, joint-type chains, pose evaluation, root motion and the advance all run
// over what loaded.
//
// Input: a motion-list file.
#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cmath>
#include <vector>

namespace {

// A chain of 24 joints numbered 0-23, each the child of the one before, paired as mirror
// partners two by two; the rest poses turn a little about y so mirroring has work to do.
rModel* fuzzSkeleton() {
    static rModel* model = [] {
        rModel::Image image;
        for (uint32_t i = 0; i < 24; ++i) {
            rModel::JointInfo j;
            j.mNo = static_cast<uint8_t>(i);
            j.mParent = i == 0 ? rModel::NO_JOINT : static_cast<uint8_t>(i - 1);
            j.mSymmetry = static_cast<uint8_t>(i ^ 1);
            j.mOffset[1] = i == 0 ? 0.0f : 0.5f;
            image.mJoint.push_back(j);
            const float a = (i & 1) ? 0.3f : -0.3f, c = std::cos(a), s = std::sin(a);
            image.mLocalMatrix.push_back({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, j.mOffset[1], 0, 1});
            image.mInverseMatrix.push_back({c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, -0.5f * i, 0, 1});
            image.mJointNoMap[i] = static_cast<uint8_t>(i);
        }
        std::vector<uint8_t> bytes = rModel::write(image);
        auto* m = new rModel;
        m->addRef(); // held for the whole run
        if (!zrFuzzLoad(*m, bytes))
            __builtin_trap(); // the fixed skeleton must load
        return m;
    }();
    return model;
}

// Plays every motion of `list` through a model unit's layers.
void fuzzPlayLayers(rMotionList& list) {
    uModel unit;
    unit.setModel(fuzzSkeleton());
    unit.setBlendNum(4);
    unit.setMotionList(0, &list);
    unit.setMotionList(3, &list);
    const uint32_t attrs[] = {0x0, 0x100 | 0x40, 0x40000 | 0x800, 0x80000 | 0x10000,
                              0x8000 | 0x400 | 0x20, 0x2000 | 0x80 | 0x1, 0x4 | 0x2 | 0x200000};
    const float speeds[] = {1.0f, -1.5f, 3.25f, 0.5f};
    const float starts[] = {0.0f, 7.5f, -3.0f, 1e9f};
    const uint32_t count = list.getMotionNum() < 32 ? list.getMotionNum() : 32;
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t layer = 0; layer < 4; ++layer) {
            const uint32_t no = ((layer & 1) ? 0x300u : 0u) | i;
            (void)unit.setMotion(layer, no, layer * 2.0f, starts[(i + layer) % 4],
                                 speeds[(i + layer) % 4], attrs[(i + layer) % 7]);
            unit.mMotion[layer].mBlend = layer == 2 ? 0.5f : 1.0f;
        }
        for (int step = 0; step < 6; ++step) {
            unit.updateMotion();
            unit.applyInterpolation();
        }
    }
    // Bank changes restart the layers; stepping again binds from nothing.
    unit.setMotionList(0, nullptr);
    unit.updateMotion();
    unit.setMotionList(3, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    (void)fuzzSkeleton();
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
    fuzzPlayLayers(list);
    return 0;
}
