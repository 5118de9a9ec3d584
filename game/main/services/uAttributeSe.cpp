#include "game/main/services/uAttributeSe.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/model/uModel.h"
#include "engine/sound/rSoundRequest.h"
#include "game/data/rAttributeSe.h"
#include "game/main/services/sKaldoSound.h"

ZR_DTI_DEFINE(uAttributeSe, cUnit, 0)

uAttributeSe::~uAttributeSe() {
    if (mpAttributeSe) cResource::release(mpAttributeSe);
}

void uAttributeSe::createProperty(ZrPropertyList* list) {
    cUnit::createProperty(list);
    using P = ZrProperty;
    list->addField("mpTarModel", P::TYPE_CLASSREF, 0, this, &mpTarModel);
    P table;
    list->addCopy(table.initCustom(this, "mpAttributeSe", "resource", &mpAttributeSe, 0, 0));
}

void uAttributeSe::set(uModel* model, rAttributeSe* table) {
    mpTarModel = model;
    mpAttributeSe = table;
}

bool uAttributeSe::play(uint8_t joint, uint32_t entry, uint32_t attribute) {
    if (!mpTarModel || !mpAttributeSe) return false;
    const int32_t requestNo = mpAttributeSe->getRequestNo(entry, attribute);
    rSoundRequest* bank = mpAttributeSe->getRequest(entry);
    if (!bank) return false;
    const uModel::Joint* j = mpTarModel->getJointByNo(joint);
    if (!j) return false;
    sKaldoSound* sound = sKaldoSound::getInstance();
    if (!sound) return false;
    sSound::Param at;
    at.x = j->mWmat.m[3][0];
    at.y = j->mWmat.m[3][1];
    at.z = j->mWmat.m[3][2];
    sound->requestSeEx(bank, requestNo, reinterpret_cast<intptr_t>(this), at, 0, nullptr);
    return true;
}
