#include "engine/render/resource/nDrawMaterial.h"

#include "engine/core/ZrCurve.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/resource/nDrawAnimation.h"
#include "engine/render/resource/nDrawCBuffer.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawState.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZR_DTI_DEFINE(nDraw::Material, nDraw::Resource, 0)
ZR_DTI_DEFINE(nDraw::MaterialNull, nDraw::Material, 0)

namespace nDraw {

namespace {

constexpr float ONES[4] = {1, 1, 1, 1};
alignas(16) constexpr float ZEROS[16] = {};

// Words of the colour and texture-coordinate buffer.
constexpr uint32_t WORD_UV_SCALE_U = 8;
constexpr uint32_t WORD_UV_OFFSET_U = 11;
constexpr uint32_t WORD_UV_SCALE_V = 13;
constexpr uint32_t WORD_UV_OFFSET_V = 15;

/// Constant key fields: word offset, words (1-4), rows (1-4).
constexpr uint32_t keyOffset(uint32_t key) { return (key >> 12) & 0x3FF; }
constexpr uint32_t keyWords(uint32_t key) { return ((key >> 10) & 3) + 1; }
constexpr uint32_t keyRows(uint32_t key) { return ((key >> 8) & 3) + 1; }

/// A key naming at most the two rows an animation track evaluates (more would read past them).
constexpr uint32_t twoRows(uint32_t key) { return keyRows(key) > 2 ? (key & ~0x300u) | 0x100u : key; }

/// Words of constant buffer `index` by the shader system's descriptor, 0 when unknown.
uint32_t describedWords(uint32_t index) {
    const sShader2* shaders = sShader2::getInstance();
    return shaders && index < shaders->getParamNum() ? shaders->getParamDesc()[index].mSize : 0;
}

/// The shader system's default value of object `index`, 0 without one.
uintptr_t defaultObject(uint32_t index) {
    const sShader2* shaders = sShader2::getInstance();
    return shaders && index < shaders->getParamNum() ? shaders->getParamDefault()[index].mValue : 0;
}

void stampResource(Resource* r) {
    const sRender* render = sRender::getInstance();
    if (r && render)
        r->mRefFrame.store(render->getFrameStamp() + render->getFrameLatency(), std::memory_order_release);
}

/// Value of a context slot, 0 outside the table.
uintptr_t slotValue(const cDraw& draw, uint32_t slot) {
    const cDraw::Param* p = draw.getParam(slot);
    return p ? p->mValue : 0;
}

/// Binds `value` and `key` into `slot` only when they differ from what it holds.
void setSlot(cDraw& draw, uint32_t slot, uintptr_t value, uint32_t key) {
    const cDraw::Param* p = draw.getParam(slot);
    if (p && (p->mValue != value || p->mKey != key)) draw.setParam(slot, value, key);
}

/// Function slot `slot` given object `object` (its default) with data word `key`.
void setFunctionSlot(cDraw& draw, uint32_t slot, uint32_t object, uint32_t key) {
    setSlot(draw, slot, draw.mpParamDefault && object < draw.mParamNum ? draw.mpParamDefault[object].mValue : 0, key);
}

/// True when function slot `slot` holds the default of object `object`.
bool slotHoldsObject(const cDraw& draw, uint32_t slot, uint32_t object) {
    if (!draw.mpParamDefault || object >= draw.mParamNum) return false;
    return slotValue(draw, slot) == draw.mpParamDefault[object].mValue;
}

/// One component's linear or cubic value between keys a and b (with p before a, c after b).
struct KeyRef {
    bool mValid = false;
    float mTime = 0;
    const uint32_t* mpValue = nullptr;
};

float component(const KeyRef& k, uint32_t i) {
    float v;
    std::memcpy(&v, k.mpValue + i, 4);
    return v;
}

} // namespace

uintptr_t Material::getSlot(const cDraw& draw, uint32_t slot) { return slotValue(draw, slot); }
void Material::putSlot(cDraw& draw, uint32_t slot, uintptr_t value, uint32_t key) { setSlot(draw, slot, value, key); }
void Material::putFunction(cDraw& draw, uint32_t slot, uint32_t object, uint32_t key) {
    setFunctionSlot(draw, slot, object, key);
}
bool Material::holdsObject(const cDraw& draw, uint32_t slot, uint32_t object) {
    return slotHoldsObject(draw, slot, object);
}
void Material::stampForFrame(Resource* resource) { stampResource(resource); }

Material::Material(uint32_t technique) : mTechnique(technique) {
    // The shader system's default blend state (the value of the default blend object).
    mpBlendState = reinterpret_cast<BlendState*>(defaultObject(ID_DEFAULT_BLEND & 0xFFF));
}

Material::~Material() {
    clearParameters();
    if (mpAnimation) mpAnimation->release();
    mpAnimation = nullptr;
    if (mpCBufferSystem) mpCBufferSystem->release();
    mpCBufferSystem = nullptr;
}

void Material::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    Resource::createProperty(list);
    list->addField("Common", P::TYPE_GROUP, P::ATTR_HEADER, this, nullptr);
    list->addAccessor(
        "BaseColor", P::TYPE_VECTOR4, 0, this,
        +[](void* owner, void* scratch) -> const void* {
            std::memcpy(scratch, static_cast<Material*>(owner)->getBaseColor(), 16);
            return scratch;
        },
        +[](void* owner, const void* value) {
            float c[4];
            std::memcpy(c, value, 16);
            static_cast<Material*>(owner)->setBaseColor(c);
        });
    list->addAccessor(
        "UVOffset", P::TYPE_VECTOR2, 0, this,
        +[](void* owner, void* scratch) -> const void* {
            static_cast<Material*>(owner)->getUVOffset(static_cast<float*>(scratch));
            return scratch;
        },
        +[](void* owner, const void* value) {
            float v[2];
            std::memcpy(v, value, 8);
            static_cast<Material*>(owner)->setUVOffset(v[0], v[1]);
        });
    list->addAccessor(
        "UVScale", P::TYPE_VECTOR2, 0, this,
        +[](void* owner, void* scratch) -> const void* {
            static_cast<Material*>(owner)->getUVScale(static_cast<float*>(scratch));
            return scratch;
        },
        +[](void* owner, const void* value) {
            float v[2];
            std::memcpy(v, value, 8);
            static_cast<Material*>(owner)->setUVScale(v[0], v[1]);
        });
    list->addAccessor(
        "StencilRef", P::TYPE_U8, 0, this,
        +[](void* owner) -> uint8_t { return uint8_t(static_cast<Material*>(owner)->mDrawFlags & 0xFF); },
        +[](void* owner, uint8_t value) {
            Material* m = static_cast<Material*>(owner);
            m->mDrawFlags = (m->mDrawFlags & ~0xFFu) | value;
        });
    list->addAccessor(
        "ID", P::TYPE_U32, 0, this,
        +[](void* owner) -> uint32_t { return (static_cast<Material*>(owner)->mCounts >> 22) & 0xFF; },
        +[](void* owner, uint32_t value) {
            Material* m = static_cast<Material*>(owner);
            m->mCounts = (m->mCounts & ~(0xFFu << 22)) | (value & 0xFF) << 22;
        });
    list->addField("mAnimationSpeed", P::TYPE_F32, 0, this, &mAnimationSpeed);
    list->addField("", P::TYPE_GROUPEND, 0, this, nullptr);
}

