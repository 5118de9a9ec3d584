// The hub's access to the player, the boss and its kept drop, the cameras, the enemies
// of the frame and the units of the move lines, and the small services that need the
// hub's lock or tables.

#include "engine/app/sUnit.h"
#include "engine/render/sRender.h"
#include "game/data/rRoomDefault.h"
#include "game/actor/uActor.h"
#include "game/actor/uKaldoDemo.h"
#include "game/enemy/uEnemy.h"
#include "game/main/flow/aMission.h"
#include "game/main/flow/aRoom.h"
#include "game/main/sDip.h"
#include "game/main/sKaldoItem.h"
#include "game/main/sMediator.h"
#include "game/main/sProcessCtrl.h"
#include "game/player/uPlayer.h"
#include "game/player/uPlayerRavikBoss.h"
#include "game/player/uPlayerSolen.h"
#include "game/screen/uCockpitMgr.h"
#include "game/screen/uHUD_GUI_Mgr.h"

#include <cmath>

namespace {
constexpr uint32_t kPauseKeptLine = 17;
constexpr uint32_t kLinePauseNum = 32;
constexpr uint32_t kBattleStateSwitch = 5;
constexpr int32_t kPlainCharaMission = 3;

// Shadow group bits from a room's switches: with the second group switched off only
// bit 0 (set when the first group is on), else bit 1 as well.
uint32_t shadowBits(bool firstOff, bool secondOff) {
    const uint32_t first = firstOff ? 0u : 1u;
    return secondOff ? first : (2u | first);
}

ZrVector3 positionOf(const uCoord* unit) {
    if (!unit) return ZrVector3();
    const ZrVector4 p = unit->mWorldMatrix.row(3);
    return ZrVector3(p.x, p.y, p.z);
}

ZrVector3 targetPosOf(cUnit* unit) {
    if (unit && unit->isKindOf(&uActor::DTI)) return static_cast<uActor*>(unit)->getTargetPos();
    if (unit && unit->isKindOf(&uCoord::DTI)) return positionOf(static_cast<uCoord*>(unit));
    return ZrVector3();
}
} // namespace

bool sMediator::isPlayerSolen() const { return mpPlayer && mpPlayer->mPlayerCharId == 1; }

bool sMediator::isPlayerRavik() const { return mpPlayer && mpPlayer->mPlayerCharId == 0; }

void sMediator::getPlayerPos(ZrVector3* out) const {
    if (out) *out = positionOf(mpPlayer);
}

void sMediator::getPlayerCenterPos(ZrVector3* out) const {
    if (out) *out = targetPosOf(mpPlayer);
}

void sMediator::getPlayerPosOld(ZrVector3* out) const {
    if (!out) return;
    *out = mpPlayer ? ZrVector3(mpPlayer->mPosNow.x, mpPlayer->mPosNow.y, mpPlayer->mPosNow.z) : ZrVector3();
}

void sMediator::getPlayerPosOldHeight(ZrVector3* out) const {
    if (!out) return;
    if (!mpPlayer) {
        *out = ZrVector3();
        return;
    }
    const ZrVector3 now = positionOf(mpPlayer);
    *out = ZrVector3(now.x, mpPlayer->mPosNow.y, now.z);
}

bool sMediator::getDemoFlag() const {
    return mpDemo && mpDemo->isKindOf(&uKaldoDemo::DTI) && static_cast<const uKaldoDemo*>(mpDemo)->getDemoFlag() != 0;
}

float sMediator::getPlayerHitPoint() const { return mpPlayer ? mpPlayer->mHitPoint : 0.0f; }

float sMediator::getPlayerHitPointMax() const { return mpPlayer ? mpPlayer->mHitPointMax : 0.0f; }

void sMediator::setBoss(cUnit* boss, int32_t gaugeId) {
    mBoss.mpUnit = boss;
    resetPendingDrop();
    if (uHUD_GUI_Mgr* hud = findHudGuiMgr(); hud && boss && gaugeId != -1) hud->openBossHp(boss, gaugeId);
}

void sMediator::clearBoss() {
    mBoss.mpUnit = nullptr;
    if (uHUD_GUI_Mgr* hud = findHudGuiMgr()) hud->closeBossHp();
}

void sMediator::getBossPos(ZrVector3* out) const {
    if (!out) return;
    cUnit* boss = getBoss();
    *out = boss && boss->isKindOf(&uCoord::DTI) ? positionOf(static_cast<uCoord*>(boss)) : ZrVector3();
}

void sMediator::setPendingDrop(float orbRate, int32_t dropLevel, int32_t greenOrbType, int32_t whiteOrbType,
                               int32_t enemyKind) {
    mPendingDrop.mOrbRate = orbRate;
    mPendingDrop.mDropLevel = dropLevel;
    mPendingDrop.mGreenOrbType = greenOrbType;
    mPendingDrop.mWhiteOrbType = whiteOrbType;
    mPendingDrop.mEnemyKind = enemyKind;
}

