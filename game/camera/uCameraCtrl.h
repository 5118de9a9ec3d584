#pragma once
// The room's area camera controller: the camera of a room, which switches
// between the stage's numbered camera areas. So far what room scripts and
// conditions use of it: its current and next camera numbers, the areas that
// are enabled (all at construction), making it the game's camera again, and the
// request to place itself behind the player at the game area's camera angle,
// which its steering takes up. Until the steering comes it views as the free
// camera does, from its eye at its target.
//
// Threads: the game thread.

#include "game/camera/uFreeCamera.h"

#include <cstdint>

class uCameraCtrl : public uFreeCamera {
    ZR_DTI_DECLARE(uCameraCtrl)

    static constexpr uint32_t AREA_NUM = 256;

    uCameraCtrl();

    /// Enables (`on`) or disables camera area `number`.
    void setAreaEnable(uint8_t number, bool on);
    [[nodiscard]] bool isAreaEnable(uint8_t number) const;
    /// The hub's camera is this one again.
    void makeCurrent();
    /// Asks to be placed behind the player at camera angle `camAngY` (degrees; callers
    /// pass the game area's `mCamAngY`).
    void resetBehindPlayer(float camAngY);

    uint8_t mNowCamera = 0;  ///< the camera area in use
    uint8_t mNextCamera = 0; ///< the camera area it goes to
    bool mResetBehind = false; ///< a placement behind the player is pending
    float mResetAngle = 0.0f;  ///< its camera angle (degrees)

private:
    uint32_t mAreaEnable[AREA_NUM / 32];
};
