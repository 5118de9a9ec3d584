#include "game/main/save/sPCSave.h"

#include "engine/app/sApp.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrFile.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/save/sSave.h"
#include "platform/core/ZrLittleEndian.h"
#include "platform/core/ZrRichSavedGameHeader.h"
#include "platform/window/ZrPlatformWindow.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

ZR_DTI_DEFINE(sPCSave, cSystem, 0)

sPCSave* sPCSave::spInstance = nullptr;

namespace {

constexpr uint32_t kPcSavePathSize = ZrFile::MAX_PATH_LENGTH + 1;
constexpr uint32_t kPcSaveHeaderSize = ZrRichSavedGameHeader::SIZE;

/// The game's identifier, in the registry form.
constexpr char16_t kPcSaveGameGuid[] = u"{6C2B9E41-3F0A-4D87-9B15-E2A4C7D05F38}";

/// The difficulty names by difficulty, then save language (Japanese, English, German,
/// French, Spanish, Italian): the modes keep their English names in every language.
constexpr const char* kPcSaveDifficultyNames[7][6] = {
    {"HUMAN", "HUMAN", "HUMAN", "HUMAN", "HUMAN", "HUMAN"},
    {"DAEMAR HUNTER", "DAEMAR HUNTER", "DAEMAR HUNTER", "DAEMAR HUNTER", "DAEMAR HUNTER", "DAEMAR HUNTER"},
    {"SON OF OSTRAND", "SON OF OSTRAND", "SON OF OSTRAND", "SON OF OSTRAND", "SON OF OSTRAND", "SON OF OSTRAND"},
    {"RAVIK MUST DIE", "RAVIK MUST DIE", "RAVIK MUST DIE", "RAVIK MUST DIE", "RAVIK MUST DIE", "RAVIK MUST DIE"},
    {"QUIET MOON HERALD", "QUIET MOON HERALD", "QUIET MOON HERALD", "QUIET MOON HERALD", "QUIET MOON HERALD",
     "QUIET MOON HERALD"},
    {"HEAVEN OR HELL", "HEAVEN OR HELL", "HEAVEN OR HELL", "HEAVEN OR HELL", "HEAVEN OR HELL", "HEAVEN OR HELL"},
    {"HELL AND HELL", "HELL AND HELL", "HELL AND HELL", "HELL AND HELL", "HELL AND HELL", "HELL AND HELL"},
};

constexpr const char* kPcSaveLoadFailed[6] = {
    "ロードに失敗しました。", "Load failed.",         "Laden fehlgeschlagen.",
    "Échec du chargement.",   "Error al cargar.",     "Caricamento fallito.",
};

/// Reads a whole file of at most `maxSize` bytes; false when it cannot be opened, is larger
/// or cannot be read to its end.
bool pcSaveReadFile(const char* path, std::vector<uint8_t>& bytes, uint32_t maxSize) {
    bytes.clear();
    if (!ZrFile::exists(path)) return false;
    ZrFile file;
    int error = 0;
    if (!file.tryOpen(path, ZrFile::MODE_READ, &error)) return false;
    const uint32_t size = file.getSize();
    if (size > maxSize) return false;
    bytes.resize(size);
    return size == 0 || file.read(bytes.data(), size) == size;
}

int32_t pcSaveGetS32(const uint8_t* p) { return static_cast<int32_t>(ZrLittleEndian::get32(p)); }

} // namespace

sPCSave::sPCSave() {
    // Every slot counts as empty until the first scan.
    spInstance = this;
}

sPCSave::~sPCSave() {
    if (spInstance == this) spInstance = nullptr;
}

void sPCSave::clear() {
    for (SaveSlotInfo& s : mSlot) {
        s = SaveSlotInfo{};
        s.empty = 0;
    }
    mScreenWord = 0;
}

// --- folders ------------------------------------------------------------------------------

