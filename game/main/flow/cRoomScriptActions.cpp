// The room script's actions: what each of the codes 0x00-0x7E does to the live areas,
// the hub, the save data and the units. `cRoomScript::action` hands every action here;
// an action whose systems are absent only steps over its bytes.

#include "engine/app/rScheduler.h"
#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/app/uCoord.h"
#include "engine/app/uScheduler.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrString.h"
#include "engine/effect/uEffect.h"
#include "engine/render/sRender.h"
#include "engine/render/uHazeFilter.h"
#include "engine/sound/rSoundRequest.h"
#include "game/actor/uKaldoEffect.h"
#include "game/actor/uKaldoModel.h"
#include "game/camera/uCameraBoss.h"
#include "game/camera/uCameraCtrl.h"
#include "game/data/rEventHit.h"
#include "game/data/rPlacement.h"
#include "game/enemy/uEnemy.h"
#include "game/enemy/uEnemySetCtrl.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/flow/aMission.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/cEventHit.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/flow/refreshUnitRef.h"
#include "game/main/flow/uScriptPlayer.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sWorkRate.h"
#include "game/main/save/sSave.h"
#include "game/main/services/sKaldoResource.h"
#include "game/main/services/sKaldoSound.h"
#include "game/player/uPlayer.h"
#include "game/player/uPlayerRavik.h"
#include "game/player/uPlayerRavikBoss.h"
#include "game/screen/uGUI_TutorialGame.h"
#include "game/screen/uHUD_GUI_Mgr.h"
#include "game/screen/uStaffRollCnt.h"
#include "game/stage/uOrb00.h"
#include "game/stage/uPlacement.h"
#include "game/stage/uStageSet.h"
#include "game/stage/uStageSetTimeSlow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float ACTION_DEG_TO_RAD = 3.14159265f / 180.0f;
constexpr uint32_t DIP_TUTORIAL_SKIP = 136;
constexpr uint8_t ALL_SETS = 0xFF;

bool actionOn(uint8_t v) { return v != 0; }

/// Sets or clears `bit` of the line attributes of `lines`.
void actionLineAttr(std::initializer_list<uint32_t> lines, uint32_t bit, bool on) {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    for (uint32_t line : lines)
        if (line < units->getLineNum()) units->getLine(line).setAttr(bit, on);
}

/// Lines run and draw again.
void actionShowLines(std::initializer_list<uint32_t> lines) {
    actionLineAttr(lines, sUnit::MoveLine::ATTR_PAUSE, false);
    actionLineAttr(lines, sUnit::MoveLine::ATTR_DRAW, true);
}

/// `f` on every live unit of `line`.
template <class F>
void actionEachOnLine(uint32_t line, F f) {
    sUnit* units = sUnit::getInstance();
    if (!units || line >= units->getLineNum()) return;
    const sUnit::MoveLine& l = units->getLine(line);
    for (uint32_t i = 0, n = l.countUnits(); i < n; ++i) {
        cUnit* unit = l.getUnitAt(i);
        if (unit && unit->isAlive()) f(unit);
    }
}

/// Stage set `setNo` when it is a `Set` (or derived), else null.
template <class Set>
Set* actionStageSet(uint8_t setNo) {
    uStageSet* set = uStageSet::findBySetNo(setNo);
    return set && set->isKindOf(&Set::DTI) ? static_cast<Set*>(set) : nullptr;
}

uStageSetScheduler* actionStageScheduler(uint8_t setNo) { return actionStageSet<uStageSetScheduler>(setNo); }

/// Every unit of `line` for which `pick` answers true dies.
template <class Pick>
void actionKillOnLine(uint32_t line, Pick pick) {
    actionEachOnLine(line, [&](cUnit* unit) {
        if (pick(unit)) unit->die();
    });
}

void actionKillLine(uint32_t line) {
    sUnit* units = sUnit::getInstance();
    if (units && line < units->getLineNum()) units->killLine(line);
}

/// Places `unit` on `line`; a unit that cannot be placed is deleted.
bool actionPlace(uint32_t line, cUnit* unit) {
    sUnit* units = sUnit::getInstance();
    if (!unit) return false;
    if (units && units->addUnit(line, unit, 0)) return true;
    delete unit;
    return false;
}

/// The first live stage-set schedule of move line 3, or null.
uStageSetScheduler* actionFirstLine3Scheduler() {
    uStageSetScheduler* found = nullptr;
    actionEachOnLine(3, [&](cUnit* unit) {
        if (!found && unit->isKindOf(&uStageSetScheduler::DTI)) found = static_cast<uStageSetScheduler*>(unit);
    });
    return found;
}

/// The fixed cut-scene schedule of the scenario's last mission, loaded at once, on a stage-set
/// schedule of line 3 that the room keeps; a schedule that cannot be had makes none.
void actionFixSchedule(aRoom* room, int32_t scenario) {
    sKaldoResource* res = sKaldoResource::getInstance();
    if (!res) return;
    const char* path = scenario == 0 ? "demo\\scene\\m21\\m21_301c\\m21_301c" : "demo\\scene\\m21\\m21_303c\\m21_303c";
    cResource* r = res->loadResource(&rScheduler::DTI, path, 1);
    if (r && r->isKindOf(&rScheduler::DTI) && (r->getState() & cResource::STATE_LOADED)) {
        auto* set = new uStageSetScheduler(static_cast<rScheduler*>(r));
        set->mSystemTime = true;
        if (actionPlace(3, set) && room) room->mpFixUnit = set;
    } else {
        ZrLog::print("cRoomScript: can't load %s\n", path);
    }
    if (r) r->release();
    aRoom::mDisableNowLoading = true;
}

/// Placement table `name`, loaded at once, on a placement unit of line 0.
void actionPlacement(const char* name, bool now) {
    sKaldoResource* res = sKaldoResource::getInstance();
    if (!res || !name) return;
    cResource* r = res->loadResource(&rPlacement::DTI, name, 1);
    if (r && r->isKindOf(&rPlacement::DTI) && (r->getState() & cResource::STATE_LOADED)) {
        auto* placement = new uPlacement(static_cast<rPlacement*>(r));
        placement->mApplyAtStart = now;
        (void)actionPlace(uPlacement::LINE, placement);
    } else {
        ZrLog::print("cRoomScript: can't load %s\n", name);
    }
    if (r) r->release();
}

