#include "tools/sysfont_builder/cSysFontBuilder.h"

#include "engine/render/scene/rTexture.h"
#include "engine/render/shader/nDrawTexture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

namespace {

bool sysFontFail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

/// Glyph height in pixels: the cap height and descender of DejaVu Sans Mono fit a
/// 32-texel cell, and its advance (0.6 em) stays within 16 texels.
constexpr uint32_t kPixelSize = 24;
/// The baseline's row in a cell.
constexpr int32_t kBaseline = 24;

} // namespace

bool cSysFontBuilder::renderTexels(const char* fontPath, std::vector<uint8_t>& rgba, std::string* error) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) return sysFontFail(error, "FreeType could not be started");
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath ? fontPath : "", 0, &face)) {
        FT_Done_FreeType(library);
        return sysFontFail(error, std::string("the font cannot be read: ") + (fontPath ? fontPath : "(none)"));
    }
    bool ok = FT_Set_Pixel_Sizes(face, 0, kPixelSize) == 0;
    // White texels; the alpha is the coverage.
    rgba.assign(size_t(WIDTH) * HEIGHT * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    // The space and 127 (delete) stay empty.
    for (uint32_t c = FIRST_CHAR + 1; ok && c < FIRST_CHAR + CHAR_NUM - 1; ++c) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER)) {
            ok = false;
            break;
        }
        const FT_GlyphSlot g = face->glyph;
        if (g->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) continue; // nothing drawable (a control)
        uint32_t cx, cy;
        getCell(c, &cx, &cy);
        // Centred on the advance; the glyph box clipped to its cell.
        const int32_t advance = int32_t(g->advance.x >> 6);
        const int32_t left = (int32_t(CELL_WIDTH) - advance) / 2 + g->bitmap_left;
        const int32_t top = kBaseline - g->bitmap_top;
        for (uint32_t row = 0; row < g->bitmap.rows; ++row) {
            const int32_t y = top + int32_t(row);
            if (y < 0 || y >= int32_t(CELL_HEIGHT)) continue;
            const uint8_t* src = g->bitmap.buffer + ptrdiff_t(row) * g->bitmap.pitch;
            for (uint32_t col = 0; col < g->bitmap.width; ++col) {
                const int32_t x = left + int32_t(col);
                if (x < 0 || x >= int32_t(CELL_WIDTH)) continue;
                const size_t at = (size_t(cy + uint32_t(y)) * WIDTH + cx + uint32_t(x)) * 4;
                rgba[at + 3] = std::max(rgba[at + 3], src[col]);
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok) return sysFontFail(error, std::string("FreeType could not render the font ") + fontPath);
    return true;
}

void cSysFontBuilder::writeTex(const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& out) {
    rTexture::Header h;
    h.mVersion = rTexture::VERSION_LINEAR;
    h.mType = rTexture::TYPE_2D;
    h.mLevelNum = 1;
    h.mWidth = width;
    h.mHeight = height;
    h.mImageNum = 1;
    h.mFormat = nDraw::Texture::FORMAT_RGBA8;
    uint32_t words[3];
    h.pack(words);
    const uint32_t magic = rTexture::MAGIC;
    // Header, the one level offset, the level.
    const uint32_t offset = rTexture::HEADER_SIZE + 4;
    const size_t bytes = size_t(width) * height * 4;
    out.assign(offset + bytes, 0);
    std::memcpy(out.data(), &magic, 4);
    std::memcpy(out.data() + 4, words, 12);
    std::memcpy(out.data() + rTexture::HEADER_SIZE, &offset, 4);
    if (rgba) std::memcpy(out.data() + offset, rgba, bytes);
}

bool cSysFontBuilder::build(const char* fontPath, std::vector<uint8_t>& out, std::string* error) {
    std::vector<uint8_t> rgba;
    if (!renderTexels(fontPath, rgba, error)) return false;
    writeTex(rgba.data(), WIDTH, HEIGHT, out);
    return true;
}
