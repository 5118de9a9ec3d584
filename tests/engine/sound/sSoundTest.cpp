#include "engine/io/ZrMemoryStream.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/sSound.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

class SoundSystemTest : public cSoundTest {
protected:
    rSoundRequest* loadTable(const char* path, const std::vector<cSrqrRequest>& requests) {
        writeNative(std::string(path) + ".srqr", makeSrqr(requests, {}));
        return static_cast<rSoundRequest*>(mpSystem->getResource(&rSoundRequest::DTI, path, sResource::LOAD_SYNC));
    }
};

TEST_F(SoundSystemTest, VoicesHoldTheirTableUntilTheyStop) {
    rSoundRequest* table = loadTable("sound\\se\\test", {{1}, {2}});
    ASSERT_NE(table, nullptr);
    {
        sSound sound;
        EXPECT_EQ(sSound::getInstance(), &sound);
        EXPECT_TRUE(sound.requestSeWithoutPos(table, 1, -1, nullptr, nullptr));
        EXPECT_TRUE(sound.requestSeWithoutPos(table, 3, -1, nullptr, nullptr)); // no such request
        EXPECT_EQ(table->mRefCount, 3);                                        // both queued
        sound.move();
        EXPECT_EQ(table->mRefCount, 2); // the playing voice keeps one
        EXPECT_EQ(sound.findSe(table, 1, -1), sSound::STATE_PLAY);
        EXPECT_EQ(sound.findSe(table, 3, -1), sSound::STATE_NONE);
        sound.stopSe(table, 1, -1, false);
        sound.move();
        EXPECT_EQ(table->mRefCount, 1);
        // What is queued or playing when the system ends gives its reference back.
        EXPECT_TRUE(sound.requestSeWithoutPos(table, 2, -1, nullptr, nullptr));
        sound.move();
        EXPECT_TRUE(sound.requestSeWithoutPos(table, 1, -1, nullptr, nullptr));
        EXPECT_EQ(table->mRefCount, 3);
    }
    EXPECT_EQ(sSound::getInstance(), nullptr);
    EXPECT_EQ(table->mRefCount, 1);
    table->release();
}

TEST_F(SoundSystemTest, AFullRingOrNoFreeVoiceDropsTheRequest) {
    rSoundRequest* table = loadTable("sound\\se\\ring", {{1}});
    ASSERT_NE(table, nullptr);
    sSound sound;
    sound.setSeEntryNum(200);
    for (uint32_t i = 0; i < 200; ++i) ASSERT_TRUE(sound.requestSeWithoutPos(table, 1, i, nullptr, nullptr));
    EXPECT_FALSE(sound.requestSeWithoutPos(table, 1, 200, nullptr, nullptr));
    EXPECT_EQ(sound.mDroppedCommands, 1u);
    sound.move();
    // 128 voices: the other 72 requests find none and are dropped with their references.
    EXPECT_EQ(sound.countVoices(sSound::KIND_SE), sSound::SE_VOICE_NUM);
    EXPECT_EQ(table->mRefCount, 1 + static_cast<int32_t>(sSound::SE_VOICE_NUM));
    sound.reset();
    EXPECT_EQ(sound.countVoices(sSound::KIND_SE), 0u);
    EXPECT_EQ(table->mRefCount, 1);
    table->release();
}

TEST(SoundSystemSettingsTest, VolumesListenersAndEffectBlocks) {
    sSound sound;
    // Category volumes are clamped to 0..1.9953; NaN reads as 0.
    const struct {
        float mIn, mOut;
    } volumes[] = {{0.5f, 0.5f}, {3.0f, 1.9953f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}};
    for (const auto& v : volumes) {
        sound.setCategoryVolume(sSound::CATEGORY_BGM, v.mIn);
        EXPECT_EQ(sound.getCategoryVolume(sSound::CATEGORY_BGM), v.mOut);
    }
    sound.setCategoryVolume(7, 0.5f);
    EXPECT_EQ(sound.getCategoryVolume(7), 0.0f);

    // The listener mask never becomes empty.
    sound.setListenerEnable(0, false);
    EXPECT_TRUE(sound.isListenerEnable(0));
    sound.setListenerEnable(3, true);
    sound.setListenerEnable(0, false);
    EXPECT_FALSE(sound.isListenerEnable(0));
    ZrMatrix44 m;
    m.setRow(3, {1, 2, 3, 1});
    EXPECT_TRUE(sound.setActiveListenerMatrix(m));
    EXPECT_EQ(sound.getListenerMatrix(3).translation(), (ZrVector3{1, 2, 3}));
    EXPECT_EQ(sound.getListenerPosition(), (ZrVector3{0, 0, 0}));
    EXPECT_FALSE(sound.setListenerMatrix(m, 4));

    // Effect blocks of the wrong size or kind are refused.
    uint32_t eq[17] = {1, 8};
    EXPECT_TRUE(sound.setEffectParam(eq, sizeof(eq)));
    ASSERT_NE(sound.getLastEqBlock(8), nullptr);
    eq[1] = 9;
    EXPECT_FALSE(sound.setEffectParam(eq, sizeof(eq)));
    uint32_t reverb[18] = {0};
    EXPECT_FALSE(sound.setEffectParam(reverb, 68));
    EXPECT_TRUE(sound.setEffectParam(reverb, sizeof(reverb)));
    EXPECT_EQ(sound.getEffectBlockCount(), 2u);

    sound.setSpeakerAngle51(120.0f, 10.0f);
    EXPECT_EQ(sound.mSpeakerAngle51[0], 89.9f);
    EXPECT_EQ(sound.mSpeakerAngle51[1], 90.0f);
}

