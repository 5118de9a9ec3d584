// The settings file's text on arbitrary bytes: looking a key up never crashes,
// hangs or overruns and gives at most 255 characters; setting a key either is
// refused (text unchanged) or makes the key read back as the value, and leaves
// every other key's value as it was. One input in eight also goes through a
// real file, where the registry must read what the text functions read.
//
// Input: [selector][text] 0xFF [section] 0xFF [key] 0xFF [value]; missing parts
// come from a small list of the engine's own names.
#include "engine/io/ZrRegistry.h"
#include "fuzz/ZrFuzzSupport.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const kNames[] = {"Window", "MainX", "DISPLAY", "Resolution", "JOYPAD", "ProductName", "S", "k", "", " s "};

std::string value(const std::string& text, const char* section, const char* key) {
    char out[ZrRegistry::VALUE_SIZE];
    std::memset(out, 'x', sizeof(out));
    const bool found = ZrRegistry::findValue(text.data(), text.size(), section, key, out);
    const size_t length = strnlen(out, sizeof(out));
    ZR_FUZZ_CHECK(length < sizeof(out));
    ZR_FUZZ_CHECK(found == (length > 0));
    return found ? std::string(out) : std::string("\x01missing");
}

std::string trimmed(const char* text) {
    const std::string s = text;
    const size_t first = s.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A name as the registry compares it, or coarser: blanks trimmed, ASCII letters upper case.
std::string folded(const char* name) {
    std::string s = trimmed(name);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string trimmedValue(const char* v) {
    std::string s = trimmed(v);
    if (s.size() > ZrRegistry::VALUE_SIZE - 1) s.resize(ZrRegistry::VALUE_SIZE - 1);
    return s.empty() ? std::string("\x01missing") : s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > ZrRegistry::MAX_FILE_SIZE) return 0;
    const uint8_t selector = data[0];
    std::vector<std::string> parts(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF && parts.size() < 4)
            parts.emplace_back();
        else
            parts.back() += char(data[i]);
    }
    const std::string& text = parts[0];
    // Names and the value are C texts: they end at a zero byte.
    const std::string section = parts.size() > 1 ? parts[1].c_str() : kNames[selector % 10];
    const std::string key = parts.size() > 2 ? parts[2].c_str() : kNames[(selector / 10) % 10];
    const std::string newValue = parts.size() > 3 ? parts[3].c_str() : "1280x720";

    // Look-ups of the chosen names and of every name of the list.
    std::vector<std::pair<const char*, const char*>> probes = {{section.c_str(), key.c_str()}};
    for (const char* s : kNames)
        for (const char* k : kNames) probes.emplace_back(s, k);
    std::vector<std::string> before;
    for (const auto& [s, k] : probes) before.push_back(value(text, s, k));
    (void)ZrRegistry::toInt(before[0].c_str());

    // Setting the key.
    std::string edited = text;
    const bool accepted = ZrRegistry::editText(edited, section.c_str(), key.c_str(), newValue.c_str());
    if (accepted) {
        ZR_FUZZ_CHECK(value(edited, section.c_str(), key.c_str()) == trimmedValue(newValue.c_str()));
        for (size_t i = 1; i < probes.size(); ++i) {
            if (folded(probes[i].first) == folded(section.c_str()) && folded(probes[i].second) == folded(key.c_str()))
                continue;
            ZR_FUZZ_CHECK(value(edited, probes[i].first, probes[i].second) == before[i]);
        }
    } else {
        ZR_FUZZ_CHECK(edited == text);
    }

    // Through a file, now and then: the registry reads what the text functions read.
    if (selector % 8 == 0) {
        // A folder of this process's own, removed at exit.
        static const struct cFolder {
            std::filesystem::path mDir =
                std::filesystem::temp_directory_path() / ("zr_fuzz_registry_" + std::to_string(getpid()));
            cFolder() { std::filesystem::create_directories(mDir); }
            ~cFolder() {
                std::error_code ec;
                std::filesystem::remove_all(mDir, ec);
            }
        } folder;
        const std::string path = (folder.mDir / "config.ini").string();
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(text.data(), std::streamsize(text.size()));
        }
        ZrRegistry registry;
        registry.setLocation(ZrRegistry::LOCATION_PATH, path.c_str(), 0);
        const ZrString got = registry.getString(section.c_str(), key.c_str(), "\x01missing");
        ZR_FUZZ_CHECK(before[0] == got.getText());
        registry.setString(section.c_str(), key.c_str(), newValue.c_str());
        const ZrString again = registry.getString(section.c_str(), key.c_str(), "\x01missing");
        std::ifstream in(path, std::ios::binary);
        const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A text grown beyond the limit is not written.
        const bool written = accepted && edited.size() <= ZrRegistry::MAX_FILE_SIZE;
        ZR_FUZZ_CHECK(stored == (written ? edited : text));
        ZR_FUZZ_CHECK(value(stored, section.c_str(), key.c_str()) == again.getText());
    }
    return 0;
}
