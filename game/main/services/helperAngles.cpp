#include "game/main/services/helperAngles.h"

#include "game/main/services/sMath.h"

#include <cmath>

float wrapAnglePositive(float a) {
    const int32_t k = int32_t(a * 0.15915494f);
    float w = a - float(k) * sMath::TWO_PI;
    if (a < 0.0f) w += sMath::TWO_PI; // the sign of the input decides, not that of the remainder
    return w;
}

float calcAngleXZ(float x1, float z1, float x2, float z2) { return std::atan2(x2 - x1, z2 - z1); }

float calcAngleYToTarget(const ZrVector3& from, const ZrVector3& to) {
    return std::atan2(to.x - from.x, to.z - from.z);
}

float calcAngleXToTarget(const ZrVector3& from, const ZrVector3& to) {
    const float dx = to.x - from.x, dz = to.z - from.z;
    return -std::atan2(to.y - from.y, std::sqrt(dx * dx + dz * dz));
}

float calcElevationToTarget(const ZrVector3& from, const ZrVector3& to) {
    const float dx = to.x - from.x, dz = to.z - from.z;
    return std::atan2(to.y - from.y, std::sqrt(dx * dx + dz * dz));
}

float calcAngleZToTarget(const ZrVector3& from, const ZrVector3& to) {
    return std::atan2(to.y - from.y, to.x - from.x);
}

ZrVector3& calcLookAngle(ZrVector3& out, const ZrVector3& from, const ZrVector3& to) {
    const double dx = double(to.x - from.x), dz = double(to.z - from.z), dy = double(to.y - from.y);
    const float h = std::sqrt(float(dx * dx + dz * dz));
    out = ZrVector3(float(-std::atan2(dy, double(h))), float(std::atan2(dx, dz)), 0.0f, 0.0f);
    return out;
}

float calcAngleDiffToTarget(float yaw, float x1, float z1, float x2, float z2) {
    const float d = float(std::atan2(double(x2 - x1), double(z2 - z1))) - yaw;
    float w = wrapAnglePositive(d);
    if (w >= sMath::PI) w -= sMath::TWO_PI;
    return w;
}

int32_t getTurnDirection(float current, float target, float range) {
    const float d = wrapAnglePositive(target - current);
    const float e = wrapAnglePositive(d + range);
    if (2.0f * range > e) return 0;
    return d >= sMath::PI ? -1 : 1;
}

int32_t turnAngleTowards(float* angle, float target, float step) {
    const float c = *angle;
    const float d = target - c;
    const float e = wrapAnglePositive(d + step);
    if (2.0f * step > e) {
        *angle = wrapAnglePositive(target);
        return 0;
    }
    const float dd = wrapAnglePositive(d);
    *angle = wrapAnglePositive(dd <= sMath::PI ? c + step : c - step);
    return 1;
}

float approachAngle(float* angle, float target, float maxStep, float divisor) {
    if (divisor <= sMath::EPSILON) return 0.0f;
    float d = wrapAnglePositive(target - *angle);
    if (d >= sMath::PI) d -= sMath::TWO_PI;
    float s = d / divisor;
    if (s > 0.0f && s > maxStep) s = maxStep;
    if (s <= 0.0f && s < -maxStep) s = -maxStep;
    *angle += s;
    return s;
}

float approachValue(float* value, float target, float maxStep, float divisor) {
    if (divisor <= sMath::EPSILON) return 0.0f;
    float s = (target - *value) / divisor;
    if (s > maxStep) s = maxStep;
    if (s < -maxStep) s = -maxStep;
    if (std::fabs(s) < 0.001f) *value = target;
    else *value += s;
    return s;
}

float approachPosition(ZrVector3* pos, const ZrVector3& target, float maxStep, float divisor) {
    if (divisor <= sMath::EPSILON) return 0.0f;
    const float dx = target.x - pos->x, dy = target.y - pos->y, dz = target.z - pos->z;
    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (dist <= sMath::EPSILON) return 0.0f;
    float s = dist / divisor;
    if (s > maxStep) s = maxStep;
    const float k = s / dist;
    pos->x += dx * k;
    pos->y += dy * k;
    pos->z += dz * k;
    return s;
}

float approachPositionXZ(ZrVector3* pos, float tx, float tz, float maxStep, float divisor) {
    if (divisor <= sMath::EPSILON) return 0.0f;
    const float dx = tx - pos->x, dz = tz - pos->z;
    const float dist = std::sqrt(dx * dx + dz * dz);
    if (dist <= sMath::EPSILON) return 0.0f;
    float s = dist / divisor;
    if (s > maxStep) s = maxStep;
    const float k = s / dist;
    pos->x += dx * k;
    pos->z += dz * k;
    return s;
}

ZrVector3& rotateVectorY(ZrVector3& out, const ZrVector3& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    out = ZrVector3(v.x * c + v.z * s, v.y, v.z * c - v.x * s, 0.0f);
    return out;
}
