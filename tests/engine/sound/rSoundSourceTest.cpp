#include "tests/engine/sound/SoundTestFiles.h"

#include "engine/io/ZrMemoryStream.h"
#include "engine/sound/rSoundSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using rSoundSourceTest = cSoundTest;

TEST(rSoundSourceNames, FolderSuffixAndRemovalWorkInNameBuffers) {
    struct Case {
        const char* mSuffix;
        const char* mPath;
        const char* mExpected;
    };
    const std::string fits(58, 'x');  // 58 + 4 + 1 < 64
    const std::string full(59, 'x');  // 59 + 4 + 1 = 64: no room
    const std::string fitsExpected = "_jpn\\" + fits;
    const Case cases[] = {
        {"_jpn", "a\\b\\c", "a\\b_jpn\\c"},
        {"_jpn", "sound\\demo\\source\\v01", "sound\\demo\\source_jpn\\v01"},
        {"_jpn", "plain", "_jpn\\plain"},
        {"\\arc_jpn", "rom_pc\\se\\bank", "rom_pc\\se\\arc_jpn\\bank"},
        {"_jpn", fits.c_str(), fitsExpected.c_str()},
        {"_jpn", full.c_str(), ""},
    };
    for (const Case& c : cases) {
        char out[rSoundSource::NAME_SIZE];
        std::memset(out, '?', sizeof(out));
        rSoundSource::insertFolderSuffix(out, sizeof(out), c.mSuffix, c.mPath);
        EXPECT_STREQ(out, c.mExpected) << c.mPath;
    }
    char out[rSoundSource::NAME_SIZE];
    rSoundSource::removeFromPath(out, sizeof(out), "_jpn", "a\\source_jpn\\b_jpn");
    EXPECT_STREQ(out, "a\\source\\b_jpn");
    rSoundSource::removeFromPath(out, sizeof(out), "_jpn", "a\\b");
    EXPECT_STREQ(out, "a\\b");
    const std::string longer(80, 'y');
    rSoundSource::removeFromPath(out, sizeof(out), "_jpn", longer.c_str());
    EXPECT_EQ(std::strlen(out), 63u);
}

TEST_F(rSoundSourceTest, LocalizedLoadPrefersTheVoiceLanguageVariant) {
    writeNative("sound\\demo\\source\\v01.xsew", makeXsew(16, 0, 0));
    writeNative("sound\\demo\\source_jpn\\v01.xsew", makeXsew(24, 0, 0));
    writeNative("sound\\demo\\source\\v02.xsew", makeXsew(16, 0, 0));
    writeNative("sound\\demo\\source_jpn\\v03.xsew", makeXsew(24, 0, 0));
    struct Case {
        uint32_t mLanguage;
        const char* mRequest;
        const char* mLoaded; ///< null: nothing loads
    };
    const Case cases[] = {
        {0, "sound\\demo\\source\\v01", "sound\\demo\\source_jpn\\v01"},
        {0, "sound\\demo\\source\\v02", "sound\\demo\\source\\v02"}, // no variant: the name itself
        {0, "sound\\demo\\source_jpn\\v01", "sound\\demo\\source_jpn\\v01"},
        {1, "sound\\demo\\source_jpn\\v01", "sound\\demo\\source\\v01"},
        {1, "sound\\demo\\source_jpn\\v03", "sound\\demo\\source_jpn\\v03"},
        {1, "sound\\demo\\source\\v01", "sound\\demo\\source\\v01"},
        {0, "", nullptr},
        {1, "sound\\demo\\source\\missing", nullptr},
    };
    ZrLogCapture log;
    for (const Case& c : cases) {
        rSoundSource::sVoiceLanguage = c.mLanguage;
        rSoundSource* s = rSoundSource::loadLocalized(&rSoundSourceMSADPCM::DTI, c.mRequest, sResource::LOAD_SYNC);
        if (!c.mLoaded) {
            EXPECT_EQ(s, nullptr) << c.mRequest;
            continue;
        }
        ASSERT_NE(s, nullptr) << c.mRequest;
        EXPECT_STREQ(s->getPath(), c.mLoaded) << c.mLanguage << " " << c.mRequest;
        s->release();
    }
    // Only a concrete source class may be asked for.
    EXPECT_EQ(rSoundSource::loadLocalized(&rSoundSource::DTI, "sound\\demo\\source\\v02", sResource::LOAD_SYNC), nullptr);
    EXPECT_EQ(rSoundSource::loadLocalized(&sResource::DTI, "sound\\demo\\source\\v02", sResource::LOAD_SYNC), nullptr);
}

