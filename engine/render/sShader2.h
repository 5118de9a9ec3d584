#pragma once
// The shader system, as far as the application shell reaches it: the two
// counters of its shader-creation queue (both back at 0 once the queue has
// been worked off) and its copy of the renderer's sRGB switch, taken when it
// starts. The area patrol waits while the counters differ.

#include "engine/app/cSystem.h"

#include <atomic>
#include <cstdint>
#include <vector>

class sShader2 : public cSystem {
    ZR_DTI_DECLARE(sShader2)

    /// Slots of the default parameter table.
    static constexpr uint32_t PARAM_SLOT_NUM = 8192;

    /// One parameter: its value (a pointer to a view, a state object or a 16-byte aligned
    /// constant block, or a plain word) and its key (low 12 bits the slot the value came
    /// from, high 20 bits a tag).
    struct Param {
        uintptr_t mValue = 0;
        uint32_t mKey = 0;
        bool operator==(const Param& o) const { return mValue == o.mValue && mKey == o.mKey; }
    };
    /// What a parameter slot's constant block is: its size in 32-bit words and its default
    /// contents (null: zeros).
    struct ParamDesc {
        uint16_t mSize = 0;
        const uint32_t* mpDefault = nullptr;
    };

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

    /// The parameter tables draw contexts start every frame from: `getParamNum` slots of
    /// descriptors and defaults. The database loader fills them; `setParamTables` makes
    /// them `n` slots (at most `PARAM_SLOT_NUM`) of zero defaults and empty descriptors.
    void setParamTables(uint32_t n);
    [[nodiscard]] uint32_t getParamNum() const { return static_cast<uint32_t>(mParamDefault.size()); }
    [[nodiscard]] const Param* getParamDefault() const { return mParamDefault.data(); }
    [[nodiscard]] const ParamDesc* getParamDesc() const { return mParamDesc.data(); }
    std::vector<Param> mParamDefault;
    std::vector<ParamDesc> mParamDesc;

    /// The handles linked to one parameter slot: bits 20-25 of `mWord` count them.
    struct ParamLink {
        uint32_t mWord = 0;
        const uint32_t* mpHandle = nullptr;
        [[nodiscard]] uint32_t getCount() const { return (mWord >> 20) & 0x3F; }
    };
    /// The link table, one entry per parameter slot (`getParamNum`; none linked after
    /// `setParamTables`).
    [[nodiscard]] const ParamLink* getParamLink() const { return mParamLink.data(); }
    std::vector<ParamLink> mParamLink;

private:
    std::atomic<uint32_t> mProcessedNum{0};
    std::atomic<uint32_t> mQueuedNum{0};
    bool mbSRGBEnable = false;

    static sShader2* spInstance;
};
