// The automation kit's command file on arbitrary bytes: reading never crashes or
// hangs; every line is either a command or one reported error; the commands then
// run out into Exit, and a set-options command hands over at most its own lines.
#include "fuzz/ZrFuzzSupport.h"
#include "platform/automation/ZrPlatformAutomation.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const size_t lines = static_cast<size_t>(std::count(text, text + size, '\n')) + 1;
    ZrPlatformAutomation kit;
    kit.startFromText(text, size, nullptr);
    ZR_FUZZ_CHECK(kit.getBadLineNum() <= lines);
    ZR_FUZZ_CHECK(kit.getReport().size() == kit.getBadLineNum());
    size_t commands = 0, options = 0;
    std::string name;
    for (;;) {
        const ZrPlatformAutomation::Command c = kit.getNextCommand(&name);
        if (c == ZrPlatformAutomation::COMMAND_EXIT) break;
        ZR_FUZZ_CHECK(++commands <= lines);
        if (c == ZrPlatformAutomation::COMMAND_RUN_BENCHMARK) ZR_FUZZ_CHECK(!name.empty());
        ZrPlatformAutomation::Value v;
        while (kit.getNextOption(&v)) {
            ZR_FUZZ_CHECK(!v.mName.empty());
            ZR_FUZZ_CHECK(++options <= lines);
        }
    }
    ZR_FUZZ_CHECK(!kit.isRunning());
    ZR_FUZZ_CHECK(kit.getNextCommand(&name) == ZrPlatformAutomation::COMMAND_EXIT);
    return 0;
}
