// The primitive batch renderer: members of `sPrimitive` that turn the sorted
// sort entries of a closed tag into draw commands of a draw context.
//
// `drawSorted` sets the per-tag constants, then walks the entries and merges
// neighbours into a batch while pass, header bits 0-25, features, parameter
// set copy and coarse layer (layer >> `mDepthDiv`) agree and the batch stays
// within 65,534 vertices and indices. Each batch chooses its pass and draw key
// (`makeDrawKey`), technique, shading class, output mode, parameter blocks,
// textures, blend, depth-stencil and rasterizer states, and is written as one
// indexed strip draw: every packet's vertices 0..n-1 followed by the cut index
// 0xFFFF, so a whole batch is one draw.
//
// Shader choices are parameters of the context's table: "P <- E" gives
// parameter P the value and key of entry E of the shader system's defaults,
// and nothing is written when P holds them already, so consecutive batches
// with the same settings add no state changes. Parameters the table does not
// have (a smaller shader database) are left alone.

#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrim.h"
#include "engine/render/prim/cPrimBuffer.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>
#include <cstring>

using namespace nPrim;

namespace {

// Techniques, the technique argument and the input layouts of the primitive types.
constexpr uint32_t kTechnique = 2941;
constexpr uint32_t kTechniqueSecond = 2942;
constexpr uint32_t kTechniqueArg = 2909;
// Constant blocks: screen, depth-blend settings, first texture, parameter blocks 2, 3, 4,
// 1, 6, 7, 5.
constexpr uint32_t kBlockScreen = 654;
constexpr uint32_t kBlockTexture = 655;
constexpr uint32_t kBlockSettings = 656;
constexpr uint32_t kBlockParam[ParamSet::BLOCK_NUM] = {0, 661, 658, 659, 660, 664, 662, 663};
// Texture parameters: the first texture, the second to fourth, the scene's two textures.
constexpr uint32_t kTexFirst = 816;
constexpr uint32_t kTexSecond = 929;
constexpr uint32_t kTexThird = 930;
constexpr uint32_t kTexFourth = 932;
constexpr uint32_t kTexScene0 = 928;
constexpr uint32_t kTexScene1 = 931;
/// Stencil-table parameters, case-major (neither, bit 4, bit 3, both), function 0 and 1.
constexpr uint32_t kStencilTable[8] = {3719, 3670, 2964, 344, 2648, 2901, 3339, 773};
/// Output mode of each blend mode.
constexpr uint8_t kBlendOutputMode[BLEND_MODE_NUM] = {2, 1, 3, 3, 3, 2, 2, 3, 3, 3, 1, 1, 3, 3, 3, 3, 1,
                                                      2, 1, 3, 3, 3, 2, 2, 3, 3, 3, 1, 1, 3, 3, 3, 3, 1};

constexpr bool bit(uint32_t word, uint32_t n) { return (word >> n) & 1; }

/// The key of entry `index` of the defaults (the index itself without one).
uint32_t primDefaultKey(const cDraw* c, uint32_t index) {
    if (c->mpParamDefault && index < c->mParamNum && c->mpParamDefault[index].mKey) return c->mpParamDefault[index].mKey;
    return index;
}

/// P <- E: parameter `p` takes the value and key of default entry `e`, unless it holds them.
void primBind(cDraw* c, uint32_t p, uint32_t e) {
    if (!c->mpParamDefault || p >= c->mParamNum || e >= c->mParamNum) return;
    const cDraw::Param& d = c->mpParamDefault[e];
    const cDraw::Param& cur = c->mParam[p];
    if (cur.mValue != d.mValue || cur.mKey != d.mKey) c->setParam(p, d.mValue, d.mKey);
}

/// Stamps `r` as read by the frame being recorded.
void primStamp(nDraw::Resource* r) {
    const sRender* render = sRender::getInstance();
    if (r && render) r->mRefFrame.store(render->getFrameStamp() + render->getFrameLatency(), std::memory_order_release);
}

/// Binds texture `t` (null clears the parameter and its key) to parameter `p`, stamped.
void primBindTexture(cDraw* c, uint32_t p, nDraw::Texture* t) {
    if (p >= c->mParamNum) return;
    const uintptr_t value = reinterpret_cast<uintptr_t>(t);
    const uint32_t key = t ? primDefaultKey(c, p) : 0;
    if (c->mParam[p].mValue != value || c->mParam[p].mKey != key) c->setParam(p, value, key);
    primStamp(t);
}

/// A new constant block for parameter `slot` in the context's command memory: the size the
/// shader package declares, never less than the `words` written here, in whole 16-byte
/// rows, zeroed and bound; null when command memory is exhausted or the slot is missing.
uint32_t* primBlock(cDraw* c, uint32_t slot, uint32_t words) {
    if (slot >= c->mParamNum) return nullptr;
    const uint32_t declared = c->mpParamDesc ? c->mpParamDesc[slot].mSize : 0;
    const uint32_t bytes = (std::max(declared, words) * 4 + 15) & ~15u;
    auto* block = static_cast<uint32_t*>(c->reserveCommand(bytes));
    if (!block) return nullptr;
    std::memset(block, 0, bytes);
    const uint32_t key = c->mParam[slot].mKey ? c->mParam[slot].mKey : primDefaultKey(c, slot);
    c->setParam(slot, reinterpret_cast<uintptr_t>(block), key);
    return block;
}

void primPut(uint32_t* block, uint32_t at, float v) { std::memcpy(block + at, &v, 4); }

/// Word `i` of a caller's parameter block (0 for a null block).
uint32_t primWord(const void* block, uint32_t i) {
    uint32_t w = 0;
    if (block) std::memcpy(&w, static_cast<const uint8_t*>(block) + 4 * i, 4);
    return w;
}

float primInv(float v) { return v != 0.0f ? 1.0f / v : 0.0f; }

} // namespace

