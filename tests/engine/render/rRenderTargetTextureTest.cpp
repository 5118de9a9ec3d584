#include "engine/core/ZrCharset.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/resource/rRenderTargetTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTexture.h"
#include "platform/core/ZrLittleEndian.h"
#include "tests/engine/render/ZrRecordingDeviceTest.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// The 16 bytes of an "rtex" file.
std::vector<uint8_t> makeRtex(uint32_t kind, uint32_t width, uint32_t height, uint32_t mips, uint32_t format,
                              bool relative, uint32_t version = rRenderTargetTexture::VERSION, bool target = true) {
    std::vector<uint8_t> out(rRenderTargetTexture::FILE_SIZE);
    ZrLittleEndian::put32(out.data(), rRenderTargetTexture::MAGIC);
    ZrLittleEndian::put32(out.data() + 4, version | kind << 28);
    ZrLittleEndian::put32(out.data() + 8, (mips & 0x3F) | (width & 0x1FFF) << 6 | (height & 0x1FFF) << 19);
    ZrLittleEndian::put32(out.data() + 12, (format & 0xFF) << 8 | (relative ? rRenderTargetTexture::WORD3_RELATIVE : 0) |
                                               (target ? rRenderTargetTexture::WORD3_RENDER_TARGET : 0));
    return out;
}

class rRenderTargetTextureTest : public ZrRecordingDeviceTest {
protected:
    void SetUp() override {
        ZrRecordingDeviceTest::SetUp();
        mpRender = new sRender();
        mTexture.setPath("effect\\glow");
    }
    void TearDown() override {
        mTexture.clear();
        delete mpRender;
        ZrRecordingDeviceTest::TearDown();
    }
    bool load(std::vector<uint8_t> bytes) {
        ZrMemoryStream stream(bytes.data(), uint32_t(bytes.size()), ZrMemoryStream::MODE_READ);
        return mTexture.load(&stream);
    }
    void setBackBuffer(int32_t w, int32_t h) { mpRender->mBackBufferSize = {w, h}; }

    sRender* mpRender = nullptr;
    rRenderTargetTexture mTexture;
};

TEST_F(rRenderTargetTextureTest, SizesFollowTheBackBuffer) {
    struct Case {
        const char* mWhat;
        int32_t mBackWidth, mBackHeight;
        uint32_t mKind, mWidth, mHeight, mMips;
        bool mRelative;
        uint32_t mMadeWidth, mMadeHeight, mMadeMips, mStoredWidth, mStoredHeight;
    };
    const Case cases[] = {
        {"half of the back buffer", 1280, 720, 1, 2048, 2048, 1, true, 640, 360, 1, 640, 360},
        {"a whole back buffer", 1920, 1080, 1, 4096, 4096, 1, true, 1920, 1080, 1, 1920, 1080},
        {"an absolute target twice halved", 1920, 1080, 1, 4096, 4096, 10, false, 1024, 1024, 8, 4096, 4096},
        {"an absolute target that fits", 1920, 1080, 1, 512, 256, 3, false, 512, 256, 3, 512, 256},
        {"halving a full chain keeps the full chain", 1280, 720, 1, 2048, 1024, 0, false, 1024, 512, 11, 2048, 1024},
        {"a cube is square", 1280, 720, 6, 256, 16, 1, false, 256, 256, 1, 256, 16},
    };
    for (const Case& c : cases) {
        setBackBuffer(c.mBackWidth, c.mBackHeight);
        ASSERT_TRUE(load(makeRtex(c.mKind, c.mWidth, c.mHeight, c.mMips, 7, c.mRelative))) << c.mWhat;
        const nDraw::Texture* t = mTexture.getTexture();
        ASSERT_NE(t, nullptr) << c.mWhat;
        EXPECT_EQ(t->getWidth(), c.mMadeWidth) << c.mWhat;
        EXPECT_EQ(t->getHeight(), c.mMadeHeight) << c.mWhat;
        EXPECT_EQ(t->getLevelCount(), c.mMadeMips) << c.mWhat;
        EXPECT_EQ(t->getUsageType(), nDraw::Buffer::USAGE_RENDER_TARGET) << c.mWhat;
        EXPECT_EQ(t->getFlags() & nDraw::Texture::FLAG_SCREEN_RELATIVE, c.mRelative ? 2u : 0u) << c.mWhat;
        EXPECT_EQ(t->getArrayCount(), c.mKind == 6 ? 6u : 1u) << c.mWhat;
        EXPECT_EQ(mTexture.getTargetWidth(), c.mStoredWidth) << c.mWhat;
        EXPECT_EQ(mTexture.getTargetHeight(), c.mStoredHeight) << c.mWhat;
        EXPECT_FLOAT_EQ(mTexture.getTargetInvWidth(), 1.0f / float(c.mStoredWidth)) << c.mWhat;
        EXPECT_NE(t->getTargetView(0), nullptr) << c.mWhat;
    }
}