// --- lifetime --------------------------------------------------------------------------

void Material::stamp() { stampResource(this); }

bool Material::isUsedThisFrame() const {
    const sRender* render = sRender::getInstance();
    return render && mRefFrame.load(std::memory_order_acquire) >= render->getFrameStamp();
}

void Material::dropReference(Resource* old) const {
    if (!old) return;
    if (isUsedThisFrame()) stampResource(old);
    old->release();
}

Material* Material::getDefault() {
    // Made on first use and kept for the program's life.
    static Material* const sDefault = new MaterialNull();
    return sDefault;
}

bool Material::isAnimated() const { return mpAnimation && mpAnimation->getClipNum() > 0; }

Material* Material::clone() const {
    ZrObject* object = getDTI()->newInstance();
    Material* copy = object ? static_cast<Material*>(object) : nullptr;
    if (!copy) return nullptr;
    copy->mTechnique = mTechnique;
    copy->mDrawFlags = mDrawFlags;
    copy->mOptions = mOptions;
    copy->mAnimationSpeed = mAnimationSpeed;
    copy->mpBlendState = mpBlendState;
    copy->mpRasterizerState = mpRasterizerState;
    copy->mpDepthStencilState = mpDepthStencilState;
    copy->mBlendId = mBlendId;
    std::memcpy(copy->mBlendFactor, mBlendFactor, sizeof mBlendFactor);
    copy->mCounts = (copy->mCounts & ~(0xFFu << 22)) | (mCounts & (0xFFu << 22));
    copy->mUpload = mUpload;
    copy->mFlag = mFlag;
    // Re-added from this table: references are taken again, kind-1 data is copied, and
    // the index rebuilt. Kind-1 entries are handed over as offsets into this data.
    std::vector<Parameter> entries(mParams);
    const uintptr_t base = reinterpret_cast<uintptr_t>(mpData);
    for (Parameter& e : entries) {
        if (e.getKind() != KIND_CBUFFER) continue;
        const uintptr_t data = e.mValue & ~uintptr_t(15);
        e.mValue = data ? ((data - base) | (e.mValue & 15)) : NO_DATA;
    }
    const bool indexed = !mIndex.empty();
    copy->setParameters(entries.data(), uint32_t(entries.size()), mpData, mDataSize, indexed);
    copy->setAnimation(mpAnimation);
    return copy;
}

// --- parameters ------------------------------------------------------------------------

void Material::clearParameters() {
    for (Parameter& e : mParams) {
        const uint32_t kind = e.getKind();
        if ((kind == KIND_SAMPLER || kind == KIND_TEXTURE) && e.mValue)
            dropReference(reinterpret_cast<Resource*>(e.mValue));
        e.mValue = 0;
    }
    mParams.clear();
    mParams.shrink_to_fit();
    if (mpData) ZrDTI::freeClass(DTI, mpData);
    mpData = nullptr;
    mDataSize = 0;
    mCounts &= ~0x1FFu;
    mCounts &= ~(0xFu << 18);
    mIndex.clear();
    std::fill(std::begin(mpIndex), std::end(mpIndex), nullptr);
    std::fill(std::begin(mIndexNum), std::end(mIndexNum), 0u);
}

void Material::setParameters(const Parameter* entries, uint32_t n, const void* data, uint32_t dataSize,
                             bool buildIndexFlag) {
    clearParameters();
    if (!entries) n = 0;
    if (n > PARAMETER_MAX) {
        mRefusedNum += n - PARAMETER_MAX;
        ZrLog::print("nDraw::Material : %u parameters refused (at most %u)\n", n - PARAMETER_MAX, PARAMETER_MAX);
        n = PARAMETER_MAX;
    }
    if (data && dataSize) {
        mpData = static_cast<uint8_t*>(ZrDTI::allocateClass(DTI, dataSize, 16));
        if (mpData) {
            std::memcpy(mpData, data, dataSize);
            mDataSize = dataSize;
        }
    }
    mParams.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        Parameter e = entries[i];
        switch (e.getKind()) {
        case KIND_CBUFFER: {
            if (e.mValue == NO_DATA) {
                e.mValue = 0;
                break;
            }
            const uintptr_t flags = e.mValue & 15;
            const uintptr_t offset = e.mValue & ~uintptr_t(15);
            const uint64_t need = std::max<uint64_t>(4ull * describedWords(e.getIndex()), 4);
            if (!mpData || offset > mDataSize || need > mDataSize - offset) {
                ++mRefusedNum;
                ZrLog::print("nDraw::Material : constant data of parameter %u outside the data (%llu of %u)\n", i,
                             static_cast<unsigned long long>(offset), mDataSize);
                e.mValue = 0;
                break;
            }
            e.mValue = (reinterpret_cast<uintptr_t>(mpData) + offset) | flags;
            break;
        }
        case KIND_SAMPLER:
        case KIND_TEXTURE:
            if (e.mValue && !reinterpret_cast<Resource*>(e.mValue)->tryAddRef()) e.mValue = 0;
            break;
        default: break;
        }
        mParams.push_back(e);
    }
    mCounts = (mCounts & ~0x1FFu) | uint32_t(mParams.size());
    if (buildIndexFlag) buildIndex();
    onParametersChanged();
}

