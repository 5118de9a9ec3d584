#include "game/main/services/helperDraw.h"

#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrim.h"
#include "engine/render/prim/cPrimBuffer.h"
#include "engine/render/prim/nPrim.h"
#include "engine/render/sPrimitive.h"
#include "game/main/services/sMath.h"
#include "game/main/services/sMessage.h"

#include <algorithm>
#include <cmath>

namespace {

// Recorder modes of `sPrimitive::getCPrim2D`: 1 for depth-sorted lines (type 17), 2 for
// screen quads (type 23).
constexpr uint32_t kLineMode = 1;
constexpr uint32_t kQuadMode = 2;
// Packet headers: an untextured line list and an untextured four-vertex strip.
constexpr uint32_t kLineType = 1;
constexpr uint32_t kQuadType = 3;
constexpr uint32_t kBlendMode = 1;
constexpr int32_t kDepthMax = 32766;
constexpr int32_t kViewDepthMax = 32767;

bool shapeHasAlpha(uint32_t colour) { return (colour >> 24) != 0; }

// A debug line recorder: the context's recorder taken once per shape.
class LineSink {
public:
    LineSink(cDraw* ctx, uint32_t key, uint32_t colour) : mColour(colour) {
        sPrimitive* primitive = sPrimitive::getInstance();
        if (shapeHasAlpha(colour) && primitive && ctx) mpPrim = primitive->getCPrim2D(ctx, kLineMode, key);
        if (mpPrim && !mpPrim->mpBuffer) mpPrim = nullptr;
    }
    bool active() const { return mpPrim != nullptr; }
    void line(const ZrVector3& a, const ZrVector3& b) const {
        if (!mpPrim) return;
        int32_t depth = calcDepthSortKey(mpPrim, a);
        if (depth < 0) return;
        depth = std::min(depth, kDepthMax);
        auto* v = static_cast<nPrim::Vertex*>(mpPrim->mpBuffer->lock(2 * nPrim::VERTEX_SIZE));
        if (!v) return; // the frame's vertex pool is spent: the line is skipped
        const ZrVector3* ends[2] = {&a, &b};
        for (int i = 0; i < 2; ++i) {
            v[i] = nPrim::Vertex{};
            v[i].x = ends[i]->x;
            v[i].y = ends[i]->y;
            v[i].z = ends[i]->z;
            v[i].mColor = mColour;
        }
        mpPrim->mpBuffer->commit();
        (void)mpPrim->addPrim(nPrim::makeHeader(kLineType, kBlendMode, 0), 0, uint32_t(depth), v, 2, 2);
    }

private:
    cPrim* mpPrim = nullptr;
    uint32_t mColour;
};

ZrVector3 shapeV3(float x, float y, float z) { return ZrVector3(x, y, z, 0); }
ZrVector3 shapeAdd(const ZrVector3& a, const ZrVector3& b) { return shapeV3(a.x + b.x, a.y + b.y, a.z + b.z); }
ZrVector3 shapeScale(const ZrVector3& a, float k) { return shapeV3(a.x * k, a.y * k, a.z * k); }

void shapeSphereWire(const LineSink& out, const ZrVector3& c, float r, uint32_t n) {
    const float step = n ? sMath::TWO_PI / float(n) : 0.0f;
    float t0 = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const float t1 = t0 + step;
        const float c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
        out.line(shapeV3(c.x + r * c0, c.y, c.z + r * s0), shapeV3(c.x + r * c1, c.y, c.z + r * s1));
        out.line(shapeV3(c.x, c.y + r * c0, c.z + r * s0), shapeV3(c.x, c.y + r * c1, c.z + r * s1));
        out.line(shapeV3(c.x + r * c0, c.y + r * s0, c.z), shapeV3(c.x + r * c1, c.y + r * s1, c.z));
        t0 = t1;
    }
    out.line(shapeV3(c.x + r, c.y, c.z), shapeV3(c.x - r, c.y, c.z));
    out.line(shapeV3(c.x, c.y + r, c.z), shapeV3(c.x, c.y - r, c.z));
    out.line(shapeV3(c.x, c.y, c.z + r), shapeV3(c.x, c.y, c.z - r));
}