TEST_F(rRenderTargetTextureTest, ANamedKindTwoTargetTakesItsFormatFromTheFileName) {
    struct Case {
        const char* mPath;
        uint32_t mKind;
        bool mNameMatches;
    };
    const Case cases[] = {
        {"effect\\wall_NM", 2, true},  {"effect\\wall_nm_02", 2, true}, {"effect\\12PM", 2, true},
        {"effect\\dm-x", 2, true},     {"effect\\wall_NMX", 2, false},  {"effect\\NM\\wall", 2, false},
        {"effect\\wallNM", 2, false},  {"effect\\wall_NM", 1, true}, // kind 1 keeps the file's format
    };
    for (const Case& c : cases) {
        mTexture.setPath(c.mPath);
        EXPECT_EQ(rRenderTargetTexture::isNamedNormalMap(c.mPath), c.mNameMatches) << c.mPath;
        ASSERT_TRUE(load(makeRtex(c.mKind, 64, 64, 1, 10, false))) << c.mPath;
        const nDraw::Texture* t = mTexture.getTexture();
        const bool named = c.mNameMatches && c.mKind == 2;
        EXPECT_EQ(t->getFormat(), named ? 7u : 10u) << c.mPath;
        EXPECT_EQ(t->getFlags() & rRenderTargetTexture::NAMED_FLAGS, named ? rRenderTargetTexture::NAMED_FLAGS : 0u)
            << c.mPath;
    }
}

TEST_F(rRenderTargetTextureTest, OnlyTheLowVersionBitsAreCompared) {
    EXPECT_TRUE(load(makeRtex(1, 64, 64, 1, 7, false, 0x1009F)));
    EXPECT_NE(mTexture.getTexture(), nullptr);
}

TEST_F(rRenderTargetTextureTest, ABadHeaderFailsWithItsMessageAndLeavesNoTexture) {
    struct Case {
        const char* mWhat;
        std::vector<uint8_t> mBytes;
        std::string mMessage;
    };
    std::vector<uint8_t> badMagic = makeRtex(1, 64, 64, 1, 7, false);
    badMagic[0] = 'X';
    std::vector<uint8_t> cut = makeRtex(1, 64, 64, 1, 7, false);
    cut.resize(12);
    const Case cases[] = {
        {"magic", badMagic, "マジックが一致しません。 rRenderTargetTexture effect\\glow.rtex\n"},
        {"empty file", {}, "マジックが一致しません。 rRenderTargetTexture effect\\glow.rtex\n"},
        {"version", makeRtex(1, 64, 64, 1, 7, false, 0x9E), "バージョンが一致しません。 rRenderTargetTexture effect\\glow.rtex\n"},
        {"no render-target bit", makeRtex(1, 64, 64, 1, 7, false, 0x9F, false), "header render target is null"},
        {"unknown kind", makeRtex(3, 64, 64, 1, 7, false), "create Render Target failed.ptex is null\n"},
        {"cut short", cut, "rRenderTargetTexture : header cut short. effect\\glow.rtex\n"},
        {"empty size", makeRtex(1, 0, 64, 1, 7, false), "rRenderTargetTexture : empty target. effect\\glow.rtex\n"},
        {"relative to a few pixels", makeRtex(1, 1, 1, 1, 7, true),
         "rRenderTargetTexture : empty target. effect\\glow.rtex\n"},
        {"block format", makeRtex(1, 64, 64, 1, nDraw::Texture::FORMAT_BC1, false),
         "rRenderTargetTexture : not a target format. effect\\glow.rtex\n"},
        {"no device format", makeRtex(1, 64, 64, 1, 50, false),
         "rRenderTargetTexture : not a target format. effect\\glow.rtex\n"},
        {"too many levels", makeRtex(1, 64, 64, 8, 7, false),
         "rRenderTargetTexture : more levels than the target size has. effect\\glow.rtex\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(load(makeRtex(1, 64, 64, 1, 7, false))) << c.mWhat;
        ZrLogCapture log;
        EXPECT_FALSE(load(c.mBytes)) << c.mWhat;
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{c.mMessage}) << c.mWhat;
        EXPECT_EQ(mTexture.getTexture(), nullptr) << c.mWhat;
    }
}

