#include "engine/collision/cGeometry.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomCylinder.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/geometry/object/ZrGeomTriangle.h"
#include "engine/geometry/object/ZrGeometry.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"

ZR_DTI_DEFINE(nCollision::cGeometry, nCollision::cObjectBase, 0)

namespace nCollision {

namespace {

using P = ZrProperty;

cGeometry* entryOf(void* owner) {
    return static_cast<cGeometry*>(owner);
}
uint32_t getType(void* owner) {
    return entryOf(owner)->getGeometryType();
}
void setType(void* owner, uint32_t type) {
    entryOf(owner)->setGeometryType(type);
}
ZrObject* getShape(void* owner) {
    return entryOf(owner)->mpGeometry;
}
void setShape(void* owner, ZrObject* shape) {
    if (shape && !shape->getDTI()->isKindOf(&ZrGeometry::DTI)) return;
    entryOf(owner)->assignGeometry(static_cast<ZrGeometry*>(shape));
}

template <class T> T* make() {
    return static_cast<T*>(T::DTI.newInstance());
}

// A shape made through a record: only geometry classes that files may create.
ZrGeometry* makeFrom(const ZrDTI* record) {
    if (!record || !record->isKindOf(&ZrGeometry::DTI) || !record->isCreatableFromFiles()) return nullptr;
    return static_cast<ZrGeometry*>(record->newInstance());
}

} // namespace

cGeometry::~cGeometry() {
    deleteOwned();
}

void cGeometry::deleteOwned() {
    if (mLocalAllocate) delete mpGeometry;
    mpGeometry = nullptr;
}

void cGeometry::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addAccessor("Type", P::TYPE_U32, P::ATTR_NOSTORE, this, &getType, &setType);
    list->addField("Active", P::TYPE_BOOL, 0, this, &mActive);
    list->addField("LocalAllocate", P::TYPE_BOOL, P::ATTR_READONLY, this, &mLocalAllocate);
    list->addField("GeometryAABB", P::TYPE_AABB, P::ATTR_NOBINARY, this, &mGeometryAABB);
    list->addAccessor("Geometry", P::TYPE_CLASSREF, P::ATTR_NOSTORE, this, &getShape, &setShape);
}

uint32_t cGeometry::getGeometryType() const {
    return mpGeometry ? mpGeometry->mType : 0;
}

void cGeometry::updateAABB() {
    if (!mpGeometry) return;
    mpGeometry->getAABB(&mGeometryAABB);
    mGeometryAABB.minpos.w = 0;
    mGeometryAABB.maxpos.w = 0;
}

void cGeometry::update() {
    if (isEnable()) updateAABB();
}

void cGeometry::setGeometry(ZrGeometry* geometry, bool copy) {
    if (!geometry || !copy) {
        // Drop or borrow. The argument may be the held shape itself: never delete it then.
        if (mLocalAllocate && mpGeometry != geometry) delete mpGeometry;
        mpGeometry = geometry;
        mLocalAllocate = false;
        return;
    }
    if (geometry == mpGeometry) {
        // Copying the held shape onto itself: keep it, now owned.
        if (mLocalAllocate) return;
        ZrGeometry* own = makeFrom(geometry->getDTI());
        if (!own) return;
        own->copy(*geometry);
        mpGeometry = own;
        onSetGeometry();
        mLocalAllocate = true;
        return;
    }
    if (mLocalAllocate && mpGeometry && mpGeometry->getDTI() == geometry->getDTI() &&
        mpGeometry->mType == geometry->mType) {
        mpGeometry->copy(*geometry);
        return;
    }
    deleteOwned();
    mLocalAllocate = false;
    ZrGeometry* own = static_cast<ZrGeometry*>(geometry->getDTI()->newInstance());
    if (!own) {
        ZrLog::print("cGeometry: no shape of class %s could be made\n", geometry->getDTI()->getName());
        return;
    }
    own->copy(*geometry);
    mpGeometry = own;
    onSetGeometry();
    mLocalAllocate = true;
}

void cGeometry::assignGeometry(ZrGeometry* geometry) {
    if (!mLocalAllocate || !geometry || geometry == mpGeometry) return;
    delete mpGeometry;
    mpGeometry = geometry;
}

