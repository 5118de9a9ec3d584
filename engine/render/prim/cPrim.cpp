#include "engine/render/prim/cPrim.h"

#include "engine/core/ZrLog.h"
#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrimBuffer.h"
#include "engine/render/prim/cPrimTagList.h"
#include "engine/render/sPrimitive.h"

#include <algorithm>
#include <cstring>

ZR_DTI_DEFINE(cPrim, cPrimObj, 0)

using namespace nPrim;

cPrim::cPrim() {
    mpBuffer = new cPrimBuffer;
    mpTagList = new cPrimTagList;
    clear();
}

cPrim::~cPrim() {
    delete mpBuffer;
    delete mpTagList;
}

void cPrim::createProperty(ZrPropertyList* list) {
    cPrimObj::createProperty(list);
    if (mpTagList) mpTagList->createProperty(list);
    if (mpBuffer) mpBuffer->createProperty(list);
}

void cPrim::refuse(Refusal kind, uint32_t n) {
    static const char* const kWhat[REFUSED_KIND_NUM] = {
        "tag nesting full (6 tags); the tag is not opened",
        "packet refused (no open tag, packet memory full or more than 65534 vertices)",
        "texture-set table full (1024 sets); the primitive draws without textures",
    };
    if (mRefused[kind] == 0) ZrLog::print("*** cPrim %u : %s ***\n", unsigned(mNo), kWhat[kind]);
    mRefused[kind] += n;
}

void cPrim::reset(cDraw* context) {
    if (mTagDepth) mTags[mTagDepth - 1].mpContext = context;
    mpModel = nullptr;
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float* view = context ? context->getViewMatrix() : nullptr;
    if (!view) view = kIdentity;
    std::memcpy(mView, view, sizeof(mView));
    // The third column, negated: view depth grows away from the camera.
    mDepthPlane[0] = -view[2];
    mDepthPlane[1] = -view[6];
    mDepthPlane[2] = -view[10];
    mDepthPlane[3] = -view[14];
}

uint32_t cPrim::clear() {
    if (mpBuffer) mpBuffer->reset();
    mParamSet = ParamSet();
    mParamSetCopy = PARAM_SET_NONE;
    mbParamSetChanged = 0;
    mTexTable.reset();
    mTexSetId = 0;
    mTexKey = TexSet();
    mTagDepth = 0;
    return 0;
}

uint32_t cPrim::pushTag(uint8_t value) {
    if (mTagDepth >= TAG_NUM || !mpTagList || mpTagList->push() != 0) {
        refuse(REFUSED_TAG);
        return RESULT_TAG_FULL;
    }
    mTags[mTagDepth++] = Tag{value, 0, nullptr};
    return RESULT_OK;
}

uint32_t cPrim::popTag() {
    if (mTagDepth == 0) return RESULT_NO_TAG;
    if (mpTagList) (void)mpTagList->pop();
    --mTagDepth;
    return RESULT_OK;
}

uint32_t cPrim::addPackets(const Packet* packets, uint32_t count) {
    // A primitive recorded outside every tag is refused: it would land in no tag's range.
    uint32_t result = RESULT_NO_TAG;
    uint32_t oversized = 0;
    if (mTagDepth && mpTagList) result = mpTagList->add(packets, count, &oversized);
    if (result != RESULT_OK) refuse(REFUSED_PACKET, count ? count : 1);
    return result;
}

uint64_t cPrim::findState(const TexSet& key) const {
    if (!mTexTable.mpEntries) return 0;
    for (uint32_t i = 0; i < mTexTable.mCount; ++i) {
        if (mTexTable.mpEntries[i] == key) return uint64_t(i) << 32 | (i + mTexTable.mFirstId);
    }
    return 0;
}

uint32_t cPrim::addState(const TexSet& key) {
    if (mTexTable.mCount >= mTexTable.mCapacity && !mTexTable.grow()) {
        refuse(REFUSED_TEX_SET);
        return 0;
    }
    const uint32_t index = mTexTable.mCount++;
    mTexTable.mpEntries[index] = key;
    return index + mTexTable.mFirstId;
}

uint32_t cPrim::setTextures(const void* t0, const void* t1, const void* t2, const void* t3) {
    mTexKey.mFlags = TEX_RESOURCE | (t1 ? TEX_1 : 0u) | (t2 ? TEX_2 : 0u) | (t3 ? TEX_3 : 0u);
    mTexKey.mpTex[0] = t0;
    mTexKey.mpTex[1] = t1;
    mTexKey.mpTex[2] = t2;
    mTexKey.mpTex[3] = t3;
    const uint32_t found = static_cast<uint32_t>(findState(mTexKey));
    mTexSetId = found ? found : addState(mTexKey);
    return mTexSetId;
}

