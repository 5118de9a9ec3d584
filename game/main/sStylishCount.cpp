#include "game/main/sStylishCount.h"

#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "game/enemy/uEm035.h"
#include "game/main/flow/aBenchmark.h"
#include "game/main/flow/aMission.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sWorkRate.h"
#include "game/main/save/sSave.h"
#include "game/player/uPlayer.h"
#include "game/player/uPlayerRavikBoss.h"

#include <cmath>

ZR_DTI_DEFINE(sStylishCount, cSystem, 0)

sStylishCount* sStylishCount::spInstance = nullptr;

namespace {

/// Debug switch: every later hit counts ten times until the next reset.
constexpr uint32_t kStylishTenfoldSwitch = 184;
/// Move line of the `uEm035` units that keep the player in battle, and their reach.
constexpr uint32_t kStylishEm035Line = 10;
constexpr float kStylishEm035Reach = 1500.0f;
/// Times at or above this never count as the smallest when a slot is replaced.
constexpr float kStylishSlotTimeLimit = 1000.0f;
/// Move id of the taunt.
constexpr sStylishCount::MoveId kStylishTauntId = 1;

} // namespace

sStylishCount::sStylishCount() { spInstance = this; }

sStylishCount::~sStylishCount() {
    if (spInstance == this) spInstance = nullptr;
}

void sStylishCount::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    list->addField("mComboRank", ZrProperty::TYPE_S32, 0, this, &mComboRank);
    list->addField("rankDownSpeed", ZrProperty::TYPE_F32, ZrProperty::ATTR_ARRAY, this, rankDownSpeed, RANK_NUM);
    list->addField("rankUpMax", ZrProperty::TYPE_S32, ZrProperty::ATTR_ARRAY, this, rankUpMax, RANK_NUM);
    list->addField("mComboGauge", ZrProperty::TYPE_F32, 0, this, &mComboGauge);
}

int32_t sStylishCount::getRankSum(int32_t r) const {
    if (r < 5) return rankUpMax[r < 0 ? 0 : r];
    int32_t sum = rankUpMax[5];
    if (r >= 6) sum += rankUpMax[6];
    if (r >= 7) sum += rankUpMax[7];
    return sum;
}

// --- points ------------------------------------------------------------------------------

void sStylishCount::gain(int32_t points) {
    mComboGauge += static_cast<float>(points);
    int32_t r = mComboRank;
    if (!(mComboGauge > static_cast<float>(getRankSum(r < 5 ? r : 5)))) return;
    // Ranks 0-4: each rank fills its own threshold and the gauge starts over.
    while (r >= 0 && r < 5) {
        mComboGauge = std::trunc(mComboGauge) - static_cast<float>(rankUpMax[r]);
        ++r;
        if (r == 5 || !(mComboGauge > static_cast<float>(rankUpMax[r]))) break;
    }
    // From rank 5 on the gauge keeps counting toward the running sums.
    if (r == 5 && mComboGauge >= static_cast<float>(getRankSum(5))) {
        r = 6;
        mRankHoldTimer = RANK_HOLD_TIME;
    }
    if (r == 6 && mComboGauge >= static_cast<float>(getRankSum(6))) {
        r = 7;
        mRankHoldTimer = RANK_HOLD_TIME;
    }
    if (r == 7 && mComboGauge >= static_cast<float>(getRankSum(7))) mComboGauge = static_cast<float>(getRankSum(7) - 1);
    mComboRank = r;
}

void sStylishCount::addStatistics(float a, float b) {
    const float weight = mComboRank >= 0 && mComboRank < RANK_NUM ? 10.0f * static_cast<float>(mComboRank + 1) : 10.0f;
    mStyleWeightSum += weight * a * b;
    mStyleTotal += a;
    if (mStyleTotal != 0.0f) mStyleAverage = mStyleWeightSum / mStyleTotal;
}

void sStylishCount::setStatistics(float sum, float total) {
    mStyleWeightSum = sum;
    mStyleTotal = total;
    if (mStyleTotal != 0.0f) mStyleAverage = mStyleWeightSum / mStyleTotal;
}

