#include "game/main/services/helperHitEffect.h"

#include "engine/core/ZrRandom.h"
#include "game/main/services/sMath.h"

#include <cmath>

ZrQuaternion& calcHitEffectRotation(ZrQuaternion& out, const ZrVector3& from, const ZrVector3& to, uint32_t code) {
    // The facing basis: Y world up, Z along the direction on the horizontal plane.
    ZrMatrix44 f;
    ZrVector3 up(0, 1, 0);
    ZrVector3 d(to.x - from.x, to.y - from.y, to.z - from.z);
    sMath::makeMatrixAxisY(f, up, d);

    const float u = ZrRandom::toUnitFloat(gRandom.rand());
    const float roll = (2.0f * u - 1.0f) * 7.5f * (1.0f / 360.0f) * sMath::TWO_PI;
    float ax = 0, ay = 0, az = 0;
    if (code <= 80) {
        const uint32_t j = code % 9;
        if (j < 8) {
            ax = ay = roll;
            az = roll + (j >= 1 ? float(8 - j) * (sMath::PI / 4.0f) : 0.0f);
        }
    } else if (code == 90) {
        az = gRandom.randomFloat() * sMath::TWO_PI;
    }

    // R = Rx Ry Rz F in row-vector convention.
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay), cz = std::cos(az),
                sz = std::sin(az);
    ZrMatrix44 rx, ry, rz;
    rx.setRow(1, ZrVector4(0, cx, sx, 0));
    rx.setRow(2, ZrVector4(0, -sx, cx, 0));
    ry.setRow(0, ZrVector4(cy, 0, -sy, 0));
    ry.setRow(2, ZrVector4(sy, 0, cy, 0));
    rz.setRow(0, ZrVector4(cz, sz, 0, 0));
    rz.setRow(1, ZrVector4(-sz, cz, 0, 0));
    const ZrMatrix44 r = rx * ry * rz * f;
    out = sMath::toQuaternion(r);
    return out;
}