void cPrim::copyVertex(uint32_t out[16], const uint32_t in[16]) {
    std::memcpy(out, in, 11 * 4);
    std::memcpy(out + 12, in + 12, 3 * 4);
    out[11] = 0;
    out[15] = 0;
}

void cPrim::copyBufferSet(const void* const blocks[ParamSet::BLOCK_NUM]) {
    for (uint32_t i = 0; i < ParamSet::BLOCK_NUM; ++i) mParamSet.mpBlock[i] = blocks ? blocks[i] : nullptr;
}

uint32_t cPrim::getParamSetWord(uint32_t feature) {
    if (!(feature & FEATURE_PARAM_MASK)) return PARAM_SET_NONE;
    if (mbParamSetChanged) {
        cDraw* context = getContext();
        void* copy = context ? context->reserveCommand(sizeof(ParamSet)) : nullptr;
        const uint32_t offset = copy ? cDraw::getCommandOffset(copy) : UINT32_MAX;
        if (copy && offset != UINT32_MAX) {
            std::memcpy(copy, &mParamSet, sizeof(ParamSet));
            mParamSetCopy = offset + 1;
        } else {
            // No frame command memory to keep the set in: the packet goes without blocks.
            mParamSetCopy = PARAM_SET_NONE;
        }
        mbParamSetChanged = 0;
    }
    return mParamSetCopy;
}

uint32_t cPrim::addPrim(uint32_t header, uint32_t feature, uint32_t layer, const void* vertices, uint32_t vertexNum,
                        uint32_t indexNum) {
    const sPrimitive* prim = sPrimitive::getInstance();
    const uint32_t vertex = prim ? prim->getVertexOffset(vertices) : PACKET_NONE;
    if (vertex == PACKET_NONE || !mTagDepth) {
        refuse(REFUSED_PACKET);
        return mTagDepth ? RESULT_FULL : RESULT_NO_TAG;
    }
    Packet p;
    p.mHeader = header;
    p.mFeature = feature;
    p.mKey = makeKey(layer > LAYER_MAX ? LAYER_MAX : layer);
    p.mBuffer = mNo;
    p.mParamSet = getParamSetWord(feature);
    p.mVertex = vertex;
    p.mVertexNum = vertexNum;
    p.mIndexNum = indexNum;
    return addPackets(&p, 1);
}

SortEntry* cPrim::getTagEntries() const {
    const cPrimTagList::Tag* tag = mTagDepth && mpTagList ? mpTagList->getInnermost() : nullptr;
    return tag ? tag->mpEntry : nullptr;
}

uint32_t cPrim::getTagPacketNum() const {
    const cPrimTagList::Tag* tag = mTagDepth && mpTagList ? mpTagList->getInnermost() : nullptr;
    return tag && tag->mpEntry ? tag->mCount : 0;
}

void cPrim::sortTag(SortEntry* scratch) {
    SortEntry* e = getTagEntries();
    const uint32_t n = getTagPacketNum();
    if (!e || !scratch || n < 2) return;
    // Bottom-up passes of run width 1, 2, 4, ...: each merges neighbouring runs [s, s + w)
    // and [s + w, min(s + 2w, n)) from one array into the other, so the two arrays take
    // turns as source and destination instead of copying every run back before its merge.
    // A last run without a partner is carried over as it is.
    SortEntry* src = e;
    SortEntry* dst = scratch;
    for (uint64_t w = 1; w < n; w *= 2) {
        for (uint64_t s = 0; s < n; s += 2 * w) {
            const uint32_t mid = uint32_t(std::min<uint64_t>(s + w, n));
            const uint32_t end = uint32_t(std::min<uint64_t>(s + 2 * w, n));
            uint32_t a = uint32_t(s), b = mid, o = uint32_t(s);
            // The right run's head goes first only when strictly larger: equal keys keep
            // their order. Branch-free: the keys decide the index that advances.
            while (a < mid && b < end) {
                const bool right = src[b].mKey > src[a].mKey;
                dst[o++] = right ? src[b] : src[a];
                b += right;
                a += !right;
            }
            if (a < mid) std::memcpy(dst + o, src + a, size_t(mid - a) * sizeof(SortEntry));
            if (b < end) std::memcpy(dst + o, src + b, size_t(end - b) * sizeof(SortEntry));
        }
        std::swap(src, dst);
    }
    // An odd number of passes leaves the result in the scratch array.
    if (src != e) std::memcpy(e, src, size_t(n) * sizeof(SortEntry));
}
