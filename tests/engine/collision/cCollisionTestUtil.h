#pragma once
// Objects that count their deletions, to show who owns what.

#include "engine/collision/cGeometry.h"
#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"
#include "engine/geometry/object/ZrGeometry.h"
#include "tests/support/ZrTestPropertyList.h"

#include <cstdint>
#include <vector>

/// The matrix that moves by (x, y, z) (row vectors: the move in row 3).
inline ZrMatrix44 translationMatrix(float x, float y, float z) {
    ZrMatrix44 m = ZrMatrix44::identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

/// A user object; `sDeleted` counts the objects deleted so far.
class cTrackedUserObject : public ZrObject {
    ZR_DTI_DECLARE(cTrackedUserObject)
    ~cTrackedUserObject() override { ++sDeleted; }
    static int sDeleted;
};

/// A shape that counts its deletions.
class cTrackedShape : public ZrGeometry {
    ZR_DTI_DECLARE(cTrackedShape)
    ~cTrackedShape() override { ++sDeleted; }
    static int sDeleted;
};

/// An entry class derived from the plain entry, counting its deletions.
class cTrackedEntry : public nCollision::cGeometry {
    ZR_DTI_DECLARE(cTrackedEntry)
    ~cTrackedEntry() override { ++sDeleted; }
    static int sDeleted;
};

/// The plain node's editor entries, which every node kind's list starts with.
inline constexpr ZrPropertyRow kCollisionNodeRows[] = {
    {"Active", ZrProperty::TYPE_BOOL, 0},
    {"EditDTI", ZrProperty::TYPE_STRING,
     ZrProperty::ATTR_ACCESSOR | ZrProperty::ATTR_NOSTORE | ZrProperty::ATTR_READONLY},
    {"GeometryArrayGroup", ZrProperty::TYPE_GROUP,
     ZrProperty::ATTR_NOSTORE | ZrProperty::ATTR_HEADER},
    {"GeometryArray", ZrProperty::TYPE_CLASS, 0},
    {"", ZrProperty::TYPE_GROUPEND, ZrProperty::ATTR_NOSTORE},
    {"BoundingAABBPage", ZrProperty::TYPE_PAGEBEGIN, ZrProperty::ATTR_NOSTORE},
    {"BoundingAABBGroup", ZrProperty::TYPE_GROUP,
     ZrProperty::ATTR_NOSTORE | ZrProperty::ATTR_HEADER},
    {"BoundingAABB", ZrProperty::TYPE_AABB, ZrProperty::ATTR_NOBINARY},
    {"", ZrProperty::TYPE_GROUPEND, ZrProperty::ATTR_NOSTORE},
    {"", ZrProperty::TYPE_PAGEEND, ZrProperty::ATTR_NOSTORE},
};

/// The stored record of a collision object, as its `write` gives it (the write's result in
/// `ok` when given).
std::vector<uint8_t> storeObject(nCollision::cObjectBase& object, bool* ok = nullptr);
/// `read` of a collision object from `bytes`.
bool loadObject(nCollision::cObjectBase& object, const std::vector<uint8_t>& bytes);
