#include "game/main/sAchievement.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/network/ZrNetMediator.h"
#include "engine/network/sNetwork.h"

#include <cstring>

ZR_DTI_DEFINE(sAchievement, cSystem, 0)

sAchievement* sAchievement::spInstance = nullptr;

namespace {
// The platform's identifiers of the game's achievements, in id order.
constexpr const char* kPlatformNames[sAchievement::ID_NUM] = {
    "MISSION_01_CLEAR",     "MISSION_05_CLEAR",     "MISSION_10_CLEAR",     "MISSION_15_CLEAR",
    "MISSION_20_CLEAR",     "HUMAN_MODE_CLEAR",     "HUNTER_MODE_CLEAR",    "NIGHTMARE_MODE_CLEAR",
    "PARADISE_MODE_CLEAR",  "HELLFIRE_MODE_CLEAR",  "LEGEND_MODE_CLEAR",    "SCENARIO_TWO_CLEAR",
    "SCENARIO_THREE_CLEAR", "ALL_SCENARIOS_CLEAR",  "RANK_S_FIRST",         "RANK_S_ALL_HUMAN",
    "RANK_S_ALL_HUNTER",    "RANK_S_ALL_NIGHTMARE", "RANK_S_ALL_PARADISE",  "RANK_S_ALL_HELLFIRE",
    "SECRET_MISSIONS_HALF", "SECRET_MISSIONS_ALL",  "ORBS_COLLECTED_FIRST", "ORBS_COLLECTED_MANY",
    "ABILITIES_ALL_FIRST",  "ABILITIES_ALL_SECOND", "ABILITIES_ALL_THIRD",  "VIGIL_FLOOR_FIFTY",
    "VIGIL_FLOOR_HUNDRED",  "VIGIL_FLOOR_DEEP",     "STYLE_RANK_TOP",       "STYLE_RANK_LONG",
    "BOSS_FIRST_DOWN",      "BOSS_SECOND_DOWN",     "BOSS_THIRD_DOWN",      "BOSS_FOURTH_DOWN",
    "BOSS_NO_DAMAGE",       "GALLERY_COMPLETE",     "LIBRARY_COMPLETE",     "TRANSFORM_MASTER",
    "CONTINUE_NEVER",       "KILL_CHAIN_TEN",
};
} // namespace

sAchievement::sAchievement() { spInstance = this; }

sAchievement::~sAchievement() {
    sNetwork* network = sNetwork::getInstance();
    if (network && network->getAchievement()) {
        network->getAchievement()->removeListener(&mListener);
        mListener.mpOwner = nullptr;
        network->shutdownAchievement();
    }
    mListener.mpOwner = nullptr;
    if (spInstance == this) spInstance = nullptr;
}

const char* sAchievement::getPlatformName(uint32_t id) { return id < ID_NUM ? kPlatformNames[id] : nullptr; }

void sAchievement::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    list->addField("mProgress", ZrProperty::TYPE_F32, 0, this, &mProgress);
}

void sAchievement::start() {
    mRequestId = 0;
    mRequestState = REQUEST_NONE;
    mUserIndex = 0;
    mUnlockedBits[0].store(0);
    mUnlockedBits[1].store(0);
    mProgress = 0.0f;
    if (sNetwork* network = sNetwork::getInstance(); network && !network->getAchievement()) {
        network->bootupAchievement();
        if (nNetwork::nAchievement::Object* object = network->getAchievement()) {
            // The owner first: an answer may arrive on the callback thread at once.
            mListener.mpOwner = this;
            mListener.mpObject = object;
            if (!object->addListener(&mListener)) mListener.mpOwner = nullptr;
        }
    }
    std::memset(mSendList, 0, sizeof(mSendList));
    std::memset(mQueue, 0, sizeof(mQueue));
    ZrNetMediator::setAchievementTable(ID_NUM, kPlatformNames);
}

void sAchievement::stop() {
    sNetwork* network = sNetwork::getInstance();
    if (!network || !network->getAchievement()) return;
    network->getAchievement()->removeListener(&mListener);
    mListener.mpOwner = nullptr;
}

void sAchievement::unlock(uint32_t id) {
    sNetwork* network = sNetwork::getInstance();
    if (!network || !network->getAchievement()) return;
    if (id >= ID_NUM) {
        ZrLog::print("sAchievement: id %u is no achievement\n", id);
        return;
    }
    if (isUnlocked(id)) return;
    lock();
    if (mQueue[0] < QUEUE_MAX) {
        mQueue[1 + mQueue[0]] = id;
        ++mQueue[0];
        mRequestState = REQUEST_SEND;
    } else {
        // Reported again later, the id gets another chance once the queue is sent.
        ++mDroppedNum;
        ZrLog::print("sAchievement: queue full, id %u dropped\n", id);
    }
    cSystem::unlock();
}

void sAchievement::move() {
    sNetwork* network = sNetwork::getInstance();
    if (!network) return;
    nNetwork::nAchievement::Object* object = network->getAchievement();
    if (!object) return;
    if (object->getState() == nNetwork::nAchievement::Object::STATE_READY) {
        flush();
    } else if (!mListener.mpOwner.load()) {
        network->shutdownAchievement();
        mListener.mpObject = nullptr;
    }
}

void sAchievement::flush() {
    if (mRequestState == REQUEST_NONE) return;
    sNetwork* network = sNetwork::getInstance();
    nNetwork::nAchievement::Object* object = network ? network->getAchievement() : nullptr;
    lock();
    if (mRequestState == REQUEST_SEND && object) {
        std::memcpy(mSendList, mQueue, sizeof(mSendList));
        std::memset(mQueue, 0, sizeof(mQueue));
        (void)object->awardList(static_cast<uint32_t>(mUserIndex), mSendList);
        mRequestState = REQUEST_NONE;
    }
    cSystem::unlock();
}

void sAchievement::Listener::onAnsInit(uint32_t, uint32_t, int32_t result) {
    if (result == 0) {
        if (mpObject) (void)mpObject->start();
    } else if (mpOwner.load()) {
        // The owner's `stop`, on the object this answer comes from (alive while it runs).
        if (mpObject) mpObject->removeListener(this);
        mpOwner = nullptr;
    }
}

void sAchievement::Listener::onNtcAwardList(uint32_t, uint32_t id, int32_t result) {
    sAchievement* owner = mpOwner.load();
    if (result != 0 || !owner || id >= 64) return;
    owner->mUnlockedBits[id / 32].fetch_or(1u << (id % 32));
}
