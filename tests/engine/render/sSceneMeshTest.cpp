// The scene's stock meshes: the geodesic sphere with every element filled by
// its name (and the texture seam kept inside each triangle), the subdivided
// box, the position-only sphere, and the meshes the scene makes from the
// shader database's stock vertex format.

#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/nDrawInputLayout.h"
#include "engine/render/shader/rShader2.h"
#include "tests/engine/render/ZrRenderTestFrame.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// An element word of `count` floats (type 1) at byte `offset`.
constexpr uint32_t floats(uint32_t count, uint32_t offset) { return 1u << 6 | count << 11 | offset << 22; }

/// Position, normal, texture coordinate, colour and an element of another name, 72 bytes.
struct MeshFormat {
    std::vector<std::string> names = {"Position", "NORMAL", "UV_Main", "color", "Other"};
    std::vector<uint32_t> pairs = {0, floats(4, 0), 1, floats(4, 16), 2, floats(2, 32), 3, floats(4, 40), 4, floats(4, 56)};
    nDraw::InputLayout* layout = new nDraw::InputLayout(pairs.data(), 5);
    ~MeshFormat() { layout->release(); }
    sScene::MeshLayout mesh() const { return {layout, names.data(), uint32_t(names.size())}; }
};

struct Vertex {
    float position[4], normal[4], uv[2], color[4], other[4];
};
static_assert(sizeof(Vertex) == 72);

std::vector<Vertex> asVertices(const std::vector<uint8_t>& bytes) {
    std::vector<Vertex> v(bytes.size() / sizeof(Vertex));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(Vertex));
    return v;
}

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

/// The outward test of one triangle: its normal points away from the centre.
bool outward(const Vertex* t) {
    float a[3], b[3], n[3], c[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = t[1].position[i] - t[0].position[i];
        b[i] = t[2].position[i] - t[0].position[i];
        c[i] = t[0].position[i] + t[1].position[i] + t[2].position[i];
    }
    n[0] = a[1] * b[2] - a[2] * b[1];
    n[1] = a[2] * b[0] - a[0] * b[2];
    n[2] = a[0] * b[1] - a[1] * b[0];
    return dot3(n, c) > 0;
}

TEST(sSceneMeshTest, TheSphereFillsEveryElementByItsName) {
    MeshFormat format;
    ASSERT_EQ(format.layout->getStride(), 72u);
    for (uint32_t level : {0u, 1u, 3u}) {
        const std::vector<Vertex> v = asVertices(sScene::makeSphereVertices(level, format.mesh(), false));
        ASSERT_EQ(v.size(), 8u * (1u << (2 * level)) * 3) << level;
        for (size_t i = 0; i < v.size(); ++i) {
            const Vertex& x = v[i];
            EXPECT_NEAR(std::sqrt(dot3(x.position, x.position)), 1.0f, 1e-5f) << i;
            EXPECT_EQ(x.position[3], 0.0f);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(x.normal[k], x.position[k], 1e-5f);
            EXPECT_EQ(x.normal[3], 0.0f);
            const float c = 0.5f * std::max(0.0f, x.position[1]);
            EXPECT_FLOAT_EQ(x.color[0], c);
            EXPECT_FLOAT_EQ(x.color[3], 1.0f);
            for (float o : x.other) EXPECT_EQ(o, 1.0f);
            EXPECT_GE(x.uv[0], 0.0f);
            EXPECT_LE(x.uv[0], 1.0f);
            // 1.5 - latitude / pi: from 1 at the top to 2 at the bottom.
            EXPECT_GE(x.uv[1], 1.0f - 1e-6f);
            EXPECT_LE(x.uv[1], 2.0f + 1e-6f);
        }
        for (size_t t = 0; t < v.size(); t += 3) {
            EXPECT_TRUE(outward(&v[t])) << "triangle " << t / 3 << " of level " << level;
            // The seam: no triangle spans more than half the texture across.
            const float lo = std::min({v[t].uv[0], v[t + 1].uv[0], v[t + 2].uv[0]});
            const float hi = std::max({v[t].uv[0], v[t + 1].uv[0], v[t + 2].uv[0]});
            EXPECT_LE(hi - lo, 0.5f + 1e-6f) << "triangle " << t / 3 << " of level " << level;
        }
    }
    // The position-only form writes nothing else.
    const std::vector<Vertex> plain = asVertices(sScene::makeSphereVertices(2, format.mesh(), true));
    ASSERT_EQ(plain.size(), 128u * 3);
    for (const Vertex& x : plain) {
        EXPECT_NEAR(std::sqrt(dot3(x.position, x.position)), 1.0f, 1e-5f);
        for (float n : x.normal) EXPECT_EQ(n, 0.0f);
        for (float o : x.other) EXPECT_EQ(o, 0.0f);
    }
}

