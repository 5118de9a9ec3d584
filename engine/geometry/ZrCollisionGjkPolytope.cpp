// The expanding polytope and the cylinder pair test built on it.

#include "engine/core/ZrAllocator.h"
#include "engine/geometry/ZrCollisionGjk.h"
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
    const ZrVector3* p[4] = {&p0, &p1, &p2, &p3};
    static constexpr int FACES[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
    for (const auto& f : FACES) {
        const ZrVector3& a = *p[f[0]];
        const ZrVector3 n = (*p[f[1]] - a).cross(*p[f[2]] - a).normalized();
        const float origin = -n.dot(a);
        const float corner = n.dot(*p[f[3]] - a);
        if (!(origin * corner > 0)) return false;
    }
    return true;
}

int ZrCollisionGjk::Polytope::findNearestFace(int) {
    // Removed faces leave the heap; the last entry takes the slot and is looked at next.
    for (int i = 0; i < mHeapCount;) {
        Face* f = mHeap[i];
        if (!f->removed) {
            ++i;
            continue;
        }
        if (mRemovedCount < MAX_FACES) mRemoved[mRemovedCount++] = f;
        mHeap[i] = mHeap[--mHeapCount];
    }
    int best = 0;
    for (int i = 1; i < mHeapCount; ++i)
        if (mHeap[i]->distanceSq < mHeap[best]->distanceSq) best = i;
    return best;
}

