// Save files on arbitrary bytes: the input is one slot file, read by the slot
// scan, the load and the command-line load. No crash or overrun; a file that
// loads leaves in-range save data and a listed slot, and saves again.
//
// Input: byte 0 chooses the slot (bits 0-3), whether the payload's checksum and
// version are made to fit (bit 4), so that the loads reach the unpacking and the
// steps after it, and the form of the rest (bit 5): clear, the rest is the
// file; set, bytes 1 and 2 give an offset into a new game's payload (play time
// 1 s), the bytes after them are written over it from there, and the target
// builds the file around it (header, no thumbnail, complemented payload).
#include "engine/io/ZrFile.h"
#include "fuzz/ZrFuzzSupport.h"
#include "game/main/sMediator.h"
#include "game/main/save/PlayTimeCounter.h"
#include "game/main/save/sPCSave.h"
#include "game/main/save/sSave.h"
#include "platform/core/ZrLittleEndian.h"
#include "platform/core/ZrRichSavedGameHeader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string gFuzzSaveFolder;

bool fuzzSaveFreeSpace(const char*, uint64_t* bytes, int*) {
    *bytes = 1u << 30;
    return true;
}

void fuzzSaveWrite(int slot, const std::vector<uint8_t>& bytes) {
    char name[64];
    std::snprintf(name, sizeof(name), "/TARNWICK/KALDOVANTOR/SavedGame%02d.KaldoVantor", slot);
    if (FILE* f = std::fopen((gFuzzSaveFolder + name).c_str(), "wb")) {
        if (!bytes.empty()) (void)std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void fuzzSaveCheckData(const sSave& save) {
    ZR_FUZZ_CHECK(save.mMissionModeNo >= 0 && save.mMissionModeNo <= 6);
    ZR_FUZZ_CHECK(save.mCampaignChar <= 4);
    ZR_FUZZ_CHECK(save.mPlHpMax >= 0.0f && save.mPlHpMax <= 20000.0f);
    ZR_FUZZ_CHECK(save.mPlayTime >= 0);
    const int32_t seconds = save.getPlayTime()->getTotalSeconds();
    ZR_FUZZ_CHECK(seconds >= 0 && seconds <= PlayTimeCounter::MAX_SECONDS);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    char folder[] = "/tmp/fuzz_save_file.XXXXXX";
    if (!::mkdtemp(folder)) std::abort();
    gFuzzSaveFolder = folder;
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("XDG_CONFIG_HOME", folder, 1);
    ZrFile::setFreeSpaceQuery(&fuzzSaveFreeSpace);
    if (!sPCSave::createSaveFolder()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static sMediator hub;
    static sSave save;
    static sPCSave files;
    const int slot = data[0] & 0x0F;
    std::vector<uint8_t> file(data + 1, data + size);
    if ((data[0] & 0x20) && size >= 3) {
        save.resetToNewGame();
        save.getPlayTime()->setSeconds(1);
        std::vector<uint8_t> payload(sPCSave::PAYLOAD_SIZE, 0);
        save.packPayload(payload.data());
        ZrLittleEndian::put64(payload.data() + offsetof(cSaveData, mPlayTime), 1);
        for (size_t i = 3, at = ZrLittleEndian::get16(data + 1) % sPCSave::PAYLOAD_SIZE;
             i < size && at < sPCSave::PAYLOAD_SIZE; ++i, ++at)
            payload[at] = data[i];
        sPCSave::invertPayload(payload.data());
        file.assign(8232, 0);
        ZrLittleEndian::put32(file.data(), ZrRichSavedGameHeader::MAGIC);
        file.insert(file.end(), payload.begin(), payload.end());
    }

    // Make the payload's checksum and version fit where the file holds one.
    if ((data[0] & 0x10) && file.size() >= 8232) {
        const uint64_t at = 8232ull + ZrLittleEndian::get32(file.data() + 20);
        if (at + sPCSave::PAYLOAD_SIZE <= file.size()) {
            uint8_t* payload = file.data() + at;
            sPCSave::invertPayload(payload);
            ZrLittleEndian::put32(payload + sPCSave::VERSION_OFFSET, sPCSave::PAYLOAD_VERSION);
            ZrLittleEndian::put32(payload + sPCSave::CHECKSUM_OFFSET, sPCSave::computeChecksum(payload));
            sPCSave::invertPayload(payload);
        }
    }
    fuzzSaveWrite(slot, file);

    files.scanSlots();
    for (const sPCSave::SaveSlotInfo& info : files.mSlot)
        ZR_FUZZ_CHECK(info.empty || (info.mDifficulty >= 0 && info.mDifficulty <= 6));
    const bool listed = !files.mSlot[slot].empty;

    save.resetToNewGame();
    const int32_t loaded = files.load(slot);
    ZR_FUZZ_CHECK(loaded == 0 || loaded == -1);
    ZR_FUZZ_CHECK(loaded == -1 || listed);
    fuzzSaveCheckData(save);

    char line[64];
    std::snprintf(line, sizeof(line), "C:\\somewhere\\SavedGame%d.KaldoVantor", slot);
    ZR_FUZZ_CHECK(files.loadFromCommandLine(line) == loaded);
    fuzzSaveCheckData(save);

    if (loaded == 0) {
        const int32_t saved = files.save(slot, 0);
        ZR_FUZZ_CHECK(saved == 0);
        ZR_FUZZ_CHECK(!files.mSlot[slot].empty);
        // What was saved loads again unless its play time came back as zero.
        const int32_t again = files.load(slot);
        ZR_FUZZ_CHECK(again == 0 || save.getPlayTime()->getTotalSeconds() == 0);
    }
    return 0;
}
