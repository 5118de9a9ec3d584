// Fog, tone-map, shadow and wind selection of the scene system: each walks one
// group of the last sort (or the wind tree) and either lets the chosen unit
// write its own shader parameters or writes defaults.
//
// Runs on whatever thread draws, after `sScene::move` of the frame, without
// the lock.

#include "engine/render/scene/sScene.h"

#include "engine/app/cUnit.h"
#include "engine/geometry/object/ZrGeomAABB.h"
#include "engine/render/cDraw.h"
#include "engine/render/filter/uToneMapControl.h"
#include "engine/render/grass/uGrassWind.h"
#include "engine/render/light/uFog.h"
#include "engine/render/light/uShadow.h"

#include <algorithm>
#include <cstring>

namespace {

/// The test every selection here starts with: drawable, and drawn in the context's mode.
bool passesCommonTest(const cUnit* unit, const cDraw* context) {
    return sScene::isDrawable(unit) && ((1u << (context->mState.mSceneMode & 31)) & unit->getDrawView()) != 0;
}

bool boxesOverlap(const ZrAABB& a, const ZrAABB& b) {
    return a.minpos.x <= b.maxpos.x && a.minpos.y <= b.maxpos.y && a.minpos.z <= b.maxpos.z &&
           b.minpos.x <= a.maxpos.x && b.minpos.y <= a.maxpos.y && b.minpos.z <= a.maxpos.z;
}

bool windMatches(const uGrassWind* wind, uint32_t kindMask, uint32_t groupMask) {
    return sScene::isDrawable(wind) && (wind->mWindKind & kindMask) != 0 && (wind->mWindGroup & groupMask) != 0;
}

/// The local part of a wind list being built: at most `mCap` winds by priority.
struct WindQuery {
    uint32_t mKindMask;
    uint32_t mGroupMask;
    uint32_t mCap;
    uGrassWind** mpList;
    uint32_t mCount;
};

bool isListed(const WindQuery& q, const uGrassWind* wind) {
    return std::find(q.mpList, q.mpList + q.mCount, wind) != q.mpList + q.mCount;
}

void insertWindAt(WindQuery* q, uint32_t at, uGrassWind* wind) {
    if (at >= q->mCap) return;
    const uint32_t last = std::min(q->mCount, q->mCap - 1);
    for (uint32_t k = last; k > at; --k) q->mpList[k] = q->mpList[k - 1];
    q->mpList[at] = wind;
    if (q->mCount < q->mCap) ++q->mCount;
}

/// The wind tree's callback: ranks one wind by priority word (higher first), equal ones
/// by the serial they attached with.
int sortWindByPriority(void* context, const ZrGeometry*, void* user, void*) {
    auto* q = static_cast<WindQuery*>(context);
    auto* unit = static_cast<cUnit*>(user);
    if (!unit || !unit->isKindOf(&uGrassWind::DTI)) return 0;
    auto* wind = static_cast<uGrassWind*>(unit);
    if (!windMatches(wind, q->mKindMask, q->mGroupMask) || isListed(*q, wind)) return 0;
    const sScene::TreeEntry* mine = wind->getTreeEntry();
    const uint32_t serial = mine ? mine->mSerial : 0;
    uint32_t at = 0;
    for (; at < q->mCount; ++at) {
        uGrassWind* e = q->mpList[at];
        if (e->mPriority > wind->mPriority) continue;
        const sScene::TreeEntry* theirs = e->getTreeEntry();
        if (e->mPriority == wind->mPriority && theirs && theirs->mSerial < serial) continue;
        break;
    }
    insertWindAt(q, at, wind);
    return 0;
}

} // namespace

// --- tone map and fog ----------------------------------------------------------------------

void sScene::applyToneMap(cDraw* context) {
    if (!context) return;
    uToneMapControl* chosen = nullptr;
    const Group g = mGroup[CATEGORY_TONE_MAP];
    for (uint32_t i = g.mFirst; i < g.mFirst + g.mNum; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (!unit || !unit->isKindOf(&uToneMapControl::DTI)) continue;
        if (passesCommonTest(unit, context) && (unit->mDrawMode & context->mState.mBranchKind))
            chosen = static_cast<uToneMapControl*>(unit);
    }
    if (chosen) {
        chosen->applyToneMap(context);
        return;
    }
    static constexpr float kDefault[4] = {0.5f, 2.0f, 1.0f, 1.0f};
    if (float* b = allocParamBlock(context, SLOT_TONE_MAP, 4)) std::memcpy(b, kDefault, sizeof(kDefault));
    // The context keeps its own copy of the first floats of that block.
    context->mViewParam = ZrVector4(kDefault[0], kDefault[1], kDefault[2], kDefault[3]);
    setParamDefault(context, SLOT_TONE_MAP_SWITCH, SLOT_TONE_MAP_SWITCH, SLOT_TONE_MAP_SWITCH);
}

void sScene::applyViewUnit(cDraw* context) { applyToneMap(context); }