// --- per tag ------------------------------------------------------------------------------

void sPrimitive::drawSorted(cDraw* context, const SortList& list) {
    if (!context) return;
    cDraw* c = context;
    cDraw::State& s = c->mState;
    c->setPass(17, false);
    if (sScene* scene = sScene::getInstance()) scene->applyPassUnit(c, 1);

    const uint32_t threshold = (32767 - std::min(mReductionDist, 32767u)) << 12;

    // The scene target set's two textures; its reduction flag goes with every batch.
    bool sceneFlag = false;
    nDraw::Texture* second = nullptr;
    if (const nDraw::Scene* set = s.mpTargetSet) {
        if (set->mpDepthStencilRO) primBindTexture(c, kTexScene0, set->mpDepthStencilRO);
        second = set->mpMainTarget;
        if (second) primBindTexture(c, kTexScene1, second);
        sceneFlag = set->mbReduction != 0;
    }

    if (s.mStencilRef & 0x100) s.mStencilRef = (s.mStencilRef & ~0x100u) | 0x1000;

    // Screen constants: the viewport's and virtual screen's scales, the second texture's
    // share of the viewport, the scene-clamp range.
    if (uint32_t* b = primBlock(c, kBlockScreen, 16)) {
        const float w = float(c->mViewport[2] - c->mViewport[0]);
        const float h = float(c->mViewport[3] - c->mViewport[1]);
        primPut(b, 0, primInv(w));
        primPut(b, 1, -primInv(h));
        primPut(b, 2, -primInv(w));
        primPut(b, 3, primInv(h));
        if (second && second->getWidth() && second->getHeight()) {
            const float tw = float(second->getWidth());
            const float th = float(second->getHeight());
            primPut(b, 4, float(c->mViewport[0]) / tw);
            primPut(b, 5, float(c->mViewport[1]) / th);
            primPut(b, 6, float(c->mViewport[2]) / tw);
            primPut(b, 7, float(c->mViewport[3]) / th);
        }
        primPut(b, 8, mSceneClampRange);
        primPut(b, 12, primInv(float(mVirtualScrW)));
        primPut(b, 13, -primInv(float(mVirtualScrH)));
        primPut(b, 14, -primInv(float(mVirtualScrW)));
        primPut(b, 15, primInv(float(mVirtualScrH)));
    }
    if (uint32_t* b = primBlock(c, kBlockSettings, 16)) {
        primPut(b, 0, mNearStart);
        primPut(b, 1, mNearEnd - mNearStart > 0 ? 1.0f / (mNearEnd - mNearStart) : 0.0f);
        primPut(b, 2, mFarStart);
        primPut(b, 3, mFarEnd - mFarStart > 0 ? 1.0f / (mFarEnd - mFarStart) : 0.0f);
        primPut(b, 4, mVolumeScale);
        primPut(b, 5, mParallaxScale);
        primPut(b, 6, float(mParallaxMinLoop));
        primPut(b, 7, float(mParallaxMaxLoop));
        if (mParallaxFadeEnd > mParallaxFadeStart) {
            const float f = 1.0f / (mParallaxFadeEnd - mParallaxFadeStart);
            primPut(b, 8, f);
            primPut(b, 9, -mParallaxFadeStart * f);
        }
        primPut(b, 10, mIntensityScale);
        primPut(b, 11, mRefractZThreshold);
        primPut(b, 12, mRefractZBlur);
        primPut(b, 13, mPrimAlphaClip);
        primPut(b, 14, mDepthCmpLimit);
    }
    primBind(c, 1949, mSceneClampType == 1 ? 1950 : mSceneClampType == 2 ? 1951 : 1949);
    primBind(c, 2285, list.mTag && mScreenLayout >= 1 && mScreenLayout <= 3 ? 2285 + mScreenLayout : 2285);
    for (uint32_t p : {543u, 552u, 559u}) primBind(c, p, p);

    // The walk: a packet joins the open batch while everything that selects its state agrees.
    const void* cache[ParamSet::BLOCK_NUM] = {};
    const SortEntry* first = nullptr;
    uint32_t count = 0, vertexNum = 0, indexNum = 0;
    uint32_t header = 0, feature = 0, paramWord = 0, coarse = 0;
    const uint32_t shift = mDepthDiv & 31;
    auto submit = [&] {
        if (count && vertexNum && indexNum) {
            submitBatch(c, getKeyPass(first->mKey), header, feature, first, count, vertexNum, indexNum, list.mChunk,
                        cache, getParamSet(paramWord), sceneFlag, threshold);
        }
    };
    for (uint32_t i = 0; i < list.mCount && list.mpEntries; ++i) {
        const SortEntry& e = list.mpEntries[i];
        const Packet* p = getPacket(e.mPacket);
        // A packet that 16-bit indices cannot reach is never drawn (recorders refuse them).
        if (!p || p->mVertexNum > PACKET_VERTEX_MAX) continue;
        const uint32_t n = p->mVertexNum;
        const uint32_t layer = getKeyLayer(e.mKey) >> shift;
        if (count && getKeyPass(e.mKey) == getKeyPass(first->mKey) && vertexNum + n <= BATCH_MAX &&
            indexNum + n + 1 <= BATCH_MAX && p->mParamSet == paramWord &&
            (p->mHeader & HEADER_BATCH_MASK) == (header & HEADER_BATCH_MASK) && p->mFeature == feature &&
            layer == coarse) {
            vertexNum += n;
            indexNum += n + 1;
            ++count;
            continue;
        }
        submit();
        first = &e;
        count = 1;
        vertexNum = n;
        indexNum = n + 1;
        header = p->mHeader & ~HEADER_CLEARED;
        feature = p->mFeature;
        paramWord = p->mParamSet;
        coarse = layer;
    }
    if (count) submit();
}

