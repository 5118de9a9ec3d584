#pragma once
// The occluder system, as far as the camera system and the draw contexts reach
// it: the occluders gathered for the frame's views (convex quads in world
// space, at most `OCCLUDER_NUM`), emptied at the start of every viewport pass;
// the cells (128 entries, each the first and end plane of its occluder
// volumes) and the planes (nx, ny, nz, w; five a volume; a point p is inside a
// plane when n . p <= w), and the two volume tests.
//
// A camera's cell (`selectCell`) holds one volume per occluder that the camera
// sees face on: the four planes through the eye and the quad's edges, and the
// quad's own plane turned away from the eye, so that a volume is the shadow the
// quad casts from the eye. An orthographic camera's eye lies at infinity: its
// side planes run along the view direction. Cell 0 is empty (nothing hidden);
// cells 1 to 127 are handed out in the order cameras ask, a camera asking again
// in the same pass gets its cell back, and `reset` frees them all.
//
// Threads: `addOccluder`, `selectCell` and `reset` take the system lock. The
// plane array never moves once made: contexts read the planes of their cell
// without the lock while other cells are filled.
//
// One instance exists at most; `getInstance` is null before it is created.

#include "engine/app/cSystem.h"

#include "engine/core/ZrVector.h"

#include <cstdint>
#include <vector>

class sOccluder : public cSystem {
    ZR_DTI_DECLARE(sOccluder)

    static constexpr uint32_t CELL_NUM = 128;
    /// Occluders one pass may gather.
    static constexpr uint32_t OCCLUDER_NUM = 64;
    /// Planes all cells may hold: every cell full.
    static constexpr uint32_t PLANE_NUM = (CELL_NUM - 1) * OCCLUDER_NUM * 5;

    /// Publishes the instance; no occluders.
    sOccluder();
    ~sOccluder() override;

    [[nodiscard]] static sOccluder* getInstance() { return spInstance; }

    /// Forgets every occluder and cell of the last pass (count 0), under the system lock.
    virtual void reset();
    /// Adds a convex quad (corners in order round its edge) for the cameras asking from now
    /// on. False (counted, printed once) when `OCCLUDER_NUM` are gathered.
    bool addOccluder(const ZrVector3 corner[4]);

    /// The cell of a camera: 0 when culling is off or `viewProj` is the stored reference
    /// matrix, else a cell with the camera's occluder volumes (0 when all cells are taken:
    /// nothing hidden, counted and printed once). Under the system lock.
    [[nodiscard]] uint32_t selectCell(const ZrMatrix44& viewProj, const ZrMatrix44& invViewProj);
    /// True when the box (centre, three axes scaled by their half extents) is inside all
    /// five planes starting at `planes` (extent |n . a0| + |n . a1| + |n . a2|).
    [[nodiscard]] static bool isOBBInVolume(const ZrVector3& centre, const ZrVector3 axis[3], const float* planes);
    /// The same for an axis-aligned box of half size `half`.
    [[nodiscard]] static bool isAABBInVolume(const ZrVector3& centre, const ZrVector3& half, const float* planes);
    /// The planes of cell `cell` as [first, end) plane numbers, clamped to the planes held.
    void getCellPlanes(uint32_t cell, uint32_t* first, uint32_t* end) const;
    /// Occluders and cameras refused because their table was full.
    [[nodiscard]] uint32_t getOverflowNum() const { return mOverflowNum; }

    /// Occluders gathered since the last `reset`.
    uint32_t mOccluderNum = 0;
    bool mbEnable = false;          ///< occluder culling on
    uint32_t mBranchKindMask = 0;   ///< compared with a draw context's branch kind
    uint32_t mCell[CELL_NUM] = {};  ///< low 16 bits the first plane, high 16 bits the end
    std::vector<float> mPlanes;     ///< four floats a plane; `PLANE_NUM` planes, never resized
    ZrMatrix44 mReference;          ///< a camera that gets no cell (the occluders' own)

private:
    /// Writes the volume of quad `q` seen from the homogeneous eye `eye` at plane `at`;
    /// false when the camera sees the quad edge on or the quad is degenerate.
    bool writeVolume(const ZrVector3 q[4], const ZrVector4& eye, float* at) const;

    ZrVector3 mOccluder[OCCLUDER_NUM][4];
    ZrMatrix44 mCellCamera[CELL_NUM]; ///< the camera each handed-out cell was made for
    uint32_t mCellNum = 1;            ///< cells handed out this pass, the empty cell 0 included
    uint32_t mPlaneNum = 0;           ///< planes written this pass
    uint32_t mOverflowNum = 0;

    static sOccluder* spInstance;
};
