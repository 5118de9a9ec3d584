// The room's music: the room track from the game area's stage music, battle and
// boss tracks from its battle music, and the ramp of the environment scene volume
// (down to a fifth while a battle or boss track plays).
//
// `controlBgm` runs in play frames only (routine 0, not on the first frame after
// construction or start). The banks belong to the game area; the room holds only
// its own BGM bank, `mpStream`.

#include "game/main/flow/aRoom.h"

#include "engine/io/cResource.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "game/enemy/uEnemy.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aMission.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoResource.h"
#include "game/main/services/sKaldoSound.h"
#include "game/player/uPlayerRavikBoss.h"

#include <cstdio>

namespace {

constexpr uint32_t kEnvCategory = 2;       // SE, BGM, ENV, VOICE
constexpr float kBattleVolumeRatio = 0.2f;
constexpr float kRampFrames = 60.0f;
constexpr float kRampStep = 0.016666668f;  // 1 / 60

aGame* roomGameArea() {
    cArea* area = aMission::getGameArea();
    return area && area->getDTI()->isKindOf(&aGame::DTI) ? static_cast<aGame*>(area) : nullptr;
}

cResource* roomBattleBank() {
    aGame* game = roomGameArea();
    return game ? game->mBattleBgm.get() : nullptr;
}

/// Rooms 11 and 502 of a secret mission keep whatever music plays.
bool roomKeepsMusic(const sMediator* hub) {
    return hub && hub->mSecretMissionFlag && (hub->mRoomNo == 11 || hub->mRoomNo == 502);
}

} // namespace

bool aRoom::requestBgm(cResource* bank, int32_t id) {
    sKaldoSound* sound = sKaldoSound::getInstance();
    if (!bank || !sound) return false;
    if (sound->getStreamState(bank, id) != 0) return false;
    sound->requestStream(bank, id, -1, sSound::Param{});
    return true;
}

void aRoom::playRoomStream3() { (void)requestBgm(mpStream, 3); }

void aRoom::playRoomBgm() {
    const sMediator* hub = sMediator::getInstance();
    if (roomKeepsMusic(hub)) return;
    aGame* game = roomGameArea();
    if (!game) return;
    (void)requestBgm(game->mStageBgm.get(), chooseRoomBgmTrack());
}

bool aRoom::chooseBossBgm() {
    const sMediator* hub = sMediator::getInstance();
    if (!hub || !hub->isBattle()) return false;
    cUnit* boss = hub->getBoss();
    if (!boss) return false;
    const aMission* mission = aMission::getLiveMission();
    const uint32_t flags = mission ? mission->mEventFlag[0] : 0;
    const int32_t missionNo = hub->mMissionNo;
    int32_t track = -1; // -1: the status alone, the track left as it is
    if (boss->isKindOf(&uEnemy::DTI)) {
        switch (static_cast<uEnemy*>(boss)->mEnemyKind) {
        case 18: track = 40; break;
        case 19:
            track = 50;
            if (missionNo == 4) {
                const bool secondPlayer = mission && (mission->mPlayerID & 1);
                track = (hub->mScenario == 1 || hub->mScenario == 2 || secondPlayer) ? 45 : 46;
            }
            break;
        case 21: track = (missionNo == 7 && mNo == 303) ? 56 : 55; break;
        case 22: track = 60; break;
        case 23: track = 65; break;
        case 25: break;
        case 26: track = 72; break;
        case 29: track = 20; break;
        case 30: track = 21; break;
        default: return false;
        }
    } else if (boss->isKindOf(&uPlayerRavikBoss::DTI)) {
        if (missionNo == 10) {
            track = 32;
        } else if (missionNo == 1) {
            const bool late = hub->mScenario == 0 ? (flags & 0xE8u) != 0 : (flags & 0x80u) != 0;
            if (late) track = 31;
            else if (hub->mScenario != 0 && (flags & 0x40u)) track = -1;
            else track = 30;
        } else {
            return false;
        }
    } else {
        return false;
    }
    mBgmStatus = 2;
    if (track >= 0) (void)requestBgm(roomBattleBank(), track);
    return true;
}

