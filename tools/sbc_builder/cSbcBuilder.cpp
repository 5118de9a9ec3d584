#include "tools/sbc_builder/cSbcBuilder.h"

#include "engine/collision/rCollisionHeightField.h"

#include <algorithm>
#include <cstring>

namespace {

struct Box {
    ZrVector3 mMin{3.4e38f, 3.4e38f, 3.4e38f};
    ZrVector3 mMax{-3.4e38f, -3.4e38f, -3.4e38f};
    void add(const ZrVector3& p) {
        mMin = ZrVector3(std::min(mMin.x, p.x), std::min(mMin.y, p.y), std::min(mMin.z, p.z));
        mMax = ZrVector3(std::max(mMax.x, p.x), std::max(mMax.y, p.y), std::max(mMax.z, p.z));
    }
    void add(const Box& b) {
        add(b.mMin);
        add(b.mMax);
    }
};

class Bytes {
public:
    std::vector<uint8_t> mData;
    void raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        mData.insert(mData.end(), b, b + n);
    }
    template <typename T> void put(const T& v) { raw(&v, sizeof(T)); }
    void vec4(const ZrVector3& v) {
        const float f[4] = {v.x, v.y, v.z, 0};
        raw(f, sizeof(f));
    }
    void vec3(const ZrVector3& v) {
        const float f[3] = {v.x, v.y, v.z};
        raw(f, sizeof(f));
    }
};

Box polygonBox(const cSbcBuilder::Mesh& m, const cSbcBuilder::Polygon& p) {
    Box b;
    for (uint16_t t : {p.mFirst, p.mSecond}) {
        if (t == 0xFFFF) continue;
        for (uint16_t c : m.mTriangles[t].mCorner) b.add(m.mVertices[c]);
    }
    return b;
}

/// Sorts leaves along the widest axis of their boxes' centres.
void sortLeaves(std::vector<uint32_t>& ids, const std::vector<Box>& boxes) {
    Box all;
    for (uint32_t i : ids) all.add(boxes[i]);
    const ZrVector3 e = all.mMax - all.mMin;
    const int axis = e.x >= e.y && e.x >= e.z ? 0 : e.y >= e.z ? 1 : 2;
    auto centre = [&](uint32_t i) {
        const ZrVector3 c = boxes[i].mMin + boxes[i].mMax;
        return axis == 0 ? c.x : axis == 1 ? c.y : c.z;
    };
    std::stable_sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) { return centre(a) < centre(b); });
}

Box groupBox(const std::vector<uint32_t>& ids, const std::vector<Box>& boxes) {
    Box b;
    for (uint32_t i : ids) b.add(boxes[i]);
    return b;
}

/// Two-wide nodes, root first.
uint32_t buildPair(std::vector<uint32_t> ids, const std::vector<Box>& boxes, std::vector<cBVHCollision::PairNode>& out) {
    const uint32_t self = static_cast<uint32_t>(out.size());
    out.emplace_back();
    out[self] = cBVHCollision::PairNode{};
    sortLeaves(ids, boxes);
    std::vector<uint32_t> half[2];
    if (ids.size() <= 2) {
        for (size_t i = 0; i < ids.size(); ++i) half[i] = {ids[i]};
    } else {
        half[0].assign(ids.begin(), ids.begin() + ids.size() / 2);
        half[1].assign(ids.begin() + ids.size() / 2, ids.end());
    }
    for (uint32_t c = 0; c < 2; ++c) {
        if (half[c].empty()) continue;
        const Box b = groupBox(half[c], boxes);
        uint16_t index;
        uint8_t flag;
        if (half[c].size() == 1) {
            index = static_cast<uint16_t>(half[c][0]);
            flag = static_cast<uint8_t>(4u << c);
        } else {
            index = static_cast<uint16_t>(buildPair(half[c], boxes, out));
            flag = static_cast<uint8_t>(1u << c);
        }
        cBVHCollision::PairNode& n = out[self];
        (c == 0 ? n.mMin0 : n.mMin1) = ZrVector4{b.mMin.x, b.mMin.y, b.mMin.z, 0};
        (c == 0 ? n.mMax0 : n.mMax1) = ZrVector4{b.mMax.x, b.mMax.y, b.mMax.z, 0};
        n.mChild[c] = index;
        n.mFlags = static_cast<uint8_t>(n.mFlags | flag);
    }
    return self;
}