namespace {

bool pcSaveProductFolder(char* out, const char* base) {
    const int n = std::snprintf(out, kPcSavePathSize, "%s\\TARNWICK\\KALDOVANTOR", base);
    if (n < 0 || uint32_t(n) >= kPcSavePathSize) {
        out[0] = 0;
        return false;
    }
    return base[0] != 0;
}

bool pcSaveCreateFolders(const char* base) {
    char folder[kPcSavePathSize];
    if (!pcSaveProductFolder(folder, base)) return false;
    // The maker's folder, then the product's: every missing folder above a file in it.
    char probe[kPcSavePathSize + 2];
    std::snprintf(probe, sizeof(probe), "%s\\_", folder);
    return ZrFile::createDirectories(probe);
}

} // namespace

bool sPCSave::createSaveFolder() { return pcSaveCreateFolders(ZrFile::getDocumentsPath()); }

bool sPCSave::createAppDataFolder() { return pcSaveCreateFolders(ZrFile::getLocalAppDataPath()); }

void sPCSave::getAppDataFolderPath(char* out) {
    if (out) (void)pcSaveProductFolder(out, ZrFile::getLocalAppDataPath());
}

void sPCSave::getSaveFolderPath(char* out) {
    if (out) (void)pcSaveProductFolder(out, ZrFile::getDocumentsPath());
}

bool sPCSave::getSlotPath(char* out, int32_t slot) {
    out[0] = 0;
    if (slot < 0 || slot >= SLOT_NUM) return false;
    char folder[kPcSavePathSize];
    if (!pcSaveProductFolder(folder, ZrFile::getDocumentsPath())) return false;
    const int n = std::snprintf(out, kPcSavePathSize, "%s\\SavedGame%02d%s", folder, int(slot), ".KaldoVantor");
    if (n < 0 || uint32_t(n) >= kPcSavePathSize) {
        out[0] = 0;
        return false;
    }
    return true;
}

// --- format -------------------------------------------------------------------------------

uint32_t sPCSave::computeChecksum(const uint8_t* payload) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < SAVE_TIME_OFFSET; ++i) sum += payload[i];
    return sum;
}

void sPCSave::invertPayload(uint8_t* buffer) {
    for (uint32_t i = 0; i < PAYLOAD_SIZE; ++i)
        if (buffer[i] != 0x00 && buffer[i] != 0xFF) buffer[i] = uint8_t(~buffer[i]);
}

ZrGuid* sPCSave::getGameGuid(ZrGuid* out) {
    (void)parseGuidString(kPcSaveGameGuid, out);
    return out;
}

const char* sPCSave::getDifficultyName(int32_t difficulty, int32_t language) {
    if (difficulty < 0 || difficulty > 6) return "";
    return kPcSaveDifficultyNames[difficulty][language >= 0 && language < 6 ? language : 1];
}

const char* sPCSave::getLoadFailedText(int32_t language) {
    return kPcSaveLoadFailed[language >= 0 && language < 6 ? language : 1];
}

void sPCSave::showLoadFailed() {
    const char* text = getLoadFailedText(sSave::mLanguage);
    ZrLog::print("KALDO: %s\n", text);
    const sApp* app = sApp::getInstance();
    if (ZrPlatformWindow* window = app ? app->getMainWindow() : nullptr)
        ZrPlatformWindow::showMessageBox("KALDO", text, window);
}

// --- saving -------------------------------------------------------------------------------

