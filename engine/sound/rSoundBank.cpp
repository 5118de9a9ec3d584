#include "engine/sound/rSoundBank.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/rArchive.h"
#include "engine/io/sResource.h"
#include "engine/sound/rSoundSource.h"

#include <cstdio>
#include <cstring>

ZR_DTI_DEFINE(rSoundBank, cResource, 0)

namespace {

void* allocateTable(uint64_t size) {
    // A table the allocator's 32-bit size cannot hold is refused, never cut short.
    if (size > 0xFFFFFFF0u) return nullptr;
    return ZrDTI::getAllocator(&rSoundBank::DTI)->allocate(static_cast<uint32_t>(size ? size : 1), 16);
}

} // namespace

bool rSoundBank::load(ZrStream* stream) {
    if (!stream) return false;
    const uint32_t size = stream->getSize();
    ZrDataReader in(stream, 4096);
    const uint32_t magic = in.readU32();
    const uint32_t version = in.readU32();
    if (magic != MAGIC || version != VERSION) {
        in.close();
        return false;
    }
    clear();
    const uint32_t entryNum = in.readU32();
    const uint32_t waveNum = in.readU32();
    const uint32_t presetNum = in.readU32();
    auto broken = [&](const char* why) {
        ZrLog::print("rSoundBank::load : %s. %s.%s\n", why, mPath, getExtension());
        clear();
        return false;
    };
    // Every wave takes at least its path's zero and its parameters.
    const uint64_t least = uint64_t(HEADER_SIZE) + uint64_t(entryNum) * ENTRY_SIZE +
                           uint64_t(waveNum) * (WAVE_PARAM_SIZE + 1) + uint64_t(presetNum) * PRESET_SIZE;
    if (least > size) return broken("counts beyond the file");

    // The archives of the bank's waves: "rom_pc\" and the bank's own path.
    char archive[PATH_SIZE + 8];
    std::snprintf(archive, sizeof(archive), "rom_pc\\%s", mPath);
    mpLanguageArchive = rSoundSource::loadLocalizedArchive(&rArchive::DTI, archive, sResource::LOAD_SYNC);
    if (sResource* system = sResource::getInstance())
        mpArchive = system->getResource(&rArchive::DTI, archive, sResource::LOAD_SYNC);

    mpEntry = static_cast<Entry*>(allocateTable(uint64_t(entryNum) * sizeof(Entry)));
    mpWave = static_cast<Wave*>(allocateTable(uint64_t(waveNum) * sizeof(Wave)));
    mpPreset = static_cast<Preset*>(allocateTable(uint64_t(presetNum) * sizeof(Preset)));
    if (!mpEntry || !mpWave || !mpPreset) return broken("out of memory");
    std::memset(mpWave, 0, sizeof(Wave) * waveNum);
    mEntryNum = entryNum;
    mWaveNum = waveNum;
    mPresetNum = presetNum;

    for (uint32_t i = 0; i < entryNum; ++i) {
        Entry& e = mpEntry[i];
        e.mBits = in.readU32();
        const uint32_t first = in.readU32();
        e.mWeight = in.readU32();
        // An entry's run of waves must lie inside the wave table.
        if (uint64_t(first) + e.getWaveNum() > waveNum) return broken("entry waves beyond the wave table");
        e.mpWave = mpWave + (first < waveNum ? first : 0);
    }
    char path[PATH_SIZE];
    for (uint32_t i = 0; i < waveNum; ++i) {
        Wave& w = mpWave[i];
        in.readString(path, sizeof(path));
        uint8_t stored[WAVE_PARAM_SIZE];
        if (in.read(stored, WAVE_PARAM_SIZE) != WAVE_PARAM_SIZE) return broken("wave cut short");
        std::memcpy(&w.mTypeId, stored, 4);
        std::memcpy(w.mParam, stored + 4, sizeof(w.mParam));
        if (path[0]) w.mpSource = rSoundSource::loadLocalized(ZrDTI::from(w.mTypeId), path, sResource::LOAD_SYNC);
    }
    if (presetNum > 0 && in.read(mpPreset, presetNum * PRESET_SIZE) != presetNum * PRESET_SIZE)
        return broken("presets cut short");
    in.close();
    return true;
}

bool rSoundBank::prepareWaves() {
    for (uint32_t i = 0; i < mWaveNum; ++i) {
        Wave& w = mpWave[i];
        if (!w.mpSource) continue;
        if (w.mpSource->getState() & STATE_LOADED) {
            if (!w.mpSource->prepareToBuffer()) {
                clear();
                return false;
            }
        } else {
            w.mpSource->release();
            w.mpSource = nullptr;
        }
    }
    return true;
}

void rSoundBank::clear() {
    ZrAllocator* heap = ZrDTI::getAllocator(&rSoundBank::DTI);
    if (mpWave) {
        for (uint32_t i = 0; i < mWaveNum; ++i) {
            if (mpWave[i].mpSource) mpWave[i].mpSource->release();
            mpWave[i].mpSource = nullptr;
        }
        heap->free(mpWave);
    }
    if (mpEntry) heap->free(mpEntry);
    if (mpPreset) heap->free(mpPreset);
    mpEntry = nullptr;
    mpWave = nullptr;
    mpPreset = nullptr;
    mEntryNum = mWaveNum = mPresetNum = 0;
    if (mpArchive) mpArchive->release();
    if (mpLanguageArchive) mpLanguageArchive->release();
    mpArchive = nullptr;
    mpLanguageArchive = nullptr;
}

rSoundBank::Entry* rSoundBank::findEntry(uint16_t index) {
    for (uint32_t i = 0; i < mEntryNum; ++i) {
        if (mpEntry[i].getIndex() == index) return &mpEntry[i];
    }
    return nullptr;
}

rSoundBank::Preset* rSoundBank::findPreset(uint8_t key) {
    for (uint32_t i = 0; i < mPresetNum; ++i) {
        if (mpPreset[i].mKey == key) return &mpPreset[i];
    }
    return nullptr;
}
