#include "engine/geometry/object/ZrGeometry.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/ZrCollisionGjk.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/geometry/object/ZrGeomAABB4.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomCylinder.h"
#include "engine/geometry/object/ZrGeomLine.h"
#include "engine/geometry/object/ZrGeomLineSegment.h"
#include "engine/geometry/object/ZrGeomLineSegment4.h"
#include "engine/geometry/object/ZrGeomOBB.h"
#include "engine/geometry/object/ZrGeomPlane.h"
#include "engine/geometry/object/ZrGeomPlaneXZ.h"
#include "engine/geometry/object/ZrGeomRay.h"
#include "engine/geometry/object/ZrGeomShapeUtil.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/geometry/object/ZrGeomTriangle.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"

#include <cmath>
#include <cstring>
#include <type_traits>

ZR_DTI_DEFINE_ABSTRACT(ZrGeometry, ZrObject, 0)

using P = ZrProperty;
using ZrCollision::Contact;
using ZrGeomShapeUtil::asClass;

void ZrGeometry::createProperty(ZrPropertyList* list) {
    list->addField("mType", P::TYPE_U32, P::ATTR_NOBINARY | P::ATTR_READONLY, this, &mType);
}

void ZrGeometry::addSingleParamPage(ZrPropertyList* list, const PropertyMember* members,
                                    uint32_t count, const char* page) {
    list->addField(page, P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE, this, nullptr);
    for (uint32_t i = 0; i < count; ++i)
        list->addField(members[i].mpName, members[i].mType, P::ATTR_NOBINARY, this,
                       members[i].mpLocation);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}

bool ZrGeometry::read(ZrDataReader* reader) {
    const float* fields[STREAM_FLOATS_MAX];
    const uint32_t count = getStreamFields(fields);
    if (count == 0)
        return true;
    // Everything is read and checked before the value changes.
    uint8_t bytes[STREAM_FLOATS_MAX * 4];
    const uint32_t size = count * 4;
    const uint32_t got = reader ? reader->read(bytes, size) : 0;
    if (got != size) {
        ZrLog::print("%s: geometry data ends after %u of %u bytes\n", getDTI()->getName(), got,
                     size);
        return false;
    }
    float values[STREAM_FLOATS_MAX];
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t bits = uint32_t(bytes[i * 4]) | uint32_t(bytes[i * 4 + 1]) << 8 |
                              uint32_t(bytes[i * 4 + 2]) << 16 | uint32_t(bytes[i * 4 + 3]) << 24;
        std::memcpy(&values[i], &bits, 4);
        if (!std::isfinite(values[i])) {
            ZrLog::print("%s: geometry value %u is not a finite number\n", getDTI()->getName(), i);
            return false;
        }
    }
    // The fields are this object's own members.
    for (uint32_t i = 0; i < count; ++i)
        *const_cast<float*>(fields[i]) = values[i];
    return true;
}

void ZrGeometry::write(ZrDataWriter* writer) const {
    const float* fields[STREAM_FLOATS_MAX];
    const uint32_t count = getStreamFields(fields);
    for (uint32_t i = 0; i < count; ++i)
        writer->writeF32(*fields[i]);
}

ZrAABB* ZrGeometry::getAABB(ZrAABB* out) const {
    out->minpos = ZrVector3(-1, -1, -1);
    out->maxpos = ZrVector3(1, 1, 1);
    return out;
}

ZrSphere* ZrGeometry::getCenter(ZrSphere* out) const {
    *out = ZrSphere(ZrVector3(), 1);
    return out;
}

