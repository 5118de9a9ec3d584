#include "engine/collision/sCollisionSkinMesh.h"

#include "engine/app/sMain.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/core/ZrLog.h"

ZR_DTI_DEFINE(sCollision::cSbcSkinMesh, ZrObject, 0)
ZR_DTI_DEFINE(sCollision::cSbcSkinMesh::cRegisterInfo, nCollision::cCollisionRequest, 0)

sCollision::cSbcSkinMesh::cSbcSkinMesh() { mRegistered.mAutoDelete = true; }

sCollision::cSbcSkinMesh::~cSbcSkinMesh() {
    mRegistRows.deleteCancelled(); // records nobody holds any more
    mRegistRows.clear(true);
    mReleaseRows.clear(true);
}

sCollision::cSbcSkinMesh::cRegisterInfo* sCollision::cSbcSkinMesh::regist(uDynamicSbc* unit) {
    if (!unit || unit->getDTI() != &uDynamicSbc::DTI) return nullptr;
    auto* info = new cRegisterInfo;
    if (!info) return nullptr;
    info->mpUnit = unit;
    return mRegistRows.requestRegistration(info, "sCollision::cSbcSkinMesh") ? info : nullptr;
}

void sCollision::cSbcSkinMesh::release(cRegisterInfo* info) {
    mReleaseRows.requestRelease(info, "sCollision::cSbcSkinMesh");
}

void sCollision::cSbcSkinMesh::applyRegistrations() {
    mRegistRows.applyRegistrations([this](nCollision::cCollisionRequest* record) {
        auto* info = static_cast<cRegisterInfo*>(record);
        if (!mRegistered.append(info)) {
            ZrLog::print("sCollision::cSbcSkinMesh: no room for a registered unit\n");
            info->withdraw(); // the unit still holds it: left inactive, its release a no-op
        }
    });
    mbClearMark = 0;
}

void sCollision::cSbcSkinMesh::applyReleases() {
    mReleaseRows.drain([this](ZrObject* object) {
        auto* info = static_cast<cRegisterInfo*>(object);
        if (info->mpLeaf) mTree.remove(info->mpLeaf);
        info->mpLeaf = nullptr;
        mRegistered.remove(info); // owning: deletes the record
    });
}

void sCollision::cSbcSkinMesh::placeLeaf(cRegisterInfo* info) {
    const ZrAABB& box = info->mpUnit->getWorldBox();
    if (info->mpLeaf) {
        mTree.update(box, info->mpLeaf, cDynamicBVHCollision::UPDATE_REINSERT);
        return;
    }
    info->mpLeaf = mTree.insert(box, info);
    if (!info->mpLeaf) ZrLog::print("sCollision::cSbcSkinMesh: no tree node for a skinned mesh\n");
}

void sCollision::cSbcSkinMesh::updateAll() {
    applyRegistrations();
    applyReleases();
    auto takesPart = [](const cRegisterInfo* info) {
        return info && info->isActive() && info->mpUnit && info->mpUnit->isMoving();
    };
    sMain* frame = sMain::getInstance();
    if (!frame || frame->getJobThreadNum() <= 1) {
        for (uint32_t i = 0; i < mRegistered.mLength; ++i) {
            auto* info = static_cast<cRegisterInfo*>(mRegistered.mpArray[i]);
            if (!takesPart(info)) continue;
            info->mpUnit->mbJobMode = 0;
            info->mpUnit->updateCollision(true, true, true, true);
            placeLeaf(info);
        }
        return;
    }
    // Three waves: the units queue their mesh and part work as frame jobs, and each wave
    // ends when every job it queued has run.
    for (uint32_t wave = 0; wave < 3; ++wave) {
        bool any = false;
        for (uint32_t i = 0; i < mRegistered.mLength; ++i) {
            auto* info = static_cast<cRegisterInfo*>(mRegistered.mpArray[i]);
            if (!takesPart(info)) continue;
            any = true;
            info->mpUnit->mbJobMode = 1;
            info->mpUnit->updateCollision(wave == 0, wave == 1, wave == 2, wave == 2);
            if (wave == 2) placeLeaf(info);
        }
        if (any && wave < 2) frame->executeJob(sMain::JOB_CALL_ARG);
    }
}
