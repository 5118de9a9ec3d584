#pragma once
// A uniform grid over the xz plane: each square lists the elements (cells,
// polygons or parts) that lie in it. The grid block ("grco", version
// 2009111700) holds the bounds, the square counts, the index width (0 u32,
// 1 u16, 2 no lists) and either one list per square or a packed square table
// (length and offset per square) with one index array.
//
// Reading checks the square counts (none may be zero), that every packed
// square's range lies inside the index data, and that packed storage fits the
// caller's block; `validate` checks every index against the element count.

#include "engine/collision/cBlockPlacement.h"
#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class ZrDataReader;
class ZrGeometry;
class ZrDataWriter;

class cGridCollision : public ZrObject {
    ZR_DTI_DECLARE(cGridCollision)

    static constexpr uint32_t MAGIC = 0x6F637267;  ///< "grco"
    static constexpr uint32_t VERSION = 2009111700;
    static constexpr uint32_t WIDTH_U32 = 0;
    static constexpr uint32_t WIDTH_U16 = 1;
    static constexpr uint32_t WIDTH_NONE = 2;

    /// One square of an unpacked grid.
    struct List {
        void* mpData;
        uint16_t mLength;
        uint16_t mCapacity;
    };
    /// One square of a packed grid.
    struct Square {
        uint32_t mLength;
        uint32_t mOffset;
    };
    /// Where a reader places its tables.
    using Placement = cBlockPlacement;

    cGridCollision() = default;
    ~cGridCollision() override;

    /// Frees the lists and owned tables; the grid has no squares.
    void reset();
    /// Square sizes, reciprocals and origin from the bounds; empty lists for an unpacked
    /// grid of u32 or u16 indices. False for a count of 0 or a bad width, or when the
    /// lists cannot be made.
    bool setup(const ZrVector4& min, const ZrVector4& max, uint32_t nx, uint32_t nz, uint32_t width, bool packed);
    /// Reads a grid block; packed tables come from `block` when given. False on a wrong
    /// magic or version, bad counts, ranges outside the index data or short data.
    bool readBlock(ZrDataReader* reader, bool unused, Placement* block);
    /// Writes the grid block as it is held (packed or as lists); with `skipData` a packed
    /// grid writes its header fields only.
    bool writeBlock(ZrDataWriter* writer, bool skipData) const;
    /// The square range (inclusive, clamped to the grid) under the xz box; false when
    /// the box misses the grid.
    bool getSquareRange(float minX, float minZ, float maxX, float maxZ, uint32_t* x0, uint32_t* z0, uint32_t* x1,
                        uint32_t* z1) const;
    /// Appends an index to square (x, z) of an unpacked grid; grows by two entries.
    bool append(uint32_t x, uint32_t z, uint32_t index);
    /// The length of square (x, z)'s list (0 outside the grid).
    uint32_t getLength(uint32_t x, uint32_t z) const;
    /// Entry k of square (x, z)'s list: 0 outside the grid or the list, and for width 2.
    uint32_t getEntry(uint32_t x, uint32_t z, uint32_t k) const;
    /// True when every listed index is below `count`.
    bool validate(uint32_t count) const;
    /// Calls f(x, z, user) for every square of the rectangle (inclusive) and ORs the
    /// results; stops at the first non-zero one when `stop` is set.
    uint32_t forEachSquare(uint32_t x0, uint32_t z0, uint32_t x1, uint32_t z1,
                           uint32_t (*f)(cGridCollision*, uint32_t, uint32_t, void*), void* user, bool stop);

    // ---- queries (cGridCollisionQuery.cpp) ---------------------------------------------
    //
    // A query visits the squares a segment (kind 2), ray (3), box (7) or vertical ray (21)
    // covers and calls back for each index each square lists, in list order (width 2: once
    // per square with -1). A primitive listed in several squares is reported once per
    // square; the stamp tells the caller's marks of this query from older ones. Each thread
    // slot (0 to 40) has a stamp counter per nesting level: a callback may start one more
    // query on its slot; a third nested query is refused (0, with a message).

    static constexpr uint32_t SLOT_NUM = 41;
    static constexpr uint32_t NEST_MAX = 2;
    /// Runs longer than this many squares are skipped by the segment walk.
    static constexpr uint32_t RUN_MAX = 32767;

    /// What a query hands its callbacks: the stamp counter's new value and where it lives.
    struct StampInfo {
        uint32_t mStamp;
        uint32_t mSlot;
        uint32_t mLevel;
    };
    /// Per-index callback on `object`: (column, row, index or -1, user, stamp).
    using CellFunc = int32_t (*)(void* object, uint32_t column, uint32_t row, int32_t index, void* user,
                                 const StampInfo* stamp);
    /// Per-primitive callback of `queryAll` and `queryFirst`: (user, index, stamp).
    using PrimitiveFunc = int32_t (*)(void* object, void* user, int32_t index, const StampInfo* stamp);

    /// The answer is the OR of the callbacks' results; in first-hit mode a square's walk
    /// ends at its first non-zero result, and the box walk at the first such square.
    int32_t query(const ZrGeometry* shape, CellFunc func, void* object, void* user, uint32_t slot, bool firstHit);
    int32_t queryAll(const ZrGeometry* shape, void* object, PrimitiveFunc func, void* user, uint32_t slot);
    int32_t queryFirst(const ZrGeometry* shape, void* object, PrimitiveFunc func, void* user, uint32_t slot);
    /// The square under (x, z): false outside the bounds. A point on the maximum edge gives
    /// column (or row) = count, which no square routine visits.
    bool getCell(float x, float z, uint32_t* column, uint32_t* row) const;
    /// Entry i of a packed square: by width, 0 for width 2 or outside the index data.
    uint32_t getIndex(const Square& square, uint32_t i) const;
    [[nodiscard]] uint32_t getStamp(uint32_t slot, uint32_t level) const {
        return slot < SLOT_NUM && level < NEST_MAX ? mStamp[slot][level] : 0;
    }

    uint32_t mMagic = 0;
    uint32_t mVersion = 0;
    ZrVector4 mMin{};
    ZrVector4 mMax{};
    float mSquareX = 0, mSquareZ = 0;
    float mInvSquareX = 0, mInvSquareZ = 0;
    ZrVector3 mOrigin;
    uint16_t mNx = 0, mNz = 0;
    List* mpLists = nullptr;
    uint32_t mStamp[41][2] = {};
    uint8_t mWidth = WIDTH_NONE;
    uint8_t mbPacked = 0;
    Square* mpSquares = nullptr;
    uint32_t mTotal = 0;
    void* mpIndexData = nullptr;
    bool mbExternal = false;
    uint8_t mNest[SLOT_NUM] = {};

private:
    struct QueryState;
    int32_t visitSquare(QueryState& q, uint32_t x, uint32_t z) const;
    int32_t walkSegment(QueryState& q, const ZrVector3& a, const ZrVector3& b) const;
    bool inside(uint32_t x, uint32_t z) const { return x < mNx && z < mNz; }
};
