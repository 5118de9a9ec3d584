#include "engine/core/ZrColor.h"

#include <cmath>

ZrVector4 ZrColor::toFloat4(const ZrColor& c) {
    constexpr float k = 0.003921569f;
    return {float(c.r) * k, float(c.g) * k, float(c.b) * k, float(c.a) * k};
}

namespace {
uint8_t channelFromFloat(float v) {
    if (v > 1.0f) return 255;
    const float scaled = v * 255.0f;
    // A value outside the 32-bit range (and NaN) converts to 0x80000000, whose
    // low byte is 0; the range check keeps the conversion defined.
    if (!(scaled > -2147483648.0f)) return 0;
    return uint8_t(int32_t(scaled));
}
}  // namespace

ZrColor& ZrColor::fromVector(const ZrVector4& v) {
    r = channelFromFloat(v.x);
    g = channelFromFloat(v.y);
    b = channelFromFloat(v.z);
    a = channelFromFloat(v.w);
    return *this;
}

// Constant-initialised, so static initialisers of other files may draw with them too.
const ZrColor ZrColor::sNamed[ZrColor::NAMED_NUM] = {
    fromWord(0xFF0000FF), fromWord(0xFF00FF00), fromWord(0xFFFF0000), fromWord(0xFFFF00FF), fromWord(0xFFFF00FF),
    fromWord(0xFFFFFF00), fromWord(0xFF00FFFF), fromWord(0xFFFFFFFF), fromWord(0xFF808080), fromWord(0xFFC0C0C0),
    fromWord(0xFF404040), fromWord(0xFF40FF40), fromWord(0xFFFF4040), fromWord(0xFF4040FF), fromWord(0xFF006400),
    fromWord(0xFF8B0000), fromWord(0xFF00008B), fromWord(0xFF008CFF), fromWord(0xFF8B8B00), fromWord(0xFF00A5FF),
    fromWord(0xFF9314FF), fromWord(0xFFEBCE87), fromWord(0xFFE16941), fromWord(0xFF701919), fromWord(0xFF82004B),
    fromWord(0xFF800000), fromWord(0xFF2A2AA5), fromWord(0xFF3C14DC), fromWord(0xFF228B22), fromWord(0xFF578B2E),
    fromWord(0xFF000000),
};