void Material::buildIndex() {
    uint32_t count[4] = {};
    for (const Parameter& e : mParams)
        if (e.getKind() < 4) ++count[e.getKind()];
    mIndex.assign(count[0] + count[1] + count[2] + count[3], 0);
    uint32_t start = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        mpIndex[k] = count[k] ? mIndex.data() + start : nullptr;
        mIndexNum[k] = 0;
        start += count[k];
    }
    for (uint32_t i = 0; i < mParams.size(); ++i) {
        const uint32_t kind = mParams[i].getKind();
        if (kind >= 4) continue;
        if (mIndexNum[kind] >= count[kind]) {
            ZrLog::print("範囲外アクセス(%d %d)\n", int(kind), int(count[kind]));
            continue;
        }
        mpIndex[kind][mIndexNum[kind]++] = uint16_t(i);
    }
    // Shell sort of each kind by object index.
    for (uint32_t k = 0; k < 4; ++k) {
        uint16_t* a = mpIndex[k];
        const uint32_t num = mIndexNum[k];
        for (uint32_t gap = num / 2; gap > 0; gap /= 2)
            for (uint32_t i = gap; i < num; ++i) {
                const uint16_t v = a[i];
                uint32_t j = i;
                while (j >= gap && mParams[a[j - gap]].getIndex() > mParams[v].getIndex()) {
                    a[j] = a[j - gap];
                    j -= gap;
                }
                a[j] = v;
            }
    }
}

const Material::Parameter* Material::findParameter(uint32_t kind, uint32_t id) const {
    if (kind >= 4 || mIndexNum[kind] == 0) return nullptr;
    const uint16_t* a = mpIndex[kind];
    const uint32_t num = mIndexNum[kind];
    const uint32_t want = id & 0xFFF;
    if (num > 2) {
        uint32_t lo = 0, hi = num;
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            const uint32_t at = mParams[a[mid]].getIndex();
            if (at == want) return &mParams[a[mid]];
            if (at < want) lo = mid + 1;
            else hi = mid;
        }
        return nullptr;
    }
    for (uint32_t i = 0; i < num; ++i)
        if (mParams[a[i]].getIndex() == want) return &mParams[a[i]];
    return nullptr;
}

Material::Parameter* Material::findParameter(uint32_t kind, uint32_t id) {
    return const_cast<Parameter*>(static_cast<const Material*>(this)->findParameter(kind, id));
}

uint32_t* Material::getCBuffer(uint32_t id) const {
    const Parameter* e = findParameter(KIND_CBUFFER, id);
    return e ? reinterpret_cast<uint32_t*>(e->mValue & ~uintptr_t(15)) : nullptr;
}

uint32_t Material::getFunction(uint32_t id) const {
    const Parameter* e = findParameter(KIND_FUNCTION, id);
    if (!e || !e->mValue) return 0;
    const sShader2* shaders = sShader2::getInstance();
    return shaders ? shaders->getObjectId(e->mKey & 0xFFF) : e->mKey;
}

bool Material::setFunction(uint32_t id, uint32_t objectId) {
    Parameter* e = findParameter(KIND_FUNCTION, id);
    if (!e) return false;
    e->mValue = defaultObject(objectId & 0xFFF);
    e->mKey = (id & 0xFFFFF000u) | (objectId & 0xFFF);
    return true;
}

bool Material::setSampler(uint32_t id, uint32_t samplerId) {
    Parameter* e = findParameter(KIND_SAMPLER, id);
    if (!e) return false;
    auto* sampler = reinterpret_cast<Resource*>(defaultObject(samplerId & 0xFFF));
    e->mKey = (id & 0xFFFFF000u) | (samplerId & 0xFFF);
    if (reinterpret_cast<Resource*>(e->mValue) == sampler) return true;
    dropReference(reinterpret_cast<Resource*>(e->mValue));
    e->mValue = sampler && sampler->tryAddRef() ? reinterpret_cast<uintptr_t>(sampler) : 0;
    return true;
}

bool Material::setTexture(uint32_t id, Texture* texture) {
    Parameter* e = findParameter(KIND_TEXTURE, id);
    if (!e) return false;
    if (reinterpret_cast<Texture*>(e->mValue) == texture) return true;
    e->mKey = (id & 0xFFFFF000u) | (texture ? texture->mCRC : 0);
    dropReference(reinterpret_cast<Resource*>(e->mValue));
    e->mValue = texture && texture->tryAddRef() ? reinterpret_cast<uintptr_t>(texture) : 0;
    return true;
}

Texture* Material::getBaseTexture() const {
    const Parameter* e = findParameter(KIND_TEXTURE, ID_BASE_TEXTURE);
    return e ? reinterpret_cast<Texture*>(e->mValue) : nullptr;
}

uint32_t Material::getTextures(Texture** out, uint32_t capacity) const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < mIndexNum[KIND_TEXTURE] && n < capacity; ++i) {
        auto* t = reinterpret_cast<Texture*>(mParams[mpIndex[KIND_TEXTURE][i]].mValue);
        if (t) out[n++] = t;
    }
    return n;
}

// --- constants -------------------------------------------------------------------------

