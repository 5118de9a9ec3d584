#include "game/main/sKaldoItem.h"

#include "engine/app/sUnit.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrRandom.h"
#include "engine/model/uModel.h"
#include "game/enemy/uEnemy.h"
#include "game/main/sMediator.h"
#include "game/main/sProcessCtrl.h"
#include "game/main/sWorkRate.h"
#include "game/player/uPlayer.h"
#include "game/screen/uHUD_GUI_Mgr.h"
#include "game/stage/uOrb00.h"

#include <cmath>

ZR_DTI_DEFINE(sKaldoItem, cSystem, 0)

sKaldoItem* sKaldoItem::spInstance = nullptr;

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDirEpsilon = 1.1920929e-7f;
constexpr int32_t kSurvivalMission = 50;
constexpr int32_t kNoDropMission = 20;
constexpr int32_t kBonusOrbs = 1500;
constexpr float kSurvivalBaseTime = 60.0f;
constexpr int32_t kEnemyKindNum = 41;

float toRadians(float degrees) { return degrees * (1.0f / 360.0f) * 2.0f * kPi; }

// Red-orb factor per drop level 0-8.
constexpr float kRedFactor[sKaldoItem::DROP_LEVEL_MAX + 1] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 7.0f, 7.4f, 7.7f, 0.5f};

// Survival bonus frames per enemy kind 0-40 (0 from kind 18 on).
constexpr float kSurvivalTime[kEnemyKindNum] = {300, 300, 0,    900, 0,   600, 1200, 0,   600,
                                                1200, 600, 600, 1800, 120, 0,   900,  120, 300};
constexpr float kSurvivalLevelFactor[8] = {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.75f, 2.0f};

// Random green and white orbs: percent chance by drop level 0-7 and health column 0-4.
constexpr int32_t kRandomLevelNum = 8;
constexpr uint8_t kGreenChance[kRandomLevelNum][5] = {
    {0, 0, 5, 10, 15},   {0, 0, 5, 10, 15},   {0, 5, 10, 15, 20},  {0, 5, 10, 15, 20},
    {0, 10, 15, 20, 30}, {0, 10, 15, 20, 40}, {0, 10, 15, 20, 40}, {0, 15, 20, 25, 50},
};
constexpr uint8_t kWhiteChance[kRandomLevelNum][5] = {
    {0, 0, 0, 5, 10},  {0, 0, 0, 5, 10},    {0, 0, 5, 10, 10},  {0, 0, 5, 10, 15},
    {0, 5, 5, 10, 20}, {0, 10, 10, 25, 30}, {0, 5, 10, 15, 25}, {0, 5, 10, 15, 25},
};

// What a random drop throws: small, medium and large orbs.
struct Outcome {
    uint8_t mSmall, mMedium, mLarge;
};
// A cell of the size tables: `e` below the first threshold gives `a`, below the second
// `b`, else `c`.
struct SizeCell {
    Outcome a, b, c;
};
// Per health row (0: 0.75 or more, 1: 0.5 to under 0.75, 2: 0.25 to under 0.5, 3: under
// 0.25) the two thresholds of `e`.
constexpr uint8_t kSizeThreshold[4][2] = {{0, 0}, {10, 10}, {10, 40}, {20, 70}};
constexpr Outcome S1{1, 0, 0}, S2{2, 0, 0}, S3{3, 0, 0}, M1{0, 1, 0}, L1{0, 0, 1}, M1S3{3, 1, 0}, M1S2{2, 1, 0};
// [row][tier of the player's maximum]
constexpr SizeCell kGreenSize[4][3] = {
    {{S1, S1, S1}, {S2, S2, S2}, {S3, S3, S3}},
    {{M1, M1, S1}, {M1S3, M1S3, S2}, {L1, L1, S3}},
    {{M1, S2, S1}, {M1S3, M1, S2}, {L1, M1S2, S3}},
    {{M1, S2, S1}, {M1S3, M1, S2}, {L1, M1S2, S3}},
};
constexpr SizeCell kWhiteSize[4][3] = {
    {{S1, S1, S1}, {S1, S1, S1}, {S2, S2, S2}},
    {{S2, S2, S1}, {M1, M1, S1}, {M1, M1, S2}},
    {{M1, S2, S1}, {S3, M1, S1}, {L1, M1, S2}},
    {{M1, S2, S1}, {M1S2, M1, S2}, {L1, M1, S3}},
};