TEST_F(rSoundSourceTest, AdpcmHeaderGivesFormatAndLoop) {
    struct Case {
        uint32_t mLoopStart, mLoopEnd;
        uint32_t mExpectedStart, mExpectedEnd;
    };
    const Case cases[] = {{0, 0, 0, 0}, {100, 999, 100, 1000}};
    for (const Case& c : cases) {
        writeNative("se\\w.xsew", makeXsew(40, c.mLoopStart, c.mLoopEnd, 1, 50, 1));
        auto* s = static_cast<rSoundSourceMSADPCM*>(
            mpSystem->getResource(&rSoundSourceMSADPCM::DTI, "se\\w", sResource::LOAD_SYNC));
        ASSERT_NE(s, nullptr);
        const rSoundSource::FormatInfo* f = s->getFormatInfo();
        EXPECT_EQ(f->mLoopStart, c.mExpectedStart);
        EXPECT_EQ(f->mLoopEnd, c.mExpectedEnd);
        EXPECT_EQ(f->mChannels, 1u);
        EXPECT_EQ(f->mBitPerSample, 16u);
        EXPECT_EQ(f->mFormat, uint32_t(rSoundSource::FORMAT_MSADPCM));
        // A 50-byte format chunk: the data chunk follows it at 20 + 50 + 8.
        EXPECT_EQ(s->getDataOffset(), 78u);
        EXPECT_EQ(f->mPayloadSize, 40u);
        EXPECT_EQ(f->mDataSize, static_cast<uint32_t>(makeXsew(40, 0, 0, 1, 50, 1).size()));
        EXPECT_EQ(s->mVersion, 1u);
        EXPECT_EQ(s->mTime[0] | (s->mTime[1] << 8), 2026);
        // Loaded from its file, it stays on disk and closed.
        EXPECT_EQ(s->getMemoryData(), nullptr);
        EXPECT_EQ(s->getOpenCount(), 0);
        s->release();
    }
    ZrLogCapture log;
    writeNative("se\\v2.xsew", makeXsew(40, 0, 0, 2));
    EXPECT_EQ(mpSystem->getResource(&rSoundSourceMSADPCM::DTI, "se\\v2", sResource::LOAD_SYNC), nullptr);
    std::vector<uint8_t> cut = makeXsew(40, 0, 0);
    cut.resize(cut.size() - 3);
    writeNative("se\\cut.xsew", cut);
    EXPECT_EQ(mpSystem->getResource(&rSoundSourceMSADPCM::DTI, "se\\cut", sResource::LOAD_SYNC), nullptr);
}

TEST_F(rSoundSourceTest, PrepareToBufferBringsAFileBackedSourceIntoMemory) {
    const std::vector<uint8_t> file = makeXsew(300, 0, 0);
    writeNative("se\\p.xsew", file);
    auto* s = static_cast<rSoundSource*>(mpSystem->getResource(&rSoundSourceMSADPCM::DTI, "se\\p", sResource::LOAD_SYNC));
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->close()); // not open

    ASSERT_TRUE(s->prepareToBuffer());
    ASSERT_NE(s->getMemoryData(), nullptr);
    EXPECT_EQ(std::memcmp(s->getMemoryData(), file.data(), file.size()), 0);
    EXPECT_EQ(s->mpStream, nullptr);
    EXPECT_EQ(s->getOpenCount(), 0);
    // In memory already; the file is no longer needed.
    removeNative("se\\p.xsew");
    EXPECT_TRUE(s->prepareToBuffer());
    // Reads now come from memory with the reader's own cursor.
    ASSERT_TRUE(s->open());
    uint32_t cursor = static_cast<uint32_t>(file.size()) - 4;
    uint8_t tail[16];
    EXPECT_EQ(s->read(tail, sizeof(tail), &cursor), 4u);
    EXPECT_EQ(cursor, file.size());
    EXPECT_EQ(s->read(tail, sizeof(tail), &cursor), 0u);
    EXPECT_TRUE(s->close());
    s->release();
}

TEST_F(rSoundSourceTest, PrepareToBufferFailsWhenTheFileIsGoneOrShort) {
    ZrLogCapture log;
    writeNative("se\\gone.xsew", makeXsew(64, 0, 0));
    auto* gone = static_cast<rSoundSource*>(mpSystem->getResource(&rSoundSourceMSADPCM::DTI, "se\\gone", sResource::LOAD_SYNC));
    ASSERT_NE(gone, nullptr);
    removeNative("se\\gone.xsew");
    EXPECT_FALSE(gone->prepareToBuffer());
    EXPECT_EQ(gone->getOpenCount(), 0);
    EXPECT_FALSE(log.contains(ZrLog::CHANNEL_ERROR, "prepareToBuffer"));
    gone->release();
    log.clear();

    std::vector<uint8_t> file = makeXsew(64, 0, 0);
    writeNative("se\\short.xsew", file);
    auto* shortened = static_cast<rSoundSource*>(mpSystem->getResource(&rSoundSourceMSADPCM::DTI, "se\\short", sResource::LOAD_SYNC));
    ASSERT_NE(shortened, nullptr);
    file.resize(file.size() - 10);
    writeNative("se\\short.xsew", file);
    EXPECT_FALSE(shortened->prepareToBuffer());
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"rSoundSource::prepareToBuffer : Failed.\n"});
    // Still file-backed and usable for streaming.
    EXPECT_EQ(shortened->getMemoryData(), nullptr);
    EXPECT_NE(shortened->mpStream, nullptr);
    shortened->release();
}

TEST(rSoundSourceMemory, AMemoryStreamIsReferencedNotCopied) {
    std::vector<uint8_t> first = makeXsew(32, 5, 9);
    std::vector<uint8_t> second = makeXsew(48, 0, 0);
    rSoundSourceMSADPCM s;
    ZrMemoryStream a(first.data(), static_cast<uint32_t>(first.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(s.load(&a));
    EXPECT_EQ(s.getMemoryData(), first.data());
    EXPECT_FALSE(s.mOwnData);
    EXPECT_EQ(s.getFormatInfo()->mLoopEnd, 10u);
    // Loaded again: the new buffer, and the old one is not freed (the sanitizer would see it).
    ZrMemoryStream b(second.data(), static_cast<uint32_t>(second.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(s.load(&b));
    EXPECT_EQ(s.getMemoryData(), second.data());
    EXPECT_EQ(s.getDataSize(), second.size());
    EXPECT_TRUE(s.prepareToBuffer());
}