namespace {

/// The kinds whose objects the GJK queries take as the first shape.
bool isGjkKind(uint32_t kind) {
    switch (kind) {
    case ZrGeometry::KIND_SEGMENT:
    case ZrGeometry::KIND_SPHERE:
    case ZrGeometry::KIND_CAPSULE:
    case ZrGeometry::KIND_AABB:
    case ZrGeometry::KIND_OBB:
    case ZrGeometry::KIND_CONVEX_HULL:
    case ZrGeometry::KIND_TRIANGLE:
    case ZrGeometry::KIND_SWEPT_SPHERE:
        return true;
    default:
        return false;
    }
}

/// The solver of the convex-hull pairs.
ZrCollisionGjk makeHullSolver() {
    return ZrCollisionGjk(0.002f, 64, 0.001f, 0.001f);
}

/// The two objects as convex shapes when the solver takes this pair (the
/// other a convex hull, this one of a kind the solver serves).
bool getHullPair(const ZrGeometry& self, const ZrGeometry& other, const ZrGeomConvex*& a,
                 const ZrGeomConvex*& b) {
    a = asClass<ZrGeomConvex>(self);
    b = asClass<ZrGeomConvex>(other);
    return a && b && isGjkKind(self.mType);
}

/// Calls `f` with the value member `value` of `g` when `g` is a `T`; false otherwise.
template <class T, class V, class F> bool withMember(const ZrGeometry& g, V T::*value, F& f) {
    const T* s = asClass<T>(g);
    return s && f(s->*value);
}

/// Calls `f` with the value of `g` as the pair overloads take it (a swept
/// sphere as its capsule); false when the kind has no value there.
template <class F> bool withValue(const ZrGeometry& g, F&& f) {
    switch (g.mType) {
    case ZrGeometry::KIND_LINE: return withMember(g, &ZrGeomLine::mLine, f);
    case ZrGeometry::KIND_SEGMENT: return withMember(g, &ZrGeomLineSegment::mLineSegment, f);
    case ZrGeometry::KIND_RAY: return withMember(g, &ZrGeomRay::mRay, f);
    case ZrGeometry::KIND_PLANE: return withMember(g, &ZrGeomPlane::mPlane, f);
    case ZrGeometry::KIND_SPHERE: return withMember(g, &ZrGeomSphere::mSphere, f);
    case ZrGeometry::KIND_CAPSULE:
    case ZrGeometry::KIND_SWEPT_SPHERE: return withMember(g, &ZrGeomCapsule::mCapsule, f);
    case ZrGeometry::KIND_AABB: return withMember(g, &ZrGeomAABB::mAABB, f);
    case ZrGeometry::KIND_OBB: return withMember(g, &ZrGeomOBB::mOBB, f);
    case ZrGeometry::KIND_TRIANGLE: return withMember(g, &ZrGeomTriangle::mTriangle, f);
    case ZrGeometry::KIND_PLANE_XZ: return withMember(g, &ZrGeomPlaneXZ::mPlaneXZ, f);
    default: return false;
    }
}

/// True for the path kinds, whose sweeps run along their own extent.
bool isPathKind(uint32_t kind) {
    return kind == ZrGeometry::KIND_LINE || kind == ZrGeometry::KIND_SEGMENT ||
           kind == ZrGeometry::KIND_RAY;
}

/// True for the value types of the path kinds, which no sweep overload takes.
template <class V>
constexpr bool IS_PATH_VALUE = std::is_same_v<V, ZrLineSegment> || std::is_same_v<V, ZrRay> ||
                               std::is_same_v<V, ZrLine>;

} // namespace

bool ZrGeometry::isHitGeometry(const ZrGeometry& other) const {
    if (other.mType == KIND_CONVEX_HULL) {
        const ZrGeomConvex *a, *b;
        return getHullPair(*this, other, a, b) &&
               makeHullSolver().hitConvex(*a, *b, nullptr, nullptr);
    }
    return withValue(other, [&](const auto& v) { return isHit(v); });
}

bool ZrGeometry::hitGeometry(const ZrGeometry& other, Contact* contact) const {
    if (other.mType == KIND_CONVEX_HULL) {
        const ZrGeomConvex *a, *b;
        return getHullPair(*this, other, a, b) &&
               makeHullSolver().hitConvex(*a, *b, contact, nullptr);
    }
    return withValue(other, [&](const auto& v) { return hit(v, contact); });
}

bool ZrGeometry::sweepGeometry(const ZrGeometry& other, const ZrVector3& move,
                               Contact* contact) const {
    if (other.mType == KIND_CONVEX_HULL) {
        const ZrGeomConvex *a, *b;
        return getHullPair(*this, other, a, b) &&
               makeHullSolver().sweepConvex(*a, *b, move, contact, nullptr, true);
    }
    if (isPathKind(other.mType)) {
        // The path sweeps along itself against this shape; two paths have no overload.
        if (isPathKind(mType))
            return false;
        return withValue(*this, [&](const auto& v) -> bool {
            if constexpr (IS_PATH_VALUE<std::decay_t<decltype(v)>>) {
                return false;
            } else {
                return other.sweep(v, move, contact);
            }
        });
    }
    return withValue(other, [&](const auto& v) -> bool {
        if constexpr (IS_PATH_VALUE<std::decay_t<decltype(v)>>) {
            return false;
        } else {
            return sweep(v, move, contact);
        }
    });
}

bool ZrGeometry::sweep2Geometry(const ZrGeometry& other, const ZrVector3& moveThis,
                                const ZrVector3& moveOther, Contact* contactThis,
                                Contact* contactOther) const {
    switch (other.mType) {
    case KIND_CONVEX_HULL: {
        const ZrGeomConvex *a, *b;
        return getHullPair(*this, other, a, b) &&
               makeHullSolver().sweep2Convex(*a, *b, moveThis, moveOther, contactThis,
                                             contactOther);
    }
    case KIND_SPHERE:
        if (auto* s = asClass<ZrGeomSphere>(other))
            return sweep2(s->mSphere, moveThis, moveOther, contactThis, contactOther);
        return false;
    case KIND_CAPSULE:
        if (auto* s = asClass<ZrGeomCapsule>(other))
            return sweep2(s->mCapsule, moveThis, moveOther, contactThis, contactOther);
        return false;
    case KIND_SWEPT_SPHERE:
        // The swept sphere brings its own move: from its first point to its second.
        if (auto* s = asClass<ZrGeomLineSweptSphere>(other))
            return sweep2(s->getStartSphere(), moveThis, s->getPath(), contactThis, contactOther);
        return false;
    default:
        return false;
    }
}

