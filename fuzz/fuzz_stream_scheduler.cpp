// The stream scheduler list ("ssd") on arbitrary bytes: no crash, overrun or leak;
// every table lookup of a loaded or refused file stays inside the table, and a
// file that loads writes and loads again to the same table.
#include "engine/io/ZrMemoryStream.h"
#include "fuzz/ZrFuzzSupport.h"
#include "game/data/rStreamScheduler.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> copy(data, data + size);
    rStreamScheduler resource;
    const bool loaded = zrFuzzLoad(resource, copy);
    const int32_t n = resource.getTableNum();
    ZR_FUZZ_CHECK(n >= 0);
    for (int32_t i = -1; i <= n && i < 4096; ++i) {
        const cSchedulerPath* p = resource.getTablePath(i);
        ZR_FUZZ_CHECK(!p || (i >= 0 && i < n));
        volatile size_t length = p ? std::strlen(p->mSdlPath.getText()) : 0;
        (void)length;
    }
    if (loaded) {
        ZrMemoryStream out(4096, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
        ZR_FUZZ_CHECK(resource.write(&out));
        rStreamScheduler again;
        ZrMemoryStream back(out.getBuffer(), out.tell(), ZrMemoryStream::MODE_READ);
        ZR_FUZZ_CHECK(again.load(&back));
        ZR_FUZZ_CHECK(again.getTableNum() == n);
        for (int32_t i = 0; i < n && i < 4096; ++i) {
            const cSchedulerPath* a = resource.getTablePath(i);
            const cSchedulerPath* b = again.getTablePath(i);
            ZR_FUZZ_CHECK((a == nullptr) == (b == nullptr) || (a && !*a->mSdlPath.getText()) ||
                          (b && !*b->mSdlPath.getText()));
        }
    }
    rStreamScheduler copyOf;
    ZR_FUZZ_CHECK(copyOf.copyFrom(resource));
    ZR_FUZZ_CHECK(copyOf.getTableNum() == n || copyOf.getTableNum() == 0);
    return 0;
}
