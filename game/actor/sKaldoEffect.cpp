#include "game/actor/sKaldoEffect.h"

#include "engine/app/sUnit.h"
#include "engine/core/ZrLog.h"
#include "engine/effect/uEffect.h"

ZR_DTI_DEFINE(sKaldoEffect, sEffect, 0)

sKaldoEffect* sKaldoEffect::spInstance = nullptr;

sKaldoEffect::sKaldoEffect() {
    spInstance = this;
}

sKaldoEffect::~sKaldoEffect() {
    if (spInstance == this) spInstance = nullptr;
}

void sKaldoEffect::shiftCounters() {
    for (uint32_t i = HISTORY_NUM - 1; i > 0; --i) {
        mSetCtr[i] = mSetCtr[i - 1];
        mEndCtr[i] = mEndCtr[i - 1];
    }
    mSetCtr[0] = 0;
    mEndCtr[0] = 0;
}

bool sKaldoEffect::setEffectTable(uint32_t id, rEffectList* list, uint32_t count) {
    if (id >= TABLE_NUM) return false;
    mTable[id].mpList = list;
    mTable[id].mCount = list ? count : 0;
    return true;
}

uEffect* sKaldoEffect::createEffect(uint32_t id, uint32_t number, int32_t groupFlag, int32_t materialFlag,
                                    uint32_t line, const char* owner) {
    if (id >= TABLE_NUM || line >= MOVE_LINE_NUM) return nullptr;
    const Table& table = mTable[id];
    if (!table.mpList) {
        ZrLog::print("%s : effect table %u is not loaded\n", owner, id);
        return nullptr;
    }
    if (number >= table.mCount) return nullptr;
    sUnit* units = sUnit::getInstance();
    if (!units || line >= units->getLineNum()) return nullptr;
    auto* effect = new uEffect;
    effect->setEffectList(table.mpList);
    effect->mGroupFlag = groupFlag;
    effect->mMaterialFlag = materialFlag;
    if (!units->addUnit(line, effect, 0)) {
        delete effect;
        return nullptr;
    }
    ++mSetCtr[0];
    return effect;
}

uEffect* sKaldoEffect::setEffectConst(uint32_t id, uint32_t number, cUnit* parent, int32_t groupFlag,
                                      int32_t materialFlag, uint32_t line, cUnit* actor) {
    (void)actor;
    if (!parent) return nullptr;
    uEffect* effect = createEffect(id, number, groupFlag, materialFlag, line, parent->getDTI()->getName());
    if (effect) effect->setParent(parent, -1);
    return effect;
}

uEffect* sKaldoEffect::setEffectStayQuat(uint32_t id, uint32_t number, const ZrQuaternion& rotation,
                                         const ZrVector3& pos, int32_t groupFlag, int32_t materialFlag,
                                         uint32_t line, cUnit* actor) {
    uEffect* effect =
        createEffect(id, number, groupFlag, materialFlag, line, actor ? actor->getDTI()->getName() : "sKaldoEffect");
    if (!effect) return nullptr;
    effect->mQuat = rotation;
    effect->mPos = ZrVector3(pos.x, pos.y, pos.z, 0);
    return effect;
}