// --- EQ and reverb presets ---------------------------------------------------------------

std::vector<uint8_t> soundPresetFile(const char* magic, uint8_t version, uint16_t count, const std::vector<uint32_t>& words) {
    cByteWriter out;
    for (int i = 0; i < 4; ++i) out.u8(static_cast<uint8_t>(magic[i]));
    out.u8(version);
    out.u8(0);
    out.u16(count);
    out.u32(0xABCD);
    for (uint32_t w : words) out.u32(w);
    return out.mBytes;
}

std::vector<uint32_t> soundEqRecords(const std::vector<uint32_t>& ids) {
    std::vector<uint32_t> words;
    for (uint32_t id : ids) {
        words.push_back(id);
        for (uint32_t w = 1; w < rSoundEQ::RECORD_WORDS; ++w) words.push_back(id * 100 + w);
    }
    return words;
}

template <class T>
bool soundLoadPreset(T& resource, std::vector<uint8_t> bytes) {
    resource.setPath("sound\\se\\preset");
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    return resource.load(&stream);
}

TEST(SoundPresetTest, PresetsAreFoundByIdAndPosition) {
    rSoundEQ eq;
    ASSERT_TRUE(soundLoadPreset(eq, soundPresetFile("EQUR", 1, 4, soundEqRecords({3, 7, 3, 0xFFFFFFFF}))));
    EXPECT_EQ(eq.getPresetNum(), 4u);
    EXPECT_EQ(eq.getHeader().mReservedWord, 0xABCDu);
    ASSERT_NE(eq.findPreset(3), nullptr);
    EXPECT_EQ(eq.findPreset(3), eq.getPreset(2)); // the later of two with one id
    EXPECT_EQ(eq.findPreset(7)->mCategory, 701u);
    EXPECT_EQ(eq.findPreset(5), nullptr);
    EXPECT_EQ(eq.findPreset(0xFFFFFFFF), nullptr);
    EXPECT_EQ(eq.getPreset(4), nullptr);
    uint32_t word;
    std::memcpy(&word, &eq.getPreset(1)->mValue[11], 4);
    EXPECT_EQ(word, 716u);

    // No presets: loads, nothing found.
    rSoundReverb reverb;
    ASSERT_TRUE(soundLoadPreset(reverb, soundPresetFile("REVR", 1, 0, {})));
    EXPECT_EQ(reverb.findPreset(0), nullptr);
    EXPECT_EQ(reverb.getPreset(0), nullptr);
    std::vector<uint32_t> words;
    for (uint32_t w = 0; w < rSoundReverb::RECORD_WORDS; ++w) words.push_back(w == 0 ? 0x12345 : w);
    ASSERT_TRUE(soundLoadPreset(reverb, soundPresetFile("REVR", 1, 1, words)));
    // Ids too large for the index are still found.
    ASSERT_NE(reverb.findPreset(0x12345), nullptr);
    EXPECT_EQ(reverb.findPreset(0x12345)->mParam[0], 2u);
    EXPECT_EQ(reverb.findPreset(0x12345)->mParam[13], 15u);
}

TEST(SoundPresetTest, BrokenFilesFailWithAMessageAndKeepThePresets) {
    const std::vector<uint32_t> one = soundEqRecords({1});
    const struct {
        const char* mName;
        std::vector<uint8_t> mBytes;
        const char* mMessage;
    } cases[] = {
        {"empty", {}, "リソースファイルのサイズが合いません"},
        {"shorter than the header", {'E', 'Q', 'U', 'R', 1}, "ends before its header"},
        {"another magic", soundPresetFile("REVR", 1, 1, one), "マジックが一致しません"},
        {"version 2", soundPresetFile("EQUR", 2, 1, one), "バージョンが一致しません"},
        {"more presets than the file holds", soundPresetFile("EQUR", 1, 2, one), "preset count runs past"},
        {"65535 presets in a small file", soundPresetFile("EQUR", 1, 0xFFFF, one), "preset count runs past"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        rSoundEQ eq;
        ASSERT_TRUE(soundLoadPreset(eq, soundPresetFile("EQUR", 1, 1, one)));
        ZrLogCapture log;
        EXPECT_FALSE(soundLoadPreset(eq, c.mBytes));
        ASSERT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
        EXPECT_NE(log.lines(ZrLog::CHANNEL_ERROR)[0].find(c.mMessage), std::string::npos) << log.lines(ZrLog::CHANNEL_ERROR)[0];
        EXPECT_NE(log.lines(ZrLog::CHANNEL_ERROR)[0].find("rSoundEQ"), std::string::npos);
        EXPECT_NE(eq.findPreset(1), nullptr);
    }
}

} // namespace
