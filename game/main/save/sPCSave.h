#pragma once
// The save files: up to 16 slots "SavedGame%02d.KaldoVantor" in the product's
// folder under the user's documents folder ($XDG_DATA_HOME/TARNWICK/KALDOVANTOR).
// Each file is
//
//   offset        size    content
//        0       8,232    rich saved-game header ("RGMH", platform/core)
//    8,232           T    PNG thumbnail of the next mission (T may be 0)
//  8,232+T      12,952    payload of sSave, every byte but 0x00 and 0xFF complemented
//
// and the payload ends with the save time (SYSTEMTIME), the checksum (sum of
// bytes 0 to 12,927) and the version (256). A slot is written whole to a file
// beside it, flushed and renamed over it, then read back and compared, so a
// failed or interrupted save leaves the old file. Files are outside bytes:
// sizes, the thumbnail length and the payload's index fields are checked
// before use, and a file that fails a check is not loaded (−1).
//
// It also creates the product's folders and names the configuration folder
// ($XDG_CONFIG_HOME/TARNWICK/KALDOVANTOR) that start-up reads from.
//
// Threads: game thread; one save, load or scan at a time. Created once by the
// game's main system after `sSave`; reached through `getInstance`.

#include "engine/app/cSystem.h"
#include "platform/core/ZrGuid.h"
#include "platform/core/ZrSystemTime.h"

#include <cstdint>
#include <vector>

class sPCSave : public cSystem {
    ZR_DTI_DECLARE(sPCSave)

    static constexpr int32_t SLOT_NUM = 16;
    /// A save needs this many bytes free on the save volume.
    static constexpr uint64_t MIN_FREE_BYTES = 204800;
    static constexpr uint32_t PAYLOAD_SIZE = 12952;
    /// Header and payload: a file is this plus its thumbnail.
    static constexpr uint32_t FILE_BASE_SIZE = 8232 + PAYLOAD_SIZE;
    static constexpr uint32_t PAYLOAD_VERSION = 256;
    /// Payload offsets of the fields only the file has.
    static constexpr uint32_t SAVE_TIME_OFFSET = 12928;
    static constexpr uint32_t CHECKSUM_OFFSET = 12944;
    static constexpr uint32_t VERSION_OFFSET = 12948;
    /// Largest slot file or thumbnail read: anything larger is not ours.
    static constexpr uint32_t MAX_FILE_SIZE = 16u << 20;

    /// The summary of one slot.
    struct SaveSlotInfo {
        int32_t mDifficulty = 0;   ///< the payload's `mMissionModeNo`
        int32_t mMission = 0;      ///< next mission of that difficulty
        int64_t mPlayTime = 0;     ///< seconds
        ZrSystemTime mSaveTime;
        uint8_t empty = 1;         ///< 1: no readable file
    };

    sPCSave();
    ~sPCSave() override;

    [[nodiscard]] static sPCSave* getInstance() { return spInstance; }

    /// Clears every slot summary (all zero) and the load screen's word.
    void clear();

    /// Writes slot `slot` (0 to 15) from `sSave` and reads it back: 0 written and verified,
    /// −1 writing failed, the read-back differed or the slot is out of range, −2 less than
    /// 204,800 bytes free (nothing written). `campaign` is not used. Rescans the slots.
    int32_t save(int32_t slot, int32_t campaign);
    /// Loads slot `slot` into `sSave` and brings the game in line: 0 loaded; −1 for a
    /// missing, short, damaged or out-of-range file, a play time of 0 or a version below
    /// 256, leaving `sSave` unchanged.
    int32_t load(int32_t slot);
    /// Loads the slot whose number a path's file name gives ("SavedGame%d", any folder,
    /// any extension); −1 for another name or a number outside 0 to 15.
    int32_t loadFromCommandLine(const char* path);
    /// Refreshes every slot summary from the files.
    void scanSlots();
    /// The non-empty slot saved last; the lower slot of equal times; −1 when none.
    [[nodiscard]] int32_t findNewestSlot() const;
    /// The first empty slot; −1 when none.
    [[nodiscard]] int32_t findFreeSlot() const;
    /// The load-failure message in the save language, logged, and shown in a message box
    /// titled "KALDO" when the application has a window.
    void showLoadFailed();

    /// Creates the maker's and then the product's folder under the documents folder, resp.
    /// the local application-data folder; existing folders are fine. True when the folder
    /// exists afterwards.
    static bool createSaveFolder();
    static bool createAppDataFolder();
    /// The configuration folder path (not created) into `out` (at least 261 characters);
    /// a null `out` does nothing.
    static void getAppDataFolderPath(char* out);
    /// The save folder path into `out` (at least 261 characters).
    static void getSaveFolderPath(char* out);
    /// The path of slot `slot` into `out` (at least 261 characters); false (empty) for a
    /// slot out of range or a path too long.
    static bool getSlotPath(char* out, int32_t slot);

    /// The sum of the unsigned bytes 0 to 12,927 of a payload.
    [[nodiscard]] static uint32_t computeChecksum(const uint8_t* payload);
    /// Complements every byte of a payload but 0x00 and 0xFF; undoes itself.
    static void invertPayload(uint8_t* buffer);
    /// The game's identifier.
    static ZrGuid* getGameGuid(ZrGuid* out);
    /// The display name of a difficulty (0 to 6) in a save language (other languages read as
    /// English); "" for a difficulty out of range.
    [[nodiscard]] static const char* getDifficultyName(int32_t difficulty, int32_t language);
    /// The load-failure text of a save language (other languages read as English).
    [[nodiscard]] static const char* getLoadFailedText(int32_t language);

    SaveSlotInfo mSlot[SLOT_NUM];
    uint32_t mScreenWord = 0;  ///< the load screen's own word

private:
    /// Reads slot `slot` and checks it; on success `payload` holds the decoded payload.
    /// Null when it is a readable save, else the reason (logged by the callers).
    const char* readSlot(int32_t slot, std::vector<uint8_t>& payload);
    void fillSummary(int32_t slot, const uint8_t* payload);

    static sPCSave* spInstance;
};
