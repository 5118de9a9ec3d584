// The program: the heaps first, before any engine object exists, then the run,
// which tests start too.

#include "game/main/nProgram.h"

int main(int argc, char** argv) {
    nProgram::setupAllocatorCategories();
    return nProgram::run(argc, argv);
}