bool isBonusKind(int32_t kind, bool fromRecord) {
    switch (kind) {
    case 18: case 19: case 21: case 22: case 23: case 27: case 29: return true;
    case 28: return fromRecord;
    default: return false;
    }
}

// The health column of the chance tables: 4 below a quarter, ..., 0 at full health (and
// for any ratio outside 0 to under 1).
uint32_t healthColumn(const uPlayer& player) {
    const float r = player.mHitPoint / player.mHitPointMax;
    if (r >= 0.0f && r < 0.25f) return 4;
    if (r >= 0.25f && r < 0.5f) return 3;
    if (r >= 0.5f && r < 0.75f) return 2;
    if (r >= 0.75f && r < 1.0f) return 1;
    return 0;
}

uint32_t tierOf(float value, float first, float second) { return value <= first ? 0u : (value <= second ? 1u : 2u); }

} // namespace

sKaldoItem::sKaldoItem() { spInstance = this; }

sKaldoItem::~sKaldoItem() {
    if (spInstance == this) spInstance = nullptr;
}

void sKaldoItem::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    list->addField("Orb", ZrProperty::TYPE_PAGEBEGIN, ZrProperty::ATTR_NOSTORE, this, nullptr);
    list->addField("mOrbParam", ZrProperty::TYPE_F32, 0, this, &mOrbParam);
    list->addField("mOrbExchange", ZrProperty::TYPE_U32, 0, this, &mOrbExchange);
    list->addField("mOrbSpeed", ZrProperty::TYPE_F32, 0, this, &mOrbSpeed);
    list->addField("mOrbSpeedMax", ZrProperty::TYPE_F32, 0, this, &mOrbSpeedMax);
    list->addField("mOrbReflect", ZrProperty::TYPE_F32, 0, this, &mOrbReflect);
    list->addField("mOrbThrowDeg", ZrProperty::TYPE_F32, 0, this, &mOrbThrowDeg);
    list->addField("mOrbThrowDegMax", ZrProperty::TYPE_F32, 0, this, &mOrbThrowDegMax);
    list->addField("mOrbG", ZrProperty::TYPE_F32, 0, this, &mOrbG);
    list->addField("mOrbSpringRatio", ZrProperty::TYPE_F32, 0, this, &mOrbSpringRatio);
    list->addField("mOrbDumperRatio", ZrProperty::TYPE_F32, 0, this, &mOrbDumperRatio);
    list->addField("", ZrProperty::TYPE_PAGEEND, ZrProperty::ATTR_NOSTORE, this, nullptr);
}

float sKaldoItem::drawSpeed() {
    return mOrbSpeed + (mOrbSpeedMax - mOrbSpeed) * static_cast<float>(gRandom.rand() & 0xFF) / 256.0f;
}

bool sKaldoItem::launchOrb(const ZrVector3& pos, const ZrVector3& velocity, uint8_t kind, uint8_t moveType,
                           float delay) {
    uOrb00* orb = new uOrb00();
    if (!orb) return false;
    orb->mOrbSetPos = ZrVector3(pos.x, pos.y, pos.z);
    orb->mOrbType = kind;
    orb->mOrbMoveType = moveType;
    orb->setVelocity(velocity, ZrVector3(0.0f, mOrbG, 0.0f));
    orb->mReflect = mOrbReflect;
    orb->mDelay = delay;
    orb->mSpinAngle = static_cast<float>(gRandom.rand() % 360);
    orb->mSpringRatio = mOrbSpringRatio;
    orb->mDumperRatio = mOrbDumperRatio;
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(moveType != 0 ? ORB_LINE_MOVING : ORB_LINE_PLAIN, orb, 0)) {
        delete orb;
        return false;
    }
    return true;
}

bool sKaldoItem::throwOrb(const ZrVector3& pos, uint8_t kind, uint8_t moveType, float delay) {
    if (kind >= uOrb00::KIND_NUM) {
        ZrLog::print("sKaldoItem: orb kind %u unknown\n", kind);
        return false;
    }
    const float h = toRadians(static_cast<float>(gRandom.rand() % 360));
    const float e = toRadians(mOrbThrowDeg + (mOrbThrowDegMax - mOrbThrowDeg) *
                                                 static_cast<float>(gRandom.rand() & 0xFF) / 256.0f);
    const float s = drawSpeed();
    const ZrVector3 velocity(s * -std::sin(h) * std::cos(e), s * std::sin(e), s * std::cos(h) * std::cos(e));
    return launchOrb(pos, velocity, kind, moveType, delay);
}