uint32_t* Material::cbufferWords(uint32_t id, uint32_t key, uint32_t words) const {
    const Parameter* e = findParameter(KIND_CBUFFER, id);
    if (!e) return nullptr;
    auto* data = reinterpret_cast<uint8_t*>(e->mValue & ~uintptr_t(15));
    if (!data || !mpData || data < mpData || data >= mpData + mDataSize) return nullptr;
    // What may be written: the buffer's described size, and never past the copied data.
    uint64_t avail = uint64_t(mpData + mDataSize - data) / 4;
    if (const uint32_t described = describedWords(e->getIndex())) avail = std::min<uint64_t>(avail, described);
    const uint32_t offset = keyOffset(key);
    if (uint64_t(offset) + words > avail) return nullptr;
    return reinterpret_cast<uint32_t*>(data) + offset;
}

void Material::setConstantWord(uint32_t id, uint32_t key, uint32_t value) {
    if (uint32_t* w = cbufferWords(id, key, 1)) *w = value;
}

void Material::setConstantFloat(uint32_t id, uint32_t key, float value) {
    if (uint32_t* w = cbufferWords(id, key, 1)) std::memcpy(w, &value, 4);
}

void Material::setConstantVector(uint32_t id, uint32_t key, const float* value) {
    const uint32_t words = keyWords(key);
    if (uint32_t* w = cbufferWords(id, key, words)) std::memcpy(w, value, size_t(words) * 4);
}

void Material::setConstantRows(uint32_t id, uint32_t key, const float* rows) {
    const uint32_t words = keyWords(key);
    const uint32_t rowNum = keyRows(key);
    uint32_t* w = cbufferWords(id, key, 4 * (rowNum - 1) + words);
    if (!w) return;
    for (uint32_t r = 0; r < rowNum; ++r) std::memcpy(w + 4 * r, rows + 4 * r, size_t(words) * 4);
}

const float* Material::getConstant(uint32_t key) const {
    const uint32_t* w = cbufferWords(ID_MAIN_CBUFFER, key, 4);
    return w ? reinterpret_cast<const float*>(w) : ZEROS;
}

void Material::setBaseColor(const float color[4]) {
    if (uint32_t* w = cbufferWords(ID_COLOR_CBUFFER, 0, 4)) std::memcpy(w, color, 16);
}

const float* Material::getBaseColor() const {
    const uint32_t* w = cbufferWords(ID_COLOR_CBUFFER, 0, 4);
    return w ? reinterpret_cast<const float*>(w) : ONES;
}

void Material::setUVOffset(float u, float v) {
    setConstantFloat(ID_COLOR_CBUFFER, WORD_UV_OFFSET_U << 12, u);
    setConstantFloat(ID_COLOR_CBUFFER, WORD_UV_OFFSET_V << 12, v);
}

void Material::setUVScale(float u, float v) {
    setConstantFloat(ID_COLOR_CBUFFER, WORD_UV_SCALE_U << 12, u);
    setConstantFloat(ID_COLOR_CBUFFER, WORD_UV_SCALE_V << 12, v);
}

void Material::getUVOffset(float out[2]) const {
    const uint32_t* u = cbufferWords(ID_COLOR_CBUFFER, WORD_UV_OFFSET_U << 12, 1);
    const uint32_t* v = cbufferWords(ID_COLOR_CBUFFER, WORD_UV_OFFSET_V << 12, 1);
    if (u && v) {
        std::memcpy(&out[0], u, 4);
        std::memcpy(&out[1], v, 4);
    } else {
        out[0] = out[1] = 0;
    }
}

void Material::getUVScale(float out[2]) const {
    const uint32_t* u = cbufferWords(ID_COLOR_CBUFFER, WORD_UV_SCALE_U << 12, 1);
    const uint32_t* v = cbufferWords(ID_COLOR_CBUFFER, WORD_UV_SCALE_V << 12, 1);
    if (u && v) {
        std::memcpy(&out[0], u, 4);
        std::memcpy(&out[1], v, 4);
    } else {
        out[0] = out[1] = 0;
    }
}

// --- states ----------------------------------------------------------------------------

void Material::setBlendState(uint32_t blendId, const float factor[4]) {
    mBlendId = blendId;
    mpBlendState = reinterpret_cast<BlendState*>(defaultObject(blendId & 0xFFF));
    if (factor) std::memcpy(mBlendFactor, factor, sizeof mBlendFactor);
}

void Material::setRasterizerState(uint32_t id) {
    mpRasterizerState = reinterpret_cast<RasterizerState*>(defaultObject(id & 0xFFF));
}

void Material::setDepthStencilState(uint32_t id, uint8_t stencilRef) {
    mpDepthStencilState = reinterpret_cast<DepthStencilState*>(defaultObject(id & 0xFFF));
    mDrawFlags = (mDrawFlags & ~0xFFu) | stencilRef;
}

uint32_t Material::packBlendFactor() const {
    uint32_t packed = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        const float c = mBlendFactor[i];
        // Above 1 gives 255; below 0 (and NaN) gives 0 rather than a wrapped byte.
        const uint32_t byte = c > 1.0f ? 255u : c > 0.0f ? uint32_t(c * 255.0f) : 0u;
        packed |= byte << (8 * i);
    }
    return packed;
}

// --- animation -------------------------------------------------------------------------

void Material::setAnimation(Animation* animation) {
    if (animation && !animation->tryAddRef()) animation = nullptr;
    if (mpAnimation) mpAnimation->release();
    mpAnimation = animation;
    if (mpAnimation) {
        if (!mpCBufferSystem) mpCBufferSystem = new CBufferSystem();
        if (mpCBufferSystem) {
            std::vector<CBufferSystem::ClipIds> clips(mpAnimation->getClipNum());
            for (uint32_t i = 0; i < clips.size(); ++i) {
                const Animation::Clip* c = mpAnimation->getClip(int32_t(i));
                clips[i] = {c->mIds.data(), uint32_t(c->mIds.size())};
            }
            mpCBufferSystem->setup(clips.data(), uint32_t(clips.size()), nullptr, 0);
        }
    }
    resetAnimationSlots();
}