/// Tutorial progress of kind 0 to 9 in the hub's tutorial block (scenario 0 only).
void actionTutorialProgress(sMediator* hub, uint8_t kind) {
    if (!hub || hub->mScenario != 0 || kind > 9) return;
    constexpr uint32_t G2 = sMediator::TUTORIAL_GROUP;     // the second group
    constexpr uint32_t MORE = 2 * sMediator::TUTORIAL_GROUP; // the bytes after both groups
    // The byte each of kinds 0 to 6 sets.
    static constexpr uint32_t kByte[7] = {G2, 0, G2 + 1, MORE, MORE + 1, MORE + 2, MORE + 3};
    if (kind <= 6) hub->setTutorialByte(kByte[kind], 1);
    else if (kind == 7) hub->clearTutorialGroups();
    else if (kind == 8) hub->setTutorialByte(kByte[2], 0);
    else hub->setTutorialByte(kByte[5], 0);

    uPlayer* player = hub->getPlayer();
    if (!player || player->mPlayerCharId != 0) return;
    if (player->isKindOf(&uPlayerRavik::DTI)) {
        auto* ravik = static_cast<uPlayerRavik*>(player);
        if (kind >= 3 && kind <= 5) ravik->setTutorialGauge(1);
        if (kind == 6) ravik->startTutorial2();
    }
    if (kind == 3 || kind == 5)
        if (uHUD_GUI_Mgr* hud = hub->findHudGuiMgr()) hud->refreshPlayerScreen();
}

int32_t actionEventWork(uint32_t index) { return aMission::getGameInt("mEventWork", 0, index); }

void actionRoomChange(uint32_t room, uint32_t door, bool setPos) {
    aMission::setGameInt("mRoomChgNo", static_cast<int32_t>(room));
    aMission::setGameInt("mEnterDoor", static_cast<int32_t>(door));
    aMission::setGameInt("mPlPosSetFlg", setPos ? 1 : 0);
    aMission::setGameInt("mRoomChgFlg", 1);
}

const aKaldo* actionRoot() {
    const sArea* areas = sArea::getInstance();
    cArea* area = areas && areas->mAreaPt > 0 ? areas->mpArea[0] : nullptr;
    return area && area->isKindOf(&aKaldo::DTI) ? static_cast<const aKaldo*>(area) : nullptr;
}

/// The room's sound-effect bank "sound\se\room\st%03d\st%03d" of its stage, loaded at
/// once; null when it cannot be had. The caller releases it.
cResource* actionRoomSeBank(const aRoom* room) {
    sKaldoResource* res = sKaldoResource::getInstance();
    if (!res || !room) return nullptr;
    char path[48];
    std::snprintf(path, sizeof(path), "sound\\se\\room\\st%03d\\st%03d", room->mStageNo, room->mStageNo);
    cResource* r = res->loadResource(&rSoundRequest::DTI, path, 1);
    if (r && (r->getState() & cResource::STATE_LOADED) && r->isKindOf(&rSoundRequest::DTI)) return r;
    if (r) r->release();
    return nullptr;
}

/// The point of entrance `e` for drops: bit 7 a hit record's player place, else a
/// position record's; false without the record.
bool actionEntrancePoint(const aRoom* room, uint8_t e, ZrVector3& out) {
    if (!room || !room->mpEventHit) return false;
    if (e & 0x80) {
        const cEventHitData* h = room->mpEventHit->getHitData(e & 0x7F);
        if (h) out = h->ExecPlPos;
        return h != nullptr;
    }
    const cEventPosData* p = room->mpEventHit->getPosData(e);
    if (p) out = p->PlPos;
    return p != nullptr;
}

/// The first player figure of line 13 or the hub's player dies; the hub forgets it.
void actionRemovePlayer() {
    sMediator* hub = sMediator::getInstance();
    if (hub && hub->getPlayer()) {
        hub->getPlayer()->die();
        hub->setPlayer(nullptr);
        return;
    }
    sUnit* units = sUnit::getInstance();
    if (!units || 13 >= units->getLineNum() || units->getLine(13).countUnits() == 0) return;
    cUnit* first = units->getLine(13).getUnitAt(0);
    if (first && first->isKindOf(&uPlayer::DTI)) first->die();
}

bool actionPlayerDying() {
    const sMediator* hub = sMediator::getInstance();
    const uPlayer* player = hub ? hub->getPlayer() : nullptr;
    return player && player->isDying();
}

/// The hub's current camera when it is a room camera controller.
uCameraCtrl* actionCameraCtrl() {
    const sMediator* hub = sMediator::getInstance();
    cUnit* camera = hub ? hub->getCamera() : nullptr;
    return camera && camera->isKindOf(&uCameraCtrl::DTI) ? static_cast<uCameraCtrl*>(camera) : nullptr;
}

/// Loads background collision `name` at once and registers it; the request's reference is
/// given back either way.
void actionRegistCollision(const char* name) {
    sKaldoResource* res = sKaldoResource::getInstance();
    sCollision* collision = sCollision::getInstance();
    if (!name || !res || !collision) return;
    cResource* r = res->loadResource(&rCollision::DTI, name, 1);
    if (!r) return;
    if ((r->getState() & cResource::STATE_LOADED) && r->isKindOf(&rCollision::DTI)) {
        if (collision->registSbc(static_cast<rCollision*>(r), 1, 0, false, 0) < 0)
            ZrLog::print("cRoomScript: can't register collision %s\n", name);
    }
    r->release();
}