// --- per batch ----------------------------------------------------------------------------

uint32_t sPrimitive::makeDrawKey(uint32_t firstKey, uint32_t feature, uint32_t header, uint32_t chunk, bool scene,
                                 uint32_t reductionThreshold, uint32_t* pass) const {
    const uint32_t d = std::min(getKeyLayer(firstKey), LAYER_MAX);
    uint32_t m = (firstKey & 0xF8000000u) | (LAYER_MAX - d) << 12 | (chunk & 0xFFF);
    uint32_t p = getKeyPass(firstKey);
    if (bit(feature, 0) || bit(feature, 21)) {
        // Pass 21 with the inverted layer shifted down by 4.
        p = 21;
        m = (m & 0xF8000FFFu) | ((m >> 4) & 0x7FF000u);
    } else if (scene && mAutoReduction) {
        const uint32_t blend = getBlendMode(header);
        const bool exempt = bit(feature, 1) || (blend != 0 && blend != 1);
        // Near batches (layer below `mReductionDist` - 1) go to the reduced-resolution pass.
        if (!exempt && p != 19 && p != 23 && (m & 0x7FFF000u) > reductionThreshold) p = 19;
    }
    if (p == 23) m = (mScreenPassLayer << 20) + ((m >> 7) & 0xFFFE0u) + (chunk & 0x1F);
    if (pass) *pass = p;
    return m;
}

