#include "game/main/services/helperGround.h"

#include "engine/app/sUnit.h"
#include "engine/render/uStableShadow.h"
#include "game/main/sMediator.h"
#include "game/main/services/sMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// 2 pi in double precision, for the sector's angle remainders.
constexpr double kSectorTwoPi = 6.2831854820251465;

// The query parameters every ground query uses, with its kind and attribute masks.
sCollision::Param groundParam(uint32_t groupMask, uint32_t attrMask) {
    return sCollision::Param(groupMask, attrMask, 0, 0, 10, 0, 1, 1, 0, 1);
}

// The move line the stable shadow lives on.
constexpr uint32_t kStableShadowLine = 1;

} // namespace

float getGroundHeight(const ZrVector3& p, float len, ZrVector3* outHit, ZrVector4* outNormal, uint32_t groupMask,
                      uint32_t attrMask) {
    sCollision* sys = sCollision::getInstance();
    const ZrVector3 top(p.x, p.y + len, p.z, 0);
    const ZrVector3 bottom(p.x, p.y - len, p.z, 0);
    if (sys) {
        sCollision::TriangleInfo hit;
        ZrVector3 start = top;
        {
            const sCollision::Param param = groundParam(groupMask, attrMask);
            if (sys->checkLineSegment(ZrLineSegment{p, top}, 0, &hit, param) != 0) start = hit.mHitPos;
        }
        const sCollision::Param param = groundParam(groupMask, attrMask);
        hit.reset();
        if (sys->checkLineSegment(ZrLineSegment{start, bottom}, 0, &hit, param) != 0) {
            if (outHit) *outHit = ZrVector3(hit.mHitPos.x, hit.mHitPos.y, hit.mHitPos.z, 0);
            if (outNormal) *outNormal = hit.mPlane;
            return hit.mHitPos.y;
        }
    }
    if (outHit) *outHit = bottom;
    return bottom.y;
}

float getHeightAboveGround(const ZrVector3& p, float len, ZrVector3* outHit, ZrVector4* outNormal,
                           uint32_t groupMask, uint32_t attrMask) {
    return p.y - getGroundHeight(p, len, outHit, outNormal, groupMask, attrMask);
}

bool sweepCapsule(const ZrCapsule& capsule, const ZrVector3& start, const ZrVector3& end, ZrVector3& stop,
                  uint32_t attrMask) {
    sCollision* sys = sCollision::getInstance();
    if (!sys) return false;
    sCollision::Param param(0x7FFFFFFF, 0x3FFFFFFF, 0, 0, 10, 0, 1, 1, 0, 1);
    param.mKindMask = 127;
    param.mAttributeMask = attrMask;
    ZrVector3 goal = end;
    if (sys->castCapsule(goal, start, capsule, param) == 0) return false;
    stop = ZrVector3(goal.x, goal.y, goal.z, 0);
    return true;
}

uStableShadow* findStableShadow() {
    sUnit* units = sUnit::getInstance();
    if (!units || kStableShadowLine >= units->getLineNum()) return nullptr;
    for (cUnit* u = units->getLine(kStableShadowLine).mpHead; u; u = u->mpNext)
        if (std::strcmp(u->getDTI()->getName(), "uStableShadow") == 0) return static_cast<uStableShadow*>(u);
    return nullptr;
}

bool setStableShadowDir(const ZrVector3& from, const ZrVector3& to) {
    uStableShadow* shadow = findStableShadow();
    if (!shadow) return false;
    ZrVector3 dir(to.x - from.x, to.y - from.y, to.z - from.z, 0);
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (len >= sMath::EPSILON) dir = ZrVector3(dir.x / len, dir.y / len, dir.z / len, 0);
    if (dir.y >= -0.3f) dir.y = -0.3f;
    shadow->mLightDir = ZrVector4(dir.x, dir.y, dir.z, 0);
    return true;
}