/// Four-wide nodes, root first.
uint32_t buildWide(std::vector<uint32_t> ids, const std::vector<Box>& boxes, std::vector<cBVHCollision::WideNode>& out) {
    const uint32_t self = static_cast<uint32_t>(out.size());
    out.emplace_back();
    out[self] = cBVHCollision::WideNode{};
    sortLeaves(ids, boxes);
    std::vector<uint32_t> group[4];
    if (ids.size() <= 4) {
        for (size_t i = 0; i < ids.size(); ++i) group[i] = {ids[i]};
    } else {
        for (size_t i = 0; i < ids.size(); ++i) group[i * 4 / ids.size()].push_back(ids[i]);
    }
    uint8_t flags = 0;
    for (uint32_t c = 0; c < 4; ++c) {
        if (group[c].empty()) continue;
        const Box b = groupBox(group[c], boxes);
        uint16_t index;
        if (group[c].size() == 1) {
            index = static_cast<uint16_t>(group[c][0]);
            flags = static_cast<uint8_t>(flags | (0x10u << c));
        } else {
            index = static_cast<uint16_t>(buildWide(group[c], boxes, out));
            flags = static_cast<uint8_t>(flags | (1u << c));
        }
        cBVHCollision::WideNode& n = out[self];
        n.mChild[c] = index;
        const float v[6] = {b.mMin.x, b.mMin.y, b.mMin.z, b.mMax.x, b.mMax.y, b.mMax.z};
        for (int k = 0; k < 6; ++k) n.mBox[k][c] = v[k];
    }
    for (uint8_t& f : out[self].mFlags) f = flags;
    return self;
}

/// A tree block; returns the node array's size.
uint32_t writeTree(Bytes& out, const std::vector<Box>& boxes, bool wide) {
    std::vector<uint32_t> ids(boxes.size());
    for (uint32_t i = 0; i < ids.size(); ++i) ids[i] = i;
    const Box all = groupBox(ids, boxes);
    std::vector<cBVHCollision::PairNode> pairs;
    std::vector<cBVHCollision::WideNode> wides;
    if (!ids.empty()) {
        if (wide)
            buildWide(ids, boxes, wides);
        else
            buildPair(ids, boxes, pairs);
    }
    const uint32_t count = static_cast<uint32_t>(wide ? wides.size() : pairs.size());
    out.put(cBVHCollision::MAGIC);
    out.put(cBVHCollision::VERSION);
    out.put(wide ? cBVHCollision::KIND_WIDE : cBVHCollision::KIND_PAIR);
    out.put(uint32_t(0));
    out.vec4(all.mMin);
    out.vec4(all.mMax);
    out.put(count);
    const uint32_t pad[3] = {};
    out.raw(pad, sizeof(pad));
    const uint32_t bytes = wide ? count * uint32_t(sizeof(cBVHCollision::WideNode))
                                : count * uint32_t(sizeof(cBVHCollision::PairNode));
    out.raw(wide ? static_cast<const void*>(wides.data()) : static_cast<const void*>(pairs.data()), bytes);
    return bytes;
}

void writeElements(Bytes& out, const std::vector<Box>& boxes) {
    for (const Box& b : boxes) {
        out.vec3(b.mMin);
        out.put(uint32_t(0));
        out.vec3(b.mMax);
    }
}

