#include "engine/collision/rCollision.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrStream.h"

#include <cstring>
#include <new>

ZR_DTI_DEFINE(rCollision, cResource, 0)

namespace {

const char* const OLD_VERSION_MESSAGE =
    "ROMで古いバージョンのrCollisionが使用されました。実行には再ネイティブ化が必要です[%s.%s]\n";
const char* const MEMORY_MESSAGE =
    "背景当たりのメモリ確保に失敗しました。このままではゲームを継続できません。メモリ削減をお願いします。\n";
const char* const NOT_LOADING_MESSAGE =
    "rCollision::bulkAllocateMemoryAllがロード以外のタイミングで使用されました。これは保証されない動作です\n";

/// Largest block a file may ask for.
constexpr uint64_t BLOCK_MAX = 256ull << 20;

constexpr uint64_t align16(uint64_t n) {
    return (n + 15) & ~uint64_t(15);
}

bool usesTree(uint32_t kind) {
    return kind == rCollision::KIND_TREE_LINKED || kind == rCollision::KIND_TREE;
}

ZrAllocator* collisionHeap() {
    return ZrDTI::getAllocator(&rCollision::DTI);
}

}  // namespace

rCollision::rCollision() {
    mAttr = 22;
}

rCollision::~rCollision() {
    clear();
}

bool rCollision::load(ZrStream* stream) {
    ZrDataReader reader(stream, 4096);
    const bool ok = read(&reader);
    reader.close();
    return ok;
}

namespace {
/// A packed grid's square table and index data start on their own alignment: at most
/// 3 bytes of padding before each.
constexpr uint64_t GRID_ALIGN_SLACK = 8;
}  // namespace

uint64_t rCollision::getBlockSize(const Header& h, uint32_t treeDataSize) {
    uint64_t size = uint64_t(h.mPartsNum) * sizeof(Part) + uint64_t(h.mAttrNum) * sizeof(Attribute) +
                    uint64_t(h.mTriangleNum) * sizeof(Triangle) + uint64_t(h.mVertexNum) * sizeof(ZrVector4) +
                    uint64_t(h.mPolygonNum) * sizeof(Polygon) + treeDataSize;
    if (usesTree(h.mPartsTreeKind))
        size += uint64_t(h.mPartsNum) * align16(sizeof(cBVHCollision));
    else if (h.mPartsTreeKind == KIND_GRID)
        size += uint64_t(h.mPartsNum) * (align16(sizeof(cGridCollision)) + GRID_ALIGN_SLACK) +
                uint64_t(h.mPolygonNum) * sizeof(GridElement);
    if (usesTree(h.mTreeKind))
        size += align16(sizeof(cBVHCollision));
    else if (h.mTreeKind == KIND_GRID)
        size += align16(sizeof(cGridCollision)) + GRID_ALIGN_SLACK + uint64_t(h.mPartsNum) * sizeof(GridElement);
    return size;
}

bool rCollision::bulkAllocateMemoryAll(const Header& h, uint32_t treeDataSize, BulkBlock* block) {
    if (mHeader.mPartsNum || mHeader.mAttrNum || mHeader.mPolygonNum || mHeader.mTriangleNum ||
        mHeader.mVertexNum || mpParts) {
        ZrLog::print("%s", NOT_LOADING_MESSAGE);
        return false;
    }
    const uint64_t size = getBlockSize(h, treeDataSize);
    if (size > BLOCK_MAX) {
        ZrLog::print("rCollision: %s.%s asks for %llu bytes; refused\n", mPath, getExtension(),
                     static_cast<unsigned long long>(size));
        return false;
    }
    void* base = collisionHeap()->allocate(static_cast<uint32_t>(size ? size : 16), 16);
    if (!base) {
        ZrLog::print("%s", MEMORY_MESSAGE);
        return false;
    }
    std::memset(base, 0, size ? size : 16);
    block->mpBase = static_cast<uint8_t*>(base);
    block->mUsed = 0;
    block->mSize = static_cast<uint32_t>(size);
    mBlockSize = block->mSize;
    return true;
}

bool rCollision::fail(const char* why) {
    ZrLog::print("rCollision: %s.%s: %s\n", mPath, getExtension(), why);
    clear();
    return false;
}

bool rCollision::readElements(ZrDataReader* reader, BulkBlock* block, uint32_t count, GridElement** out) {
    auto* e = static_cast<GridElement*>(block->place(uint64_t(count) * sizeof(GridElement)));
    if (!e) return false;
    *out = e;
    for (uint32_t i = 0; i < count; ++i) {
        if (reader->read(e[i].mMin, 12) != 12 || reader->read(&e[i].mWord, 4) != 4 ||
            reader->read(e[i].mMax, 12) != 12)
            return false;
        std::memset(e[i].mStamp, 0, sizeof(e[i].mStamp));
    }
    return true;
}

