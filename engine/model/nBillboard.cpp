#include "engine/model/nBillboard.h"

#include "engine/render/cDraw.h"

#include <cmath>
#include <cstring>

namespace nBillboard {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

ZrVector3 cross(const ZrVector3& a, const ZrVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
bool isZero(const ZrVector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
ZrVector3 normalize(const ZrVector3& v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len >= kEpsilon ? ZrVector3(v.x / len, v.y / len, v.z / len) : v;
}
void setAxes(ZrMatrix44& m, const ZrVector3& r0, const ZrVector3& r1, const ZrVector3& r2) {
    m.setRow(0, ZrVector4(r0.x, r0.y, r0.z, 0));
    m.setRow(1, ZrVector4(r1.x, r1.y, r1.z, 0));
    m.setRow(2, ZrVector4(r2.x, r2.y, r2.z, 0));
}

const ZrVector3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

/// The frame whose row 2 is `f`, its row 0 from up x f (or, when that is zero, from the old
/// row 0): (R0, R1, F).
void faceFrame(ZrMatrix44& m, const ZrVector3& f, const ZrVector3& up, const ZrVector3& oldR0) {
    const ZrVector3 c = cross(up, f);
    ZrVector3 r0, r1;
    if (isZero(c)) {
        r1 = normalize(cross(f, oldR0));
        r0 = normalize(cross(r1, f));
    } else {
        r0 = normalize(c);
        r1 = normalize(cross(f, r0));
    }
    setAxes(m, r0, r1, f);
}

} // namespace

void setBillboardAxisMatrix(ZrMatrix44& m, uint32_t mode) {
    const ZrVector3 r0 = m.axis(0), r1 = m.axis(1), r2 = m.axis(2);
    switch (mode) {
    case 2:
    case 6: {
        const ZrVector3 c = cross(kX, r1);
        ZrVector3 n1, n2;
        if (isZero(c)) {
            n1 = normalize(cross(r2, kX));
            n2 = normalize(cross(kX, n1));
        } else {
            n2 = normalize(c);
            n1 = normalize(cross(n2, kX));
        }
        setAxes(m, kX, n1, n2);
        break;
    }
    case 3:
    case 7: {
        const ZrVector3 c = cross(r0, kY);
        ZrVector3 n0, n2;
        if (isZero(c)) {
            n0 = normalize(cross(kY, r2));
            n2 = normalize(cross(n0, kY));
        } else {
            n2 = normalize(c);
            n0 = normalize(cross(kY, n2));
        }
        setAxes(m, n0, kY, n2);
        break;
    }
    case 4:
    case 8: {
        const ZrVector3 c = cross(r1, kZ);
        ZrVector3 n0, n1;
        if (isZero(c)) {
            n1 = normalize(cross(kZ, r0));
            n0 = normalize(cross(n1, kZ));
        } else {
            n0 = normalize(c);
            n1 = normalize(cross(kZ, n0));
        }
        setAxes(m, n0, n1, kZ);
        break;
    }
    default: break;
    }
}

void setBillboardDirMatrix(ZrMatrix44& m, const ZrVector3& eye, const ZrVector3& up, uint32_t mode) {
    const ZrVector3 p = m.translation();
    const ZrVector3 d(p.x - eye.x, p.y - eye.y, p.z - eye.z);
    const ZrVector3 r0 = m.axis(0), r1 = m.axis(1), r2 = m.axis(2);
    switch (mode) {
    case 9: {
        // At the eye the old facing row stays.
        const ZrVector3 f = isZero(d) ? r2 : normalize(d);
        faceFrame(m, f, up, r0);
        break;
    }
    case 10: {
        const ZrVector3 f = normalize(ZrVector3(0, d.y, d.z));
        const ZrVector3 c = cross(f, kX);
        ZrVector3 n1, n2;
        if (isZero(c)) {
            n2 = normalize(cross(kX, r1));
            n1 = normalize(cross(n2, kX));
        } else {
            n1 = normalize(c);
            n2 = normalize(cross(kX, n1));
        }
        setAxes(m, kX, n1, n2);
        break;
    }
    case 11: {
        const ZrVector3 f = normalize(ZrVector3(d.x, 0, d.z));
        const ZrVector3 c = cross(kY, f);
        ZrVector3 n0, n2;
        if (isZero(c)) {
            n2 = normalize(cross(r0, kY));
            n0 = normalize(cross(kY, n2));
        } else {
            n0 = normalize(c);
            n2 = normalize(cross(n0, kY));
        }
        setAxes(m, n0, kY, n2);
        break;
    }
    case 12: {
        const ZrVector3 c = cross(up, d);
        ZrVector3 n0, n1;
        if (isZero(c)) {
            n1 = normalize(cross(kZ, r0));
            n0 = cross(n1, kZ);
        } else {
            n0 = normalize(c);
            n1 = normalize(cross(kZ, n0));
        }
        setAxes(m, n0, n1, kZ);
        break;
    }
    default: break;
    }
}

void setLookAtMatrix(ZrMatrix44& m, const ZrVector3& target, const ZrVector3& up) {
    float s[3];
    for (int r = 0; r < 3; ++r) {
        const ZrVector4 row = m.row(r);
        s[r] = std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z + row.w * row.w);
    }
    const ZrVector3 p = m.translation();
    const ZrVector3 d(target.x - p.x, target.y - p.y, target.z - p.z);
    const ZrVector3 f = isZero(d) ? m.axis(2) : normalize(d);
    faceFrame(m, f, up, m.axis(0));
    for (int r = 0; r < 3; ++r) {
        const ZrVector4 row = m.row(r);
        m.setRow(r, ZrVector4(row.x * s[r], row.y * s[r], row.z * s[r], 0));
    }
}

void lerpTexCoord(const float table[2][2], float out[2], uint32_t i, float t, const float offset[2]) {
    const float* a = table[i & 1];
    const float* b = table[(i & 1) ^ 1];
    for (int c = 0; c < 2; ++c) {
        float u = offset[c] + b[c] + (a[c] - b[c]) * t;
        if (u < -1.0f) u = u + (1.0f - std::trunc(u));
        else if (u > 1.0f) u = u - (std::trunc(u) + 1.0f);
        out[c] = u;
    }
}

void setDrawSortWord(uint32_t word[2], uint32_t priority, uint32_t flags, uint32_t value) {
    const uint32_t k = ((flags & 0x100) ? 1u : 0u) | ((flags & 0x200) ? 2u : 0u) | ((flags & 0x1000) ? 4u : 0u);
    word[0] = (priority & 0x7FF) << 5 | k << 26;
    word[1] = value;
}

int32_t lerpIntRange(const int32_t value[2], uint32_t flags, int32_t t) {
    const int64_t a = value[(flags >> 25) & 1], b = value[(flags >> 24) & 1];
    // 64-bit product: far ends and a full step cannot overflow; the shift stays arithmetic.
    return static_cast<int32_t>(a + (((b - a) * t) >> 8));
}

ZrVector4 lerpColorRange(const ZrVector4* range, uint32_t flags, float t) {
    if (!range) return ZrVector4(0, 0, 1, 0);
    const ZrVector4& a = range[0];
    const ZrVector4& b = range[1];
    const ZrVector4& from = (flags & 0x100) ? a : b;
    const ZrVector4& to = (flags & 0x100) ? b : a;
    return ZrVector4(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t,
                     from.w + (to.w - from.w) * t);
}

uint32_t fadeColor(uint32_t flags, uint32_t color, float f) {
    const uint32_t mode = (flags >> 12) & 0xF;
    const double scaled = double(f) * 256.0;
    // A factor outside what an int holds (or NaN) saturates instead of overflowing.
    const int64_t k = !(scaled > -2147483648.0) ? INT32_MIN : scaled >= 2147483647.0 ? INT32_MAX : int64_t(scaled);
    auto scale = [&](uint32_t byte) { return uint32_t(uint8_t((int64_t(byte) * k) >> 8)); };
    if (mode >= 1 && mode <= 8 && (mode & 1)) return (color & 0x00FFFFFFu) | scale(color >> 24) << 24;
    if (mode >= 1 && mode <= 8) {
        uint32_t out = color & 0xFF000000u;
        for (int c = 0; c < 3; ++c) out |= scale((color >> (8 * c)) & 0xFF) << (8 * c);
        return out;
    }
    return color;
}

void copyDrawFlags(DrawFlags& out, uint32_t paramFlags, uint16_t paramValue) {
    out.mFlags = (paramFlags & 0xFFFFu) | 0x30000u | ((paramFlags >> 24) & 0xFu) << 18;
    out.mValue = paramValue;
    out.mWord = 0;
}

const uint8_t* getRangeFrameEntry(const uint8_t* data, size_t size, const float range[2], uint32_t flags,
                                  const cBlendFrameTimer& timer, float t) {
    if (!data) return nullptr;
    const float from = range[(flags >> 25) & 1];
    const float to = range[(flags >> 24) & 1];
    const int32_t n = timer.getBlendFrame(from, to, t);
    const size_t k = timer.getTableNo();
    constexpr size_t kDescriptor = 32, kEntry = 24;
    if (n < 0 || (k + 1) * kDescriptor > size) return nullptr;
    uint32_t offset = 0;
    std::memcpy(&offset, data + k * kDescriptor, sizeof(offset));
    const size_t at = size_t(offset) + kEntry * size_t(n);
    if (at > size || size - at < kEntry) return nullptr;
    return data + at;
}

void writeColorConstant(uint8_t recordFlags, const ZrVector4& color, ColorConstantCommand& command,
                        cDraw* const* contexts, uint32_t contextNum) {
    if (!(recordFlags & 0x2)) return;
    if (command.mContextNo == 0 || command.mContextNo >= contextNum || !contexts) return;
    cDraw* draw = contexts[command.mContextNo];
    if (!draw) return;
    auto* out = static_cast<float*>(draw->reserveCommand(16));
    if (!out) return;
    out[0] = color.x;
    out[1] = color.y;
    out[2] = color.z;
    out[3] = color.w;
    command.mpConstant = out;
    command.mbConstant = 1;
}

} // namespace nBillboard
