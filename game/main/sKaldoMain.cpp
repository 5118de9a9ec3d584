#include "game/main/sKaldoMain.h"

#include "game/main/sMediator.h"

ZR_DTI_DEFINE(sKaldoMain, sMain, 0)

sKaldoMain* sKaldoMain::spInstance = nullptr;

sKaldoMain::sKaldoMain() {
    spInstance = this;
    enableThreadSafeAllocators();
    mpMediator = new sMediator();
}

sKaldoMain::~sKaldoMain() {
    delete mpMediator;
    mpMediator = nullptr;
    if (spInstance == this) spInstance = nullptr;
}

void sKaldoMain::move() {
    // The hub's requests reach the timing step of this very frame.
    if (mpMediator) {
        mpMediator->applyFrameRate();
        mpMediator->applyFrameWait();
    }
    sMain::move();
    if (mpMediator) mpMediator->move();
}