TEST_F(rRenderTargetTextureTest, ARelativeSizeNeedsARenderer) {
    delete mpRender;
    mpRender = nullptr;
    ZrLogCapture log;
    EXPECT_FALSE(load(makeRtex(1, 2048, 2048, 1, 7, true)));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "a relative size without a back buffer"));
    // An absolute one is made as the file says.
    EXPECT_TRUE(load(makeRtex(1, 4096, 16, 1, 7, false)));
    EXPECT_EQ(mTexture.getTexture()->getWidth(), 4096u);
}

TEST_F(rRenderTargetTextureTest, ARelativeSizeBeyondTheDeviceLimitIsRefused) {
    setBackBuffer(5000, 5000);
    ZrLogCapture log;
    EXPECT_FALSE(load(makeRtex(1, 8191, 100, 1, 7, true)));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "target too large"));
}

TEST_F(rRenderTargetTextureTest, SaveWritesWhatLoadReads) {
    setBackBuffer(1280, 720);
    struct Case {
        std::vector<uint8_t> mFile;
        uint32_t mWord3Low; ///< the slice count written from the texture
    };
    const Case cases[] = {
        {makeRtex(1, 2048, 1024, 1, 7, true), 1},
        {makeRtex(1, 300, 200, 2, 10, false), 1},
        {makeRtex(6, 128, 128, 1, 7, false), 6},
        {makeRtex(1, 4096, 2048, 10, 7, false), 1}, // made twice halved, written as read
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(load(c.mFile));
        mTexture.mUserValue = 0x1ABC;
        std::vector<uint8_t> out(64);
        ZrMemoryStream stream(out.data(), uint32_t(out.size()), ZrMemoryStream::MODE_WRITE);
        ASSERT_TRUE(mTexture.save(&stream));
        ASSERT_EQ(stream.tell(), 16u);
        out.resize(16);
        std::vector<uint8_t> expected = c.mFile;
        ZrLittleEndian::put32(expected.data() + 12,
                              ZrLittleEndian::get32(expected.data() + 12) | c.mWord3Low | 0x1ABCu << 16);
        EXPECT_EQ(out, expected);
        // The user value is not read back.
        ASSERT_TRUE(load(out));
        EXPECT_EQ(mTexture.mUserValue, 0u);
    }
    // A resource with no texture writes nothing.
    mTexture.clear();
    std::vector<uint8_t> out(16);
    ZrMemoryStream stream(out.data(), uint32_t(out.size()), ZrMemoryStream::MODE_WRITE);
    EXPECT_FALSE(mTexture.save(&stream));
}

TEST_F(rRenderTargetTextureTest, ASavedRelativeTargetLoadsAgainAtItsSize) {
    // Fields that do not fall on whole pixels: truncated at load, the size read must come
    // back from the file written (field 10 of a 640-pixel side is one pixel; writing it
    // back truncated as 6 would load an empty target).
    // A relative cube (no screen-relative flag on its texture) is written relative too: as
    // pixels its height field would halve it at the next load.
    struct Case {
        uint32_t mKind;
        int32_t mBack;
        uint32_t mWidth, mHeight;
    };
    for (const Case c : {Case{1, 640, 5120, 10}, Case{1, 1280, 4095, 7}, Case{1, 1920, 3, 4096}, Case{1, 128, 8191, 33},
                         Case{6, 640, 4097, 4928}}) {
        SCOPED_TRACE(testing::Message() << c.mKind << " " << c.mBack << ": " << c.mWidth << " x " << c.mHeight);
        setBackBuffer(c.mBack, c.mBack);
        ASSERT_TRUE(load(makeRtex(c.mKind, c.mWidth, c.mHeight, 0, 7, true)));
        const uint32_t w = mTexture.getTexture()->getWidth(), h = mTexture.getTexture()->getHeight();
        const uint32_t levels = mTexture.getTexture()->getLevelCount();
        std::vector<uint8_t> out(16);
        ZrMemoryStream stream(out.data(), uint32_t(out.size()), ZrMemoryStream::MODE_WRITE);
        ASSERT_TRUE(mTexture.save(&stream));
        ASSERT_TRUE(load(out));
        EXPECT_EQ(mTexture.getTexture()->getWidth(), w);
        EXPECT_EQ(mTexture.getTexture()->getHeight(), h);
        EXPECT_EQ(mTexture.getTexture()->getLevelCount(), levels);
    }
}

TEST(ZrCharsetTest, Utf8SequenceLengthAlwaysStepsForward) {
    const std::pair<uint8_t, uint32_t> cases[] = {{0x41, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC3, 2}, {0xE3, 3},
                                                  {0xF0, 4}, {0xF8, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 1}, {0xFF, 1}};
    for (const auto& [byte, length] : cases) {
        const char text[2] = {char(byte), 0};
        EXPECT_EQ(utf8SequenceLength(text), length) << int(byte);
    }
}

} // namespace
