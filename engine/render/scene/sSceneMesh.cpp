// The scene's stock meshes: the unit geodesic sphere (light volumes of point
// lights, at two levels of detail, and a position-only form) and the finely
// subdivided box, as independent triangles in the shader database's stock
// vertex format. Every element of a vertex is filled by its name (compared
// without regard to case) from the vertex position, through the layout's own
// element packing, so any format the database gives works.
//
// Sizes: a sphere of level L has 8 x 4^L triangles (level 3: 512, 1,536
// vertices); the box of level 4 has 12 x 4^4 = 3,072 triangles.

#include "engine/render/scene/sScene.h"

#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawInputLayout.h"
#include "engine/render/shader/rShader2.h"

#include <array>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

using Vec = std::array<float, 3>;
using Triangle = std::array<Vec, 3>;

constexpr float kMeshEpsilon = 1.1920929e-7f;
constexpr float kMeshPi = 3.14159265358979f;
/// Subdivision levels above this would make buffers of tens of megabytes.
constexpr uint32_t kMeshLevelMax = 6;

Vec meshNormalize(const Vec& v) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len < kMeshEpsilon) return v;
    return {v[0] / len, v[1] / len, v[2] / len};
}

Vec meshMid(const Vec& a, const Vec& b) { return {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f}; }

/// Splits every triangle into four through its edge midpoints, `level` times; `onSphere`
/// pushes the midpoints out onto the unit sphere.
std::vector<Triangle> meshSubdivide(std::vector<Triangle> tris, uint32_t level, bool onSphere) {
    for (uint32_t l = 0; l < level; ++l) {
        std::vector<Triangle> next;
        next.reserve(tris.size() * 4);
        for (const Triangle& t : tris) {
            Vec ab = meshMid(t[0], t[1]), bc = meshMid(t[1], t[2]), ca = meshMid(t[2], t[0]);
            if (onSphere) {
                ab = meshNormalize(ab);
                bc = meshNormalize(bc);
                ca = meshNormalize(ca);
            }
            next.push_back({t[0], ab, ca});
            next.push_back({ab, t[1], bc});
            next.push_back({ca, bc, t[2]});
            next.push_back({ab, bc, ca});
        }
        tris.swap(next);
    }
    return tris;
}

/// The octahedron: one triangle per octant, wound outward (counter-clockwise seen from
/// outside).
std::vector<Triangle> meshOctahedron() {
    std::vector<Triangle> tris;
    for (int sx : {1, -1})
        for (int sy : {1, -1})
            for (int sz : {1, -1}) {
                const Vec x{float(sx), 0, 0}, y{0, float(sy), 0}, z{0, 0, float(sz)};
                // (x, y, z) is outward for an even number of negative signs.
                if (sx * sy * sz > 0)
                    tris.push_back({x, y, z});
                else
                    tris.push_back({x, z, y});
            }
    return tris;
}

/// The cube from -1 to 1: two triangles per face, wound outward.
std::vector<Triangle> meshCube() {
    std::vector<Triangle> tris;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign : {1, -1}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            auto corner = [&](float a, float b) {
                Vec p{};
                p[axis] = float(sign);
                p[u] = a;
                p[v] = b;
                return p;
            };
            // u x v is the axis: counter-clockwise in (u, v) faces +axis.
            const Vec c00 = corner(-1, -1), c10 = corner(1, -1), c11 = corner(1, 1), c01 = corner(-1, 1);
            if (sign > 0) {
                tris.push_back({c00, c10, c11});
                tris.push_back({c00, c11, c01});
            } else {
                tris.push_back({c00, c11, c10});
                tris.push_back({c00, c01, c11});
            }
        }
    }
    return tris;
}

/// Source floats per unit of an element's first-source index.
uint32_t meshSourceUnit(uint32_t type) { return type == 11 || type == 12 ? 3 : type == 14 ? 4 : 1; }

/// Bytes the packing of element word `w` writes: packed vectors and colours four bytes
/// each, other types their components.
uint32_t meshElementBytes(uint32_t w) {
    const uint32_t type = (w >> 6) & 0x1F, count = (w >> 11) & 0x7F;
    if (type == 1) return count * 4;
    if (type >= 2 && type <= 6) return count * 2;
    if ((type >= 7 && type <= 10) || type == 13) return count;
    if (type >= 11 && type <= 14) return count * 4;
    return 0;
}

