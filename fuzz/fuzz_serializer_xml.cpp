// The XML object serializer on arbitrary documents: loading never crashes, hangs
// or overruns; a document that loads is saved again, and loading and saving that
// copy gives the same text (the form is stable once read) but for values written
// as quantities derived from them.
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
    s.setObjectMax(4096);
    ZR_FUZZ_CHECK(s.saveXml(&out, "cFuzzNode", root, 0, 1));
    return std::string(out.getBuffer(), out.tell());
}

/// The document without its "rect3d_collision" lines: that value is written as normal,
/// centre and size computed from its corners and rebuilt from them on loading, so its
/// text need not repeat to the last digit (nor at all once the numbers are not finite).
std::string withoutDerived(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.substr(at, end - at).find("<rect3d_collision") == std::string::npos)
            out.append(text, at, end - at);
        at = end;
    }
    return out;
}

bool load(const std::string& text, ZrObject* target) {
    std::vector<char> copy(text.begin(), text.end());
    ZrMemoryStream in(copy.data(), static_cast<uint32_t>(copy.size()), ZrMemoryStream::MODE_READ);
    ZrSerializer s;
    s.setObjectMax(4096);
    ZrObject* root = s.loadXml(&in, "", target, 0, 1);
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
            if (withoutDerived(twice) != withoutDerived(once))
                std::fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", once.c_str(), twice.c_str());
            ZR_FUZZ_CHECK(withoutDerived(twice) == withoutDerived(once));
        }
    }
    gFuzzTracker.sweep();
    return 0;
}
