#include "platform/core/ZrGuid.h"

#include "platform/core/ZrLittleEndian.h"

#include <cstdio>

void ZrGuid::write(uint8_t* out) const {
    ZrLittleEndian::put32(out, Data1);
    ZrLittleEndian::put16(out + 4, Data2);
    ZrLittleEndian::put16(out + 6, Data3);
    for (int i = 0; i < 8; ++i) out[8 + i] = Data4[i];
}

ZrGuid ZrGuid::read(const uint8_t* in) {
    ZrGuid g;
    g.Data1 = ZrLittleEndian::get32(in);
    g.Data2 = ZrLittleEndian::get16(in + 4);
    g.Data3 = ZrLittleEndian::get16(in + 6);
    for (int i = 0; i < 8; ++i) g.Data4[i] = in[8 + i];
    return g;
}

bool parseGuidString(const char16_t* text, ZrGuid* out) {
    if (!out) return false;
    *out = ZrGuid{};
    if (!text) return false;
    // The form is 38 characters; a little more is read so that a longer text still
    // scans as far as the form goes. Characters beyond ASCII end the copy.
    char narrow[64];
    size_t n = 0;
    while (n + 1 < sizeof(narrow) && text[n] && text[n] < 0x80) {
        narrow[n] = char(text[n]);
        ++n;
    }
    narrow[n] = 0;
    unsigned int f[11] = {};
    const int read = std::sscanf(narrow, "{%8X-%4X-%4X-%2X%2X-%2X%2X%2X%2X%2X%2X}", &f[0], &f[1], &f[2], &f[3],
                                 &f[4], &f[5], &f[6], &f[7], &f[8], &f[9], &f[10]);
    if (read != 11) return false;
    out->Data1 = f[0];
    out->Data2 = uint16_t(f[1]);
    out->Data3 = uint16_t(f[2]);
    for (int i = 0; i < 8; ++i) out->Data4[i] = uint8_t(f[3 + i]);
    return true;
}