/// Writes the vertices of `tris` in `layout`: `normalOf(triangle, corner)` gives a corner's
/// normal.
template <class NormalOf>
std::vector<uint8_t> meshVertices(const std::vector<Triangle>& tris, const sScene::MeshLayout& layout, bool positionOnly,
                                  NormalOf normalOf) {
    const nDraw::InputLayout* il = layout.mpLayout;
    const uint32_t stride = il->getStride();
    std::vector<uint8_t> out(tris.size() * 3 * size_t(stride));
    const uint32_t* pairs = il->getPairs();
    for (size_t t = 0; t < tris.size(); ++t) {
        const Triangle& tri = tris[t];
        // Texture u of the three corners, for the seam rule.
        float u[3];
        for (uint32_t k = 0; k < 3; ++k) u[k] = std::atan2(tri[k][2], tri[k][0]) / (2 * kMeshPi) + 0.5f;
        for (uint32_t k = 0; k < 3; ++k) {
            const Vec& p = tri[k];
            const Vec normal = normalOf(tri, k);
            uint8_t* vertex = out.data() + (t * 3 + k) * stride;
            float uk = u[k];
            // On the seam a corner at u = 1 goes to 0 when the triangle lies on the other side.
            if (uk == 1.0f && (std::fabs(u[(k + 1) % 3] - uk) > 0.5f || std::fabs(u[(k + 2) % 3] - uk) > 0.5f)) uk = 0;
            for (uint32_t e = 0; e < il->getPairNum(); ++e) {
                const uint32_t* pair = pairs + 2 * e;
                // An element that would end past the vertex (the stride is the layout's) is
                // left out rather than written into the next one.
                if (((pair[1] >> 22) & 0x1FF) + meshElementBytes(pair[1]) > stride) continue;
                const char* name = pair[0] < layout.mNameNum ? layout.mpNames[pair[0]].c_str() : "";
                float value[4] = {1, 1, 1, 1};
                if (strcasecmp(name, "Position") == 0) {
                    value[0] = p[0], value[1] = p[1], value[2] = p[2], value[3] = 0;
                } else if (positionOnly) {
                    continue;
                } else if (strcasecmp(name, "Color") == 0) {
                    const float c = 0.5f * std::max(0.0f, p[1]);
                    value[0] = value[1] = value[2] = c;
                    value[3] = 1;
                } else if (strcasecmp(name, "Normal") == 0) {
                    value[0] = normal[0], value[1] = normal[1], value[2] = normal[2], value[3] = 0;
                } else if (strcasecmp(name, "Tangent") == 0) {
                    const Vec tangent = meshNormalize({p[2], 0, -p[0]});
                    value[0] = tangent[0], value[1] = tangent[1], value[2] = tangent[2], value[3] = 1;
                } else if (strcasecmp(name, "TexCoord") == 0 || strncasecmp(name, "UV_", 3) == 0) {
                    value[0] = 1 - uk;
                    value[1] = 1.5f - std::atan2(p[1], std::sqrt(p[0] * p[0] + p[2] * p[2])) / kMeshPi;
                    value[2] = value[3] = 0;
                }
                // The element reads its floats from its first-source index on: room for the
                // largest index and the most floats an element word can name.
                const uint32_t type = (pair[1] >> 6) & 0x1F;
                const uint32_t at = ((pair[1] >> 18) & 0xF) * meshSourceUnit(type);
                float source[15 * 4 + 127 * 4] = {};
                std::memcpy(source + at, value, sizeof(value));
                nDraw::InputLayout::packElement(vertex, pair, source);
            }
        }
    }
    return out;
}

nDraw::VertexBuffer* meshBuffer(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;
    auto* b = new nDraw::VertexBuffer(uint32_t(bytes.size()), nDraw::Buffer::USAGE_DEFAULT, bytes.data());
    if (b && !b->getDeviceBuffer()) {
        b->release();
        return nullptr;
    }
    return b;
}

bool meshUsable(uint32_t level, const sScene::MeshLayout& layout) {
    return level <= kMeshLevelMax && layout.mpLayout && layout.mpLayout->getStride() > 0;
}

} // namespace

std::vector<uint8_t> sScene::makeSphereVertices(uint32_t level, const MeshLayout& layout, bool positionOnly) {
    if (!meshUsable(level, layout)) return {};
    std::vector<Triangle> tris = meshOctahedron();
    for (Triangle& t : tris)
        for (Vec& v : t) v = meshNormalize(v);
    tris = meshSubdivide(std::move(tris), level, true);
    return meshVertices(tris, layout, positionOnly, [](const Triangle& t, uint32_t k) { return meshNormalize(t[k]); });
}

std::vector<uint8_t> sScene::makeBoxVertices(uint32_t level, const MeshLayout& layout) {
    if (!meshUsable(level, layout)) return {};
    const std::vector<Triangle> tris = meshSubdivide(meshCube(), level, false);
    return meshVertices(tris, layout, false, [](const Triangle& t, uint32_t) {
        const Vec a{t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
        const Vec b{t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
        return meshNormalize({a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]});
    });
}

nDraw::VertexBuffer* sScene::createSphereMesh(uint32_t level, const MeshLayout& layout) {
    return meshBuffer(makeSphereVertices(level, layout, false));
}

nDraw::VertexBuffer* sScene::createBoxMesh(uint32_t level, const MeshLayout& layout) {
    return meshBuffer(makeBoxVertices(level, layout));
}

nDraw::VertexBuffer* sScene::createPositionSphereMesh(uint32_t level, const MeshLayout& layout) {
    return meshBuffer(makeSphereVertices(level, layout, true));
}

sScene::MeshLayout sScene::getStockLayout() {
    MeshLayout layout;
    const sShader2* shaders = sShader2::getInstance();
    const rShader2* db = shaders ? shaders->getDatabase() : nullptr;
    const rShader2::Object* o =
        db && STOCK_LAYOUT_OBJECT < db->getObjectNum() ? db->getObject(STOCK_LAYOUT_OBJECT) : nullptr;
    if (!o || o->mKind != rShader2::KIND_INPUT_LAYOUT) return layout;
    layout.mpLayout = dynamic_cast<const nDraw::InputLayout*>(o->mpState);
    layout.mpNames = o->mElementName.data();
    layout.mNameNum = uint32_t(o->mElementName.size());
    return layout;
}