void sPrimitive::submitBatch(cDraw* context, uint32_t pass, uint32_t header, uint32_t feature,
                             const SortEntry* first, uint32_t count, uint32_t vertexNum, uint32_t indexNum,
                             uint32_t chunk, const void** cache, const ParamSet* set, bool scene,
                             uint32_t reductionThreshold) {
    (void)pass;
    uint32_t p = 0;
    const uint32_t m = makeDrawKey(first->mKey, feature, header, chunk, scene, reductionThreshold, &p);
    context->setPass(p, false);
    context->mState.mPass = (context->mState.mPass & 0x1F) | m << 5;
    const uint32_t outputMode = applyPrimState(context, header, feature, cache, set);
    applyBlendState(context, header, feature, outputMode);
    applyDepthState(context, header, feature);
    drawBatch(context, first, count, vertexNum, indexNum);
    mBatchNum.fetch_add(1, std::memory_order_relaxed);
}

uint32_t sPrimitive::getShadingClass(uint32_t f) const {
    if (bit(f, 19) || bit(f, 5) || bit(f, 31)) return bit(f, 19) ? 7 : 1;
    if (bit(f, 11)) return mParallaxEnable ? 5 : 0;
    if (bit(f, 0) && bit(f, 21)) return 12;
    if (bit(f, 0)) return bit(f, 24) ? 10 : bit(f, 25) ? 11 : 3;
    if (bit(f, 21) || bit(f, 10)) return bit(f, 21) ? 9 : 4;
    if (bit(f, 20)) return 8;
    if (bit(f, 9)) return 2;
    return 0;
}

uint32_t sPrimitive::getOutputMode(uint32_t header, uint32_t feature, uint32_t c) {
    if ((getType(header) & 8) || bit(feature, 12)) return 0;
    if (c == 3 || c == 9 || c == 10 || c == 11 || c == 12) return 2;
    const uint32_t blend = getBlendMode(header);
    return kBlendOutputMode[blend < BLEND_MODE_NUM ? blend : 1];
}

