#include "game/main/save/sPCSave.h"

#include "engine/io/ZrFile.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/save/PlayTimeCounter.h"
#include "game/main/save/sSave.h"
#include "platform/core/ZrLittleEndian.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

uint64_t pcSaveTestFreeBytes = 1u << 30;

bool pcSaveTestFreeSpace(const char*, uint64_t* bytes, int*) {
    *bytes = pcSaveTestFreeBytes;
    return true;
}

std::vector<uint8_t> pcSaveTestRead(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void pcSaveTestWrite(const fs::path& p, const std::vector<uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

/// A fresh save folder, configuration folder and working folder for every test, with the
/// save data, the save files and the hub alive.
class sPCSaveTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        keepEnv("XDG_DATA_HOME", (mDir / "data").string());
        keepEnv("XDG_CONFIG_HOME", (mDir / "config").string());
        mWorkDir = ZrFile::getCurrentDirectory();
        fs::create_directories(mDir / "work");
        ASSERT_TRUE(ZrFile::setCurrentDirectory(ZrFile::fromHostPath((mDir / "work").c_str()).c_str()));
        pcSaveTestFreeBytes = 1u << 30;
        ZrFile::setFreeSpaceQuery(&pcSaveTestFreeSpace);
        mSave.mpPlayTime->setSeconds(3725);
    }
    void TearDown() override {
        ZrFile::setFreeSpaceQuery(nullptr);
        (void)ZrFile::setCurrentDirectory(mWorkDir.c_str());
        for (const auto& [name, value] : mKeptEnv) {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        ZrTempDirTest::TearDown();
    }
    void keepEnv(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        mKeptEnv.push_back({name, {old != nullptr, old ? old : ""}});
        setenv(name.c_str(), value.c_str(), 1);
    }
    fs::path slotFile(int slot) const {
        char name[64];
        std::snprintf(name, sizeof(name), "SavedGame%02d.KaldoVantor", slot);
        return mDir / "data" / "TARNWICK" / "KALDOVANTOR" / name;
    }
    std::vector<uint8_t> packed() const {
        std::vector<uint8_t> p(sSave::PAYLOAD_SIZE, 0);
        mSave.packPayload(p.data());
        return p;
    }
    /// Rewrites slot `slot`'s payload through `edit`; the checksum is made to fit again
    /// unless `keepChecksum`.
    void editPayload(int slot, const std::function<void(uint8_t*)>& edit, bool keepChecksum = false) {
        std::vector<uint8_t> file = pcSaveTestRead(slotFile(slot));
        ASSERT_GE(file.size(), sPCSave::FILE_BASE_SIZE);
        uint8_t* payload = file.data() + 8232 + ZrLittleEndian::get32(file.data() + 20);
        sPCSave::invertPayload(payload);
        edit(payload);
        if (!keepChecksum)
            ZrLittleEndian::put32(payload + sPCSave::CHECKSUM_OFFSET, sPCSave::computeChecksum(payload));
        sPCSave::invertPayload(payload);
        pcSaveTestWrite(slotFile(slot), file);
    }

    ZrLogCapture mLog;
    sMediator mHub;
    sSave mSave;
    sPCSave mFiles;
    std::string mWorkDir;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> mKeptEnv;
};

TEST(sPCSaveFormatTest, PayloadBytesAreComplementedButForZeroAndAllOnes) {
    std::vector<uint8_t> buffer(sPCSave::PAYLOAD_SIZE, 0);
    buffer[0] = 0x00;
    buffer[1] = 0xFF;
    buffer[2] = 0x01;
    buffer[3] = 0xFE;
    buffer[sPCSave::PAYLOAD_SIZE - 1] = 0x5A;
    sPCSave::invertPayload(buffer.data());
    EXPECT_EQ(buffer[0], 0x00);
    EXPECT_EQ(buffer[1], 0xFF);
    EXPECT_EQ(buffer[2], 0xFE);
    EXPECT_EQ(buffer[3], 0x01);
    EXPECT_EQ(buffer[sPCSave::PAYLOAD_SIZE - 1], 0xA5);
    sPCSave::invertPayload(buffer.data());
    EXPECT_EQ(buffer[2], 0x01);
    EXPECT_EQ(buffer[3], 0xFE);

    // The checksum covers bytes 0 to 12,927 only.
    std::vector<uint8_t> p(sPCSave::PAYLOAD_SIZE, 0xFF);
    EXPECT_EQ(sPCSave::computeChecksum(p.data()), 12928u * 255u);
    EXPECT_STREQ(sPCSave::getDifficultyName(4, 1), "QUIET MOON HERALD");
    EXPECT_STREQ(sPCSave::getDifficultyName(7, 1), "");
    EXPECT_STREQ(sPCSave::getLoadFailedText(2), "Laden fehlgeschlagen.");
    EXPECT_STREQ(sPCSave::getLoadFailedText(9), "Load failed.");
    ZrGuid g;
    EXPECT_NE(sPCSave::getGameGuid(&g)->Data1, 0u);
}

TEST_F(sPCSaveTest, ASlotIsHeaderThumbnailAndComplementedPayload) {
    // Without a picture the payload follows the header.
    ASSERT_EQ(mFiles.save(3, 0), 0);
    std::vector<uint8_t> file = pcSaveTestRead(slotFile(3));
    ASSERT_EQ(file.size(), 21184u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RGMH");
    EXPECT_EQ(ZrLittleEndian::get32(file.data() + 20), 0u);

    // A 1,000-byte picture of the next mission (difficulty 1, mission 4) goes in between.
    mSave.mMissionNo[1] = 4;
    std::vector<uint8_t> picture(1000);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 7);
    pcSaveTestWrite(mDir / "work" / "nativePC" / "rom_pc" / "icon_pc" / "04.png", picture);
    ASSERT_EQ(mFiles.save(3, 0), 0);
    file = pcSaveTestRead(slotFile(3));
    ASSERT_EQ(file.size(), 22184u);
    EXPECT_EQ(ZrLittleEndian::get32(file.data() + 20), 1000u);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), file.begin() + 8232));
    std::vector<uint8_t> payload(file.begin() + 9232, file.end());
    sPCSave::invertPayload(payload.data());
    EXPECT_EQ(ZrLittleEndian::get32(payload.data() + sPCSave::VERSION_OFFSET), 256u);
    EXPECT_EQ(ZrLittleEndian::get32(payload.data() + sPCSave::CHECKSUM_OFFSET), sPCSave::computeChecksum(payload.data()));
    EXPECT_TRUE(std::equal(payload.begin(), payload.begin() + 12928, packed().begin()));

    // Texts: the title, the difficulty's name, the play time.
    auto text = [&](size_t offset) {
        std::string s;
        for (size_t i = offset; file[i] || file[i + 1]; i += 2) s += char(file[i]);
        return s;
    };
    EXPECT_EQ(text(40), "KALDO");
    EXPECT_EQ(text(2088), "");
    EXPECT_EQ(text(4136), "DAEMAR HUNTER");
    EXPECT_EQ(text(6184), "1:02:05");

    // The summary follows the file.
    EXPECT_FALSE(mFiles.mSlot[3].empty);
    EXPECT_EQ(mFiles.mSlot[3].mDifficulty, 1);
    EXPECT_EQ(mFiles.mSlot[3].mMission, 4);
    EXPECT_EQ(mFiles.mSlot[3].mPlayTime, 3725);
    EXPECT_EQ(mFiles.findFreeSlot(), 0);
    EXPECT_EQ(mFiles.findNewestSlot(), 3);
}

