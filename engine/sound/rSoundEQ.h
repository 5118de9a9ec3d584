#pragma once
// EQ presets ("equr"): parameter sets for the multi-band equalisers, looked up
// by preset id or by position. The game's sound front end applies them by
// position (with timed fades) as effect blocks of the output device.
//
// File: the preset file header (cSoundPresetTable.h), magic "EQUR", then 68-byte
// records: mId, mCategory, mEnable, mLowType, mHighType (u32), then mLowFreq,
// mLowGain, mLowQ, mMidLowFreq, mMidLowGain, mMidLowQ, mMidHighFreq,
// mMidHighGain, mMidHighQ, mHighFreq, mHighGain, mHighQ (f32).
//
// A file that is empty, of another magic or version, or whose records run past
// its end fails its load with a message; the presets loaded before stay.

#include "engine/io/cResource.h"
#include "engine/sound/cSoundPresetTable.h"

#include <cstdint>
#include <vector>

class rSoundEQ : public cResource {
    ZR_DTI_DECLARE(rSoundEQ)

    static constexpr uint32_t MAGIC = 0x52555145; ///< "EQUR"
    static constexpr uint32_t RECORD_WORDS = 17;
    static constexpr uint32_t FLOAT_NUM = 12;

    /// One preset.
    class cEQData : public ZrObject {
        ZR_DTI_DECLARE(cEQData)
        void createProperty(ZrPropertyList* list) override;

        uint32_t mId = 0xFFFFFFFF;
        uint32_t mCategory = 0; ///< the EQ it is meant for: 0-3 dry, 4-7 wet, 8 master
        uint32_t mEnable = 0;   ///< band bits: 0 low, 1 mid-low, 2 mid-high, 3 high
        uint32_t mLowType = 0;
        uint32_t mHighType = 0;
        /// mLowFreq, mLowGain, mLowQ, mMidLowFreq, ... mHighQ, in file order.
        float mValue[FLOAT_NUM] = {100, 0, 0.70710701f, 400, 0, 0.70710701f, 1000, 0, 0.70710701f, 4000, 0, 0.70710701f};
    };

    rSoundEQ();
    const char* getExtension() override { return "equr"; }
    bool load(ZrStream* stream) override;

    /// The preset of `id`, or null.
    [[nodiscard]] const cEQData* findPreset(uint32_t id) const { return mTable.find(id); }
    /// The preset at `position`, or null beyond the count.
    [[nodiscard]] const cEQData* getPreset(uint32_t position) const { return mTable.get(position); }
    [[nodiscard]] uint32_t getPresetNum() const { return mTable.size(); }
    [[nodiscard]] const cSoundPresetFile::Header& getHeader() const { return mTable.getHeader(); }

private:
    cSoundPresetTable<cEQData> mTable;
};
