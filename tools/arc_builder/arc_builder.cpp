// arc_builder [-k key] <folder> <archive>: packs every file below a folder into one archive.
#include "tools/arc_builder/cArcBuilder.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const char* key = nullptr;
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "-k") == 0) {
        key = argv[arg + 1];
        arg += 2;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: arc_builder [-k key] <folder> <archive>\n");
        return 2;
    }
    cArcBuilder builder;
    std::string error;
    if (!builder.addFolder(argv[arg], &error) || !builder.writeFile(argv[arg + 1], key, &error)) {
        std::fprintf(stderr, "arc_builder: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu entries\n", argv[arg + 1], builder.getItems().size());
    return 0;
}
