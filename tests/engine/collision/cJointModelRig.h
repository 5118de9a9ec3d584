#pragma once
// A model unit for the geometry-joint tests: the fixture capsule's chain of
// joints (joint numbers 0, 1, ...), optionally with a motion bank in slot 0,
// and helpers to place joints and to move the whole unit.

#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "tools/model_builder/cModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

struct cJointModelRig {
    rModel mModel;
    rMotionList mBank;
    uModel mUnit;

    explicit cJointModelRig(uint32_t jointNum, const rMotionList::Image* bank = nullptr) {
        std::vector<uint8_t> mod = rModel::write(cModelFixture::makeCapsule(jointNum, 4, 1, 1.0f));
        mModel.setPath("chr\\joints");
        ZrMemoryStream ms(mod.data(), static_cast<uint32_t>(mod.size()), ZrMemoryStream::MODE_READ);
        EXPECT_TRUE(mModel.load(&ms) && mModel.bindMaterials(nullptr));
        mUnit.setModel(&mModel);
        if (bank) {
            std::vector<uint8_t> lmt = rMotionList::write(*bank);
            mBank.setPath("motion\\joints");
            ZrMemoryStream ls(lmt.data(), static_cast<uint32_t>(lmt.size()),
                              ZrMemoryStream::MODE_READ);
            EXPECT_TRUE(mBank.load(&ls));
            mUnit.setMotionList(0, &mBank);
        }
    }

    /// Gives joint `no` the world matrix `m`.
    void placeJoint(uint32_t no, const ZrMatrix44& m) {
        uModel::Joint* j = mUnit.getJointByNo(no);
        ASSERT_NE(j, nullptr);
        j->mWmat = m;
    }
    /// Moves the unit to `pos` and rebuilds its world matrix and every joint's.
    void moveTo(const ZrVector3& pos) {
        mUnit.mPos = pos;
        mUnit.updateLocalMatrix();
        mUnit.updateWorldMatrix();
    }
    /// Joint `no`'s world position.
    ZrVector3 jointPos(uint32_t no) const { return mUnit.getJointByNo(no)->mWmat.translation(); }
};

/// Row-vector matrix: rotation by `angle` about z, then the move (x, y, z).
inline ZrMatrix44 turnZThenMove(float angle, float x, float y, float z) {
    const float c = std::cos(angle), s = std::sin(angle);
    return ZrMatrix44({c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1});
}

inline void expectVec3(const ZrVector3& a, const ZrVector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
