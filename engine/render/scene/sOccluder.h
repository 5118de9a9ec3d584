#pragma once
// The occluder system, as far as the camera system and the draw contexts reach
// it: the count of occluders gathered for the frame's views, emptied at the
// start of every viewport pass; the cells (128 entries, each the first and end
// plane of its occluder volumes) and the planes (nx, ny, nz, w; five a volume;
// a point p is inside a plane when n . p <= w), and the two volume tests. How
// the cell of a camera is computed and the tables filled comes with the
// lights-and-shadows code: `selectCell` answers the cell that code set.
//
// One instance exists at most; `getInstance` is null before it is created.

#include "engine/app/cSystem.h"

#include "engine/core/ZrVector.h"

#include <cstdint>
#include <vector>

class sOccluder : public cSystem {
    ZR_DTI_DECLARE(sOccluder)

    /// Publishes the instance; no occluders.
    sOccluder();
    ~sOccluder() override;

    [[nodiscard]] static sOccluder* getInstance() { return spInstance; }

    /// Forgets every occluder of the last pass (count 0), under the system lock.
    virtual void reset();

    static constexpr uint32_t CELL_NUM = 128;

    /// The cell of a camera: 0 when culling is off or `viewProj` is the stored reference
    /// matrix, else the current cell. Under the system lock.
    [[nodiscard]] uint32_t selectCell(const ZrMatrix44& viewProj, const ZrMatrix44& invViewProj);
    /// True when the box (centre, three axes scaled by their half extents) is inside all
    /// five planes starting at `planes` (extent |n . a0| + |n . a1| + |n . a2|).
    [[nodiscard]] static bool isOBBInVolume(const ZrVector3& centre, const ZrVector3 axis[3], const float* planes);
    /// The same for an axis-aligned box of half size `half`.
    [[nodiscard]] static bool isAABBInVolume(const ZrVector3& centre, const ZrVector3& half, const float* planes);
    /// The planes of cell `cell` as [first, end) plane numbers, clamped to the planes held.
    void getCellPlanes(uint32_t cell, uint32_t* first, uint32_t* end) const;

    /// Occluders gathered since the last `reset`.
    uint32_t mOccluderNum = 0;
    bool mbEnable = false;          ///< occluder culling on
    uint32_t mBranchKindMask = 0;   ///< compared with a draw context's branch kind
    uint32_t mCell[CELL_NUM] = {};  ///< low 16 bits the first plane, high 16 bits the end
    std::vector<float> mPlanes;     ///< four floats a plane
    ZrMatrix44 mReference;          ///< the camera the cell was computed for
    uint32_t mCurrentCell = 0;      ///< the cell of the current camera

private:
    static sOccluder* spInstance;
};
