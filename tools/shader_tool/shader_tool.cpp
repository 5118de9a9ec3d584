// shader_tool [-s <source folder>] <database.mfx> <package.spkg>: builds the shader
// object database and the root shader package from the GLSL programs of the repository.
#include "tools/shader_tool/cShaderBuilder.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const char* sources = cShaderBuilder::getSourceFolder();
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "-s") == 0) {
        sources = argv[arg + 1];
        arg += 2;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: shader_tool [-s <source folder>] <database.mfx> <package.spkg>\n");
        return 2;
    }
    cShaderBuilder builder;
    std::string error;
    if (!builder.build(sources, &error) || !builder.writeFiles(argv[arg], argv[arg + 1], &error)) {
        std::fprintf(stderr, "shader_tool: %s\n", error.c_str());
        return 1;
    }
    std::printf("shader_tool: %zu shaders, version %08x\n", builder.getBuilt().size(), builder.getVersion());
    return 0;
}