bool sKaldoItem::throwOrbToward(const ZrVector3& pos, const ZrVector3& dir, uint8_t kind, uint8_t moveType,
                                float delay) {
    if (kind >= uOrb00::KIND_NUM) {
        ZrLog::print("sKaldoItem: orb kind %u unknown\n", kind);
        return false;
    }
    const uint32_t k = gRandom.rand() % 30;
    const float a = toRadians((k & 1) ? -static_cast<float>(k) : static_cast<float>(k));
    float dx = dir.x, dy = dir.y, dz = dir.z;
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (len >= kDirEpsilon) {
        dx /= len;
        dy /= len;
        dz /= len;
    }
    // The side axis up x d = (d.z, 0, -d.x).
    float sx = dz, sz = -dx;
    const float sideLen = std::sqrt(sx * sx + sz * sz);
    ZrVector3 unit;
    if (sideLen >= kDirEpsilon) {
        sx /= sideLen;
        sz /= sideLen;
        const float c = std::cos(a), sn = std::sin(a);
        unit = ZrVector3(c * dx + sn * sx, c * dy, c * dz + sn * sz);
    } else {
        unit = ZrVector3(-std::sin(a), 0.0f, std::cos(a));
    }
    const float s = drawSpeed();
    return launchOrb(pos, ZrVector3(unit.x * s, unit.y * s, unit.z * s), kind, moveType, delay);
}

void sKaldoItem::dropOrbs(uint32_t count, const ZrVector3& pos, uint8_t kind, uint8_t moveType) {
    for (uint32_t i = 0; i < count; ++i) (void)throwOrb(pos, kind, moveType, static_cast<float>(i / 3 * 5));
}

void sKaldoItem::throwItemsToward(cUnit*, const ZrVector3& pos, const ZrVector3& dir, uint32_t count, int32_t kind) {
    if (kind < 5 || kind > 7) return;
    for (uint32_t i = 0; i < count; ++i) (void)throwOrbToward(pos, dir, static_cast<uint8_t>(kind), 0, 0.0f);
}

void sKaldoItem::exchangeOrbs(RedOrbSplit& split, uint32_t exchange) {
    uint32_t* c = split.mCount;
    static constexpr uint32_t kPieces[4] = {10, 5, 2, 10}; // 1000 -> 10 x 100, 100 -> 5 x 20, ...
    while (split.total() < exchange) {
        uint32_t size = 0;
        while (size < 4 && c[size] == 0) ++size;
        if (size == 4) break;
        --c[size];
        c[size + 1] += kPieces[size];
    }
}

sKaldoItem::RedOrbSplit sKaldoItem::splitRedOrbs(int32_t amount, uint32_t exchange) {
    RedOrbSplit split;
    if (amount <= 0) return split;
    const uint32_t a = static_cast<uint32_t>(amount);
    split.mCount[0] = a / 1000;
    split.mCount[1] = a % 1000 / 100;
    split.mCount[2] = a % 100 / 20;
    split.mCount[3] = a % 20 / 10;
    split.mCount[4] = a % 10;
    exchangeOrbs(split, exchange);
    return split;
}

void sKaldoItem::throwSplit(const RedOrbSplit& split, const ZrVector3& pos, const ZrVector3* dir) {
    static constexpr uint8_t kKind[5] = {4, 3, 2, 1, 0};
    uint32_t index = 0;
    for (uint32_t size = 0; size < 5; ++size) {
        uint32_t count = split.mCount[size];
        if (size == 4 && !dir && count != 0) {
            // Many enemies on the special difficulty with Kaedric: the 1s are not thrown.
            const sMediator* hub = sMediator::getInstance();
            const sProcessCtrl* process = sProcessCtrl::getInstance();
            const uPlayer* player = hub ? hub->getPlayer() : nullptr;
            if (player && player->mPlayerCharId == 2 && hub->mOrbCount > 200 && process &&
                process->mEnemyNum > 30 && hub->getGameDifficulty() == 4) {
                if (hub->mRoomNo == 12 || hub->mRoomNo == 301)
                    sMediator::getInstance()->collectOrb(0, static_cast<float>(count), 0);
                count = 0;
            }
        }
        for (uint32_t i = 0; i < count; ++i, ++index) {
            const float delay = static_cast<float>(index / 3 * 5);
            if (dir)
                (void)throwOrbToward(pos, *dir, kKind[size], 0, delay);
            else
                (void)throwOrb(pos, kKind[size], 0, delay);
        }
    }
}