/// A packed grid block of u16 indices, 4 x 4 squares; returns the bytes it places.
uint32_t writeGrid(Bytes& out, const std::vector<Box>& boxes) {
    constexpr uint32_t N = 4;
    Box all;
    for (const Box& b : boxes) all.add(b);
    if (boxes.empty()) all = Box{{0, 0, 0}, {1, 1, 1}};
    const float sx = std::max((all.mMax.x - all.mMin.x) / N, 1e-3f), sz = std::max((all.mMax.z - all.mMin.z) / N, 1e-3f);
    std::vector<uint16_t> lists[N * N];
    for (uint32_t i = 0; i < boxes.size(); ++i) {
        auto cell = [](float v, float o, float s) {
            return std::min(N - 1, static_cast<uint32_t>(std::max(0.0f, (v - o) / s)));
        };
        const uint32_t x0 = cell(boxes[i].mMin.x, all.mMin.x, sx), x1 = cell(boxes[i].mMax.x, all.mMin.x, sx);
        const uint32_t z0 = cell(boxes[i].mMin.z, all.mMin.z, sz), z1 = cell(boxes[i].mMax.z, all.mMin.z, sz);
        for (uint32_t x = x0; x <= x1; ++x)
            for (uint32_t z = z0; z <= z1; ++z) lists[x + N * z].push_back(static_cast<uint16_t>(i));
    }
    out.put(cGridCollision::MAGIC);
    out.put(cGridCollision::VERSION);
    out.vec4(all.mMin);
    out.vec4(all.mMax);
    out.put(uint16_t(N));
    out.put(uint16_t(N));
    out.put(uint8_t(cGridCollision::WIDTH_U16));
    out.put(uint8_t(1));
    uint32_t offset = 0;
    for (const auto& l : lists) {
        out.put(static_cast<uint32_t>(l.size()));
        out.put(offset);
        offset += static_cast<uint32_t>(l.size());
    }
    out.put(offset);
    for (const auto& l : lists) out.raw(l.data(), l.size() * 2);
    return N * N * 8 + offset * 2;
}

}  // namespace

cSbcBuilder::Mesh cSbcBuilder::makeBoxRoom() {
    Mesh m;
    const float lo = -2000, hi = 4000, y0 = 0, y1 = 2000;
    for (uint32_t i = 0; i < 8; ++i)
        m.mVertices.push_back(ZrVector3(i & 1 ? hi : lo, i & 2 ? y1 : y0, i & 4 ? hi : lo));
    // Faces as corner quads (a, b, c, d) seen from inside the room, counter-clockwise
    // for the stored winding: the normal is (c - a) x (b - a) of each triangle.
    const uint16_t faces[6][4] = {
        {0, 1, 5, 4},  // floor, normal +y
        {2, 6, 7, 3},  // ceiling, normal -y
        {0, 4, 6, 2},  // wall x = lo, normal +x
        {1, 3, 7, 5},  // wall x = hi, normal -x
        {0, 2, 3, 1},  // wall z = lo, normal +z
        {4, 5, 7, 6},  // wall z = hi, normal -z
    };
    for (const auto& f : faces) {
        const uint16_t t = static_cast<uint16_t>(m.mTriangles.size());
        m.mTriangles.push_back({{f[0], f[1], f[2]}, 0, 0});
        m.mTriangles.push_back({{f[0], f[2], f[3]}, 0, 0});
        m.mPolygons.push_back({t, static_cast<uint16_t>(t + 1), 0});
    }
    return m;
}

cSbcBuilder::Mesh cSbcBuilder::makeFloor(uint32_t n, float size, float y) {
    Mesh m;
    for (uint32_t z = 0; z <= n; ++z)
        for (uint32_t x = 0; x <= n; ++x) m.mVertices.push_back(ZrVector3(x * size, y, z * size));
    for (uint32_t z = 0; z < n; ++z)
        for (uint32_t x = 0; x < n; ++x) {
            const auto v = [&](uint32_t a, uint32_t b) { return static_cast<uint16_t>(a + b * (n + 1)); };
            const uint16_t t = static_cast<uint16_t>(m.mTriangles.size());
            m.mTriangles.push_back({{v(x, z), v(x + 1, z), v(x + 1, z + 1)}, 0, 0});
            m.mTriangles.push_back({{v(x, z), v(x + 1, z + 1), v(x, z + 1)}, 0, 0});
            m.mPolygons.push_back({t, static_cast<uint16_t>(t + 1), 0});
        }
    return m;
}