uint32_t sPrimitive::applyPrimState(cDraw* context, uint32_t header, uint32_t f, const void** cache,
                                    const ParamSet* set) {
    cDraw* c = context;
    cDraw::State& s = c->mState;
    const uint32_t type = getType(header);

    // 1. Technique: the second one for types with bit 3, pass 1 for types 17 and 18.
    const uint32_t tech = (type & 8) ? kTechniqueSecond : kTechnique;
    const uint32_t techPass = (type == 17 || type == 18) ? 1 : 0;
    const uint32_t handle = primDefaultKey(c, tech);
    const uint32_t arg = primDefaultKey(c, kTechniqueArg);
    if (s.mTechnique != handle || s.mTechniquePass != techPass || s.mTechniqueArg != arg) {
        s.mTechniqueWord = tech | techPass << 16;
        s.mTechniquePass = static_cast<uint8_t>(techPass);
        s.mTechnique = handle;
        s.mTechniqueArg = arg;
        s.mShaderFlags |= 3;
    }

    // 2. Shading class and its parameters.
    const uint32_t cls = getShadingClass(f);
    if (cls == 2) {
        primBind(c, 2233, 2234), primBind(c, 2239, 2239), primBind(c, 2235, 2236);
    } else if (cls == 4) {
        primBind(c, 2233, 2234), primBind(c, 2239, 2240), primBind(c, 2235, 2238);
    } else if (cls == 8) {
        primBind(c, 2233, 2234), primBind(c, 2239, 2239), primBind(c, 2235, 2237);
    } else {
        primBind(c, 2239, 2239), primBind(c, 2233, 2233), primBind(c, 2235, 2235);
    }
    if (cls == 5) {
        primBind(c, 2250, 2251), primBind(c, 2261, 2262), primBind(c, 2263, 2264);
    } else {
        primBind(c, 2250, 2250), primBind(c, 2261, 2261), primBind(c, 2263, 2263);
    }
    uint32_t t1974 = 1975, t1976 = 1976, t1980 = 1980, t1971 = 1972;
    switch (cls) {
    case 3: t1974 = 1974, t1976 = 1977, t1980 = 1983, t1971 = 1972; break;
    case 9: t1974 = 1974, t1976 = 1977, t1980 = 1981, t1971 = 1972; break;
    case 10: t1974 = 1974, t1976 = 1977, t1980 = 1985, t1971 = 1972; break;
    case 11: t1974 = 1974, t1976 = 1977, t1980 = 1986, t1971 = 1972; break;
    case 12: t1974 = 1974, t1976 = 1977, t1980 = 1989, t1971 = 1971; break;
    default: break;
    }
    primBind(c, 1974, t1974), primBind(c, 1976, t1976), primBind(c, 1980, t1980), primBind(c, 1971, t1971);
    if ((cls == 3 || cls == 9 || cls == 10 || cls == 11) && bit(f, 9)) {
        primBind(c, 2233, 2234), primBind(c, 2239, 2239), primBind(c, 2235, 2236);
    }
    primBind(c, 2296, bit(f, 31) ? 2297 : 2296);

    // 3. Output mode.
    const uint32_t out = getOutputMode(header, f, cls);
    static constexpr uint32_t kOut2241[4] = {2241, 2242, 2243, 2244};
    primBind(c, 2241, kOut2241[out]);
    primBind(c, 2245, out == 1 ? 2246 : 2245);

    // 4. Colour variant.
    primBind(c, 2231, bit(f, 8) ? 2232 : 2231);

    // 5. Parameter blocks.
    applyParams(c, header, f, cache, set);

    // 6. Textures of the header's set.
    bool bound[4] = {};
    if (const uint32_t id = getTexSetId(header)) {
        if (const TexSet* e = getTexSet(id)) {
            nDraw::Texture* t0 = nullptr;
            float inv[2] = {};
            if (e->mFlags & TEX_RESOURCE) {
                if (const auto* r = static_cast<const rTexture*>(e->mpTex[0])) {
                    t0 = r->getTexture();
                    inv[0] = r->getInvWidth();
                    inv[1] = r->getInvHeight();
                }
            } else if (e->mFlags & TEX_OBJECT) {
                t0 = const_cast<nDraw::Texture*>(static_cast<const nDraw::Texture*>(e->mpTex[0]));
                if (t0) {
                    inv[0] = primInv(float(t0->getWidth()));
                    inv[1] = primInv(float(t0->getHeight()));
                }
            }
            if (t0) {
                primBindTexture(c, kTexFirst, t0);
                if (uint32_t* b = primBlock(c, kBlockTexture, 4)) {
                    primPut(b, 0, inv[0]);
                    primPut(b, 1, inv[1]);
                }
                bound[0] = true;
            }
            auto resource = [&](uint32_t i, uint32_t flag, uint32_t param) {
                if (!(e->mFlags & flag) || !e->mpTex[i]) return;
                nDraw::Texture* t = static_cast<const rTexture*>(e->mpTex[i])->getTexture();
                if (!t) return;
                primBindTexture(c, param, t);
                bound[i] = true;
            };
            resource(1, TEX_1, kTexSecond);
            resource(2, TEX_2, kTexThird);
            if (e->mFlags & TEX_RESOURCE) resource(3, TEX_3, kTexFourth);
        }
    }
    if (bound[0]) {
        primBind(c, 1952, bit(f, 2) ? 1954 : 1956);
    } else {
        if (cls == 3) primBind(c, 1980, 1984);
        if (cls == 9) primBind(c, 1980, 1982);
        if (cls == 10) primBind(c, 1980, 1987);
        if (cls == 11) primBind(c, 1980, 1988);
        if (cls == 12) primBind(c, 1980, 1990), primBind(c, 1971, 1973);
        primBind(c, 1952, 1953);
    }
    if (bound[1]) {
        if (type >= 2 && type <= 4) {
            primBind(c, 2252, type == 2 ? 2255 : type == 3 ? 2253 : 2254);
            primBind(c, 2257, 2258);
        } else {
            primBind(c, 2252, 2252), primBind(c, 2257, 2257);
        }
        if (cls == 5) {
            primBind(c, 1952, bit(f, 2) ? 1955 : 1957);
            primBind(c, 1996, 1998);
        } else {
            primBind(c, 1996, 1997);
        }
    } else {
        primBind(c, 2252, 2252), primBind(c, 2257, 2257);
        primBind(c, 1996, bound[2] ? 1999 : 1996);
    }
    if (bound[2]) {
        primBind(c, 2250, 2251), primBind(c, 1993, cls == 5 ? 1995 : 1994);
        primBind(c, 1978, 1979), primBind(c, 2265, 2266);
    } else {
        if (cls != 5 && !bound[1]) primBind(c, 2250, 2250);
        primBind(c, 1993, 1993), primBind(c, 2265, 2265), primBind(c, 1978, 1978);
    }
    if (!bound[3]) {
        primBind(c, 1958, 1958);
    } else if (cls == 5) {
        primBind(c, 1958, bit(f, 2) ? 1960 : 1962);
    } else {
        primBind(c, 1958, bit(f, 2) ? 1959 : 1961);
    }

    // 7. The two parameter sets' alternates.
    primBind(c, 1991, bit(f, 18) ? 1992 : 1991);
    primBind(c, 2267, bit(f, 26) ? 2268 : 2267);

    // 8. By primitive type: its parameters and input layout.
    const bool b22 = bit(f, 22);
    uint32_t layout = 0;
    switch (type) {
    case 1:
    case 3: primBind(c, 2221, 2221), primBind(c, 2225, 2225), primBind(c, 2002, 2002), layout = 72; break;
    case 2:
        primBind(c, 2221, b22 ? 2223 : 2222), primBind(c, 2225, 2228), primBind(c, 2002, 2002), layout = 71;
        break;
    case 4:
        primBind(c, 2221, 2223), primBind(c, 2225, b22 ? 2226 : 2227), primBind(c, 2002, 2003);
        layout = b22 ? 69 : 70;
        break;
    case 9:
    case 11: primBind(c, 2293, 2293), primBind(c, 2289, 2289), primBind(c, 2002, 2002), layout = 72; break;
    case 10:
        primBind(c, 2293, b22 ? 2295 : 2294), primBind(c, 2289, 2290), primBind(c, 2002, 2002), layout = 71;
        break;
    case 13:
        primBind(c, 2293, 2295), primBind(c, 2289, bit(f, 31) ? 2292 : 2291), primBind(c, 2002, 2003);
        layout = 69;
        break;
    case 17:
    case 18:
        primBind(c, 2225, type == 17 ? 2229 : 2230), primBind(c, 2002, 2003), primBind(c, 2221, 2223);
        primBind(c, 2269, 2270), primBind(c, 2271, 2272);
        layout = type == 17 ? 67 : 68;
        break;
    default: break;
    }
    if (layout) {
        const uint32_t key = primDefaultKey(c, layout);
        if (s.mInputKey[0] != key) {
            s.mInputKey[0] = key;
            s.mInput.mChanged = 1;
            s.mShaderFlags |= 3;
        }
    }

    // 9. Clip test: on with a reference from `mPrimAlphaClip`, else mode 7 with the second
    // enable only.
    uint32_t clip;
    if (mPrimAlphaClip > 0.0f) {
        const double r = double(mPrimAlphaClip) * 255.0;
        const uint32_t ref = (r >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(r)) & 0xFF;
        clip = 4u << 3 | ref << 11 | 1u << 19 | 1u << 20;
    } else {
        clip = 7u << 3 | 1u << 19;
    }
    if ((s.mShaderFlags & 0x1FFFF8u) != clip) s.mShaderFlags = (s.mShaderFlags & ~0x1FFFF8u) | clip | 1;
    return out;
}

