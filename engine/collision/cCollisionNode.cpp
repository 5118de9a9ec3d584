#include "engine/collision/cCollisionNode.h"

#include "engine/collision/cGeometry.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"

#include <cfloat>
#include <cmath>
#include <cstring>

ZR_DTI_DEFINE(nCollision::cCollisionNode, nCollision::cObjectBase, 0)

namespace nCollision {

namespace {

using P = ZrProperty;

const char* getElementClassName(void* owner) {
    const ZrDTI* record = static_cast<cCollisionNode*>(owner)->getElementDTI();
    return record ? record->getName() : "NoRegist";
}

constexpr ZrAABB kInvertedBox{ZrVector3(FLT_MAX, FLT_MAX, FLT_MAX), ZrVector3(-FLT_MAX, -FLT_MAX, -FLT_MAX)};

void grow(ZrAABB* box, const ZrAABB& e) {
    box->minpos = ZrVector3(std::fmin(box->minpos.x, e.minpos.x), std::fmin(box->minpos.y, e.minpos.y),
                            std::fmin(box->minpos.z, e.minpos.z));
    box->maxpos = ZrVector3(std::fmax(box->maxpos.x, e.maxpos.x), std::fmax(box->maxpos.y, e.maxpos.y),
                            std::fmax(box->maxpos.z, e.maxpos.z));
}

} // namespace

uint32_t cCollisionNode::sDefaultColor = 0x00FF00FF;

cCollisionNode::cCollisionNode(ZrDTI* elementClass)
    : mpElementDTI(elementClass && elementClass->isKindOf(&cGeometry::DTI) ? elementClass
                                                                           : nullptr),
      mBoundingAABB{ZrVector3(0, 0, 0), ZrVector3(1, 1, 1)}, mColor(sDefaultColor) {
    mGeometryArray.mAutoDelete = true;
}

cCollisionNode::cCollisionNode() : cCollisionNode(&cGeometry::DTI) {}

void cCollisionNode::createProperty(ZrPropertyList* list) {
    cObjectBase::createProperty(list);
    list->addAccessor("EditDTI", P::TYPE_STRING, P::ATTR_NOSTORE | P::ATTR_READONLY, this,
                      &getElementClassName, nullptr);
    list->addField("GeometryArrayGroup", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this,
                   nullptr);
    list->addField("GeometryArray", P::TYPE_CLASS, 0, this, &mGeometryArray);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("BoundingAABBPage", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE, this, nullptr);
    list->addField("BoundingAABBGroup", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this,
                   nullptr);
    list->addField("BoundingAABB", P::TYPE_AABB, P::ATTR_NOBINARY, this, &mBoundingAABB);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}

cGeometry* cCollisionNode::getEntry(uint32_t index) const {
    // Only entries of the element class are ever stored.
    return static_cast<cGeometry*>(mGeometryArray.getAt(index));
}

cGeometry* cCollisionNode::newEntry() const {
    if (!mpElementDTI) return nullptr;
    ZrObject* o = mpElementDTI->newInstance();
    if (o && !o->getDTI()->isKindOf(&cGeometry::DTI)) {
        delete o;
        return nullptr;
    }
    return static_cast<cGeometry*>(o);
}

int32_t cCollisionNode::placeEntry(cGeometry* entry) {
    for (uint32_t i = 0; i < mGeometryArray.mLength; ++i) {
        if (!mGeometryArray.mpArray[i]) {
            mGeometryArray.mpArray[i] = entry;
            return static_cast<int32_t>(i);
        }
    }
    if (mGeometryArray.mLength >= 0x7FFFFFFFu || !mGeometryArray.append(entry)) return -1;
    return static_cast<int32_t>(mGeometryArray.mLength - 1);
}

int32_t cCollisionNode::addGeometry(ZrGeometry* geometry, bool copy) {
    cGeometry* entry = newEntry();
    if (!entry) return -1;
    entry->setGeometry(geometry, copy);
    const int32_t index = placeEntry(entry);
    if (index < 0) delete entry;
    return index;
}

int32_t cCollisionNode::setGeometry(ZrGeometry* geometry, uint32_t index, bool copy) {
    if (!mpElementDTI) return -1;
    if (cGeometry* entry = getEntry(index)) {
        entry->setGeometry(geometry, copy);
        return static_cast<int32_t>(index);
    }
    return addGeometry(geometry, copy);
}

int32_t cCollisionNode::insertGeometry(ZrGeometry* geometry, uint32_t index, bool copy) {
    if (!mpElementDTI) return -1;
    if (index >= mGeometryArray.mLength) return setGeometry(geometry, index, copy);
    cGeometry* entry = newEntry();
    if (!entry) return -1;
    entry->setGeometry(geometry, copy);
    if (!mGeometryArray.append(nullptr)) {
        delete entry;
        return -1;
    }
    ZrObject** a = mGeometryArray.mpArray;
    std::memmove(a + index + 1, a + index, (mGeometryArray.mLength - 1 - index) * sizeof(ZrObject*));
    a[index] = entry;
    return static_cast<int32_t>(index);
}

ZrGeometry* cCollisionNode::getGeometry(uint32_t index) const {
    const cGeometry* entry = getEntry(index);
    return entry ? entry->mpGeometry : nullptr;
}

bool cCollisionNode::removeGeometry(uint32_t index, bool erase) {
    if (index >= mGeometryArray.mLength) return false;
    ZrObject** a = mGeometryArray.mpArray;
    ZrObject* gone = a[index];
    if (!erase) {
        if (!gone) return false;
        a[index] = nullptr;
        delete gone;
        return true;
    }
    std::memmove(a + index, a + index + 1, (mGeometryArray.mLength - 1 - index) * sizeof(ZrObject*));
    a[--mGeometryArray.mLength] = nullptr;
    delete gone;
    return true;
}

void cCollisionNode::clearGeometry() {
    mGeometryArray.clear(true);
}

void cCollisionNode::recomputeAABB() {
    ZrAABB box = kInvertedBox;
    for (uint32_t i = 0; i < mGeometryArray.mLength; ++i) {
        if (cGeometry* entry = getEntry(i)) {
            entry->updateAABB();
            grow(&box, entry->mGeometryAABB);
        }
    }
    mBoundingAABB = box;
}

void cCollisionNode::update() {
    if (!isEnable()) return;
    ZrAABB box = kInvertedBox;
    for (uint32_t i = 0; i < mGeometryArray.mLength; ++i) {
        if (cGeometry* entry = getEntry(i)) {
            entry->update();
            grow(&box, entry->mGeometryAABB);
        }
    }
    mBoundingAABB = box;
}

bool cCollisionNode::write(ZrDataWriter* writer, ZrStream* stream) {
    cObjectBase::write(writer, stream);
    if (!mpElementDTI) return false;
    writer->writeU32(mGeometryArray.mLength);
    bool ok = true;
    for (uint32_t i = 0; i < mGeometryArray.mLength; ++i) {
        cGeometry* entry = getEntry(i);
        writer->writeU8(entry ? 1 : 0);
        if (entry && !entry->write(writer, stream)) ok = false;
    }
    recomputeAABB();
    writeBox(writer, mBoundingAABB);
    return ok;
}

bool cCollisionNode::read(ZrDataReader* reader, ZrStream* stream) {
    if (!cObjectBase::read(reader, stream)) return false;
    if (!mpElementDTI) return false;
    clearGeometry();
    uint32_t count = 0;
    if (!readWord(reader, &count)) {
        ZrLog::print("cCollisionNode: the record ends before its slot count\n");
        return false;
    }
    // Each slot takes at least its presence byte: a count the data cannot hold ends the
    // read at the first missing byte, having made one entry per byte at most.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t present = 0;
        if (!readByte(reader, &present)) {
            ZrLog::print("cCollisionNode: the record ends at slot %u of %u\n", i, count);
            return false;
        }
        cGeometry* entry = newEntry();
        if (!entry || !mGeometryArray.append(entry)) {
            delete entry;
            ZrLog::print("cCollisionNode: no entry could be made for slot %u\n", i);
            return false;
        }
        if (present && !entry->read(reader, stream)) {
            ZrLog::print("cCollisionNode: the entry of slot %u cannot be read\n", i);
            return false;
        }
    }
    ZrAABB box;
    if (!readBox(reader, &box)) {
        ZrLog::print("cCollisionNode: the record ends before its box\n");
        return false;
    }
    mBoundingAABB = box;
    return true;
}

