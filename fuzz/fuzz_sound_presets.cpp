// The EQ and reverb preset readers ("equr", "revr") on arbitrary bytes: no crash
// or overrun; a file that loads holds as many presets as its header says, each
// found by its position and, unless another preset of its id comes later, by
// its id; a file that fails leaves the presets of the last good load. The
// first byte picks the reader; the rest is the file.
#include "engine/io/ZrMemoryStream.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundReverb.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstring>
#include <vector>

namespace {

template <class T>
void fuzzPresetFile(const uint8_t* data, size_t size) {
    T resource;
    std::vector<uint8_t> bytes(data, data + size);
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    if (!resource.load(&stream)) {
        ZR_FUZZ_CHECK(resource.getPresetNum() == 0);
        return;
    }
    ZR_FUZZ_CHECK(size >= 12);
    const uint32_t count = data[6] | (data[7] << 8);
    ZR_FUZZ_CHECK(resource.getPresetNum() == count);
    ZR_FUZZ_CHECK(resource.getPreset(count) == nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const auto* p = resource.getPreset(i);
        ZR_FUZZ_CHECK(p != nullptr);
        if (p->mId == 0xFFFFFFFF) continue;
        const auto* found = resource.findPreset(p->mId);
        ZR_FUZZ_CHECK(found != nullptr && found->mId == p->mId);
        bool later = false;
        for (uint32_t j = i + 1; j < count; ++j) later |= resource.getPreset(j)->mId == p->mId;
        ZR_FUZZ_CHECK(later || found == p);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    if (data[0] & 1) {
        fuzzPresetFile<rSoundReverb>(data + 1, size - 1);
    } else {
        fuzzPresetFile<rSoundEQ>(data + 1, size - 1);
    }
    return 0;
}
