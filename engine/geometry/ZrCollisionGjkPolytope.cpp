// The expanding polytope and the cylinder pair test built on it.

#include "engine/core/ZrAllocator.h"
#include "engine/geometry/ZrCollisionEpa.h"
#include "engine/geometry/ZrCollisionGjkPolytope.h"
#include "engine/geometry/ZrCollisionSweep.h"

#include <cmath>

using ZrCollision::Contact;
using ZrCollision::EPSILON;
using ZrCollision::GJK_MARGIN;
using ZrCollision::xyz;

namespace {

/// Vertex arrays W, P and Q side by side.
constexpr uint32_t VERTEX_BLOCK_BYTES = 3 * ZrCollisionGjk::Polytope::MAX_VERTICES * sizeof(ZrVector3);
/// The face records: sized by the record itself, which holds three pointers.
constexpr uint32_t FACE_BLOCK_BYTES = ZrCollisionGjk::Polytope::MAX_FACES * sizeof(ZrCollisionGjk::Polytope::Face);
static_assert(VERTEX_BLOCK_BYTES == 6144);

ZrAllocator* getCollisionAllocator() { return gZrAllocatorTable[ZrAllocator::CATEGORY_COLLISION]; }

}  // namespace

bool ZrCollisionGjk::Polytope::allocate() {
    ZrAllocator* heap = getCollisionAllocator();
    if (!heap) return false;
    void* vertices = heap->allocate(VERTEX_BLOCK_BYTES, 16);
    void* faces = vertices ? heap->allocate(FACE_BLOCK_BYTES, 16) : nullptr;
    if (!faces) {
        if (vertices) heap->free(vertices);
        return false;
    }
    mpW = static_cast<ZrVector3*>(vertices);
    mpP = mpW + MAX_VERTICES;
    mpQ = mpP + MAX_VERTICES;
    mpFaces = static_cast<Face*>(faces);
    return true;
}

void ZrCollisionGjk::Polytope::release() {
    ZrAllocator* heap = getCollisionAllocator();
    if (heap && mpW) heap->free(mpW);
    if (heap && mpFaces) heap->free(mpFaces);
    mpW = mpP = mpQ = nullptr;
    mpFaces = nullptr;
}

void ZrCollisionGjk::Polytope::addVertex(const ZrVector3& w, const ZrVector3& a, const ZrVector3& b) {
    mpW[mVertexCount] = xyz(w);
    mpP[mVertexCount] = xyz(a);
    mpQ[mVertexCount] = xyz(b);
    ++mVertexCount;
}

ZrCollisionGjk::Polytope::Face* ZrCollisionGjk::Polytope::createFace(int a, int b, int c) {
    ZrVector3 n = (mpW[b] - mpW[a]).cross(mpW[c] - mpW[a]);
    if (n.lengthSq() < EPSILON) return nullptr;
    if (mHeapCount >= MAX_FACES) return nullptr;
    n = n.normalized();
    Face* f = nullptr;
    if (mFaceSlotsUsed < MAX_FACES)
        f = ::new (&mpFaces[mFaceSlotsUsed++]) Face();
    else if (mRemovedCount > 0)
        f = ::new (mRemoved[--mRemovedCount]) Face();
    else
        return nullptr;
    f->normal = n;
    f->d = -n.dot(mpW[a]);
    f->nearest = n * -f->d;
    f->distanceSq = f->d * f->d;
    f->originBehind = f->d < 0;
    f->vertex[0] = static_cast<uint16_t>(a);
    f->vertex[1] = static_cast<uint16_t>(b);
    f->vertex[2] = static_cast<uint16_t>(c);
    f->removed = false;
    f->heapPlace = mHeapCount;
    mHeap[mHeapCount++] = f;
    return f;
}

bool ZrCollisionGjk::Polytope::containsOrigin(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2,
                                              const ZrVector3& p3) {
    return ZrCollisionEpa::isSameSide(p0, p1, p2, p3) && ZrCollisionEpa::isSameSide(p0, p2, p3, p1) &&
           ZrCollisionEpa::isSameSide(p0, p3, p1, p2) && ZrCollisionEpa::isSameSide(p1, p2, p3, p0);
}

bool ZrCollisionEpa::isSameSide(const ZrVector3& p0, const ZrVector3& p1, const ZrVector3& p2, const ZrVector3& q) {
    // The normal's length does not change the sign; normalised, the product
    // keeps its scale for planes of any size. The comparison is false for NaN.
    const ZrVector3 n = (p1 - p0).cross(p2 - p0).normalized();
    return n.dot(q - p0) * -n.dot(p0) > 0;
}

ZrCollisionEpa::Face* ZrCollisionEpa::findClosestFace() {
    const int k = findNearestFace();
    return mHeapCount > 0 ? mHeap[k] : nullptr;
}

int ZrCollisionGjk::Polytope::findNearestFace(int) {
    // One pass: removed faces leave the heap (the last entry takes the slot and
    // is looked at next), so a slot is compared only once its face stays; the
    // strict comparison keeps the earliest of equal faces.
    int best = 0;
    float bestDistanceSq = 0;
    int count = mHeapCount;
    for (int i = 0; i < count;) {
        Face* f = mHeap[i];
        if (f->removed) {
            if (mRemovedCount < MAX_FACES) mRemoved[mRemovedCount++] = f;
            mHeap[i] = mHeap[--count];
            continue;
        }
        if (i == 0 || f->distanceSq < bestDistanceSq) {
            best = i;
            bestDistanceSq = f->distanceSq;
        }
        ++i;
    }
    mHeapCount = static_cast<uint16_t>(count);
    return best;
}

