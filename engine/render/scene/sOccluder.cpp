#include "engine/render/scene/sOccluder.h"

#include <algorithm>
#include <cmath>

ZR_DTI_DEFINE(sOccluder, cSystem, 0)

sOccluder* sOccluder::spInstance = nullptr;

sOccluder::sOccluder() { spInstance = this; }

sOccluder::~sOccluder() {
    if (spInstance == this) spInstance = nullptr;
}

void sOccluder::reset() {
    lock();
    mOccluderNum = 0;
    unlock();
}

uint32_t sOccluder::selectCell(const ZrMatrix44& viewProj, const ZrMatrix44&) {
    if (!mbEnable) return 0;
    lock();
    const uint32_t cell = viewProj == mReference ? 0 : mCurrentCell;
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