void sMediator::dropPendingItems(const ZrVector3& pos) {
    sKaldoItem* items = sKaldoItem::getInstance();
    if (!items) return;
    const PendingDrop d = mPendingDrop;
    items->dropItem(nullptr, pos, d.mOrbRate, d.mDropLevel, false, d.mGreenOrbType, d.mWhiteOrbType, true,
                    d.mEnemyKind);
}

cUnit* sMediator::findEnemy(void* context, bool (*predicate)(cUnit* entry, void* context)) const {
    if (!predicate) return nullptr;
    const uint32_t n = AllDaemarNum < ENEMY_TABLE_NUM ? AllDaemarNum : ENEMY_TABLE_NUM;
    for (uint32_t i = 0; i < n; ++i)
        if (mpAllDaemarTbl[i] && predicate(mpAllDaemarTbl[i], context)) return mpAllDaemarTbl[i];
    return nullptr;
}

cUnit* sMediator::findNearestEnemy(int32_t which, float range, cUnit* unit) const {
    cUnit* const* table = nullptr;
    uint32_t n = 0;
    if (which == 0) {
        table = mpArtificialDaemarTbl;
        n = ArtificialDaemarNum;
    } else if (which == 1) {
        table = mpNativeDaemarTbl;
        n = NativeDaemarNum;
    } else {
        return nullptr;
    }
    if (n > ENEMY_TABLE_NUM) n = ENEMY_TABLE_NUM;
    const ZrVector3 from = targetPosOf(unit);
    cUnit* best = nullptr;
    float bestDistance = range;
    for (uint32_t i = 0; i < n; ++i) {
        cUnit* e = table[i];
        if (!e || e == unit) continue;
        const ZrVector3 p = targetPosOf(e);
        const float dx = p.x - from.x, dy = p.y - from.y, dz = p.z - from.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < bestDistance) {
            bestDistance = d;
            best = e;
        }
    }
    return best;
}

cUnit* sMediator::findUnitOnLine(const ZrDTI* record, uint32_t line, bool (*predicate)(void* user, cUnit* unit),
                                 void* user) const {
    sUnit* units = sUnit::getInstance();
    if (!record || !units || line >= units->getLineNum()) return nullptr;
    for (cUnit* u = units->getLine(line).mpHead; u; u = u->mpNext) {
        if (u->isKindOf(record) && (!predicate || predicate(user, u))) return u;
    }
    return nullptr;
}

uint32_t sMediator::countUnitsOnLine(const ZrDTI* record, uint32_t line) const {
    sUnit* units = sUnit::getInstance();
    if (!record || !units || line >= units->getLineNum()) return 0;
    uint32_t n = 0;
    for (cUnit* u = units->getLine(line).mpHead; u; u = u->mpNext)
        if (u->isKindOf(record)) ++n;
    return n;
}

uHUD_GUI_Mgr* sMediator::findHudGuiMgr() const {
    return static_cast<uHUD_GUI_Mgr*>(findUnitOnLine(&uHUD_GUI_Mgr::DTI, HUD_LINE, nullptr, nullptr));
}

void sMediator::broadcastTimerEvent(int32_t type, cUnit* actor) {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    for (uint32_t line : {15u, 16u}) {
        if (line >= units->getLineNum()) continue;
        for (cUnit* u = units->getLine(line).mpHead; u; u = u->mpNext) {
            if (!u->isKindOf(&uEnemy::DTI) && !u->isKindOf(&uPlayerRavikBoss::DTI)) continue;
            uActor* a = static_cast<uActor*>(u);
            if ((a->mActorFlag & uActor::FLAG_NO_TIMER_EVENT) == 0) a->setTimerEvent(type, actor);
        }
    }
}

void sMediator::pauseMoveLines() {
    mLinePause.mRestoreRequest = false;
    if (mLinePause.mPaused) return;
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    // One saved entry per line, line 17 skipped: lines 18..31 sit at 17..30.
    for (uint32_t line = 0, entry = 0; line < kLinePauseNum; ++line) {
        if (line == kPauseKeptLine) continue;
        sUnit::MoveLine& l = units->getLine(line);
        mLinePause.mPauseBits[entry] = l.isPaused();
        mLinePause.mSecondBits[entry] = l.isDrawn();
        l.setAttr(sUnit::MoveLine::ATTR_PAUSE, true);
        l.setAttr(sUnit::MoveLine::ATTR_DRAW, false);
        ++entry;
    }
    mLinePause.mPaused = true;
}

bool sMediator::isBattleState() const {
    return isBattle() || mBattleStateReq == 1 || sDip::isSwitchOn(kBattleStateSwitch);
}

int32_t sMediator::sendActorMessage(cUnit* unit, int32_t kind, int32_t value, cUnit* sender, intptr_t arg0,
                                    intptr_t arg1) {
    if (!unit || !unit->isKindOf(&uActor::DTI)) return 0;
    lock();
    const int32_t answer = static_cast<uActor*>(unit)->receiveEvent(kind, value, sender, arg0, arg1);
    unlock();
    return answer;
}