void sStylishCount::addHitPoint(MoveId id, bool twice, float time, float points, float a, float b, float,
                                bool checkRepeat) {
    lock();
    if (checkRepeat && (isActive(id) || !isCountingAllowed())) {
        addStatistics(a, b);
        unlock();
        return;
    }
    if (sDip::isSwitchOn(kStylishTenfoldSwitch)) mPointScale = 10.0f;
    gain(static_cast<int32_t>((twice ? 2.0f : 1.0f) * points * mPointScale));
    recordMove(id, time, MoveSlot::RECORDED, checkRepeat);
    addStatistics(a, b);
    unlock();
}

void sStylishCount::addPoint(MoveId id, float time, float points, int32_t pending) {
    lock();
    if (!isActive(id) && isCountingAllowed()) gain(static_cast<int32_t>(points));
    recordMove(id, time, pending == 1 ? MoveSlot::PENDING : MoveSlot::ACTIVE, true);
    unlock();
}

void sStylishCount::dropRankOnDamage() {
    lock();
    static constexpr int32_t kDropTo[RANK_NUM] = {0, 0, 0, 1, 2, 3, 3, 3};
    if (mComboRank >= 0 && mComboRank < RANK_NUM) mComboRank = kDropTo[mComboRank];
    mComboGauge = 0.0f;
    unlock();
}

// --- move slots ----------------------------------------------------------------------------

bool sStylishCount::isActive(MoveId id) const {
    for (const MoveSlot& s : mMoveSlot)
        if (s.mState == MoveSlot::ACTIVE && s.mId == id) return true;
    return false;
}

bool sStylishCount::isMoveFree(MoveId id) const { return !isActive(id); }

void sStylishCount::recordMove(MoveId id, float time, int32_t state, bool keepExisting) {
    int32_t firstFree = -1;
    int32_t smallest = 0;
    float smallestTime = kStylishSlotTimeLimit;
    int32_t same = -1;
    for (int32_t i = 0; i < MOVE_SLOT_NUM; ++i) {
        const MoveSlot& s = mMoveSlot[i];
        if (firstFree < 0 && s.mState == MoveSlot::FREE) firstFree = i;
        if (s.mTime < smallestTime) {
            smallestTime = s.mTime;
            smallest = i;
        }
        if (s.mId == id) same = i;
    }
    int32_t target = same;
    if (target >= 0) {
        if (keepExisting) return;
    } else {
        target = firstFree >= 0 ? firstFree : smallest;
    }
    mMoveSlot[target] = {state, id, time};
}

void sStylishCount::activateRecorded() {
    for (MoveSlot& s : mMoveSlot)
        if (s.mState == MoveSlot::RECORDED) s.mState = MoveSlot::ACTIVE;
}

void sStylishCount::activatePending() {
    for (MoveSlot& s : mMoveSlot)
        if (s.mState == MoveSlot::PENDING) s.mState = MoveSlot::ACTIVE;
}

void sStylishCount::countDownMoves(float delta) {
    for (MoveSlot& s : mMoveSlot) {
        if (s.mState != MoveSlot::ACTIVE) continue;
        s.mTime -= delta;
        if (s.mTime <= 0.0f) s = MoveSlot();
    }
}

// --- the situation -------------------------------------------------------------------------

bool sStylishCount::isOutOfBattle() const {
    const sMediator* hub = sMediator::getInstance();
    if (hub && hub->isBattle()) return false;
    const uPlayer* player = hub ? hub->getPlayer() : nullptr;
    sUnit* units = sUnit::getInstance();
    // Without a player there is nothing to measure from: the uEm035 test is skipped.
    if (player && units && kStylishEm035Line < units->getLineNum()) {
        for (cUnit* u = units->getLine(kStylishEm035Line).mpHead; u; u = u->mpNext) {
            if (!u->isKindOf(&uEm035::DTI)) continue;
            const ZrVector3 d = static_cast<const uEm035*>(u)->mPos - player->mPos;
            if (d.x * d.x + d.y * d.y + d.z * d.z < kStylishEm035Reach * kStylishEm035Reach) return false;
        }
    }
    return true;
}

