#include "game/main/flow/aGame.h"

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "engine/io/sResource.h"
#include "engine/render/sRender.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/flow/nFlowMessage.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/services/sKaldoResource.h"
#include "game/main/services/sKaldoSound.h"
#include "game/main/services/sMessage.h"
#include "game/main/save/sSave.h"
#include "game/screen/uGUI_NowLoading.h"

ZR_DTI_DEFINE(aGame, cArea, 0)

namespace {

constexpr uint32_t kGameNowLoadingLine = 26;

/// Stops every request of a stream bank; nothing for a bank not held.
void gameStopStream(const cFlowRef& bank) {
    sKaldoSound* sound = sKaldoSound::getInstance();
    if (sound && bank.get()) sound->stopStream(bank.get(), -1, -1, 0);
}

} // namespace

aGame::aGame() { mPlPos.w = 0.0f; }

aGame::~aGame() {
    if (sMessage* messages = sMessage::getInstance()) messages->closeWindow(COMMON_WINDOW, nullptr, nullptr);
    const sMediator* hub = sMediator::getInstance();
    const int32_t scenario = hub ? hub->mScenario : 0;
    gameStopStream(mStageBgm);
    if (scenario >= 0 && scenario < static_cast<int32_t>(SCENARIO_NUM)) gameStopStream(mDemoVoice[scenario]);
    gameStopStream(mBattleBgm);
    if (mpSystemSeBank) mpSystemSeBank->release();
    mpSystemSeBank = nullptr;
    // The other references are released by their holders, in the order they were declared
    // in reverse: stage music, demo voices, battle music, common archive.
}

ZrDTI* aGame::getParentDTI() { return &aKaldo::DTI; }

void aGame::createProperty(ZrPropertyList* list) {
    cArea::createProperty(list);
    list->addField("mpFreeCam", ZrProperty::TYPE_CLASSREF, 0, this, &mpFreeCam);
    list->addField("mPlPos", ZrProperty::TYPE_VECTOR3, 0, this, &mPlPos);
    list->addField("mPlAngY", ZrProperty::TYPE_F32, 0, this, &mPlAngY);
    list->addField("mCamAngY", ZrProperty::TYPE_F32, 0, this, &mCamAngY);
    list->addField("mRoomChgFlg", ZrProperty::TYPE_U32, 0, this, &mRoomChgFlg);
    list->addField("mRoomChgNo", ZrProperty::TYPE_U32, 0, this, &mRoomChgNo);
    list->addField("mEnterDoor", ZrProperty::TYPE_U32, 0, this, &mEnterDoor);
    list->addField("mEventWork", ZrProperty::TYPE_U32, 0, this, mEventWork, 4);
    list->addField("mPlPosSetFlg", ZrProperty::TYPE_BOOL, 0, this, &mPlPosSetFlg);
    // The stored return request and the orb count of a secret mission's objective, which
    // the room's routines and script actions reach by name.
    list->addField("mRetryRoomNo", ZrProperty::TYPE_S32, 0, this, &mRetryRoomNo);
    list->addField("mRetryEnterDoor", ZrProperty::TYPE_U32, 0, this, &mRetryEnterDoor);
    list->addField("mRetryPlPosSetFlg", ZrProperty::TYPE_U8, 0, this, &mRetryPlPosSetFlg);
    list->addField("mOrbCountStore", ZrProperty::TYPE_S32, 0, this, &mOrbCountStore);
}

const char* aGame::getFirstAreaName(int32_t missionNo) {
    switch (missionNo) {
    case 0: return "aMission00";
    case 1: return "aMissionBeginDemo";
    default: return "aMissionSelect";
    }
}

const char* aGame::getCommonFontPath(int32_t language) {
    return language == 0 ? "language\\Japan\\comon_NOMIP_BM_HQ" : "language\\moji00_u16_NOMIP_BM_HQ";
}

const char* aGame::getCommonMessagePath(int32_t language) {
    switch (language) {
    case 0: return "language\\Japan\\comon_msg";
    case 1: return "language\\America\\comon_msg";
    case 2: return "language\\German\\comon_msg";
    case 3: return "language\\France\\comon_msg";
    case 4: return "language\\Spanish\\comon_msg";
    case 5: return "language\\Italian\\comon_msg";
    default: return nullptr;
    }
}

