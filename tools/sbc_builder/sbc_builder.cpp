// Writes the demo box room as a background collision file:
//   sbc_builder <out.sbc> [pair|wide|grid]
#include "tools/sbc_builder/cSbcBuilder.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sbc_builder <out.sbc> [pair|wide|grid]\n");
        return 2;
    }
    cSbcBuilder::Layout layout = cSbcBuilder::LAYOUT_PAIR;
    if (argc > 2 && std::strcmp(argv[2], "wide") == 0) layout = cSbcBuilder::LAYOUT_WIDE;
    if (argc > 2 && std::strcmp(argv[2], "grid") == 0) layout = cSbcBuilder::LAYOUT_GRID;
    const std::vector<uint8_t> bytes = cSbcBuilder::write({cSbcBuilder::makeBoxRoom()}, layout);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "sbc_builder: cannot write %s\n", argv[1]);
        if (f) std::fclose(f);
        return 1;
    }
    std::fclose(f);
    return 0;
}
