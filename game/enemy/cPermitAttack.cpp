#include "game/enemy/cPermitAttack.h"

ZR_DTI_DEFINE(cPermitAttack, ZrObject, 0)

cPermitAttack::cPermitAttack() {
    for (int32_t i = 0; i < TOKEN_NUM; ++i) freeToken(i);
}

int32_t cPermitAttack::getUsed() const {
    return mPermissionNumber < 0 ? 0 : (mPermissionNumber > TOKEN_NUM ? TOKEN_NUM : mPermissionNumber);
}

void cPermitAttack::freeToken(int32_t i) {
    mPermit[i] = false;
    mTimer[i] = 0.0f;
    mEnemy[i] = nullptr;
}

void cPermitAttack::init(int32_t count) {
    if (count <= TOKEN_NUM) mPermissionNumber = count;
    for (int32_t i = 0; i < getUsed(); ++i) freeToken(i);
}

bool cPermitAttack::hasFree() const {
    for (int32_t i = 0; i < getUsed(); ++i)
        if (!mPermit[i]) return true;
    return false;
}

bool cPermitAttack::request(float time, cUnit* enemy) {
    for (int32_t i = 0; i < getUsed(); ++i) {
        if (mPermit[i]) continue;
        mPermit[i] = true;
        mTimer[i] = time;
        mEnemy[i] = enemy;
        return true;
    }
    return false;
}

void cPermitAttack::release(const cUnit* enemy) {
    for (int32_t i = 0; i < getUsed(); ++i) {
        if (mPermit[i] && mEnemy[i] == enemy) {
            freeToken(i);
            return;
        }
    }
}

float cPermitAttack::getTime(const cUnit* enemy) const {
    for (int32_t i = 0; i < getUsed(); ++i)
        if (mPermit[i] && mEnemy[i] == enemy) return mTimer[i];
    return 0.0f;
}

void cPermitAttack::update(float delta) {
    for (int32_t i = 0; i < getUsed(); ++i) {
        if (!mPermit[i]) continue;
        mTimer[i] -= delta;
        if (mTimer[i] < 0.0f) freeToken(i);
    }
}
