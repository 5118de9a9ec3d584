// The chain reader (rChain::load, the "chn" file) on arbitrary bytes, then the
// chain unit's set-up and a few frames over what loads: no crash or overrun; a
// refused file keeps nothing; a set-up that accepts the chains has every node on
// a joint of the model and every link on another node of its chain.
//
// Input: a chain file.
#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rChain.h"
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
    rChain chain;
    if (!zrFuzzLoad(chain, bytes)) {
        ZR_FUZZ_CHECK(chain.getChainNum() == 0);
        return 0;
    }
    // A model of 12 joints numbered 0-11 in two branches, a little apart and turned.
    constexpr uint32_t kJoints = 12;
    uModel model;
    uModel::Joint joints[kJoints];
    uint8_t map[uModel::JOINT_NO_NUM];
    std::memset(map, uModel::NO_JOINT, sizeof(map));
    for (uint32_t i = 0; i < kJoints; ++i) {
        joints[i].mNo = static_cast<uint8_t>(i);
        joints[i].mParent = i == 0 ? uModel::NO_JOINT : static_cast<uint8_t>(i < 6 ? i - 1 : (i == 6 ? 0 : i - 1));
        joints[i].mWmat.setRow(0, ZrVector4(0.8f, 0.6f, 0, 0));
        joints[i].mWmat.setRow(1, ZrVector4(-0.6f, 0.8f, 0, 0));
        joints[i].mWmat.setRow(3, ZrVector4(float(i % 3), -2.0f * float(i), float(i / 6), 1));
        map[i] = static_cast<uint8_t>(i);
    }
    model.mpJoint = joints;
    model.mJointNum = kJoints;
    model.mpJointNoMap = map;
    model.mModelStatus = 1;

    uChain unit;
    unit.mpTargetModel = &model;
    unit.setChain(&chain);
    if (unit.isReady()) {
        uint32_t total = 0;
        for (uint32_t c = 0; c < unit.mCP.mChainInfoNum; ++c) {
            total += unit.getNodeNum(c);
            for (uint32_t n = 0; n < unit.getNodeNum(c); ++n) {
                const uChain::cNode* node = unit.getNode(c, n);
                ZR_FUZZ_CHECK(node->mJointNo < kJoints);
                for (uint32_t k = 0; k < node->mLinkNum; ++k)
                    ZR_FUZZ_CHECK(node->mLinkNode[k] >= 0 && uint32_t(node->mLinkNode[k]) < unit.getNodeNum(c) &&
                                  uint32_t(node->mLinkNode[k]) != n);
            }
        }
        // The step costs passes x nodes^2: only small chains are run.
        if (total <= 32) {
            unit.mCP.mExforceFlag = (size & 1) != 0;
            unit.mCP.mRandomExforce = ZrVector3(1, 2, 3);
            unit.mCP.mBendRegistRatio = 0.5f;
            unit.setColliderCollision(true);
            for (int f = 0; f < 3; ++f) {
                model.mWorldMatrix.m[3][0] += 1.0f;
                unit.move();
                unit.moveFinal();
            }
            unit.addPos(ZrVector3(0, 5, 0), 0);
            unit.stabilize(2);
        }
    }
    unit.setChain(nullptr);
    return 0;
}
