#pragma once
// A stage's static background collision, loaded from an "sbc" file: a triangle
// mesh in parts, a search structure (tree or grid) inside every part and one
// over the parts, all in one memory block owned by the resource.
//
//   rCollision* r = ...;                 // requested from the resource system
//   const int32_t h = sCollision::getInstance()->registSbc(r, 1, 0, true, 0);
//
// Outside bytes: the loader checks the header counts against the data, the tree
// data size against what the trees and packed grids take, every part's
// polygon, triangle and vertex range, every polygon's triangles and attribute,
// every triangle's corners and attribute, every tree and grid index. A bad file
// prints a line and leaves the resource empty.
//
// The part records keep their 80-byte file layout: their three link words are
// not used in memory; the part's tree, grid and grid elements are kept in a
// native array beside the block (`getPartTree` and kin).
//
// Threads: loaded on the loader thread; afterwards read by queries from every
// thread, which write only their own slot's stamps in the grid elements.

#include "engine/collision/cBVHCollision.h"
#include "engine/collision/cGridCollision.h"
#include "engine/io/cResource.h"

#include <cstdint>

class ZrDataReader;
class ZrGeometry;
class sCollision;

class rCollision : public cResource {
    ZR_DTI_DECLARE(rCollision)

    static constexpr uint32_t VERSION_BASE = 2011120600;
    static constexpr uint32_t HEADER_SIZE = 80;
    static constexpr uint32_t KIND_TREE_LINKED = 0;
    static constexpr uint32_t KIND_TREE = 1;
    static constexpr uint32_t KIND_GRID = 2;
    /// Deepest tree walk a file may need (the traversal stacks hold 255 entries).
    static constexpr uint32_t TREE_DEPTH_MAX = 255;

    struct Header {
        char mMagic[3];
        uint8_t mByte3;
        uint32_t mVersion;
        uint32_t mTreeKind;
        uint32_t mPartsTreeKind;
        uint16_t mPartsNum;
        uint16_t mAttrNum;
        uint32_t mPolygonNum;
        uint32_t mTriangleNum;
        uint32_t mVertexNum;
        uint32_t mWord32;
        uint8_t mUnread[12];
        ZrVector4 mBoundsMin;  ///< x, y, z and a padding word
        ZrVector4 mBoundsMax;
    };
    static_assert(sizeof(Header) == HEADER_SIZE);

    struct Part {
        ZrVector4 mMin;
        ZrVector4 mMax;
        uint32_t mTreeLink;
        uint32_t mGridLink;
        uint32_t mElementLink;
        uint32_t mFirstPolygon;
        uint16_t mPolygonNum;
        uint16_t mUnread50;
        uint32_t mFirstTriangle;
        uint32_t mUnread56;
        uint32_t mFirstVertex;
        uint32_t mUnread64;
        int32_t mPartsId;
        uint32_t mUnread72[2];
    };
    static_assert(sizeof(Part) == 80);

    struct Triangle {
        float mNormal[3];
        uint16_t mCorner[3];
        uint16_t mAttribute;
        uint32_t mAttributeWord;
        uint32_t mUnread[2];
    };
    static_assert(sizeof(Triangle) == 32);

    struct Attribute {
        uint32_t mWord[8];
    };
    static_assert(sizeof(Attribute) == 32);

    struct Polygon {
        uint16_t mTriangle[2];  ///< relative to the part's first triangle; second 0xFFFF for none
        uint8_t mEdge[2];
        uint8_t mThird[2];
        uint16_t mAttribute;
    };
    static_assert(sizeof(Polygon) == 10);

    /// A grid element in memory: the box from the file (with its word) and the visit
    /// stamps of every thread slot and level.
    struct alignas(16) GridElement {
        float mMin[3];
        uint32_t mWord;
        float mMax[3];
        uint32_t mStamp[41 * 2];
    };
    static constexpr uint32_t GRID_ELEMENT_FILE_SIZE = 28;

    /// Native links of one part.
    struct PartLinks {
        cBVHCollision* mpTree;
        cGridCollision* mpGrid;
        GridElement* mpElements;
    };

    /// The placement record of a load: base, bytes used, block size.
    using BulkBlock = cBlockPlacement;

    rCollision();
    ~rCollision() override;

    const char* getExtension() override { return "sbc"; }
    bool load(ZrStream* stream) override;
    void clear() override;
    /// The load proper.
    bool read(ZrDataReader* reader);
    /// Allocates and clears the block for the counts of `header`; false when the resource
    /// is not empty or the block cannot be had.
    bool bulkAllocateMemoryAll(const Header& header, uint32_t treeDataSize, BulkBlock* block);
    /// Bytes of the block a header asks for (0 when it overflows 32 bits).
    static uint64_t getBlockSize(const Header& header, uint32_t treeDataSize);

    /// Parts whose box the shape touches: with one part, part 0 from its box alone;
    /// otherwise the tree over the parts. The OR of the callback results.
    int32_t findParts(const ZrGeometry* shape, sCollision* system, cBVHCollision::CandidateFunc func, void* user,
                      uint32_t slot) const;
    /// As `findParts`, stopping at the first non-zero callback result.
    int32_t findPartsFirst(const ZrGeometry* shape, sCollision* system, cBVHCollision::CandidateFunc func,
                           void* user, uint32_t slot) const;
    /// Polygons of one part whose boxes the shape touches, by the part's tree; indices are
    /// relative to the part's first polygon. 0 for a part index not below the part count.
    int32_t findPolygons(uint32_t part, const ZrGeometry* shape, sCollision* system,
                         cBVHCollision::CandidateFunc func, void* user, uint32_t slot) const;
    /// As `findPolygons`, stopping at the first non-zero callback result.
    int32_t findPolygonsFirst(uint32_t part, const ZrGeometry* shape, sCollision* system,
                              cBVHCollision::CandidateFunc func, void* user, uint32_t slot) const;

    cBVHCollision* getPartTree(uint32_t part) const { return part < mHeader.mPartsNum ? mpLinks[part].mpTree : nullptr; }
    cGridCollision* getPartGrid(uint32_t part) const { return part < mHeader.mPartsNum ? mpLinks[part].mpGrid : nullptr; }
    GridElement* getPartElements(uint32_t part) const {
        return part < mHeader.mPartsNum ? mpLinks[part].mpElements : nullptr;
    }
    uint32_t getBlockSize() const { return mBlockSize; }

    Header mHeader{};
    cBVHCollision* mpTopTree = nullptr;
    cGridCollision* mpTopGrid = nullptr;
    GridElement* mpTopGridElements = nullptr;
    Part* mpParts = nullptr;
    Attribute* mpAttributes = nullptr;
    Polygon* mpPolygons = nullptr;
    Triangle* mpTriangles = nullptr;
    ZrVector4* mpVertices = nullptr;

private:
    bool readElements(ZrDataReader* reader, BulkBlock* block, uint32_t count, GridElement** out);
    bool validate() const;
    bool fail(const char* why);

    PartLinks* mpLinks = nullptr;
    uint32_t mBlockSize = 0;
};