int32_t sPCSave::save(int32_t slot, int32_t /*campaign*/) {
    sSave* data = sSave::getInstance();
    char slotPath[kPcSavePathSize];
    if (!data || !getSlotPath(slotPath, slot)) {
        ZrLog::print("sPCSave::save: no save data or slot %d out of range\n", int(slot));
        return -1;
    }

    // The payload, with the fields only the file has.
    std::vector<uint8_t> payload(PAYLOAD_SIZE, 0);
    data->prepareSave();
    data->packPayload(payload.data());
    ZrSystemTime::getLocalTime().write(payload.data() + SAVE_TIME_OFFSET);
    ZrLittleEndian::put32(payload.data() + CHECKSUM_OFFSET, computeChecksum(payload.data()));
    ZrLittleEndian::put32(payload.data() + VERSION_OFFSET, PAYLOAD_VERSION);

    // The header: level name by difficulty, comments the play time.
    ZrRichSavedGameHeader header;
    getGameGuid(&header.mGameId);
    ZrRichSavedGameHeader::setText(header.mGameName, "KALDO");
    const int32_t difficulty = data->mMissionModeNo;
    ZrRichSavedGameHeader::setText(header.mLevelName, getDifficultyName(difficulty, sSave::mLanguage));
    const int32_t seconds = static_cast<int32_t>(static_cast<uint32_t>(data->mPlayTime));
    char comments[32];
    std::snprintf(comments, sizeof(comments), "%d:%02d:%02d", int(seconds / 3600), int((seconds % 3600) / 60),
                  int(seconds % 60));
    ZrRichSavedGameHeader::setText(header.mComments, comments);

    // The thumbnail of the next mission, when its picture exists.
    std::vector<uint8_t> thumbnail;
    if (difficulty >= 0 && difficulty < int32_t(cSaveData::DIFFICULTY_NUM)) {
        const int32_t mission = data->mMissionNo[difficulty];
        char picture[kPcSavePathSize];
        const int n = std::snprintf(picture, sizeof(picture), "%s\\nativePC\\rom_pc\\icon_pc\\%02d.png",
                                    ZrFile::getCurrentDirectory(), int(mission));
        if (mission >= 0 && mission <= 99 && n > 0 && uint32_t(n) < sizeof(picture) &&
            !pcSaveReadFile(picture, thumbnail, MAX_FILE_SIZE))
            thumbnail.clear();
    }
    header.mThumbnailSize = uint32_t(thumbnail.size());

    // The image: header, thumbnail, complemented payload.
    std::vector<uint8_t> image(FILE_BASE_SIZE + thumbnail.size(), 0);
    header.write(image.data());
    if (!thumbnail.empty()) std::memcpy(image.data() + kPcSaveHeaderSize, thumbnail.data(), thumbnail.size());
    invertPayload(payload.data());
    std::memcpy(image.data() + kPcSaveHeaderSize + thumbnail.size(), payload.data(), PAYLOAD_SIZE);

    int32_t result = 0;
    char folder[kPcSavePathSize];
    getSaveFolderPath(folder);
    uint64_t freeBytes = 0;
    int error = 0;
    const bool folderMade = createSaveFolder();
    if (sDip::isSwitchOn(151)) {
        result = -2;
    } else if (!folderMade || !ZrFile::getFreeSpace(folder, &freeBytes, &error)) {
        ZrLog::print("sPCSave::save: can't reach the save folder \"%s\": %s\n", ZrFile::getShownPath(folder).c_str(),
                     ZrFile::getErrorText(error ? error : ENOENT).c_str());
        result = -1;
    } else if (freeBytes < MIN_FREE_BYTES) {
        ZrLog::print("sPCSave::save: %llu bytes free, %llu needed\n", static_cast<unsigned long long>(freeBytes),
                     static_cast<unsigned long long>(MIN_FREE_BYTES));
        result = -2;
    } else if (sDip::isSwitchOn(150)) {
        result = -1;
    } else if ((error = ZrFile::replaceContents(slotPath, image.data(), image.size())) != 0) {
        ZrLog::print("sPCSave::save: can't write \"%s\": %s\n", ZrFile::getShownPath(slotPath).c_str(),
                     ZrFile::getErrorText(error).c_str());
        result = -1;
    } else {
        // Read back and compare.
        std::vector<uint8_t> written;
        if (!pcSaveReadFile(slotPath, written, MAX_FILE_SIZE) || written != image) {
            ZrLog::print("sPCSave::save: \"%s\" reads back other than written\n", ZrFile::getShownPath(slotPath).c_str());
            result = -1;
        }
    }
    scanSlots();
    return result;
}

// --- loading ------------------------------------------------------------------------------

