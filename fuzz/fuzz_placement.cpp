// The placement table ("pla") on arbitrary bytes: no crash, overrun or leak; every
// name of a loaded table ends inside the file image, and its value readers stay
// inside it too.
#include "engine/io/ZrMemoryStream.h"
#include "fuzz/ZrFuzzSupport.h"
#include "game/data/rPlacement.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> copy(data, data + size);
    rPlacement resource;
    const bool loaded = zrFuzzLoad(resource, copy);
    if (!loaded) ZR_FUZZ_CHECK(resource.getElementNum() == 0);
    for (uint32_t i = 0; i < resource.getElementNum(); ++i) {
        const rPlacement::Element* e = resource.getElement(i);
        ZR_FUZZ_CHECK(e && e->mParent < resource.getElementNum());
        volatile size_t length = e->mpName ? std::strlen(e->mpName) : 0;
        (void)length;
        float v[4];
        rPlacement::getVector(*e, v);
        volatile float sink = v[0] + v[3] + rPlacement::getFloat(*e) + static_cast<float>(rPlacement::getInt(*e)) +
                              rPlacement::getByte(*e);
        (void)sink;
    }
    ZR_FUZZ_CHECK(resource.getElement(resource.getElementNum()) == nullptr);
    return 0;
}