void sPrimitive::applyParams(cDraw* context, uint32_t header, uint32_t f, const void** cache, const ParamSet* set) {
    cDraw* c = context;
    const uint32_t type = getType(header);
    const bool need[ParamSet::BLOCK_NUM] = {bit(f, 7),  bit(f, 5),  bit(f, 16),
                                            bit(f, 19), bit(f, 23), type == 17 || type == 18,
                                            bit(f, 29) || bit(f, 30), bit(f, 31)};
    for (uint32_t k = 0; k < ParamSet::BLOCK_NUM; ++k) {
        if (!need[k]) continue;
        const void* src = set ? set->mpBlock[k] : nullptr;
        if (cache && cache[k] == src) continue;
        if (cache) cache[k] = src;
        // Block 0 is the origin of the lighting the scene system chooses; its lights are not
        // applied here until the scene's light selection exists.
        if (k == 0) continue;
        const uint32_t words = k == 5 ? 28 : 8;
        uint32_t* b = primBlock(c, kBlockParam[k], words);
        if (!b) continue;
        auto w = [&](uint32_t i) { return primWord(src, i); };
        switch (k) {
        case 1:
        case 3:
            for (uint32_t i = 0; i < 4; ++i) b[i] = w(i);
            break;
        case 2:
            for (uint32_t i = 0; i < 3; ++i) b[i] = w(i);
            primPut(b, 3, src ? 16.0f : 0.0f);
            break;
        case 4: {
            static constexpr uint32_t kFrom[8] = {0, 1, 2, 8, 4, 5, 6, 9};
            for (uint32_t i = 0; i < 8; ++i) b[i] = w(kFrom[i]);
            break;
        }
        case 5:
            for (uint32_t i = 0; i < 3; ++i) b[i] = w(i);
            b[4] = w(3);
            b[5] = w(4);
            for (uint32_t i = 0; i < 8; ++i) {
                const uint8_t byte = src ? static_cast<const uint8_t*>(src)[20 + i] : 0;
                primPut(b, 8 + i, float(byte) / 255.0f);
            }
            for (uint32_t i = 0; i < 12; ++i) b[16 + i] = w(8 + i);
            break;
        case 6:
            for (uint32_t i = 0; i < 3; ++i) b[i] = w(3 + i), b[4 + i] = w(i);
            break;
        case 7:
            if (src) {
                for (uint32_t i = 0; i < 8; ++i) b[i] = w(i);
            } else {
                primPut(b, 4, 1.0f), primPut(b, 6, 1.0f), primPut(b, 7, 1.0f);
            }
            break;
        default: break;
        }
    }

    const bool b5 = bit(f, 5), b31 = bit(f, 31);
    if (b5) primBind(c, 1963, 1963);
    else if (b31) primBind(c, 1963, 1964);
    if (b5 || b31) {
        primBind(c, 1965, mOcclusionVTF ? 1966 : 1968);
        primBind(c, 1969, mOcclusionVTF ? 1969 : 1970);
    } else {
        primBind(c, 1965, 1965), primBind(c, 1969, 1969);
    }
    primBind(c, 2259, bit(f, 19) ? 2260 : 2259);
    if (bit(f, 23)) {
        const uint32_t v = primWord(set ? set->mpBlock[4] : nullptr, 10) & 0xF;
        primBind(c, 2247, v == 1 ? 2248 : v == 2 ? 2249 : 2247);
    } else {
        primBind(c, 2247, 2247);
    }
    const auto selector = static_cast<int32_t>(primWord(set ? set->mpBlock[6] : nullptr, 2));
    if (bit(f, 29)) primBind(c, 2020, selector > 0 ? 2023 : selector == 0 ? 2021 : 2022);
    else if (bit(f, 30)) primBind(c, 2020, selector > 0 ? 2026 : selector == 0 ? 2024 : 2025);
    else primBind(c, 2020, 2020);
}

