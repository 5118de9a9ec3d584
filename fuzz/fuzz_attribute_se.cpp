// The attribute sound table ("ase") on arbitrary bytes: no crash, overrun or
// leak; a refused file leaves an empty table, and every lookup of a loaded one,
// in range or not, answers.
#include "fuzz/ZrFuzzSupport.h"
#include "game/data/rAttributeSe.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> copy(data, data + size);
    rAttributeSe table;
    const bool loaded = zrFuzzLoad(table, copy);
    if (!loaded) ZR_FUZZ_CHECK(table.getEntryNum() == 0);
    volatile uint32_t sink = 0;
    for (uint32_t i = 0; i <= table.getEntryNum(); ++i)
        for (uint32_t a = 0; a <= table.mAttributeNum; ++a) sink = sink ^ uint32_t(table.getRequestNo(i, a));
    (void)sink;
    (void)table.getRequest(table.getEntryNum());
    table.clear();
    return 0;
}