void Material::resetAnimationSlots() {
    for (AnimationSlot& s : mSlots) s = AnimationSlot{};
    if (!mpAnimation) return;
    uint32_t next = 0;
    for (uint32_t i = 0; i < mpAnimation->getClipNum() && next < SLOT_NUM; ++i)
        if (mpAnimation->getClip(int32_t(i))->isAutoStart()) mSlots[next++].mClip = int16_t(i);
}

void Material::setAnimationSlot(uint32_t slot, int32_t clip) {
    if (slot >= SLOT_NUM) return;
    mSlots[slot].mClip = int16_t(clip < 0 || clip > 0x7FFF ? -1 : clip);
    mSlots[slot].mWord = 0;
    mSlots[slot].mTime = 0;
}

bool Material::hasAnimatedCBuffers() const {
    return mpCBufferSystem && (mpCBufferSystem->getAnimated() || mpCBufferSystem->getExplicit());
}

void Material::update(float delta) {
    if (mpAnimation) evaluateAnimation(delta);
}

void Material::evaluateAnimation(float delta) {
    if (!mpAnimation) return;
    for (AnimationSlot& slot : mSlots)
        if (slot.mClip >= 0) evaluateSlot(slot, delta);
}

void Material::evaluateSlot(AnimationSlot& slot, float delta) {
    const Animation::Clip* clip = mpAnimation->getClip(slot.mClip);
    if (!clip) return;
    const float t = slot.mTime;
    const float length = float(clip->mLength);
    const float frame = std::trunc(t);

    for (const Animation::Track& track : clip->mTracks) {
        const uint32_t type = track.mType;
        if (type == Animation::TYPE_OSCILLATOR) {
            const uint32_t comps = std::min<uint32_t>(track.mKeyNum, 4);
            float c[4] = {};
            for (uint32_t i = 0; i < comps; ++i) {
                const uint32_t* w = &track.mWords[size_t(i) * 20];
                const uint32_t h = w[0];
                float start, end, param;
                std::memcpy(&start, w + 1, 4);
                std::memcpy(&end, w + 2, 4);
                std::memcpy(&param, w + 3, 4);
                const float period = float(h >> 8);
                float u = 0;
                if (period > 0) {
                    const float m = std::fmod(t, period);
                    const uint32_t phase = (h >> 4) & 0xF;
                    if (phase == 0) {
                        u = m / period;
                    } else if (phase == 2) {
                        u = 1.0f - m / period;
                    } else {
                        const float whole = std::floor(m);
                        const float half = float(h >> 9);
                        u = half <= 0 ? 0.0f : whole <= half ? whole / half : 1.0f - (whole - half) / half;
                    }
                }
                float shape;
                switch (h & 0xF) {
                case 1: shape = u; break;
                case 2: shape = std::pow(u, param); break;
                case 3: shape = (std::sin(2.0f * 3.14159265f * u * param) + 1.0f) * 0.5f; break;
                case 4: {
                    ZrHermiteCurve curve;
                    std::memcpy(curve.x, w + 4, sizeof curve.x);
                    std::memcpy(curve.y, w + 12, sizeof curve.y);
                    shape = curve.get(u);
                    break;
                }
                default: shape = 0; break;
                }
                c[i] = start + (end - start) * shape;
            }
            if ((track.mKey >> 8) & 3) {
                const float rows[8] = {c[2], 0, 0, c[0], 0, c[3], 0, c[1]};
                setConstantRows(track.mId, twoRows(track.mKey), rows);
            } else if (track.mKeyNum == 1) {
                setConstantFloat(track.mId, track.mKey, c[0]);
            } else {
                setConstantVector(track.mId, track.mKey, c);
            }
            continue;
        }
        const uint32_t n = track.mKeyNum;
        if (n == 0) continue;

        // Key a: the last key at or before the frame (key 0 when none).
        uint32_t a = 0;
        for (uint32_t k = 0; k < n; ++k)
            if (float(track.getTime(k)) <= frame) a = k;
        const uint32_t mode = track.mMode;
        const bool loop = mode == Animation::MODE_LINEAR_LOOP || mode == Animation::MODE_CUBIC_LOOP;
        const bool cubic = mode == Animation::MODE_CUBIC || mode == Animation::MODE_CUBIC_LOOP;
        KeyRef ka{true, float(track.getTime(a)), track.getValue(a)};
        KeyRef kb;
        float bShift = 0;
        if (a + 1 < n) {
            kb = {true, float(track.getTime(a + 1)), track.getValue(a + 1)};
        } else if (loop) {
            bShift = length;
            kb = {true, float(track.getTime(0)) + length, track.getValue(0)};
        }
        const bool step = mode == Animation::MODE_STEP || type == Animation::TYPE_WORD ||
                          type == Animation::TYPE_TEXTURE || type == Animation::TYPE_SAMPLER || !kb.mValid ||
                          kb.mTime <= ka.mTime;

        if (type == Animation::TYPE_WORD) {
            setConstantWord(track.mId, track.mKey, ka.mpValue[0]);
            continue;
        }
        if (type == Animation::TYPE_TEXTURE) {
            setTexture(track.mId, track.mTextures[a]);
            continue;
        }
        if (type == Animation::TYPE_SAMPLER) {
            setSampler(track.mId, ka.mpValue[0]);
            continue;
        }

        const uint32_t comps = type == Animation::TYPE_FLOAT ? 1 : type == Animation::TYPE_VECTOR ? 4 : 5;
        float v[5] = {};
        if (step) {
            for (uint32_t i = 0; i < comps; ++i) v[i] = component(ka, i);
        } else if (!cubic) {
            const float q = (t - ka.mTime) / (kb.mTime - ka.mTime);
            for (uint32_t i = 0; i < comps; ++i) v[i] = component(ka, i) * (1.0f - q) + component(kb, i) * q;
        } else {
            const float d = kb.mTime - ka.mTime;
            const float s = (t - ka.mTime) / d;
            KeyRef kp;
            if (a > 0) kp = {true, float(track.getTime(a - 1)), track.getValue(a - 1)};
            else if (mode == Animation::MODE_CUBIC_LOOP)
                kp = {true, float(track.getTime(n - 1)) - length, track.getValue(n - 1)};
            KeyRef kc;
            if (a + 2 < n) kc = {true, float(track.getTime(a + 2)), track.getValue(a + 2)};
            else if (mode == Animation::MODE_CUBIC_LOOP)
                kc = {true, float(track.getTime(0)) + bShift + length, track.getValue(0)};
            if (kp.mValid && !(ka.mTime > kp.mTime)) kp.mValid = false;
            if (kc.mValid && !(kc.mTime > kb.mTime)) kc.mValid = false;
            for (uint32_t i = 0; i < comps; ++i) {
                const float va = component(ka, i), vb = component(kb, i);
                float m0 = vb - va, m1 = vb - va;
                if (kp.mValid) {
                    const float vp = component(kp, i);
                    m0 = (vb - (vp + (1.0f - d / (ka.mTime - kp.mTime)) * (va - vp))) * 0.5f;
                }
                if (kc.mValid) {
                    const float vc = component(kc, i);
                    m1 = (vb + d / (kc.mTime - kb.mTime) * (vc - vb) - va) * 0.5f;
                }
                v[i] = (2 * va - 2 * vb + m0 + m1) * s * s * s + (3 * vb - 3 * va - 2 * m0 - m1) * s * s + m0 * s + va;
            }
        }

        switch (type) {
        case Animation::TYPE_FLOAT: setConstantFloat(track.mId, track.mKey, v[0]); break;
        case Animation::TYPE_VECTOR: setConstantVector(track.mId, track.mKey, v); break;
        default: {
            // Texture-coordinate transform: offset (ou, ov), scale (su, sv), rotation r.
            const float ou = v[0], ov = v[1], su = v[2], sv = v[3], r = v[4];
            float rows[8] = {su, 0, 0, ou, 0, sv, 0, ov};
            if (r != 0.0f) {
                const float sn = std::sin(r), cs = std::cos(r);
                if (type == Animation::TYPE_UV_CENTRE) {
                    const float a0[8] = {su * cs, -sv * sn, 0, ou + 0.5f + 0.5f * sn - 0.5f * cs,
                                         su * sn, sv * cs,  0, ov + 0.5f - 0.5f * sn - 0.5f * cs};
                    std::memcpy(rows, a0, sizeof rows);
                } else {
                    const float a1[8] = {su * cs, -su * sn, 0, ou + su * (ov * sn - ou * cs),
                                         sv * sn, sv * cs,  0, ov - sv * (ou * sn + ov * cs)};
                    std::memcpy(rows, a1, sizeof rows);
                }
            }
            setConstantRows(track.mId, twoRows(track.mKey), rows);
            break;
        }
        }
    }

    // Advance.
    float next = t + mAnimationSpeed * delta;
    if (!std::isfinite(next)) next = 0;
    if (next >= length) {
        if (clip->isLoop() && length > 0) {
            next = std::fmod(next, length);
        } else {
            next = length;
        }
    } else if (next < 0) {
        if (clip->isLoop() && length > 0) {
            next = std::fmod(next, length) + length;
            if (next >= length) next = 0;
        } else {
            next = 0;
        }
    }
    slot.mTime = next;
}

