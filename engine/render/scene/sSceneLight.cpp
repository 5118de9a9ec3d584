// Light selection of the scene system: which lights reach a drawable, in which
// order they fill the light slots of its draw, the light-group parameter and
// the approximate (spherical-harmonic) lighting with the ambient light.
//
// Runs on whatever thread draws, after `sScene::move` of the frame: nothing
// here locks or takes heap memory (the light list is a local array of 9,
// parameter blocks come from the draw context's command memory).

#include "engine/render/scene/sScene.h"

#include "engine/app/cUnit.h"
#include "engine/geometry/ZrCollision.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "engine/render/cDraw.h"
#include "engine/render/light/uLight.h"
#include "engine/render/light/uShadow.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/sShader2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kLightBlockFloats = sScene::LIGHT_SLOT_NUM * sScene::LIGHT_SLOT_FLOATS;
constexpr uint32_t kTargetSetSecondBlock = 0x4000;

uint32_t modeBitOf(uint32_t sceneMode) { return 1u << (sceneMode & 31); }

/// The group, mode and drawable tests every light selection starts with.
bool passesLightTests(const uLight* light, uint32_t modeBit, uint32_t groupMask) {
    return (groupMask & light->mLightGroup) != 0 && (modeBit & light->getDrawView()) != 0 &&
           sScene::isDrawable(light);
}

/// The priority lights are ranked by: bits 17-31 of the flag word.
uint32_t rankOf(const uLight* light) { return light->mLightFlag >> uLight::PRIORITY_SHIFT; }

/// The tie key among equal priorities: local lights after global ones, then the pool
/// serial (the order the lights attached in).
uint64_t tieKeyOf(const uLight* light) {
    return uint64_t((light->mLightFlag & uLight::FLAG_LOCAL) ? 1 : 0) << 32 | light->mTreeEntry.mSerial;
}

/// Inserts `light` at `at` of a list of `*count` lights of at most `maxCount`: the ones
/// from there move one place back and the last falls off a full list.
void insertAt(uLight** list, uint32_t* count, uint32_t maxCount, uint32_t at, uLight* light) {
    if (at >= maxCount) return;
    const uint32_t last = std::min(*count, maxCount - 1);
    for (uint32_t k = last; k > at; --k) list[k] = list[k - 1];
    list[at] = light;
    if (*count < maxCount) ++*count;
}

struct LightQuery {
    uint32_t mModeBit;
    uint32_t mGroupMask;
    uint32_t mMaxCount;
    uLight** mpList;
    uint32_t mCount;
    ZrSphere mSphere;
};

/// The light tree's callback of `collectLights`: ranks one candidate into the list.
int sortLightByPriority(void* context, const ZrGeometry*, void* user, void*) {
    auto* q = static_cast<LightQuery*>(context);
    auto* unit = static_cast<cUnit*>(user);
    if (!unit || !unit->isKindOf(&uLight::DTI)) return 0;
    auto* light = static_cast<uLight*>(unit);
    if (!passesLightTests(light, q->mModeBit, q->mGroupMask) || light->mTechnique == 0) return 0;
    if (!ZrCollision::isHitSphereSphere(light->mBoundingSphere, q->mSphere)) return 0;
    const uint32_t rank = rankOf(light);
    const uint64_t tie = tieKeyOf(light);
    uint32_t at = 0;
    for (; at < q->mCount; ++at) {
        const uLight* e = q->mpList[at];
        if (rankOf(e) > rank) continue;
        if (rankOf(e) == rank && tieKeyOf(e) < tie) continue;
        break;
    }
    insertAt(q->mpList, &q->mCount, q->mMaxCount, at, light);
    return 0;
}

struct AccumulateQuery {
    uint32_t mModeBit;
    uint32_t mGroupMask;
    cDraw* mpContext;
    ZrSphere mSphere;
    float* mpSum;
    bool mHas;
};

/// Adds the approximate contribution of `light` to the sum when it gives one.
void addContribution(AccumulateQuery* q, uLight* light) {
    float contribution[36] = {};
    if (!light->getApproximateLight(q->mpContext, q->mSphere, contribution)) return;
    if (!q->mHas) {
        std::memcpy(q->mpSum, contribution, sizeof(contribution));
    } else {
        for (uint32_t k = 0; k < 36; ++k) q->mpSum[k] += contribution[k];
    }
    q->mHas = true;
}