/// Every live enemy whose set controller of line 1 runs set `set` gets `name`.
void actionNameEnemies(uint8_t set, const char* name) {
    sUnit* units = sUnit::getInstance();
    if (!units || !name) return;
    const ZrString text(name);
    for (uint32_t line = 0; line < units->getLineNum(); ++line) {
        const sUnit::MoveLine& l = units->getLine(line);
        for (uint32_t i = 0, n = l.countUnits(); i < n; ++i) {
            cUnit* unit = l.getUnitAt(i);
            if (!unit || !unit->isAlive() || !unit->isKindOf(&uEnemy::DTI)) continue;
            auto* enemy = static_cast<uEnemy*>(unit);
            uEnemySetCtrl* ctrl = enemy->mpSetCtrl;
            if (ctrl && ctrl->isAlive() && ctrl->getMoveLine() == 1 && ctrl->mSetID == set) enemy->setScriptName(text);
        }
    }
}

/// The live room's stage schedule player, or null.
const uScheduler* actionStageSchedule(aRoom* room) {
    if (!room) return nullptr;
    (void)refreshUnitRef(room->mpScrScheduler);
    if (!room->mpScrScheduler || !room->mpScrScheduler->isKindOf(&uScheduler::DTI)) return nullptr;
    return static_cast<const uScheduler*>(room->mpScrScheduler);
}

/// The music piece a script plays from the game area's battle bank (the bank that also
/// holds the pieces the last story demos play on into).
constexpr int32_t GAME_STREAM_REQUEST = 91;

/// Plays `request` of the game area's battle music bank as a stream at the origin;
/// nothing without the game area, its bank or the sound system.
void playGameStream(int32_t request) {
    cArea* game = aMission::getGameArea();
    sKaldoSound* sound = sKaldoSound::getInstance();
    if (!sound || !game || !game->isKindOf(&aGame::DTI)) return;
    if (cResource* bank = static_cast<aGame*>(game)->mBattleBgm.get())
        sound->requestStream(bank, request, -1, sSound::Param{});
}

} // namespace

cRoomScript::Exec cRoomScript::countWait() {
    const sWorkRate* rates = sWorkRate::getInstance();
    mScriptWait -= rates ? rates->getDeltaTime(5) : 1.0f;
    if (mScriptWait > 0.0f) return Exec::RETRY;
    mScriptWait = 0.0f;
    return Exec::NEXT;
}

void cRoomScript::killEffects(bool all) {
    actionKillLine(18);
    if (!all) return;
    // Only the plain game effects: classes derived from them stay.
    for (uint32_t line : {19u, 20u, 21u})
        actionKillOnLine(line, [](cUnit* unit) { return unit->getDTI() == &uKaldoEffect::DTI; });
}

void cRoomScript::resetBossCamera() {
    sMediator* hub = sMediator::getInstance();
    cUnit* camera = hub ? hub->getCameraBoss() : nullptr;
    if (!camera || !camera->isKindOf(&uCameraBoss::DTI)) return;
    auto* boss = static_cast<uCameraBoss*>(camera);
    // Scenarios 1 and 2 keep the fight's last view in the hub's stored camera record,
    // except in missions 2, 4 and 16.
    const int32_t mission = hub->mMissionNo;
    if ((hub->mScenario == 1 || hub->mScenario == 2) && mission != 2 && mission != 4 && mission != 16)
        hub->storeCamera(boss->mCameraPos, boss->mTargetPos, 0);
    boss->die();
    hub->setCameraBoss(nullptr);
    // The first live area controller of the camera line takes the view back.
    cUnit* found = hub->findUnitOnLine(
        &uCameraCtrl::DTI, 23, [](void*, cUnit* unit) { return unit->isAlive(); }, nullptr);
    if (!found) return;
    auto* ctrl = static_cast<uCameraCtrl*>(found);
    ctrl->setFlag(cUnit::BE_MOVE, true);
    hub->setCamera(ctrl);
    if (hub->getPlayer()) ctrl->resetBehindPlayer(aMission::getGameFloat("mCamAngY", 0.0f));
}

bool cRoomScript::getSurvivalFloor(int32_t floor, float row[4]) {
    if (floor < 1 || floor > 101) return false;
    const bool bossFloor = floor == 20 || floor == 40 || floor == 60 || floor == 80;
    if (floor >= 100) row[0] = 1000.0f;
    else if (floor >= 90 || bossFloor) row[0] = 999.0f;
    else row[0] = 90.0f + 10.0f * static_cast<float>(floor);
    if (floor == 101) row[1] = 3600.0f;
    else if (bossFloor || floor == 100) row[1] = 1800.0f;
    else if (floor <= 19) row[1] = 900.0f;
    else row[1] = 600.0f;
    row[2] = 2.0f;
    if (floor == 101) row[3] = 18000.0f;
    else if (bossFloor || floor == 100) row[3] = 7200.0f;
    else row[3] = 0.0f;
    return true;
}

void cRoomScript::stepSurvivalFloor(uint8_t kind) {
    sMediator* hub = sMediator::getInstance();
    float row[4];
    if (!hub || !getSurvivalFloor(actionEventWork(0), row)) return;
    switch (kind) {
    case 0: {
        const float t = row[1];
        if (!hub->mSecretPlayerDamage) hub->addSecretTimer(t * row[2]);
        else hub->addSecretTimer(t);
        hub->addVigilIncrementTime(t);
        hub->addVigilStylishTime(t);
        break;
    }
    case 1:
        hub->addSecretTimer(row[3]);
        hub->addVigilIncrementTime(row[3]);
        break;
    case 2: hub->mEnemyDifficulty = row[0]; break;
    default:
        // The finished run goes to the save's flag pairs, which come with the save's
        // tutorial flag operations.
        break;
    }
}

