// Writes the debug font texture: sysfont_builder <output .tex file> [font file]
#include "tools/sysfont_builder/cSysFontBuilder.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: sysfont_builder <output .tex file> [font file]\n");
        return 2;
    }
    std::vector<uint8_t> tex;
    std::string error;
    if (!cSysFontBuilder::build(argc == 3 ? argv[2] : cSysFontBuilder::DEFAULT_FONT, tex, &error)) {
        std::fprintf(stderr, "sysfont_builder: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(tex.data()), std::streamsize(tex.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "sysfont_builder: %s cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
