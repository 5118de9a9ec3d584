// The program: everything it does is in nProgram::run, which tests start too.

#include "game/main/nProgram.h"

int main(int argc, char** argv) { return nProgram::run(argc, argv); }