bool sMediator::reserveDeadSeSlot(cUnit* unit, float time) {
    if (!unit) return false;
    int32_t limit = mEnemyDeadSELimitMax;
    if (limit < 0) limit = 0;
    if (limit > static_cast<int32_t>(DEAD_SE_NUM)) limit = static_cast<int32_t>(DEAD_SE_NUM);
    for (int32_t i = 0; i < limit; ++i)
        if (mpEnemyDeadSEUnit[i] == unit) return true;
    for (int32_t i = 0; i < limit; ++i) {
        if (!mpEnemyDeadSEUnit[i]) {
            mEnemyDeadSETimer[i] = time;
            mpEnemyDeadSEUnit[i] = unit;
            return true;
        }
    }
    return false;
}

uPlayerSolen* sMediator::getPlayerSolen() const {
    return mpPlayer && mpPlayer->mPlayerCharId == 1 && mpPlayer->isKindOf(&uPlayerSolen::DTI)
               ? static_cast<uPlayerSolen*>(mpPlayer)
               : nullptr;
}

bool sMediator::isPlayerInDaemarTrigger() const { return mpPlayer && mpPlayer->hasDaemarTrigger(); }

bool sMediator::isMissionCharaSpecial() const {
    const aMission* mission = aMission::getLiveMission();
    if (!mission || mMissionNo == kPlainCharaMission) return false;
    const uint8_t id = mission->mPlayerID;
    return id == 1 || id == 2 || id == 4;
}

void sMediator::getPlayerAngle(ZrVector3* out) const {
    if (out) *out = mpPlayer ? mpPlayer->getAngle() : ZrVector3();
}

void sMediator::getPlayerMatrix(ZrMatrix44* out) const {
    if (out) *out = mpPlayer ? mpPlayer->mWorldMatrix : ZrMatrix44::identity();
}

void sMediator::getPlayerRightHandPos(ZrVector3* out) const {
    if (!out) return;
    const uPlayerSolen* solen = getPlayerSolen();
    *out = solen ? solen->getRightHandPos() : ZrVector3();
}

void sMediator::restartPlayer(const ZrVector3& pos, float angle, int32_t arg) {
    lock();
    if (mpPlayer) mpPlayer->restart(pos, angle, arg);
    unlock();
}

uCockpitMgr* sMediator::findCockpitMgr() const {
    return static_cast<uCockpitMgr*>(findUnitOnLine(&uCockpitMgr::DTI, HUD_LINE, nullptr, nullptr));
}

uCoord* sMediator::placeHudSubScreen(int32_t mode) {
    uHUD_GUI_Mgr* hud = findHudGuiMgr();
    uCoord* screen = hud ? hud->mpSubScreen : nullptr;
    if (!screen || mode != 2) return screen;
    const sRender* render = sRender::getInstance();
    if (!render) return screen;
    const float w = static_cast<float>(render->mScreenSize.mWidth);
    const float h = static_cast<float>(render->mScreenSize.mHeight);
    screen->mPos = ZrVector3(500.0f * w / 1920.0f, -150.0f * h / 1080.0f, screen->mPos.z, 0.0f);
    return screen;
}

uint32_t sMediator::getEnemyShadowCast(cUnit* unit) const {
    const sProcessCtrl* process = sProcessCtrl::getInstance();
    if (process && process->isSuppressed(unit)) return 0;
    const aRoom* room = aRoom::getLiveRoom();
    const rRoomDefault* d = room ? room->mpRoomDefault : nullptr;
    return d ? shadowBits(d->mData.mEnemyShadowCastOff, d->mData.mEnemyShadowCastOff1) : 1u;
}

uint32_t sMediator::getEnemyShadowRecv(cUnit* unit) const {
    const sProcessCtrl* process = sProcessCtrl::getInstance();
    if (process && process->isSuppressed(unit)) return 0;
    const aRoom* room = aRoom::getLiveRoom();
    const rRoomDefault* d = room ? room->mpRoomDefault : nullptr;
    return d ? shadowBits(d->mData.mEnemyShadowRecvOff, d->mData.mEnemyShadowRecvOff1) : 1u;
}

bool sMediator::sizeModelValues(uKaldoModel* model, uint32_t count) {
    if (!model) return false;
    lock();
    if (model->mpModelValue) ZrDTI::freeClass(cUnit::DTI, model->mpModelValue);
    model->mpModelValue = nullptr;
    model->mModelValueNum = 0;
    bool ok = true;
    if (count != 0) {
        void* p = count <= SIZE_MAX / sizeof(float) ? ZrDTI::allocateClass(cUnit::DTI, size_t{count} * sizeof(float), 16)
                                                    : nullptr;
        if (p) {
            model->mpModelValue = static_cast<float*>(p);
            for (uint32_t i = 0; i < count; ++i) model->mpModelValue[i] = 0.0f;
            model->mModelValueNum = count;
        } else {
            ok = false;
        }
    }
    unlock();
    return ok;
}

void sMediator::setModelValue(uKaldoModel* model, uint32_t index, float value) {
    if (!model) return;
    lock();
    if (model->mpModelValue && index < model->mModelValueNum) model->mpModelValue[index] = value;
    unlock();
}
