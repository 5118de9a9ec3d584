#pragma once
// The broad phase of the registered background meshes: per scroll group, five
// dynamic trees into which the meshes (whole) and their separately moved parts
// are sorted by whether they were ever moved and whether they move now.
//
//   sCollision::cSbcArrayBP& bp = sys->getSbcBP();
//   bp.getTree(sCollision::cSbcArrayBP::SET_STATIC_MESH, group).query(&box, ...);
//
// A mesh never moved (or whose move was reset) lies in the static mesh tree; a
// moved one in the moving or placed mesh tree; once every part of it moves by
// itself only its parts' leaves remain. Leaf users: the `Sbc` for a whole-mesh
// leaf, the `SbcPart` for a part's leaf.
//
// Threads: none of its own. Changed only by the collision system's immediate
// calls and its safe-point application of the reservations, never while queries
// of the same trees run.

#include "engine/collision/sCollision.h"
#include "engine/geometry/cDynamicBVHCollision.h"

#include <cstdint>

class sCollision::cSbcArrayBP {
public:
    static constexpr uint32_t GROUP_NUM = 32;
    /// The five tree sets of a group.
    enum TreeSet : uint32_t {
        SET_STATIC_MESH = 0,  ///< meshes never moved, or reset (kind -1)
        SET_MOVING_MESH = 1,  ///< meshes whose last move was a change (kind 1)
        SET_PLACED_MESH = 2,  ///< meshes moved and still now (kind 0)
        SET_STILL_PART = 3,   ///< separately moved parts, still now (kind 0)
        SET_MOVING_PART = 4,  ///< separately moved parts whose last move was a change (kind 1)
        SET_NUM = 5,
    };

    cSbcArrayBP() = default;
    cSbcArrayBP(const cSbcArrayBP&) = delete;
    cSbcArrayBP& operator=(const cSbcArrayBP&) = delete;

    /// Reserves each group's node blocks from the initialisation record.
    void setupTrees(const cSystemInitializeParam& param);
    /// Empties every tree of every group (the reserved blocks stay usable).
    void clearTrees();

    cDynamicBVHCollision& getTree(uint32_t set, uint32_t group) { return mTree[set % SET_NUM][group % GROUP_NUM]; }
    const cDynamicBVHCollision& getTree(uint32_t set, uint32_t group) const {
        return mTree[set % SET_NUM][group % GROUP_NUM];
    }
    static uint32_t meshSet(int32_t kind) { return kind < 0 ? SET_STATIC_MESH : kind ? SET_MOVING_MESH : SET_PLACED_MESH; }
    static uint32_t partSet(int32_t kind) { return kind ? SET_MOVING_PART : SET_STILL_PART; }

    /// The whole-mesh leaf into the set of `kind` with `box`; false (no leaf, kind -1)
    /// when the tree has no node for it.
    bool insertSbc(Sbc& sbc, int32_t kind, const ZrAABB& box);
    /// The whole-mesh leaf out; kind -1.
    void removeSbc(Sbc& sbc);
    /// The whole-mesh leaf to the set of `kind` with `box`: in place when it is there
    /// already, else moved (or inserted).
    void placeSbc(Sbc& sbc, int32_t kind, const ZrAABB& box);
    /// The part's leaf to the set of `kind` (0 still, 1 moving) with its world box.
    void placePart(SbcPart& part, int32_t kind);
    /// The part's leaf out; kind -1.
    void removePart(SbcPart& part);
    /// Keeps the moved-part count and the whole-mesh leaf right after a part's leaf
    /// changed from `oldKind` to `newKind`.
    void onPartsLeafChanged(Sbc& sbc, int32_t newKind, int32_t oldKind);
    /// Moves every leaf of the mesh from the trees of group `from` to those of `to`.
    void changeGroup(Sbc& sbc, uint32_t from, uint32_t to);

    /// The records of the reservations.
    void applyPartsMove(const cSbcMoveReserveInfo& r);
    void applyPartsMoveReset(const cSbcMoveResetReserveInfo& r);
    /// `resetParts` off keeps the parts' own placements (a re-placement of the world origin).
    void applyMove(const cSbcMoveReserveInfoAll& r, bool resetParts = true);
    void applyMoveReset(const cSbcMoveResetReserveInfoAll& r);

    /// The resource's overall box of the mesh.
    static bool getResourceAABB(const Sbc& sbc, ZrAABB* out);
    /// The box around `box` placed by `m`: axes normalised, half extents scaled by the
    /// axes' lengths.
    static ZrAABB transformAABB(const ZrAABB& box, const ZrMatrix44& m);

private:
    void resetPart(SbcPart& part);
    cDynamicBVHCollision mTree[SET_NUM][GROUP_NUM];
};
