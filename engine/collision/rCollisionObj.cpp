#include "engine/collision/rCollisionObj.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/geometry/object/ZrGeomTriangle.h"
#include "engine/geometry/object/ZrGeometry.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrStream.h"

#include <cstring>

ZR_DTI_DEFINE(rCollisionObj, cResource, 0)
ZR_DTI_DEFINE(rCollisionObj::cPartsData, ZrObject, 0)

namespace {

constexpr uint32_t BUFFER_SIZE = 4096;
/// Least bytes of a part block (count, word, box) and of a shape (word, type code).
constexpr uint64_t PART_MIN = 4 + 4 + 32;
constexpr uint64_t SHAPE_MIN = 4 + 4;
/// Counts accepted from a stream that cannot tell its size.
constexpr uint64_t UNSIZED_MAX = 1u << 20;

ZrAllocator* heap() { return ZrDTI::getAllocator(&rCollisionObj::DTI); }

bool readU32(ZrDataReader* reader, uint32_t* out) { return reader->read(out, 4) == 4; }

ZrGeometry* newShape(uint32_t type) {
    switch (type) {
    case ZrGeometry::KIND_SPHERE: return new ZrGeomSphere;
    case ZrGeometry::KIND_CAPSULE: return new ZrGeomCapsule;
    case ZrGeometry::KIND_AABB: return new ZrGeomAABB;
    case ZrGeometry::KIND_OBB: return new ZrGeomOBB;
    case ZrGeometry::KIND_TRIANGLE: return new ZrGeomTriangle;
    default: return nullptr;
    }
}

/// Bytes left in the reader's stream; `UNSIZED_MAX` when the stream does not know its size.
uint64_t bytesLeft(ZrDataReader* reader) {
    ZrStream* stream = reader->getStream();
    const uint32_t size = stream ? stream->getSize() : 0;
    if (size == 0) return UNSIZED_MAX * PART_MIN;
    const uint32_t at = reader->tell();
    return size > at ? size - at : 0;
}

} // namespace

// ---- parts ----------------------------------------------------------------------------

rCollisionObj::cPartsData::cPartsData() { mShapes.mAutoDelete = true; }

rCollisionObj::cPartsData::~cPartsData() { clear(); }

void rCollisionObj::cPartsData::clear() {
    mShapes.clear(true);
    if (mpShapeWords) heap()->free(mpShapeWords);
    mpShapeWords = nullptr;
}

bool rCollisionObj::cPartsData::read(ZrDataReader* reader, uint64_t left) {
    clear();
    uint32_t count = 0;
    if (!readU32(reader, &count) || !readU32(reader, &mWord) || reader->read(&mBox, sizeof(mBox)) != sizeof(mBox)) {
        ZrLog::print("rCollisionObj: a part block is cut short\n");
        return false;
    }
    if (uint64_t(count) * SHAPE_MIN > (left >= PART_MIN ? left - PART_MIN : 0)) {
        ZrLog::print("rCollisionObj: a part of %u shapes does not fit the data left\n", count);
        return false;
    }
    if (count == 0) return true;
    mpShapeWords = static_cast<uint32_t*>(heap()->allocate(count * 4, 16));
    if (!mpShapeWords || !mShapes.reserve(count)) {
        ZrLog::print("rCollisionObj: no room for %u shapes\n", count);
        clear();
        return false;
    }
    if (reader->read(mpShapeWords, count * 4) != count * 4) {
        ZrLog::print("rCollisionObj: the shape words are cut short\n");
        clear();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t type = 0;
        if (!readU32(reader, &type)) {
            ZrLog::print("rCollisionObj: shape %u is cut short\n", i);
            clear();
            return false;
        }
        ZrGeometry* shape = newShape(type);
        if (!shape) {
            // No class reads this shape's data: nothing after it can be found.
            ZrLog::print("rCollisionObj: shape %u has the unknown type code %u\n", i, type);
            clear();
            return false;
        }
        if (!shape->read(reader) || !mShapes.append(shape)) {
            delete shape;
            clear();
            return false;
        }
    }
    return true;
}

void rCollisionObj::cPartsData::write(ZrDataWriter* writer) const {
    writer->writeU32(mShapes.mLength);
    writer->writeU32(mWord);
    writer->write(&mBox, sizeof(mBox));
    for (uint32_t i = 0; i < mShapes.mLength; ++i) writer->writeU32(mpShapeWords ? mpShapeWords[i] : 0);
    for (uint32_t i = 0; i < mShapes.mLength; ++i) {
        const auto* shape = static_cast<const ZrGeometry*>(mShapes.mpArray[i]);
        writer->writeU32(shape ? shape->mType : 0);
        if (shape) shape->write(writer);
    }
}