// A ring of `n` segments of radius `r` around `centre` in the plane of u and v.
void shapeRing(const LineSink& out, const ZrVector3& centre, const ZrVector3& u, const ZrVector3& v, float r, uint32_t n) {
    const float step = sMath::TWO_PI / float(n);
    for (uint32_t i = 0; i < n; ++i) {
        const float t0 = float(i) * step, t1 = float(i + 1) * step;
        out.line(shapeAdd(centre, shapeAdd(shapeScale(u, r * std::sin(t0)), shapeScale(v, r * std::cos(t0)))),
                 shapeAdd(centre, shapeAdd(shapeScale(u, r * std::sin(t1)), shapeScale(v, r * std::cos(t1)))));
    }
}

// A half circle of `n` segments over an end cap: from `side` (angle 0) over the axis `a`
// to -`side` (angle pi).
void shapeArc(const LineSink& out, const ZrVector3& centre, const ZrVector3& side, const ZrVector3& a, float r,
         uint32_t n) {
    const float step = sMath::PI / float(n);
    for (uint32_t i = 0; i < n; ++i) {
        const float t0 = float(i) * step, t1 = float(i + 1) * step;
        out.line(shapeAdd(centre, shapeAdd(shapeScale(side, r * std::cos(t0)), shapeScale(a, r * std::sin(t0)))),
                 shapeAdd(centre, shapeAdd(shapeScale(side, r * std::cos(t1)), shapeScale(a, r * std::sin(t1)))));
    }
}

} // namespace

int32_t calcDepthSortKey(const cPrim* prim, const ZrVector3& p) {
    if (prim->mPass != 17 && prim->mPass != 21) return nPrim::primDepthLayer(p, prim->mDepthPlane, 1.0f);
    const float* m = prim->mView;
    const float d = -(p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
    // Compared as a float first, so that a far or non-finite depth cannot overflow.
    if (!(d > 0.0f)) return 0;
    if (d >= float(kViewDepthMax)) return kViewDepthMax;
    return static_cast<int32_t>(d);
}

void drawRect2D(cDraw* ctx, uint32_t key, const int32_t c0[2], const int32_t c1[2], uint32_t colour) {
    if (!shapeHasAlpha(colour)) return;
    sPrimitive* primitive = sPrimitive::getInstance();
    cPrim* prim = primitive && ctx ? primitive->getCPrim2D(ctx, kQuadMode, key) : nullptr;
    if (!prim || !prim->mpBuffer) return;
    auto* v = static_cast<nPrim::Vertex*>(prim->mpBuffer->lock(4 * nPrim::VERTEX_SIZE));
    if (!v) return;
    for (int i = 0; i < 4; ++i) {
        v[i] = nPrim::Vertex{};
        v[i].x = float((i & 1) ? c1[0] : c0[0]);
        v[i].y = float((i & 2) ? c1[1] : c0[1]);
        v[i].mColor = colour;
    }
    prim->mpBuffer->commit();
    (void)prim->addPrim(nPrim::makeHeader(kQuadType, kBlendMode, 0), 0, 0, v, 4, 6);
}

void drawLine3D(cDraw* ctx, uint32_t key, const ZrVector3& p0, const ZrVector3& p1, uint32_t colour) {
    LineSink(ctx, key, colour).line(p0, p1);
}

void drawSphereWire(cDraw* ctx, uint32_t key, const ZrVector3& centre, float r, uint32_t colour, uint32_t n) {
    const LineSink out(ctx, key, colour);
    if (out.active()) shapeSphereWire(out, centre, r, n);
}

void drawSphere(cDraw* ctx, uint32_t key, const ZrSphere& sphere, uint32_t colour, uint32_t n) {
    drawSphereWire(ctx, key, sphere.pos(), sphere.r, colour, n);
}

void drawCapsuleWire(cDraw* ctx, uint32_t key, const ZrCapsule& capsule, uint32_t colour, uint32_t n) {
    const LineSink out(ctx, key, colour);
    if (!out.active()) return;
    const ZrVector3& p0 = capsule.p0;
    const ZrVector3& p1 = capsule.p1;
    const float r = capsule.r;
    const ZrVector3 d = shapeV3(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len < sMath::EPSILON) {
        shapeSphereWire(out, p0, r, n);
        return;
    }
    if (n == 0) return;
    const ZrVector3 a = shapeScale(d, 1.0f / len);
    ZrVector3 u;
    sMath::cross(u, a, shapeV3(0, 0, 1));
    if (u.x * u.x + u.y * u.y + u.z * u.z < 0.001f) sMath::cross(u, a, shapeV3(-1, 0, 0));
    sMath::normalize(u, u);
    ZrVector3 v;
    sMath::cross(v, u, a);

    // Side lines every quarter of the segments (n below 4 would give a step of 0).
    const uint32_t quarter = std::max(n / 4, 1u);
    for (uint32_t i = 0; i < n; i += quarter) {
        const float t = float(i) * sMath::TWO_PI / float(n);
        const ZrVector3 o = shapeAdd(shapeScale(u, r * std::sin(t)), shapeScale(v, r * std::cos(t)));
        out.line(shapeAdd(p0, o), shapeAdd(p1, o));
    }
    // Rings and cap arcs at p1, then at p0 with the axis reversed.
    constexpr float kSin45 = 0.70710677f;
    const ZrVector3* ends[2] = {&p1, &p0};
    for (int e = 0; e < 2; ++e) {
        const ZrVector3 axis = e ? shapeScale(a, -1.0f) : a;
        const ZrVector3& end = *ends[e];
        shapeRing(out, shapeAdd(end, shapeScale(axis, -0.5f * len)), u, v, r, n);
        shapeRing(out, end, u, v, r, n);
        shapeRing(out, shapeAdd(end, shapeScale(axis, r * kSin45)), u, v, r * kSin45, n);
        shapeArc(out, end, u, axis, r, n);
        shapeArc(out, end, v, axis, r, n);
    }
}

void drawOBBWire(cDraw* ctx, uint32_t key, const ZrOBB& box, uint32_t colour) {
    const LineSink out(ctx, key, colour);
    if (!out.active()) return;
    const ZrMatrix44& m = box.coord;
    ZrVector3 corner[8];
    for (int k = 0; k < 8; ++k) {
        const float x = (k & 1) ? box.extent.x : -box.extent.x, y = (k & 2) ? box.extent.y : -box.extent.y,
                    z = (k & 4) ? box.extent.z : -box.extent.z;
        corner[k] = shapeV3(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
                       x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
                       x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]);
    }
    // Corners that differ in one sign.
    for (int k = 0; k < 8; ++k)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(k & bit)) out.line(corner[k], corner[k | bit]);
}

