// Character-set converters and classification on arbitrary bytes: no converter
// writes past its destination, the sizing call agrees with the conversion, a
// destination too small fails without overrun, and UTF-8 that converts to
// Shift-JIS converts back to itself.
#include "engine/core/ZrCharset.h"
#include "fuzz/ZrFuzzSupport.h"

#include <cstring>
#include <memory>
#include <string>

namespace {
using Converter = int32_t (*)(const char*, int32_t, char*, int32_t);

// Converts into a heap block of exactly `size` bytes, so any write past it is caught.
// Returns the converter's result; `out` receives the text when it succeeded.
int32_t convertInto(Converter fn, const char* text, int32_t length, int32_t size, std::string* out) {
    std::unique_ptr<char[]> dest(new char[static_cast<size_t>(size)]);
    const int32_t result = fn(text, length, dest.get(), size);
    // A given destination is always terminated, whatever the result.
    ZR_FUZZ_CHECK(std::memchr(dest.get(), 0, static_cast<size_t>(size)) != nullptr);
    if (result > 0) {
        ZR_FUZZ_CHECK(result <= size);
        ZR_FUZZ_CHECK(dest[static_cast<size_t>(result) - 1] == '\0');
        ZR_FUZZ_CHECK(std::strlen(dest.get()) == static_cast<size_t>(result) - 1);
        if (out) out->assign(dest.get(), static_cast<size_t>(result) - 1);
    } else {
        ZR_FUZZ_CHECK(result == -1);
    }
    return result;
}

// Both calls of a converter on one text; returns the converted text's result.
int32_t checkConverter(Converter fn, const char* text, int32_t length, std::string* out) {
    const int32_t need = fn(text, length, nullptr, 0);
    ZR_FUZZ_CHECK(need == -1 || need >= 1);
    if (need <= 0) return need;
    ZR_FUZZ_CHECK(convertInto(fn, text, length, need, out) == need);
    // One byte short: a failure (or, for ISO-2022-JP, a text without its closing escape).
    if (need > 1) ZR_FUZZ_CHECK(convertInto(fn, text, length, need - 1, nullptr) < need);
    return need;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    // The same bytes by length (zeros inside included) and as a terminated text.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const int32_t length = static_cast<int32_t>(size);
    const char* text = bytes.c_str();

    const Converter converters[] = {ZrCharset::convertUTF8ToSJIS, ZrCharset::convertSJISToUTF8,
                                    ZrCharset::convertSJISToJIS};
    for (Converter fn : converters) {
        checkConverter(fn, text, length, nullptr);
        checkConverter(fn, text, -1, nullptr);
    }

    // Every UTF-8 character the table knows maps to its lowest Shift-JIS code,
    // which maps back to the same character.
    std::string sjis, utf8;
    if (checkConverter(ZrCharset::convertUTF8ToSJIS, text, length, &sjis) > 0) {
        ZR_FUZZ_CHECK(checkConverter(ZrCharset::convertSJISToUTF8, sjis.c_str(), -1, &utf8) > 0);
        ZR_FUZZ_CHECK(utf8 == std::string(text, std::strlen(text)));
    }

    const uint32_t cls = ZrCharset::detect(text, length);
    ZR_FUZZ_CHECK(cls <= ZrCharset::CLASS_UTF8);
    ZR_FUZZ_CHECK(ZrCharset::detect(text, -1) == cls);
    ZR_FUZZ_CHECK((cls == ZrCharset::CLASS_ASCII) == ZrCharset::isAscii(text, -1));

    ZrCharset::Scanner scanner;
    scanner.setText(text);
    ZR_FUZZ_CHECK(scanner.getClass() == cls);
    for (int32_t i = 0; text[i] != '\0'; ++i) {
        scanner.step(text, i);
        ZR_FUZZ_CHECK(scanner.getRemaining() < 6);
    }
    return 0;
}