bool sStylishCount::isCountingAllowed() const {
    const sMediator* hub = sMediator::getInstance();
    if (!hub) return true;
    if (hub->mMissionNo == 1) {
        const cUnit* boss = hub->getBoss();
        return !(boss && boss->isKindOf(&uPlayerRavikBoss::DTI) &&
                 static_cast<const uPlayerRavikBoss*>(boss)->mPhase <= 5);
    }
    if (hub->mMissionNo == 20 && hub->getPlayer()) {
        if (hub->mCampaignNo == 1) return !(hub->mRoomNo == 502 && !hub->getBoss());
        return hub->mRoomNo != 11;
    }
    const aMission* mission = aMission::getLiveMission();
    return !(mission && mission->isKindOf(&aBenchmark::DTI));
}

bool sStylishCount::isHeldByPlayer() const {
    const sMediator* hub = sMediator::getInstance();
    const uPlayer* player = hub ? hub->getPlayer() : nullptr;
    if (!player) return false;
    if (player->mActionNo == uPlayer::ACTION_TAUNT) return player->mTauntScore;
    return player->isStyleRankHold();
}

bool sStylishCount::isRankHeld() const { return mRankHoldTimer > 0.0f || isHeldByPlayer(); }

bool sStylishCount::isBattleEnding() const {
    const sMediator* hub = sMediator::getInstance();
    return hub && mAfterBattle != hub->isBattle();
}

// --- the frame -----------------------------------------------------------------------------

void sStylishCount::update() {
    const sWorkRate* rates = sWorkRate::getInstance();
    const float delta = rates ? rates->getDeltaTime(1) : 1.0f;
    if (mRankHoldTimer > 0.0f) {
        mRankHoldTimer -= delta;
        if (mRankHoldTimer < 0.0f) mRankHoldTimer = 0.0f;
    }
    if (sMediator::getInstance()) {
        if (isOutOfBattle()) {
            if (mComboRank != 0) mLastRank = mComboRank;
            reset();
            if (mAfterBattle) {
                mAfterBattleTimer -= delta;
                if (mAfterBattleTimer <= 0.0f) mAfterBattle = false;
            }
        } else {
            mAfterBattle = true;
            mAfterBattleTimer = AFTER_BATTLE_TIME;
            mLastRank = 0;
        }
    }
    if (mRankHoldTimer <= 0.0f && !isHeldByPlayer()) {
        if (mComboGauge > 0.0f && mComboRank >= 0 && mComboRank < RANK_NUM) {
            mComboGauge -= delta * rankDownSpeed[mComboRank];
            if (mComboGauge < 0.0f) mComboGauge = 0.0f;
        }
        if (mComboRank == 6 && mComboGauge < static_cast<float>(getRankSum(5))) mComboRank = 5;
        if (mComboRank == 7 && mComboGauge < static_cast<float>(getRankSum(6))) mComboRank = 6;
    }
    countDownMoves(delta);
    if (sSave* save = sSave::getInstance(); save && mComboRank >= 5 && mComboRank <= 7) {
        if (mComboRank == 7) save->unlockAchievement(19);
        if (mComboRank >= 6) save->unlockAchievement(18);
        save->unlockAchievement(17);
    }
}

void sStylishCount::loadRankParams() {
    const sMediator* hub = sMediator::getInstance();
    const uPlayer* player = hub ? hub->getPlayer() : nullptr;
    if (!player) return;
    for (int32_t i = 0; i < RANK_NUM; ++i) {
        rankUpMax[i] = static_cast<int32_t>(player->mStyleRankParam.mRankUp[i]);
        rankDownSpeed[i] = player->mStyleRankParam.mRankDown[i];
    }
}

void sStylishCount::clearRank() {
    mComboRank = 0;
    mComboGauge = 0.0f;
    mPointScale = 1.0f;
    for (MoveSlot& s : mMoveSlot) s = MoveSlot();
    mRankHoldTimer = 0.0f;
}

void sStylishCount::reset() {
    clearRank();
    loadRankParams();
}

void sStylishCount::clear() {
    clearRank();
    mAfterBattle = false;
    mAfterBattleTimer = 0.0f;
    mStyleAverage = mStyleWeightSum = mStyleTotal = 0.0f;
}
