// The debug font texture: built from DejaVu Sans Mono, read back through the
// texture loader onto the recording device, and its cells checked for ink.

#include "tools/sysfont_builder/cSysFontBuilder.h"

#include "engine/io/ZrMemoryStream.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/shader/nDrawTexture.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class cSysFontBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { ZrGpuDevice::setCurrent(&mDevice); }
    void TearDown() override { ZrGpuDevice::setCurrent(nullptr); }

    /// The alpha of texel (x, y) of character `c`'s cell in the loaded texels.
    uint8_t alpha(uint32_t c, uint32_t x, uint32_t y) const {
        uint32_t cx, cy;
        cSysFontBuilder::getCell(c, &cx, &cy);
        return mTexels[(size_t(cy + y) * cSysFontBuilder::WIDTH + cx + x) * 4 + 3];
    }
    /// Texels of character `c`'s cell with alpha of at least `min`.
    uint32_t inked(uint32_t c, uint8_t min = 128) const {
        uint32_t n = 0;
        for (uint32_t y = 0; y < cSysFontBuilder::CELL_HEIGHT; ++y)
            for (uint32_t x = 0; x < cSysFontBuilder::CELL_WIDTH; ++x) n += alpha(c, x, y) >= min;
        return n;
    }

    ZrGpuRecordingDevice mDevice;
    std::vector<uint8_t> mTexels;
};

TEST_F(cSysFontBuilderTest, TheFontLoadsThroughTheTextureLoaderWithInkWhereTheGlyphsAre) {
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(cSysFontBuilder::build(cSysFontBuilder::DEFAULT_FONT, file, &error)) << error;

    rTexture texture;
    ZrMemoryStream in(file.data(), static_cast<uint32_t>(file.size()), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(texture.load(&in));
    ASSERT_NE(texture.getTexture(), nullptr);
    EXPECT_EQ(texture.getWidth(), 256u);
    EXPECT_EQ(texture.getHeight(), 256u);
    EXPECT_EQ(texture.getTexture()->getFormat(), uint32_t(nDraw::Texture::FORMAT_RGBA8));
    EXPECT_EQ(texture.getTexture()->getLevelCount(), 1u); // no mip chain
    mTexels = mDevice.getData(texture.getTexture()->getDeviceTexture(), 0);
    ASSERT_EQ(mTexels.size(), size_t(256) * 256 * 4);

    // 'A' (cell 33: column 1, row 2): the apex, both legs at the foot and the crossbar are
    // inked; the space between the legs under the crossbar and the cell's margins are not.
    const uint32_t a = 'A';
    EXPECT_GE(alpha(a, 7, 8), 200);   // apex
    EXPECT_GE(alpha(a, 2, 22), 128);  // left foot
    EXPECT_GE(alpha(a, 13, 22), 128); // right foot
    for (uint32_t x = 4; x <= 11; ++x) EXPECT_GE(alpha(a, x, 18) | alpha(a, x, 19), 128) << x; // crossbar
    EXPECT_EQ(alpha(a, 7, 22), 0);    // between the legs
    EXPECT_EQ(alpha(a, 8, 2), 0);     // above the glyph
    EXPECT_EQ(alpha(a, 8, 30), 0);    // below the baseline
    // White texels: the tools tint them with their colour.
    EXPECT_EQ(mTexels[0], 255);
    EXPECT_EQ(mTexels[1], 255);
    EXPECT_EQ(mTexels[2], 255);

    // The space and 127 draw nothing; every other character has ink of its own.
    EXPECT_EQ(inked(' ', 1), 0u);
    EXPECT_EQ(inked(127, 1), 0u);
    for (uint32_t c = 33; c < 127; ++c) EXPECT_GT(inked(c), 0u) << char(c);
    // Glyphs differ from their neighbours (no cell shifted onto the next one).
    EXPECT_NE(inked('l'), inked('m'));
}

TEST_F(cSysFontBuilderTest, AFontThatCannotBeReadFailsWithAReason) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(cSysFontBuilder::build("/nonexistent/font.ttf", file, &error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
    EXPECT_FALSE(cSysFontBuilder::build(nullptr, file, &error));
}

TEST_F(cSysFontBuilderTest, TheFileIsHeaderOffsetAndOneLevel) {
    std::vector<uint8_t> texels(8 * 4 * 4, 0x5A);
    std::vector<uint8_t> file;
    cSysFontBuilder::writeTex(texels.data(), 8, 4, file);
    ASSERT_EQ(file.size(), rTexture::HEADER_SIZE + 4 + texels.size());
    uint32_t words[4];
    std::memcpy(words, file.data(), 16);
    EXPECT_EQ(words[0], rTexture::MAGIC);
    rTexture::Header h;
    h.unpack(words + 1);
    EXPECT_EQ(h.mVersion, rTexture::VERSION_LINEAR);
    EXPECT_EQ(h.mWidth, 8u);
    EXPECT_EQ(h.mHeight, 4u);
    EXPECT_EQ(h.mLevelNum, 1u);
    EXPECT_EQ(h.mFormat, uint32_t(nDraw::Texture::FORMAT_RGBA8));
    uint32_t offset = 0;
    std::memcpy(&offset, file.data() + 16, 4);
    EXPECT_EQ(offset, 20u);
    EXPECT_EQ(file.back(), 0x5A);
}

} // namespace
