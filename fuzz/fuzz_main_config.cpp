// Configuration and scene documents loaded onto the real main system: `sMain::loadConfig`,
// `loadScene` (from memory) and `loadIni` (from "ini.xml" in a resource system's folder) on
// arbitrary text. No crash, hang or leak; the load reaches the main system's setters (the
// job-thread count among them) and those keep their limits; and a document never starts a
// thread or replaces a process-wide instance, whatever classes it names.
//
// Input: [mode][document]. Mode 0 configuration, 1 scene, 2 the ini file.
#include "engine/app/sMain.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/sResource.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct cFuzzMainWorld {
    std::string mIniPath;
    std::unique_ptr<sResource> mpResources;
    std::unique_ptr<sMain> mpMain;
};

cFuzzMainWorld* gFuzzMain = nullptr;

size_t fuzzMainThreadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    static cFuzzMainWorld world;
    gFuzzMain = &world;
    const std::filesystem::path root = std::filesystem::current_path() / "fuzz_main_config";
    std::filesystem::create_directories(root / "resource");
    world.mIniPath = (root / "resource" / "ini.xml").string();
    world.mpResources = std::make_unique<sResource>();
    world.mpResources->setRootDirectory(ZrFile::fromHostPath(root.c_str()).c_str());
    sMain::setLogicalProcessorOverride(8);
    world.mpMain = std::make_unique<sMain>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x10000) return 0;
    const uint8_t mode = data[0] % 3;
    std::vector<char> doc(reinterpret_cast<const char*>(data + 1), reinterpret_cast<const char*>(data + size));
    sMain& main = *gFuzzMain->mpMain;
    const sResource* resources = sResource::getInstance();
    const size_t threads = fuzzMainThreadCount();

    if (mode == 2) {
        if (FILE* f = std::fopen(gFuzzMain->mIniPath.c_str(), "wb")) {
            std::fwrite(doc.data(), 1, doc.size(), f);
            std::fclose(f);
        }
        main.loadIni();
    } else {
        ZrMemoryStream in(doc.data(), static_cast<uint32_t>(doc.size()), ZrMemoryStream::MODE_READ);
        (void)(mode == 0 ? main.loadConfig(&in) : main.loadScene(&in));
    }

    ZR_FUZZ_CHECK(sMain::getInstance() == &main);
    ZR_FUZZ_CHECK(sResource::getInstance() == resources);
    ZR_FUZZ_CHECK(fuzzMainThreadCount() == threads);
    const uint32_t jobs = main.getRequestedJobThreadNum();
    ZR_FUZZ_CHECK(jobs >= 1 && jobs <= sMain::JOB_THREAD_MAX);
    return 0;
}
