#include "game/screen/uGUI_AreaMessage.h"

#include "engine/core/ZrLog.h"
#include "game/main/services/sMessage.h"

ZR_DTI_DEFINE(uGUI_AreaMessage, uKaldoGUI, 0)

namespace {

sMessage::Window* openWindowOf(int32_t slot) {
    sMessage* m = sMessage::getInstance();
    sMessage::Window* w = (m && slot >= 0) ? m->getWindow(uint32_t(slot)) : nullptr;
    return (w && w->isOpen()) ? w : nullptr;
}

} // namespace

uGUI_AreaMessage::~uGUI_AreaMessage() {
    if (!isEnd()) sMessage::getInstance()->resetWindow(uint32_t(mWindow));
}

bool uGUI_AreaMessage::open(int32_t messageNo) {
    mMessageNo = messageNo;
    mWindow = -1;
    int32_t slot = -1;
    if (openWindowOf(ROOM_WINDOW)) slot = ROOM_WINDOW;
    else if (openWindowOf(COMMON_WINDOW)) slot = COMMON_WINDOW;
    if (slot < 0 || messageNo < 0) {
        ZrLog::print("uGUI_AreaMessage: no message window for message %d\n", messageNo);
        return false;
    }
    // Flag bit 0: the same number as the window's last message is shown again.
    if (sMessage::getInstance()->pushMessage(uint32_t(messageNo), uint32_t(slot), 1) <= 0) {
        ZrLog::print("uGUI_AreaMessage: window %d refused message %d\n", slot, messageNo);
        return false;
    }
    mWindow = slot;
    return true;
}

bool uGUI_AreaMessage::isEnd() {
    const sMessage::Window* w = openWindowOf(mWindow);
    return !w || w->mDialogue.mCount == 0;
}