/// The light tree's callback of `applyApproximateLighting`.
int accumulateLight(void* context, const ZrGeometry*, void* user, void*) {
    auto* q = static_cast<AccumulateQuery*>(context);
    auto* unit = static_cast<cUnit*>(user);
    if (!unit || !unit->isKindOf(&uLight::DTI)) return 0;
    auto* light = static_cast<uLight*>(unit);
    if (!passesLightTests(light, q->mModeBit, q->mGroupMask) || !(light->mLightFlag & uLight::FLAG_APPROXIMATE))
        return 0;
    if (!ZrCollision::isHitSphereSphere(light->mBoundingSphere, q->mSphere)) return 0;
    addContribution(q, light);
    return 0;
}

// Light classes of the light-loop ranges, by technique key.
constexpr uint32_t kClass0[] = {0x4A0FB545, 0x56272542, 0x705CE543, 0x7253C544};
constexpr uint32_t kClass1[] = {0xC1293546, 0xCCE50547, 0xF6B65548, 0xCEEA2549,
                                0xBDE3454A, 0xFCDE254B, 0x56A6454C, 0x6EEF254D};
constexpr uint32_t kClass2[] = {0xAFB7854E, 0x5334954F, 0x6967C550, 0x513BB551,
                                0x2232D552, 0x32CDF553, 0x98B59554, 0xA0FCF555};
constexpr uint32_t kClass3[] = {0x50219556};
constexpr uint32_t kClass4[] = {0x2C113557, 0x233A3558, 0x19696559, 0x2135155A};

template <size_t N>
bool inClass(const uint32_t (&keys)[N], uint32_t key) {
    return std::find(keys, keys + N, key) != keys + N;
}

} // namespace

int32_t sScene::getLightClass(uint32_t key) {
    if (inClass(kClass0, key)) return 0;
    if (inClass(kClass1, key)) return 1;
    if (inClass(kClass2, key)) return 2;
    if (inClass(kClass3, key)) return 3;
    if (inClass(kClass4, key)) return 4;
    return -1;
}

uint32_t sScene::collectLights(uLight** list, uint32_t sceneMode, uint32_t groupMask, uint32_t maxCount,
                               const ZrSphere& sphere) {
    if (!list) return 0;
    // The slot tables have 8 entries: a caller asking for more gets 8.
    maxCount = std::min(maxCount, LIGHT_SLOT_NUM);
    const uint32_t modeBit = modeBitOf(sceneMode);
    uint32_t j = 0;

    // Global lights, in pool order, without a bounds test.
    const Group globals = mGroup[CATEGORY_GLOBAL_LIGHT];
    for (uint32_t i = globals.mFirst; i < globals.mFirst + globals.mNum && j < maxCount; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (!unit || !unit->isKindOf(&uLight::DTI)) continue;
        auto* light = static_cast<uLight*>(unit);
        if (passesLightTests(light, modeBit, groupMask) && light->mTechnique != 0) list[j++] = light;
    }

    if (mUseBVH && mpLightTree) {
        ZrGeomSphere shape;
        shape.mSphere = sphere;
        shape.setMargin(QUERY_MARGIN);
        LightQuery q{modeBit, groupMask, maxCount, list, j, sphere};
        mpLightTree->query(&shape, &q, &sortLightByPriority, nullptr, false, -1);
        return q.mCount;
    }

    // Brute force over the local lights: pool order is priority order, then serial order,
    // so inserting before the first strictly lower priority keeps the tree's order.
    const Group locals = mGroup[CATEGORY_LOCAL_LIGHT];
    for (uint32_t i = locals.mFirst; i < locals.mFirst + locals.mNum; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (!unit || !unit->isKindOf(&uLight::DTI)) continue;
        auto* light = static_cast<uLight*>(unit);
        if (!passesLightTests(light, modeBit, groupMask) || light->mTechnique == 0) continue;
        if (!ZrCollision::isHitSphereSphere(light->mBoundingSphere, sphere)) continue;
        const uint32_t rank = rankOf(light);
        uint32_t at = 0;
        while (at < j && rankOf(list[at]) >= rank) ++at;
        insertAt(list, &j, maxCount, at, light);
    }
    return j;
}

