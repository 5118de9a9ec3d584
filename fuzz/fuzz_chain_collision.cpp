// The chain collision reader (rChainCol::load, the "ccl" file) on arbitrary
// bytes, then its shapes set up on a collision model and collided with a small
// chain in sphere and segment modes for a few frames: no crash or overrun; a
// refused file keeps nothing; every loaded entry has a known shape type.
//
// Input: a chain collision file.
#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rChain.h"
#include "engine/model/rChainCol.h"
#include "engine/model/uChain.h"
#include "engine/model/uModel.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    rChainCol col;
    if (!zrFuzzLoad(col, bytes)) {
        ZR_FUZZ_CHECK(col.getColInfoNum() == 0);
        return 0;
    }
    for (uint32_t i = 0; i < col.getColInfoNum(); ++i) ZR_FUZZ_CHECK(col.getColInfo(i)->mType <= 3);
    // Shapes cost their count in every micro-step: large files are only loaded.
    if (col.getColInfoNum() > 64) return 0;

    // One model of four joints down the y axis carries both the chain and the shapes.
    uModel model;
    uModel::Joint joints[4];
    uint8_t map[uModel::JOINT_NO_NUM];
    std::memset(map, uModel::NO_JOINT, sizeof(map));
    for (uint32_t i = 0; i < 4; ++i) {
        joints[i].mNo = static_cast<uint8_t>(i);
        joints[i].mParent = i == 0 ? uModel::NO_JOINT : static_cast<uint8_t>(i - 1);
        joints[i].mWmat.setRow(3, ZrVector4(0, -float(i), 0, 1));
        map[i] = static_cast<uint8_t>(i);
    }
    model.mpJoint = joints;
    model.mJointNum = 4;
    model.mpJointNoMap = map;
    model.mModelStatus = 1;

    std::vector<rChain::ChainImage> image(1);
    image[0].mInfo.mKind = rChain::KIND_SPRING;
    for (uint16_t j = 0; j < 4; ++j) {
        rChain::NodeInfo n;
        n.mJointNo = j;
        n.mFlags = j == 0 ? rChain::NODE_ANCHORED : 0;
        n.mRadius = 0.3f;
        n.mFriction = 0.5f;
        n.mStiffness = 2.0f;
        n.mCollisionMode = j == 2 ? 2 : 0;
        if (j > 0) n.mLinkJointNo[n.mLinkNum++] = static_cast<uint8_t>(j - 1);
        if (j < 3) n.mLinkJointNo[n.mLinkNum++] = static_cast<uint8_t>(j + 1);
        image[0].mNode.push_back(n);
    }
    std::vector<uint8_t> chainBytes = rChain::write(image);
    rChain chain;
    ZR_FUZZ_CHECK(zrFuzzLoad(chain, chainBytes));

    uChain unit;
    unit.mpTargetModel = &model;
    unit.mpColModel = &model;
    unit.setChain(&chain);
    unit.setCollision(&col);
    for (int f = 0; f < 3; ++f) {
        joints[1].mWmat.setRow(0, ZrVector4(0, 0, -1, 0));
        joints[1].mWmat.setRow(2, ZrVector4(1, 0, 0, 0));
        unit.move();
        unit.moveFinal();
    }
    unit.setCollision(nullptr);
    unit.setChain(nullptr);
    return 0;
}
