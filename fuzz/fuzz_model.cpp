// The model reader (rModel::load, the "mod" file) on arbitrary bytes: no crash or
// overrun; a model that loads has parents inside the joints and free of loops, map
// entries, envelope joints and material indices that name something, envelope runs
// inside the records and draws inside the index data; its materials bind and clear.
//
// Input: a model file.
#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rModel.h"
#include "fuzz/ZrFuzzSupport.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    rModel model;
    if (!zrFuzzLoad(model, bytes)) {
        ZR_FUZZ_CHECK(model.mJointNum == 0 && model.mPrimitiveNum == 0 && !model.mpVertexBuffer);
        return 0;
    }
    ZR_FUZZ_CHECK(model.mJointNum <= rModel::JOINT_MAX);
    for (uint32_t i = 0; i < model.mJointNum; ++i) {
        uint32_t at = i, steps = 0;
        while (model.mpJointInfo[at].mParent != rModel::NO_JOINT) {
            at = model.mpJointInfo[at].mParent;
            ZR_FUZZ_CHECK(at < model.mJointNum && ++steps <= model.mJointNum);
        }
        volatile float f = model.getLocalMatrix(i)[15] + model.getInverseMatrix(i)[15];
        (void)f;
    }
    for (uint32_t n = 0; n < rModel::JOINT_NO_NUM; ++n)
        ZR_FUZZ_CHECK(model.mJointNoMap[n] == rModel::NO_JOINT ||
                      model.mJointNoMap[n] < model.mJointNum);
    for (uint32_t i = 0; i < model.mPrimitiveNum; ++i) {
        const rModel::Primitive& p = model.mpPrimitive[i];
        ZR_FUZZ_CHECK(p.getMaterialNo() < model.mMaterialNum);
        ZR_FUZZ_CHECK(uint64_t{p.mEnvelopeIndex} + p.mEnvelopeNum <= model.mEnvelopeNum);
        ZR_FUZZ_CHECK(uint64_t{p.mIndexStart} + p.mIndexNum <= model.mIndexNum);
        const rModel::Envelope* e = model.getEnvelope(p);
        for (uint32_t k = 0; k < p.mEnvelopeNum; ++k)
            ZR_FUZZ_CHECK(model.mJointNum == 0 || e[k].mJoint < model.mJointNum);
        if (model.mpNormalOffset) {
            volatile uint32_t o = model.mpNormalOffset[i];
            (void)o;
        }
    }
    for (uint32_t i = 0; i < model.mMaterialNum; ++i) {
        volatile uint8_t b = model.getMaterialRecord(i)[rModel::MATERIAL_RECORD_SIZE - 1];
        (void)b;
    }
    ZR_FUZZ_CHECK(model.bindMaterials(nullptr));
    for (uint32_t i = 0; i < model.mMaterialNum; ++i)
        ZR_FUZZ_CHECK(model.getMaterial(i) != nullptr);
    (void)model.findPrimitiveByPart(0);
    model.clear();
    return 0;
}