TEST_F(sPCSaveTest, TooLittleSpaceKeepsTheOldFile) {
    ASSERT_EQ(mFiles.save(5, 0), 0);
    const std::vector<uint8_t> before = pcSaveTestRead(slotFile(5));
    mSave.mRedOrbCnt = 999;
    mHub.setOrbCount(999);
    pcSaveTestFreeBytes = 204799;
    EXPECT_EQ(mFiles.save(5, 0), -2);
    EXPECT_EQ(pcSaveTestRead(slotFile(5)), before);
    EXPECT_TRUE(mLog.contains(ZrLog::CHANNEL_ERROR, "204799 bytes free"));
    pcSaveTestFreeBytes = 204800;
    EXPECT_EQ(mFiles.save(5, 0), 0);
    EXPECT_NE(pcSaveTestRead(slotFile(5)), before);

    // Debug switch 151 acts as a full disk, 150 as a failed write.
    sDip dip;
    dip.mData.mDipSw[151] = true;
    EXPECT_EQ(mFiles.save(6, 0), -2);
    dip.mData.mDipSw[151] = false;
    dip.mData.mDipSw[150] = true;
    EXPECT_EQ(mFiles.save(6, 0), -1);
    EXPECT_FALSE(fs::exists(slotFile(6)));
}

