#pragma once
// The game pad system: the engine pad system plus the two pad views game code
// reads, the binding of the user to one physical pad, a record of every
// vibration ramp started through a view (so vibration can be paused and
// resumed with the game), the window-focus rule and sticks with dead zones.
//
//   sKaldoPad* pads = sKaldoPad::getInstance();
//   if (pads->getTrg(0) & sKaldoPad::BTN_START) ...     // pad view 0 is the user's pad
//   pads->mPadInfo[0].vibLow(1.0f, 0.0f, 60.0f);        // a 60-frame ramp, recorded
//
// Binding. At construction the user is bound to engine pad 0. `resetUserPad`
// unbinds; while unbound the buttons of every connected pad are merged into
// view 0 and the first Start press (`fixUserPadByStart`, called by the title)
// binds the user to that pad. View 1, the debug pad, is only bound, never
// filled by the frame.
//
// Vibration records. A ramp started through a view is kept (16 per view) with
// its remaining time in milliseconds and its level; while the user is bound the
// frame steps them by the elapsed time, `vibPause` stops the motors and keeps
// the records, `vibRestart` starts each paused one again from where it was.
//
// Threads: the game thread (the main system's input phase runs `move`; game
// code reads the views afterwards in the same frame).

#include "engine/app/sPad.h"

#include <cstdint>

class sKaldoPad : public sPad {
    ZR_DTI_DECLARE(sKaldoPad)

    static constexpr uint32_t PAD_INFO_NUM = 2;
    static constexpr uint32_t VIB_RECORD_NUM = 16;
    static constexpr uint32_t HOLD_LINE_NUM = 32;
    static constexpr uint32_t HOLD_SKIPPED_LINE = 17;

    /// Button bits of the views' masks.
    enum Button : uint32_t {
        BTN_SELECT = 0x1, BTN_L3 = 0x2, BTN_R3 = 0x4, BTN_START = 0x8,
        BTN_LUP = 0x10, BTN_LRIGHT = 0x20, BTN_LDOWN = 0x40, BTN_LLEFT = 0x80,
        BTN_L1 = 0x100, BTN_R1 = 0x200,
        BTN_RUP = 0x1000, BTN_RRIGHT = 0x2000, BTN_RDOWN = 0x4000, BTN_RLEFT = 0x8000,
    };
    enum Stick : uint32_t { LEFT = 0, RIGHT = 1 };
    /// Motors of a vibration record.
    enum Motor : int32_t { MOTOR_NONE = -1, MOTOR_LOW = 0, MOTOR_HIGH = 1 };

    /// One ramp started through a view.
    struct VibRecord {
        uint8_t mActive = 0;
        uint8_t mPaused = 0;
        int32_t mMotor = MOTOR_NONE;
        int32_t mRemain = 0; ///< milliseconds
        int32_t mLevel = 0;  ///< current level, 0..65535
        int32_t mEnd = 0;    ///< end level
        int32_t mStep = 0;   ///< level change per millisecond
    };

    /// One pad view: what game code reads of a pad.
    class cPadInfo : public ZrObject {
        ZR_DTI_DECLARE(cPadInfo)

        struct Buttons {
            uint32_t on = 0, trg = 0, rel = 0, rep = 0;
        };
        struct Analog {
            float x = 0, y = 0;
        };
        struct Press {
            float Lup = 0, Lright = 0, Ldown = 0, Lleft = 0, Rup = 0, Rright = 0, Rdown = 0, Rleft = 0;
            float L1 = 0, L2 = 0, R1 = 0, R2 = 0, Select = 0, L3 = 0, R3 = 0;
        };
        struct Sensor {
            float x = 0, y = 0, z = 0, g = 0;
        };

        void createProperty(ZrPropertyList* list) override;

        /// Copies the engine pad this view reads; the first copy also sets the pad's repeat
        /// times (240 ms, then every 50 ms) and frees the vibration records.
        void update();
        /// Stores the four masks as merged from all pads; the view becomes enabled.
        void setButtons(uint32_t on, uint32_t trg, uint32_t rel, uint32_t rep);
        /// Zeroes masks, sticks, pressures and sensors; also the enable flags unless `keep`.
        void clear(bool keep);

        /// Starts a ramp on the low-frequency motor: levels as ratios 0..1, length in frames.
        /// Nothing without focus, with the debug vibration switch on or vibration disabled.
        void vibLow(float start, float end, float frames);
        void vibHigh(float start, float end, float frames);
        /// The same with 8-bit levels (level x 256).
        void vibLowInt(uint32_t start, uint32_t end, float frames);
        void vibHighInt(uint32_t start, uint32_t end, float frames);
        /// Frees every record and stops the pad's motors.
        void vibStop();
        /// Keeps the active records as paused and stops the motors.
        void vibPause();
        /// Starts every paused record again from its level for its remaining time.
        void vibRestart();
        /// Off also stops vibration.
        void setVibEnable(bool on);
        [[nodiscard]] bool isVibEnable() const;

