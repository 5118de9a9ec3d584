#pragma once
// The sound bank ("sbkr"): the instrument table behind sound-effect requests.
// Each entry names a run of consecutive waves; each wave is a sound source
// with its playback parameters. Loading takes the bank's two archives from
// the "rom_pc" folder (one per voice language, one common), loads every wave's
// source (voice-language variant first) and, after the load, brings every
// source whole into memory, so that bank waves always play from memory.
//
// File, little-endian: "SBKR", version 4, entry, wave and preset counts; the
// 12-byte entries; per wave a zero-terminated source path and 80 bytes of
// parameters; the 8-byte presets. Counts and wave runs are checked against
// the file: a broken bank fails its load with a message.
//
// Threads: loaded on a loading thread, then only read.

#include "engine/io/cResource.h"

#include <cstdint>

class rSoundSource;

class rSoundBank : public cResource {
    ZR_DTI_DECLARE(rSoundBank)

    static constexpr uint32_t MAGIC = 0x524B4253; ///< "SBKR"
    static constexpr uint32_t VERSION = 4;
    static constexpr uint32_t HEADER_SIZE = 20;
    static constexpr uint32_t ENTRY_SIZE = 12;
    static constexpr uint32_t WAVE_PARAM_SIZE = 80; ///< stored bytes after the path
    static constexpr uint32_t PRESET_SIZE = 8;
    static constexpr uint32_t PATH_SIZE = 64;

    struct Wave {
        rSoundSource* mpSource; ///< null when it did not load
        uint32_t mTypeId;       ///< class of the source
        /// The stored parameter bytes at their record offsets 8 to 83 (tone mode, flags,
        /// volumes, pitches, ranges, envelopes, modulation, keys); the voice code reads them.
        uint8_t mParam[WAVE_PARAM_SIZE - 4];
    };
    struct Entry {
        uint32_t mBits;   ///< bits 0-15 entry index, 16 mono, 17-26 wave count, 27 no immediate repeat
        Wave* mpWave;     ///< the entry's first wave
        uint32_t mWeight; ///< bits 0-23 weight sum, 24-31 preset key
        uint16_t getIndex() const { return static_cast<uint16_t>(mBits & 0xFFFF); }
        uint32_t getWaveNum() const { return (mBits >> 17) & 0x3FF; }
    };
    struct Preset {
        float mVolume;
        uint8_t mKey;
        uint8_t mReserved;
        int16_t mPitch; ///< cents
    };
    static_assert(sizeof(Preset) == PRESET_SIZE);

    rSoundBank() { mAttr = ATTR_NATIVE; }
    ~rSoundBank() override { clear(); }

    const char* getExtension() override { return "sbkr"; }
    /// Wrong magic or version: false without a message, and the bank keeps what it had.
    bool load(ZrStream* stream) override;
    /// Brings every loaded source into memory and drops the ones that did not load; a
    /// source that cannot be brought in clears the bank and fails.
    bool setup() override { return prepareWaves(); }
    bool prepareWaves();
    /// Releases the sources, frees the tables, releases the common then the language archive.
    void clear() override;

    /// The first entry with this entry index, or null.
    Entry* findEntry(uint16_t index);
    /// The wave at `index` of the wave table (no range check: callers pass indexes from entries).
    Wave* getWave(uint32_t index) { return &mpWave[index]; }
    uint32_t getWaveIndex(const Wave* wave) const { return static_cast<uint32_t>(wave - mpWave); }
    /// The first preset with this key, or null.
    Preset* findPreset(uint8_t key);

    uint32_t mEntryNum = 0;
    Entry* mpEntry = nullptr;
    uint32_t mWaveNum = 0;
    Wave* mpWave = nullptr;
    uint32_t mPresetNum = 0;
    Preset* mpPreset = nullptr;
    cResource* mpArchive = nullptr;         ///< the common archive
    cResource* mpLanguageArchive = nullptr; ///< the voice-language archive
};
