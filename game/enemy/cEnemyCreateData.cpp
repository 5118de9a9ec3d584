#include "game/enemy/cEnemyCreateData.h"

#include "engine/app/cUnit.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(cEnemyCreateData, ZrObject, 0)
ZR_DTI_DEFINE(cEmAppearMove, ZrObject, 0)

void cEnemyCreateData::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    using P = ZrProperty;
    list->addField("mPos", P::TYPE_VECTOR3, 0, this, &mPos);
    list->addField("mRotY", P::TYPE_F32, 0, this, &mRotY);
    list->addField("mAimPlayer", P::TYPE_BOOL, 0, this, &mAimPlayer);
    list->addField("mAppearType", P::TYPE_U32, 0, this, &mAppearType);
    list->addField("mGreenOrbType", P::TYPE_U32, 0, this, &mGreenOrbType);
    list->addField("mWhiteOrbType", P::TYPE_U32, 0, this, &mWhiteOrbType);
    list->addField("mDemoOrb", P::TYPE_BOOL, 0, this, &mDemoOrb);
    list->addField("mParam", P::TYPE_U32, P::ATTR_ARRAY, this, mParam, 4);
}

void cEmAppearMove::set(float offset, float speed, float timer1, float timer2) {
    mOffset = offset;
    mSpeed = speed;
    mTimer1 = timer1;
    mTimer2 = timer2;
}

bool cEmAppearMove::step(const cUnit* unit) {
    mOffset += unit->mDeltaTime * mSpeed;
    if (mOffset >= 0.0f) {
        mOffset = 0.0f;
        return false;
    }
    return true;
}

void cEmAppearMove::updateTimers(const cUnit* unit) {
    if (mTimer1 > 0.0f) mTimer1 -= unit->mDeltaTime;
    if (mTimer2 > 0.0f) mTimer2 -= unit->mDeltaTime;
}