void sKaldoItem::dropRedOrbs(cUnit*, const ZrVector3& pos, int32_t amount) {
    throwSplit(splitRedOrbs(amount, mOrbExchange), pos, nullptr);
}

void sKaldoItem::dropRedOrbsToward(cUnit*, const ZrVector3& pos, const ZrVector3& dir, int32_t amount) {
    if (sMediator* hub = sMediator::getInstance()) hub->addOrbMissionAll(amount);
    throwSplit(splitRedOrbs(amount, mOrbExchange), pos, &dir);
}

void sKaldoItem::dropEnemyRedOrbs(cUnit* unit, const ZrVector3& pos, float orbRate, int32_t dropLevel,
                                  int32_t enemyKind) {
    if (dropLevel < 0 || dropLevel > DROP_LEVEL_MAX) return;
    int32_t amount = static_cast<int32_t>(kRedFactor[dropLevel] * orbRate * mOrbParam);
    if (unit) {
        if (unit->getDTI()->isKindOf(&uEnemy::DTI) && isBonusKind(static_cast<uEnemy*>(unit)->mEnemyKind, false))
            amount += kBonusOrbs;
    } else if (isBonusKind(enemyKind, true)) {
        amount += kBonusOrbs;
    }
    if (sMediator* hub = sMediator::getInstance()) hub->addOrbMissionAll(amount);
    dropRedOrbs(unit, pos, amount);
}

void sKaldoItem::throwFixed(uint32_t count, const ZrVector3& pos, uint8_t kind) {
    for (uint32_t i = 0; i < count; ++i) (void)throwOrb(pos, kind, 0, 0.0f);
}

void sKaldoItem::dropGreenOrbs(cUnit*, const ZrVector3& pos, float, int32_t dropLevel) {
    const sMediator* hub = sMediator::getInstance();
    const uPlayer* player = hub ? hub->getPlayer() : nullptr;
    // Levels 8 and up have no chance row: no random orb.
    if (!player || dropLevel < 0 || dropLevel >= kRandomLevelNum) return;
    const uint32_t column = healthColumn(*player);
    const bool drop = gRandom.rand() % 100 < kGreenChance[dropLevel][column];
    const uint32_t e = gRandom.rand() % 100;
    if (!drop) return;
    const uint32_t row = column <= 1 ? 0 : column - 1;
    const SizeCell& cell = kGreenSize[row][tierOf(player->mHitPointMax, 7500.0f, 15000.0f)];
    const Outcome& o = e < kSizeThreshold[row][0] ? cell.a : (e < kSizeThreshold[row][1] ? cell.b : cell.c);
    throwFixed(o.mLarge, pos, 7);
    throwFixed(o.mMedium, pos, 6);
    throwFixed(o.mSmall, pos, 5);
}

void sKaldoItem::dropWhiteOrbs(cUnit*, const ZrVector3& pos, float, int32_t dropLevel) {
    const sMediator* hub = sMediator::getInstance();
    const uPlayer* player = hub ? hub->getPlayer() : nullptr;
    if (!player || dropLevel < 0 || dropLevel >= kRandomLevelNum) return;
    const uint32_t column = healthColumn(*player);
    const bool drop = gRandom.rand() % 100 < kWhiteChance[dropLevel][column];
    const uint32_t e = gRandom.rand() % 100;
    if (!drop) return;
    const uint32_t row = column <= 1 ? 0 : column - 1;
    const SizeCell& cell = kWhiteSize[row][tierOf(player->mDaemarGaugeMax, 5000.0f, 7500.0f)];
    const Outcome& o = e < kSizeThreshold[row][0] ? cell.a : (e < kSizeThreshold[row][1] ? cell.b : cell.c);
    throwFixed(o.mLarge, pos, 10);
    throwFixed(o.mMedium, pos, 9);
    throwFixed(o.mSmall, pos, 8);
}

