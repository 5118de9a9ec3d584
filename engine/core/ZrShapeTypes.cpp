#include "engine/core/ZrShapeTypes.h"

#include <cmath>

ZrRect3DXZ::ZrRect3DXZ(const ZrFloat2& center, const ZrFloat2& size, float height_) : height(height_) {
    const float hx = size.x * 0.5f, hz = size.y * 0.5f;
    const float xs[4] = {center.x - hx, center.x - hx, center.x + hx, center.x + hx};
    const float zs[4] = {center.y - hz, center.y + hz, center.y - hz, center.y + hz};
    for (int i = 0; i < 4; ++i) {
        corner[i][0] = xs[i];
        corner[i][1] = zs[i];
    }
}

ZrFloat2 ZrRect3DXZ::getCenter() const {
    return {corner[0][0] + (corner[2][0] - corner[0][0]) * 0.5f, corner[0][1] + (corner[3][1] - corner[0][1]) * 0.5f};
}

ZrFloat2 ZrRect3DXZ::getSize() const { return {corner[2][0] - corner[0][0], corner[3][1] - corner[0][1]}; }

ZrRect3DCollision::ZrRect3DCollision(const ZrVector3& normal, const ZrVector3& center, const ZrFloat2& size) {
    const ZrVector3 n(normal.x, normal.y, normal.z);
    const ZrVector3 c(center.x, center.y, center.z);
    // The shortest-arc rotation from +Y to n; opposite directions have no single
    // shortest arc, so a half turn about Z is taken.
    const float u = n.y;
    ZrQuaternion q(0, 0, 1, 0);
    if (!(u < -0.999f)) {
        const float s = std::sqrt(2.0f * (u + 1.0f));
        const ZrVector3 axis = ZrVector3(0, 1, 0).cross(n) / s;
        q = ZrQuaternion(axis.x, axis.y, axis.z, s * 0.5f);
    }
    const ZrVector3 a1 = q.rotate({1, 0, 0}).normalized() * (size.x * 0.5f);
    const ZrVector3 a2 = q.rotate({0, 0, 1}).normalized() * (size.y * 0.5f);
    corner[0] = c - a1 - a2;
    corner[1] = c - a1 + a2;
    corner[2] = c + a1 - a2;
    corner[3] = c + a1 + a2;
    plane = ZrVector4(n, -c.dot(n));
    edge1 = corner[2] - corner[0];
    edge2 = corner[1] - corner[0];
    length1 = edge1.length();
    length2 = edge2.length();
    unit1 = edge1.normalized();
    unit2 = edge2.normalized();
}

void ZrRect3DCollision::copy(ZrRect3DCollision& dst, const ZrRect3DCollision& src) {
    // x, y, z of each point and edge; their fourth words become 0, and the two
    // words without meaning are left as the destination had them.
    auto xyz = [](const ZrVector3& v) { return ZrVector3(v.x, v.y, v.z); };
    for (int i = 0; i < 4; ++i) dst.corner[i] = xyz(src.corner[i]);
    dst.plane = src.plane;
    dst.edge1 = xyz(src.edge1);
    dst.edge2 = xyz(src.edge2);
    dst.length1 = src.length1;
    dst.length2 = src.length2;
    dst.unit1 = xyz(src.unit1);
    dst.unit2 = xyz(src.unit2);
}

ZrVector3 ZrRect3DCollision::getCenter(const ZrRect3DCollision& r) {
    return r.corner[0] + r.edge1 * 0.5f + r.edge2 * 0.5f;
}

ZrFloat2 ZrRect3DCollision::getSize(const ZrRect3DCollision& r) { return {r.edge1.length(), r.edge2.length()}; }
