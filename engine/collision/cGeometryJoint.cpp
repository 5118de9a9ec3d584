#include "engine/collision/cGeometryJoint.h"

#include "engine/app/uCoord.h"
#include "engine/collision/cModelLink.h"
#include "engine/collision/nCollisionCopy.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/ZrCollisionSweep.h"
#include "engine/geometry/ZrGeomMath.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomCylinder.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/geometry/object/ZrGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZR_DTI_DEFINE(nCollision::cGeometryJoint, nCollision::cGeometry, 0)

namespace nCollision {

namespace {

using P = ZrProperty;

// Below this length a direction is used as it is (not normalised).
constexpr float kJointDirectionEpsilon = 1.1920929e-7f;

// `g` as a `T` holding a shape of `kind`, or null: the kind word alone does not name the class.
template <class T> T* jointShapeAs(ZrGeometry* g, uint32_t kind) {
    return g && g->mType == kind && g->getDTI()->isKindOf(&T::DTI) ? static_cast<T*>(g) : nullptr;
}
template <class T> const T* jointShapeAs(const ZrGeometry* g, uint32_t kind) {
    return jointShapeAs<T>(const_cast<ZrGeometry*>(g), kind);
}

// A size divided by a scale; a zero scale leaves the size as given rather than making it infinite.
float jointUnscale(float size, float scale) {
    return scale != 0.0f ? size / scale : size;
}

ZrVector3 jointMinOf(const ZrVector3& a, const ZrVector3& b) {
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}
ZrVector3 jointMaxOf(const ZrVector3& a, const ZrVector3& b) {
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}
ZrVector3 jointXyz0(const ZrVector3& v) {
    return {v.x, v.y, v.z};
}
ZrVector4 jointPoint4(const ZrVector3& v) {
    return {v.x, v.y, v.z, 1.0f};
}
// A unit direction, or `d` itself when it is too short to normalise.
ZrVector3 jointDirectionOf(const ZrVector3& d) {
    const float length = d.length();
    return length < kJointDirectionEpsilon ? d : d / length;
}

// `*local` takes `value` only when every float of it is finite: a world shape that cannot be
// held in the local frame (a size over a near-zero scale, a non-finite value from an editor)
// leaves the local shape as it was, so that it still writes and reads back.
template <class T> bool jointStoreFinite(T* local, const T& value) {
    static_assert(sizeof(T) % sizeof(float) == 0);
    float f[sizeof(T) / sizeof(float)];
    std::memcpy(f, &value, sizeof(T));
    for (float x : f)
        if (!std::isfinite(x))
            return false;
    *local = value;
    return true;
}

ZrCapsule jointPointsAndRadius(const ZrVector3& p0, const ZrVector3& p1, float r) {
    ZrCapsule c;
    c.p0 = jointXyz0(p0);
    c.p1 = jointXyz0(p1);
    c.r = r;
    return c;
}

// --- property accessors --------------------------------------------------------------------

cGeometryJoint* geometryJointOf(void* owner) {
    return static_cast<cGeometryJoint*>(owner);
}
template <class T> T jointLoadValue(const void* value) {
    T v;
    std::memcpy(&v, value, sizeof(T));
    return v;
}
template <class T> const void* jointStoreValue(void* scratch, const T& v) {
    std::memcpy(scratch, &v, sizeof(T));
    return scratch;
}

uint32_t jointGetType(void* o) {
    return geometryJointOf(o)->getGeometryType();
}
void jointSetType(void* o, uint32_t type) {
    geometryJointOf(o)->setGeometryType(type);
}
uint8_t jointGetMode(void* o) {
    return geometryJointOf(o)->mAttachMode;
}
void jointSetMode(void* o, uint8_t mode) {
    geometryJointOf(o)->mAttachMode = mode;
}
const void* jointGetSphere(void* o, void* s) {
    return jointStoreValue(s, geometryJointOf(o)->getWorldSphere());
}
void jointSetSphere(void* o, const void* v) {
    geometryJointOf(o)->setWorldSphere(jointLoadValue<ZrSphere>(v));
}
const void* jointGetCapsule(void* o, void* s) {
    return jointStoreValue(s, geometryJointOf(o)->getWorldCapsule());
}
void jointSetCapsule(void* o, const void* v) {
    geometryJointOf(o)->setWorldCapsule(jointLoadValue<ZrCapsule>(v));
}
const void* jointGetObb(void* o, void* s) {
    return jointStoreValue(s, geometryJointOf(o)->getWorldOBB());
}
void jointSetObb(void* o, const void* v) {
    geometryJointOf(o)->setWorldOBB(jointLoadValue<ZrOBB>(v));
}
const void* jointGetCylinder(void* o, void* s) {
    return jointStoreValue(s, geometryJointOf(o)->getWorldCylinder());
}
void jointSetCylinder(void* o, const void* v) {
    geometryJointOf(o)->setWorldCylinder(jointLoadValue<ZrCylinder>(v));
}
const void* jointGetSweptEnd(void* o, void* s) {
    return jointStoreValue(s, geometryJointOf(o)->getWorldSweptSphereEnd());
}
void jointSetSweptEnd(void* o, const void* v) {
    geometryJointOf(o)->setWorldSweptSphereEnd(jointLoadValue<ZrSphere>(v));
}
const void* jointGetCenter(void* o, void* s) {
    return jointStoreValue(s, geometryJointOf(o)->getWorldCenter());
}
void jointSetCenter(void* o, const void* v) {
    geometryJointOf(o)->setWorldCenter(jointLoadValue<ZrVector3>(v));
}

} // namespace

cGeometryJoint::~cGeometryJoint() {
    delete mpAttachGeometry;
    delete mpFreeObject;
}

void cGeometryJoint::createProperty(ZrPropertyList* list) {
    constexpr uint16_t kHidden = P::ATTR_NOSTORE | P::ATTR_HEADER;
    const auto mark = [&](const char* name, uint16_t type, uint16_t attr) {
        list->addField(name, type, attr, this, nullptr);
    };
    list->addField("ID ", P::TYPE_U32, P::ATTR_READONLY, this, &mID);
    // Greyed out while the ownership flag and the shape disagree (a borrowed shape, or
    // ownership without one): a new kind would drop what the entry does not own.
    const bool odd = mLocalAllocate != (mpGeometry != nullptr);
    list->addAccessor("Type", P::TYPE_U32, P::ATTR_NOSTORE | (odd ? P::ATTR_READONLY : 0), this,
                      &jointGetType, &jointSetType);
    list->addAccessor("mAttachMode", P::TYPE_U8, P::ATTR_NOSTORE, this, &jointGetMode,
                      &jointSetMode);
    mark("Joint", P::TYPE_GROUP, kHidden);
    list->addField("mJointNo", P::TYPE_U32, P::ATTR_ARRAY, this, mJointNo, 2);
    mark("", P::TYPE_GROUPEND, P::ATTR_NOSTORE);

    mark("WorldGeometry", P::TYPE_PAGEBEGIN, kHidden);
    switch (getAttachKind()) {
    case ZrGeometry::KIND_SPHERE:
        list->addAccessor("WorldGeometry[Sphere]", P::TYPE_SPHERE, P::ATTR_NOSTORE, this,
                          &jointGetSphere, &jointSetSphere);
        break;
    case ZrGeometry::KIND_CAPSULE:
        list->addAccessor("WorldGeometry[Capsule]", P::TYPE_CAPSULE, P::ATTR_NOSTORE, this,
                          &jointGetCapsule, &jointSetCapsule);
        break;
    case ZrGeometry::KIND_OBB:
        list->addAccessor("WorldGeometry[OBB]", P::TYPE_OBB, P::ATTR_NOSTORE, this, &jointGetObb,
                          &jointSetObb);
        break;
    case ZrGeometry::KIND_CYLINDER:
        list->addAccessor("WorldGeometry[Cylinder]", P::TYPE_CYLINDER, P::ATTR_NOSTORE, this,
                          &jointGetCylinder, &jointSetCylinder);
        break;
    case ZrGeometry::KIND_SWEPT_SPHERE:
        list->addAccessor("WorldGeometry[SweptSphere]", P::TYPE_SPHERE, P::ATTR_NOSTORE, this,
                          &jointGetSweptEnd, &jointSetSweptEnd);
        break;
    default:
        break;
    }
    list->addAccessor("WorldCenter", P::TYPE_VECTOR3, P::ATTR_NOSTORE | P::ATTR_NOBINARY, this,
                      &jointGetCenter, &jointSetCenter);
    mark("", P::TYPE_PAGEEND, P::ATTR_NOSTORE);

    mark("FreeInfo", P::TYPE_PAGEBEGIN, kHidden);
    mark("FreeFlag", P::TYPE_GROUP, kHidden);
    list->addField("Free0", P::TYPE_U32, 0, this, &Free0);
    list->addField("Free1", P::TYPE_U32, 0, this, &Free1);
    list->addField("Free2", P::TYPE_U32, 0, this, &Free2);
    list->addField("Free3", P::TYPE_U32, 0, this, &Free3);
    mark("", P::TYPE_GROUPEND, P::ATTR_NOSTORE);
    list->addField("mpFreeObject", P::TYPE_CLASSREF, 0, this, &mpFreeObject);
    mark("", P::TYPE_PAGEEND, P::ATTR_NOSTORE);

    mark("SystemInfo", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE);
    cGeometry::createProperty(list);
    if (ZrProperty* shape = list->find("Geometry"))
        shape->mAttr &= static_cast<uint16_t>(~P::ATTR_HEADER);
    list->addAccessor("mAttachModeIO", P::TYPE_U8, 0, this, &jointGetMode, &jointSetMode);
    if (ZrProperty* world = list->addField("mpAttachGeometry", P::TYPE_CLASSREF, P::ATTR_NOSTORE,
                                           this, &mpAttachGeometry))
        world->mpClass = &ZrGeometry::DTI;
    list->addField("mBeforeAttachPos0", P::TYPE_VECTOR3, P::ATTR_NOBINARY, this,
                   &mBeforeAttachPos0);
    mark("ListUI(nCollision::cGeometryJoint)", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE);
    list->addAccessor("Attach", P::TYPE_U8, P::ATTR_NOSTORE, this, &jointGetMode, &jointSetMode);
    list->addField("Joint0", P::TYPE_U32, P::ATTR_NOSTORE, this, &mJointNo[0]);
    list->addField("Joint1", P::TYPE_U32, P::ATTR_NOSTORE, this, &mJointNo[1]);
    addShownProperties(list, mpFreeObject);
    mark("", P::TYPE_PAGEEND, P::ATTR_NOSTORE);
    mark("", P::TYPE_PAGEEND, P::ATTR_NOSTORE);
}

void cGeometryJoint::addShownProperties(ZrPropertyList* list, ZrObject* object) {
    if (!object)
        return;
    ZrProperty* before = list->getHead();
    object->createProperty(list);
    for (ZrProperty* p = before ? before->mpNewer : list->getTail(); p; p = p->mpNewer)
        p->mAttr |= P::ATTR_NOSTORE | P::ATTR_NOBINARY;
}

uint32_t cGeometryJoint::getAttachKind() const {
    const ZrGeometry* g = mpGeometry;
    if (jointShapeAs<ZrGeomSphere>(g, ZrGeometry::KIND_SPHERE))
        return ZrGeometry::KIND_SPHERE;
    if (jointShapeAs<ZrGeomCapsule>(g, ZrGeometry::KIND_CAPSULE))
        return ZrGeometry::KIND_CAPSULE;
    if (jointShapeAs<ZrGeomOBB>(g, ZrGeometry::KIND_OBB))
        return ZrGeometry::KIND_OBB;
    if (jointShapeAs<ZrGeomCylinder>(g, ZrGeometry::KIND_CYLINDER))
        return ZrGeometry::KIND_CYLINDER;
    if (jointShapeAs<ZrGeomLineSweptSphere>(g, ZrGeometry::KIND_SWEPT_SPHERE))
        return ZrGeometry::KIND_SWEPT_SPHERE;
    return 0;
}

uCoord* cGeometryJoint::getModelCoord() const {
    const cModelLink* link = cModelLink::get();
    return mpModel && link ? link->getCoord(mpModel) : nullptr;
}

ZrMatrix44 cGeometryJoint::getJointMatrix(int32_t jointNo) const {
    uCoord* model = getModelCoord();
    if (!model)
        return ZrMatrix44::identity();
    const auto modelFrame = [&] {
        ZrMatrix44 m = uCoord::rotationOf(model->mQuat);
        m.setRow(3, jointPoint4(model->getWorldPos()));
        return m;
    };
    if (mAttachMode == ATTACH_MODEL)
        return modelFrame();
    if (mAttachMode > ATTACH_TWO_JOINTS)
        return ZrMatrix44::identity();
    if (jointNo == -1 || jointNo == -2)
        return modelFrame();
    const ZrMatrix44* joint =
        cModelLink::get()->getJointMatrix(mpModel, static_cast<uint32_t>(jointNo));
    return joint ? *joint : ZrMatrix44::identity();
}

float cGeometryJoint::getScale() const {
    const uCoord* model = getModelCoord();
    if (!model || !mbScale)
        return 1.0f;
    return std::fmax(model->mScale.x, std::fmax(model->mScale.y, model->mScale.z));
}

ZrVector3 cGeometryJoint::getScaleVector() const {
    const uCoord* model = getModelCoord();
    if (!model || !mbScale)
        return {1, 1, 1};
    return jointXyz0(model->mScale);
}

ZrVector3 cGeometryJoint::toWorld(const ZrVector3& local, int32_t jointNo) const {
    if (!getModelCoord())
        return jointXyz0(local);
    switch (mAttachMode) {
    case ATTACH_JOINT_POS:
        return jointXyz0(local + getJointMatrix(jointNo).translation());
    case ATTACH_JOINT_ORIGIN:
        return getJointMatrix(jointNo).translation();
    case ATTACH_MODEL:
    case ATTACH_JOINT:
    case ATTACH_TWO_JOINTS:
        return getJointMatrix(jointNo).transformPoint(local);
    default:
        return jointXyz0(local);
    }
}

ZrVector3 cGeometryJoint::toLocal(const ZrVector3& world, int32_t jointNo) const {
    if (!getModelCoord())
        return jointXyz0(world);
    switch (mAttachMode) {
    case ATTACH_JOINT_POS:
        return jointXyz0(world - getJointMatrix(jointNo).translation());
    case ATTACH_JOINT_ORIGIN:
        return {0, 0, 0};
    default:
        return ZrCollision::getInverseFrame(getJointMatrix(jointNo)).transformPoint(world);
    }
}

// --- world shapes --------------------------------------------------------------------------

ZrSphere cGeometryJoint::getWorldSphere() const {
    const auto* g = jointShapeAs<ZrGeomSphere>(mpGeometry, ZrGeometry::KIND_SPHERE);
    if (!g)
        return ZrSphere(ZrVector3(0, 0, 0), mpGeometry ? 1.0f : 0.1f);
    if (!getModelCoord())
        return g->mSphere;
    return ZrSphere(toWorld(g->mSphere.pos(), mJointNo[0]), g->mSphere.r * getScale());
}

ZrCapsule cGeometryJoint::getWorldCapsule() const {
    const auto* g = jointShapeAs<ZrGeomCapsule>(mpGeometry, ZrGeometry::KIND_CAPSULE);
    if (!g)
        return jointPointsAndRadius({0, 0, 0}, {1, 1, 1}, mpGeometry ? 1.0f : 0.1f);
    if (!getModelCoord())
        return g->mCapsule;
    const ZrCapsule& local = g->mCapsule;
    const float r = local.r * getScale();
    if (mAttachMode == ATTACH_TWO_JOINTS) {
        // The capsule spans the two joints, its caps ending at them.
        const ZrVector3 t0 = getJointMatrix(mJointNo[0]).translation();
        const ZrVector3 t1 = getJointMatrix(mJointNo[1]).translation();
        const ZrVector3 d = t1 - t0;
        const ZrVector3 u = jointDirectionOf(d);
        ZrVector3 p0 = t0 + u * r, p1 = t1 - u * r;
        // Joints closer than two radii would turn the axis round: a segment of length 2
        // around the midpoint stands in.
        if (jointDirectionOf(p1 - p0).dot(u) < 0.0f) {
            const ZrVector3 mid = t0 + d * 0.5f;
            p0 = mid - u;
            p1 = mid + u;
        }
        return jointPointsAndRadius(p0, p1, r);
    }
    if (mAttachMode > ATTACH_TWO_JOINTS)
        return jointPointsAndRadius(local.p0, local.p1, r);
    return jointPointsAndRadius(toWorld(local.p0, mJointNo[0]), toWorld(local.p1, mJointNo[1]), r);
}

ZrOBB cGeometryJoint::getWorldOBB() const {
    const auto* g = jointShapeAs<ZrGeomOBB>(mpGeometry, ZrGeometry::KIND_OBB);
    if (!g) {
        ZrOBB box;
        const float h = mpGeometry ? 1.0f : 0.1f;
        box.extent = ZrVector3(h, h, h);
        return box;
    }
    if (!getModelCoord())
        return g->mOBB;
    ZrOBB box = g->mOBB;
    const ZrMatrix44 m = getJointMatrix(mJointNo[0]);
    switch (mAttachMode) {
    case ATTACH_MODEL:
    case ATTACH_JOINT:
        box.coord = g->mOBB.coord * m;
        break;
    case ATTACH_JOINT_POS:
        box.coord.setRow(3, jointPoint4(g->mOBB.coord.translation() + m.translation()));
        break;
    case ATTACH_JOINT_ORIGIN:
        box.coord.setRow(3, jointPoint4(m.translation()));
        break;
    default:
        break;
    }
    const ZrVector3 s = getScaleVector();
    box.extent = ZrVector3(g->mOBB.extent.x * s.x, g->mOBB.extent.y * s.y, g->mOBB.extent.z * s.z);
    return box;
}

ZrCylinder cGeometryJoint::getWorldCylinder() const {
    const auto* g = jointShapeAs<ZrGeomCylinder>(mpGeometry, ZrGeometry::KIND_CYLINDER);
    ZrCylinder c;
    if (!g) {
        c.p1 = ZrVector3(1, 1, 1);
        c.r = mpGeometry ? 1.0f : 0.1f;
        return c;
    }
    if (!getModelCoord())
        return g->mCylinder;
    c = g->mCylinder;
    if (mAttachMode < ATTACH_TWO_JOINTS) {
        c.p0 = toWorld(g->mCylinder.p0, mJointNo[0]);
        c.p1 = toWorld(g->mCylinder.p1, mJointNo[0]);
    }
    c.r = g->mCylinder.r * getScale();
    return c;
}

ZrCapsule cGeometryJoint::getWorldSweptSphere() const {
    const auto* g = jointShapeAs<ZrGeomLineSweptSphere>(mpGeometry, ZrGeometry::KIND_SWEPT_SPHERE);
    if (!g)
        return jointPointsAndRadius({0, 0, 0}, {1, 1, 1}, mpGeometry ? 1.0f : 0.1f);
    if (!getModelCoord())
        return g->mCapsule;
    const ZrCapsule& local = g->mCapsule;
    const float r = local.r * getScale();
    if (mAttachMode >= ATTACH_TWO_JOINTS)
        return jointPointsAndRadius(local.p0, local.p1, r);
    // From where the end point was at the previous step to where it is now.
    return jointPointsAndRadius(mBeforeAttachPos0, toWorld(local.p1, mJointNo[0]), r);
}

ZrSphere cGeometryJoint::getWorldSweptSphereEnd() const {
    const ZrCapsule w = getWorldSweptSphere();
    return ZrSphere(w.p1, w.r);
}

void cGeometryJoint::setWorldSphere(const ZrSphere& world) {
    auto* g = jointShapeAs<ZrGeomSphere>(mpGeometry, ZrGeometry::KIND_SPHERE);
    if (!g)
        return;
    if (!getModelCoord()) {
        jointStoreFinite(&g->mSphere, world);
        return;
    }
    jointStoreFinite(&g->mSphere, ZrSphere(toLocal(world.pos(), mJointNo[0]),
                                           jointUnscale(world.r, getScale())));
}

void cGeometryJoint::setWorldCapsule(const ZrCapsule& world) {
    auto* g = jointShapeAs<ZrGeomCapsule>(mpGeometry, ZrGeometry::KIND_CAPSULE);
    if (!g)
        return;
    if (!getModelCoord()) {
        jointStoreFinite(&g->mCapsule, jointPointsAndRadius(world.p0, world.p1, world.r));
        return;
    }
    const float r = jointUnscale(world.r, getScale());
    if (mAttachMode == ATTACH_TWO_JOINTS) {
        // The joints alone place the capsule: its stored points are not used.
        jointStoreFinite(&g->mCapsule, jointPointsAndRadius({0, 0, 0}, {0, 0, 0}, r));
        return;
    }
    jointStoreFinite(&g->mCapsule, jointPointsAndRadius(toLocal(world.p0, mJointNo[0]),
                                                        toLocal(world.p1, mJointNo[1]), r));
}

void cGeometryJoint::setWorldOBB(const ZrOBB& world) {
    auto* g = jointShapeAs<ZrGeomOBB>(mpGeometry, ZrGeometry::KIND_OBB);
    if (!g)
        return;
    if (!getModelCoord()) {
        jointStoreFinite(&g->mOBB, world);
        return;
    }
    const ZrMatrix44 m = getJointMatrix(mJointNo[0]);
    ZrMatrix44 local = world.coord;
    switch (mAttachMode) {
    case ATTACH_MODEL:
    case ATTACH_JOINT:
        local = world.coord * ZrCollision::getInverseFrame(m);
        break;
    case ATTACH_JOINT_POS:
        local.setRow(3, jointPoint4(world.coord.translation() - m.translation()));
        break;
    case ATTACH_JOINT_ORIGIN:
        local.setRow(3, ZrVector4(0, 0, 0, 1));
        break;
    default:
        break;
    }
    const ZrVector3 s = getScaleVector();
    ZrOBB box;
    box.coord = local;
    box.extent = ZrVector3(jointUnscale(world.extent.x, s.x), jointUnscale(world.extent.y, s.y),
                           jointUnscale(world.extent.z, s.z));
    jointStoreFinite(&g->mOBB, box);
}

void cGeometryJoint::setWorldCylinder(const ZrCylinder& world) {
    auto* g = jointShapeAs<ZrGeomCylinder>(mpGeometry, ZrGeometry::KIND_CYLINDER);
    if (!g)
        return;
    ZrCylinder c = world;
    c.p0 = jointXyz0(world.p0);
    c.p1 = jointXyz0(world.p1);
    if (getModelCoord()) {
        if (mAttachMode < ATTACH_TWO_JOINTS) {
            c.p0 = toLocal(world.p0, mJointNo[0]);
            c.p1 = toLocal(world.p1, mJointNo[0]);
        }
        c.r = jointUnscale(world.r, getScale());
    }
    jointStoreFinite(&g->mCylinder, c);
}

void cGeometryJoint::setWorldSweptSphere(const ZrCapsule& world) {
    auto* g = jointShapeAs<ZrGeomLineSweptSphere>(mpGeometry, ZrGeometry::KIND_SWEPT_SPHERE);
    if (!g)
        return;
    if (!getModelCoord()) {
        jointStoreFinite(&g->mCapsule, jointPointsAndRadius(world.p0, world.p1, world.r));
        return;
    }
    const float r = jointUnscale(world.r, getScale());
    if (mAttachMode >= ATTACH_TWO_JOINTS) {
        jointStoreFinite(&g->mCapsule, jointPointsAndRadius(world.p0, world.p1, r));
        return;
    }
    // A sweep that starts where it ends: the stored start is a world point, so the world
    // shape read back right away is the zero-length sweep at the given end.
    const ZrVector3 end = toLocal(world.p1, mJointNo[0]);
    if (jointStoreFinite(&g->mCapsule, jointPointsAndRadius(end, end, r)))
        mBeforeAttachPos0 = jointXyz0(world.p1);
}

void cGeometryJoint::setWorldSweptSphereEnd(const ZrSphere& end) {
    setWorldSweptSphere(jointPointsAndRadius(end.pos(), end.pos(), end.r));
}

ZrVector3 cGeometryJoint::getWorldCenter() const {
    if (!mpAttachGeometry)
        return {0, 0, 0};
    ZrSphere s;
    mpAttachGeometry->getCenter(&s);
    return s.pos();
}

void cGeometryJoint::setWorldCenter(const ZrVector3& point) {
    if (!mpAttachGeometry)
        return;
    const ZrVector3 d = jointXyz0(point - getWorldCenter());
    // The world shape moved by d goes through the setter of its kind, so sizes keep their
    // scale and the world centre lands on the point.
    switch (getAttachKind()) {
    case ZrGeometry::KIND_SPHERE: {
        const ZrSphere w = getWorldSphere();
        setWorldSphere(ZrSphere(w.pos() + d, w.r));
        break;
    }
    case ZrGeometry::KIND_CAPSULE: {
        const ZrCapsule w = getWorldCapsule();
        setWorldCapsule(jointPointsAndRadius(w.p0 + d, w.p1 + d, w.r));
        break;
    }
    case ZrGeometry::KIND_OBB: {
        ZrOBB w = getWorldOBB();
        w.coord.setRow(3, jointPoint4(w.coord.translation() + d));
        setWorldOBB(w);
        break;
    }
    case ZrGeometry::KIND_CYLINDER: {
        ZrCylinder w = getWorldCylinder();
        w.p0 = w.p0 + d;
        w.p1 = w.p1 + d;
        setWorldCylinder(w);
        break;
    }
    case ZrGeometry::KIND_SWEPT_SPHERE: {
        const ZrCapsule w = getWorldSweptSphere();
        setWorldSweptSphere(jointPointsAndRadius(w.p0 + d, w.p1 + d, w.r));
        break;
    }
    default:
        break;
    }
}

// --- world copy ----------------------------------------------------------------------------

bool cGeometryJoint::ensureWorldCopy() {
    if (!mpGeometry)
        return false;
    // A shape taken without a copy (`setGeometry (g, false)`) leaves the old world copy: one of
    // another class is never written through as this kind.
    if (!mpAttachGeometry || mpAttachGeometry->getDTI() != mpGeometry->getDTI())
        onSetGeometry();
    return mpAttachGeometry != nullptr;
}

void cGeometryJoint::onSetGeometry() {
    delete mpAttachGeometry;
    mpAttachGeometry = nullptr;
    if (!mpGeometry)
        return;
    ZrObject* o = mpGeometry->getDTI()->newInstance();
    if (o && !o->getDTI()->isKindOf(&ZrGeometry::DTI)) {
        delete o;
        o = nullptr;
    }
    mpAttachGeometry = static_cast<ZrGeometry*>(o);
    if (mpAttachGeometry)
        mpAttachGeometry->copy(*mpGeometry);
}

void cGeometryJoint::setGeometryType(uint32_t type) {
    if (mLocalAllocate && mpGeometry && mpGeometry->mType == type)
        return;
    releaseGeometry();
    mpGeometry = ZrGeometry::createGeometry(type);
    mLocalAllocate = true;
    onSetGeometry();
}

void cGeometryJoint::updateWorld() {
    if (!mpGeometry || !isEnable() || !ensureWorldCopy())
        return;
    ZrGeometry* w = mpAttachGeometry;
    switch (getAttachKind()) {
    case ZrGeometry::KIND_SPHERE:
        static_cast<ZrGeomSphere*>(w)->mSphere = getWorldSphere();
        break;
    case ZrGeometry::KIND_CAPSULE:
        static_cast<ZrGeomCapsule*>(w)->mCapsule = getWorldCapsule();
        break;
    case ZrGeometry::KIND_OBB:
        static_cast<ZrGeomOBB*>(w)->mOBB = getWorldOBB();
        break;
    case ZrGeometry::KIND_CYLINDER:
        static_cast<ZrGeomCylinder*>(w)->mCylinder = getWorldCylinder();
        break;
    case ZrGeometry::KIND_SWEPT_SPHERE: {
        auto* sweep = static_cast<ZrGeomLineSweptSphere*>(w);
        mBeforeAttachPos0 = jointXyz0(sweep->mCapsule.p1);
        sweep->mCapsule = getWorldSweptSphere();
        break;
    }
    default:
        w->copy(*mpGeometry);
        cGeometry::updateAABB();
        break;
    }
}

void cGeometryJoint::resetSweep() {
    if (getAttachKind() != ZrGeometry::KIND_SWEPT_SPHERE || !ensureWorldCopy())
        return;
    ZrCapsule w = getWorldSweptSphere();
    w.p0 = w.p1;
    static_cast<ZrGeomLineSweptSphere*>(mpAttachGeometry)->mCapsule = w;
    mBeforeAttachPos0 = jointXyz0(w.p1);
}

void cGeometryJoint::updateAABB() {
    if (!mpGeometry)
        return;
    ZrAABB box;
    switch (getAttachKind()) {
    case ZrGeometry::KIND_SPHERE: {
        const ZrSphere s = getWorldSphere();
        const ZrVector3 r(s.r, s.r, s.r);
        box = {s.pos() - r, s.pos() + r};
        break;
    }
    case ZrGeometry::KIND_CAPSULE:
    case ZrGeometry::KIND_SWEPT_SPHERE: {
        const ZrCapsule c =
            getAttachKind() == ZrGeometry::KIND_CAPSULE ? getWorldCapsule() : getWorldSweptSphere();
        const ZrVector3 r(c.r, c.r, c.r);
        box = {jointMinOf(c.p0, c.p1) - r, jointMaxOf(c.p0, c.p1) + r};
        break;
    }
    case ZrGeometry::KIND_OBB: {
        const ZrOBB b = getWorldOBB();
        const ZrVector3 c = b.coord.translation();
        box = {c, c};
        for (int i = 0; i < 8; ++i) {
            const ZrVector3 corner = c + b.coord.axis(0) * ((i & 1) ? b.extent.x : -b.extent.x) +
                                     b.coord.axis(1) * ((i & 2) ? b.extent.y : -b.extent.y) +
                                     b.coord.axis(2) * ((i & 4) ? b.extent.z : -b.extent.z);
            box.minpos = jointMinOf(box.minpos, corner);
            box.maxpos = jointMaxOf(box.maxpos, corner);
        }
        break;
    }
    case ZrGeometry::KIND_CYLINDER:
        ZrCollision::getAABBCylinder(getWorldCylinder(), box);
        break;
    default:
        cGeometry::updateAABB();
        return;
    }
    mGeometryAABB = box;
    mGeometryAABB.minpos.w = 0;
    mGeometryAABB.maxpos.w = 0;
}

// --- frame and copies ----------------------------------------------------------------------

void cGeometryJoint::update() {
    if (!mpGeometry || !isEnable())
        return;
    updateWorld();
    updateAABB();
}

void cGeometryJoint::setEnable(bool flag) {
    const bool wasDisabled = !isEnable();
    cGeometry::setEnable(flag);
    if (wasDisabled && flag)
        updateWorld();
}

void cGeometryJoint::copyOwnedObject(ZrObject** mine, const ZrObject* theirs) {
    if (*mine == theirs)
        return;
    if (*mine && theirs && (*mine)->getDTI() == theirs->getDTI()) {
        copyObject(theirs, *mine, false, 0);
        return;
    }
    delete *mine;
    *mine = theirs ? cloneObject(theirs, false, 0) : nullptr;
}

void cGeometryJoint::copy(const ZrObject* other) {
    if (!other || other == this || !other->getDTI()->isKindOf(&cGeometryJoint::DTI))
        return;
    const auto* o = static_cast<const cGeometryJoint*>(other);
    cGeometry::copy(other);
    if (o->mpGeometry) {
        // The world copy: an object of the class of the other's shape, holding its world copy
        // (or its shape when it has none).
        const ZrDTI* cls = o->mpGeometry->getDTI();
        if (!mpAttachGeometry || mpAttachGeometry->getDTI() != cls) {
            delete mpAttachGeometry;
            ZrObject* made = cls->newInstance();
            if (made && !made->getDTI()->isKindOf(&ZrGeometry::DTI)) {
                delete made;
                made = nullptr;
            }
            mpAttachGeometry = static_cast<ZrGeometry*>(made);
        }
        if (mpAttachGeometry)
            mpAttachGeometry->copy(o->mpAttachGeometry ? *o->mpAttachGeometry : *o->mpGeometry);
    } else {
        delete mpAttachGeometry;
        mpAttachGeometry = nullptr;
    }
    mAttachMode = o->mAttachMode;
    mJointNo[0] = o->mJointNo[0];
    mJointNo[1] = o->mJointNo[1];
    mbScale = o->mbScale;
    copyOwnedObject(&mpFreeObject, o->mpFreeObject);
    mpModel = o->mpModel;
}

void cGeometryJoint::copyAttach(const cGeometryJoint* other, bool copyFree, bool copyFreeObject) {
    if (!other)
        return;
    copy(other);
    if (copyFree) {
        Free0 = other->Free0;
        Free1 = other->Free1;
        Free2 = other->Free2;
        Free3 = other->Free3;
    }
    if (copyFreeObject)
        copyOwnedObject(&mpFreeObject, other->mpFreeObject);
    mpModel = other->mpModel;
}

void cGeometryJoint::setFreeObjectClass(const ZrDTI* record) {
    if (mpFreeObject ? record && mpFreeObject->getDTI()->getId() == record->getId() : !record)
        return;
    delete mpFreeObject;
    mpFreeObject = nullptr;
    // Only classes that may be made from data: the record may come from a stored group.
    if (record && record->isCreatableFromFiles())
        mpFreeObject = record->newInstance();
}

} // namespace nCollision
