#include "game/actor/uKaldoModel.h"

#include "engine/app/cUnit.h"

ZR_DTI_DEFINE(uKaldoModel, uModel, 0)

uKaldoModel::~uKaldoModel() {
    if (mpModelValue) ZrDTI::freeClass(cUnit::DTI, mpModelValue);
}
