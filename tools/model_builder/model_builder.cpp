// Writes the model fixtures: model_builder <folder> writes <folder>/capsule.mod (a
// capsule on a chain of four joints) and <folder>/capsule.lmt (its motion bank).
#include "tools/model_builder/cModelFixture.h"

#include <cstdio>
#include <string>

namespace {

bool builderWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: model_builder <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!builderWrite(folder + "/capsule.mod",
                      rModel::write(cModelFixture::makeCapsule(4, 8, 6, 1.0f))) ||
        !builderWrite(folder + "/capsule.lmt",
                      rMotionList::write(cModelFixture::makeMotionBank(4)))) {
        std::fprintf(stderr, "model_builder: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
