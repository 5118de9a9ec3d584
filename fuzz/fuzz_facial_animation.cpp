// The facial-animation reader (rFacialAnimation::load, the "fca" file) on
// arbitrary bytes, then a facial unit playing what loads on a small face for a
// few frames (forwards, looping and held, re-seeked far off): no crash or
// overrun; a refused file keeps nothing; every cursor names a key or is 0.
//
// Input: a facial-animation file.
#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rFacialAnimation.h"
#include "engine/model/uFacial.h"
#include "engine/model/uModel.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    rFacialAnimation animation;
    if (!zrFuzzLoad(animation, bytes)) {
        ZR_FUZZ_CHECK(animation.getTrackNum() == 0);
        return 0;
    }
    uModel model;
    uModel::Joint joints[3];
    uint8_t map[uModel::JOINT_NO_NUM];
    std::memset(map, uModel::NO_JOINT, sizeof(map));
    for (uint32_t i = 0; i < 3; ++i) {
        joints[i].mNo = static_cast<uint8_t>(i);
        joints[i].mParent = i == 0 ? uModel::NO_JOINT : 0;
        map[i] = static_cast<uint8_t>(i);
    }
    model.mpJoint = joints;
    model.mJointNum = 3;
    model.mpJointNoMap = map;

    rFacialPattern pattern;
    for (uint8_t kind = 0; kind < 3; ++kind) {
        rFacialPattern::Entry e;
        e.mKind = kind;
        e.mJointNo = static_cast<uint8_t>(1 + kind % 2);
        e.mLayout = kind == 0 ? 3 : 1;
        for (int v = 0; v < 4; ++v) e.mValue.push_back(ZrVector4(0.1f * v, 0.2f, 0.3f, 1.0f));
        pattern.mEntry.push_back(e);
    }
    uFacial face;
    face.setModel(&model);
    face.setPattern(&pattern);
    face.setAnimation(&animation);
    const float deltas[] = {1.0f, 7.5f, 0.25f, 300.0f, 1e30f, -2.0f};
    for (size_t i = 0; i < sizeof(deltas) / sizeof(deltas[0]); ++i) {
        face.mDeltaTime = deltas[i];
        face.mLoop = (i & 1) == 0;
        face.move();
        for (uint32_t t = 0; t < animation.getTrackNum(); ++t)
            ZR_FUZZ_CHECK(face.getCursor(t) == 0 || animation.getKey(t, face.getCursor(t)) != nullptr);
    }
    face.setFrame(std::nanf(""));
    face.move();
    face.setFrame(-1e9f);
    face.move();
    face.setAnimation(nullptr);
    face.setPattern(nullptr);
    return 0;
}