void sScene::applyLighting(cDraw* context, uint32_t groupMask, uint32_t maxCount, const ZrSphere& sphere) {
    if (!context) return;
    uLight* list[LIGHT_SLOT_NUM + 1] = {};
    const uint32_t n = collectLights(list, context->mState.mSceneMode, groupMask, maxCount, sphere);

    // Order by technique (the full and approximate technique indices in use), shadowed
    // lights before shadowless ones; a stable selection so equal keys keep their order.
    uint32_t key[LIGHT_SLOT_NUM + 1] = {};
    for (uint32_t i = 0; i < n; ++i) {
        const uLight* l = list[i];
        const uint32_t full = l->mTechnique;
        uint32_t approx = 0;
        if (mUseApproximateLighting) approx = (l->mLightFlag & uLight::FLAG_FULL_TECHNIQUE) ? full : l->mApproxTechnique;
        key[i] = ((full & 0xFFF) + (approx & 0xFFF)) << 16 | (l->mpShadow ? l->mpShadow->getSlotNo() : 0x1000u);
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        uint32_t m = i;
        for (uint32_t k = i + 1; k < n; ++k)
            if (key[k] < key[m]) m = k;
        uLight* light = list[m];
        const uint32_t lightKey = key[m];
        for (uint32_t k = m; k > i; --k) {
            list[k] = list[k - 1];
            key[k] = key[k - 1];
        }
        list[i] = light;
        key[i] = lightKey;
    }

    const nDraw::Scene* target = context->mState.mpTargetSet;
    const bool secondBlock = !mForcedForwardRendering && target && (target->mFlags & kTargetSetSecondBlock);

    float* block = allocParamBlock(context, SLOT_LIGHT_BLOCK, kLightBlockFloats);
    float* block2 = secondBlock ? allocParamBlock(context, SLOT_LIGHT_BLOCK2, kLightBlockFloats) : nullptr;

    for (uint32_t i = 0; i < n; ++i) {
        uLight* light = list[i];
        if (mUseBruteForceLighting) {
            const uint32_t saved = light->mLightFlag & uLight::FLAG_FULL_TECHNIQUE;
            light->mLightFlag &= ~uLight::FLAG_FULL_TECHNIQUE;
            light->applyLightSlot(context, i, true);
            light->mLightFlag = (light->mLightFlag & ~uLight::FLAG_FULL_TECHNIQUE) | saved;
        } else {
            light->applyLightSlot(context, i, mUseApproximateLighting);
        }
        // The light wrote its slot into its own block of each parameter: take slot i over.
        const auto copySlot = [&](uint32_t param, float* into) {
            const cDraw::Param* p = context->getParam(param);
            const auto* from = p ? reinterpret_cast<const float*>(p->mValue & ~uintptr_t(15)) : nullptr;
            if (!into || !from || from == into || p->mValue < 16) return;
            std::memcpy(into + LIGHT_SLOT_FLOATS * i, from + LIGHT_SLOT_FLOATS * i, LIGHT_SLOT_FLOATS * 4);
        };
        copySlot(SLOT_LIGHT_BLOCK, block);
        if (secondBlock) copySlot(SLOT_LIGHT_BLOCK2, block2);
    }

    const uint32_t key537 = context->mpParamDefault && SLOT_LIGHT_BLOCK < context->mParamNum
                                ? context->mpParamDefault[SLOT_LIGHT_BLOCK].mKey
                                : 0;
    if (block) setParamIfChanged(context, SLOT_LIGHT_BLOCK, reinterpret_cast<uintptr_t>(block), key537);
    else setParamDefault(context, SLOT_LIGHT_BLOCK, SLOT_LIGHT_BLOCK, key537);
    if (block2) {
        const uint32_t key538 = context->mpParamDefault && SLOT_LIGHT_BLOCK2 < context->mParamNum
                                    ? context->mpParamDefault[SLOT_LIGHT_BLOCK2].mKey
                                    : 0;
        setParamIfChanged(context, SLOT_LIGHT_BLOCK2, reinterpret_cast<uintptr_t>(block2), key538);
    }

    const sShader2* shaders = sShader2::getInstance();
    if (mUseBruteForceLighting || (shaders && shaders->mUseReferenceShader)) {
        // Light-loop ranges: first and last slot of each light class, (8, 0) for none.
        uint32_t range[10];
        for (uint32_t c = 0; c < 5; ++c) {
            range[2 * c] = 8;
            range[2 * c + 1] = 0;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const uLight* l = list[i];
            const bool approx = mUseApproximateLighting && !(l->mLightFlag & uLight::FLAG_FULL_TECHNIQUE);
            const int32_t c = getLightClass(approx ? l->mApproxTechnique : l->mTechnique);
            if (c < 0) continue;
            range[2 * c] = std::min(range[2 * c], i);
            range[2 * c + 1] = i;
        }
        if (float* r = allocParamBlock(context, SLOT_LIGHT_RANGES, 10)) std::memcpy(r, range, sizeof(range));
    }

    for (uint32_t s = n; s < LIGHT_SLOT_NUM; ++s) {
        const auto toDefault = [&](uint32_t slot) {
            if (context->mpParamDefault && slot < context->mParamNum)
                setParamIfChanged(context, slot, context->mpParamDefault[slot].mValue, context->mpParamDefault[slot].mKey);
        };
        toDefault(SLOT_LIGHT_TEX_A + s);
        setParamIfChanged(context, SLOT_LIGHT_TEX_B + s, 0, 0);
        setParamIfChanged(context, SLOT_LIGHT_TEX_C + s, 0, 0);
        toDefault(SLOT_LIGHT_TEX_D + s);
    }

    setLightGroupParam(context, groupMask);
}