void cRoomScript::warp(uint8_t entrance) {
    sMediator* hub = sMediator::getInstance();
    aRoom* room = aRoom::getLiveRoom();
    if (!hub || !room || !room->mpEventHit) return;
    uPlayer* player = hub->getPlayer();
    ZrVector3 pos;
    float angle = 0.0f, camera = 0.0f;
    if (entrance == 0xFF) {
        if (player) pos = player->mPos;
        angle = aMission::getGameFloat("mPlAngY", 0.0f);
        camera = aMission::getGameFloat("mCamAngY", 0.0f);
    } else if (entrance == 0xFE) {
        if (player) {
            player->mItemGetPermit = 1;
            pos = player->mRestartPos;
            angle = aMission::getGameFloat("mPlAngY", 0.0f);
        }
        hub->mSnatchJumpCamera = false;
    } else if (entrance & 0x80) {
        if (const cEventHitData* h = room->mpEventHit->getHitData(entrance & 0x7F)) {
            pos = h->ExecPlPos;
            angle = h->ExecPlAng * ACTION_DEG_TO_RAD;
            camera = h->ExecCmrAng;
        }
    } else if (const cEventPosData* p = room->mpEventHit->getPosData(entrance)) {
        pos = p->PlPos;
        angle = p->PlAng * ACTION_DEG_TO_RAD;
        camera = p->CmrAng;
    }
    hub->mPlParamSave.mPlPos = pos;
    hub->mPlParamSave.mPlAngY = angle;
    hub->mPlParamSave.mCamAngY = camera;
    aMission::setGameVector("mPlPos", pos);
    aMission::setGameFloat("mPlAngY", angle);
    aMission::setGameFloat("mCamAngY", camera);
    if (player) {
        actionKillLine(18);
        player->updatePre();
        hub->restartPlayer(pos, angle, 0);
    }
    if (entrance != 0xFF)
        if (uCameraCtrl* cameraCtrl = actionCameraCtrl()) cameraCtrl->resetBehindPlayer(camera);
}

void cRoomScript::clearEnemies(uint8_t keep) {
    sMediator* hub = sMediator::getInstance();
    if (hub) {
        if (cUnit* boss = hub->getBoss()) boss->die();
        hub->clearBoss();
    }
    actionKillLine(15);
    actionKillOnLine(16, [](cUnit* u) { return !u->isKindOf(&uOrb00::DTI); });
    if (keep == 0) {
        killEffects(true);
        resetBossCamera();
    }
}

void cRoomScript::checkSecretObjective(uint8_t kind) {
    sMediator* hub = sMediator::getInstance();
    aRoom* room = aRoom::getLiveRoom();
    if (!hub || !room) return;
    auto display = [hub](int32_t value, int32_t target) {
        hub->mSecretCounterOn = true;
        hub->mSecretCtrNumerator = value;
        hub->mSecretCtrDenominator = target;
    };
    switch (kind) {
    case 0: aMission::setGameInt("mOrbCountStore", hub->mOrbCount2); break;
    case 1:
        if (hub->mSecretBusterCtr >= 5) {
            room->setEventFlag(1);
            display(5, 5);
            break;
        }
        display(hub->mSecretBusterCtr, 5);
        break;
    case 2:
        if (hub->mSecretEnemyDamage) room->setEventFlag(2);
        break;
    case 3: {
        int32_t gained = hub->mOrbCount2 - aMission::getGameInt("mOrbCountStore", 0);
        if (gained >= 99) {
            room->setEventFlag(1);
            gained = 99;
        }
        display(gained, 99);
        break;
    }
    case 7:
        if (hub->mSecretJustGuardCtr >= 5) {
            room->setEventFlag(1);
            display(5, 5);
            break;
        }
        if (hub->mSecretPlayerDamage || hub->mSecretEnemyDamage) {
            hub->mSecretPlayerDamage = hub->mSecretEnemyDamage = false;
            hub->mSecretJustGuardCtr = 0;
        }
        display(hub->mSecretJustGuardCtr, 5);
        break;
    case 8:
    case 11:
        if (hub->mSecretPlayerDamage) room->setEventFlag(1);
        break;
    case 9: {
        int32_t n = 0;
        for (uint32_t bit = 1; bit <= 5; ++bit) n += room->isEventFlag(bit) ? 1 : 0;
        display(n, 5);
        break;
    }
    case 10: display((room->isEventFlag(1) ? 1 : 0) + (room->isEventFlag(2) ? 1 : 0), 2); break;
    default: break;
    }
}

