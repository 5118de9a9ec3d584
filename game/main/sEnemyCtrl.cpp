#include "game/main/sEnemyCtrl.h"

#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "game/enemy/cPermitAttack.h"
#include "game/enemy/uEnemy.h"
#include "game/enemy/uEnemySetCtrl.h"
#include "game/main/flow/aRoom.h"
#include "game/main/save/sSave.h"
#include "game/main/sWorkRate.h"


ZR_DTI_DEFINE(sEnemyCtrl, cSystem, 0)

sEnemyCtrl* sEnemyCtrl::spInstance = nullptr;

namespace {

/// Work-rate groups 0 and 2: slow motion and turbo reach the tokens.
constexpr uint32_t kEnemyCtrlTimeMask = 5;
constexpr uint32_t kEnemyCtrlBattleLines[] = {15, 16};
constexpr uint32_t kEnemyCtrlSetLine = 1;

} // namespace

sEnemyCtrl::sEnemyCtrl() { spInstance = this; }

sEnemyCtrl::~sEnemyCtrl() {
    for (cPermitAttack*& g : mpPermitAttackList) {
        delete g;
        g = nullptr;
    }
    if (spInstance == this) spInstance = nullptr;
}

void sEnemyCtrl::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    list->addField("mpPermitAttackList", ZrProperty::TYPE_CLASSREF, ZrProperty::ATTR_ARRAY, this, mpPermitAttackList,
                   PERMIT_LIST_NUM);
    list->addField("mEnemyDieCnt", ZrProperty::TYPE_S32, ZrProperty::ATTR_ARRAY, this, mEnemyDieCnt, ENEMY_KIND_NUM);
}

void sEnemyCtrl::move() {
    if (const sMain* main = sMain::getInstance(); main && !main->isRunFrame()) return;
    if (const aRoom* room = aRoom::getLiveRoom(); room && room->mPauseFlg) return;
    const sWorkRate* rates = sWorkRate::getInstance();
    const float delta = rates ? rates->getDeltaTime(kEnemyCtrlTimeMask) : 1.0f;
    for (cPermitAttack* g : mpPermitAttackList)
        if (g) g->update(delta);
}

void sEnemyCtrl::clear() {
    for (cPermitAttack*& g : mpPermitAttackList) {
        delete g;
        g = nullptr;
    }
}

int32_t sEnemyCtrl::createPermitList(int32_t count) {
    lock();
    int32_t place = -1;
    for (int32_t i = 0; i < PERMIT_LIST_NUM && place < 0; ++i) {
        if (mpPermitAttackList[i]) continue;
        cPermitAttack* g = new cPermitAttack(); // the class allocator answers null when full
        if (!g) continue; // the place stays empty; the search goes on
        g->init(count);
        mpPermitAttackList[i] = g;
        place = i;
    }
    unlock();
    return place;
}

void sEnemyCtrl::releasePermitList(int32_t place) {
    if (place < 0 || place >= PERMIT_LIST_NUM) return;
    delete mpPermitAttackList[place];
    mpPermitAttackList[place] = nullptr;
}

cPermitAttack* sEnemyCtrl::getPermitList(int32_t place) const {
    return place >= 0 && place < PERMIT_LIST_NUM ? mpPermitAttackList[place] : nullptr;
}

bool sEnemyCtrl::hasFreePermit(int32_t place) {
    lock();
    const cPermitAttack* g = getPermitList(place);
    const bool free = g && g->hasFree();
    unlock();
    return free;
}

bool sEnemyCtrl::requestPermit(int32_t place, float time, cUnit* enemy) {
    lock();
    cPermitAttack* g = getPermitList(place);
    const bool taken = g && g->request(time, enemy);
    unlock();
    return taken;
}

void sEnemyCtrl::releasePermit(int32_t place, const cUnit* enemy) {
    lock();
    if (cPermitAttack* g = getPermitList(place)) g->release(enemy);
    unlock();
}

float sEnemyCtrl::getPermitTime(int32_t place, const cUnit* enemy) {
    lock();
    const cPermitAttack* g = getPermitList(place);
    const float time = g ? g->getTime(enemy) : 0.0f;
    unlock();
    return time;
}

void sEnemyCtrl::addDieCount(int32_t kind) {
    if (kind < 0 || kind >= ENEMY_KIND_NUM) return;
    lock();
    ++mEnemyDieCnt[kind];
    unlock();
    if (sSave* save = sSave::getInstance()) save->addEnemyDieCount(1);
}

void sEnemyCtrl::clearDieCount() {
    lock();
    for (int32_t& c : mEnemyDieCnt) c = 0;
    unlock();
}

int32_t sEnemyCtrl::getDieCount(int32_t kind) const {
    if (kind == -1) {
        int32_t sum = 0;
        for (int32_t c : mEnemyDieCnt) sum += c;
        return sum;
    }
    return kind >= 0 && kind < ENEMY_KIND_NUM ? mEnemyDieCnt[kind] : 0;
}

int32_t sEnemyCtrl::countBattleEnemies() {
    sUnit* units = sUnit::getInstance();
    if (!units) return 0;
    lock();
    int32_t n = 0;
    for (uint32_t line : kEnemyCtrlBattleLines) {
        if (line >= units->getLineNum()) continue;
        for (cUnit* u = units->getLine(line).mpHead; u; u = u->mpNext) {
            if (u->isKindOf(&uEnemy::DTI) && static_cast<const uEnemy*>(u)->mBattle) ++n;
        }
    }
    unlock();
    return n;
}

int32_t sEnemyCtrl::countBattleMembers() const {
    sUnit* units = sUnit::getInstance();
    if (!units || kEnemyCtrlSetLine >= units->getLineNum()) return 0;
    int32_t n = 0;
    for (cUnit* u = units->getLine(kEnemyCtrlSetLine).mpHead; u; u = u->mpNext) {
        if (u->isKindOf(&uEnemySetCtrl::DTI)) n += static_cast<const uEnemySetCtrl*>(u)->mBattleMember;
    }
    return n;
}