TEST_F(sPCSaveTest, AFailedWriteLeavesTheOldFileWhole) {
    ASSERT_EQ(mFiles.save(2, 0), 0);
    const std::vector<uint8_t> before = pcSaveTestRead(slotFile(2));
    // The file beside the slot cannot be made: a folder holds its name.
    fs::path beside = slotFile(2);
    beside.replace_filename("SavedGame02.KaldoVanto~");
    fs::create_directory(beside);
    mSave.mRedOrbCnt = 5;
    EXPECT_EQ(mFiles.save(2, 0), -1);
    EXPECT_EQ(pcSaveTestRead(slotFile(2)), before);
    EXPECT_EQ(mFiles.load(2), 0);

    // Slots past the table are refused.
    EXPECT_EQ(mFiles.save(16, 0), -1);
    EXPECT_EQ(mFiles.save(-1, 0), -1);
    EXPECT_EQ(mFiles.load(16), -1);
}

TEST_F(sPCSaveTest, SlotZeroLoadsBackToTheSameSaveData) {
    mSave.mRedOrbCnt = 4321;
    mHub.setOrbCount(4321);
    mSave.setClearMission(7, 2, 1);
    mSave.mCharKaedric.mExtra[3] = 9;
    mSave.mAchievementFlag = 0x20000000005ull;
    mSave.mBlueOrbBuyCnt = 2;
    // What loading recomputes is set as loading leaves it, so the round trip is exact.
    for (auto& pair : mSave.mCameraOption) {
        pair[0] = 2;
        pair[1] = 4;
    }
    mSave.mCameraOption[1][1] = 6;
    mSave.mPlHpMax = 8000.0f;
    ASSERT_EQ(mFiles.save(0, 0), 0);
    const std::vector<uint8_t> saved = packed();

    mSave.resetToNewGame();
    mSave.mRedOrbCnt = 0;
    mSave.mCameraOption[1][1] = 0;
    ASSERT_EQ(mFiles.load(0), 0);
    EXPECT_EQ(packed(), saved);
    EXPECT_EQ(mSave.mpPlayTime->getTotalSeconds(), 3725);
    EXPECT_EQ(mHub.mOrbCount, 4321);
    EXPECT_EQ(mHub.getAchievementFlag(), 0x20000000005ull);

    // The title screen's use of slot 0.
    EXPECT_TRUE(mSave.hasFirstSlotSave());
    EXPECT_EQ(mSave.loadFirstSlot(), 0);

    // Saved with no play time: the slot is listed but does not load, and the data stays.
    mSave.mpPlayTime->setSeconds(0);
    ASSERT_EQ(mFiles.save(0, 0), 0);
    EXPECT_FALSE(mFiles.mSlot[0].empty);
    mSave.mRedOrbCnt = 17;
    EXPECT_EQ(mFiles.load(0), -1);
    EXPECT_EQ(mSave.mRedOrbCnt, 17);
}

