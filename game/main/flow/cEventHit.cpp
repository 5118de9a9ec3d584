#include "game/main/flow/cEventHit.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/ZrCollision.h"
#include "game/data/rEventHit.h"
#include "game/main/flow/cEventCtrl.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoPad.h"
#include "game/player/uPlayer.h"

#include <cmath>

ZR_DTI_DEFINE(cEventHit, ZrObject, 0)

namespace {

constexpr float EVENT_HIT_POINT_RAISE = 5.0f;
constexpr float EVENT_HIT_CROSS_DIST_SQ = 10000.0f; // segments shorter than 100 never cross
constexpr float EVENT_HIT_RAD_TO_DEG = 57.295776f;

/// The angle between two directions in degrees, folded into 0..180.
float eventHitAngleDiff(float a, float b) {
    float d = std::fabs(std::fmod(a - b, 360.0f));
    if (d > 180.0f) d = 360.0f - d;
    return d;
}

ZrVector3 eventHitRaised(const ZrVector3& v, float dy) { return ZrVector3(v.x, v.y + dy, v.z); }

} // namespace

cEventHit::~cEventHit() {
    if (mpResource) mpResource->release();
}

void cEventHit::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    list->addField("mHitTblNum", P::TYPE_S32, P::ATTR_READONLY, this, &mHitTblNum);
    list->addField("mHitDataNum", P::TYPE_S32, P::ATTR_READONLY, this, &mHitDataNum);
}

void cEventHit::setResource(rEventHit* resource) {
    if (!resource) return;
    resource->addRef();
    if (mpResource) mpResource->release();
    mpResource = resource;
    mpHitTable = resource->mpTable;
    mHitTblNum = resource->mTableNum;
    mpHitData = resource->mpDataList;
    mHitDataNum = resource->mDataNum;
    mpPosTable = resource->mpPosTable;
    mPosTblNum = resource->mPosTblNum;
    mpPosData = resource->mpPosList;
    mPosDataNum = resource->mPosDataNum;
}

cEventHitData* cEventHit::getHitData(int32_t n) const { return mpResource ? mpResource->getHitData(n) : nullptr; }

cEventPosData* cEventHit::getPosData(int32_t n) const { return mpResource ? mpResource->getPosData(n) : nullptr; }

cEventHitData* cEventHit::getRecord(int32_t index) const {
    if (!mpHitData || index < 0 || index >= mHitDataNum) return nullptr;
    return &mpHitData[index];
}

bool cEventHit::isPointIn(int32_t index, const ZrVector3& p) const {
    const cEventHitData* r = getRecord(index);
    if (!r) return false;
    if (p.y < r->PosY || p.y > r->PosY + r->Height) return false;
    const ZrVector3& a = r->Pos0;
    const ZrVector3& b = r->Pos1;
    const ZrVector3& c = r->Pos2;
    const ZrVector3& d = r->Pos3;
    // One side test per edge of the quad; equality (the edge itself) counts as inside.
    if ((b.x - a.x) * (p.z - a.z) > (b.z - a.z) * (p.x - a.x)) return false;
    if ((d.z - a.z) * (p.x - a.x) > (d.x - a.x) * (p.z - a.z)) return false;
    if ((b.z - c.z) * (p.x - c.x) > (b.x - c.x) * (p.z - c.z)) return false;
    if ((d.x - c.x) * (p.z - c.z) > (d.z - c.z) * (p.x - c.x)) return false;
    return true;
}

bool cEventHit::isCrossing(int32_t index, const ZrVector3& before, const ZrVector3& now, bool leaving) const {
    const cEventHitData* r = getRecord(index);
    if (!r) return false;
    const bool inBefore = isPointIn(index, before);
    const bool inNow = isPointIn(index, now);
    if (!leaving) {
        if (inBefore) return false;
        if (inNow) return true;
    } else {
        if (inBefore) return !inNow;
        if (inNow) return false;
    }
    // Both outside: a long step may have passed through the prism within one frame.
    const float dx = now.x - before.x, dy = now.y - before.y, dz = now.z - before.z;
    if (dx * dx + dy * dy + dz * dz < EVENT_HIT_CROSS_DIST_SQ) return false;
    const ZrVector3 lo[4] = {r->Pos0, r->Pos1, r->Pos2, r->Pos3};
    ZrVector3 hi[4];
    for (int i = 0; i < 4; ++i) hi[i] = eventHitRaised(lo[i], r->Height);
    ZrLineSegment segment;
    segment.p0 = before;
    segment.p1 = now;
    auto hits = [&](const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2) {
        ZrTriangle t;
        t.p0 = p0;
        t.p1 = p1;
        t.p2 = p2;
        return ZrCollision::isHitTriangleSegment(t, segment);
    };
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) & 3;
        if (hits(lo[i], lo[j], hi[i]) || hits(hi[i], hi[j], lo[j])) return true;
    }
    return hits(lo[0], lo[1], lo[2]) || hits(lo[2], lo[3], lo[0]) || hits(hi[0], hi[1], hi[2]) ||
           hits(hi[2], hi[3], hi[0]);
}

bool cEventHit::checkCond(const cEventHitData& r, const CondInput& in) {
    const float half = r.CondRangeAngY * 0.5f;
    const float facing = in.mAngY * EVENT_HIT_RAD_TO_DEG;
    if ((r.Cond & 0x01) && eventHitAngleDiff(facing, r.CondAngY) > half) return false;
    if (r.Cond & 0x10) {
        const float toCenter = std::atan2(r.CondCenter.x - in.mPos.x, r.CondCenter.z - in.mPos.z) * EVENT_HIT_RAD_TO_DEG;
        if (eventHitAngleDiff(toCenter, facing) > half) return false;
    }
    if (r.Cond & 0x08) {
        if (!((in.mPadOn & 0x200) && (in.mPadTrg & 0x2000))) return false;
    } else if (r.Cond & 0x02) {
        if (!((in.mPadTrg & 0x6000) || in.mKeyAction)) return false;
    }
    if ((r.Cond & 0x04) && !in.mEventReady) return false;
    return true;
}

bool cEventHit::isIn(int32_t index, const CondInput& in) const {
    const cEventHitData* r = getRecord(index);
    return r && isPointIn(index, in.mPos) && checkCond(*r, in);
}

bool cEventHit::getPlayerPoint(ZrVector3& point) {
    const sMediator* hub = sMediator::getInstance();
    const uPlayer* player = hub ? hub->getPlayer() : nullptr;
    if (!player) return false;
    point = eventHitRaised(player->mPos, EVENT_HIT_POINT_RAISE);
    return true;
}

bool cEventHit::isPlayerInArea(int32_t index) const {
    ZrVector3 point;
    return getPlayerPoint(point) && isPointIn(index, point);
}

bool cEventHit::isPlayerIn(int32_t index) const {
    CondInput in;
    if (!getPlayerPoint(in.mPos)) return false;
    const sMediator* hub = sMediator::getInstance();
    const uPlayer* player = hub->getPlayer();
    in.mAngY = player->getAngle().y;
    if (const sKaldoPad* pads = sKaldoPad::getInstance()) {
        in.mPadOn = pads->mPadInfo[0].mBtn.on;
        in.mPadTrg = pads->mPadInfo[0].mBtn.trg;
    }
    // The player's own event readiness comes with the player core; a live player counts.
    in.mEventReady = true;
    return isIn(index, in);
}

void cEventHit::execute(int32_t index) const {
    const cEventHitData* record = getRecord(index);
    if (record && record->Exec == 1) (void)cEventCtrl::addRoomChange(*record);
}