void sPrimitive::applyBlendState(cDraw* context, uint32_t header, uint32_t feature, uint32_t outputMode) {
    (void)outputMode;
    cDraw::State& s = context->mState;
    uint32_t a = getBlendMode(header);
    if ((s.mBranchKind & 2) || bit(feature, 6)) a += 17;
    primBind(context, 2004, a == 14 || a == 15 ? 2005 : 2004);
    const uint32_t slot = mBlendState.getKey(a) & 0xFFF;
    auto* state = slot < context->mParamNum ? reinterpret_cast<nDraw::BlendState*>(context->mParam[slot].mValue) : nullptr;
    if (s.mpBlendState != state || s.mBlendFactor != cDraw::WHITE) {
        s.mpBlendState = state;
        s.mBlendFactor = cDraw::WHITE;
        s.mStencilRef |= 0x1000;
    }
}

void sPrimitive::applyDepthState(cDraw* context, uint32_t header, uint32_t f) {
    (void)header;
    cDraw::State& s = context->mState;
    // Case: neither bit 3 nor 4, bit 4 only, bit 3 only, both.
    const uint32_t kase = (bit(f, 3) && bit(f, 4)) ? 3 : bit(f, 3) ? 2 : bit(f, 4) ? 1 : 0;
    static constexpr uint32_t kFixed[4] = {438, 436, 435, 439};
    uint32_t slot = kFixed[kase];
    uint32_t ref = 0;
    if (bit(f, 13)) {
        // Only functions 0 and 1 exist; any other setting uses function 0.
        slot = kStencilTable[kase * 2 + (mPrimStencilFunc == 1 ? 1 : 0)];
        ref = mPrimStencilRef;
    }
    auto value = [&](uint32_t p) { return p < context->mParamNum ? context->mParam[p].mValue : uintptr_t(0); };
    auto* depth = reinterpret_cast<nDraw::DepthStencilState*>(value(slot));
    if (s.mpDepthStencilState != depth || (s.mStencilRef & 0xFF) != ref) {
        s.mpDepthStencilState = depth;
        s.mStencilRef = (s.mStencilRef & ~0xFFu) | ref | 0x1000;
    }
    auto* raster = reinterpret_cast<nDraw::RasterizerState*>(value(bit(f, 17) ? 445 : 460));
    if (s.mpRasterizerState != raster) {
        s.mpRasterizerState = raster;
        s.mStencilRef |= 0x1000;
    }
}