TEST_F(sPCSaveTest, NewestSlotPrefersTheLaterTimeAndTheLowerSlotOfEqualTimes) {
    ASSERT_EQ(mFiles.save(2, 0), 0);
    fs::copy_file(slotFile(2), slotFile(5));
    fs::copy_file(slotFile(2), slotFile(9));
    // Slot 9 a year earlier; slots 2 and 5 saved at the same moment. The save time lies
    // outside the checksum.
    editPayload(9, [](uint8_t* p) {
        const uint16_t year = ZrLittleEndian::get16(p + sPCSave::SAVE_TIME_OFFSET);
        ZrLittleEndian::put16(p + sPCSave::SAVE_TIME_OFFSET, uint16_t(year - 1));
    }, true);
    mFiles.scanSlots();
    EXPECT_EQ(mFiles.findNewestSlot(), 2);
    editPayload(9, [](uint8_t* p) { ZrLittleEndian::put16(p + sPCSave::SAVE_TIME_OFFSET, 9999); }, true);
    mFiles.scanSlots();
    EXPECT_EQ(mFiles.findNewestSlot(), 9);
    // A time that is no date is passed over.
    editPayload(9, [](uint8_t* p) { ZrLittleEndian::put16(p + sPCSave::SAVE_TIME_OFFSET + 2, 13); }, true);
    mFiles.scanSlots();
    EXPECT_EQ(mFiles.findNewestSlot(), 2);

    for (int slot = 0; slot < sPCSave::SLOT_NUM; ++slot) ASSERT_EQ(mFiles.save(slot, 0), 0);
    EXPECT_EQ(mFiles.findFreeSlot(), -1);
    fs::remove(slotFile(15));
    mFiles.scanSlots();
    EXPECT_EQ(mFiles.findFreeSlot(), 15);

    // The reset clears every summary.
    mFiles.mScreenWord = 3;
    mFiles.clear();
    EXPECT_EQ(mFiles.mScreenWord, 0u);
    EXPECT_EQ(mFiles.mSlot[2].mPlayTime, 0);
    EXPECT_EQ(mFiles.findNewestSlot(), -1);
}

