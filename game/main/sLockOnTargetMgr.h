#pragma once
// The lock-on target manager, in the least form the save system needs so
// far: the player's lock-on option `LockOnType` (0 to 2). The target lists
// and their queries come with the manager itself.
//
// Threads: game thread.

#include "engine/app/cSystem.h"

#include <cstdint>

class sLockOnTargetMgr : public cSystem {
    ZR_DTI_DECLARE(sLockOnTargetMgr)

    sLockOnTargetMgr();
    ~sLockOnTargetMgr() override;

    [[nodiscard]] static sLockOnTargetMgr* getInstance() { return spInstance; }

    [[nodiscard]] int32_t getLockOnType() const { return LockOnType; }
    /// Ignores values above 2 (unsigned comparison, so negative ones too).
    void setLockOnType(int32_t type) {
        if (static_cast<uint32_t>(type) <= 2) LockOnType = type;
    }

    int32_t LockOnType = 0;

private:
    static sLockOnTargetMgr* spInstance;
};
