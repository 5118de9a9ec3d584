#pragma once
// A chain unit on a bare model whose joints stand unrotated at given positions, and
// builders for the chain records the chain tests bind.

#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rChain.h"
#include "engine/model/uChain.h"
#include "engine/model/uModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

inline void chainExpectNear(const ZrVector3& a, const ZrVector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A model whose joint i has number i, the given parent and an unrotated world matrix at the
// given position; a chain unit and its resources bound to it.
struct ChainRig {
    ChainRig(std::initializer_list<ZrVector3> pos, std::initializer_list<uint8_t> parent) {
        const uint32_t n = static_cast<uint32_t>(pos.size());
        joints.reset(new uModel::Joint[n]);
        std::memset(map, uModel::NO_JOINT, sizeof(map));
        uint32_t i = 0;
        for (const ZrVector3& p : pos) {
            joints[i].mNo = static_cast<uint8_t>(i);
            joints[i].mParent = parent.begin()[i];
            joints[i].mWmat.setRow(3, ZrVector4(p, 1));
            anim.push_back(p);
            map[i] = static_cast<uint8_t>(i);
            ++i;
        }
        model.mpJoint = joints.get();
        model.mJointNum = n;
        model.mpJointNoMap = map;
        model.mModelStatus = 1; // joint world matrices built
    }
    /// Loads `chains` and binds them with this model as the target.
    void bind(const std::vector<rChain::ChainImage>& chains) {
        std::vector<uint8_t> bytes = rChain::write(chains);
        ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        ASSERT_TRUE(resource.load(&stream));
        unit.mpTargetModel = &model;
        unit.setChain(&resource);
    }
    /// Moves the model and its animated joints by `d` (what the model's own move would do).
    void shift(const ZrVector3& d) {
        for (int a = 0; a < 3; ++a) model.mWorldMatrix.m[3][a] += d[a];
        for (ZrVector3& p : anim) p += d;
        animate();
    }
    /// The model's animation of this frame: every joint unrotated at its animated position.
    void animate() {
        for (uint32_t i = 0; i < model.mJointNum; ++i) {
            joints[i].mWmat = ZrMatrix44();
            joints[i].mWmat.setRow(3, ZrVector4(anim[i], 1));
        }
    }
    /// A frame of the model (its animation) and then of the chain.
    void frame() {
        animate();
        unit.moveFinal();
    }
    ZrVector3 jointPos(uint32_t i) const { return anim[i]; }

    uModel model;
    std::unique_ptr<uModel::Joint[]> joints;
    std::vector<ZrVector3> anim; ///< animated joint positions
    uint8_t map[uModel::JOINT_NO_NUM];
    rChain resource;
    uChain unit;
};

inline rChain::NodeInfo chainNode(uint16_t joint, bool anchored, std::initializer_list<uint8_t> links,
                           float stiffness = 0.0f) {
    rChain::NodeInfo n;
    n.mJointNo = joint;
    n.mFlags = anchored ? rChain::NODE_ANCHORED : 0;
    for (uint8_t l : links) n.mLinkJointNo[n.mLinkNum++] = l;
    n.mStiffness = stiffness;
    return n;
}

inline rChain::ChainImage chainOf(uint8_t kind, std::initializer_list<rChain::NodeInfo> nodes) {
    rChain::ChainImage c;
    c.mInfo.mKind = kind;
    c.mNode = nodes;
    return c;
}

