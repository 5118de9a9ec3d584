#include "engine/app/uCoord.h"

#include "engine/core/ZrPropertyList.h"

#include <cmath>

ZR_DTI_DEFINE_ABSTRACT(uCoord, cUnit, 0)

namespace {
using P = ZrProperty;

uCoord* coordSelf(void* owner) { return static_cast<uCoord*>(owner); }
const void* getAngleProperty(void* o, void* scratch) {
    *static_cast<ZrVector3*>(scratch) = coordSelf(o)->getAngle();
    return scratch;
}
void setAngleProperty(void* o, const void* value) { coordSelf(o)->setAngle(*static_cast<const ZrVector3*>(value)); }
uint32_t getParentFlags(void* o) { return coordSelf(o)->mParentFlags; }
void setParentFlags(void* o, uint32_t v) { coordSelf(o)->mParentFlags = static_cast<uint16_t>(v); }
uint32_t getOrder(void* o) { return coordSelf(o)->mOrder; }
void setOrder(void* o, uint32_t v) { coordSelf(o)->mOrder = static_cast<uint16_t>(v); }

// The elementary rotations, through the core's X-Y-Z builder with two angles zero.
ZrMatrix44 rotX(float a) { return ZrMatrix44::makeRotationXYZ(ZrVector3(a, 0, 0), ZrVector3()); }
ZrMatrix44 rotY(float a) { return ZrMatrix44::makeRotationXYZ(ZrVector3(0, a, 0), ZrVector3()); }
ZrMatrix44 rotZ(float a) { return ZrMatrix44::makeRotationXYZ(ZrVector3(0, 0, a), ZrVector3()); }
} // namespace

uCoord::uCoord() = default;