void sScene::setLightGroupParam(cDraw* context, uint32_t groupMask) {
    const cDraw::Param* p = context ? context->getParam(SLOT_LIGHT_GROUP) : nullptr;
    if (!p) return;
    uint32_t current = 0;
    if (p->mValue >= 16) current = uint32_t(reinterpret_cast<const float*>(p->mValue & ~uintptr_t(15))[0] * 255.0f);
    const uint32_t wanted = groupMask & 0xFF;
    if (current == wanted) return;
    if (float* block = allocParamBlock(context, SLOT_LIGHT_GROUP, 1)) block[0] = float(wanted) / 255.0f;
}

void sScene::applyApproximateLighting(cDraw* context, uint32_t groupMask, uint32_t flags, const ZrSphere& sphere) {
    if (!context) return;
    const uint32_t modeBit = modeBitOf(context->mState.mSceneMode);
    // The factors of category 2: no unit reports that category, so they stay 0.
    const float factorA = 0.0f, factorB = 0.0f;

    float sum[36] = {};
    AccumulateQuery q{modeBit, groupMask, context, sphere, sum, false};
    if (flags & 1) {
        const Group globals = mGroup[CATEGORY_GLOBAL_LIGHT];
        for (uint32_t i = globals.mFirst; i < globals.mFirst + globals.mNum; ++i) {
            cUnit* unit = mpPool[i].mpUnit;
            if (!unit || !unit->isKindOf(&uLight::DTI)) continue;
            auto* light = static_cast<uLight*>(unit);
            if (passesLightTests(light, modeBit, groupMask) && (light->mLightFlag & uLight::FLAG_APPROXIMATE))
                addContribution(&q, light);
        }
        if (mUseBVH && mpLightTree) {
            ZrGeomSphere shape;
            shape.mSphere = sphere;
            shape.setMargin(QUERY_MARGIN);
            mpLightTree->query(&shape, &q, &accumulateLight, nullptr, false, -1);
        } else {
            const Group locals = mGroup[CATEGORY_LOCAL_LIGHT];
            for (uint32_t i = locals.mFirst; i < locals.mFirst + locals.mNum; ++i)
                accumulateLight(&q, nullptr, mpPool[i].mpUnit, nullptr);
        }

        // Shadow lights: the strongest shadow at the drawable's centre.
        float shadowAmount = 0.0f;
        const Group shadows = mGroup[CATEGORY_SHADOW_LIGHT];
        for (uint32_t i = shadows.mFirst; i < shadows.mFirst + shadows.mNum; ++i) {
            cUnit* unit = mpPool[i].mpUnit;
            if (!unit || !unit->isKindOf(&uShadowLight::DTI)) continue;
            auto* sl = static_cast<uShadowLight*>(unit);
            if (!(groupMask & sl->mLightGroup) || !(modeBit & sl->getDrawView()) || !isDrawable(sl)) continue;
            shadowAmount = std::max(shadowAmount, sl->getShadowAmount(ZrVector4(sphere.x, sphere.y, sphere.z, 0.0f)));
        }
        if (float* b = allocParamBlock(context, SLOT_SHADOW_AMOUNT, 1)) b[0] = 1.0f - shadowAmount;
    }
    const bool has = q.mHas;

    if (has) setParamDefault(context, SLOT_APPROX_SWITCH, SLOT_APPROX_SWITCH, 0x51C);
    else setParamDefault(context, SLOT_APPROX_SWITCH, SLOT_APPROX_SWITCH_OFF, 0xBEAAB51Du);

    // The ambient light: the first drawable one of the groups and mode.
    float color[3] = {0, 0, 0};
    float valueA = 1.0f, valueB = 1.0f;
    nDraw::Texture* envTexture = nullptr;
    const Group ambients = mGroup[CATEGORY_AMBIENT];
    for (uint32_t i = ambients.mFirst; i < ambients.mFirst + ambients.mNum; ++i) {
        cUnit* unit = mpPool[i].mpUnit;
        if (!unit || !unit->isKindOf(&uAmbientLight::DTI)) continue;
        auto* a = static_cast<uAmbientLight*>(unit);
        if (!passesLightTests(a, modeBit, groupMask)) continue;
        std::memcpy(color, a->mAmbientColor, sizeof(color));
        valueA = a->mAmbientValue[0];
        valueB = a->mAmbientValue[1];
        envTexture = a->mpEnvTexture;
        break;
    }

    if (flags & 4) {
        nDraw::Texture* t = envTexture ? envTexture : mpEnvCubeTexture;
        // Textures carry no sampler bits of their own yet: the key is the cube's tag alone.
        setParamIfChanged(context, SLOT_ENV_CUBE, reinterpret_cast<uintptr_t>(t), 0xF1D7E000u);
    } else {
        setParamIfChanged(context, SLOT_ENV_CUBE, 0, 0);
    }

    float* b = allocParamBlock(context, SLOT_AMBIENT, AMBIENT_FLOATS);
    if (!b) return;
    b[0] = color[0];
    b[1] = color[1];
    b[2] = color[2];
    b[3] = valueA;
    b[4] = valueB;
    b[5] = factorA;
    b[6] = factorB;
    b[7] = mDiffuseLuminanceThreshold;

    // Coefficients 0-8 of each channel: the sum, or the ambient colour alone in L0.
    float L[3][9] = {};
    for (uint32_t ch = 0; ch < 3; ++ch) {
        if (has) {
            for (uint32_t k = 0; k < 9; ++k) L[ch][k] = sum[ch * 12 + k];
        } else {
            L[ch][0] = color[ch];
        }
    }
    const float pi = 3.14159265358979f;
    const float c0 = 1.0f / (2.0f * std::sqrt(pi));
    const float c1 = std::sqrt(3.0f) / (3.0f * std::sqrt(pi));
    const float c2 = std::sqrt(15.0f) / (8.0f * std::sqrt(pi));
    const float c3 = std::sqrt(5.0f) / (16.0f * std::sqrt(pi));
    const float c4 = c2 / 2.0f;
    float* r = b + 8;
    for (uint32_t ch = 0; ch < 3; ++ch, r += 4) {
        r[0] = -c1 * L[ch][3];
        r[1] = -c1 * L[ch][1];
        r[2] = c1 * L[ch][2];
        r[3] = c0 * L[ch][0] - c3 * L[ch][6];
    }
    for (uint32_t ch = 0; ch < 3; ++ch, r += 4) {
        r[0] = c2 * L[ch][4];
        r[1] = -c2 * L[ch][5];
        r[2] = 3.0f * c3 * L[ch][6];
        r[3] = -c2 * L[ch][7];
    }
    r[0] = c4 * L[0][8];
    r[1] = c4 * L[1][8];
    r[2] = c4 * L[2][8];
    r[3] = 1.0f;
    b[36] = mFrameLighting[0] != 0.0f ? 1.0f / mFrameLighting[0] : 0.0f;
    b[37] = mFrameLighting[1];
}