void sScene::applyPassUnit(cDraw* context, uint32_t kindMask) {
    if (!context) return;
    uFog* chosen = nullptr;
    const Group g = mGroup[CATEGORY_FOG];
    for (uint32_t i = g.mFirst; i < g.mFirst + g.mNum; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (!unit || !unit->isKindOf(&uFog::DTI)) continue;
        auto* fog = static_cast<uFog*>(unit);
        if (passesCommonTest(fog, context) && (fog->mDrawMode & context->mState.mBranchKind) &&
            (fog->mKindMask & kindMask))
            chosen = fog;
    }
    if (chosen) {
        chosen->applyFog(context);
        return;
    }
    for (uint32_t slot : {1268u, 1275u, 1248u}) setParamDefault(context, slot, slot, slot);
}

// --- shadows ---------------------------------------------------------------------------------

bool sScene::applyShadowByKind(cDraw* context, uint32_t kind) {
    if (!context) return false;
    const Group g = mGroup[CATEGORY_SHADOW];
    for (uint32_t i = g.mFirst; i < g.mFirst + g.mNum; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (!unit || !unit->isKindOf(&uShadow::DTI)) continue;
        auto* shadow = static_cast<uShadow*>(unit);
        if (!passesCommonTest(shadow, context) || shadow->mbBound || shadow->mKind != kind) continue;
        shadow->apply(context, 1, 1);
        return true;
    }
    return false;
}

void sScene::applyShadows(cDraw* context, uint32_t kindMask, uint32_t count0, uint32_t count1,
                          const void* drawable) {
    if (!context) return;
    uShadow* list[2][2] = {};
    uint32_t num[2] = {0, 0};
    const uint32_t cap[2] = {std::min(count0, 2u), std::min(count1, 2u)};
    const Group g = mGroup[CATEGORY_SHADOW];
    for (uint32_t i = g.mFirst; i < g.mFirst + g.mNum; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (!unit || !unit->isKindOf(&uShadow::DTI)) continue;
        auto* shadow = static_cast<uShadow*>(unit);
        const uint32_t kind = shadow->mKind;
        if (kind > 1 || !(kindMask & (1u << kind))) continue;
        if (!passesCommonTest(shadow, context) || shadow->mbBound || !shadow->isReaching(drawable)) continue;
        // Before the first entry of a larger order; equal orders keep walk order.
        uint32_t at = 0;
        while (at < num[kind] && list[kind][at]->mOrder <= shadow->mOrder) ++at;
        if (at >= cap[kind]) continue;
        for (uint32_t k = std::min(num[kind], cap[kind] - 1); k > at; --k) list[kind][k] = list[kind][k - 1];
        list[kind][at] = shadow;
        if (num[kind] < cap[kind]) ++num[kind];
    }
    for (uint32_t s = 0; s < 4; ++s) {
        const uint32_t kind = s / 2, pos = s % 2;
        if (pos < num[kind]) list[kind][pos]->applySlot(context, s);
        else uShadow::clearSlot(context, s);
    }
}

void sScene::clearShadows(cDraw* context) {
    for (uint32_t s = 0; s < 4; ++s) uShadow::clearSlot(context, s);
}

uShadow* sScene::findShadowFor(const uLight* light) {
    if (!light) return nullptr;
    const Group g = mGroup[CATEGORY_SHADOW];
    for (uint32_t i = g.mFirst; i < g.mFirst + g.mNum; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (!unit || !unit->isKindOf(&uShadow::DTI)) continue;
        auto* shadow = static_cast<uShadow*>(unit);
        if (isDrawable(shadow) && shadow->isBoundTo(light)) return shadow;
    }
    return nullptr;
}

bool sScene::hasSeveralShadows() {
    uint32_t count[2] = {0, 0};
    const Group g = mGroup[CATEGORY_SHADOW];
    for (uint32_t i = g.mFirst; i < g.mFirst + g.mNum; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (!unit || !unit->isKindOf(&uShadow::DTI)) continue;
        auto* shadow = static_cast<uShadow*>(unit);
        if (isDrawable(shadow) && !shadow->mbBound && shadow->mKind <= 1) ++count[shadow->mKind];
    }
    return count[1] > count[0] ? count[1] > 1 : count[0] > 1;
}

// --- winds -------------------------------------------------------------------------------------

