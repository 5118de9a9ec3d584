// The command line on arbitrary text: the response-file rule (`expandResponseFile`)
// reads the named file's first line, whole double-byte characters only, in front of
// the rest; the split (`splitCommandLine`) never loses or invents text; and one
// input in eight builds an application from it, whose argument list
// (`parseCommandLine`) is exactly that split.
//
// Input: [flags][response file bytes] 0xFF [command line]. Flag bit 0 puts
// "@<response file>" in front of the line (bit 1 quotes the name); without 0xFF the
// whole rest is the line and the file is empty.
#include "engine/app/sApp.h"
#include "engine/io/ZrRegistry.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string gFuzzCommandFile;

/// The bytes of the text outside blanks, in order: what a split must keep.
std::string fuzzCommandSolid(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '"') out += c;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    const std::filesystem::path here = std::filesystem::current_path();
    gFuzzCommandFile = (here / "fuzz_command_line.rsp").string();
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, (here / "fuzz_command_line.ini").string().c_str(), 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x2000) return 0;
    const uint8_t flags = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = rest.find('\xFF');
    const std::string fileText = cut == std::string::npos ? std::string() : rest.substr(0, cut);
    std::string line = cut == std::string::npos ? rest : rest.substr(cut + 1);
    // The engine's texts end at their first zero.
    line.resize(std::strlen(line.c_str()));
    if (FILE* f = std::fopen(gFuzzCommandFile.c_str(), "wb")) {
        std::fwrite(fileText.data(), 1, fileText.size(), f);
        std::fclose(f);
    }
    if (flags & 1) line = ((flags & 2) ? "@\"" + gFuzzCommandFile + "\" " : "@" + gFuzzCommandFile + " ") + line;

    const std::string expanded = sApp::expandResponseFile(line.c_str());
    ZR_FUZZ_CHECK(std::strlen(expanded.c_str()) <= expanded.size());
    if (flags & 1) {
        // The file's part is a prefix of its text without a line break, and the rest follows unchanged.
        const std::string tail = line.substr(line.find(' '));
        ZR_FUZZ_CHECK(expanded.size() >= tail.size());
        const size_t head = expanded.size() - tail.size();
        ZR_FUZZ_CHECK(expanded.compare(head, std::string::npos, tail) == 0);
        ZR_FUZZ_CHECK(fileText.compare(0, head, expanded, 0, head) == 0);
        ZR_FUZZ_CHECK(expanded.substr(0, head).find_first_of("\r\n") == std::string::npos);
    }

    std::vector<std::string> args;
    sApp::splitCommandLine(expanded.c_str(), &args);
    std::string joined;
    for (const std::string& a : args) joined += a;
    // Outer quotes go and blanks separate; every other byte stays, in order.
    ZR_FUZZ_CHECK(fuzzCommandSolid(joined) == fuzzCommandSolid(std::string(expanded.c_str())));

    if ((flags & 0x1C) == 0) {
        sApp::setCommandLine(line.c_str());
        {
            sApp app;
            ZR_FUZZ_CHECK(sApp::getArgc() == static_cast<int32_t>(args.size()));
            char** argv = sApp::getArgv();
            ZR_FUZZ_CHECK(argv != nullptr);
            for (size_t i = 0; i < args.size(); ++i) ZR_FUZZ_CHECK(args[i] == argv[i]);
            ZR_FUZZ_CHECK(argv[args.size()] == nullptr);
        }
        sApp::setCommandLine(nullptr);
    }
    return 0;
}
