#include "engine/collision/rCollisionHeightField.h"

#include "engine/collision/sCollision.h"
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/geometry/object/ZrGeometry.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrStream.h"

#include <cstring>
#include <new>

ZR_DTI_DEFINE(rCollisionHeightField, cResource, 0)

namespace {

/// Largest table a file may ask for.
constexpr uint64_t HEIGHT_TABLE_MAX = 128ull << 20;

ZrAllocator* fieldHeap() {
    return ZrDTI::getAllocator(&rCollisionHeightField::DTI);
}

template <typename T> bool readField(ZrDataReader* r, T* out, uint32_t bytes = sizeof(T)) {
    return r->read(out, bytes) == bytes;
}

}  // namespace

rCollisionHeightField::Cell::Cell()
    : mNormal0{}, mAttribute{}, mNormal1{}, mbSloped(0), mbFlat(0), mMin{}, mMax{}, mStamp{}, mX0(0), mZ0(0),
      mX1(0), mZ1(0), mbSplit(0) {}

rCollisionHeightField::rCollisionHeightField() {
    mAttr = 18;
}

rCollisionHeightField::~rCollisionHeightField() {
    clear();
}

void rCollisionHeightField::clear() {
    if (mpGrid) delete mpGrid;
    mpGrid = nullptr;
    if (mpCells) fieldHeap()->free(mpCells);
    if (mpAttributes) fieldHeap()->free(mpAttributes);
    if (mpHeights) fieldHeap()->free(mpHeights);
    mpCells = nullptr;
    mpAttributes = nullptr;
    mpHeights = nullptr;
    mCellNum = mAttributeNum = mHeightNum = 0;
}

bool rCollisionHeightField::load(ZrStream* stream) {
    clear();
    ZrDataReader reader(stream, 4096);
    uint32_t magic = 0, version = 0;
    if (!readField(&reader, &magic) || magic != MAGIC) {
        printMagicError();
        return false;
    }
    if (!readField(&reader, &version) || version != VERSION) {
        printVersionError();
        return false;
    }
    uint32_t counts[3] = {};
    if (!readField(&reader, counts, sizeof(counts))) {
        ZrLog::print("rCollisionHeightField: %s.%s is cut short\n", mPath, getExtension());
        return false;
    }
    const uint64_t cellBytes = uint64_t(counts[0]) * sizeof(Cell), attrBytes = uint64_t(counts[1]) * sizeof(Attribute),
                   heightBytes = uint64_t(counts[2]) * sizeof(float);
    const uint64_t fileBytes = uint64_t(counts[0]) * CELL_FILE_SIZE + attrBytes + heightBytes;
    const uint32_t streamSize = stream->getSize();
    if (cellBytes > HEIGHT_TABLE_MAX || attrBytes > HEIGHT_TABLE_MAX || heightBytes > HEIGHT_TABLE_MAX ||
        (streamSize && fileBytes > streamSize)) {
        ZrLog::print("rCollisionHeightField: %s.%s lists more than the file holds\n", mPath, getExtension());
        return false;
    }
    mMagic = magic;
    mVersion = version;
    mpGrid = new cGridCollision;  // the class allocator answers null on failure
    mpCells = static_cast<Cell*>(fieldHeap()->allocate(static_cast<uint32_t>(cellBytes ? cellBytes : 16), 16));
    mpAttributes =
        static_cast<Attribute*>(fieldHeap()->allocate(static_cast<uint32_t>(attrBytes ? attrBytes : 16), 16));
    mpHeights = static_cast<float*>(fieldHeap()->allocate(static_cast<uint32_t>(heightBytes ? heightBytes : 16), 16));
    if (!mpGrid || !mpCells || !mpAttributes || !mpHeights) {
        ZrLog::print("rCollisionHeightFieldにてメモリ確保に失敗しました。\n");
        clear();
        return false;
    }
    for (uint32_t i = 0; i < counts[0]; ++i) new (&mpCells[i]) Cell;
    mCellNum = counts[0];
    mAttributeNum = counts[1];
    mHeightNum = counts[2];
    if (!mpGrid->readBlock(&reader, false, nullptr)) {
        ZrLog::print("rCollisionHeightField内グリッドデータのロードに失敗しました\n");
        clear();
        return false;
    }
    for (uint32_t i = 0; i < mCellNum; ++i) {
        Cell& c = mpCells[i];
        const bool ok = readField(&reader, c.mNormal0, 12) && readField(&reader, c.mAttribute, 4) &&
                        readField(&reader, c.mNormal1, 12) && readField(&reader, &c.mWord) &&
                        readField(&reader, &c.mbSloped) && readField(&reader, &c.mbFlat) &&
                        readField(&reader, c.mMin, 12) && readField(&reader, &c.mMinWord) &&
                        readField(&reader, c.mMax, 12) && readField(&reader, &c.mX0) && readField(&reader, &c.mZ0) &&
                        readField(&reader, &c.mX1) && readField(&reader, &c.mZ1) && readField(&reader, &c.mbSplit);
        std::memset(c.mStamp, 0, sizeof(c.mStamp));
        if (!ok) {
            ZrLog::print("rCollisionHeightField: %s.%s: the cells are cut short\n", mPath, getExtension());
            clear();
            return false;
        }
    }
    if (!readField(&reader, mpAttributes, static_cast<uint32_t>(attrBytes)) ||
        !readField(&reader, mpHeights, static_cast<uint32_t>(heightBytes))) {
        ZrLog::print("rCollisionHeightField: %s.%s: the tables are cut short\n", mPath, getExtension());
        clear();
        return false;
    }
    if (!validate()) {
        ZrLog::print("rCollisionHeightField: %s.%s: an index points outside its table\n", mPath, getExtension());
        clear();
        return false;
    }
    return true;
}

