#include "engine/collision/sCollisionSbcObject.h"

#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/core/ZrLog.h"

ZR_DTI_DEFINE(sCollision::SbcObject, ZrObject, 0)
ZR_DTI_DEFINE(sCollision::SbcObject::cRegisterInfo, nCollision::cCollisionRequest, 0)

sCollision::SbcObject::SbcObject() { mRegistered.mAutoDelete = true; }

sCollision::SbcObject::~SbcObject() {
    mRegistRows.deleteCancelled(); // records nobody holds any more
    // The trees die with the object; their leaves only point at records.
    mRegistRows.clear(true);
    mReleaseRows.clear(true);
    for (uint32_t i = 0; i < mRegistered.mLength; ++i) {
        auto* info = static_cast<cRegisterInfo*>(mRegistered.mpArray[i]);
        if (info) info->mpLeaf = nullptr;
    }
}

sCollision::SbcObject::cRegisterInfo* sCollision::SbcObject::regist(uScrollCollisionGeometry* unit) {
    if (!unit) return nullptr;
    auto* info = new cRegisterInfo;
    if (!info) return nullptr;
    info->mpUnit = unit;
    return mRegistRows.requestRegistration(info, "sCollision::SbcObject") ? info : nullptr;
}

void sCollision::SbcObject::release(cRegisterInfo* info) {
    if (!info) return;
    if (info->isActive()) info->mGroupIndex = info->mpUnit ? info->mpUnit->getScrollGroupIndex() : 0;
    mReleaseRows.requestRelease(info, "sCollision::SbcObject");
}

void sCollision::SbcObject::removeLeaf(cRegisterInfo* info) {
    if (info->mpLeaf && (info->mKind == KIND_STILL || info->mKind == KIND_MOVING)) {
        cDynamicBVHCollision& t = tree(info->mKind, info->mTreeGroup);
        t.remove(info->mpLeaf);
        if (mbFreeNodes) t.deleteNoUseNode();
    }
    info->mpLeaf = nullptr;
    info->mKind = KIND_NONE;
}

void sCollision::SbcObject::insertLeaf(cRegisterInfo* info, int32_t kind) {
    const uint32_t group = info->mpUnit->getScrollGroupIndex() % GROUP_NUM;
    info->mpLeaf = tree(kind, group).insert(info->mpUnit->getWorldBox(), info);
    info->mKind = info->mpLeaf ? kind : KIND_NONE;
    info->mTreeGroup = group;
    if (!info->mpLeaf) ZrLog::print("sCollision::SbcObject: no tree node for a scroll geometry unit\n");
}

void sCollision::SbcObject::update(cRegisterInfo* info) {
    if (!info || !info->mpUnit) return;
    const int32_t want = info->mpUnit->isCollisionStill() ? KIND_STILL : KIND_MOVING;
    const uint32_t group = info->mpUnit->getScrollGroupIndex() % GROUP_NUM;
    if (info->mpLeaf && info->mKind == want && info->mTreeGroup == group) {
        tree(want, group).update(info->mpUnit->getWorldBox(), info->mpLeaf, cDynamicBVHCollision::UPDATE_REINSERT);
        return;
    }
    removeLeaf(info);
    insertLeaf(info, want);
}

void sCollision::SbcObject::applyRegistrations() {
    mRegistRows.applyRegistrations([this](nCollision::cCollisionRequest* record) {
        auto* info = static_cast<cRegisterInfo*>(record);
        info->mpUnit->calcBox();
        if (!mRegistered.append(info)) {
            ZrLog::print("sCollision::SbcObject: no room for a registered unit\n");
            info->withdraw(); // the unit still holds it: left inactive, its release a no-op
            return;
        }
        insertLeaf(info, info->mpUnit->isCollisionStill() ? KIND_STILL : KIND_MOVING);
    });
    mbFreeNodes = 0;
}

void sCollision::SbcObject::applyReleases() {
    mReleaseRows.drain([this](ZrObject* object) {
        auto* info = static_cast<cRegisterInfo*>(object);
        removeLeaf(info);
        mRegistered.remove(info); // owning: deletes the record
    });
}

void sCollision::SbcObject::updateAll() {
    applyRegistrations();
    applyReleases();
    for (uint32_t i = 0; i < mRegistered.mLength; ++i) {
        auto* info = static_cast<cRegisterInfo*>(mRegistered.mpArray[i]);
        if (info && info->mpUnit && info->isActive()) info->mpUnit->updateCollision(*this, info);
    }
    mbFreeNodes = 0;
}

void sCollision::SbcObject::replaceAll(const ZrVector3& position) {
    using MoveMatrix = nCollision::cScrCollisionMoveMatrix;
    for (uint32_t i = 0; i < mRegistered.mLength; ++i) {
        auto* info = static_cast<cRegisterInfo*>(mRegistered.mpArray[i]);
        if (!info || !info->mpUnit) continue;
        uScrollCollisionGeometry* unit = info->mpUnit;
        ZrMatrix44 current = unit->mMoveMatrix.getMatrix(MoveMatrix::SLOT_CURRENT);
        ZrMatrix44 previous = unit->mMoveMatrix.getMatrix(MoveMatrix::SLOT_PREVIOUS);
        for (ZrMatrix44* m : {&current, &previous}) {
            m->m[3][0] = position.x;
            m->m[3][1] = position.y;
            m->m[3][2] = position.z;
        }
        if (!unit->isCollisionStill()) {
            unit->setPlacement(previous, false);
            unit->updateCollision(*this, info);
            unit->setPlacement(current, false);
        } else {
            unit->setPlacement(current, true);
        }
        unit->updateCollision(*this, info);
    }
}

void sCollision::SbcObject::clearPending() {
    for (uint32_t g = 0; g < GROUP_NUM; ++g) {
        mStillTree[g].deleteNoUseNode();
        mMovingTree[g].deleteNoUseNode();
    }
    mRegistRows.clear(false);
    mReleaseRows.clear(false);
}