std::vector<uint8_t> cSbcBuilder::write(const std::vector<Mesh>& parts, Layout layout,
                                        const std::vector<uint32_t>& attributes) {
    const std::vector<uint32_t> attrs = attributes.empty() ? std::vector<uint32_t>{0} : attributes;
    const uint32_t partKind = layout == LAYOUT_GRID ? 2 : layout == LAYOUT_NONE ? 3 : 1;
    const uint32_t topKind = layout == LAYOUT_GRID ? 2 : layout == LAYOUT_NONE ? 3 : 1;
    uint32_t polygons = 0, triangles = 0, vertices = 0;
    std::vector<std::vector<Box>> polyBoxes(parts.size());
    std::vector<Box> partBoxes(parts.size());
    Box all;
    for (size_t i = 0; i < parts.size(); ++i) {
        for (const Polygon& p : parts[i].mPolygons) polyBoxes[i].push_back(polygonBox(parts[i], p));
        for (const ZrVector3& v : parts[i].mVertices) partBoxes[i].add(v);
        all.add(partBoxes[i]);
        polygons += static_cast<uint32_t>(parts[i].mPolygons.size());
        triangles += static_cast<uint32_t>(parts[i].mTriangles.size());
        vertices += static_cast<uint32_t>(parts[i].mVertices.size());
    }
    Bytes body;
    uint32_t treeData = 0;
    uint32_t firstPolygon = 0, firstTriangle = 0, firstVertex = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        body.vec4(partBoxes[i].mMin);
        body.vec4(partBoxes[i].mMax);
        const uint32_t links[3] = {};
        body.raw(links, sizeof(links));
        body.put(firstPolygon);
        body.put(static_cast<uint16_t>(parts[i].mPolygons.size()));
        body.put(uint16_t(0));
        body.put(firstTriangle);
        body.put(uint32_t(0));
        body.put(firstVertex);
        body.put(uint32_t(0));
        body.put(parts[i].mPartsId);
        const uint32_t tail[2] = {};
        body.raw(tail, sizeof(tail));
        firstPolygon += static_cast<uint32_t>(parts[i].mPolygons.size());
        firstTriangle += static_cast<uint32_t>(parts[i].mTriangles.size());
        firstVertex += static_cast<uint32_t>(parts[i].mVertices.size());
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (partKind == 1) treeData += writeTree(body, polyBoxes[i], layout == LAYOUT_WIDE);
        if (partKind == 2) writeElements(body, polyBoxes[i]);
    }
    if (topKind == 1) treeData += writeTree(body, partBoxes, false);
    if (topKind == 2) writeElements(body, partBoxes);
    for (const Mesh& m : parts)
        for (const Triangle& t : m.mTriangles) {
            const ZrVector3 a = m.mVertices[t.mCorner[0]], b = m.mVertices[t.mCorner[1]], c = m.mVertices[t.mCorner[2]];
            ZrVector3 n = (c - a).cross(b - a);
            const float l = n.length();
            if (l > 0) n = n * (1.0f / l);
            body.vec3(n);
            body.raw(t.mCorner, 6);
            body.put(t.mAttribute);
            body.put(t.mAttributeWord);
            const uint32_t pad[2] = {};
            body.raw(pad, sizeof(pad));
        }
    for (const Mesh& m : parts)
        for (const ZrVector3& v : m.mVertices) body.vec4(v);
    for (uint32_t a : attrs) {
        const uint32_t words[8] = {a, 0, 0, 0, 0, 0, 0, 0};
        body.raw(words, sizeof(words));
    }
    for (const Mesh& m : parts)
        for (const Polygon& p : m.mPolygons) {
            body.put(p.mFirst);
            body.put(p.mSecond);
            // The shared edge of (a, b, c) and (a, c, d) is a-c: corners 0 and 2; the
            // third corners are b (1) and d (2).
            const uint8_t corners[4] = {0, 2, 1, 2};
            body.raw(corners, 4);
            body.put(p.mAttribute);
        }
    if (partKind == 2)
        for (const auto& boxes : polyBoxes) treeData += writeGrid(body, boxes);
    if (topKind == 2) treeData += writeGrid(body, partBoxes);

    Bytes file;
    file.raw("SBC", 3);
    file.put(uint8_t(0));
    file.put(uint32_t(2011120600));
    file.put(topKind);
    file.put(partKind);
    file.put(static_cast<uint16_t>(parts.size()));
    file.put(static_cast<uint16_t>(attrs.size()));
    file.put(polygons);
    file.put(triangles);
    file.put(vertices);
    const uint32_t unread[4] = {};
    file.raw(unread, sizeof(unread));
    file.vec4(all.mMin);
    file.vec4(all.mMax);
    file.put(treeData);
    file.raw(body.mData.data(), body.mData.size());
    return file.mData;
}

