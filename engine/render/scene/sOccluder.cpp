#include "engine/render/scene/sOccluder.h"

#include "engine/core/ZrLog.h"

#include <algorithm>
#include <cmath>

ZR_DTI_DEFINE(sOccluder, cSystem, 0)

sOccluder* sOccluder::spInstance = nullptr;

namespace {

constexpr float kOccluderEpsilon = 1.1920929e-7f;

/// Stores plane n . p <= w with a unit normal; false for a normal too short to turn.
bool occluderPlane(ZrVector3 n, float w, float* out) {
    const float len = n.length();
    if (len < kOccluderEpsilon) return false;
    out[0] = n.x / len;
    out[1] = n.y / len;
    out[2] = n.z / len;
    out[3] = w / len;
    return true;
}

} // namespace

sOccluder::sOccluder() {
    // Sized once: the draw contexts read planes while later cells are written.
    mPlanes.assign(size_t(PLANE_NUM) * 4, 0.0f);
    spInstance = this;
}

sOccluder::~sOccluder() {
    if (spInstance == this) spInstance = nullptr;
}

void sOccluder::reset() {
    lock();
    mOccluderNum = 0;
    mCellNum = 1;
    mPlaneNum = 0;
    for (uint32_t& c : mCell) c = 0;
    unlock();
}

bool sOccluder::addOccluder(const ZrVector3 corner[4]) {
    lock();
    const bool room = mOccluderNum < OCCLUDER_NUM;
    if (room) std::copy(corner, corner + 4, mOccluder[mOccluderNum++]);
    const bool first = !room && mOverflowNum++ == 0;
    unlock();
    if (first) ZrLog::print("sOccluder : occluder table full (%u); further occluders hide nothing.\n", OCCLUDER_NUM);
    return room;
}

bool sOccluder::writeVolume(const ZrVector3 q[4], const ZrVector4& eye, float* at) const {
    // The eye as a point, or (w = 0) as the direction the camera looks along.
    const bool point = std::fabs(eye.w) > kOccluderEpsilon;
    const ZrVector3 e = point ? ZrVector3(eye.x / eye.w, eye.y / eye.w, eye.z / eye.w) : ZrVector3(eye.x, eye.y, eye.z);
    const ZrVector3 centre = (q[0] + q[1] + q[2] + q[3]) * 0.25f;

    // The quad's plane, turned so that the eye is outside: what lies behind is inside.
    ZrVector3 n = (q[1] - q[0]).cross(q[2] - q[0]);
    if (n.length() < kOccluderEpsilon) n = (q[2] - q[0]).cross(q[3] - q[0]);
    const float side = point ? n.dot(e) - n.dot(q[0]) : -n.dot(e);
    // Seen edge on (the sine of the angle below 1e-4, above what rounding of the eye
    // leaves), or no eye at all: the volume would be a sliver, so it is left out.
    const float scale = n.length() * (point ? (e - q[0]).length() : e.length());
    if (!(std::fabs(side) > 1e-4f * scale)) return false;
    if (side < 0) n = -n;
    if (!occluderPlane(n, n.dot(q[0]), at + 16)) return false;

    // Four planes through the eye (or along the view) and one edge each, holding the quad.
    for (int i = 0; i < 4; ++i) {
        const ZrVector3& a = q[i];
        const ZrVector3& b = q[(i + 1) & 3];
        ZrVector3 s = (b - a).cross(point ? e - a : e);
        if (s.dot(centre) > s.dot(a)) s = -s;
        if (!occluderPlane(s, s.dot(a), at + i * 4)) return false;
    }
    return true;
}

uint32_t sOccluder::selectCell(const ZrMatrix44& viewProj, const ZrMatrix44& invViewProj) {
    if (!mbEnable) return 0;
    lock();
    uint32_t cell = 0;
    if (!(viewProj == mReference)) {
        // A camera asking again in this pass keeps its cell.
        for (uint32_t c = 1; c < mCellNum && cell == 0; ++c) {
            if (mCellCamera[c] == viewProj) cell = c;
        }
        if (cell == 0 && mCellNum < CELL_NUM) {
            // The eye: clip-space (0, 0, 1, 0) taken back to the world, a point for a
            // perspective camera and the direction of sight for an orthographic one.
            ZrVector4 eye;
            for (int j = 0; j < 4; ++j) eye[j] = invViewProj.m[2][j];
            const uint32_t held = static_cast<uint32_t>(mPlanes.size() / 4);
            const uint32_t first = mPlaneNum;
            for (uint32_t i = 0; i < mOccluderNum && mPlaneNum + 5 <= std::min(held, 0xFFFFu); ++i) {
                if (writeVolume(mOccluder[i], eye, mPlanes.data() + size_t(mPlaneNum) * 4)) mPlaneNum += 5;
            }
            cell = mCellNum++;
            mCellCamera[cell] = viewProj;
            mCell[cell] = first | mPlaneNum << 16;
        } else if (cell == 0 && mOverflowNum++ == 0) {
            ZrLog::print("sOccluder : all %u cells are taken; further cameras hide nothing.\n", CELL_NUM - 1);
        }
    }
    unlock();
    return cell;
}

bool sOccluder::isOBBInVolume(const ZrVector3& centre, const ZrVector3 axis[3], const float* planes) {
    for (uint32_t i = 0; i < 5; ++i) {
        const float* p = planes + i * 4;
        const ZrVector3 n(p[0], p[1], p[2]);
        const float extent = std::fabs(n.dot(axis[0])) + std::fabs(n.dot(axis[1])) + std::fabs(n.dot(axis[2]));
        if (!(n.dot(centre) + extent <= p[3])) return false;
    }
    return true;
}

bool sOccluder::isAABBInVolume(const ZrVector3& centre, const ZrVector3& half, const float* planes) {
    for (uint32_t i = 0; i < 5; ++i) {
        const float* p = planes + i * 4;
        const ZrVector3 n(p[0], p[1], p[2]);
        const float extent = std::fabs(n.x) * half.x + std::fabs(n.y) * half.y + std::fabs(n.z) * half.z;
        if (!(n.dot(centre) + extent <= p[3])) return false;
    }
    return true;
}

void sOccluder::getCellPlanes(uint32_t cell, uint32_t* first, uint32_t* end) const {
    const uint32_t entry = mCell[cell % CELL_NUM];
    const uint32_t held = static_cast<uint32_t>(mPlanes.size() / 4);
    *first = std::min(entry & 0xFFFF, held);
    *end = std::min(entry >> 16, held);
}