void Material::storeAnimatedCBuffers() {
    if (!mpAnimation || !mpCBufferSystem || !mpCBufferSystem->getAnimated()) return;
    CBuffer* set = mpCBufferSystem->getAnimated();
    for (const AnimationSlot& slot : mSlots) {
        const Animation::Clip* clip = slot.mClip >= 0 ? mpAnimation->getClip(slot.mClip) : nullptr;
        if (!clip) continue;
        for (uint32_t id : clip->mIds) {
            const uint32_t* data = getCBuffer(id);
            // The set copies the buffer's described size: only data that holds it is handed over.
            if (data && cbufferWords(id, 0, std::max<uint32_t>(describedWords(id & 0xFFF), 1))) set->setData(id, data);
        }
    }
}

// --- drawing ---------------------------------------------------------------------------

void Material::bindParameters(cDraw& draw) const {
    for (const Parameter& e : mParams) draw.setParam(e.getIndex(), e.mValue, e.mKey);
    draw.mState.mShaderFlags |= 3;
}

uint32_t Material::getDrawStateBits() const {
    const uint32_t f = mDrawFlags;
    return ((f >> 9) & 0xF) << 3 | ((f >> 14) & 0xFF) << 11 | ((f >> 13) & 1) << 19 | ((f >> 8) & 1) << 20;
}

void Material::applyDrawState(cDraw& draw) const {
    constexpr uint32_t MASK = 0x1FFFF8; // bits 3-20
    const uint32_t bits = getDrawStateBits();
    uint32_t& flags = draw.mState.mShaderFlags;
    if ((flags & MASK) != bits) flags = (flags & ~MASK) | bits | 1;
}

void Material::bindAnimatedCBuffers(cDraw& draw) const {
    if (!mpAnimation) return;
    CBuffer* set = mpCBufferSystem ? mpCBufferSystem->getAnimated() : nullptr;
    for (const AnimationSlot& slot : mSlots) {
        const Animation::Clip* clip = slot.mClip >= 0 ? mpAnimation->getClip(slot.mClip) : nullptr;
        if (!clip) continue;
        for (uint32_t id : clip->mIds) {
            const uint32_t index = id & 0xFFF;
            if (!mUpload) {
                if (set) set->bind(draw, id);
                continue;
            }
            const cDraw::Param* p = draw.getParam(index);
            const auto* current = p ? reinterpret_cast<const uint8_t*>(p->mValue & ~uintptr_t(15)) : nullptr;
            const uint32_t words = describedWords(index);
            if (!current || words == 0) continue;
            const uint32_t bytes = (words * 4 + 15) & ~15u;
            void* copy = draw.reserveCommand(bytes);
            if (!copy) continue;
            std::memcpy(copy, current, size_t(words) * 4);
            draw.setParam(index, reinterpret_cast<uintptr_t>(copy), p->mKey);
        }
    }
}