const char* sPCSave::readSlot(int32_t slot, std::vector<uint8_t>& payload) {
    char path[kPcSavePathSize];
    if (!getSlotPath(path, slot)) return "slot out of range";
    std::vector<uint8_t> file;
    if (!pcSaveReadFile(path, file, MAX_FILE_SIZE)) return "can't read the file";
    ZrRichSavedGameHeader header;
    if (!header.read(file.data(), file.size())) return "shorter than its header";
    if (header.mMagic != ZrRichSavedGameHeader::MAGIC) return "not a saved-game header";
    // Header, thumbnail and payload must all lie inside the bytes read.
    const uint64_t payloadOffset = uint64_t(kPcSaveHeaderSize) + header.mThumbnailSize;
    if (payloadOffset + PAYLOAD_SIZE > file.size()) return "shorter than its thumbnail and payload";
    payload.assign(file.begin() + ptrdiff_t(payloadOffset), file.begin() + ptrdiff_t(payloadOffset + PAYLOAD_SIZE));
    invertPayload(payload.data());
    if (ZrLittleEndian::get32(payload.data() + VERSION_OFFSET) < PAYLOAD_VERSION) return "payload version below 256";
    if (ZrLittleEndian::get32(payload.data() + CHECKSUM_OFFSET) != computeChecksum(payload.data()))
        return "payload checksum differs";
    if (const char* reason = sSave::checkPayload(payload.data())) return reason;
    return nullptr;
}

void sPCSave::fillSummary(int32_t slot, const uint8_t* payload) {
    SaveSlotInfo& s = mSlot[slot];
    s.mDifficulty = pcSaveGetS32(payload + offsetof(cSaveData, mMissionModeNo));
    // `readSlot` has checked the difficulty.
    s.mMission = pcSaveGetS32(payload + offsetof(cSaveData, mMissionNo) + 4 * uint32_t(s.mDifficulty));
    s.mPlayTime = static_cast<int64_t>(ZrLittleEndian::get64(payload + offsetof(cSaveData, mPlayTime)));
    s.mSaveTime = ZrSystemTime::read(payload + SAVE_TIME_OFFSET);
    s.empty = 0;
}

void sPCSave::scanSlots() {
    (void)createSaveFolder();
    std::vector<uint8_t> payload;
    for (int32_t slot = 0; slot < SLOT_NUM; ++slot) {
        mSlot[slot].empty = 1;
        if (!readSlot(slot, payload)) fillSummary(slot, payload.data());
    }
}

int32_t sPCSave::load(int32_t slot) {
    (void)createSaveFolder();
    std::vector<uint8_t> payload;
    if (const char* reason = readSlot(slot, payload)) {
        ZrLog::print("sPCSave::load: slot %d not loaded: %s\n", int(slot), reason);
        if (slot >= 0 && slot < SLOT_NUM) mSlot[slot].empty = 1;
        return -1;
    }
    // The summary follows the file just read, so that a load needs no scan before it.
    fillSummary(slot, payload.data());
    if (mSlot[slot].mPlayTime == 0) {
        ZrLog::print("sPCSave::load: slot %d not loaded: no play time\n", int(slot));
        return -1;
    }
    sSave* data = sSave::getInstance();
    if (sDip::isSwitchOn(149) || !data) return -1;
    data->unpackPayload(payload.data());
    data->updateLoadAfter();
    if (sMediator* hub = sMediator::getInstance()) hub->setAchievementFlag(data->mAchievementFlag);
    return 0;
}

int32_t sPCSave::loadFromCommandLine(const char* path) {
    scanSlots();
    if (!path) return -1;
    // The file name alone: after the last separator, before the last dot.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    char stem[kPcSavePathSize];
    size_t n = std::strlen(name);
    if (const char* dot = std::strrchr(name, '.')) n = size_t(dot - name);
    if (n >= sizeof(stem)) return -1;
    std::memcpy(stem, name, n);
    stem[n] = 0;
    int slot = -1;
    if (std::sscanf(stem, "SavedGame%d", &slot) != 1 || slot < 0 || slot >= SLOT_NUM) return -1;
    return load(slot);
}

// --- slot choice --------------------------------------------------------------------------

int32_t sPCSave::findNewestSlot() const {
    int32_t best = -1;
    uint64_t bestTime = 0;
    for (int32_t slot = 0; slot < SLOT_NUM; ++slot) {
        if (mSlot[slot].empty) continue;
        uint64_t time = 0;
        // Only a strictly later time wins, so equal times keep the lower slot.
        if (mSlot[slot].mSaveTime.toFileTime(&time) && time > bestTime) {
            best = slot;
            bestTime = time;
        }
    }
    return best;
}

int32_t sPCSave::findFreeSlot() const {
    for (int32_t slot = 0; slot < SLOT_NUM; ++slot)
        if (mSlot[slot].empty) return slot;
    return -1;
}