uint32_t getSurfaceClass(uint32_t word0, uint32_t word1, uint32_t word3, int32_t weather) {
    if ((word0 & 0x7F00u) && weather == 1 && !(word3 & 0x1000u)) return SURFACE_WET;
    const uint32_t code = word1;
    if ((code >= 1 && code <= 8) || code == 24 || code == 31 || code == 32 || code == 33) return SURFACE_1;
    if ((code >= 9 && code <= 12) || code == 30) return SURFACE_2;
    if (code == 13) return SURFACE_WET;
    if (code == 14 || code == 15) return SURFACE_128;
    if (code == 16 || code == 17) return SURFACE_4;
    if (code >= 18 && code <= 23) return SURFACE_8;
    if (code == 25 || code == 26 || code == 29) return SURFACE_32;
    if (code == 27) return SURFACE_64;
    return SURFACE_NONE;
}

uint32_t getHitSurfaceType(const sCollision::SbcInfo* result) {
    constexpr uint32_t kNoHit = 0x3FFFFFFFu;
    if (!result) return SURFACE_NONE;
    const uint32_t word0 = result->getAttribute();
    if (word0 == kNoHit) return SURFACE_NONE;
    const sMediator* hub = sMediator::getInstance();
    return getSurfaceClass(word0, result->getAttributeAt(1), result->getAttributeAt(3), hub ? hub->getWeather() : 0);
}

bool isInsideQuadXZ(const ZrVector3& p, const ZrVector3& a, const ZrVector3& b, const ZrVector3& c,
                    const ZrVector3& d) {
    const ZrVector3* corner[5] = {&a, &b, &c, &d, &a};
    for (int i = 0; i < 4; ++i) {
        const ZrVector3& s = *corner[i];
        const ZrVector3& e = *corner[i + 1];
        if ((e.z - s.z) * (p.x - s.x) - (p.z - s.z) * (e.x - s.x) < 0.0f) return false;
    }
    return true;
}

bool isInsideFan(const ZrMatrix44& m, float halfAngle, const ZrVector3& p, float maxY, float minY, float radius,
                 float* outDist) {
    const ZrVector3 q = m.transformPoint(p);
    if (outDist) *outDist = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (halfAngle == 0.0f || q.y > maxY || q.y < minY || q.x * q.x + q.z * q.z > radius * radius) return false;
    if (halfAngle == 180.0f) return true;
    const float deg = std::atan2(q.x, q.z) * 57.295776f;
    return deg >= -halfAngle && deg <= halfAngle;
}

bool checkSector(const ZrVector3& p, const ZrMatrix44& m, float minR, float maxR, float a0, float a1, float minY,
                 float maxY, bool useHeight) {
    const ZrVector3 d(p.x - m.m[3][0], p.y - m.m[3][1], p.z - m.m[3][2]);
    const ZrVector3 q(d.x * m.m[0][0] + d.y * m.m[0][1] + d.z * m.m[0][2],
                      d.x * m.m[1][0] + d.y * m.m[1][1] + d.z * m.m[1][2],
                      d.x * m.m[2][0] + d.y * m.m[2][1] + d.z * m.m[2][2]);
    const float d2 = q.x * q.x + q.y * q.y + q.z * q.z;
    if (d2 < minR * minR || d2 > maxR * maxR) return false;
    if (useHeight && (q.y < minY || q.y > maxY)) return false;
    float x = q.x, z = q.z;
    const float len = std::sqrt(x * x + z * z);
    if (len >= sMath::EPSILON) {
        x /= len;
        z /= len;
    }
    const float ang = std::atan2(x, z);
    const float s = float(std::fmod(double(a0 + sMath::PI), kSectorTwoPi)) - sMath::PI;
    const float e = float(std::fmod(double(a1 + sMath::PI), kSectorTwoPi)) - sMath::PI;
    float width = e - s;
    if (s > e) width += float(kSectorTwoPi);
    float n = ang - s;
    if (n < 0.0f) {
        n += float(kSectorTwoPi);
        if (n < 0.0f) return false;
    }
    return n <= width;
}

bool isInsideSector(const ZrVector3& p, const ZrMatrix44& m, float minR, float maxR, float a0, float a1) {
    return checkSector(p, m, minR, maxR, a0, a1, 0.0f, 0.0f, false);
}

