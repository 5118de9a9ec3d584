#include "game/main/flow/aGrid.h"

#include "engine/app/sCamera.h"
#include "engine/app/sUnit.h"
#include "game/camera/uFreeCamera.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/flow/nFlowArea.h"

ZR_DTI_DEFINE(aGrid, cArea, 0)
ZR_DTI_DEFINE(aKaldoGrid, aGrid, 0)
ZR_DTI_DEFINE(aGameGrid, aGrid, 0)

ZrDTI* aKaldoGrid::getParentDTI() { return &aKaldo::DTI; }
ZrDTI* aGameGrid::getParentDTI() { return &aGame::DTI; }

aGrid::~aGrid() { nFlowArea::killAllUnits(); }

void aGrid::start() {
    nFlowArea::killAllUnits();
    sCamera* cameras = sCamera::getInstance();
    if (cameras) cameras->mBGColor = ZrColor::fromWord(CLEAR_COLOR); // opaque grey
    mpCamera = new uFreeCamera();
    if (cameras) {
        cameras->lock();
        cameras->setViewportMode(0, sCamera::MODE_FULL);
        cameras->setCamera(0, mpCamera);
        cameras->unlock();
    }
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(CAMERA_LINE, mpCamera, 0)) {
        if (cameras) cameras->setCamera(0, nullptr);
        delete mpCamera;
        mpCamera = nullptr;
    }
}

void aGrid::leave() {
    if (!mpCamera) return;
    if (sCamera* cameras = sCamera::getInstance()) cameras->setCamera(0, nullptr);
    if (sUnit* units = sUnit::getInstance()) (void)units->removeUnit(mpCamera);
    delete mpCamera;
    mpCamera = nullptr;
}
