#pragma once
// The vibration system: plays entries of vibration lists on the pads (two motor
// levels) and as camera shake. Up to eight requests play at once, each on a set
// of pads and cameras, optionally weakened with the distance between a source
// position and the listening camera. Each frame `move` advances the requests and
// combines those of the highest priority present into per-pad levels, which the
// pad system mixes into its motors, and per-camera eye and target offsets.
//
//   sVibration* v = sVibration::getInstance();
//   const int32_t id = v->request(3, 10, 0x1);  // entry 3, priority 10, pad 0
//   ...
//   v->stop(id);
//
// Times: the main system's millisecond clock (`getClock`), scaled by
// `mDeltaTimeScale`; a list's own time units advance at its base rate over the
// main system's.
//
// Listeners: a request with a source (a position, or a joint of a unit) is
// weakened per pad and per camera with the distance from the source to the eye
// of the camera that listens: pad n listens through the camera of viewport
// `getPadViewportNo(n)`, camera n through the camera of viewport n (sCamera.h).
// A viewport without a running camera listens at the request's listener
// position (the origin).
//
// References: the default list (`setVibration`) and every playing request hold
// one reference to their resource each, given back when the request ends, is
// stopped or the system is reset, so a caller may give its own reference back
// while the request plays. A request's source unit is a weak pointer
// (cUnitWatch.h): once the unit ends, the source stays where the unit's joint
// was last seen.
//
// Threads: the request functions may be called from job threads and take the
// system's lock when the locking convention asks for it; everything else runs on
// the game thread.

#include "engine/app/cSystem.h"
#include "engine/app/cUnitWatch.h"
#include "engine/app/cVibrationList.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class cUnit;
class rVibration;
class uCamera;

class sVibration : public cSystem {
    ZR_DTI_DECLARE(sVibration)

    static constexpr uint32_t REQUEST_NUM = 8;
    static constexpr uint32_t PAD_NUM = 4;
    static constexpr uint32_t CAMERA_NUM = 8;

    /// Bits of `Request::mState`.
    enum State : uint32_t {
        LEFT_RUNNING = 0x1, LEFT_DONE = 0x2,
        RIGHT_RUNNING = 0x10, RIGHT_DONE = 0x20,
        SHAKE_RUNNING = 0x100, SHAKE_DONE = 0x200,
        FINISH_FADING = 0x1000,
    };
    /// Bits of `Request::mParts`.
    enum Parts : uint8_t { PART_PAD = 0x1, PART_CAMERA = 0x2 };
    /// Position modes: listener in the low nibble, source in the high nibble.
    enum PositionMode : uint8_t { LISTENER_CAMERA = 0x01, SOURCE_FIXED = 0x20, SOURCE_UNIT = 0x30 };

    struct PadOutput {
        uint8_t mActive = 0;
        float mLeft = 0, mRight = 0; ///< 0 to 1
    };
    struct CameraOutput {
        ZrVector3 mEyeOffset;
        ZrVector3 mTargetOffset;
        uint8_t mActive = 0;
    };

    /// The plain values of a request slot, cleared in one assignment when the slot is freed.
    struct RequestValues {
        rVibration* mpResource = nullptr; ///< one reference held while the request plays
        uint32_t mListNo = 0;
        uint32_t mPriority = 0;
        uint32_t mId = 0;
        uint8_t mPadMask = 0;
        uint8_t mCameraMask = 0;
        uint8_t mParts = 0;
        uint8_t mPositionMode = 0;
        uint32_t mElapsed = 0;      ///< list time units since the start
        uint16_t mFadeDuration = 0; ///< ms
        uint16_t mFadeElapsed = 0;  ///< ms
        uint32_t mState = 0;
        float mPadRate[PAD_NUM] = {};
        float mCameraRate[CAMERA_NUM] = {};
        float mLeft = 0, mRight = 0;
        float mTargetFactor = 0;
        ZrVector3 mShake;
        ZrVector3 mListenerPos;
        ZrVector3 mSourcePos;   ///< the fixed source, or where the source unit's joint was last seen
        int32_t mSourceJoint = -1;
    };
    /// One playing request; `mParts` 0 means the slot is free.
    struct Request : RequestValues {
        Request() = default;
        ~Request() { free(); }
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;
        /// Gives the resource's reference back and clears the slot.
        void free();
        cUnitWatch mSourceUnit; ///< the source unit of a unit-joint request, cleared when it ends
    };

    sVibration();
    ~sVibration() override;

    [[nodiscard]] static sVibration* getInstance() { return spInstance; }

