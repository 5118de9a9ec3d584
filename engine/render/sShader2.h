#pragma once
// The shader system, as far as the application shell reaches it: the two
// counters of its shader-creation queue (both back at 0 once the queue has
// been worked off) and its copy of the renderer's sRGB switch, taken when it
// starts. The area patrol waits while the counters differ.

#include "engine/app/cSystem.h"

#include <atomic>
#include <cstdint>

class sShader2 : public cSystem {
    ZR_DTI_DECLARE(sShader2)

    /// Publishes the instance and copies the renderer's sRGB switch (false without one).
    sShader2();
    ~sShader2() override;

    [[nodiscard]] static sShader2* getInstance() { return spInstance; }

    /// Queues one shader for creation. Any thread.
    void queueShader() { mQueuedNum.fetch_add(1); }
    /// Counts one queued shader as created; once every queued one is, both counters
    /// return to 0. Any thread.
    void finishShader();

    [[nodiscard]] uint32_t getProcessedNum() const { return mProcessedNum.load(); }
    [[nodiscard]] uint32_t getQueuedNum() const { return mQueuedNum.load(); }
    /// The renderer's sRGB switch as it was when this system started.
    [[nodiscard]] bool isSRGBEnable() const { return mbSRGBEnable; }

private:
    std::atomic<uint32_t> mProcessedNum{0};
    std::atomic<uint32_t> mQueuedNum{0};
    bool mbSRGBEnable = false;

    static sShader2* spInstance;
};
