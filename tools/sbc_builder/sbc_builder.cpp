// Writes the demo box room as a background collision file, or a small
// height field around it:
//   sbc_builder <out.sbc> [pair|wide|grid]
//   sbc_builder <out.sbch> heightfield
#include "tools/sbc_builder/cSbcBuilder.h"

#include <cstdio>
#include <cstring>

static int writeFile(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "sbc_builder: cannot write %s\n", path);
        if (f) std::fclose(f);
        return 1;
    }
    std::fclose(f);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sbc_builder <out.sbc> [pair|wide|grid] | <out.sbch> heightfield\n");
        return 2;
    }
    if (argc > 2 && std::strcmp(argv[2], "heightfield") == 0) {
        // 8 x 8 squares of 750 from the origin, rising gently towards +x.
        std::vector<float> heights;
        for (uint32_t z = 0; z <= 8; ++z)
            for (uint32_t x = 0; x <= 8; ++x) heights.push_back(static_cast<float>(x) * 25.0f);
        return writeFile(argv[1], cSbcBuilder::writeHeightField(8, 8, 750.0f, heights, false));
    }
    cSbcBuilder::Layout layout = cSbcBuilder::LAYOUT_PAIR;
    if (argc > 2 && std::strcmp(argv[2], "wide") == 0) layout = cSbcBuilder::LAYOUT_WIDE;
    if (argc > 2 && std::strcmp(argv[2], "grid") == 0) layout = cSbcBuilder::LAYOUT_GRID;
    // Attribute word 1: the queries' default filter takes only polygons sharing a bit with it.
    return writeFile(argv[1], cSbcBuilder::write({cSbcBuilder::makeBoxRoom()}, layout, {1}));
}