    void createProperty(ZrPropertyList* list) override;
    /// Frees every request, gives the default list's reference back and clears the outputs.
    virtual void reset();
    /// The frame step.
    void move() override;
    /// Default pad and camera masks of the editor's requests.
    [[nodiscard]] virtual uint32_t getDefaultPadMask() { return 1; }
    [[nodiscard]] virtual uint32_t getDefaultCameraMask() { return 1; }
    /// The editor's "Request": a request of the editor fields on the default list.
    virtual void requestFromEditor();
    /// The view of `camera` shaken by camera output `cameraNo` (0 to 7): its eye and target
    /// points moved by the output's offsets, taken along the camera's own axes, and looked
    /// at with its up vector. With an inactive output the offsets are zero.
    virtual void getShakenView(uint32_t cameraNo, uCamera* camera, ZrMatrix44* out);
    /// The clock in milliseconds: the main system's, or 0 without one.
    [[nodiscard]] virtual uint64_t getClock();
    /// The eye point (`mCameraPos`) of the camera of viewport `viewport`; false when the
    /// viewport has no camera in state 1 or 2, or there is no camera system.
    [[nodiscard]] bool getViewportEye(uint32_t viewport, ZrVector3* out);

    /// Plays entry `listNo` of `resource` (null: the default list) at `priority` on the
    /// pads of mask bits 0-7 and the cameras of bits 16-23 at full level. The id, or -1:
    /// no list, no such entry, an empty entry or all eight slots playing. The request takes
    /// a reference of its own. Any thread.
    int32_t request(uint32_t listNo, uint32_t priority, uint32_t mask, rVibration* resource = nullptr);
    /// As `request`, weakened with the distance from `position` to the listening cameras.
    int32_t requestAtPosition(uint32_t listNo, uint32_t priority, uint32_t mask, const ZrVector3& position,
                              rVibration* resource = nullptr);
    /// As `requestAtPosition`, from joint `joint` of `unit` (its world matrix for a negative
    /// or unknown joint), followed every frame while the unit is alive. -1, the slot left
    /// free, when the unit is null or not in state 1 or 2.
    int32_t requestAtUnit(uint32_t listNo, uint32_t priority, uint32_t mask, cUnit* unit, int32_t joint,
                          rVibration* resource = nullptr);
    /// Ends the playing request `id`; a negative id does nothing.
    void stop(int32_t id);
    void stopAll();
    /// Fades out every playing request that is not fading yet over `seconds`; nothing
    /// for 0.001 s or less.
    void finishAll(float seconds);

    [[nodiscard]] const PadOutput& getPadOutput(uint32_t pad) const { return mPadOutput[pad & 3]; }
    [[nodiscard]] const CameraOutput& getCameraOutput(uint32_t camera) const { return mCameraOutput[camera & 7]; }
    [[nodiscard]] const Request& getRequest(uint32_t slot) const { return mRequest[slot & 7]; }
    /// Requests whose pad part, or camera part, plays.
    [[nodiscard]] uint32_t getPadVibrationNum() const { return countParts(PART_PAD); }
    [[nodiscard]] uint32_t getCameraVibrationNum() const { return countParts(PART_CAMERA); }

    /// Viewport number (0 to 7) listening for pad `pad`. Other values step past the
    /// ends: 0 when the number was not 0, else 7.
    void setPadViewportNo(uint32_t pad, uint32_t value);
    [[nodiscard]] uint32_t getPadViewportNo(uint32_t pad) const { return mPadViewportNo[pad & 3]; }

    /// Makes `resource` the default list: one reference taken on it, the old one's given back.
    void setVibration(rVibration* resource);
    [[nodiscard]] rVibration* getVibration() const { return mpVibration; }

    uint32_t mVibReqType = 0;
    uint32_t mVibPad = 0;
    uint32_t mVibCamera = 0;
    uint32_t mVibListNo = 0;
    uint32_t mVibPriority = 0;
    ZrVector3 mVibPos;
    cUnitWatch mVibUnit;              ///< the editor's source unit (`mpVibUnit`), cleared when it ends
    int32_t mVibUnitParentNo = -1;    ///< the editor's source joint
    float mVibFinishTime = 1.0f;
    bool mPadVibrationEnable = true;
    bool mCameraVibrationEnable = true;
    uint32_t mVibrationId = 0;
    uint32_t mDeltaTime = 0;
    float mDeltaTimeScale = 1.0f;

private:
    [[nodiscard]] int32_t startRequest(uint32_t listNo, uint32_t priority, uint32_t mask, rVibration* resource);
    [[nodiscard]] int32_t requestFrom(uint32_t listNo, uint32_t priority, uint32_t mask, rVibration* resource,
                                      uint8_t positionMode, const ZrVector3& position, cUnit* unit, int32_t joint);
    [[nodiscard]] bool updateRequest(Request& r);
    void updateRamps(Request& r, const cVibrationList::PadRecord* record, float factor);
    void updateShake(Request& r, const cVibrationList::CameraRecord* record, float factor);
    void updateAttenuation(Request& r);
    void clearOutputs();
    [[nodiscard]] uint32_t countParts(uint8_t part) const;
    static void requestEvent(void* owner);
    static void stopEvent(void* owner);
    static void finishEvent(void* owner);

    uint32_t mPadViewportNo[PAD_NUM] = {};
    rVibration* mpVibration = nullptr; ///< the default list; one reference held
    Request mRequest[REQUEST_NUM];
    uint64_t mClock = 0;
    PadOutput mPadOutput[PAD_NUM];
    CameraOutput mCameraOutput[CAMERA_NUM];

    static sVibration* spInstance;
};