void Material::apply(cDraw& draw, uint32_t techniquePass) {
    cDraw::State& s = draw.mState;
    stamp();
    if (s.mTechnique != mTechnique || s.mTechniquePass != techniquePass || s.mTechniqueWord != TECHNIQUE_GROUP) {
        s.mTechnique = mTechnique;
        s.mTechniquePass = uint8_t(techniquePass);
        s.mTechniqueWord = TECHNIQUE_GROUP;
        s.mShaderFlags |= 3;
    }
    const uint32_t ref = mDrawFlags & 0xFF;
    if (s.mpDepthStencilState != mpDepthStencilState || (s.mStencilRef & 0xFF) != ref) {
        s.mpDepthStencilState = mpDepthStencilState;
        s.mStencilRef = (s.mStencilRef & ~0xFFu) | ref | 0x1000;
    }
    const uint32_t factor = packBlendFactor();
    auto* blend = reinterpret_cast<BlendState*>(slotValue(draw, mBlendId & 0xFFF));
    if (s.mpBlendState != blend || s.mBlendFactor != factor) {
        s.mpBlendState = blend;
        s.mBlendFactor = factor;
        s.mStencilRef |= 0x1000;
    }
    if (s.mpRasterizerState != mpRasterizerState) {
        s.mpRasterizerState = mpRasterizerState;
        s.mStencilRef |= 0x1000;
    }
    applyDrawState(draw);
    bindParameters(draw);
    bindAnimatedCBuffers(draw);
}

void Material::setBinderTechnique(cDraw& draw, uint32_t technique, uint32_t techniquePass) {
    stamp();
    cDraw::State& s = draw.mState;
    if (s.mTechnique != technique || s.mTechniquePass != techniquePass || s.mTechniqueWord != BINDER_GROUP) {
        s.mTechnique = technique;
        s.mTechniquePass = uint8_t(techniquePass);
        s.mTechniqueWord = BINDER_GROUP;
        s.mShaderFlags |= 3;
    }
}

void Material::setOutputStates(cDraw& draw, uintptr_t blend, uint32_t factor, uintptr_t depthStencil, uint32_t ref,
                               RasterizerState* raster) {
    cDraw::State& s = draw.mState;
    auto* b = reinterpret_cast<BlendState*>(blend);
    auto* d = reinterpret_cast<DepthStencilState*>(depthStencil);
    if (s.mpBlendState != b || s.mBlendFactor != factor || s.mpDepthStencilState != d ||
        (s.mStencilRef & 0xFF) != ref || s.mpRasterizerState != raster)
        s.mStencilRef |= 0x1000;
    s.mpBlendState = b;
    s.mBlendFactor = factor;
    s.mpDepthStencilState = d;
    s.mStencilRef = (s.mStencilRef & ~0xFFu) | (ref & 0xFF);
    s.mpRasterizerState = raster;
}

void Material::remapMainPass(cDraw& draw, uint32_t pass) {
    cDraw::State& s = draw.mState;
    if (!(s.mDrawScale < 1.0f)) return;
    const bool thin = slotHoldsObject(draw, 1500, 0x62F3B5DC & 0xFFF);
    if (pass == 12 || pass == 13) {
        if (thin) {
            draw.setPass(17, false);
            setOutputStates(draw, slotValue(draw, 387), cDraw::WHITE, reinterpret_cast<uintptr_t>(s.mpDepthStencilState),
                            s.mStencilRef & 0xFF, s.mpRasterizerState);
        } else {
            draw.setPass(13, false);
        }
    } else if (pass == 17 && !thin) {
        draw.setPass(13, false);
    }
}

bool Material::bindMask(cDraw& draw, uint32_t pass) {
    if (pass != 12 && pass != 13) return false;
    const cDraw::State& s = draw.mState;
    setBinderTechnique(draw, 0x76B01B61, (s.mDrawMode & 0x400) ? 0 : 1);
    setOutputStates(draw, slotValue(draw, 384), cDraw::WHITE, slotValue(draw, 436), 0, mpRasterizerState);
    // Clip mode 7; the clip reference and the second clip enable from the material.
    const uint32_t own = getDrawStateBits();
    uint32_t& flags = draw.mState.mShaderFlags;
    flags = (flags & ~0x1FFFF8u) | 0x38 | (own & (0xFFu << 11)) | (own & (1u << 19)) | 1;
    bindParameters(draw);
    return true;
}

bool Material::bindStencilMask(cDraw& draw, uint32_t pass) {
    if (pass != 12 && pass != 13) return false;
    // A and B: the constant data bound to slots 593 and 594, rows of four floats.
    const float* a = reinterpret_cast<const float*>(slotValue(draw, 593) & ~uintptr_t(15));
    const float* b = reinterpret_cast<const float*>(slotValue(draw, 594) & ~uintptr_t(15));
    const uint32_t aWords = describedWords(593), bWords = describedWords(594);
    // Data missing, or shorter than the floats read, cannot be drawn from.
    if (!a || !b || aWords < 42 || bWords < 8) return false;
    setBinderTechnique(draw, 0x90AF1B63, a[41] == 0.0f ? 0 : 1);
    if (b[4] == 0 && b[5] == 0 && b[6] == 0 && b[7] == 0) return false;
    const float t = float(mDrawFlags & 0xFF) / 255.0f;
    float mask[4];
    for (uint32_t c = 0; c < 4; ++c) mask[c] = b[4 + c] > 0 && a[4 * c] <= t && a[4 * c + 1] >= t ? 1.0f : 0.0f;
    if (mask[0] == 0 && mask[1] == 0 && mask[2] == 0 && mask[3] == 0) return false;

    draw.mDrawFlags |= 2;
    const uint32_t bytes = (bWords * 4 + 15) & ~15u;
    const float bFloats[4] = {b[4], b[5], b[6], b[7]};
    auto* block = static_cast<float*>(draw.reserveCommand(bytes));
    if (block) {
        std::memcpy(block, b, size_t(bWords) * 4);
        std::memcpy(block, mask, sizeof mask);
        std::memcpy(block + 4, bFloats, sizeof bFloats);
        draw.setParam(594, reinterpret_cast<uintptr_t>(block), draw.getParam(594)->mKey);
    }
    draw.mDrawFlags &= ~2u;

    const cDraw::State& s = draw.mState;
    const uint32_t ref = mDrawFlags & 0xFF;
    if (a[41] == 0.0f)
        setOutputStates(draw, slotValue(draw, 397), cDraw::WHITE, slotValue(draw, a[40] != 0.0f ? 595 : 438), ref,
                        mpRasterizerState);
    else
        setOutputStates(draw, reinterpret_cast<uintptr_t>(s.mpBlendState), s.mBlendFactor,
                        slotValue(draw, a[40] != 0.0f ? 596 : 436), ref, mpRasterizerState);
    applyDrawState(draw);
    draw.mState.mShaderFlags |= 1;
    return true;
}