bool isInsideSectorHeight(const ZrVector3& p, const ZrMatrix44& m, float minR, float maxR, float a0, float a1,
                          float minY, float maxY) {
    return checkSector(p, m, minR, maxR, a0, a1, minY, maxY, true);
}

bool isSphereInFrustum(const ZrSphere& sphere, const cFrustum& f, const ZrMatrix44& m) {
    ZrVector3 P[8];
    for (int k = 0; k < 8; ++k) {
        const ZrVector3 c(f.mCorner[k].x + f.mOffset.x, f.mCorner[k].y + f.mOffset.y, f.mCorner[k].z + f.mOffset.z);
        const float x = c.x * m.m[0][0] + c.y * m.m[1][0] + c.z * m.m[2][0] + m.m[3][0];
        const float y = c.x * m.m[0][1] + c.y * m.m[1][1] + c.z * m.m[2][1] + m.m[3][1];
        const float z = c.x * m.m[0][2] + c.y * m.m[1][2] + c.z * m.m[2][2] + m.m[3][2];
        const float w = c.x * m.m[0][3] + c.y * m.m[1][3] + c.z * m.m[2][3] + m.m[3][3];
        const float k1 = w != 0.0f ? 1.0f / w : 0.0f;
        P[k] = ZrVector3(x * k1, y * k1, z * k1, 0);
    }
    // Apex, first and second point of each face; the normals point inward.
    static constexpr int kFace[6][3] = {{5, 1, 0}, {6, 2, 3}, {7, 3, 1}, {6, 4, 0}, {3, 2, 0}, {7, 5, 4}};
    const ZrVector3 centre = sphere.pos();
    for (const auto& face : kFace) {
        const ZrVector3& apex = P[face[0]];
        ZrVector3 e1, e2, n;
        sMath::subVector(e1, P[face[1]], apex);
        sMath::subVector(e2, P[face[2]], apex);
        sMath::cross(n, e1, e2);
        const float len = sMath::length(n);
        if (len >= sMath::EPSILON) sMath::scaleVector(n, n, 1.0f / len);
        ZrVector3 rel;
        sMath::subVector(rel, centre, apex);
        if (sMath::dot(n, rel) < -sphere.r) return false;
    }
    return true;
}

void calcSphereAABB(ZrAABB& out, const ZrSphere& s) {
    out.minpos = ZrVector3(s.x - s.r, s.y - s.r, s.z - s.r, 0);
    out.maxpos = ZrVector3(s.x + s.r, s.y + s.r, s.z + s.r, 0);
}

void calcCapsuleAABB(ZrAABB& out, const ZrCapsule& c) {
    out.minpos = ZrVector3(std::min(c.p0.x, c.p1.x) - c.r, std::min(c.p0.y, c.p1.y) - c.r,
                           std::min(c.p0.z, c.p1.z) - c.r, 0);
    out.maxpos = ZrVector3(std::max(c.p0.x, c.p1.x) + c.r, std::max(c.p0.y, c.p1.y) + c.r,
                           std::max(c.p0.z, c.p1.z) + c.r, 0);
}

void calcOBBAABB(ZrAABB& out, const ZrOBB& b) {
    const ZrMatrix44& m = b.coord;
    float lo[3] = {m.m[3][0], m.m[3][1], m.m[3][2]}, hi[3] = {lo[0], lo[1], lo[2]};
    for (int k = 0; k < 8; ++k) {
        const float sx = (k & 1) ? b.extent.x : -b.extent.x, sy = (k & 2) ? b.extent.y : -b.extent.y,
                    sz = (k & 4) ? b.extent.z : -b.extent.z;
        for (int a = 0; a < 3; ++a) {
            const float v = m.m[3][a] + sx * m.m[0][a] + sy * m.m[1][a] + sz * m.m[2][a];
            lo[a] = k ? std::min(lo[a], v) : v;
            hi[a] = k ? std::max(hi[a], v) : v;
        }
    }
    out.minpos = ZrVector3(lo[0], lo[1], lo[2], 0);
    out.maxpos = ZrVector3(hi[0], hi[1], hi[2], 0);
}
