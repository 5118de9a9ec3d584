// The collision system's scroll geometry broad phase and skinned meshes: made
// and destroyed with the system, stepped at its fixed points of the frame.

#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionSbcObject.h"
#include "engine/collision/sCollisionSkinMesh.h"
#include "engine/core/ZrLog.h"

void sCollision::createScrollParts() {
    mpSbcObject = new SbcObject;
    mpSkinMesh = new cSbcSkinMesh;
    if (!mpSbcObject || !mpSkinMesh) ZrLog::print("sCollision: the scroll geometry tables could not be made\n");
}

void sCollision::destroyScrollParts() {
    delete mpSbcObject;
    delete mpSkinMesh;
    mpSbcObject = nullptr;
    mpSkinMesh = nullptr;
}

void sCollision::applyScrollReleases() {
    const bool locked = mbStepLock != 0;
    if (locked) lock();
    if (mpSbcObject) mpSbcObject->applyReleases();
    if (mpSkinMesh) mpSkinMesh->applyReleases();
    if (locked) unlock();
}

void sCollision::updateScrollGeometry() {
    if (mpSbcObject) mpSbcObject->updateAll();
}

void sCollision::updateSkinMeshes() {
    if (mpSkinMesh) mpSkinMesh->updateAll();
}

void sCollision::clearScrollParts() {
    if (mpSbcObject) {
        mpSbcObject->setFreeNodes(true);
        mpSbcObject->applyReleases();
        mpSbcObject->clearPending();
    }
    if (mpSkinMesh) {
        mpSkinMesh->setClearMark(true);
        mpSkinMesh->applyReleases();
        mpSkinMesh->deleteSpareNodes();
    }
}

void sCollision::setScrollPosition(const ZrVector3& delta, const ZrVector3& position) {
    if (position.x != 0 || position.y != 0 || position.z != 0) {
        mScrollPosition = ZrVector3(position.x, position.y, position.z);
    } else {
        mScrollPosition = ZrVector3(mScrollPosition.x + delta.x, mScrollPosition.y + delta.y,
                                    mScrollPosition.z + delta.z);
    }
    if (mpSbcObject) mpSbcObject->replaceAll(mScrollPosition);
}