bool rCollision::read(ZrDataReader* reader) {
    clear();
    Header h;
    if (reader->read(&h, sizeof(h)) != sizeof(h)) return false;
    if (h.mMagic[0] != 'S' || h.mMagic[1] != 'B' || h.mMagic[2] != 'C') return false;
    if (h.mVersion / 100 * 100 != VERSION_BASE) {
        ZrLog::print(OLD_VERSION_MESSAGE, mPath, getExtension());
        return false;
    }
    uint32_t treeDataSize = 0;
    if (reader->read(&treeDataSize, 4) != 4) return fail("the file is cut short");
    // Every table and node array comes from the file: a header that asks for more than the
    // stream holds is refused before the block is made.
    const uint64_t fileBytes = uint64_t(h.mPartsNum) * sizeof(Part) + uint64_t(h.mAttrNum) * sizeof(Attribute) +
                               uint64_t(h.mTriangleNum) * sizeof(Triangle) +
                               uint64_t(h.mVertexNum) * sizeof(ZrVector4) + uint64_t(h.mPolygonNum) * sizeof(Polygon);
    ZrStream* stream = reader->getStream();
    const uint32_t streamSize = stream ? stream->getSize() : 0;
    if (streamSize && fileBytes + treeDataSize > streamSize) return fail("the header lists more than the file holds");
    BulkBlock block;
    if (!bulkAllocateMemoryAll(h, treeDataSize, &block)) {
        ZrLog::print("%s", MEMORY_MESSAGE);
        return false;
    }
    const uint32_t partNum = h.mPartsNum;
    mpParts = static_cast<Part*>(block.place(uint64_t(partNum) * sizeof(Part)));
    if (partNum) {
        mpLinks = static_cast<PartLinks*>(collisionHeap()->allocate(partNum * sizeof(PartLinks), 16));
        if (!mpLinks) {
            ZrLog::print("%s", MEMORY_MESSAGE);
            return fail("no room for the part links");
        }
        std::memset(mpLinks, 0, partNum * sizeof(PartLinks));
    }
    mHeader.mPartsNum = h.mPartsNum;
    if (reader->read(mpParts, partNum * sizeof(Part)) != partNum * sizeof(Part))
        return fail("the part table is cut short");
    uint64_t gridPolygons = 0;
    for (uint32_t i = 0; i < partNum; ++i) {
        mpParts[i].mTreeLink = mpParts[i].mGridLink = mpParts[i].mElementLink = 0;
        gridPolygons += mpParts[i].mPolygonNum;
    }
    if (h.mPartsTreeKind == KIND_GRID && gridPolygons > h.mPolygonNum)
        return fail("the parts list more polygons than the file holds");

    for (uint32_t i = 0; i < partNum; ++i) {
        if (usesTree(h.mPartsTreeKind)) {
            void* at = block.place(align16(sizeof(cBVHCollision)));
            if (!at) return fail("the tree data size is too small");
            mpLinks[i].mpTree = new (at) cBVHCollision;
            if (!mpLinks[i].mpTree->read(reader, &block)) return fail("a part's tree does not read");
        } else if (h.mPartsTreeKind == KIND_GRID) {
            void* at = block.place(align16(sizeof(cGridCollision)));
            if (!at) return fail("the tree data size is too small");
            mpLinks[i].mpGrid = new (at) cGridCollision;
            if (!readElements(reader, &block, mpParts[i].mPolygonNum, &mpLinks[i].mpElements))
                return fail("a part's grid elements do not read");
        }
    }
    if (usesTree(h.mTreeKind)) {
        void* at = block.place(align16(sizeof(cBVHCollision)));
        if (!at) return fail("the tree data size is too small");
        mpTopTree = new (at) cBVHCollision;
        if (!mpTopTree->read(reader, &block)) return fail("the tree over the parts does not read");
    } else if (h.mTreeKind == KIND_GRID) {
        void* at = block.place(align16(sizeof(cGridCollision)));
        if (!at) return fail("the tree data size is too small");
        mpTopGrid = new (at) cGridCollision;
        if (!readElements(reader, &block, partNum, &mpTopGridElements))
            return fail("the grid elements over the parts do not read");
    }

    auto table = [&](uint64_t bytes, void** out) {
        *out = block.place(bytes);
        return *out && reader->read(*out, static_cast<uint32_t>(bytes)) == bytes;
    };
    void* p = nullptr;
    if (!table(uint64_t(h.mTriangleNum) * sizeof(Triangle), &p)) return fail("the triangle table is cut short");
    mpTriangles = static_cast<Triangle*>(p);
    mHeader.mTriangleNum = h.mTriangleNum;
    if (!table(uint64_t(h.mVertexNum) * sizeof(ZrVector4), &p)) return fail("the vertex table is cut short");
    mpVertices = static_cast<ZrVector4*>(p);
    mHeader.mVertexNum = h.mVertexNum;
    if (!table(uint64_t(h.mAttrNum) * sizeof(Attribute), &p)) return fail("the attribute table is cut short");
    mpAttributes = static_cast<Attribute*>(p);
    mHeader.mAttrNum = h.mAttrNum;
    if (!table(uint64_t(h.mPolygonNum) * sizeof(Polygon), &p)) return fail("the polygon table is cut short");
    mpPolygons = static_cast<Polygon*>(p);
    mHeader.mPolygonNum = h.mPolygonNum;

    if (h.mPartsTreeKind == KIND_GRID)
        for (uint32_t i = 0; i < partNum; ++i)
            if (!mpLinks[i].mpGrid->readBlock(reader, false, &block)) return fail("a part's grid does not read");
    if (h.mTreeKind == KIND_GRID && !mpTopGrid->readBlock(reader, false, &block))
        return fail("the grid over the parts does not read");

    mHeader.mTreeKind = h.mTreeKind;
    mHeader.mPartsTreeKind = h.mPartsTreeKind;
    if (!validate()) return fail("an index points outside its table");
    std::memcpy(static_cast<void*>(&mHeader), &h, 36);
    mHeader.mBoundsMin = ZrVector4{h.mBoundsMin.x, h.mBoundsMin.y, h.mBoundsMin.z, 0};
    mHeader.mBoundsMax = ZrVector4{h.mBoundsMax.x, h.mBoundsMax.y, h.mBoundsMax.z, 0};
    return true;
}