void aGame::openCommonWindow() {
    sMessage* messages = sMessage::getInstance();
    if (!messages || !sSave::getInstance()) return;
    const int32_t language = sSave::mLanguage;
    cResource* font = nFlowMessage::loadFont(getName(), getCommonFontPath(language));
    if (!font) return;
    if (const char* path = getCommonMessagePath(language)) {
        (void)nFlowMessage::openWindow(getName(), COMMON_WINDOW, path, font);
    } else {
        ZrLog::print("%s: no common messages for language %d\n", getName(), language);
    }
    sMessage::Window* window = messages->getWindow(COMMON_WINDOW);
    if (window && window->isOpen()) {
        window->mDialogue.mTypeInterval = 8;
        window->mFontW = 28.0f;
        window->mFontH = 28.0f;
        window->mLayoutFlags = 0x5000;
    }
    font->release(); // the window holds its own reference
}

bool aGame::load() {
    const char* name = getName();
    switch (mLoadStep) {
    case 0: {
        sResource* resources = sResource::getInstance();
        if (resources && resources->isLoading()) return false;
        sUnit* units = sUnit::getInstance();
        if (units) units->killAll();
        nFlowArea::clearToBlack();
        if (units) (void)units->addUnit(kGameNowLoadingLine, new uGUI_NowLoading(), 0);
        mLoadStep = 1;
        return false;
    }
    case 1:
        // At least two frames between the kill of all units and the first request.
        if (mCountdown > 0) --mCountdown;
        if (mCountdown <= 0) mLoadStep = 2;
        return false;
    case 2:
        if (!mCommonArc.isRequested()) mCommonArc.request(&rArchive::DTI, "rom\\system\\game_cmn", 2);
        if (!mCommonArc.isReady(name)) return false;
        mBattleBgm.request(&rSoundStreamRequest::DTI, "sound\\bgm\\battle\\battle", 2);
        mLoadStep = 3;
        return false;
    case 3:
        if (!mBattleBgm.isReady(name)) return false;
        mDemoVoice[1].request(&rSoundStreamRequest::DTI, "sound\\demo_k\\Demo", 2);
        mDemoVoice[2].request(&rSoundStreamRequest::DTI, "sound\\demo_vm\\Demo", 2);
        mDemoVoice[0].request(&rSoundStreamRequest::DTI, "sound\\demo\\Demo", 2);
        mLoadStep = 4;
        return false;
    case 4: {
        bool all = true;
        for (cFlowRef& voice : mDemoVoice) all = voice.isReady(name) && all;
        if (!all) return false;
        mStageBgm.request(&rSoundStreamRequest::DTI, "sound\\bgm\\stage\\stage", 2);
        mLoadStep = 5;
        return false;
    }
    case 5:
        // The stage music is not waited for.
        if (!mStageBgm.isRequested()) return false;
        if (sUnit* units = sUnit::getInstance()) units->killLine(kGameNowLoadingLine);
        return true;
    default:
        return false;
    }
}

void aGame::move() {
    const sMediator* hub = sMediator::getInstance();
    if (!hub) return;
    hub->drawScoreDebug();
    hub->drawMemoryDebug();
    hub->drawPadDebug();
    hub->drawFpsDebug();
}

void aGame::start() {
    if (sKaldoPad* pads = sKaldoPad::getInstance()) pads->fixUserPad(0);
    sMediator* hub = sMediator::getInstance();
    if (hub) {
        (void)hub->requestFrameRate(60.0f);
        (void)hub->requestFrameWait(true, false);
    }
    if (sRender* render = sRender::getInstance()) render->setModeWord(2);
    if (sKaldoResource* resources = sKaldoResource::getInstance())
        mpSystemSeBank = resources->loadResource(&rSoundRequest::DTI, "sound\\se\\system\\system01", 1);
    openCommonWindow();

    // Created as the parent of a requested area: that area is already at position 2.
    sArea* areas = sArea::getInstance();
    if (!areas || areas->mpArea[2]) return;
    nFlowArea::requestArea(getFirstAreaName(hub ? hub->mMissionNo : 0));
}
