#pragma once
// A batch of scene queries for the thread tests: per case a segment query and a
// capsule cast between two points, run from one thread or as frame jobs; the
// results side by side tell whether the threads agree.

#include "engine/app/sMain.h"
#include "engine/collision/sCollision.h"

#include <cstdint>
#include <vector>

struct cQueryBatch {
    sCollision* mpSystem = nullptr;
    const sCollision::Param* mpParam = nullptr;
    ZrCapsule mCapsule;
    std::vector<ZrVector3> mFrom, mTo;
    /// The segment's hit code in the high 16 bits, the cast's low 16 bits below.
    std::vector<int32_t> mCodes;
    std::vector<ZrVector3> mReached;
    void runOne(uint32_t i) {
        sCollision::TriangleInfo hit;
        ZrLineSegment segment;
        segment.p0 = mFrom[i];
        segment.p1 = mTo[i];
        const int32_t code = mpSystem->checkLineSegment(segment, 0, &hit, *mpParam);
        ZrVector3 goal = mTo[i];
        const int32_t cast = mpSystem->castCapsule(goal, mFrom[i], mCapsule, *mpParam);
        mCodes[i] = code * 65536 + (cast & 0xFFFF);
        mReached[i] = goal;
    }
    void run(sMain::Word arg) { runOne(static_cast<uint32_t>(arg)); }
};