bool rCollisionHeightField::validate() const {
    if (!mpGrid->validate(mCellNum)) return false;
    const uint32_t nx = mpGrid->mNx, nz = mpGrid->mNz;
    for (uint32_t i = 0; i < mCellNum; ++i) {
        const Cell& c = mpCells[i];
        if (c.mAttribute[0] >= mAttributeNum || c.mAttribute[1] >= mAttributeNum) return false;
        for (int32_t x : {c.mX0, c.mX1})
            for (int32_t z : {c.mZ0, c.mZ1}) {
                if (x < 0 || z < 0 || uint32_t(x) > nx || uint32_t(z) > nz) return false;
                if (uint64_t(x) + uint64_t(z) * (nx + 1) >= mHeightNum) return false;
            }
    }
    return true;
}

bool rCollisionHeightField::save(ZrStream* stream) {
    if (!mpGrid || !mpCells || !mpAttributes || !mpHeights) return false;
    ZrDataWriter w(stream, 4096, 0);
    w.writeU32(mMagic);
    w.writeU32(mVersion);
    w.writeU32(mCellNum);
    w.writeU32(mAttributeNum);
    w.writeU32(mHeightNum);
    mpGrid->writeBlock(&w, false);
    for (uint32_t i = 0; i < mCellNum; ++i) {
        const Cell& c = mpCells[i];
        w.write(c.mNormal0, 12);
        w.write(c.mAttribute, 4);
        w.write(c.mNormal1, 12);
        w.writeU16(c.mWord);
        w.writeU8(c.mbSloped);
        w.writeU8(c.mbFlat);
        w.write(c.mMin, 12);
        w.writeU32(c.mMinWord);
        w.write(c.mMax, 12);
        w.writeS16(c.mX0);
        w.writeS16(c.mZ0);
        w.writeS16(c.mX1);
        w.writeS16(c.mZ1);
        w.writeU8(c.mbSplit);
    }
    w.write(mpAttributes, mAttributeNum * sizeof(Attribute));
    w.write(mpHeights, mHeightNum * sizeof(float));
    w.flush();
    return true;
}

uint32_t rCollisionHeightField::getCellIndex(uint32_t x, uint32_t z) const {
    return mpGrid ? mpGrid->getEntry(x, z, 0) : 0;
}

const rCollisionHeightField::Cell* rCollisionHeightField::getCellAt(uint32_t x, uint32_t z) const {
    if (!mpGrid || x >= mpGrid->mNx || z >= mpGrid->mNz || mpGrid->getLength(x, z) == 0) return nullptr;
    return getCell(getCellIndex(x, z));
}