TEST_F(sPCSaveTest, TheCommandLineNamesASlotByItsFileName) {
    ASSERT_EQ(mFiles.save(7, 0), 0);
    mSave.mRedOrbCnt = 99;
    const struct {
        const char* path;
        int32_t result;
    } cases[] = {
        {"SavedGame16.KaldoVantor", -1},
        {"C:\\Users\\someone\\SavedGame16.KaldoVantor", -1},
        {"/anywhere/else/SavedGame7", 0},
        {"D:\\Saves\\SavedGame07.bak", 0},
        {"SavedGame7.other.ext", 0}, // only the last extension goes: "SavedGame7.other"
        {"SavedGame3.KaldoVantor", -1}, // slot 3 holds no file
        {"SavedGame-1", -1},
        {"Saved7", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(mFiles.loadFromCommandLine(c.path), c.result) << c.path;
    EXPECT_EQ(mFiles.loadFromCommandLine(nullptr), -1);
}

TEST_F(sPCSaveTest, DamagedFilesGiveMinusOneAndLeaveTheDataAlone) {
    mHub.setOrbCount(2468);
    ASSERT_EQ(mFiles.save(4, 0), 0);
    const std::vector<uint8_t> good = pcSaveTestRead(slotFile(4));
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    const Damage damages[] = {
        {"empty", [](std::vector<uint8_t>& f) { f.clear(); }},
        {"header only", [](std::vector<uint8_t>& f) { f.resize(8232); }},
        {"one byte short", [](std::vector<uint8_t>& f) { f.pop_back(); }},
        {"thumbnail past the end", [](std::vector<uint8_t>& f) { ZrLittleEndian::put32(f.data() + 20, 1); }},
        {"huge thumbnail", [](std::vector<uint8_t>& f) { ZrLittleEndian::put32(f.data() + 20, 0xFFFFFFFFu); }},
        {"no magic", [](std::vector<uint8_t>& f) { f[0] = 'X'; }},
        {"checksum", [](std::vector<uint8_t>& f) { f[8232 + 100] ^= 0x10; }},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> file = good;
        d.apply(file);
        pcSaveTestWrite(slotFile(4), file);
        mSave.mRedOrbCnt = 31;
        EXPECT_EQ(mFiles.load(4), -1) << d.what;
        EXPECT_EQ(mSave.mRedOrbCnt, 31) << d.what;
        mFiles.scanSlots();
        EXPECT_TRUE(mFiles.mSlot[4].empty) << d.what;
    }

    // Fields a reader would index with, and the version, checked with a fitting checksum.
    const struct {
        const char* what;
        size_t offset;
        uint32_t value;
    } fields[] = {{"difficulty 7", 120, 7},
                  {"difficulty -1", 120, 0xFFFFFFFFu},
                  {"campaign character 5", 124, 5},
                  {"version 255", sPCSave::VERSION_OFFSET, 255}};
    for (const auto& f : fields) {
        pcSaveTestWrite(slotFile(4), good);
        editPayload(4, [&](uint8_t* p) {
            if (f.offset == 124)
                p[124] = uint8_t(f.value);
            else
                ZrLittleEndian::put32(p + f.offset, f.value);
        });
        mSave.mRedOrbCnt = 31;
        EXPECT_EQ(mFiles.load(4), -1) << f.what;
        EXPECT_EQ(mSave.mRedOrbCnt, 31) << f.what;
        EXPECT_TRUE(mLog.contains(ZrLog::CHANNEL_ERROR, "slot 4 not loaded")) << f.what;
    }

    // A thumbnail that the header counts and the file holds is stepped over.
    std::vector<uint8_t> longer = good;
    longer.insert(longer.begin() + 8232, 16, 0xAB);
    ZrLittleEndian::put32(longer.data() + 20, 16);
    pcSaveTestWrite(slotFile(4), longer);
    EXPECT_EQ(mFiles.load(4), 0);
    EXPECT_EQ(mSave.mRedOrbCnt, 2468);
}

TEST_F(sPCSaveTest, FoldersLieUnderTheXdgHomes) {
    char path[ZrFile::MAX_PATH_LENGTH + 1];
    sPCSave::getAppDataFolderPath(path);
    EXPECT_EQ(std::string(path), ZrFile::fromHostPath((mDir / "config" / "TARNWICK").c_str()) + "\\KALDOVANTOR");
    EXPECT_FALSE(fs::exists(mDir / "config" / "TARNWICK"));
    EXPECT_TRUE(sPCSave::createAppDataFolder());
    EXPECT_TRUE(fs::is_directory(mDir / "config" / "TARNWICK" / "KALDOVANTOR"));
    EXPECT_TRUE(sPCSave::createSaveFolder());
    EXPECT_TRUE(fs::is_directory(mDir / "data" / "TARNWICK" / "KALDOVANTOR"));
    sPCSave::getAppDataFolderPath(nullptr);
    EXPECT_TRUE(sPCSave::getSlotPath(path, 3));
    EXPECT_NE(std::string(path).find("\\SavedGame03.KaldoVantor"), std::string::npos);

    // The load-failure text goes to the log when no window shows it.
    sSave::mLanguage = 3;
    mFiles.showLoadFailed();
    EXPECT_TRUE(mLog.contains(ZrLog::CHANNEL_ERROR, "Échec du chargement."));
    sSave::mLanguage = 1;
}

} // namespace