bool rCollision::validate() const {
    const Header& h = mHeader;
    for (uint32_t i = 0; i < h.mPartsNum; ++i) {
        const Part& part = mpParts[i];
        if (uint64_t(part.mFirstPolygon) + part.mPolygonNum > h.mPolygonNum) return false;
        for (uint32_t k = 0; k < part.mPolygonNum; ++k) {
            const Polygon& poly = mpPolygons[part.mFirstPolygon + k];
            if (poly.mAttribute >= h.mAttrNum) return false;
            if (poly.mEdge[0] > 2 || poly.mEdge[1] > 2 || poly.mThird[0] > 2 || poly.mThird[1] > 2) return false;
            for (uint32_t t = 0; t < 2; ++t) {
                if (t == 1 && poly.mTriangle[1] == 0xFFFF) break;
                const uint64_t tri = uint64_t(part.mFirstTriangle) + poly.mTriangle[t];
                if (tri >= h.mTriangleNum) return false;
                for (uint16_t c : mpTriangles[tri].mCorner)
                    if (uint64_t(part.mFirstVertex) + c >= h.mVertexNum) return false;
            }
        }
        const PartLinks& l = mpLinks[i];
        if (l.mpTree && !l.mpTree->validate(part.mPolygonNum, TREE_DEPTH_MAX)) return false;
        if (l.mpGrid && !l.mpGrid->validate(part.mPolygonNum)) return false;
    }
    for (uint32_t t = 0; t < h.mTriangleNum; ++t)
        if (mpTriangles[t].mAttribute >= h.mAttrNum) return false;
    if (mpTopTree && !mpTopTree->validate(h.mPartsNum, TREE_DEPTH_MAX)) return false;
    if (mpTopGrid && !mpTopGrid->validate(h.mPartsNum)) return false;
    return true;
}

void rCollision::clear() {
    if (mpLinks) {
        for (uint32_t i = 0; i < mHeader.mPartsNum; ++i) {
            if (mpLinks[i].mpTree) mpLinks[i].mpTree->~cBVHCollision();
            if (mpLinks[i].mpGrid) mpLinks[i].mpGrid->~cGridCollision();
        }
        collisionHeap()->free(mpLinks);
    }
    mpLinks = nullptr;
    if (mpTopTree) mpTopTree->~cBVHCollision();
    if (mpTopGrid) mpTopGrid->~cGridCollision();
    if (mpParts) collisionHeap()->free(mpParts);
    mpTopTree = nullptr;
    mpTopGrid = nullptr;
    mpTopGridElements = nullptr;
    mpParts = nullptr;
    mpAttributes = nullptr;
    mpPolygons = nullptr;
    mpTriangles = nullptr;
    mpVertices = nullptr;
    mBlockSize = 0;
    mHeader = Header{};
}
