#pragma once
// What the scene-collision benchmarks share: the rolling terrain of four parts
// (2 x 112 x 112 triangles each, 20 units a square), loaded both into our collision
// system as one registered mesh and into a Bullet collision world as one
// `btBvhTriangleMeshShape`. Each benchmark program is one source file; this lives in its
// unnamed namespace.

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/io/ZrMemoryStream.h"
#include "tools/sbc_builder/cSbcBuilder.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kTerrainSide = 112; // squares per part side: 2 x 112 x 112 triangles a part
constexpr float kTerrainSquare = 20.0f;
/// The terrain's extent along x and z (two parts a side).
constexpr float kTerrainSize = 2 * kTerrainSide * kTerrainSquare;

float terrainHeight(float x, float z) {
    return 40.0f * std::sin(x * 0.004f) * std::cos(z * 0.003f) + 15.0f * std::sin(x * 0.03f + z * 0.02f);
}

/// The terrain's parts (and whatever a benchmark adds to `mParts` before `load`), our
/// system with them registered, and Bullet's world over the same triangles.
struct ZrBenchTerrain {
    std::vector<cSbcBuilder::Mesh> mParts;
    std::unique_ptr<rCollision> mMesh;
    std::unique_ptr<sCollision> mSystem;
    sCollision::Param mParam;
    btTriangleMesh mTriangles;
    std::unique_ptr<btBvhTriangleMeshShape> mShape;
    btDefaultCollisionConfiguration mConfig;
    std::unique_ptr<btCollisionDispatcher> mDispatcher;
    btDbvtBroadphase mBroadphase;
    std::unique_ptr<btCollisionWorld> mWorld;
    btCollisionObject mObject;
    btCapsuleShape mCapsule{30, 120};

    ZrBenchTerrain() {
        for (uint32_t p = 0; p < 4; ++p) {
            cSbcBuilder::Mesh m = cSbcBuilder::makeFloor(kTerrainSide, kTerrainSquare, 0);
            const float ox = (p & 1) * kTerrainSide * kTerrainSquare, oz = (p >> 1) * kTerrainSide * kTerrainSquare;
            for (ZrVector3& v : m.mVertices) {
                v.x += ox;
                v.z += oz;
                v.y = terrainHeight(v.x, v.z);
            }
            mParts.push_back(m);
        }
    }

    /// Writes and loads the parts, registers the mesh, and builds Bullet's world.
    void load() {
        mMesh = std::make_unique<rCollision>();
        std::vector<uint8_t> bytes = cSbcBuilder::write(mParts, cSbcBuilder::LAYOUT_PAIR, {1});
        ZrMemoryStream s(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        if (!mMesh->load(&s)) std::fprintf(stderr, "the terrain did not load\n");
        mSystem = std::make_unique<sCollision>();
        mSystem->registSbc(mMesh.get(), 1, 0, true, 0);

        for (const cSbcBuilder::Mesh& m : mParts)
            for (const cSbcBuilder::Triangle& t : m.mTriangles) {
                const ZrVector3 &a = m.mVertices[t.mCorner[0]], &b = m.mVertices[t.mCorner[1]],
                                &c = m.mVertices[t.mCorner[2]];
                mTriangles.addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z), btVector3(c.x, c.y, c.z));
            }
        mShape = std::make_unique<btBvhTriangleMeshShape>(&mTriangles, true);
        mDispatcher = std::make_unique<btCollisionDispatcher>(&mConfig);
        mWorld = std::make_unique<btCollisionWorld>(mDispatcher.get(), &mBroadphase, &mConfig);
        mObject.setCollisionShape(mShape.get());
        mWorld->addCollisionObject(&mObject);
        mWorld->updateAabbs();
    }
};

} // namespace
