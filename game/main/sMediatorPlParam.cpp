// The player parameters the hub carries from one room to the next.

#include "engine/core/ZrPropertyList.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/save/sSave.h"
#include "game/player/uPlayer.h"

#include <algorithm>
#include <cstring>

namespace {

/// Debug switch that gives the player what the story has given by the current mission.
constexpr uint32_t kStoryBonusSwitch = 76;
constexpr float kPlParamHitPointCap = 20000.0f;
constexpr float kPlParamGaugeCap = 10000.0f;
constexpr float kPlParamGaugeStart = 3000.0f;

/// Hit points and gauge maximum the story gives by mission 0-20.
constexpr float kStoryHitPoints[21] = {6000,  6000,  7000,  8000,  8000,  9000,  10000, 11000, 11000, 12000, 13000,
                                       13000, 14000, 15000, 15000, 16000, 17000, 18000, 19000, 19000, 20000};
constexpr float kStoryGauge[21] = {3000, 3000, 3000, 3000, 3000, 3000, 3000, 4000, 4000, 5000, 5000,
                                   6000, 6000, 7000, 7000, 8000, 8000, 9000, 9000, 10000, 10000};

} // namespace

void sMediator::cPlParamSave::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    using P = ZrProperty;
    list->addField("Player Param", P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE, this, nullptr);
    list->addField("mPlHitPointMax", P::TYPE_F32, 0, this, &mPlHitPointMax);
    list->addField("mPlHitPointNow", P::TYPE_F32, 0, this, &mPlHitPointNow);
    list->addField("mPlDaemarTrgMax", P::TYPE_F32, 0, this, &mPlDaemarTrgMax);
    list->addField("mPlDaemarTrgNow", P::TYPE_F32, 0, this, &mPlDaemarTrgNow);
    list->addField("mGaugeStockNum", P::TYPE_S32, 0, this, &mGaugeStockNum);
    list->addField("mPlAgGauge", P::TYPE_F32, 0, this, &mPlAgGauge);
    list->addField("mPlKessikGauge", P::TYPE_F32, 0, this, &mPlKessikGauge);
    list->addField("mPlDaemar", P::TYPE_BOOL, 0, this, &mPlDaemar);
    list->addField("mPlPos", P::TYPE_VECTOR3, 0, this, &mPlPos);
    list->addField("mPlAngY", P::TYPE_F32, 0, this, &mPlAngY);
    list->addField("mCamAngY", P::TYPE_F32, 0, this, &mCamAngY);
    list->addField("mPlOutCtrlStart", P::TYPE_BOOL, 0, this, &mPlOutCtrlStart);
    list->addField("Player Param", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

void sMediator::cPlParamSave::clearSlots() {
    mGaugeStockNum = 0;
    mPlAgGauge = 0.0f;
    mPlKessikGauge = 0.0f;
    mPlDaemar = false;
    mActState = 0.0f;
    std::memset(mActStateByte, 0, sizeof(mActStateByte));
    std::memset(mActStateWord, 0, sizeof(mActStateWord));
    for (CommandSlot& c : mCommand) c = CommandSlot{};
    mChara = CharaSlots{};
}

void sMediator::cPlParamSave::reset() {
    const sSave* save = sSave::getInstance();
    float hitPoints = save ? save->mPlHpMax : 6000.0f;
    float gaugeMax = save ? save->mPlDaemarMax : 3000.0f;
    if (const sDip* dip = sDip::getInstance(); dip && dip->isOn(kStoryBonusSwitch)) {
        const sMediator* hub = sMediator::getInstance();
        int32_t m = hub ? hub->mMissionNo : 0;
        if (m < 0 || m > 20) m = 0;
        hitPoints = std::min(hitPoints + kStoryHitPoints[m] - kStoryHitPoints[0], kPlParamHitPointCap);
        gaugeMax = std::min(gaugeMax + kStoryGauge[m] - kStoryGauge[0], kPlParamGaugeCap);
    }
    mPlHitPointMax = mPlHitPointNow = hitPoints;
    mPlDaemarTrgMax = gaugeMax;
    mPlDaemarTrgNow = kPlParamGaugeStart;
    clearSlots();
    mPlPos = ZrVector3();
    mPlAngY = 0.0f;
    mCamAngY = 0.0f;
    mPlOutCtrlStart = false;
}

void sMediator::cPlParamSave::resetForContinue() {
    mPlHitPointNow = mPlHitPointMax;
    const sMediator* hub = sMediator::getInstance();
    if (!hub || hub->getGameDifficulty() != 3) mPlDaemarTrgNow = kPlParamGaugeStart;
    clearSlots();
}

void sMediator::cPlParamSave::store() {
    const sMediator* hub = sMediator::getInstance();
    const uPlayer* player = hub ? hub->getPlayer() : nullptr;
    if (!player) return;
    mPlHitPointMax = player->mHitPointMax;
    mPlHitPointNow = player->mHitPoint;
    mPlDaemarTrgMax = player->mDaemarGaugeMax;
    mPlDaemarTrgNow = player->mDaemarGauge;
    mPlDaemar = player->hasDaemarTrigger();
    const bool full = !hub->mSecretMissionFlag;
    if (full) {
        std::memcpy(&mActState, &player->mActionState[0], sizeof(float));
        std::memcpy(mActStateByte, reinterpret_cast<const uint8_t*>(player->mActionState) + 4, 2);
        std::memcpy(mActStateWord, &player->mActionState[22], sizeof(mActStateWord));
        player->getCommandSlots(mCommand);
    }
    player->storeCharaParam(*this, full);
}
