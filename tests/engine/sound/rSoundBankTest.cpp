#include "tests/engine/sound/SoundTestFiles.h"

#include "engine/io/ZrMemoryStream.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundRandom.h"
#include "engine/sound/rSoundSource.h"

#include <gtest/gtest.h>

#include <cstring>

using rSoundBankTest = cSoundTest;

namespace {
const uint32_t ADPCM = rSoundSourceMSADPCM::DTI.getId();
}

TEST_F(rSoundBankTest, LoadsWavesIntoMemoryAndReleasesThemOnClear) {
    ZrLogCapture log; // the bank's archives are absent
    writeNative("se\\bank\\w0.xsew", makeXsew(30, 0, 0));
    writeNative("se\\bank\\w1.xsew", makeXsew(50, 0, 0));
    writeNative("se\\b.sbkr", makeSbkr({{7, 0, 2}, {9, 2, 1}},
                                       {{"se\\bank\\w0", ADPCM, 0x11}, {"se\\bank\\w1", ADPCM, 0x22}, {"se\\bank\\gone", ADPCM, 0x33}},
                                       {{4, 0.5f}, {6, 0.25f}}));
    auto* bank = static_cast<rSoundBank*>(mpSystem->getResource(&rSoundBank::DTI, "se\\b", sResource::LOAD_SYNC));
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(bank->mWaveNum, 3u);

    // Entries lead to their runs of waves.
    rSoundBank::Entry* e = bank->findEntry(9);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getWaveNum(), 1u);
    EXPECT_EQ(bank->getWaveIndex(e->mpWave), 2u);
    EXPECT_EQ(bank->findEntry(7)->mpWave, bank->getWave(0));
    EXPECT_EQ(bank->findEntry(8), nullptr);
    // Loaded waves are in memory; a missing one stays with no source.
    for (uint32_t i = 0; i < 2; ++i) {
        rSoundBank::Wave* w = bank->getWave(i);
        ASSERT_NE(w->mpSource, nullptr);
        EXPECT_NE(w->mpSource->getMemoryData(), nullptr);
        EXPECT_EQ(w->mTypeId, ADPCM);
        EXPECT_EQ(w->mParam[0], i == 0 ? 0x11 : 0x22);
        EXPECT_EQ(w->mParam[75], i == 0 ? 0x11 : 0x22);
    }
    EXPECT_EQ(bank->getWave(2)->mpSource, nullptr);
    ASSERT_NE(bank->findPreset(6), nullptr);
    EXPECT_EQ(bank->findPreset(6)->mVolume, 0.25f);
    EXPECT_EQ(bank->findPreset(6)->mPitch, -100);
    EXPECT_EQ(bank->findPreset(5), nullptr);

    EXPECT_TRUE(isLoaded(&rSoundSourceMSADPCM::DTI, "se\\bank\\w0"));
    bank->release();
    EXPECT_FALSE(isLoaded(&rSoundSourceMSADPCM::DTI, "se\\bank\\w0"));
    EXPECT_FALSE(isLoaded(&rSoundSourceMSADPCM::DTI, "se\\bank\\w1"));
}

TEST_F(rSoundBankTest, BrokenBanksFailTheirLoad) {
    ZrLogCapture log;
    const std::vector<cSbkrWave> waves = {{"", 0, 0}};
    struct Case {
        const char* mName;
        std::vector<uint8_t> mFile;
        const char* mMessage; ///< null: fails silently
    };
    std::vector<uint8_t> cutWave = makeSbkr({}, waves, {});
    cutWave.resize(cutWave.size() - 1);
    std::vector<uint8_t> hugeCount = makeSbkr({}, waves, {});
    hugeCount[12] = 0xFF;
    hugeCount[13] = 0xFF;
    hugeCount[14] = 0xFF;
    // Long enough for the least every count needs, yet the path takes three bytes of it.
    std::vector<uint8_t> cutPreset = makeSbkr({}, {{"abc", 0, 0}}, {{1, 1.0f}});
    cutPreset.resize(cutPreset.size() - 3);
    const Case cases[] = {
        {"version", makeSbkr({}, waves, {}, 3), nullptr},
        {"magic", std::vector<uint8_t>(40, 'x'), nullptr},
        {"run", makeSbkr({{1, 0, 2}}, waves, {}), "rSoundBank::load : entry waves beyond the wave table. se\\run.sbkr\n"},
        {"cut", cutWave, "rSoundBank::load : counts beyond the file. se\\cut.sbkr\n"},
        {"huge", hugeCount, "rSoundBank::load : counts beyond the file. se\\huge.sbkr\n"},
        {"preset", cutPreset, "rSoundBank::load : presets cut short. se\\preset.sbkr\n"},
    };
    for (const Case& c : cases) {
        log.clear();
        const std::string path = std::string("se\\") + c.mName;
        writeNative(path + ".sbkr", c.mFile);
        EXPECT_EQ(mpSystem->getResource(&rSoundBank::DTI, path.c_str(), sResource::LOAD_SYNC), nullptr) << c.mName;
        if (c.mMessage) EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, c.mMessage)) << c.mName;
        else EXPECT_FALSE(log.contains(ZrLog::CHANNEL_ERROR, "rSoundBank::load")) << c.mName;
    }
}