cRoomScript::Exec cRoomScript::execAction(uint8_t code, const uint8_t* op) {
    sMediator* hub = sMediator::getInstance();
    aMission* mission = aMission::getLiveMission();
    aRoom* room = aRoom::getLiveRoom();
    uPlayer* player = hub ? hub->getPlayer() : nullptr;
    sSave* save = sSave::getInstance();
    const uint8_t n = op[0];
    switch (code) {
    case 0x00: actionRoomChange(readWord(op), op[2], true); break;
    case 0x01:
        if (room) {
            if (actionOn(op[0])) room->setEventFlag(op[1]);
            else room->clearEventFlag(op[1]);
        }
        break;
    case 0x02:
        if (mission) {
            if (actionOn(op[0])) mission->setEventFlag(op[1]);
            else mission->clearEventFlag(op[1]);
        }
        break;
    case 0x03:
        if (mission) mission->preloadRoomArc(readWord(op));
        break;
    case 0x04: (void)actionPlace(1, new uEnemySetCtrl(n)); break;
    case 0x05:
        if (!hub || !room || actionPlayerDying()) return Exec::RETRY;
        room->requestDemo(op[0], op[1]);
        break;
    case 0x06:
        if (hub) hub->mSealingFlag = actionOn(n);
        break;
    case 0x07:
        if (room && room->isDemo()) return Exec::RETRY;
        break;
    case 0x08: {
        const ZrVector3 pos(readMilli(op), readMilli(op + 4), readMilli(op + 8));
        const float angle = readMilli(op + 12) * ACTION_DEG_TO_RAD;
        if (player) hub->restartPlayer(pos, angle, 1);
        if (player) player->mPos = pos;
        aMission::setGameVector("mPlPos", pos);
        aMission::setGameFloat("mPlAngY", angle);
        aMission::setGameFloat("mCamAngY", 0.0f);
        break;
    }
    case 0x0C: {
        const uint16_t frames = readWord(op);
        mScriptWait = frames > 1 ? static_cast<float>(frames) : 0.0f;
        return frames == 0 ? Exec::NEXT : Exec::PAUSE;
    }
    case 0x0D: return countWait();
    case 0x0E:
        if (sDip::isSwitchOn(DIP_TUTORIAL_SKIP) && n < 100) break;
        if (!room || !room->requestScreen(n)) return Exec::RETRY;
        break;
    case 0x0F:
        switch (n) {
        case 0: aRoom::mFadeInNo = 1; break;
        case 1: aRoom::mFadeOutNo = 1; break;
        case 2: aRoom::mFadeDemoOutNo = 1; break;
        case 3: aRoom::mFadeDemoInNo = 1; break;
        case 4: aRoom::mFadeInNo = 2; break;
        case 5: aRoom::mFadeOutNo = 2; break;
        case 6: aRoom::mFadeDemoOutNo = 4; break;
        case 7: aRoom::mFadeDemoInNo = 4; break;
        case 8: aRoom::mFadeInNo = 3; break;
        case 9: aRoom::mFadeOutNo = 3; break;
        case 10:
            if (room) room->setLinePause(1, 0);
            if (hub) (void)hub->startFade(5, 60.0f);
            break;
        case 11:
            if (room) room->setLinePause(0, 0);
            if (hub) (void)hub->startFade(4, 60.0f);
            break;
        case 12: aRoom::mFadeInNo = 4; break;
        case 13: aRoom::mFadeOutNo = 4; break;
        case 14: aRoom::mFadeOutNo = 5; break;
        default: break;
        }
        break;
    case 0x10:
        if (n == 0) {
            if (room) room->playRoomStream3();
        } else {
            playGameStream(GAME_STREAM_REQUEST);
        }
        break;
    case 0x11:
        if (room) room->loadDemoArchive(op[0], (op[1] & 1) != 0);
        break;
    case 0x15:
        if (!hub || !room || actionPlayerDying()) return Exec::RETRY;
        room->requestMessage(readWord(op), op[2]);
        break;
    case 0x16: warp(n); break;
    case 0x17: clearEnemies(n); break;
    case 0x18:
        if (!room || !room->requestItemGet(n, false)) return Exec::RETRY;
        break;
    case 0x19:
        if (hub) hub->mSealSnatchJump = actionOn(n);
        break;
    case 0x1F: (void)aMission::setGameIntAt("mEventWork", op[1], op[0]); break;
    case 0x21:
        if (mission) mission->retryRoom(n);
        break;
    case 0x22:
        if (hub) hub->mEventBattleFlag = actionOn(n);
        break;
    case 0x27:
        if (save && actionOn(op[0])) {
            save->lock();
            save->mFlagEvent |= 1u << (op[1] % 32);
            save->unlock();
        }
        break;
    case 0x2C:
        actionKillOnLine(1, [n](cUnit* u) {
            return u->getDTI() == &uEnemySetCtrl::DTI &&
                   (n == ALL_SETS || static_cast<uEnemySetCtrl*>(u)->mSetID == n);
        });
        break;
    case 0x2D:
        if (hub && room) {
            hub->mPlParamSave.mPlOutCtrlStart = true;
            room->mDisablePauseMenu = true;
        }
        break;
    case 0x2F:
        if (player && room) {
            room->mDisablePauseMenu = actionOn(n);
            player->mItemGetPermit = actionOn(n) ? 0 : 1;
            if (actionOn(n)) player->mItemGetPermit2 = 0;
        }
        break;
    case 0x33:
        (void)aMission::setGameIntAt("mEventWork", actionEventWork(n) + 1, n);
        break;
    case 0x34: actionShowLines({15, 16}); break;
    case 0x36: actionShowLines({13, 14}); break;
    case 0x37:
        if (!hub || !hub->isFadeEnd()) return Exec::RETRY;
        break;
    case 0x39:
        if (!player || player->mActionNo != 1) return Exec::RETRY;
        break;
    case 0x3C: actionShowLines({15, 16, 18, 19, 20, 21, 24}); break;
    case 0x3D:
        if (hub) hub->startSecretTimer(static_cast<float>(readWord(op)));
        break;
    case 0x3E:
        if (hub) hub->updateSecretTimer();
        break;
    case 0x43:
        if (hub) {
            if (n == 0xFE) hub->mSecretMissionStart = true;
            else hub->setSecretMission(static_cast<int8_t>(n));
        }
        break;
    case 0x45:
        if (!hub) break;
        switch (n) {
        case 0: hub->releaseFade(); break;
        case 1: (void)hub->startFade(9, 1.0f); break;
        case 2: (void)hub->fadeIn(10.0f); break;
        case 3: (void)hub->fadeOut(30.0f); break;
        case 4: (void)hub->fadeOut(10.0f); break;
        case 5: (void)hub->startFade(8, 60.0f); break;
        case 6: (void)hub->startFade(7, 60.0f); break;
        case 7: (void)hub->fadeIn(54.0f); break;
        case 8: (void)hub->fadeOut(42.0f); break;
        case 9: (void)hub->startFade(5, 60.0f); break;
        case 10: (void)hub->fadeOut(30.0f); break;
        case 11: (void)hub->fadeIn(30.0f); break;
        default: break;
        }
        break;
    case 0x49:
        if (room) (void)room->requestTimeUp();
        break;
    case 0x4A:
        if (hub) hub->mSecretTimerOn = actionOn(n);
        break;
    case 0x4B:
        if (!room) break;
        if (n == 0) room->resumeEventPause();
        else (void)room->requestEventPause((n & 0x80) != 0);
        break;
    case 0x4C: {
        sKaldoSound* sound = sKaldoSound::getInstance();
        if (!sound) break;
        if (n == 0xFF) {
            sound->stopAllSeResources();
        } else if (const aKaldo* root = actionRoot(); root && root->getSystemSeBank()) {
            sound->requestSe(root->getSystemSeBank(), n, 0, 0);
        }
        break;
    }
    case 0x4D:
        if (hub) hub->setKeyItem(op[1] % 32, (op[0] & 1) != 0 ? 1 : 0);
        break;
    case 0x50:
        if (hub) hub->clearBoss();
        resetBossCamera();
        break;
    case 0x51:
        if (room && n == ALL_SETS) room->releaseExtraArchives();
        break;
    case 0x52:
        if (room) (void)room->loadExtraArchive(room->getScriptString(n));
        break;
    case 0x53:
        if (n == 0xFF) actionKillLine(uGUI_TutorialGame::LINE);
        else (void)actionPlace(uGUI_TutorialGame::LINE, new uGUI_TutorialGame(n));
        break;
    case 0x54:
        if (room) room->setLineDraw(actionOn(n) ? 1 : 0, 0);
        break;
    case 0x55: checkSecretObjective(n); break;
    case 0x57:
        if (hub) hub->resetPlayClock(); // the mission clock from 0
        break;
    case 0x59:
        if (room) room->mKeepResources = true;
        break;
    case 0x5A:
        if (save) {
            save->setVisitGroup(4);
            save->setVisit200(0);
        }
        break;
    case 0x5B: stepSurvivalFloor(n); break;
    case 0x5D:
        if (hub && hub->getBoss()) return Exec::RETRY;
        break;
    case 0x5F:
        if (hub) hub->mDisablePowerUpTimer = 20.0f;
        break;
    case 0x60:
        if (room) room->mDisablePauseMenu = actionOn(n);
        break;
    case 0x62:
        if (room) room->mPassSoundCtrl = true;
        break;
    case 0x64:
        if (hub) (void)hub->addOrbMissionAll(n);
        break;
    case 0x66: {
        const Exec e = countWait();
        if (e == Exec::RETRY && hub) {
            hub->updateSecretTimer();
            hub->setSecretDisplay(0);
        }
        return e;
    }
    case 0x67:
        actionKillOnLine(16, [](cUnit* u) { return u->isKindOf(&uOrb00::DTI); });
        break;
    case 0x68:
        if (room) {
            room->setLinePauseFlag(0, 0);
            room->setLineDraw(1, 0);
        }
        break;
    case 0x69:
        if (hub) hub->startBenchmarkRun(n);
        break;
    case 0x6A:
        if (hub) hub->mEnemyNoDeathMode = (n & 1) != 0;
        break;
    case 0x6B:
        actionLineAttr({13, 14}, sUnit::MoveLine::ATTR_PAUSE, n == 0);
        actionLineAttr({13, 14}, sUnit::MoveLine::ATTR_DRAW, n != 0);
        break;
    case 0x6C:
        if (hub && hub->mpDemoScheduler && hub->mpDemoScheduler->isKindOf(&uScheduler::DTI)) {
            auto* s = static_cast<uScheduler*>(hub->mpDemoScheduler);
            const uint16_t frame = readWord(op);
            s->setFlag(0x400, frame != 0);
            if (frame != 0) s->setFrame(frame);
        }
        break;
    case 0x6F:
        if (sKaldoSound* sound = sKaldoSound::getInstance()) {
            if (n == 0) {
                std::fill(std::begin(sound->mSceneVolume), std::end(sound->mSceneVolume), 1.0f);
            } else {
                const sWorkRate* rates = sWorkRate::getInstance();
                const float delta = rates ? rates->getDeltaTime(1) : 1.0f;
                const float v = std::max(0.0f, sound->mSceneVolume[1] - delta / 180.0f);
                std::fill(std::begin(sound->mSceneVolume), std::end(sound->mSceneVolume), v);
            }
        }
        break;
    case 0x72:
        // The record's flag byte stays as it is.
        if (hub)
            hub->storeCamera(ZrVector3(readMilli(op), readMilli(op + 4), readMilli(op + 8)),
                             ZrVector3(readMilli(op + 12), readMilli(op + 16), readMilli(op + 20)),
                             hub->mCameraRestore.mFlag);
        break;
    case 0x76:
        aMission::setGameInt("mRetryRoomNo", readWord(op));
        aMission::setGameInt("mRetryEnterDoor", op[2]);
        aMission::setGameInt("mRetryPlPosSetFlg", 1);
        break;
    case 0x77:
        if (player) player->mHitPoint = player->mHitPointMax;
        break;
    case 0x79: {
        if (player) player->prepareDemo();
        if (!hub || !room || actionPlayerDying()) return Exec::RETRY;
        const int32_t scenario = hub->mScenario;
        const uint8_t demo = scenario == 1 ? op[1] : scenario == 2 ? op[2] : op[0];
        room->requestDemo(demo, op[3]);
        break;
    }
    case 0x1B:
        if (sKaldoSound* sound = sKaldoSound::getInstance()) {
            if (cResource* bank = actionRoomSeBank(room)) {
                sSound::Param param;
                param.x = static_cast<float>(readLong(op + 1));
                param.y = static_cast<float>(readLong(op + 5));
                param.z = static_cast<float>(readLong(op + 9));
                sound->requestSeEx(bank, n, reinterpret_cast<intptr_t>(this), param, 0, nullptr);
                bank->release();
            }
        }
        break;
    case 0x5C:
        if (sKaldoSound* sound = sKaldoSound::getInstance()) {
            if (cResource* bank = actionRoomSeBank(room)) {
                sound->stopSe(bank, n, 0, 1);
                bank->release();
            }
        }
        break;
    case 0x30: {
        actionRemovePlayer();
        static const char* const kFigure[] = {"uPlayerSolenTutorial", "uPlayerSolenTutorial", "uPlayerSolenTutorial",
                                              "uPlayerSolenTutorial", "uPlayerSolen",         "uPlayerSolenBenchmark",
                                              "uPlayerRavikBenchmark"};
        const char* name = n < 7 ? kFigure[n] : "uPlayerSolen";
        if (n >= 3 && hub) hub->mPlParamSave.reset();
        // A figure whose class is not there adds nothing.
        (void)nFlowArea::createUnit(name, uPlayer::DTI, 13);
        break;
    }
    case 0x32: {
        if (!hub || !room || !room->mpEventHit) break;
        ZrVector3 at;
        if (n == 0xFF) {
            if (hub->getBoss()) hub->getBossPos(&at);
        } else if (!actionEntrancePoint(room, n, at)) {
            break;
        }
        hub->dropPendingItems(at);
        break;
    }
    case 0x35:
        if (hub && hub->getBoss()) (void)hub->sendActorMessage(hub->getBoss(), 0x20, 0, nullptr, 0, 0);
        break;
    case 0x58:
        switch (n) {
        case 0:
            actionFixSchedule(room, hub ? hub->mScenario : 0);
            break;
        case 1:
            if (uStageSetScheduler* set = actionFirstLine3Scheduler()) set->die();
            break;
        case 4:
            (void)actionPlace(26, new uStaffRollCnt(10));
            break;
        case 5:
            if (uStageSetScheduler* set = actionFirstLine3Scheduler(); set && room) room->mpFixUnit = set;
            break;
        case 2: {
            if (!hub) return Exec::RETRY;
            if (!room || !room->isDemo()) break;
            const cUnit* s = hub->mpDemoScheduler;
            if (!s || !s->isKindOf(&uScheduler::DTI) || static_cast<const uScheduler*>(s)->getFrame() < 5180)
                return Exec::RETRY;
            break;
        }
        case 3: {
            static const uint8_t kClockRestart[] = {0xF1, 0x03, 0x16, 0x58, 0x02, 0x57, 0x01, 0x01, 0x16, 0xF8, 0xFF};
            (void)actionPlace(31, new uScriptPlayer(kClockRestart));
            break;
        }
        case 6:
            if (room) room->mCancelPanscan = true;
            break;
        default: break;
        }
        break;
    case 0x7A:
        if (hub && hub->getBoss() && hub->getBoss()->isKindOf(&uCoord::DTI)) {
            auto* boss = static_cast<uCoord*>(hub->getBoss());
            boss->mPos = ZrVector3(readMilli(op), readMilli(op + 4), readMilli(op + 8));
            boss->setAngleY(readMilli(op + 12) * ACTION_DEG_TO_RAD);
        }
        break;
    case 0x7B:
        if (room && room->isMessage()) return Exec::RETRY;
        break;
    case 0x0B:
        if (uCameraCtrl* camera = actionCameraCtrl()) {
            camera->setFlag(0x400, true);
            if (n == 0) {
                camera->makeCurrent();
            } else {
                aMission::setGameFloat("mCamAngY", 0.0f);
                camera->resetBehindPlayer(0.0f);
            }
        }
        break;
    case 0x12:
        if (room)
            (void)uStageSetScheduler::showTrackOf(actionStageSchedule(room), room->getScriptString(op[0]), actionOn(op[1]));
        break;
    case 0x3B:
        if (cUnit* track = room ? uStageSetScheduler::findTrackUnit(actionStageSchedule(room), room->getScriptString(op[0]))
                                : nullptr) {
            const bool pause = !actionOn(op[1]);
            uStageSetScheduler::eachSubUnit(track, [pause](cUnit* child) {
                if (child->isKindOf(&uEffect::DTI)) static_cast<uEffect*>(child)->setPause(pause);
            });
        }
        break;
    case 0x1A:
        if (hub && mission) hub->setCharaFlagBit(mission->mPlayerID, op[1], actionOn(op[0]));
        break;
    case 0x1E:
        if (uCameraCtrl* camera = actionCameraCtrl()) camera->setFlag(0x400, false);
        break;
    case 0x20:
        if (room) (void)refreshUnitRef(room->mpCamCtrl);
        if (room && room->mpCamCtrl && room->mpCamCtrl->isKindOf(&uCameraCtrl::DTI))
            static_cast<uCameraCtrl*>(room->mpCamCtrl)->setAreaEnable(op[1], actionOn(op[0]));
        break;
    case 0x25:
        if (room) actionRegistCollision(room->getScriptString(n));
        break;
    case 0x2E:
        if (room) actionNameEnemies(op[0], room->getScriptString(op[1]));
        break;
    case 0x38:
        if (player && player->mPlayerCharId == 1) {
            player->mActionRequest = 0;
            player->startAction(42);
        }
        break;
    case 0x41:
        if (!hub) break;
        if (n == 2) {
            const float elapsed = 0.06f * static_cast<float>(hub->readPlayClock());
            hub->startSecretTimer(std::max(0.0f, 60.0f * hub->getCampaignValue() - elapsed));
        }
        hub->setSecretDisplay(n);
        break;
    case 0x47:
        if (player) player->mDamage.setUndying(actionOn(n));
        break;
    case 0x61: {
        if (!hub) break;
        const uint64_t until = static_cast<uint32_t>(readLong(op));
        if (hub->readPlayClock() < until) return Exec::RETRY;
        break;
    }
    case 0x6D:
        if (sRender* render = sRender::getInstance()) render->mCutSceneFlag = n & 1;
        break;
    case 0x6E:
        if (hub && hub->getGameDifficulty() == 4) {
            const bool high = (n & 1) != 0 && hub->mMissionNo >= 1 && hub->mMissionNo <= 20;
            hub->mEnemyDifficulty = high ? sMediator::getEnemyDifficultyRate(hub->mMissionNo, 3)
                                         : hub->getEnemyDifficultyDefault();
        }
        break;
    case 0x73:
        if (hub) hub->mHudScriptFlag = actionOn(n);
        break;
    case 0x75:
        if (save && hub && !save->getCharData(sSave::CHAR_SOLEN)->mCostumeFlag[0]) {
            save->lock();
            save->getCharData(sSave::CHAR_SOLEN)->mCostumeFlag[1] = true;
            save->getCharData(sSave::CHAR_RAVIK)->mCostumeFlag[1] = true;
            save->unlock();
            hub->mUnlockWord |= 0x04u | 0x20u;
        }
        break;
    case 0x78:
        if (hub) hub->mScriptEventFlag = true;
        break;
    case 0x0A:
        if (uStageSet* set = uStageSet::findBySetNo(n)) set->die();
        break;
    case 0x28:
        if (uStageSetScheduler* set = actionStageScheduler(op[0])) set->setPause((op[1] & 1) != 0);
        break;
    case 0x29:
        if (uStageSetScheduler* set = actionStageScheduler(op[0])) set->setFrame(readWord(op + 1));
        break;
    case 0x2A:
        if (uStageSetScheduler* set = actionStageScheduler(op[0]); set && set->getFrame() < readWord(op + 1))
            return Exec::RETRY;
        break;
    case 0x09:
        if (room) actionPlacement(room->getScriptString(op[1]), op[0] != 0);
        break;
    case 0x1C:
        if (uStageSetSwitch* set = actionStageSet<uStageSetSwitch>(op[1])) set->operate(op[0] == 0 ? 0 : op[0] == 1 ? 1 : 2);
        break;
    case 0x1D: uStageSetMob::sFlag = n & 1; break;
    case 0x23:
        if (uStageSetSnatch* set = actionStageSet<uStageSetSnatch>(op[0])) set->mSwitch = op[1] & 1;
        break;
    case 0x24:
        if (uStageSetCatapult* set = actionStageSet<uStageSetCatapult>(op[1]))
            set->mRno = (set->mRno & ~0xFFu) | (op[0] != 0 ? uStageSetCatapult::RNO_LAUNCH : uStageSetCatapult::RNO_STOP);
        break;
    case 0x26:
        if (uHugeStatue* statue = actionStageSet<uHugeStatue>(n)) statue->mIsMoveStartReq = true;
        break;
    case 0x2B: {
        // Bit 7 names a hit record here and a position record without it: the other way
        // round from the room's entrances.
        uHugeStatue* statue = room && room->mpEventHit ? actionStageSet<uHugeStatue>(op[0]) : nullptr;
        ZrVector3 pos;
        float angY = 0.0f, camAngY = 0.0f;
        if (statue && room->getEntrance(op[1] ^ 0x80u, pos, angY, camAngY)) statue->placeAt(pos, angY);
        break;
    }
    case 0x3F:
        if (uHugeStatue* statue = actionStageSet<uHugeStatue>(n); statue && statue->mStatus != 0 && statue->mStatus != 4)
            statue->requestStop();
        break;
    case 0x40: {
        uHugeStatue* statue = room && room->mpEventHit ? actionStageSet<uHugeStatue>(op[0]) : nullptr;
        ZrVector3 pos;
        float angY = 0.0f, camAngY = 0.0f;
        if (statue && statue->mStatus != 0 && statue->mStatus != 4 && room->getEntrance(op[1] & 0x7Fu, pos, angY, camAngY))
            statue->requestStopAt(pos, angY);
        break;
    }
    case 0x4F: {
        bool done = false;
        actionEachOnLine(uStageSetSnatchBase::LINE, [&](cUnit* unit) {
            if (done || !unit->isKindOf(&uStageSetSnatchBase::DTI)) return;
            auto* base = static_cast<uStageSetSnatchBase*>(unit);
            if (base->mSetNo != n) return;
            base->finish();
            done = true;
        });
        break;
    }
    case 0x56: (void)actionPlace(uStageSetVib::LINE, new uStageSetVib()); break;
    case 0x42: uStageSetTimeSlow::endCurrent(); break;
    case 0x44:
        if (uStageSetScheduler* set = actionStageScheduler(op[0])) {
            const bool on = (op[2] & 1) != 0;
            if (op[1] == 0xFF)
                set->showAllTracks(on);
            else if (const char* name = room ? room->getScriptString(op[1]) : nullptr)
                set->showTrack(name, on);
        }
        break;
    case 0x5E:
        if (uStageSetMoveFloor* set = actionStageSet<uStageSetMoveFloor>(op[0])) set->mSwitch = op[1] & 1;
        break;
    case 0x65:
        actionKillOnLine(uStageSetThalmund::LINE, [](cUnit* unit) { return unit->isKindOf(&uStageSetThalmund::DTI); });
        break;
    case 0x4E: actionTutorialProgress(hub, n); break;
    case 0x3A:
        if (uHUD_GUI_Mgr* hud = hub ? hub->findHudGuiMgr() : nullptr) hud->openKillCount();
        break;
    case 0x48:
        if (uHUD_GUI_Mgr* hud = hub ? hub->findHudGuiMgr() : nullptr) hud->setHudVisible((n & 1) != 0);
        break;
    case 0x71:
        if (uHUD_GUI_Mgr* hud = hub ? hub->findHudGuiMgr() : nullptr) hud->tallyKillCount();
        break;
    case 0x46:
        if (cUnit* boss = hub ? hub->getBoss() : nullptr; boss && boss->isKindOf(&uPlayerRavikBoss::DTI))
            static_cast<uPlayerRavikBoss*>(boss)->startScript();
        break;
    case 0x74: {
        sUnit* units = sUnit::getInstance();
        const bool on = n == 1;
        for (uint32_t line = 0; units && line < units->getLineNum() && line < 64; ++line)
            actionEachOnLine(line, [&](cUnit* unit) {
                if (unit->isKindOf(&uKaldoModel::DTI) && static_cast<uKaldoModel*>(unit)->getModelId() == op[1])
                    unit->setFlag(0x800, on);
            });
        break;
    }
    case 0x7C: {
        bool found = false;
        actionEachOnLine(29, [&](cUnit* unit) {
            if (found || !unit->isKindOf(&uHazeFilter::DTI)) return;
            found = true;
            static_cast<uHazeFilter*>(unit)->setEnable(n == 1);
            unit->setFlag(0x800, n == 1);
        });
        break;
    }
    case 0x7D:
        if (n == 0)
            actionKillOnLine(20, [](cUnit* unit) {
                return unit->isKindOf(&uKaldoEffect::DTI) && !static_cast<uKaldoEffect*>(unit)->mpParentActor;
            });
        else if (n == 0xFF)
            actionKillOnLine(20, [](cUnit* unit) { return unit->isKindOf(&uKaldoEffect::DTI); });
        break;
    default:
        // Actions on stage sets, statues, tutorial progress and the staff roll come
        // with those classes; until then their bytes are stepped over.
        break;
    }
    return Exec::NEXT;
}