void drawHitPointBar(cDraw* ctx, uint32_t key, const ZrVector3& p, int32_t width, int32_t max, int32_t cur,
                     int32_t level) {
    if (!ctx || max <= 0) return; // the caller's limit; a zero maximum would divide by zero
    const int32_t fill = static_cast<int32_t>(int64_t(width) * cur / max);
    const int32_t full = static_cast<int32_t>(int64_t(width) * max / max);
    ZrVector4 s;
    ctx->worldToScreen(&s, p.x, p.y, p.z);
    const int32_t x = static_cast<int32_t>(s.x), y = static_cast<int32_t>(s.y);
    const int32_t h = full / 2;
    // The bar's colours carry an opaque alpha so the bar shows.
    const int32_t frame0[2] = {x - h - 1, y - 1}, frame1[2] = {x - h + full + 1, y + 6};
    drawRect2D(ctx, key, frame0, frame1, 0xFFFFFFFFu);
    const int32_t back0[2] = {x - h, y}, back1[2] = {x - h + full, y + 5};
    drawRect2D(ctx, key, back0, back1, 0xFF0000FFu);
    ctx->worldToScreen(&s, p.x, p.y, p.z);
    const int32_t fx = static_cast<int32_t>(s.x), fy = static_cast<int32_t>(s.y);
    const int32_t fill0[2] = {fx - h, fy}, fill1[2] = {fx - h + fill, fy + 5};
    drawRect2D(ctx, key, fill0, fill1, 0xFF00FFFFu);
    if (sMessage* message = sMessage::getInstance()) {
        const int32_t pos0[2] = {x - h, y - 22}, size0[2] = {20, 20};
        message->drawText(pos0, size0, 0xFFFFFFu, "%6d / %6d", cur, max);
        const int32_t pos1[2] = {x - h, y - 37}, size1[2] = {15, 15};
        message->drawText(pos1, size1, 0xFFFFFFu, "Lv%d", level);
    }
}

void drawArcOutline(cDraw*, uint32_t, const ZrMatrix44&, float, float, float, uint32_t) {}

void drawSectorOutline(cDraw*, uint32_t, const ZrMatrix44&, float, float, float, float, uint32_t) {}