const float* rCollisionHeightField::getCellVector(uint32_t x, uint32_t z, uint32_t k) const {
    const Cell* c = getCellAt(x, z);
    if (!c || k > 3) return nullptr;
    const float* rows[4] = {c->mNormal0, c->mNormal1, c->mMin, c->mMax};
    return rows[k];
}

const rCollisionHeightField::Attribute* rCollisionHeightField::getCellAttribute(uint32_t x, uint32_t z,
                                                                                uint32_t triangle) const {
    const Cell* c = getCellAt(x, z);
    if (!c || triangle > 1) return nullptr;
    const uint16_t a = c->mAttribute[triangle];
    return a < mAttributeNum ? &mpAttributes[a] : nullptr;
}

ZrVector3 rCollisionHeightField::getVertex(int32_t x, int32_t z) const {
    if (!mpGrid || x < 0 || z < 0) return ZrVector3();
    const uint64_t i = uint64_t(x) + uint64_t(z) * (uint32_t(mpGrid->mNx) + 1);
    const float h = i < mHeightNum ? mpHeights[i] : 0.0f;
    return ZrVector3(static_cast<float>(x) * mpGrid->mSquareX + mpGrid->mOrigin.x, h,
                     static_cast<float>(z) * mpGrid->mSquareZ + mpGrid->mOrigin.z);
}

void rCollisionHeightField::getCellCorners(ZrVector3 t0[3], ZrVector3 t1[3], ZrVector3* c0, ZrVector3* c1,
                                           ZrVector3* c2, ZrVector3* c3, const Cell& cell) const {
    *c0 = getVertex(cell.mX0, cell.mZ0);
    *c1 = getVertex(cell.mX0, cell.mZ1);
    *c2 = getVertex(cell.mX1, cell.mZ0);
    *c3 = getVertex(cell.mX1, cell.mZ1);
    if (cell.mbSplit) {
        t0[0] = *c1, t0[1] = *c2, t0[2] = *c0;
        t1[0] = *c1, t1[1] = *c3, t1[2] = *c2;
    } else {
        t0[0] = *c0, t0[1] = *c3, t0[2] = *c2;
        t1[0] = *c0, t1[1] = *c1, t1[2] = *c3;
    }
}

void rCollisionHeightField::getCellTriangle(ZrVector3 out[3], const Cell& cell, uint32_t triangle) const {
    ZrVector3 t0[3], t1[3], c0, c1, c2, c3;
    getCellCorners(t0, t1, &c0, &c1, &c2, &c3, cell);
    const ZrVector3* t = triangle ? t1 : t0;
    out[0] = t[0], out[1] = t[1], out[2] = t[2];
}

bool rCollisionHeightField::isCellUnvisited(uint32_t x, uint32_t z, const VisitKey& key) const {
    const Cell* c = getCellAt(x, z);
    if (!c || key.mSlot >= sCollision::THREAD_MAX || key.mLevel > 1) return false;
    return c->mStamp[key.mSlot * 2 + key.mLevel] != key.mStamp;
}

uint32_t rCollisionHeightField::findCells(const ZrGeometry& shape, void* system, CellFunc f, void* user,
                                          int32_t slot, uint32_t stamp, uint32_t level) {
    if (!mpGrid || !f) return 0;
    const uint32_t t = slot < 0 ? sCollision::getThreadIndex() : static_cast<uint32_t>(slot);
    if (t >= sCollision::THREAD_MAX || level > 1) return 0;
    ZrAABB box;
    shape.getAABB(&box);
    uint32_t x0, z0, x1, z1;
    if (!mpGrid->getSquareRange(box.minpos.x, box.minpos.z, box.maxpos.x, box.maxpos.z, &x0, &z0, &x1, &z1)) return 0;
    const VisitKey key{stamp, t, level};
    uint32_t result = 0;
    for (uint32_t x = x0; x <= x1; ++x)
        for (uint32_t z = z0; z <= z1; ++z)
            for (uint32_t k = 0, n = mpGrid->getLength(x, z); k < n; ++k) {
                const uint32_t index = mpGrid->getEntry(x, z, k);
                if (index >= mCellNum) continue;
                uint32_t& mark = mpCells[index].mStamp[t * 2 + level];
                if (mark == stamp) continue;
                mark = stamp;
                result |= f(system, x, z, index, user, key);
            }
    return result;
}
