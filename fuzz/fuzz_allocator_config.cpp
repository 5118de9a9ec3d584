// The allocator configuration text ("memory.ini") on arbitrary bytes: the parse
// ends with a result, never a crash, hang or overrun, for any text, platform and
// configuration. Definitions go through the engine's lookups but create nothing:
// every entry gets the default allocator, and the allocator table and the class
// indices are put back after each input.
//
// Input: [selector][text]; the selector picks the platform and configuration.
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrAllocatorConfig.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstring>
#include <string>

namespace {

// Runs the lookups a definition's arguments would go through, then stands in the
// default allocator for whatever it described.
class cLookupFactory : public ZrAllocatorConfig::Factory {
public:
    ZrAllocator* create(const char* definition, char* work, uint32_t workSize) override {
        ZR_FUZZ_CHECK(work && workSize > 0);
        const std::string text = definition;
        size_t start = text.find('(');
        if (start == std::string::npos) return text.empty() ? nullptr : ZrAllocator::getDefault();
        ++start;
        int index = 0;
        while (start < text.size()) {
            const size_t end = text.find_first_of(",);", start);
            const std::string arg = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            uint32_t value = 0;
            switch (index++ % 4) {
            case 0: (void)ZrAllocatorConfig::lookupMemoryType(arg.c_str()); break;
            case 1: (void)ZrAllocatorConfig::lookupSize(arg.c_str(), &value); break;
            case 2: (void)ZrAllocatorConfig::lookupScalableAttributes(arg.c_str(), &value); break;
            default: (void)ZrAllocatorConfig::lookupPoolType(arg.c_str()); break;
            }
            (void)ZrAllocatorConfig::lookupPageSize(arg.c_str());
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return ZrAllocator::getDefault();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kPlatforms[] = {nullptr, "Win32", "", "PS3"};
    static const char* const kConfigurations[] = {nullptr, "ROMRelease", "", "Debug"};
    const uint8_t selector = data[0];
    ZrAllocator* saved[ZrAllocator::CATEGORY_MAX];
    std::memcpy(saved, gZrAllocatorTable, sizeof(saved));

    cLookupFactory factory;
    ZrAllocatorConfig config;
    const int32_t result = config.parse(reinterpret_cast<const char*>(data + 1), static_cast<uint32_t>(size - 1),
                                        kPlatforms[selector & 3], kConfigurations[(selector >> 2) & 3], &factory);
    ZR_FUZZ_CHECK(result == 0 || result == 2 || result == 3 || result == 4 || result == 5 || result == 6 ||
                  result == 255);
    ZR_FUZZ_CHECK(config.getClassMapCount() <= 256);
    if (result == 0 && (selector & 0x80)) config.applyClassMap();

    std::memcpy(gZrAllocatorTable, saved, sizeof(saved));
    return 0;
}
