#pragma once
// The base of the boss-fight cameras. A boss's set-up makes one (a subclass
// for that boss) on the camera line; at start-up it becomes both the hub's
// boss camera and its current camera. The boss's code steers it through one
// mode-request slot (`requestMode`), which the camera takes once in its next
// frame (`takeModeRequest`); requests made in between overwrite each other.
// When the fight ends, the room script reads its eye and target (they stay
// readable while the ended unit waits for deletion) and hands the view back to
// the room's area camera controller. Until the game camera base comes it views
// as the free camera does, from its eye at its target.
//
// Threads: the game thread (the unit passes); bosses post requests there too.

#include "game/camera/uFreeCamera.h"

#include <cstdint>

class uCameraBoss : public uFreeCamera {
    ZR_DTI_DECLARE(uCameraBoss)

    /// The free camera's construction, then the boss cameras' view: far plane 1,000,000,
    /// near plane 12, aspect 1, field of view 40 degrees, eye and target at the origin,
    /// up (0, 1, 0); no request waiting.
    uCameraBoss();

    /// Registers this camera as the hub's boss camera, then as its current camera
    /// (nothing without a hub).
    void startup() override;

    /// Posts mode `status` with parameter `ext` (each boss camera gives the codes their
    /// meaning); a request not yet taken is overwritten.
    void requestMode(uint32_t status, uint32_t ext);
    /// True once for a waiting request (the slot is then empty); false without one.
    /// `mBossActStatus` and `mBossActStatusExt` keep the request's values.
    [[nodiscard]] bool takeModeRequest();

    uint32_t mBossActStatus = 0;     ///< mode code of the last request
    uint32_t mBossActStatusExt = 0;  ///< parameter of the last request
    bool mFlgSetActStatus = false;   ///< a request is waiting
};