uint32_t sScene::selectWinds(uint32_t maxCount, const ZrAABB& box, uGrassWind** list, uint32_t kindMask,
                             uint32_t groupMask, bool byClass, uint32_t* dirCount, uint32_t* pointCount) {
    *dirCount = 0;
    *pointCount = 0;
    if (!list) return 0;
    // The lists hold 8: a caller asking for more gets 8.
    maxCount = std::min(maxCount, WIND_MAX);

    uGrassWind* dir[WIND_MAX] = {};
    uint32_t nDir = 0;
    const Group dg = mGroup[CATEGORY_WIND_DIRECTION];
    for (uint32_t i = dg.mFirst; i < dg.mFirst + dg.mNum && nDir < maxCount; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (!unit || !unit->isKindOf(&uGrassWind::DTI)) continue;
        auto* wind = static_cast<uGrassWind*>(unit);
        if (!windMatches(wind, kindMask, groupMask)) continue;
        const bool directional = byClass ? wind->isKindOf(&uGrassWindDirection::DTI)
                                         : wind->mWindKind == uGrassWind::KIND_DIRECTION;
        if (directional) dir[nDir++] = wind;
    }

    uGrassWind* local[WIND_MAX + 1] = {};
    WindQuery q{kindMask, groupMask, maxCount - nDir, local, 0};
    if (mUseBVH && mpWindTree) {
        ZrGeomAABB shape(box);
        shape.setMargin(QUERY_MARGIN);
        mpWindTree->query(&shape, &q, &sortWindByPriority, nullptr, false, -1);
    } else {
        const Group lg = mGroup[CATEGORY_LOCAL_WIND];
        for (uint32_t i = lg.mFirst; i < lg.mFirst + lg.mNum; ++i) {
            cUnit* unit = mpPool[i].mpUnit;
            if (!unit || !unit->isKindOf(&uGrassWind::DTI)) continue;
            auto* wind = static_cast<uGrassWind*>(unit);
            ZrAABB b;
            wind->getBox(&b);
            if (!windMatches(wind, kindMask, groupMask) || !boxesOverlap(b, box) || isListed(q, wind)) continue;
            uint32_t at = 0;
            while (at < q.mCount && local[at]->mPriority >= wind->mPriority) ++at;
            insertWindAt(&q, at, wind);
        }
    }

    // Directional winds first, point winds next in their order, the others from the end.
    uint32_t total = nDir + q.mCount;
    std::copy(dir, dir + nDir, list);
    uint32_t front = nDir, back = total;
    for (uint32_t k = 0; k < q.mCount; ++k) {
        uGrassWind* w = local[k];
        const bool point = byClass ? w->isKindOf(&uGrassWindPoint::DTI) : w->mWindKind == uGrassWind::KIND_POINT;
        if (point) list[front++] = w;
        else list[--back] = w;
    }
    *dirCount = nDir;
    *pointCount = front - nDir;
    return total;
}

uint32_t sScene::collectWinds(uint32_t maxCount, const ZrAABB& box, uGrassWind** list, uint32_t kindMask,
                              uint32_t groupMask) {
    uint32_t nDir = 0, nPoint = 0;
    return selectWinds(maxCount, box, list, kindMask, groupMask, true, &nDir, &nPoint);
}

void sScene::applyWind(cDraw* context, uint32_t maxCount, const ZrAABB& box, uint32_t kindMask, uint32_t groupMask,
                       float freqScale, float dirScale, float localScale) {
    if (!context) return;
    if (maxCount == 0 || kindMask == 0 || groupMask == 0) {
        setParamDefault(context, SLOT_WIND_SWITCH, 1193, 0xFD9F64A9u);
        return;
    }
    uGrassWind* list[WIND_MAX] = {};
    uint32_t nDir = 0, nPoint = 0;
    const uint32_t nAll = selectWinds(maxCount, box, list, kindMask, groupMask, false, &nDir, &nPoint);
    const uint32_t nDirPoint = nDir + nPoint;

    if (float* b = allocParamBlock(context, SLOT_WIND_BLOCK, WIND_FLOATS)) {
        std::memset(b, 0, WIND_FLOATS * 4);
        b[0] = float(nDir);
        b[1] = float(nDirPoint);
        b[2] = float(nAll);
        float* a = b + 4;
        float* s0 = a + 4 * WIND_MAX;
        float* s1 = s0 + 4 * WIND_MAX;
        for (uint32_t j = 0; j < nAll; ++j) {
            uGrassWind* w = list[j];
            a[4 * j + 0] = w->mAmplification * (j < nDir ? dirScale : localScale);
            a[4 * j + 1] = w->mFrequency * freqScale;
            a[4 * j + 2] = w->mElapsedPhase;
            a[4 * j + 3] = 0.0f;
            ZrVector4 v;
            w->getShape0(&v);
            std::memcpy(s0 + 4 * j, &v, 16);
            w->getShape1(&v);
            std::memcpy(s1 + 4 * j, &v, 16);
        }
    }

    const bool uber = int64_t(nAll) > int64_t(mUberWindThreshold);
    const auto kindSwitch = [&](uint32_t slot, uint32_t onFrom, uint32_t onKey, bool present, uint32_t offKey) {
        if (uber || present) setParamDefault(context, slot, onFrom, onKey);
        else setParamDefault(context, slot, slot, offKey);
    };
    kindSwitch(SLOT_WIND_DIRECTION, 1185, 0x007D84A1u, nDir != 0, 0x4A4);
    kindSwitch(SLOT_WIND_POINT, 1186, 0x3E6484A2u, nDirPoint != nDir, 0x4A5);
    kindSwitch(SLOT_WIND_LINE, 1187, 0x820A24A3u, nAll != nDirPoint, 0x4A6);
    setParamDefault(context, SLOT_WIND_SWITCH, SLOT_WIND_SWITCH, SLOT_WIND_SWITCH);
}
