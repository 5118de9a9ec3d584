#include "engine/core/ZrSphericalHarmonics.h"

namespace {

// The directional scale: 16 pi / 17, the normalisation of the clamped-cosine lobe.
constexpr float kShDirectionalScale = 2.956793f;
// The hemisphere's constant term and its first-order factor.
constexpr float kShHemisphereConstant = 5.317363f;
constexpr float kShHemisphereLinear = 2.0466514f * 1.5000013f;

void shWriteChannel(float* out, float c, const float (&y)[9]) {
    for (int i = 0; i < 9; ++i) out[i] = c * y[i];
}

} // namespace

void projectDirectionalSH(const ZrVector3& dir, const ZrVector3& colour, float* red, float* green, float* blue) {
    const float x = dir.x, y = dir.y, z = dir.z;
    const float s = kShDirectionalScale;
    const float basis[9] = {
        0.282095f * s,
        -0.488603f * y * s,
        0.488603f * z * s,
        -0.488603f * x * s,
        1.092548f * x * y * s,
        -1.092548f * y * z * s,
        0.315392f * (3.0f * z * z - 1.0f) * s,
        -1.092548f * x * z * s,
        0.546274f * (x * x - y * y) * s,
    };
    shWriteChannel(red, colour.x, basis);
    shWriteChannel(green, colour.y, basis);
    shWriteChannel(blue, colour.z, basis);
}

void projectHemisphereSH(const ZrVector3& dir, const ZrVector3& toward, const ZrVector3& opposite, float* red,
                         float* green, float* blue) {
    const float k = kShHemisphereLinear;
    float* const out[3] = {red, green, blue};
    const float a[3] = {toward.x, toward.y, toward.z};
    const float b[3] = {opposite.x, opposite.y, opposite.z};
    for (int c = 0; c < 3; ++c) {
        const float h = (a[c] - b[c]) * 0.5f;
        float* o = out[c];
        o[0] = (a[c] + b[c]) * 0.5f * kShHemisphereConstant;
        o[1] = h * (-dir.y * k);
        o[2] = h * (dir.z * k);
        o[3] = h * (-dir.x * k);
        for (int i = 4; i < 9; ++i) o[i] = 0.0f;
    }
}