std::vector<uint8_t> cSbcBuilder::writeHeightField(uint32_t nx, uint32_t nz, float size,
                                                   const std::vector<float>& heights, bool split,
                                                   uint32_t attribute) {
    const auto height = [&](uint32_t x, uint32_t z) {
        const size_t i = x + size_t(z) * (nx + 1);
        return i < heights.size() ? heights[i] : 0.0f;
    };
    const auto vertex = [&](uint32_t x, uint32_t z) { return ZrVector3(x * size, height(x, z), z * size); };
    float lo = 3.4e38f, hi = -3.4e38f;
    for (float h : heights) lo = std::min(lo, h), hi = std::max(hi, h);
    if (heights.empty()) lo = hi = 0;
    Bytes out;
    out.put(rCollisionHeightField::MAGIC);
    out.put(rCollisionHeightField::VERSION);
    out.put(nx * nz);
    out.put(uint32_t(1));
    out.put(static_cast<uint32_t>((nx + 1) * (nz + 1)));
    // The grid: one cell per square, packed, u32 indices.
    out.put(cGridCollision::MAGIC);
    out.put(cGridCollision::VERSION);
    out.vec4(ZrVector3(0, lo, 0));
    out.vec4(ZrVector3(nx * size, hi, nz * size));
    out.put(static_cast<uint16_t>(nx));
    out.put(static_cast<uint16_t>(nz));
    out.put(uint8_t(cGridCollision::WIDTH_U32));
    out.put(uint8_t(1));
    for (uint32_t z = 0; z < nz; ++z)
        for (uint32_t x = 0; x < nx; ++x) {
            out.put(uint32_t(1));
            out.put(x + nx * z);
        }
    out.put(nx * nz);
    for (uint32_t z = 0; z < nz; ++z)
        for (uint32_t x = 0; x < nx; ++x) out.put(x + nx * z);
    // The cells, square (x, z) is cell x + nx * z.
    for (uint32_t z = 0; z < nz; ++z)
        for (uint32_t x = 0; x < nx; ++x) {
            const ZrVector3 c0 = vertex(x, z), c1 = vertex(x, z + 1), c2 = vertex(x + 1, z), c3 = vertex(x + 1, z + 1);
            const ZrVector3 t[2][3] = {{split ? c1 : c0, split ? c2 : c3, split ? c0 : c2},
                                       {split ? c1 : c0, split ? c3 : c1, split ? c2 : c3}};
            ZrVector3 n[2];
            for (int k = 0; k < 2; ++k) {
                n[k] = (t[k][2] - t[k][0]).cross(t[k][1] - t[k][0]);
                const float l = n[k].length();
                if (l > 0) n[k] = n[k] * (1.0f / l);
                if (n[k].y < 0) n[k] = n[k] * -1.0f;
            }
            Box b;
            for (const ZrVector3& v : {c0, c1, c2, c3}) b.add(v);
            const bool flat = c0.y == c1.y && c0.y == c2.y && c0.y == c3.y;
            out.vec3(n[0]);
            out.put(uint16_t(0));
            out.put(uint16_t(0));
            out.vec3(n[1]);
            out.put(uint16_t(257));
            out.put(uint8_t(flat ? 0 : 1));
            out.put(uint8_t(flat ? 1 : 0));
            out.vec3(b.mMin);
            out.put(uint32_t(0));
            out.vec3(b.mMax);
            out.put(static_cast<int16_t>(x));
            out.put(static_cast<int16_t>(z));
            out.put(static_cast<int16_t>(x + 1));
            out.put(static_cast<int16_t>(z + 1));
            out.put(uint8_t(split ? 1 : 0));
        }
    const uint32_t words[8] = {attribute, 0, 0, 0, 0, 0, 0, 0};
    out.raw(words, sizeof(words));
    for (uint32_t z = 0; z <= nz; ++z)
        for (uint32_t x = 0; x <= nx; ++x) out.put(height(x, z));
    return out.mData;
}
