#pragma once
// Reverb presets ("revr"): parameter sets for the reverbs, looked up by preset
// id or by position.
//
// File: the preset file header (cSoundPresetTable.h), magic "REVR", then 64-byte
// records: mId (u32), mOutputLevel (f32), mRoom, mRoomHF (s32), mDecayTime,
// mDecayHFRatio (f32), mReflections (s32), mReflectionsDelay (f32), mReverb
// (s32), mReverbDelay, mDiffusion, mDensity, mHFReference,
// mEarlyReflectionScaler, mLFreference, mRoomLF (f32). The 14 words from mRoom
// on are the reverb's parameters as the output device takes them.
//
// A file that is empty, of another magic or version, or whose records run past
// its end fails its load with a message; the presets loaded before stay.

#include "engine/io/cResource.h"
#include "engine/sound/cSoundPresetTable.h"

#include <cstdint>
#include <vector>

class rSoundReverb : public cResource {
    ZR_DTI_DECLARE(rSoundReverb)

    static constexpr uint32_t MAGIC = 0x52564552; ///< "REVR"
    static constexpr uint32_t RECORD_WORDS = 16;
    static constexpr uint32_t PARAM_WORDS = 14;

    /// One preset: its id, output level and the 14 parameter words in file order.
    class cSoundReverbData : public ZrObject {
        ZR_DTI_DECLARE(cSoundReverbData)
        void createProperty(ZrPropertyList* list) override;

        uint32_t mId = 0xFFFFFFFF;
        float mOutputLevel = 0.0f;
        /// mRoom .. mRoomLF as stored (s32 and f32 words).
        uint32_t mParam[PARAM_WORDS] = {};
    };

    rSoundReverb();
    const char* getExtension() override { return "revr"; }
    bool load(ZrStream* stream) override;

    /// The preset of `id`, or null.
    [[nodiscard]] const cSoundReverbData* findPreset(uint32_t id) const { return mTable.find(id); }
    /// The preset at `position`, or null beyond the count.
    [[nodiscard]] const cSoundReverbData* getPreset(uint32_t position) const { return mTable.get(position); }
    [[nodiscard]] uint32_t getPresetNum() const { return mTable.size(); }

private:
    cSoundPresetTable<cSoundReverbData> mTable;
};
