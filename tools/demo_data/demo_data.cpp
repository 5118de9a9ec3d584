// demo_data <folder>: writes the demo data set below a folder (its "nativeDX10" files).
#include "tools/demo_data/cDemoDataBuilder.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_data <folder>\n");
        return 2;
    }
    std::string error;
    if (!cDemoDataBuilder::writeSet(argv[1], &error)) {
        std::fprintf(stderr, "demo_data: %s\n", error.c_str());
        return 1;
    }
    std::printf("demo_data: %zu files below %s\n", cDemoDataBuilder::getFiles().size(), argv[1]);
    return 0;
}