void sKaldoItem::addSurvivalBonusTime(cUnit* unit, int32_t dropLevel) {
    sMediator* hub = sMediator::getInstance();
    if (!hub) return;
    float t = kSurvivalBaseTime;
    if (unit && unit->getDTI()->isKindOf(&uEnemy::DTI)) {
        const int32_t kind = static_cast<uEnemy*>(unit)->mEnemyKind;
        if (kind >= 0 && kind < kEnemyKindNum) t = kSurvivalTime[kind];
    }
    if (dropLevel >= 0 && dropLevel < 8) t *= kSurvivalLevelFactor[dropLevel];
    hub->addSecretTimer(t);
    hub->addVigilIncrementTime(t);
    hub->addVigilStylishTime(t);
    if (uHUD_GUI_Mgr* hud = hub->findHudGuiMgr()) hud->showAddedTime(t, 0);
}

void sKaldoItem::dropItem(cUnit* unit, const ZrVector3& pos, float orbRate, int32_t dropLevel, bool deferred,
                          int32_t greenOrbType, int32_t whiteOrbType, bool noRandomOrbs, int32_t enemyKind) {
    sMediator* hub = sMediator::getInstance();
    if (hub && hub->mMissionNo == kNoDropMission && (hub->mRoomNo == 11 || hub->mRoomNo == 502)) return;
    if (hub && hub->mMissionNo == kSurvivalMission) addSurvivalBonusTime(unit, dropLevel);
    if (deferred) {
        if (hub && unit && unit->getDTI()->isKindOf(&uEnemy::DTI))
            hub->setPendingDrop(orbRate, dropLevel, greenOrbType, whiteOrbType, static_cast<uEnemy*>(unit)->mEnemyKind);
        return;
    }
    dropEnemyRedOrbs(unit, pos, orbRate, dropLevel, enemyKind);
    if (!noRandomOrbs) {
        dropGreenOrbs(unit, pos, orbRate, dropLevel);
        const uPlayer* player = hub ? hub->getPlayer() : nullptr;
        if (player && player->hasDaemarTrigger()) dropWhiteOrbs(unit, pos, orbRate, dropLevel);
    }
    switch (greenOrbType) {
    case 1: throwFixed(1, pos, 5); break;
    case 2: throwFixed(3, pos, 5); break;
    case 3: throwFixed(1, pos, 6); break;
    case 4: throwFixed(1, pos, 7); break;
    case 5: throwFixed(2, pos, 7); break;
    default: break;
    }
    switch (whiteOrbType) {
    case 1: throwFixed(1, pos, 8); break;
    case 2: throwFixed(1, pos, 9); break;
    case 3: throwFixed(1, pos, 10); break;
    case 4:
        throwFixed(1, pos, 9);
        throwFixed(1, pos, 10);
        break;
    case 5: throwFixed(3, pos, 10); break;
    default: break;
    }
}

void sKaldoItem::dropItemAtJoint(uModel* unit, int32_t joint, float orbRate, int32_t dropLevel, bool deferred,
                                 int32_t greenOrbType, int32_t whiteOrbType, bool noRandomOrbs) {
    sMediator* hub = sMediator::getInstance();
    if (hub && hub->mMissionNo == kNoDropMission && (hub->mRoomNo == 11 || hub->mRoomNo == 502)) return;
    if (deferred) {
        if (hub && unit && unit->getDTI()->isKindOf(&uEnemy::DTI))
            hub->setPendingDrop(orbRate, dropLevel, greenOrbType, whiteOrbType, static_cast<uEnemy*>(unit)->mEnemyKind);
        return;
    }
    if (!unit || joint < 0 || joint >= static_cast<int32_t>(uModel::JOINT_NO_NUM)) return;
    const uModel::Joint* j = unit->getJointByNo(static_cast<uint32_t>(joint));
    if (!j) return;
    const ZrVector4 row = j->mWmat.row(3);
    dropItem(unit, ZrVector3(row.x, row.y, row.z), orbRate, dropLevel, false, greenOrbType, whiteOrbType,
             noRandomOrbs, -1);
}

void sKaldoItem::move() {
    const sWorkRate* rates = sWorkRate::getInstance();
    const float d = rates ? rates->getDeltaTime(1) : 1.0f;
    for (float& t : mCoolTime) t = t < 0.0f ? 0.0f : t - d;
}
