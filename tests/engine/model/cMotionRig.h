#pragma once
// A model unit on a fixture capsule with one motion bank in slot 0, and builders for the
// motions the tests play: float-key vector tracks (encoding 3), whole-quaternion tracks
// (encoding 9, one frame a key; a single value as a constant track), sequence lists and key-frame value tracks.

#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "tools/model_builder/cModelFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace cMotionRig {

inline void putFloat(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

/// One float key of a vector track: x, y, z and the frames to the next key (0 ends).
struct VecKey {
    float x, y, z;
    uint32_t frames;
};

inline rMotionList::Image::Track vecTrack(uint8_t channel, uint8_t jointNo,
                                          std::initializer_list<VecKey> keys,
                                          uint8_t jointType = 2) {
    rMotionList::Image::Track t;
    t.mEncoding = 3;
    t.mChannel = channel;
    t.mJointNo = jointNo;
    t.mJointType = jointType;
    for (const VecKey& k : keys) {
        putFloat(t.mKeys, k.x);
        putFloat(t.mKeys, k.y);
        putFloat(t.mKeys, k.z);
        put32(t.mKeys, k.frames);
    }
    return t;
}

inline rMotionList::Image::Track quatTrack(uint8_t channel, uint8_t jointNo,
                                           std::initializer_list<ZrQuaternion> keys) {
    rMotionList::Image::Track t;
    t.mChannel = channel;
    t.mJointNo = jointNo;
    if (keys.size() == 1) {
        // One value: a constant track (encoding 2), which holds at every frame.
        t.mEncoding = 2;
        const ZrQuaternion& q = *keys.begin();
        t.mConstant[0] = q.x;
        t.mConstant[1] = q.y;
        t.mConstant[2] = q.z;
        t.mConstant[3] = q.w;
        return t;
    }
    t.mEncoding = 9; // one key a frame: as many keys as the motion has frames
    for (const ZrQuaternion& q : keys) {
        putFloat(t.mKeys, q.x);
        putFloat(t.mKeys, q.y);
        putFloat(t.mKeys, q.z);
        putFloat(t.mKeys, q.w);
    }
    return t;
}

inline rMotionList::Image::Entry motion(uint32_t frames, int32_t loop,
                                        std::vector<rMotionList::Image::Track> tracks = {}) {
    rMotionList::Image::Entry e;
    e.mFrameNum = frames;
    e.mLoopFrame = loop;
    e.mTrack = std::move(tracks);
    return e;
}

/// One key of a key-frame value track.
inline void putKeyFrameKey(std::vector<uint8_t>& out, uint8_t interpolation, uint16_t frame,
                           uint32_t valueBits, float m = 0.0f, float n = 0.0f) {
    out.push_back(interpolation);
    out.push_back(static_cast<uint8_t>(frame));
    out.push_back(static_cast<uint8_t>(frame >> 8));
    out.push_back(0);
    put32(out, valueBits);
    putFloat(out, m);
    putFloat(out, n);
}

inline ZrQuaternion aboutZ(float angle) {
    return {0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)};
}
inline ZrQuaternion aboutY(float angle) {
    return {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
}

/// A unit holding a loaded model and bank 0.
struct Rig {
    rModel mModel;
    rMotionList mBank;
    uModel mUnit;
    bool mLoaded = false;

    Rig(const rModel::Image& model, const rMotionList::Image& bank) {
        std::vector<uint8_t> mod = rModel::write(model);
        mModel.setPath("chr\\rig");
        ZrMemoryStream ms(mod.data(), static_cast<uint32_t>(mod.size()), ZrMemoryStream::MODE_READ);
        const bool modelOk = mModel.load(&ms) && mModel.bindMaterials(nullptr);
        std::vector<uint8_t> lmt = rMotionList::write(bank);
        mBank.setPath("motion\\rig");
        ZrMemoryStream ls(lmt.data(), static_cast<uint32_t>(lmt.size()), ZrMemoryStream::MODE_READ);
        const bool bankOk = mBank.load(&ls);
        mLoaded = modelOk && bankOk;
        EXPECT_TRUE(modelOk);
        EXPECT_TRUE(bankOk);
        mUnit.setModel(&mModel);
        mUnit.setMotionList(0, &mBank);
    }
    Rig(uint32_t jointNum, const rMotionList::Image& bank)
        : Rig(cModelFixture::makeCapsule(jointNum, 4, 1, 1.0f), bank) {}

    /// One model step as the unit's move runs it: the motion, then the cross-fade.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            mUnit.updateMotion();
            mUnit.applyInterpolation();
        }
    }
    uModel::Motion& layer(uint32_t i) { return mUnit.mMotion[i]; }
    uModel::Joint& joint(uint32_t i) { return mUnit.mpJoint[i]; }
};

inline void expectQuat(const ZrQuaternion& a, const ZrQuaternion& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}
inline void expectVec(const ZrVector3& a, const ZrVector3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace cMotionRig
