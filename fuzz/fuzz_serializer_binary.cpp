// The binary object serializer on arbitrary bytes: loading never crashes, hangs
// or overruns; a file that loads is saved again, and loading and saving that
// copy gives the same bytes (the form is stable once read).
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/ZrSerializer.h"
#include "fuzz/ZrFuzzSerializerClasses.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstdio>
#include <string>
#include <vector>

ZR_DTI_DEFINE(cFuzzBase, ZrObject, 0)
ZR_DTI_DEFINE(cFuzzLeaf, cFuzzBase, 0)
ZR_DTI_DEFINE(cFuzzNode, cFuzzBase, 0)

// What a load creates and nothing owns is deleted by the tracker after each run; leak
// detection stays on for the rest.
// Never destroyed: slot 0 must stay valid for static destructors at exit.
cFuzzObjectTracker& gFuzzTracker = *new cFuzzObjectTracker;

namespace {
std::string save(ZrObject* root) {
    ZrMemoryStream out;
    ZrSerializer s;
    s.setObjectMax(65536);
    ZR_FUZZ_CHECK(s.saveBinary(&out, 1, root, 0, nullptr));
    return std::string(out.getBuffer(), out.tell());
}

bool load(const std::string& bytes, ZrObject* target) {
    std::vector<char> copy(bytes.begin(), bytes.end());
    ZrMemoryStream in(copy.data(), static_cast<uint32_t>(copy.size()), ZrMemoryStream::MODE_READ);
    ZrSerializer s;
    s.setObjectMax(65536);
    ZrObject* root = s.loadBinary(&in, 1, target);
    ZR_FUZZ_CHECK(!root || root == target);
    return root != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    gFuzzTracker.install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    if (zrFuzzLoadOntoEngineClass(data, size, &load, &save, gFuzzTracker)) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        cFuzzNode first;
        if (load(input, &first)) {
            const std::string once = save(&first);
            cFuzzNode second;
            ZR_FUZZ_CHECK(load(once, &second));
            const std::string twice = save(&second);
            if (twice != once) std::fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", once.c_str(), twice.c_str());
            ZR_FUZZ_CHECK(twice == once);
        }
    }
    gFuzzTracker.sweep();
    return 0;
}
