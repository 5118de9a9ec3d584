#pragma once
// The keyboard system: once a frame it reads the keyboard device (platform/input
// ZrPlatformInput) and publishes a 256-bit set of virtual-key codes with press,
// release, change and repeat edges. Device key codes become virtual keys through
// `mKeyTable` (the keys of a Japanese 106/109-key layout; keys outside it never
// show up); without a device every key is read from the asynchronous key state.
// The generic SHIFT, CONTROL and MENU keys are set with either side's key, and
// the mouse buttons join as virtual keys 1, 2, 4, 5 and 6.
//
//   const sKeyboard* k = sKeyboard::getInstance();
//   if (k->isTrigger(ZrVirtualKey::RETURN)) ...
//
// It also owns two pieces of window behaviour: Print Screen captured as a hot
// key ("PrintScreen" false), and the desktop's accessibility shortcut keys and
// mouse trails switched off while the game window is active (`setSystemKeys`).
//
// Threads: the game thread; the application calls `setSystemKeys` on activation.

#include "engine/app/cSystem.h"

#include <cstdint>

class sKeyboard : public cSystem {
    ZR_DTI_DECLARE(sKeyboard)

    static constexpr uint32_t KEY_NUM = 256;
    static constexpr uint32_t WORD_NUM = 8;
    /// Hot-key ids of Print Screen and Alt+Print Screen.
    static constexpr int32_t HOTKEY_SNAPSHOT = 5787;
    static constexpr int32_t HOTKEY_ALT_SNAPSHOT = 10158;

    sKeyboard();
    ~sKeyboard() override;

    [[nodiscard]] static sKeyboard* getInstance() { return spInstance; }
    /// Memory from the class allocator of `sKeyboard`.
    [[nodiscard]] static void* allocate(uint32_t size, uint32_t alignment) {
        return ZrDTI::allocateClass(DTI, size, alignment);
    }

    void createProperty(ZrPropertyList* list) override;
    void move() override;
    /// Reads the device (or the asynchronous key state) into `mOn`.
    void read();

    /// False while the window is active: saves the desktop's shortcut-key settings and
    /// switches the shortcuts off; true restores them.
    void setSystemKeys(bool on);
    /// "PrintScreen": true leaves Print Screen to the desktop, false captures it.
    void setPrintScreen(bool on);
    [[nodiscard]] bool getPrintScreen() const { return mPrintScreen; }

    [[nodiscard]] bool isOn(uint8_t vk) const { return (mOn[vk >> 5] >> (vk & 31)) & 1; }
    [[nodiscard]] bool isTrigger(uint8_t vk) const { return (mTrg[vk >> 5] >> (vk & 31)) & 1; }
    [[nodiscard]] bool isRelease(uint8_t vk) const { return (mRel[vk >> 5] >> (vk & 31)) & 1; }
    [[nodiscard]] bool isRepeat(uint8_t vk) const { return (mRep[vk >> 5] >> (vk & 31)) & 1; }

    /// The clock in milliseconds: the main system's, or 0 without one.
    [[nodiscard]] virtual uint64_t getClock();
    /// True while the application's window is active (the application system's flag, or
    /// the window's focus without one).
    [[nodiscard]] virtual bool isAppActive();

    uint8_t mKeyTable[KEY_NUM] = {}; ///< device key code to virtual key; 0 not translated
    uint32_t mOn[WORD_NUM] = {}, mOld[WORD_NUM] = {}, mTrg[WORD_NUM] = {}, mRel[WORD_NUM] = {},
             mChg[WORD_NUM] = {}, mRep[WORD_NUM] = {};
    uint64_t mPressTime[KEY_NUM] = {};
    uint32_t mRepeatStartTime = 500;
    uint32_t mRepeatTime = 100;
    bool mActive = true;
    bool mPrintScreen = true;
    bool mSystemKeys = true;

private:
    void setBit(uint8_t vk) { mOn[vk >> 5] |= 1u << (vk & 31); }
    static uint8_t getPrintScreenProperty(void* owner);
    static void setPrintScreenProperty(void* owner, uint8_t value);

    uint32_t mSavedAccess[3] = {};
    uint32_t mSavedMouseTrails = 0;

    static sKeyboard* spInstance;
};
