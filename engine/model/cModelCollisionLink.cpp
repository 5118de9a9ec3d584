// The model unit's side of the collision objects' model interface
// (engine/collision/cModelLink.h): joints by joint number, the first motion
// bank, and the frames and sequence bits of the eight motion layers. It is
// registered before `main` in every program that links the model code.

#include "engine/collision/cModelLink.h"
#include "engine/model/uModel.h"

#include <cstdint>

namespace {

class cModelCollisionLink final : public nCollision::cModelLink {
public:
    uCoord* getCoord(uModel* model) const override { return model; }

    const ZrMatrix44* getJointMatrix(uModel* model, uint32_t jointNo) const override {
        const uModel::Joint* joint = model ? model->getJointByNo(jointNo) : nullptr;
        return joint ? &joint->mWmat : nullptr;
    }

    bool hasMotionList(uModel* model) const override {
        return model && model->getMotionList(0) != nullptr;
    }

    float getMotionFrame(uModel* model, uint32_t layer) const override {
        return model && layer < uModel::MOTION_NUM ? model->mMotion[layer].mFrame : 0.0f;
    }

    uint32_t getSequence(uModel* model, uint32_t layer, uint32_t page) const override {
        if (!model || layer >= uModel::MOTION_NUM || page >= rMotionList::SEQUENCE_LIST_NUM)
            return 0;
        return model->mMotion[layer].mSequence[page];
    }

    uint32_t getSequenceBits(uModel* model, uint32_t layer, uint32_t page, int32_t from,
                             int32_t to) const override {
        if (!model || layer >= uModel::MOTION_NUM)
            return 0;
        return model->mMotion[layer].getSequenceBits(page, from, to);
    }
};

static_assert(nCollision::cModelLink::LAYER_NUM == uModel::MOTION_NUM);
static_assert(nCollision::cModelLink::PAGE_NUM == rMotionList::SEQUENCE_LIST_NUM);

const cModelCollisionLink sModelCollisionLink;

struct cModelCollisionLinkRegistrar {
    cModelCollisionLinkRegistrar() { nCollision::cModelLink::set(&sModelCollisionLink); }
} sModelCollisionLinkRegistrar;

} // namespace