void cCollisionNode::copy(const ZrObject* other) {
    copyFrom(other, false, true);
}

bool cCollisionNode::copyFrom(const ZrObject* other, bool keepElementClass, bool copyEntries) {
    if (!other || other == this || !other->getDTI()->isKindOf(&cCollisionNode::DTI)) return false;
    const auto* o = static_cast<const cCollisionNode*>(other);
    mActive = o->mActive;
    if (!keepElementClass) mpElementDTI = o->mpElementDTI;
    const uint32_t length = o->mGeometryArray.mLength;
    for (uint32_t i = mGeometryArray.mLength; i < length; ++i) {
        cGeometry* entry = o->getEntry(i) ? newEntry() : nullptr;
        if (!mGeometryArray.append(entry)) {
            delete entry;
            break;
        }
    }
    while (mGeometryArray.mLength > length) removeGeometry(mGeometryArray.mLength - 1, true);
    if (copyEntries) {
        for (uint32_t i = 0; i < length && i < mGeometryArray.mLength; ++i) {
            const cGeometry* source = o->getEntry(i);
            if (!source) continue;
            cGeometry* entry = getEntry(i);
            if (!entry || !mpElementDTI || !source->getDTI()->isKindOf(mpElementDTI)) {
                cGeometry* fresh = newEntry();
                if (!fresh) continue;
                delete entry;
                mGeometryArray.mpArray[i] = fresh;
                entry = fresh;
            }
            entry->copy(source);
        }
    }
    mBoundingAABB = o->mBoundingAABB;
    mColor = o->mColor;
    mbMark = o->mbMark;
    return true;
}

} // namespace nCollision