TEST(sSceneMeshTest, TheBoxIsSubdividedOnItsFacesWithTheirNormals) {
    MeshFormat format;
    const std::vector<Vertex> v = asVertices(sScene::makeBoxVertices(2, format.mesh()));
    ASSERT_EQ(v.size(), 12u * 16 * 3);
    for (size_t t = 0; t < v.size(); t += 3) {
        EXPECT_TRUE(outward(&v[t])) << t / 3;
        for (size_t k = t; k < t + 3; ++k) {
            // A unit axis, and the vertex lies on that face's plane.
            EXPECT_NEAR(std::sqrt(dot3(v[k].normal, v[k].normal)), 1.0f, 1e-6f);
            EXPECT_NEAR(dot3(v[k].normal, v[k].position), 1.0f, 1e-6f) << k;
            for (int i = 0; i < 3; ++i) EXPECT_LE(std::fabs(v[k].position[i]), 1.0f);
        }
    }
}

TEST(sSceneMeshTest, NoMeshWithoutALayoutOrPastTheLevelLimit) {
    MeshFormat format;
    EXPECT_TRUE(sScene::makeSphereVertices(1, sScene::MeshLayout(), false).empty());
    EXPECT_TRUE(sScene::makeBoxVertices(1, sScene::MeshLayout()).empty());
    EXPECT_TRUE(sScene::makeSphereVertices(7, format.mesh(), false).empty());
    EXPECT_EQ(sScene::createSphereMesh(1, sScene::MeshLayout()), nullptr);
    // Names past the list count as other names.
    sScene::MeshLayout shortNames = format.mesh();
    shortNames.mNameNum = 1;
    const std::vector<Vertex> v = asVertices(sScene::makeSphereVertices(0, shortNames, false));
    ASSERT_FALSE(v.empty());
    for (float n : v[0].normal) EXPECT_EQ(n, 1.0f);
}

using sSceneStockMeshTest = ZrRenderFrameTest;

TEST_F(sSceneStockMeshTest, TheSceneMakesItsMeshesInTheDatabasesStockFormat) {
    start(false);
    MeshFormat format;
    rShader2 db;
    while (db.getObjectNum() < sScene::STOCK_LAYOUT_OBJECT)
        db.addObject(("pMeshFiller" + std::to_string(db.getObjectNum())).c_str(), rShader2::KIND_PARAMETER);
    const uint32_t index = db.addObject("ILStock", rShader2::KIND_INPUT_LAYOUT);
    ASSERT_EQ(index, sScene::STOCK_LAYOUT_OBJECT);
    db.getObject(index)->mElementName = format.names;
    db.setState(index, format.layout);
    {
        sShader2 shaders;
        shaders.bindObjects(&db);
        sScene scene;
        struct Case {
            nDraw::VertexBuffer* mesh;
            uint32_t vertices;
        };
        for (const Case& c : {Case{scene.getSphereMesh(3), 512 * 3}, Case{scene.getSphereMesh(2), 128 * 3},
                              Case{scene.getBoxMesh(), 3072 * 3}, Case{scene.getPositionSphereMesh(), 128 * 3}}) {
            ASSERT_NE(c.mesh, nullptr);
            EXPECT_EQ(c.mesh->mSize, c.vertices * 72u);
        }
        EXPECT_EQ(scene.getSphereMesh(1), nullptr);
        mRender->purge();
    }
    db.setState(index, nullptr);
}

} // namespace