TEST_F(rSoundBankTest, ASourceThatCannotComeIntoMemoryFailsTheBank) {
    ZrLogCapture log;
    // The source loads while its file is whole; the bank's preparation then reads it short.
    writeNative("se\\w.xsew", makeXsew(30, 0, 0));
    rSoundSource* held = rSoundSource::loadLocalized(&rSoundSourceMSADPCM::DTI, "se\\w", sResource::LOAD_SYNC);
    ASSERT_NE(held, nullptr);
    std::vector<uint8_t> cut = makeXsew(30, 0, 0);
    cut.resize(cut.size() - 8);
    writeNative("se\\w.xsew", cut);
    writeNative("se\\b.sbkr", makeSbkr({{1, 0, 1}}, {{"se\\w", ADPCM, 0}}, {}));
    EXPECT_EQ(mpSystem->getResource(&rSoundBank::DTI, "se\\b", sResource::LOAD_SYNC), nullptr);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "rSoundSource::prepareToBuffer : Failed.\n"));
    // The failed bank gave its reference back.
    EXPECT_EQ(held->mRefCount, 1);
    held->release();
}

TEST(rSoundRandomFile, RecordsLoadSaveAndCheckTheirCount) {
    std::vector<uint8_t> file = makeSrd({{5, 11, -1}, {8, 12, 7}, {5, 13, -1}});
    rSoundRandom table;
    ZrMemoryStream in(file.data(), static_cast<uint32_t>(file.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(table.load(&in));
    ASSERT_EQ(table.getRecordNum(), 3u);
    // The first of two records with one number wins.
    ASSERT_NE(table.findRecord(5), nullptr);
    EXPECT_EQ(table.findRecord(5)->mCandidate[0].mRandomReqNo, 11u);
    EXPECT_EQ(table.findRecord(8)->mPrevious, 7);
    EXPECT_EQ(table.findRecord(8)->mIsSimpleRandomMode, 1);
    EXPECT_EQ(table.findRecord(9), nullptr);

    // Saved as it stands, the previous pick included.
    table.findRecord(5)->mPrevious = 12;
    ZrMemoryStream out(4096, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    ASSERT_TRUE(table.save(&out));
    std::vector<uint8_t> expected = makeSrd({{5, 11, 12}, {8, 12, 7}, {5, 13, -1}});
    ASSERT_EQ(out.tell(), expected.size());
    EXPECT_EQ(std::memcmp(out.getBuffer(), expected.data(), expected.size()), 0);

    // A count the file does not hold, and a wrong version, fail and keep nothing.
    file[8] = 4;
    ZrMemoryStream bad(file.data(), static_cast<uint32_t>(file.size()), ZrMemoryStream::MODE_READ);
    EXPECT_FALSE(table.load(&bad));
    EXPECT_EQ(table.getRecordNum(), 0u);
    file[8] = 3;
    file[4] = 3;
    ZrMemoryStream version(file.data(), static_cast<uint32_t>(file.size()), ZrMemoryStream::MODE_READ);
    EXPECT_FALSE(table.load(&version));

    // No records: nothing written.
    ZrMemoryStream empty(64, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    EXPECT_TRUE(table.save(&empty));
    EXPECT_EQ(empty.tell(), 0u);
}
