#include "engine/model/nModelShaderState.h"

#include "engine/render/cDraw.h"
#include "engine/render/scene/sScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nModelShaderState {

int32_t clampInt(double v, int32_t lo, int32_t hi) {
    if (!(v >= double(lo))) return lo;
    if (v >= double(hi)) return hi;
    return static_cast<int32_t>(v);
}

float viewZ(const cDraw& draw, const ZrVector3& p) {
    const float* v = draw.getViewMatrix();
    return v ? p.x * v[2] + p.y * v[6] + p.z * v[10] + v[14] : 0.0f;
}

float axisScale(const ZrMatrix44& m) {
    float s = 0.0f;
    for (int r = 0; r < 3; ++r) {
        const ZrVector3 a = m.axis(r);
        s = std::max(s, a.x * a.x + a.y * a.y + a.z * a.z);
    }
    return std::sqrt(s);
}

void setSortKey(cDraw& draw, uint32_t key) { draw.mState.mPass = key << 5 | (draw.mState.mPass & 0x1F); }

void select(cDraw& draw, uint32_t slot, uint32_t variant) {
    if (!draw.mpParamDefault || variant >= draw.mParamNum) return;
    sScene::setParamIfChanged(&draw, slot, draw.mpParamDefault[variant].mValue, variant);
}

float* allocBlock(cDraw& draw, uint32_t slot, uint32_t words) {
    return sScene::allocParamBlock(&draw, slot, words);
}

void bindTexture(cDraw& draw, uint32_t slot, const void* texture) {
    sScene::setParamIfChanged(&draw, slot, reinterpret_cast<uintptr_t>(texture), slot);
}

void setTransparency(cDraw& draw, float value) {
    const cDraw::Param* p = draw.getParam(SLOT_TRANSPARENCY);
    if (!p) return;
    const auto* current = reinterpret_cast<const float*>(p->mValue & ~uintptr_t(15));
    if (current && current[0] == value) return;
    if (float* b = allocBlock(draw, SLOT_TRANSPARENCY, 4)) b[0] = value;
}

void writeColumns3(float* out, const ZrMatrix44& m) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r) out[4 * c + r] = m.m[r][c];
}

void writeColumns4(float* out, const ZrMatrix44& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[4 * c + r] = m.m[r][c];
}

ZrMatrix44 inverseOrIdentity(const ZrMatrix44& m) {
    // Cofactors of the 4x4 matrix through the 2x2 minors of its top and bottom row pairs.
    const float* a = &m.m[0][0];
    const float s0 = a[0] * a[5] - a[4] * a[1];
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Only an exact 0 falls back: a nearly singular matrix still inverts as it stands.
    if (det == 0.0f) return ZrMatrix44::identity();
    const float k = 1.0f / det;
    ZrMatrix44 r;
    float* b = &r.m[0][0];
    b[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * k;
    b[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k;
    b[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * k;
    b[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k;
    b[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k;
    b[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * k;
    b[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k;
    b[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * k;
    b[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * k;
    b[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k;
    b[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * k;
    b[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k;
    b[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k;
    b[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * k;
    b[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k;
    b[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * k;
    return r;
}

namespace {

float frac(float v) { return v - std::floor(v); }

/// Four octaves of |noise3| at 0.01 x 2^k x p with weights 0.5^k.
float octaves(float x, float y, float z) {
    float sum = 0.0f, scale = 0.01f, weight = 1.0f;
    for (int k = 0; k < 4; ++k) {
        sum += std::fabs(noise3(scale * x, scale * y, scale * z)) * weight;
        scale *= 2.0f;
        weight *= 0.5f;
    }
    return sum;
}

} // namespace

float noise3(float x, float y, float z) {
    constexpr float kSkew = 0.00010027073f;
    constexpr float kOffset = 0.27272728f;
    const float a0 = frac(x) + kSkew * z + kOffset;
    const float a = a0 * a0;
    const float b = frac(y + a);
    const float d = frac(z + b);
    const float e = frac(a) + kSkew * d + kOffset;
    const float f = frac(e * e + b) + d;
    // frac keeps both terms below 1, so the result stays below 1 (and NaN input stays NaN).
    const float r = (frac(f) + d) * 0.5f;
    return r < 1.0f ? r : std::nextafter(1.0f, 0.0f);
}

void stepNoiseValues(const float phase[8], float period, float frame, float out[16]) {
    if (!(period > 0.0f)) period = NOISE_PERIOD_DEFAULT;
    for (int j = 0; j < 8; ++j) {
        const float s = std::floor((phase[j] + frame) / period);
        const float as = float(j + 1) * s;
        out[2 * j] = octaves(as, 7.0f * as, as);
        out[2 * j + 1] = octaves(7.0f * as, as, 7.0f * as);
    }
}

} // namespace nModelShaderState