void ZrCollisionGjk::Polytope::findHorizon(Face* f, int e, const ZrVector3& w) {
    // Entries without initialisers: the walk writes each slot before reading it,
    // and clearing the whole stack on every call costs more than the walk.
    struct Pending {
        Face* face;
        uint8_t edge;
    };
    Pending stack[MAX_HORIZON];
    int depth = 0;
    stack[depth++] = {f->neighbour[e], f->neighbourEdge[e]};
    while (depth > 0) {
        const Pending p = stack[--depth];
        const HorizonEdge top{p.face, p.edge};
        Face* g = top.face;
        if (!g || g->removed) continue;
        const float s = g->normal.dot(w) + g->d;
        const bool sees = g->originBehind ? s >= 0 : s <= 0;
        if (!sees) {
            // A silhouette longer than the list ends the expansion.
            if (mHorizonCount >= MAX_HORIZON) {
                mbOverflow = true;
                return;
            }
            mHorizon[mHorizonCount++] = top;
            continue;
        }
        g->removed = true;
        if (depth + 2 > MAX_HORIZON) {
            mbOverflow = true;
            return;
        }
        const int e2 = (top.edge + 2) % 3, e1 = (top.edge + 1) % 3;
        stack[depth++] = {g->neighbour[e2], g->neighbourEdge[e2]};
        stack[depth++] = {g->neighbour[e1], g->neighbourEdge[e1]};
    }
}

bool ZrCollisionGjk::Polytope::linkDoublePyramid() {
    // The triangle 0-1-2 with the apex 3 on one side and 4 on the other.
    Face* t0 = createFace(0, 1, 3);
    Face* t1 = createFace(1, 2, 3);
    Face* t2 = createFace(2, 0, 3);
    Face* b0 = createFace(1, 0, 4);
    Face* b1 = createFace(2, 1, 4);
    Face* b2 = createFace(0, 2, 4);
    if (!t0 || !t1 || !t2 || !b0 || !b1 || !b2) return false;
    link(t0, 0, b0, 0);
    link(t0, 1, t1, 2);
    link(t0, 2, t2, 1);
    link(t1, 0, b1, 0);
    link(t1, 1, t2, 2);
    link(t2, 0, b2, 0);
    link(b0, 1, b2, 2);
    link(b0, 2, b1, 1);
    link(b1, 2, b2, 1);
    return true;
}

void ZrCollisionGjk::Polytope::link(Face* f, int e, Face* g, int ge) {
    f->neighbour[e] = g;
    f->neighbourEdge[e] = static_cast<uint8_t>(ge);
    g->neighbour[ge] = f;
    g->neighbourEdge[ge] = static_cast<uint8_t>(e);
}

ZrVector3* ZrCollisionGjk::Polytope::addSupportCylinderCylinder(SupportPair<ZrCylinder, ZrCylinder>& pair,
                                                                 const ZrVector3& d) {
    return addSupport(pair, d);
}

bool ZrCollisionGjk::Polytope::buildCylinderCylinder(SupportPair<ZrCylinder, ZrCylinder>& pair,
                                                     const Simplex& simplex) {
    return build(pair, simplex);
}

bool ZrCollisionGjk::Polytope::expandCylinderCylinder(SupportPair<ZrCylinder, ZrCylinder>& pair,
                                                      const Simplex& simplex, Contact* contactA, Contact* contactB) {
    return expand(pair, simplex, contactA, contactB);
}

bool ZrCollisionGjk::hitCylinderCylinder(const ZrCylinder& a, const ZrCylinder& b, Contact* contactA,
                                         Contact* contactB) {
    SupportPair<ZrCylinder, ZrCylinder> pair(&a, &b);
    const ZrVector3 start = (a.p0 + a.p1) * 0.5f - (b.p0 + b.p1) * 0.5f;
    return getPenetration(pair, start, contactA, contactB,
                          [&](Polytope& polytope, const Simplex& simplex, Contact* ca, Contact* cb) {
                              return polytope.expandCylinderCylinder(pair, simplex, ca, cb);
                          });
}

ZrVector3* ZrCollisionGjk::Polytope::addSupportAABBTriangle(AABBTrianglePair& pair, const ZrVector3& d) {
    return addSupport(pair, d);
}

bool ZrCollisionGjk::Polytope::buildAABBTriangle(AABBTrianglePair& pair, const Simplex& simplex) {
    return build(pair, simplex);
}

bool ZrCollisionGjk::Polytope::expandAABBTriangle(AABBTrianglePair& pair, const Simplex& simplex,
                                                  Contact* contactA, Contact* contactB) {
    return expand(pair, simplex, contactA, contactB);
}

bool ZrCollisionGjk::getPenetrationAABBTriangle(const ZrAABB& box, const ZrTriangle& triangle, Contact* contactBox,
                                                Contact* contactTriangle) {
    AABBTrianglePair pair(&box, &triangle);
    ZrVector3 reference;
    ZrCollision::getCircumcenterTriangle(triangle, reference);
    const ZrVector3 start = (box.minpos + box.maxpos) * 0.5f - reference;
    return getPenetration(pair, start, contactBox, contactTriangle,
                          [&](Polytope& polytope, const Simplex& simplex, Contact* ca, Contact* cb) {
                              return polytope.expandAABBTriangle(pair, simplex, ca, cb);
                          });
}