uint32_t sPrimitive::drawBatch(cDraw* context, const SortEntry* entries, uint32_t count, uint32_t vertexNum,
                               uint32_t indexNum) {
    if (!count || !vertexNum || !indexNum || !mDrawPrimitive || !entries) return 0;
    // The packets of the batch: `count` drawable ones from `entries` on.
    auto next = [&](uint32_t& i) -> const Packet* {
        for (;; ++i) {
            const Packet* p = getPacket(entries[i].mPacket);
            if (p && p->mVertexNum <= PACKET_VERTEX_MAX) return p;
        }
    };
    uint32_t at = 0;
    const uint32_t type = getType(next(at)->mHeader);
    const bool strip = (type >= 2 && type <= 4) || (type >= 10 && type <= 13) || type == 17 || type == 18;
    const uint32_t topology = strip ? 4 : 2;
    cDraw::State& s = context->mState;
    if (((s.mShaderFlags >> 21) & 0xFF) != topology) s.mShaderFlags = (s.mShaderFlags & ~(0xFFu << 21)) | topology << 21 | 1;

    context->applyShader();
    uint16_t* index = nullptr;
    auto* vertex = static_cast<uint8_t*>(context->allocVertexIndex(0, vertexNum, indexNum, VERTEX_SIZE, &index));
    if (vertex && index) {
        uint32_t base = 0;
        uint32_t i = 0;
        for (uint32_t k = 0; k < count; ++k, ++i) {
            const Packet* p = next(i);
            const uint32_t n = p->mVertexNum;
            for (uint32_t v = 0; v < n; ++v) *index++ = static_cast<uint16_t>(base + v);
            *index++ = 0xFFFF;
            const uint64_t bytes = uint64_t(n) * VERTEX_SIZE;
            const uint8_t* src = getVertexPointer(p->mVertex);
            const cPrimBufferManager* pool = getVertexPool();
            // Vertices outside the pool (a damaged packet) are drawn as zeros, never read.
            if (src && pool && uint64_t(p->mVertex) + bytes <= pool->mTotalSize) {
                std::memcpy(vertex, src, bytes);
            } else {
                std::memset(vertex, 0, bytes);
            }
            vertex += bytes;
            base += n;
        }
    }
    context->commitState();
    return count;
}

void primApplyBlendKey(cDraw* context, uint32_t header) {
    const sPrimitive* prim = sPrimitive::getInstance();
    if (!prim || !context) return;
    const uint32_t slot = prim->getBlendTable().getKey(getBlendMode(header)) & 0xFFF;
    auto* state = slot < context->mParamNum ? reinterpret_cast<nDraw::BlendState*>(context->mParam[slot].mValue) : nullptr;
    if (context->mState.mpBlendState != state) {
        context->mState.mpBlendState = state;
        context->mState.mStencilRef |= 0x1000;
    }
}
