#pragma once
// Helpers shared by the libFuzzer targets.

#include "engine/core/ZrLog.h"
#include "engine/io/ZrMemoryStream.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

/// A property the code under test must keep; a broken one is a crash libFuzzer keeps.
#define ZR_FUZZ_CHECK(expr)                                                                            \
    do {                                                                                               \
        if (!(expr)) {                                                                                 \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #expr);              \
            std::abort();                                                                              \
        }                                                                                              \
    } while (0)

/// Silences the debug print: bad input is expected to print, millions of times over.
/// Call from LLVMFuzzerInitialize.
inline void zrFuzzSilenceLog() {
    static constexpr ZrLog::Callback silent = [](const char*, uint32_t) -> int32_t { return 0; };
    for (uint32_t channel = 0; channel < ZrLog::CHANNEL_NUM; ++channel) ZrLog::setCallback(channel, silent, 0);
    gZrLogOutput.closeFile();
}

/// Loads a resource from the input's bytes as the resource system would hand it a file
/// named "fuzz": through a read-only memory stream over `bytes`, which must outlive any
/// view of them the resource keeps.
template <class Resource>
bool zrFuzzLoad(Resource& resource, std::vector<uint8_t>& bytes) {
    resource.setPath("fuzz");
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    return resource.load(&stream);
}