// ---- resource -------------------------------------------------------------------------

rCollisionObj::rCollisionObj() { mAttr = DEFAULT_ATTR; }

rCollisionObj::~rCollisionObj() { clear(); }

void rCollisionObj::clear() {
    for (uint32_t i = 0; i < mPartsNum; ++i) delete mpParts[i];
    if (mpParts) heap()->free(mpParts);
    mpParts = nullptr;
    mPartsNum = 0;
    if (mpRecords) heap()->free(mpRecords);
    mpRecords = nullptr;
    mRecordNum = 0;
}

void rCollisionObj::createProperty(ZrPropertyList* list) {
    list->addField("mMagic", ZrProperty::TYPE_U32, 0, this, &mMagic);
    list->addField("mVersion", ZrProperty::TYPE_U32, 0, this, &mVersion);
    list->addField("mPartsNum", ZrProperty::TYPE_U32, 0, this, &mPartsNum);
    cResource::createProperty(list);
}

bool rCollisionObj::load(ZrStream* stream) {
    ZrDataReader reader(stream, BUFFER_SIZE);
    return read(&reader);
}

bool rCollisionObj::save(ZrStream* stream) {
    ZrDataWriter writer(stream, BUFFER_SIZE, 0);
    return write(&writer);
}

bool rCollisionObj::read(ZrDataReader* reader) {
    clear();
    uint32_t magic = 0, version = 0;
    if (!readU32(reader, &magic) || !readU32(reader, &version)) {
        ZrLog::print("rCollisionObj: the header is cut short %s.%s\n", mPath, getExtension());
        return false;
    }
    mMagic = magic;
    mVersion = version;
    if (version != VERSION) {
        ZrLog::print("バージョンが一致しません。 %s %s.%s\n", getDTI()->getName(), mPath, getExtension());
        return false;
    }
    uint32_t records = 0, parts = 0;
    if (!readU32(reader, &records) || !readU32(reader, &parts)) {
        ZrLog::print("rCollisionObj: the header is cut short %s.%s\n", mPath, getExtension());
        return false;
    }
    const uint64_t recordBytes = uint64_t(records) * RECORD_SIZE;
    const uint64_t left = bytesLeft(reader);
    if (recordBytes + uint64_t(parts) * PART_MIN > left) {
        ZrLog::print("rCollisionObj: %u records and %u parts do not fit the data %s.%s\n", records, parts, mPath,
                     getExtension());
        return false;
    }
    if (records) {
        mpRecords = static_cast<uint8_t*>(heap()->allocate(static_cast<uint32_t>(recordBytes), 16));
        if (!mpRecords || reader->read(mpRecords, static_cast<uint32_t>(recordBytes)) != recordBytes) {
            ZrLog::print("rCollisionObj: the record table is cut short %s.%s\n", mPath, getExtension());
            clear();
            return false;
        }
        mRecordNum = records;
    }
    if (parts) {
        mpParts = static_cast<cPartsData**>(heap()->allocate(parts * sizeof(cPartsData*), 16));
        if (!mpParts) {
            ZrLog::print("rCollisionObj: no room for %u parts %s.%s\n", parts, mPath, getExtension());
            clear();
            return false;
        }
        std::memset(mpParts, 0, parts * sizeof(cPartsData*));
        mPartsNum = parts;
        for (uint32_t i = 0; i < parts; ++i) {
            mpParts[i] = new cPartsData;
            if (!mpParts[i] || !mpParts[i]->read(reader, bytesLeft(reader))) {
                ZrLog::print("rCollisionObj: part %u does not read %s.%s\n", i, mPath, getExtension());
                clear();
                return false;
            }
        }
    }
    return true;
}

bool rCollisionObj::write(ZrDataWriter* writer) const {
    writer->writeU32(mMagic);
    writer->writeU32(mVersion);
    if (mVersion != VERSION) return false;
    writer->writeU32(mRecordNum);
    writer->writeU32(mPartsNum);
    if (mRecordNum && mpRecords) writer->write(mpRecords, mRecordNum * RECORD_SIZE);
    for (uint32_t i = 0; i < mPartsNum; ++i) {
        if (mpParts[i]) mpParts[i]->write(writer);
    }
    return true;
}
