#include "engine/collision/uScrollCollisionGeometry.h"

#include <algorithm>

ZR_DTI_DEFINE(uScrollCollisionGeometry, cUnit, 0)

uScrollCollisionGeometry::~uScrollCollisionGeometry() { releaseCollision(); }

void uScrollCollisionGeometry::registCollision(sCollision::SbcObject* broad) {
    releaseCollision();
    if (!broad) return;
    mpBroad = broad;
    mpRecord = broad->regist(this);
}

void uScrollCollisionGeometry::releaseCollision() {
    if (mpBroad && mpRecord) mpBroad->release(mpRecord);
    mpRecord = nullptr;
    mpBroad = nullptr;
}

void uScrollCollisionGeometry::setPlacement(const ZrMatrix44& matrix, bool stillHint) {
    mPendingMatrix = matrix;
    mbPending = 1;
    mbPendingStill = stillHint ? 1 : 0;
}

void uScrollCollisionGeometry::updateCollision(sCollision::SbcObject& broad,
                                               sCollision::SbcObject::cRegisterInfo* info) {
    if (!mbPending) return;
    mbPending = 0;
    mMoveMatrix.update(&mPendingMatrix, mbPendingStill != 0, true);
    calcBox();
    broad.update(info);
}

void uScrollCollisionGeometry::calcBox() {
    if (!mMoveMatrix.isSet()) {
        mWorldBox = mLocalBox;
        return;
    }
    const ZrMatrix44& m = mMoveMatrix.getMatrix(nCollision::cScrCollisionMoveMatrix::SLOT_CURRENT);
    ZrAABB box{};
    for (uint32_t corner = 0; corner < 8; ++corner) {
        const ZrVector3 local((corner & 1) ? mLocalBox.maxpos.x : mLocalBox.minpos.x,
                              (corner & 2) ? mLocalBox.maxpos.y : mLocalBox.minpos.y,
                              (corner & 4) ? mLocalBox.maxpos.z : mLocalBox.minpos.z);
        const ZrVector3 p = m.transformPoint(local);
        if (corner == 0) {
            box.minpos = box.maxpos = ZrVector3(p.x, p.y, p.z);
            continue;
        }
        box.minpos = ZrVector3(std::min(box.minpos.x, p.x), std::min(box.minpos.y, p.y), std::min(box.minpos.z, p.z));
        box.maxpos = ZrVector3(std::max(box.maxpos.x, p.x), std::max(box.maxpos.y, p.y), std::max(box.maxpos.z, p.z));
    }
    mWorldBox = box;
}
