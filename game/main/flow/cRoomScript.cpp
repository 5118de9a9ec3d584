#include "game/main/flow/cRoomScript.h"

#include "engine/app/uScheduler.h"
#include "engine/core/ZrRandom.h"
#include "game/main/flow/aMission.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/cEventHit.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/sWorkRate.h"

const uint8_t cRoomScript::kActionLength[ACTION_NUM] = {
    4, 3, 3, 3, 2, 3, 2, 1, 17, 3, 2, 2, 3, 1, 2, 2,  // 0x00
    2, 3, 3, 2, 1, 4, 2, 2, 2, 2, 3, 14, 3, 2, 1, 3,  // 0x10
    3, 2, 2, 3, 3, 2, 2, 3, 3, 4, 4, 3, 2, 1, 3, 2,   // 0x20
    2, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 3, 1, 3, 1, 2,   // 0x30
    3, 2, 1, 2, 4, 2, 1, 2, 2, 1, 2, 2, 2, 3, 2, 2,   // 0x40
    1, 2, 2, 2, 2, 2, 1, 1, 2, 1, 1, 2, 2, 1, 3, 1,   // 0x50
    2, 5, 1, 2, 2, 1, 1, 1, 1, 2, 2, 2, 3, 2, 2, 2,   // 0x60
    1, 1, 25, 2, 3, 3, 4, 1, 1, 5, 17, 1, 2, 2, 3,    // 0x70
};

const uint8_t cRoomScript::kConditionLength[CONDITION_NUM] = {
    2, 3, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 3, 1,   // 0x00
    2, 2, 2, 2, 3, 1, 1, 3, 1, 2, 2, 1, 1, 1, 3, 2,   // 0x10
    2, 1, 1, 2, 1, 2, 2, 2, 2, 5, 1, 2, 1, 1, 3, 1,   // 0x20
    1,                                                // 0x30
};

bool cRoomScript::skipAction(const uint8_t*& pos) {
    const uint8_t len = getActionLength(*pos);
    if (len == 0) return false;
    pos += len;
    return true;
}

bool cRoomScript::skipCondition(const uint8_t*& pos) {
    const uint8_t len = getConditionLength(*pos);
    if (len == 0) return false;
    pos += len;
    return true;
}

int32_t cRoomScript::condition(const uint8_t*& pos) {
    const uint8_t code = *pos;
    const uint8_t len = getConditionLength(code);
    if (len == 0) return -1;
    const bool result = checkCondition(code, pos + 1);
    pos += len;
    return result ? 1 : 0;
}

bool cRoomScript::checkCondition(uint8_t code, const uint8_t* op) {
    const sMediator* hub = sMediator::getInstance();
    aMission* mission = aMission::getLiveMission();
    aRoom* room = aRoom::getLiveRoom();
    const cEventHit* hit = room ? room->mpEventHit : nullptr;
    const uint8_t n = op[0];
    switch (code) {
    case 0x00: return hit && hit->isPlayerInArea(n);
    case 0x01: return hub && hub->mRoomNo == readWord(op);
    case 0x03: return room && room->isEventFlag(n);
    case 0x04: return mission && mission->isEventFlag(n);
    case 0x05: return hub && hub->mMissionNo == n;
    case 0x08: return hub && hub->mSealingFlag;
    case 0x09:
    case 0x0C: return hub && hub->getPlayer() && !hub->mSealingFlag && hit && hit->isPlayerIn(n);
    case 0x0A: return aMission::getGameInt("mEnterDoor", -1) == n;
    case 0x0B: return hit && hit->isPlayerIn(n);
    case 0x0D: return mission && mission->mPlayerID == n;
    case 0x0E: return aMission::getGameInt("mEventWork", -1, op[0]) == op[1];
    case 0x0F: return !hub || !hub->getBoss(); // a boss of a class not known here counts as active
    case 0x18: return false;
    case 0x24: return room && room->mPauseFlg != 0;
    case 0x25: return n != 0 && static_cast<int32_t>(gRandom.randomFloat() * 100.0f) <= n;
    case 0x29: {
        // The mission clock (milliseconds) has reached the operand, unless "Time Limit OFF".
        sMediator* clock = sMediator::getInstance();
        return !sDip::isSwitchOn(78) && clock && clock->readPlayClock() >= static_cast<uint32_t>(readLong(op));
    }
    case 0x2A: return hub && hub->getPlayer();
    case 0x2D: return hub && hub->mBenchmarkLoop;
    case 0x2E:
        return room && room->isDemo() && hub && hub->mpDemoScheduler && hub->mpDemoScheduler->isKindOf(&uScheduler::DTI) &&
               static_cast<const uScheduler*>(hub->mpDemoScheduler)->getFrame() >= readWord(op);
    case 0x30: return hub && hub->mMissionNo >= 12 && hub->mMissionNo <= 18;
    default:
        // Conditions on enemies, stage sets, cameras, bosses and save flags read systems
        // that are not built yet: without them a condition is false.
        return false;
    }
}

cBranchScript::Step cRoomScript::action(const uint8_t*& pos) {
    const uint8_t len = getActionLength(*pos);
    if (len == 0) return Step::BAD;
    switch (execAction(*pos, pos + 1)) {
    case Exec::RETRY: return Step::WAIT;
    case Exec::PAUSE: pos += len; return Step::WAIT;
    case Exec::NEXT: break;
    }
    pos += len;
    return Step::NEXT;
}