bool aRoom::chooseBattleBgm() {
    const sMediator* hub = sMediator::getInstance();
    if (!hub || roomKeepsMusic(hub)) return false;
    if (chooseBossBgm()) return true;
    if (!hub->isBattle()) return false;
    const aMission* mission = aMission::getLiveMission();
    const uint32_t flags = mission ? mission->mEventFlag[0] : 0;
    const int32_t missionNo = hub->mMissionNo;
    int32_t track;
    if (missionNo == 3 && (flags & (1u << 12)) && mNo == 207) track = 35;
    else if (missionNo == 9 && (flags & (1u << 1)) && mNo == 400) track = 36;
    else if (missionNo == 6 && (flags & (1u << 8)) && mNo == 215) track = 25;
    else if (missionNo == 50) return false; // the survival stage's kind comes with the survival mission
    else if (missionNo >= 12 && missionNo <= 18) track = 15;
    else if (missionNo == 1) return false;
    else track = 10;
    mBgmStatus = 2;
    (void)requestBgm(roomBattleBank(), track);
    return true;
}

void aRoom::restartBgmRamp() {
    mBgmStartVolume = mBgmVolume;
    mBgmRampFrame = 0.0f;
    mLastBgmStatus = static_cast<uint8_t>(mBgmStatus);
}

void aRoom::stepBgmVolume() {
    if (mBgmStatus != mLastBgmStatus) restartBgmRamp();
    const float target = mBgmStatus == 2 ? mBgmTargetVolume * kBattleVolumeRatio : mBgmTargetVolume;
    if (mBgmRampFrame < kRampFrames) {
        mBgmVolume = mBgmStartVolume + (target - mBgmStartVolume) * kRampStep * mBgmRampFrame;
        mBgmRampFrame += 1.0f;
    } else {
        mBgmVolume = target;
    }
    if (sKaldoSound* sound = sKaldoSound::getInstance()) sound->mSceneVolume[kEnvCategory] = mBgmVolume;
}

void aRoom::controlBgm() {
    if (!mpStream || !roomBattleBank()) {
        stepBgmVolume();
        return;
    }
    const sMediator* hub = sMediator::getInstance();
    if (mBgmStatus == 2) {
        if (hub && hub->isBattle()) {
            (void)chooseBattleBgm();
            stepBgmVolume();
            return;
        }
    } else if (chooseBattleBgm()) {
        stepBgmVolume();
        return;
    }
    mBgmStatus = 1;
    playRoomBgm();
    stepBgmVolume();
}

void aRoom::loadRoomBgm() {
    aMission::releaseArchive(mpStream);
    sKaldoResource* res = sKaldoResource::getInstance();
    if (!res || mNo < 0) return;
    char path[64];
    std::snprintf(path, sizeof(path), "sound\\bgm\\room\\room%03d\\room%03d", mNo, mNo);
    mpStream = res->loadResource(&rSoundStreamRequest::DTI, path, 1);
    // A bank that did not load is no bank: the music control then only ramps the volume.
    if (mpStream && !(mpStream->getState() & cResource::STATE_LOADED)) aMission::releaseArchive(mpStream);
}

void aRoom::releaseRoomBgm() {
    sKaldoSound* sound = sKaldoSound::getInstance();
    if (sound && mpStream) sound->stopStream(mpStream, -1, -1, 0);
    aMission::releaseArchive(mpStream);
    if (!sound) return;
    if (!mKeepResources) {
        if (aGame* game = roomGameArea()) {
            sound->stopStream(game->mBattleBgm.get(), -1, -1, 0);
            const sMediator* hub = sMediator::getInstance();
            const int32_t scenario = hub ? hub->mScenario : 0;
            if (scenario >= 0 && scenario < static_cast<int32_t>(aGame::SCENARIO_NUM))
                sound->stopStream(game->mDemoVoice[scenario].get(), -1, -1, 0);
        }
    }
    sound->mSceneVolume[kEnvCategory] = mBgmTargetVolume;
}
