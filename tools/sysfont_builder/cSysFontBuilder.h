#pragma once
// Builds the developer tools' debug font texture, the "TEX" file
// "system\texture\detail_sysfont_AM_NOMIP": the characters from the space (32)
// to 127 (the space and 127 empty), each in a cell of 16 x 32 texels, 16 cells a row, in
// a 256 x 256 RGBA8 texture of one level (no mip chain). Texels are white; the
// alpha is the glyph's coverage, so the tools tint the glyphs with their
// vertex colour. The glyphs are rendered with FreeType from a free monospace
// font (DejaVu Sans Mono of the Debian package fonts-dejavu-core by default).
//
//   std::vector<uint8_t> tex;
//   std::string error;
//   if (!cSysFontBuilder::build(cSysFontBuilder::DEFAULT_FONT, tex, &error)) ...
//
// The file is written for the renderer's linear colour setting (the default):
// version 0x809E, read by rTexture.

#include <cstdint>
#include <string>
#include <vector>

class cSysFontBuilder {
public:
    static constexpr uint32_t CELL_WIDTH = 16;
    static constexpr uint32_t CELL_HEIGHT = 32;
    static constexpr uint32_t COLUMNS = 16;
    /// The first character drawn (the space) and the number of cells (up to 127).
    static constexpr uint32_t FIRST_CHAR = 32;
    static constexpr uint32_t CHAR_NUM = 96;
    static constexpr uint32_t WIDTH = 256;
    static constexpr uint32_t HEIGHT = 256;
    /// The font the demo data set is built with.
    static constexpr const char* DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

    /// The texels (`WIDTH` x `HEIGHT`, bytes r, g, b, a) of the font in `fontPath`; false
    /// (and `error`) when FreeType cannot open it or render a glyph.
    [[nodiscard]] static bool renderTexels(const char* fontPath, std::vector<uint8_t>& rgba, std::string* error);
    /// The "TEX" file of `rgba` (`width` x `height` RGBA8 texels, one level).
    static void writeTex(const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& out);
    /// `renderTexels`, then `writeTex`.
    [[nodiscard]] static bool build(const char* fontPath, std::vector<uint8_t>& out, std::string* error);
    /// The top-left texel of character `c`'s cell (`c` from `FIRST_CHAR`).
    static void getCell(uint32_t c, uint32_t* x, uint32_t* y) {
        const uint32_t i = c - FIRST_CHAR;
        *x = (i % COLUMNS) * CELL_WIDTH;
        *y = (i / COLUMNS) * CELL_HEIGHT;
    }
};
