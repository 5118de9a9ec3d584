// Resource names as folder listings give them: the input lays out files and folders
// under a resource system's folder, then `sResource::buildArchives` walks it (loading
// every "arc.xml" it lists), `sResource::loadFile` loads each listed file by its full
// path, and `sResource::normalizePath` shortens each name. No crash, hang or leak; a
// normalised name fits the 64-byte buffer the callers give, loses one leading separator
// and has no doubled one; every resource a load returns goes back.
//
// Input: records separated by 0x00: [kind][name] 0x01 [contents]. Kind 'd' makes the
// name a folder; '/' in a name separates folders. Names keep every other byte.
#include "engine/io/ZrFile.h"
#include "engine/io/cResource.h"
#include "engine/io/sResource.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct cFuzzNamesWorld {
    std::filesystem::path mResourceFolder;
    std::string mResourcePath; ///< as the engine writes it, with backslashes
    std::unique_ptr<sResource> mpResources;
};

cFuzzNamesWorld* gFuzzNames = nullptr;

struct cFuzzNamesEntry {
    bool mbFolder = false;
    std::string mName;     ///< components joined by '/'
    std::string mContents;
};

/// The input's records; names keep only components a folder can hold.
std::vector<cFuzzNamesEntry> fuzzNamesParse(const std::string& input) {
    std::vector<cFuzzNamesEntry> out;
    size_t at = 0;
    while (at < input.size() && out.size() < 16) {
        size_t end = input.find('\0', at);
        if (end == std::string::npos) end = input.size();
        const std::string record = input.substr(at, end - at);
        at = end + 1;
        if (record.empty()) continue;
        cFuzzNamesEntry e;
        e.mbFolder = record[0] == 'd';
        const size_t split = record.find('\x01', 1);
        const std::string name = record.substr(1, split == std::string::npos ? std::string::npos : split - 1);
        if (split != std::string::npos) e.mContents = record.substr(split + 1);
        // Components: not empty, not "." or "..", at most 200 bytes (a file system's limit is 255).
        size_t from = 0;
        while (from <= name.size()) {
            size_t slash = name.find('/', from);
            if (slash == std::string::npos) slash = name.size();
            std::string part = name.substr(from, std::min<size_t>(slash - from, 200));
            from = slash + 1;
            if (part.empty() || part == "." || part == "..") continue;
            if (!e.mName.empty()) e.mName += '/';
            e.mName += part;
        }
        if (!e.mName.empty()) out.push_back(std::move(e));
    }
    return out;
}

void fuzzNamesCheckNormalized(const std::string& path) {
    char out[64];
    std::memset(out, 'x', sizeof(out));
    sResource::normalizePath(out, path.c_str());
    const size_t n = strnlen(out, sizeof(out));
    ZR_FUZZ_CHECK(n < sizeof(out));
    // One leading separator is dropped; a run of them collapses to one, which stays.
    ZR_FUZZ_CHECK(out[0] != '\\' || path.compare(0, 2, "\\\\") == 0);
    for (size_t i = 0; i + 1 < n; ++i) {
        if (static_cast<unsigned char>(out[i]) >= 0x80) {
            ++i; // a double-byte character's second byte is no separator
            continue;
        }
        ZR_FUZZ_CHECK(!(out[i] == '\\' && out[i + 1] == '\\'));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    static cFuzzNamesWorld world;
    gFuzzNames = &world;
    const std::filesystem::path root = std::filesystem::current_path() / "fuzz_resource_names";
    world.mResourceFolder = root / "resource";
    std::filesystem::create_directories(world.mResourceFolder);
    world.mpResources = std::make_unique<sResource>();
    world.mpResources->setRootDirectory(ZrFile::fromHostPath(root.c_str()).c_str());
    world.mResourcePath = world.mpResources->mResourcePath.getText();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x4000) return 0;
    const std::vector<cFuzzNamesEntry> entries =
        fuzzNamesParse(std::string(reinterpret_cast<const char*>(data), size));
    std::error_code ec;
    std::filesystem::remove_all(gFuzzNames->mResourceFolder, ec);
    std::filesystem::create_directories(gFuzzNames->mResourceFolder, ec);
    for (const cFuzzNamesEntry& e : entries) {
        const std::filesystem::path host = gFuzzNames->mResourceFolder / e.mName;
        if (e.mbFolder) {
            std::filesystem::create_directories(host, ec);
            continue;
        }
        std::filesystem::create_directories(host.parent_path(), ec);
        if (FILE* f = std::fopen(host.c_str(), "wb")) {
            std::fwrite(e.mContents.data(), 1, e.mContents.size(), f);
            std::fclose(f);
        }
    }

    sResource& resources = *gFuzzNames->mpResources;
    resources.buildArchives();
    for (const cFuzzNamesEntry& e : entries) {
        std::string engineName = e.mName;
        for (char& c : engineName)
            if (c == '/') c = '\\';
        fuzzNamesCheckNormalized(engineName);
        fuzzNamesCheckNormalized("\\" + engineName);
        if (e.mbFolder) continue;
        const std::string full = gFuzzNames->mResourcePath + "\\" + engineName;
        if (cResource* r = resources.loadFile(full.c_str(), nullptr, sResource::LOAD_SYNC)) r->release();
    }
    return 0;
}
