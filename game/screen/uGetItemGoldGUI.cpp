#include "game/screen/uGetItemGoldGUI.h"

#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"

ZR_DTI_DEFINE(uGetItemGoldGUI, uGetItemGUI, 0)

namespace {
constexpr int32_t SE_DECIDE = 0;
}

uGetItemGoldGUI::uGetItemGoldGUI() : uGetItemGUI(0) {
    mItemKind = KIND_GOLD_ORB;
    m_IndexRL = 0;
    setPromptState(PROMPT_ASK);
}

void uGetItemGoldGUI::useGoldOrb() {
    sMediator* hub = sMediator::getInstance();
    if (!sDip::isSwitchOn(DIP_ITEM_CNT_NO_DOWN)) {
        if (!hub || hub->mGameMode == 0) {
            if (sSave* save = sSave::getInstance()) (void)save->addGoldOrb(-1);
        } else {
            --hub->mHellGoldOrbCnt;
        }
    }
    if (hub) hub->mMissionScore.mGoldOrbUsed = 1;
}

void uGetItemGoldGUI::moveEnd() {
    switch (getPromptState()) {
    case PROMPT_ASK:
        if (isDecide()) {
            if (m_IndexRL == 1) {
                setPromptState(PROMPT_USED);
                useGoldOrb();
            } else {
                setPromptState(PROMPT_CLOSE);
            }
            requestSystemSe(SE_DECIDE);
            break;
        }
        (void)moveCursorRL(0, 2, true);
        break;
    case PROMPT_USED:
        mWaitTimer -= getFrameDelta();
        if (mWaitTimer < 0.0f) {
            setPromptState(PROMPT_CLOSE);
            mWaitTimer = CLOSE_WAIT;
        }
        break;
    case PROMPT_CLOSE:
        mWaitTimer -= getFrameDelta();
        if (mWaitTimer < 0.0f) {
            m_isEndFlg = true;
            setSubStep(SUB_DONE);
        }
        break;
    default: break;
    }
}