        /// Records a ramp in the first free record; dropped (it still plays) when all are used.
        void addVibRecord(int32_t motor, int32_t start, int32_t end, uint32_t frames);
        /// Advances the running records by `elapsed` milliseconds; ended ones are freed.
        void stepVib(uint32_t elapsed);
        void freeVibRecords();

        sPad::Pad* mpPad = nullptr;
        bool mIsEnable = false;
        bool mIsVibEnable = true;
        bool mbMerged = false;
        uint32_t mDecideBtn = 0;
        uint32_t mCancelBtn = 0;
        Buttons mBtn;
        Analog mAnlg[2];
        Press mPress;
        Sensor mSensor;
        VibRecord mVib[VIB_RECORD_NUM];
        float mVibStartValL = 0, mVibEndValL = 0, mVibStartValH = 0, mVibEndValH = 0;
        uint32_t mVibStartValLI = 0, mVibEndValLI = 0, mVibStartValHI = 0, mVibEndValHI = 0;
        float mVibTime = 0;

    private:
        void startRamp(int32_t motor, int32_t start, int32_t end, float frames);
        static void onVibLow(void* owner);
        static void onVibHigh(void* owner);
        static void onVibLH(void* owner);
        static void onVibStop(void* owner);
        static void onVibPause(void* owner);
        static void onVibRestart(void* owner);
        static void onVibLowInt(void* owner);
        static void onVibHighInt(void* owner);
        static void onVibLHInt(void* owner);
    };

    /// Binds the views to engine pads 0 and 1, the user to pad 0.
    sKaldoPad();
    ~sKaldoPad() override;

    [[nodiscard]] static sKaldoPad* getInstance() { return spKaldoInstance; }

    void createProperty(ZrPropertyList* list) override;
    /// The frame step: timing, the focus rule, the engine pads, then the views.
    void move() override;
    /// Unbinds the user: the next Start press binds again.
    virtual void resetUserPad();
    /// True while the game holds itself (`holdGame`).
    [[nodiscard]] virtual bool isGameHold() const { return mbGameHold; }

    /// The view of the pad the player uses: the user view.
    [[nodiscard]] int32_t getActivePad() const { return 0; }
    /// The bound pad; unbound: the first connected pad, else 0.
    [[nodiscard]] int32_t getUserPadId() const;
    /// The pressed-this-frame mask of view `index`; 0 beyond the views.
    [[nodiscard]] uint32_t getTrg(uint32_t index) const;
    /// Binds the user to engine pad `index` and the debug view to another connected pad.
    void fixUserPad(int32_t index);
    /// Binds the user to the first connected pad with a bit of `mask` pressed this frame.
    void fixUserPadByButton(uint32_t mask);
    void fixUserPadByStart() { fixUserPadByButton(BTN_START); }
    /// Called by the title when it starts; nothing to do.
    void onTitleStart() {}
    /// Stops the vibration of view `index`'s record; nothing beyond the views.
    void vibStop(uint32_t index) {
        if (index < PAD_INFO_NUM) mPadInfo[index].vibStop();
    }
    /// Vibration on or off for both views (the options screen, the saved option).
    void setVibEnable(bool on);
    /// The focus rule: the window is active or "Background Active" is on.
    [[nodiscard]] static bool isWindowActive();
    /// A stick scaled to `scale`, both axes 0 inside the square dead zone of 0.24.
    void getStick(uint32_t index, bool right, int16_t* x, int16_t* y, int16_t scale) const;
    /// Each axis from its dead zone to full deflection mapped onto 0..scale.
    void getStickRatio(uint32_t index, bool right, float* x, float* y, float scaleX, float scaleY, float deadX,
                       float deadY) const;
    /// Pauses move lines 0 to 31 but 17 and notes the time in the hub; nothing when held.
    void holdGame();
    /// Restores what `holdGame` changed; nothing when not held.
    void releaseGame();

    /// True when engine pad `index` holds a device.
    [[nodiscard]] bool isConnected(uint32_t index) const;

    uint8_t mHoldStore[HOLD_LINE_NUM] = {};
    cPadInfo mPadInfo[PAD_INFO_NUM];
    int32_t mUserPadId = 0;
    bool mIsFixUserPadId = true;
    bool mbLastFocus = false;
    bool mbGameHold = false;
    int32_t mDebugPadId = 1;
    uint64_t mPrevTimer = 0;
    uint32_t mDeltaTime = 0;

private:
    void setVibrationOffBit(bool on);

    static sKaldoPad* spKaldoInstance;
};
