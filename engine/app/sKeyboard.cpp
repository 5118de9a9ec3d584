#include "engine/app/sKeyboard.h"

#include "engine/app/cInputRepeat.h"
#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/core/ZrPropertyList.h"
#include "platform/core/ZrKeyCodes.h"
#include "platform/input/ZrPlatformInput.h"

ZR_DTI_DEFINE(sKeyboard, cSystem, 0)

constinit sKeyboard* sKeyboard::spInstance = nullptr;

sKeyboard::sKeyboard() {
    spInstance = this;
    mSystemKeys = true;
    setSystemKeys(false);
    for (const ZrKeyPair& p : gZrDeviceToVirtualKey) mKeyTable[p.mFrom] = p.mTo;
    mPrintScreen = true;
}

sKeyboard::~sKeyboard() {
    if (!mPrintScreen) {
        ZrPlatformInput::unregisterHotKey(HOTKEY_SNAPSHOT);
        ZrPlatformInput::unregisterHotKey(HOTKEY_ALT_SNAPSHOT);
        mPrintScreen = true;
    }
    setSystemKeys(true);
    spInstance = nullptr;
}

uint64_t sKeyboard::getClock() {
    const sMain* m = sMain::getInstance();
    return m ? m->mTimer : 0;
}

bool sKeyboard::isAppActive() {
    const sApp* app = sApp::getInstance();
    return app ? app->isActive() : ZrPlatformInput::isActive();
}

void sKeyboard::move() {
    for (uint32_t i = 0; i < WORD_NUM; ++i) {
        mOld[i] = mOn[i];
        mOn[i] = 0;
    }
    if (isAppActive() && mActive) read();
    for (uint32_t i = 0; i < WORD_NUM; ++i) {
        mChg[i] = mOn[i] ^ mOld[i];
        mTrg[i] = mOn[i] & ~mOld[i];
        mRel[i] = mOld[i] & ~mOn[i];
        mRep[i] = 0;
    }
    updateInputRepeat(mOn, mRep, mPressTime, KEY_NUM, getClock(), mRepeatStartTime, mRepeatTime);
}

void sKeyboard::read() {
    using VK = ZrVirtualKey;
    auto async = [](uint8_t vk) { return (ZrPlatformInput::getAsyncKeyState(vk) & 0x8001) != 0; };
    if (ZrPlatformInput::hasKeyboard()) {
        uint8_t keys[KEY_NUM];
        if (!ZrPlatformInput::readKeyboard(keys)) return;
        for (uint32_t code = 0; code < KEY_NUM; ++code) {
            if (keys[code] && mKeyTable[code]) setBit(mKeyTable[code]);
        }
        for (const uint8_t vk : {VK::LBUTTON, VK::RBUTTON, VK::MBUTTON, VK::XBUTTON1, VK::XBUTTON2}) {
            if (async(vk)) setBit(vk);
        }
    } else {
        for (uint32_t vk = 0; vk < KEY_NUM; ++vk) {
            if (async(static_cast<uint8_t>(vk))) setBit(static_cast<uint8_t>(vk));
        }
    }
    if (isOn(VK::LSHIFT) || isOn(VK::RSHIFT)) setBit(VK::SHIFT);
    if (isOn(VK::LCONTROL) || isOn(VK::RCONTROL)) setBit(VK::CONTROL);
    if (isOn(VK::LMENU) || isOn(VK::RMENU)) setBit(VK::MENU);
}

void sKeyboard::setSystemKeys(bool on) {
    using PI = ZrPlatformInput;
    if (mSystemKeys) {
        for (uint32_t f = 0; f < PI::ACCESS_NUM; ++f) mSavedAccess[f] = PI::getAccessKeyFlags(f);
        mSavedMouseTrails = PI::getMouseTrails();
    }
    if (on == mSystemKeys) return;
    mSystemKeys = on;
    if (on) {
        for (uint32_t f = 0; f < PI::ACCESS_NUM; ++f) PI::setAccessKeyFlags(f, mSavedAccess[f]);
        PI::setMouseTrails(mSavedMouseTrails);
        return;
    }
    // A feature the user switched on stays as it is; the others lose their hot keys.
    for (uint32_t f = 0; f < PI::ACCESS_NUM; ++f) {
        if (!(mSavedAccess[f] & PI::ACCESS_ON)) {
            PI::setAccessKeyFlags(f, mSavedAccess[f] & ~(PI::ACCESS_HOTKEY_ACTIVE | PI::ACCESS_CONFIRM_HOTKEY));
        }
    }
    PI::setMouseTrails(0);
}

void sKeyboard::setPrintScreen(bool on) {
    if (on == mPrintScreen) return;
    if (on) {
        ZrPlatformInput::unregisterHotKey(HOTKEY_SNAPSHOT);
        ZrPlatformInput::unregisterHotKey(HOTKEY_ALT_SNAPSHOT);
    } else {
        constexpr uint32_t kAlt = 0x0001;
        ZrPlatformInput::registerHotKey(HOTKEY_SNAPSHOT, 0, ZrVirtualKey::SNAPSHOT);
        ZrPlatformInput::registerHotKey(HOTKEY_ALT_SNAPSHOT, kAlt, ZrVirtualKey::SNAPSHOT);
    }
    mPrintScreen = on;
}

uint8_t sKeyboard::getPrintScreenProperty(void* owner) { return static_cast<sKeyboard*>(owner)->mPrintScreen; }
void sKeyboard::setPrintScreenProperty(void* owner, uint8_t value) {
    static_cast<sKeyboard*>(owner)->setPrintScreen(value != 0);
}

void sKeyboard::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    cSystem::createProperty(list);
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    list->addField("Repeat", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mRepeatStartTime", P::TYPE_U32, P::ATTR_NOSTORE, this, &mRepeatStartTime);
    list->addField("mRepeatTime", P::TYPE_U32, P::ATTR_NOSTORE, this, &mRepeatTime);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("WindowsKeys", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addAccessor("PrintScreen", P::TYPE_BOOL, P::ATTR_NOSTORE, this, &getPrintScreenProperty,
                     &setPrintScreenProperty);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mActive", P::TYPE_BOOL, 0, this, &mActive);
}