void uCoord::createProperty(ZrPropertyList* list) {
    cUnit::createProperty(list);
    list->addField("Coord", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    list->addField("mPos", P::TYPE_VECTOR3, P::ATTR_SELECT_ALWAYS, this, &mPos);
    addAccessor(list, "mAngle", P::TYPE_VECTOR3, P::ATTR_NOSTORE, this, P::fn(&getAngleProperty),
                P::fn(&setAngleProperty));
    list->addField("mScale", P::TYPE_VECTOR3, P::ATTR_SELECT_ALWAYS, this, &mScale);
    list->addField("mQuat", P::TYPE_QUATERNION, P::ATTR_SELECT_ALWAYS, this, &mQuat);
    addAccessor(list, "mParentFlags", P::TYPE_U32, 0, this, P::fn(&getParentFlags), P::fn(&setParentFlags));
    addAccessor(list, "mOrder", P::TYPE_U32, 0, this, P::fn(&getOrder), P::fn(&setOrder));
    list->addField("mParentNo", P::TYPE_S32, 0, this, &mParentNo);
    list->addField("mpParent", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mParent.mpUnit);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

void uCoord::addPos(const ZrVector3& offset, uint32_t) {
    mWorldMatrix.m[3][0] += offset.x;
    mWorldMatrix.m[3][1] += offset.y;
    mWorldMatrix.m[3][2] += offset.z;
    if (!getParent()) mPos += offset;
}

void uCoord::setParent(cUnit* parent, int32_t joint) {
    mParent.mpUnit = parent;
    mParentNo = joint;
}

const ZrMatrix44* uCoord::getJointMatrix(int32_t) { return &mWorldMatrix; }

ZrMatrix44 uCoord::rotationOf(const ZrQuaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return ZrMatrix44({1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0},
                      {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0},
                      {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0}, {0, 0, 0, 1});
}

void uCoord::updateLocalMatrix() {
    mLocalMatrix = rotationOf(mQuat);
    mLocalMatrix.setRow(3, ZrVector4(mPos.x, mPos.y, mPos.z, 1));
}

void uCoord::updateWorldMatrix() {
    cUnit* parent = getParent();
    const uint32_t state = parent ? parent->getState() : 0;
    const ZrMatrix44* p = nullptr;
    if ((state == STATE_CREATED || state == STATE_ACTIVE) && parent->isKindOf(&uCoord::DTI)) {
        uCoord* coord = static_cast<uCoord*>(parent);
        p = mParentNo < 0 ? &coord->mWorldMatrix : coord->getJointMatrix(mParentNo);
    }
    if (p) {
        mWorldMatrix = mLocalMatrix * *p;
        switch (mParentFlags) {
        case PARENT_POSITION:
            for (int r = 0; r < 3; ++r) mWorldMatrix.setRow(r, ZrMatrix44::identity().row(r));
            break;
        case PARENT_ROTATION:
            for (int r = 0; r < 3; ++r) mWorldMatrix.setRow(r, mWorldMatrix.row(r).normalized());
            break;
        case PARENT_SCALE:
            for (int r = 0; r < 3; ++r) {
                ZrVector4 v;
                v[r] = mWorldMatrix.row(r).length();
                mWorldMatrix.setRow(r, v);
            }
            break;
        default:
            break;
        }
    } else {
        // An ended parent is dropped for good; the local frame becomes the world frame.
        mParent.mpUnit = nullptr;
        mWorldMatrix = mLocalMatrix;
    }
    for (int r = 0; r < 3; ++r) mWorldMatrix.setRow(r, mWorldMatrix.row(r) * mScale[r]);
}

ZrVector3 uCoord::getWorldPos() const {
    return ZrVector3(mWorldMatrix.m[3][0], mWorldMatrix.m[3][1], mWorldMatrix.m[3][2], mWorldMatrix.m[3][3]);
}

ZrVector3 uCoord::getAngle() const {
    const ZrMatrix44 m = rotationOf(mQuat);
    ZrVector3 a;
    switch (mOrder) {
    case ORDER_XYZ: a = m.toEulerAngleXYZ(); break;
    case ORDER_XZY: a = m.toEulerAngleXZY(); break;
    case ORDER_YXZ: a = m.toEulerAngleYXZ(); break;
    case ORDER_YZX: a = m.toEulerAngleYZX(); break;
    case ORDER_ZXY: a = m.toEulerAngle(); break;
    case ORDER_ZYX: a = m.toEulerAngleZYX(); break;
    default: return ZrVector3();
    }
    a.w = 0;
    return a;
}

ZrMatrix44 uCoord::rotationOf(uint16_t order, const ZrVector3& a) {
    const ZrMatrix44 x = rotX(a.x), y = rotY(a.y), z = rotZ(a.z);
    switch (order) {
    case ORDER_XYZ: return x * y * z;
    case ORDER_XZY: return x * z * y;
    case ORDER_YXZ: return y * x * z;
    case ORDER_YZX: return y * z * x;
    case ORDER_ZXY: return z * x * y;
    case ORDER_ZYX: return z * y * x;
    default: return ZrMatrix44::identity();
    }
}

ZrQuaternion uCoord::quaternionOf(const ZrMatrix44& m) {
    ZrQuaternion q;
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        const float k = 0.25f / q.w;
        // Row-vector rotation rows: m(1,2) - m(2,1) = 4 w x, and so on.
        q.x = (m.m[1][2] - m.m[2][1]) * k;
        q.y = (m.m[2][0] - m.m[0][2]) * k;
        q.z = (m.m[0][1] - m.m[1][0]) * k;
    } else {
        // From the largest diagonal element, where the root is far from 0.
        int i = 0;
        if (m.m[1][1] > m.m[0][0]) i = 1;
        if (m.m[2][2] > m.m[i][i]) i = 2;
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        const float s = std::sqrt(m.m[i][i] - m.m[j][j] - m.m[k][k] + 1.0f);
        float v[3];
        v[i] = s * 0.5f;
        const float f = 0.5f / s;
        v[j] = (m.m[i][j] + m.m[j][i]) * f;
        v[k] = (m.m[i][k] + m.m[k][i]) * f;
        q.w = (m.m[j][k] - m.m[k][j]) * f;
        q.x = v[0];
        q.y = v[1];
        q.z = v[2];
    }
    if (q.w < 0) q = ZrQuaternion(-q.x, -q.y, -q.z, -q.w);
    return q;
}

void uCoord::setAngle(const ZrVector3& angles) {
    if (mOrder > ORDER_ZYX) {
        mQuat = ZrQuaternion();
        return;
    }
    mQuat = quaternionOf(rotationOf(mOrder, angles));
}

void uCoord::setAngleY(float y) {
    ZrVector3 a = getAngle();
    a.y = y;
    setAngle(a);
}
