#pragma once
// Terrain collision as a regular grid of heights, loaded from an "sbch" file:
// the heights of the grid vertices, one record per cell (its corners, its two
// triangles' normals and attributes, its bounds, which diagonal splits it) and
// a grid ("grco") that lists the cells lying in each square.
//
// Outside bytes: the counts are checked against the data, every cell's corners
// against the heights, its attribute numbers against the attribute records, and
// every grid entry against the cell count. A bad file prints a line and leaves
// the resource empty.
//
// Threads: loaded on the loader thread; queries then read it from every thread
// and write only their own slot's visit stamps in the cells.

#include "engine/collision/cGridCollision.h"
#include "engine/io/cResource.h"

#include <cstdint>

class ZrGeometry;

class rCollisionHeightField : public cResource {
    ZR_DTI_DECLARE(rCollisionHeightField)

    static constexpr uint32_t MAGIC = 0x48434253;  ///< "SBCH"
    static constexpr uint32_t VERSION = 0x77CF9564;
    static constexpr uint32_t CELL_FILE_SIZE = 69;

    /// One cell. Rows 0-3 (16 bytes each) are the two normals and the bounds.
    struct alignas(16) Cell {
        float mNormal0[3];
        uint16_t mAttribute[2];
        float mNormal1[3];
        uint16_t mWord = 257;
        uint8_t mbSloped;
        uint8_t mbFlat;
        float mMin[3];
        uint32_t mMinWord = 0xFFFFFFFFu;
        float mMax[3];
        uint32_t mStamp[41 * 2];
        int16_t mX0, mZ0, mX1, mZ1;
        uint8_t mbSplit;
        Cell();
    };
    struct Attribute {
        uint32_t mWord[8];
    };
    /// The key a query tests cells with: its stamp, thread slot and level.
    struct VisitKey {
        uint32_t mStamp;
        uint32_t mSlot;
        uint32_t mLevel;
    };
    using CellFunc = uint32_t (*)(void* system, uint32_t x, uint32_t z, uint32_t cell, void* user,
                                  const VisitKey& key);

    rCollisionHeightField();
    ~rCollisionHeightField() override;

    const char* getExtension() override { return "sbch"; }
    bool load(ZrStream* stream) override;
    /// False for an incomplete resource (nothing written).
    bool save(ZrStream* stream) override;
    void clear() override;

    /// The first cell listed in square (x, z); 0 outside the grid or for an empty square.
    uint32_t getCellIndex(uint32_t x, uint32_t z) const;
    /// Cell `index`, or null past the count.
    const Cell* getCell(uint32_t index) const { return index < mCellNum ? &mpCells[index] : nullptr; }
    /// The cell of square (x, z), or null outside the grid or for an empty square.
    const Cell* getCellAt(uint32_t x, uint32_t z) const;
    /// Row k (0-3) of the cell of square (x, z), or null.
    const float* getCellVector(uint32_t x, uint32_t z, uint32_t k) const;
    /// The attribute record of a triangle (0 or 1) of the cell of square (x, z), or null.
    const Attribute* getCellAttribute(uint32_t x, uint32_t z, uint32_t triangle) const;
    /// The three vertices of triangle 0 or 1 of a cell.
    void getCellTriangle(ZrVector3 out[3], const Cell& cell, uint32_t triangle) const;
    /// Both triangles and the four corners of a cell.
    void getCellCorners(ZrVector3 t0[3], ZrVector3 t1[3], ZrVector3* c0, ZrVector3* c1, ZrVector3* c2,
                        ZrVector3* c3, const Cell& cell) const;
    /// The world position of grid vertex (x, z).
    ZrVector3 getVertex(int32_t x, int32_t z) const;
    /// True when the cell of square (x, z) has not been visited under `key`.
    bool isCellUnvisited(uint32_t x, uint32_t z, const VisitKey& key) const;
    /// Calls `f` once for every cell listed in the squares under the shape's box that has
    /// not been visited under this query's key; ORs the results. Slot -1: the caller's.
    uint32_t findCells(const ZrGeometry& shape, void* system, CellFunc f, void* user, int32_t slot, uint32_t stamp,
                       uint32_t level);

    uint32_t mMagic = 0;
    uint32_t mVersion = 0;
    cGridCollision* mpGrid = nullptr;
    Cell* mpCells = nullptr;
    uint32_t mCellNum = 0;
    Attribute* mpAttributes = nullptr;
    uint32_t mAttributeNum = 0;
    float* mpHeights = nullptr;
    uint32_t mHeightNum = 0;

private:
    bool validate() const;
};
