#pragma once
// The demo box room with a scroll-collision unit whose collision node holds a
// square of two triangles (1000 a side, facing up as stored), placed by the
// unit's movement matrix.

#include "engine/collision/cCollisionNodeObject.h"
#include "engine/collision/sCollisionSbcObject.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/geometry/object/ZrGeomTriangle.h"

#include "tests/engine/collision/cCollisionTestUtil.h"
#include "tests/engine/collision/cDemoRoomFixture.h"

#include <gtest/gtest.h>

/// The rotation of 90 degrees about z (x goes to y: a square's up becomes -x) moved by
/// (x, y, z).
inline ZrMatrix44 turnedAboutZ(float x, float y, float z) {
    ZrMatrix44 m = translationMatrix(x, y, z);
    m.m[0][0] = 0;
    m.m[0][1] = 1;
    m.m[1][0] = -1;
    m.m[1][1] = 0;
    return m;
}

/// A square of two triangles in the x-z plane at height 0 facing up, `half` to each side.
inline void addFloorSquare(nCollision::cCollisionNodeObject& node, float half) {
    const ZrVector3 a(-half, 0, -half), b(half, 0, -half), c(-half, 0, half), d(half, 0, half);
    for (const ZrTriangle& t : {ZrTriangle{a, b, c}, ZrTriangle{b, d, c}}) {
        ZrGeomTriangle g;
        g.mTriangle = t;
        ASSERT_GE(node.registGeometry(&g, 0, 0, nullptr, true, false), 0);
    }
}

struct cNodeRoomFixture : cDemoRoomFixture {
    nCollision::cCollisionNodeObject node;
    uScrollCollisionGeometry unit;

    void SetUp() override {
        cDemoRoomFixture::SetUp();
        addFloorSquare(node, 500);
        node.update();
        unit.mLocalBox = node.mBoundingAABB;
        unit.mpCollisionNode = &node;
        unit.registCollision(sys->getSbcObject());
    }
    void TearDown() override { unit.releaseCollision(); }
    /// Places the unit and applies it the way the system's frame does. A first placement
    /// counts as still whatever its hint.
    void place(const ZrMatrix44& m, bool still) {
        unit.setPlacement(m, still);
        sys->getSbcObject()->updateAll();
    }
};
