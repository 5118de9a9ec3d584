// Box contact tests against points, lines and rays, in world space for
// axis-aligned boxes and in the box's own frame for oriented boxes.

#include "engine/geometry/ZrGeomMath.h"

#include <cmath>

namespace ZrCollision {

namespace {

template <typename Shape, typename Distance>
bool hitAABBLinear(const ZrAABB& box, const Shape& shape, Distance distance, Contact* contact, float* tOut) {
    float t = 0;
    bool hit = distance(box, shape, &t) < EPSILON;
    // The record is the box's contact against the shape's point at t.
    if (contact && hitAABBPoint(box, shape.from + shape.dir * t, contact)) hit = true;
    writeOut(tOut, t);
    return hit;
}

}  // namespace

bool getOutsideContactAABBPoint(const ZrAABB& box, const ZrVector3& point, Contact* contact) {
    ZrVector3 closest;
    const float d2 = getClosestAABBPoint(box, point, closest);
    // Touching, and points within about 3.45e-4 of the surface, count as inside.
    if (d2 < EPSILON) return true;
    if (contact) {
        float len = 0;
        const ZrVector3 n = getOutsideNormal(point, closest, d2, len);
        writeContact(contact, closest, n, len, 0, false);
    }
    return false;
}

bool hitAABBPoint(const ZrAABB& box, const ZrVector3& point, Contact* contact) {
    if (!getOutsideContactAABBPoint(box, point, contact)) return false;
    const ZrVector3 r = point - (box.minpos + box.maxpos) * 0.5f;
    // Per axis the face on the point's side of the centre (the maximum face on
    // the centre plane) and the signed distance to it, zero or negative inside.
    float s[3];
    float sign[3];
    for (int k = 0; k < 3; ++k) {
        sign[k] = r[k] >= 0 ? 1.0f : -1.0f;
        s[k] = r[k] >= 0 ? point[k] - box.maxpos[k] : box.minpos[k] - point[k];
    }
    const int k = pickLargestAxis(s[0], s[1], s[2]);
    ZrVector3 n;
    n[k] = sign[k];
    writeContact(contact, point - n * s[k], n, s[k], 0, true);
    return true;
}

bool hitAABBLine(const ZrAABB& box, const ZrLine& line, Contact* contact, float* t) {
    return hitAABBLinear(box, line, [](const ZrAABB& b, const ZrLine& l, float* tt) {
        return getDistanceSqAABBLine(b, l, tt);
    }, contact, t);
}

bool hitAABBRay(const ZrAABB& box, const ZrRay& ray, Contact* contact, float* t) {
    return hitAABBLinear(box, ray, [](const ZrAABB& b, const ZrRay& r, float* tt) {
        return getDistanceSqAABBRay(b, r, tt);
    }, contact, t);
}

bool hitOBBPoint(const ZrOBB& box, const ZrVector3& point, Contact* contact) {
    const ZrVector3 local = getInverseFrame(box.coord).transformPoint(point);
    const bool hit = hitAABBPoint(getLocalBox(box), local, contact);
    carryContactToWorld(box, contact);
    return hit;
}

bool hitOBBLine(const ZrOBB& box, const ZrLine& line, Contact* contact, float* t) {
    const ZrMatrix44 inverse = getInverseFrame(box.coord);
    // A zero direction stays zero rather than dividing by its length.
    const ZrLine local{inverse.transformPoint(line.from), inverse.transformDir(line.dir).normalized()};
    const bool hit = hitAABBLine(getLocalBox(box), local, contact, t);
    carryContactToWorld(box, contact);
    return hit;
}

bool hitOBBRay(const ZrOBB& box, const ZrRay& ray, Contact* contact, float* t) {
    const ZrMatrix44 inverse = getInverseFrame(box.coord);
    const ZrRay local{inverse.transformPoint(ray.from), inverse.transformDir(ray.dir)};
    const bool hit = hitAABBRay(getLocalBox(box), local, contact, t);
    carryContactToWorld(box, contact);
    return hit;
}

}  // namespace ZrCollision