bool ZrGeometry::getContactByKind(const ZrGeometry& other, Contact* contact) const {
    switch (other.mType) {
    case KIND_SPHERE:
        if (const ZrGeomSphere* s = asClass<ZrGeomSphere>(other)) return getContact(s->mSphere, contact);
        return false;
    case KIND_CAPSULE:
        if (const ZrGeomCapsule* s = asClass<ZrGeomCapsule>(other)) return getContact(s->mCapsule, contact);
        return false;
    case KIND_AABB:
        if (const ZrGeomAABB* s = asClass<ZrGeomAABB>(other)) return getContact(s->mAABB, contact);
        return false;
    case KIND_OBB:
        if (const ZrGeomOBB* s = asClass<ZrGeomOBB>(other)) return getContact(s->mOBB, contact);
        return false;
    case KIND_SWEPT_SPHERE:
        // The swept sphere's value is its capsule; only the answer comes back.
        if (const ZrGeomCapsule* s = asClass<ZrGeomCapsule>(other)) return getContact(s->mCapsule, nullptr);
        return false;
    default:
        return false;
    }
}

namespace {

/// A new object of `T` from its record (so from its class's allocator), or null.
template <class T> T* newGeometry() {
    return static_cast<T*>(T::DTI.newInstance());
}

} // namespace

ZrGeometry* ZrGeometry::createGeometry(uint32_t kind) {
    const ZrVector3 origin(0, 0, 0);
    switch (kind) {
    case KIND_LINE:
        if (auto* g = newGeometry<ZrGeomLine>()) {
            g->mLine = ZrLine{origin, ZrVector3(0, 1, 0)};
            return g;
        }
        return nullptr;
    case KIND_SEGMENT:
        if (auto* g = newGeometry<ZrGeomLineSegment>()) {
            g->mLineSegment = ZrLineSegment{origin, ZrVector3(100, 0, 0)};
            return g;
        }
        return nullptr;
    case KIND_RAY:
        if (auto* g = newGeometry<ZrGeomRay>()) {
            g->mRay = ZrRay{origin, ZrVector3(0, 1, 0)};
            return g;
        }
        return nullptr;
    case KIND_PLANE:
        if (auto* g = newGeometry<ZrGeomPlane>()) {
            // The plane through the origin: d is minus the normal's dot product with it.
            g->mPlane = ZrPlane(ZrVector3(0, 1, 0), 0.0f);
            return g;
        }
        return nullptr;
    case KIND_SPHERE:
        if (auto* g = newGeometry<ZrGeomSphere>()) {
            g->mSphere = ZrSphere(origin, 100);
            g->setMargin(0.04f);
            return g;
        }
        return nullptr;
    case KIND_CAPSULE:
        if (auto* g = newGeometry<ZrGeomCapsule>()) {
            g->mCapsule = ZrCapsule(origin, ZrVector3(0, 100, 0), 100);
            return g;
        }
        return nullptr;
    case KIND_AABB:
        if (auto* g = newGeometry<ZrGeomAABB>()) {
            g->mAABB = ZrAABB{ZrVector3(-100, -100, -100), ZrVector3(100, 100, 100)};
            return g;
        }
        return nullptr;
    case KIND_OBB:
        if (auto* g = newGeometry<ZrGeomOBB>()) {
            g->mOBB.coord = ZrMatrix44::identity();
            g->mOBB.extent = ZrVector3(100, 100, 100);
            return g;
        }
        return nullptr;
    case KIND_CYLINDER:
        if (auto* g = newGeometry<ZrGeomCylinder>()) {
            g->mCylinder = ZrCylinder(origin, ZrVector3(0, 100, 0), 100);
            return g;
        }
        return nullptr;
    case KIND_TRIANGLE:
        if (auto* g = newGeometry<ZrGeomTriangle>()) {
            g->mTriangle = ZrTriangle{origin, ZrVector3(0, 100, 0), ZrVector3(100, 0, 0)};
            return g;
        }
        return nullptr;
    case KIND_SEGMENT4: return newGeometry<ZrGeomLineSegment4>();
    case KIND_AABB4: return newGeometry<ZrGeomAABB4>();
    case KIND_SWEPT_SPHERE:
        if (auto* g = newGeometry<ZrGeomLineSweptSphere>()) {
            g->mCapsule = ZrCapsule(origin, origin, 100);
            return g;
        }
        return nullptr;
    default:
        return nullptr;
    }
}