void cGeometry::setGeometryType(uint32_t type) {
    if (mLocalAllocate && mpGeometry && mpGeometry->mType == type) return;
    ZrSphere ref(ZrVector3(0, 0, 0), 50.0f);
    if (mpGeometry) mpGeometry->getCenter(&ref);
    deleteOwned();
    const ZrVector3 c = ref.pos();
    const float r = ref.r;
    const ZrVector3 top(c.x, c.y + r, c.z), bottom(c.x, c.y - r, c.z);
    ZrGeometry* shape = nullptr;
    switch (type) {
    case ZrGeometry::KIND_SEGMENT:
        if (auto* g = make<ZrGeomLineSegment>()) g->mLineSegment = ZrLineSegment{top, bottom}, shape = g;
        break;
    case ZrGeometry::KIND_SPHERE:
        if (auto* g = make<ZrGeomSphere>()) g->mSphere = ZrSphere(c, r), shape = g;
        break;
    case ZrGeometry::KIND_CAPSULE:
        if (auto* g = make<ZrGeomCapsule>()) g->mCapsule = ZrCapsule(top, bottom, r), shape = g;
        break;
    case ZrGeometry::KIND_AABB:
        if (auto* g = make<ZrGeomAABB>())
            g->mAABB = ZrAABB{ZrVector3(c.x - r, c.y - r, c.z - r), ZrVector3(c.x + r, c.y + r, c.z + r)},
            shape = g;
        break;
    case ZrGeometry::KIND_OBB:
        if (auto* g = make<ZrGeomOBB>()) {
            g->mOBB.coord = ZrMatrix44::identity();
            g->mOBB.coord.m[3][0] = c.x;
            g->mOBB.coord.m[3][1] = c.y;
            g->mOBB.coord.m[3][2] = c.z;
            g->mOBB.extent = ZrVector3(r, r, r);
            shape = g;
        }
        break;
    case ZrGeometry::KIND_CYLINDER:
        if (auto* g = make<ZrGeomCylinder>()) g->mCylinder = ZrCylinder(top, bottom, r), shape = g;
        break;
    case ZrGeometry::KIND_TRIANGLE:
        if (auto* g = make<ZrGeomTriangle>())
            g->mTriangle = ZrTriangle{ZrVector3(c.x + r, c.y, c.z), ZrVector3(c.x, c.y + r, c.z),
                                      ZrVector3(c.x, c.y, c.z + r)},
            shape = g;
        break;
    case ZrGeometry::KIND_SWEPT_SPHERE:
        if (auto* g = make<ZrGeomLineSweptSphere>()) g->mCapsule = ZrCapsule(top, bottom, r), shape = g;
        break;
    default:
        break; // no shape of this kind is made here (the convex hull among them)
    }
    mpGeometry = shape;
    mLocalAllocate = true;
    onSetGeometry();
}

bool cGeometry::read(ZrDataReader* reader, ZrStream* stream) {
    if (!cObjectBase::read(reader, stream)) return false;
    deleteOwned();
    uint32_t id = 0;
    if (!readWord(reader, &id)) {
        ZrLog::print("cGeometry: the record ends before its shape class\n");
        return false;
    }
    if (id != 0) {
        const ZrDTI* record = ZrDTI::from(id);
        ZrGeometry* shape = makeFrom(record);
        if (!shape) {
            ZrLog::print("cGeometry: class id 0x%08x names no geometry class\n", id);
            return false;
        }
        mpGeometry = shape;
        mLocalAllocate = true;
        if (!shape->read(reader)) return false;
    }
    mLocalAllocate = true;
    ZrAABB box;
    if (!readBox(reader, &box)) {
        ZrLog::print("cGeometry: the record ends before its box\n");
        return false;
    }
    mGeometryAABB = box;
    onSetGeometry();
    return true;
}

bool cGeometry::write(ZrDataWriter* writer, ZrStream* stream) {
    cObjectBase::write(writer, stream);
    updateAABB();
    if (mpGeometry) {
        writer->writeU32(mpGeometry->getDTI()->getId());
        mpGeometry->write(writer);
    } else {
        writer->writeU32(0);
    }
    writeBox(writer, mGeometryAABB);
    return true;
}

void cGeometry::copy(const ZrObject* other) {
    if (!other || other == this || !other->getDTI()->isKindOf(&cGeometry::DTI)) return;
    const auto* o = static_cast<const cGeometry*>(other);
    mActive = o->mActive;
    setGeometry(o->mpGeometry, o->mLocalAllocate);
    mGeometryAABB = o->mGeometryAABB;
    mGeometryAABB.minpos.w = 0;
    mGeometryAABB.maxpos.w = 0;
}

bool cGeometry::isOverlapAABB(const cGeometry& other) const {
    if (!mpGeometry || !other.mpGeometry) return false;
    return isOverlap(mGeometryAABB, other.mGeometryAABB);
}

bool cGeometry::isHit(const cGeometry& other) const {
    return isOverlapAABB(other) && mpGeometry->isHitGeometry(*other.mpGeometry);
}

bool cGeometry::sweep2(const cGeometry& other, const ZrVector3& thisMove, const ZrVector3& otherMove,
                       ZrCollision::Contact* contact) const {
    if (!isOverlapAABB(other)) return false;
    ZrCollision::Contact otherContact;
    return mpGeometry->sweep2Geometry(*other.mpGeometry, thisMove, otherMove, contact, &otherContact);
}

} // namespace nCollision
