// Gathered part lists: the background parts around a box, kept in a run of the
// system's block pool so that a unit can sweep only them for a whole frame.

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/collision/sCollisionSbcBP.h"
#include "engine/core/ZrLog.h"

#include <cstdint>
#include <new>

bool sCollision::gatherSbc(const ZrGeomAABB& box, cBlockHandle* handle, const Param& param) {
    if (!handle) return false;
    freeBlock(handle);
    // Two passes over the table: the count sizes the run, the second fills it.
    const auto forEachPart = [&](auto&& take) {
        for (uint32_t h = 0; h < mSbcNum; ++h) {
            const Sbc* sbc = mpSbcArray[h];
            if (!sbc || !sbc->mpResource || !sbc->mpResource->mpParts) continue;
            for (uint32_t p = 0; p < sbc->mPartNum; ++p) {
                if (!nCollisionQuery::isPartSelected(*sbc, p, param)) continue;
                const rCollision::Part& rec = sbc->mpResource->mpParts[p];
                ZrAABB world{ZrVector3(rec.mMin.x, rec.mMin.y, rec.mMin.z),
                             ZrVector3(rec.mMax.x, rec.mMax.y, rec.mMax.z)};
                if (const ZrMatrix44* m = nCollisionQuery::partWorldMatrix(*sbc, p))
                    world = cSbcArrayBP::transformAABB(world, *m);
                if (box.isHit(world)) take(*sbc, p);  // touching counts
            }
        }
    };
    uint32_t count = 0;
    forEachPart([&count](const Sbc&, uint32_t) { ++count; });
    if (count == 0) return true;
    const uint32_t blockSize = mBlockPool.getBlockSize();
    const uint64_t bytes = uint64_t(count) * sizeof(SbcInfoBase);
    const uint64_t blocks = blockSize ? (bytes + blockSize - 1) / blockSize : 0;
    void* run = blocks && blocks <= mBlockPool.getBlockCount() ? mBlockPool.allocate(static_cast<uint32_t>(blocks))
                                                               : nullptr;
    if (!run) {
        ZrLog::print("[sCollision]gatherSbc: no room in the block pool for %u parts\n", count);
        return false;
    }
    auto* records = static_cast<SbcInfoBase*>(run);
    uint32_t n = 0;
    forEachPart([&](const Sbc& sbc, uint32_t p) {
        if (n == count) return;  // the table cannot grow between the passes; kept in bounds anyway
        SbcInfoBase* r = new (&records[n++]) SbcInfoBase();
        r->mSbcNo = sbc.mHandle;
        r->mSbcDataNo = sbc.mHandle;
        r->mPartNo = static_cast<int32_t>(p);
        r->mPolygonNo = -1;
        r->mTriangleNo = -1;
    });
    handle->mpRun = run;
    handle->mSize = n;
    return true;
}

sCollision::CandidateList sCollision::getGatheredList(const cBlockHandle& handle) {
    CandidateList list;
    list.mpRecords = static_cast<const SbcInfoBase*>(handle.mpRun);
    list.mCount = handle.mpRun ? handle.mSize : 0;
    return list;
}