void ZrCollisionGjk::Polytope::findHorizon(Face* f, int e, const ZrVector3& w) {
    HorizonEdge stack[MAX_HORIZON];
    int depth = 0;
    stack[depth++] = {f->neighbour[e], f->neighbourEdge[e]};
    while (depth > 0) {
        const HorizonEdge top = stack[--depth];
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

void ZrCollisionGjk::Polytope::link(Face* f, int e, Face* g, int ge) {
    f->neighbour[e] = g;
    f->neighbourEdge[e] = static_cast<uint8_t>(ge);
    g->neighbour[ge] = f;
    g->neighbourEdge[ge] = static_cast<uint8_t>(e);
}

template <typename Pair>
ZrVector3* ZrCollisionGjk::Polytope::addSupport(Pair& pair, const ZrVector3& d) {
    pair.getSupport(d);
    addVertex(pair.mSupportA - pair.mSupportB + d * GJK_MARGIN, pair.mSupportA, pair.mSupportB);
    return &mpW[mVertexCount - 1];
}

template <typename Pair>
bool ZrCollisionGjk::Polytope::build(Pair& pair, const Simplex& simplex) {
    mVertexCount = 0;
    mFaceSlotsUsed = 0;
    mHeapCount = 0;
    mRemovedCount = 0;
    mHorizonCount = 0;
    mbOverflow = false;
    auto copyVertex = [&](int k) { addVertex(simplex.mW[k], simplex.mP[k], simplex.mQ[k]); };
    switch (simplex.mCount) {
        case 2: {
            const ZrVector3 a = (simplex.mW[1] - simplex.mW[0]).normalized();
            const float ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
            ZrVector3 e;
            if (ay > ax)
                e = az > ax ? ZrCollision::AXIS_X : ZrCollision::AXIS_Z;
            else
                e = az > ay ? ZrCollision::AXIS_Y : ZrCollision::AXIS_Z;
            const ZrVector3 d1 = a.cross(e);
            const double angle = 1.0471975803375244;
            const ZrQuaternion r(float(a.x * std::sin(angle)), float(a.y * std::sin(angle)),
                                 float(a.z * std::sin(angle)), float(std::cos(angle)));
            const ZrVector3 d2 = r.rotate(d1), d3 = r.rotate(d2);
            addSupport(pair, d1);
            addSupport(pair, d2);
            addSupport(pair, d3);
            if (containsOrigin(mpW[0], mpW[1], mpW[2], simplex.mW[0]))
                copyVertex(0);
            else if (containsOrigin(mpW[0], mpW[1], mpW[2], simplex.mW[1]))
                copyVertex(1);
            else
                return false;
            break;
        }
        case 3: {
            for (int k = 0; k < 3; ++k) copyVertex(k);
            ZrVector3 n = (mpW[1] - mpW[0]).cross(mpW[2] - mpW[0]).normalized();
            if (!(-n.dot(mpW[0]) > 0)) n = -n;
            pair.getSupport(n);
            const ZrVector3 w = pair.mSupportA - pair.mSupportB + n * GJK_MARGIN;
            if (!containsOrigin(mpW[0], mpW[1], mpW[2], w)) return false;
            addVertex(w, pair.mSupportA, pair.mSupportB);
            break;
        }
        case 4:
            for (int k = 0; k < 4; ++k) copyVertex(k);
            if (!containsOrigin(mpW[0], mpW[1], mpW[2], mpW[3])) return false;
            break;
        default: return false;
    }
    Face* f012 = createFace(0, 1, 2);
    Face* f031 = createFace(0, 3, 1);
    Face* f023 = createFace(0, 2, 3);
    Face* f132 = createFace(1, 3, 2);
    if (!f012 || !f031 || !f023 || !f132) return false;
    link(f012, 0, f031, 2);
    link(f012, 1, f132, 2);
    link(f012, 2, f023, 0);
    link(f031, 0, f023, 2);
    link(f031, 1, f132, 0);
    link(f023, 1, f132, 1);
    return true;
}

template <typename Pair>
bool ZrCollisionGjk::Polytope::expand(Pair& pair, const Simplex& simplex, Contact* contactA, Contact* contactB) {
    if (!mpW && !allocate()) return false;
    if (!build(pair, simplex)) return false;
    ZrVector3 prev(ZrCollision::NO_CROSSING, ZrCollision::NO_CROSSING, ZrCollision::NO_CROSSING);
    int k = 0;
    bool converged = false;
    for (int step = 0; step < MAX_STEPS && mHeapCount > 0; ++step) {
        k = findNearestFace();
        if (mHeapCount == 0) break;
        Face* f = mHeap[k];
        const ZrVector3 d = f->d > 0 ? -f->normal : f->normal;
        pair.getSupport(d);
        const ZrVector3 w = xyz(pair.mSupportA - pair.mSupportB + d * GJK_MARGIN);
        const ZrVector3 change = w - prev;
        if (std::fabs(change.x) <= EPSILON && std::fabs(change.y) <= EPSILON && std::fabs(change.z) <= EPSILON) {
            converged = true;
            break;
        }
        prev = w;
        if (mTolerance > w.dot(d) - f->nearest.length()) {
            converged = true;
            break;
        }
        mHeap[k] = mHeap[--mHeapCount];
        f->removed = true;
        if (mRemovedCount < MAX_FACES) mRemoved[mRemovedCount++] = f;
        if (mVertexCount >= MAX_VERTICES) return false;
        const int n = mVertexCount;
        addVertex(w, pair.mSupportA, pair.mSupportB);
        mHorizonCount = 0;
        for (int e = 0; e < 3 && !mbOverflow; ++e) findHorizon(f, e, w);
        if (mbOverflow || mHorizonCount == 0) break;
        Face* first = nullptr;
        Face* previous = nullptr;
        bool created = true;
        for (int h = 0; h < mHorizonCount; ++h) {
            Face* g = mHorizon[h].face;
            const int e = mHorizon[h].edge;
            Face* nf = createFace(g->vertex[(e + 1) % 3], g->vertex[e], n);
            if (!nf) {
                created = false;
                break;
            }
            link(g, e, nf, 0);
            if (previous) link(nf, 2, previous, 1);
            if (!first) first = nf;
            previous = nf;
        }
        if (!created) break;
        link(previous, 1, first, 2);
    }
    // Only a converged expansion has a face to report: after any other stop
    // the slot may hold an unrelated or dropped face.
    if (!converged) return false;
    const Face* f = mHeap[k];
    if (!f) return false;
    const int a = f->vertex[0], b = f->vertex[1], c = f->vertex[2];
    const ZrVector3 e1 = mpW[b] - mpW[a], e2 = mpW[c] - mpW[a], q = f->nearest - mpW[a];
    const ZrVector3 n2 = f->normal.cross(e2), n1 = f->normal.cross(e1);
    const float den1 = n2.dot(e1), den2 = n1.dot(e2);
    if (std::fabs(den1) < EPSILON || std::fabs(den2) < EPSILON) return false;
    const float l1 = n2.dot(q) / den1, l2 = n1.dot(q) / den2;
    const ZrVector3 pa = mpP[a] + (mpP[b] - mpP[a]) * l1 + (mpP[c] - mpP[a]) * l2;
    const ZrVector3 pb = mpQ[a] + (mpQ[b] - mpQ[a]) * l1 + (mpQ[c] - mpQ[a]) * l2;
    const ZrVector3 m = (pb - pa).normalized();
    const float depth = (pb - pa).length();
    ZrCollision::writeContact(contactA, pa, -m, -depth, 0, true);
    ZrCollision::writeContact(contactB, pb, m, -depth, 0, true);
    return true;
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

template <typename Pair, typename Expand>
bool ZrCollisionGjk::getPenetration(Pair& pair, const ZrVector3& start, Contact* contactA, Contact* contactB,
                                    Expand expand) {
    Simplex& simplex = mSimplex;
    simplex.reset();
    ZrVector3 v = xyz(start);
    ZrVector3 u = v.normalized();
    // The Minkowski point along -u: A's support along -u less B's along u, less the margin.
    auto query = [&] {
        pair.getSupport(-u);
        return xyz(pair.mSupportA - pair.mSupportB - u * GJK_MARGIN);
    };
    ZrVector3 w = query();
    for (uint32_t i = 0; i < mIterationLimit; ++i) {
        if (1e-4f * v.lengthSq() >= v.lengthSq() - v.dot(w)) {
            if (i == 0) (void)simplex.add(w, pair.mSupportA, pair.mSupportB);
            break;
        }
        if (!simplex.add(w, pair.mSupportA, pair.mSupportB)) break;
        if (!simplex.closest(v)) return false;
        if (mEps > v.lengthSq()) break;
        u = v.normalized();
        w = query();
    }
    if (mEps > v.lengthSq()) {
        if (!contactA && !contactB) return true;
        Polytope polytope;
        polytope.mTolerance = mPolytopeTolerance;
        Contact la, lb;
        const bool hit = expand(polytope, simplex, &la, &lb);
        if (contactA) *contactA = la;
        if (contactB) *contactB = lb;
        return hit;
    }
    if (!contactA && !contactB) return false;
    ZrVector3 pa, pb, ab, ba;
    simplex.getClosestPoints(pa, pb, ab, ba, ZrVector3(), ZrVector3());
    const float dist = ab.length();
    ZrCollision::writeContact(contactA, pa, ab.normalized(), dist, 0, false);
    ZrCollision::writeContact(contactB, pb, ba.normalized(), dist, 0, false);
    return false;
}

bool ZrCollisionGjk::hitCylinderCylinder(const ZrCylinder& a, const ZrCylinder& b, Contact* contactA,
                                         Contact* contactB) {
    SupportPair<ZrCylinder, ZrCylinder> pair(&a, &b);
    const ZrVector3 start = (a.p0 + a.p1) * 0.5f - (b.p0 + b.p1) * 0.5f;
    return getPenetration(pair, start, contactA, contactB,
                          [&](Polytope& poly, const Simplex& simplex, Contact* ca, Contact* cb) {
                              return poly.expandCylinderCylinder(pair, simplex, ca, cb);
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
                          [&](Polytope& poly, const Simplex& simplex, Contact* ca, Contact* cb) {
                              return poly.expandAABBTriangle(pair, simplex, ca, cb);
                          });
}

bool ZrCollisionGjk::Polytope::expandConvex(ConvexPair& pair, const Simplex& simplex, Contact* contactA,
                                            Contact* contactB) {
    return expand(pair, simplex, contactA, contactB);
}

bool ZrCollisionGjk::getPenetrationConvex(ConvexPair& pair, const ZrVector3& start, Contact* contactA,
                                          Contact* contactB) {
    return getPenetration(pair, start, contactA, contactB,
                          [&](Polytope& poly, const Simplex& simplex, Contact* ca, Contact* cb) {
                              if (poly.expandConvex(pair, simplex, ca, cb)) return true;
                              // Within the margin without a polytope (one vertex, a flat start, the
                              // vertex limit): the pair touches all the same, as the test without
                              // records says; the simplex's closest points stand in.
                              ZrVector3 pa, pb, ab, ba;
                              simplex.getClosestPoints(pa, pb, ab, ba, ZrVector3(), ZrVector3());
                              const float dist = ab.length();
                              ZrCollision::writeContact(ca, pa, ab.normalized(), dist, 0, true);
                              ZrCollision::writeContact(cb, pb, ba.normalized(), dist, 0, true);
                              return true;
                          });
}
