#include "game/main/sProcessCtrl.h"

#include "engine/core/ZrPropertyList.h"
#include "game/actor/uKaldoModel.h"
#include "game/enemy/cAttackRecord.h"
#include "game/enemy/uEm011.h"
#include "game/enemy/uEm012.h"
#include "game/enemy/uEm013.h"
#include "game/main/sMediator.h"
#include "game/main/save/sSave.h"
#include "game/player/uPlKaedricShell_ZettoDamage.h"

#include <algorithm>

ZR_DTI_DEFINE(sProcessCtrl, cSystem, 0)

sProcessCtrl* sProcessCtrl::spInstance = nullptr;

namespace {

constexpr int32_t kManyEnemyDifficulty = 4;
/// The room whose enemies all lose their shadows and are darkened instead.
constexpr int32_t kDarkRoom = 302;
/// The room where the enemy's class decides.
constexpr int32_t kClassRoom = 306;
/// Enemies beyond which hit effects are thinned.
constexpr int32_t kHitEffectEnemyNum = 30;

int32_t processCtrlDifficulty() {
    const sMediator* hub = sMediator::getInstance();
    return hub ? hub->getGameDifficulty() : -1;
}

int32_t processCtrlRoom() {
    const sMediator* hub = sMediator::getInstance();
    return hub ? hub->mRoomNo : -1;
}

} // namespace

sProcessCtrl::sProcessCtrl() { spInstance = this; }

sProcessCtrl::~sProcessCtrl() {
    if (spInstance == this) spInstance = nullptr;
}

void sProcessCtrl::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    list->addField("mEnemyNum", ZrProperty::TYPE_S32, 0, this, &mEnemyNum);
    list->addField("mEnemyNumShadowThreshold", ZrProperty::TYPE_S32, 0, this, &mEnemyNumShadowThreshold);
    list->addField("mbEffectSuppression", ZrProperty::TYPE_BOOL, 0, this, &mbEffectSuppression);
    list->addField("mZetsuCountThreshold", ZrProperty::TYPE_S32, 0, this, &mZetsuCountThreshold);
}

void sProcessCtrl::addEnemy() { mEnemyNum = std::min(mEnemyNum + 1, ENEMY_NUM_MAX); }

void sProcessCtrl::removeEnemy() { mEnemyNum = std::max(mEnemyNum - 1, 0); }

bool sProcessCtrl::isSuppressed(cUnit* unit) const {
    const sSave* save = sSave::getInstance();
    if (!save || !save->isShadowQuality013() || processCtrlDifficulty() != kManyEnemyDifficulty) return false;
    const int32_t room = processCtrlRoom();
    if (room == kDarkRoom) {
        if (unit && unit->isKindOf(&uKaldoModel::DTI))
            static_cast<uKaldoModel*>(unit)->setMaterialVector(ZrVector4(0.4f, 0.4f, 0.4f, 0.0f));
        return true;
    }
    if (room == kClassRoom && unit) {
        const uint32_t id = unit->getDTI()->getId();
        if (id == uEm011::DTI.getId() || id == uEm012::DTI.getId()) return false;
        if (id == uEm013::DTI.getId()) return true;
    }
    return mEnemyNum >= mEnemyNumShadowThreshold;
}

bool sProcessCtrl::isHitEffectSuppressed(uEnemy*, int32_t, const cAttackRecord* attack, int32_t) {
    if (!mbEffectSuppression || !attack || !attack->mpSource || !attack->mpSource->mpUnit) return false;
    if (!attack->mpSource->mpUnit->isKindOf(&uPlKaedricShell_ZettoDamage::DTI)) return false;
    if (processCtrlDifficulty() != kManyEnemyDifficulty || mEnemyNum <= kHitEffectEnemyNum) return false;
    const int32_t room = processCtrlRoom();
    if (room != 12 && room != 301) return false;
    if (++mHitEffectCount != mZetsuCountThreshold) return true;
    mHitEffectCount = 0;
    return false;
}