bool Material::bindDepth(cDraw& draw, uint32_t pass) {
    if (pass != 12 && pass != 13 && pass != 17 && pass != 21) return false;
    setBinderTechnique(draw, 0x17E15B72, pass == 12 ? 0 : 1);
    // Entry k of the three rasterizer states bound to slot 601, k the material's cull mode.
    RasterizerState* raster = mpRasterizerState;
    if (const auto* three = reinterpret_cast<RasterizerState* const*>(slotValue(draw, 601))) {
        uint32_t k = mpRasterizerState ? (mpRasterizerState->mPacked[0] >> 3) & 7 : 2;
        if (k > 2) k = 2;
        raster = three[k];
    }
    setOutputStates(draw, slotValue(draw, 384), cDraw::WHITE, slotValue(draw, 436), 0, raster);
    applyDrawState(draw);
    draw.mState.mShaderFlags |= 1;
    bindParameters(draw);
    bindAnimatedCBuffers(draw);
    return true;
}

bool Material::bindVelocity(cDraw& draw, uint32_t pass) {
    const bool main = pass == 12 || pass == 13;
    if (!main && pass != 17 && pass != 21) return false;
    if (main && (mDrawFlags & (1u << 25))) {
        const auto* word = reinterpret_cast<const uint32_t*>(slotValue(draw, 600) & ~uintptr_t(15));
        if (word && *word != 0) return false;
    }
    if (!main && !slotHoldsObject(draw, 1906, 1906)) return false;
    const cDraw::State& s = draw.mState;
    const uint32_t first = (s.mBranchKind & 0x4) ? 0 : 1; // a
    const uint32_t techniquePass = (pass == 12 ? 0 : pass == 13 ? 2 : 4) + first;
    setBinderTechnique(draw, 0x66F2AB64, techniquePass);
    // Blend table: row a + 2w, w the first word of slot 599's data (any value but 0 counts as 1).
    const auto* w = reinterpret_cast<const uint32_t*>(slotValue(draw, 599) & ~uintptr_t(15));
    const uint32_t row = first + 2 * (w && *w != 0 ? 1 : 0);
    static constexpr uint32_t BLEND_SLOT[4][2] = {{614, 616}, {615, 617}, {618, 620}, {619, 621}};
    setOutputStates(draw, slotValue(draw, BLEND_SLOT[row][main ? 0 : 1]), cDraw::WHITE,
                    reinterpret_cast<uintptr_t>(s.mpDepthStencilState), s.mStencilRef & 0xFF, mpRasterizerState);
    applyDrawState(draw);
    draw.mState.mShaderFlags |= 1;
    bindParameters(draw);
    bindAnimatedCBuffers(draw);
    remapMainPass(draw, pass);
    return true;
}

uint32_t Material::begin(cDraw& draw, uint32_t pass) {
    if (getBaseColor()[3] < 0.001f) return 0;
    cDraw::State& s = draw.mState;
    if (pass >= 25) pass = (mDrawFlags >> 26) & 0x1F;
    draw.setPass(s.mBranchKind & 0x104 ? 6 : pass, false);

    // The ambient mask of the target set in the main passes.
    Texture* mask = s.mpTargetSet && (pass == 12 || pass == 13) ? s.mpTargetSet->mpAmbientMask : nullptr;
    if (mask) {
        setFunctionSlot(draw, 1826, 1827, 0x49D9B723);
        stampResource(mask);
        setSlot(draw, 915, reinterpret_cast<uintptr_t>(mask), mask->mCRC | 0x0A820000);
    } else {
        setFunctionSlot(draw, 1826, 1826, 1826);
        setSlot(draw, 915, 0, 0);
    }

    const uint32_t kind = s.mBranchKind;
    if (kind & 0x8813) {
        // The normal binder, with the fog of the draw chosen first.
        if (sScene* scene = sScene::getInstance()) scene->applyPassUnit(&draw, mDrawFlags >> 31);
        apply(draw, 0);
        const sRender* render = sRender::getInstance();
        if ((mOptions & 2) && render && (render->mSceneAttribute & 0x200000))
            setFunctionSlot(draw, 1371, 1372, 0x602F655C);
        if (mDrawFlags & (1u << 22))
            setOutputStates(draw, slotValue(draw, 395), 0x000000FF, reinterpret_cast<uintptr_t>(s.mpDepthStencilState),
                            s.mStencilRef & 0xFF, s.mpRasterizerState);
        remapMainPass(draw, pass);
        return 1;
    }
    if (kind & 0x20) return bindMask(draw, pass) ? 1 : 0;
    if (kind & 0x1000) return bindStencilMask(draw, pass) ? 1 : 0;
    if (kind & 0x208) return bindDepth(draw, pass) ? 1 : 0;
    if (kind & 0x104) return bindVelocity(draw, pass) ? 1 : 0;
    return 0;
}

bool Material::beginExtra(cDraw&, uint32_t) { return false; }

void Material::endDraw(cDraw&, uint32_t) {}

} // namespace nDraw
