#include "engine/render/sPrimitive.h"

#include "engine/app/sMain.h"
#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrim.h"
#include "engine/render/prim/cPrimBuffer.h"
#include "engine/render/prim/cPrimTagList.h"
#include "engine/render/prim/cPrimTexHandle.h"
#include "engine/render/sRender.h"

#include <algorithm>
#include <cstring>

ZR_DTI_DEFINE(sPrimitive, cSystem, 0)

using namespace nPrim;

sPrimitive* sPrimitive::spInstance = nullptr;

sPrimitive::sPrimitive(uint32_t vertexBytes, uint32_t packetBytes) {
    spInstance = this;
    init(vertexBytes, packetBytes);
}

sPrimitive::~sPrimitive() {
    term();
    if (spInstance == this) spInstance = nullptr;
}

void sPrimitive::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    using P = ZrProperty;
    auto field = [&](const char* name, uint16_t type, void* at, uint16_t attr = 0) {
        list->addField(name, type, attr, this, at);
    };
    auto group = [&](const char* name) { list->addField(name, P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE, this, nullptr); };
    auto groupEnd = [&] { list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr); };
    field("mOcclusionVTF", P::TYPE_BOOL, &mOcclusionVTF, P::ATTR_READONLY | P::ATTR_NOSTORE);
    field("mDrawPrimitive", P::TYPE_BOOL, &mDrawPrimitive, P::ATTR_NOSTORE);
    field("mDepthDiv", P::TYPE_U32, &mDepthDiv);
    field("mIntensityScale", P::TYPE_F32, &mIntensityScale);
    field("mSceneClampType", P::TYPE_U32, &mSceneClampType);
    field("mSceneClampRange", P::TYPE_F32, &mSceneClampRange);
    field("mPrimModelLtNum", P::TYPE_U32, &mPrimModelLtNum);
    field("mPrimAlphaClip", P::TYPE_F32, &mPrimAlphaClip);
    field("mDepthCmpLimit", P::TYPE_F32, &mDepthCmpLimit);
    field("mPrimStencilFunc", P::TYPE_S32, &mPrimStencilFunc);
    field("mPrimStencilRef", P::TYPE_U8, &mPrimStencilRef);
    field("mScreenPassLayer", P::TYPE_U32, &mScreenPassLayer);
    group("Volume Blend");
    field("mVolumeScale", P::TYPE_F32, &mVolumeScale);
    field("mVolumeEnable", P::TYPE_BOOL, &mVolumeEnable);
    groupEnd();
    group("Parallax Mapping");
    field("mParallaxScale", P::TYPE_F32, &mParallaxScale);
    field("mParallaxMinLoop", P::TYPE_U32, &mParallaxMinLoop);
    field("mParallaxMaxLoop", P::TYPE_U32, &mParallaxMaxLoop);
    field("mParallaxFadeStart", P::TYPE_F32, &mParallaxFadeStart);
    field("mParallaxFadeEnd", P::TYPE_F32, &mParallaxFadeEnd);
    field("mParallaxEnable", P::TYPE_BOOL, &mParallaxEnable);
    groupEnd();
    group("Depth Blend");
    field("mNearStart", P::TYPE_F32, &mNearStart);
    field("mNearEnd", P::TYPE_F32, &mNearEnd);
    field("mFarStart", P::TYPE_F32, &mFarStart);
    field("mFarEnd", P::TYPE_F32, &mFarEnd);
    groupEnd();
    group("Z-Refract");
    field("mRefractZThreshold", P::TYPE_F32, &mRefractZThreshold);
    field("mRefractZBlur", P::TYPE_F32, &mRefractZBlur);
    groupEnd();
    group("Reduction Buffer");
    field("mReductionDist", P::TYPE_U32, &mReductionDist);
    field("mAutoReduction", P::TYPE_BOOL, &mAutoReduction);
    groupEnd();
    group("Virtual screen");
    field("mScreenLayout", P::TYPE_U32, &mScreenLayout);
    field("mVirtualScrW", P::TYPE_U32, &mVirtualScrW);
    field("mVirtualScrH", P::TYPE_U32, &mVirtualScrH);
    groupEnd();
}

// --- lifecycle ------------------------------------------------------------------------

void sPrimitive::init(uint32_t vertexBytes, uint32_t packetBytes) {
    if (mState == STATE_READY) return;
    lock();
    // What an earlier, failed start left behind goes first.
    for (cPrim*& p : mpPrim) {
        delete p;
        p = nullptr;
    }
    delete mpTexManager;
    delete mpBufferManager;
    delete mpTagManager;
    mpTexManager = new cPrimTexHandleManager(TEX_SET_NUM);
    mPrimNum = RECORDER_NUM;
    mpBufferManager = new cPrimBufferManager(vertexBytes);
    mpTagManager = new cPrimTagManager(packetBytes);
    uint32_t made = 0;
    for (; made < RECORDER_NUM; ++made) {
        mpPrim[made] = new cPrim;
        if (!mpPrim[made]) break;
        mpPrim[made]->mNo = made;
    }
    if (made == RECORDER_NUM) {
        clearPrims();
        mState = STATE_READY;
    }
    unlock();
}

void sPrimitive::term() {
    lock();
    for (cPrim*& p : mpPrim) {
        delete p;
        p = nullptr;
    }
    delete mpTexManager;
    delete mpBufferManager;
    delete mpTagManager;
    mpTexManager = nullptr;
    mpBufferManager = nullptr;
    mpTagManager = nullptr;
    mState = STATE_TERMINATED;
    unlock();
}

void sPrimitive::clearPrims() {
    for (cPrim* p : mpPrim)
        if (p) p->clear();
}

void sPrimitive::beginFrame() {
    const sMain* main = sMain::getInstance();
    const uint32_t t = std::clamp(main ? main->getJobThreadNum() : 1u, 1u, RECORDER_NUM);
    if (mpTagManager) mpTagManager->distribute(mpPrim, t);
    for (uint32_t i = 0; i < RECORDER_NUM; ++i) {
        cPrim* p = mpPrim[i];
        if (!p) continue;
        if (i >= t && p->mpTagList) {
            // No packet memory: everything appended to this recorder is refused.
            p->mpTagList->bind(nullptr, nullptr, 0, nullptr);
            p->mpTagList->reset();
        }
        p->clear();
    }
    if (mpTexManager) mpTexManager->rewind();
    if (mpBufferManager) mpBufferManager->rewind();
}

// --- recorders and pools --------------------------------------------------------------

cPrim* sPrimitive::getCPrim(cDraw* context, uint32_t pass, uint32_t key) {
    if (!context || mState != STATE_READY || context->mContextNo >= RECORDER_NUM) return nullptr;
    cPrim* p = mpPrim[context->mContextNo];
    p->reset(context);
    p->mPass = pass & 0x1F;
    p->mPriority = key >> 8;
    return p;
}

uint32_t sPrimitive::allocVertex(uint32_t* start, uint32_t size) {
    uint32_t granted = 0;
    uint32_t at = 0;
    lock();
    if (cPrimBufferManager* pool = mpBufferManager; pool && pool->mpBase) {
        granted = std::min(size, pool->mTotalSize - pool->mUsed);
        at = static_cast<uint32_t>(pool->mpCursor - pool->mpBase);
        pool->mpCursor += granted;
        pool->mUsed += granted;
    }
    unlock();
    if (start) *start = granted ? at : 0;
    return granted;
}

uint32_t sPrimitive::reserveTexSets(TexSet** entries, uint32_t* firstId, uint32_t count) {
    TexSet* first = nullptr;
    uint32_t id = 0;
    uint32_t granted = 0;
    lock();
    if (cPrimTexHandleManager* table = mpTexManager; table && table->mpEntries && table->mCount < table->mTextureMax) {
        const uint32_t c = table->mCount;
        first = &table->mpEntries[c];
        id = c;
        granted = std::min(count, table->mTextureMax - c);
        // The count moves on by the whole request, also past the end (then nothing is left).
        table->mCount = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(c) + count, UINT32_MAX));
    }
    unlock();
    if (entries) *entries = granted ? first : nullptr;
    if (firstId) *firstId = granted ? id : 0;
    return granted;
}

uint8_t* sPrimitive::getVertexPointer(uint32_t offset) const {
    const cPrimBufferManager* pool = mpBufferManager;
    return pool && pool->mpBase && offset < pool->mTotalSize ? pool->mpBase + offset : nullptr;
}

uint32_t sPrimitive::getVertexOffset(const void* p) const {
    const cPrimBufferManager* pool = mpBufferManager;
    const auto* b = static_cast<const uint8_t*>(p);
    if (!pool || !pool->mpBase || !b || b < pool->mpBase || b >= pool->mpBase + pool->mTotalSize) return PACKET_NONE;
    return static_cast<uint32_t>(b - pool->mpBase);
}

const Packet* sPrimitive::getPacket(uint32_t offset) const {
    const cPrimTagManager* memory = mpTagManager;
    if (!memory || !memory->mpPackets || offset == PACKET_NONE || offset % sizeof(Packet) != 0 ||
        offset / sizeof(Packet) >= memory->mCount)
        return nullptr;
    return memory->mpPackets + offset / sizeof(Packet);
}

const TexSet* sPrimitive::getTexSet(uint32_t id) const {
    const cPrimTexHandleManager* table = mpTexManager;
    return table && table->mpEntries && id < table->mTextureMax ? &table->mpEntries[id] : nullptr;
}

const ParamSet* sPrimitive::getParamSet(uint32_t word) {
    const sRender* render = sRender::getInstance();
    if (word == PARAM_SET_NONE || !render) return nullptr;
    return static_cast<const ParamSet*>(render->getCommand(word - 1));
}

// --- tags -----------------------------------------------------------------------------

uint32_t sPrimitive::pushTag(cDraw* context, cDraw* subs, uint32_t subNum, uint32_t value) {
    const auto tag = static_cast<uint8_t>(std::min(value, 255u));
    if (subNum == 0) {
        cPrim* p = context && context->mContextNo < RECORDER_NUM ? mpPrim[context->mContextNo] : nullptr;
        return p ? p->pushTag(tag) : uint32_t(cPrim::RESULT_NO_TAG);
    }
    (void)subs;
    uint32_t failed = 0;
    for (cPrim* p : mpPrim)
        if (!p || p->pushTag(tag) != 0) failed = 1;
    return failed;
}

uint32_t sPrimitive::popTag(cDraw* context, cDraw* subs, uint32_t subNum) {
    if (subNum == 0 || !subs) return popTagSerial(context);
    return popTagParallel(context, subs, subNum);
}

uint32_t sPrimitive::popTagSerial(cDraw* context) {
    cPrim* p = context && context->mContextNo < RECORDER_NUM ? mpPrim[context->mContextNo] : nullptr;
    if (!p) return cPrim::RESULT_NO_TAG;
    if (const uint32_t n = p->getTagPacketNum()) {
        auto* entries = static_cast<SortEntry*>(ZrAllocator::globalNew(size_t(n) * sizeof(SortEntry), 16));
        if (entries) {
            p->sortTag(entries);
            std::memcpy(entries, p->getTagEntries(), size_t(n) * sizeof(SortEntry));
            drawSorted(context, SortList{0, entries, n, p->getTagValue()});
            ZrAllocator::globalDelete(entries);
        } else {
            ZrLog::print("*** sPrimitive::popTag : no memory to sort %u packets; the tag draws nothing ***\n",
                         unsigned(n));
        }
    }
    return p->popTag();
}

void sPrimitive::sortRunJob(uintptr_t run) {
    const MergeRun* r = reinterpret_cast<const MergeRun*>(run);
    r->mpPrim->sortTag(r->mpScratch);
}

namespace {

/// One chunk of a parallel close: what to draw and the sub-context it is drawn into.
struct PrimChunkJob {
    sPrimitive::SortList mList;
    cDraw* mpContext = nullptr;
};

} // namespace

void sPrimitive::drawChunkJob(uintptr_t chunk) {
    const auto* job = reinterpret_cast<const PrimChunkJob*>(chunk);
    if (job->mpContext) drawSorted(job->mpContext, job->mList);
}

uint32_t sPrimitive::popTagParallel(cDraw* context, cDraw* subs, uint32_t subNum) {
    (void)context;
    sMain* main = sMain::getInstance();
    const uint32_t k = std::min(subNum, RECORDER_NUM);
    uint32_t n = 0;
    for (cPrim* p : mpPrim) n += p ? p->getTagPacketNum() : 0;
    // Nothing recorded: no sub-context is touched, as in the serial case.
    auto* merged = n ? static_cast<SortEntry*>(ZrAllocator::globalNew(size_t(n) * sizeof(SortEntry), 16)) : nullptr;
    if (n && !merged)
        ZrLog::print("*** sPrimitive::popTag : no memory to sort %u packets; the tag draws nothing ***\n", unsigned(n));
    if (merged) {
        // 1. Every recorder's run sorted in place, each with its own slice of the array as
        // scratch, as jobs.
        uint32_t at = 0;
        bool queued = false;
        for (uint32_t r = 0; r < RECORDER_NUM; ++r) {
            cPrim* p = mpPrim[r];
            const uint32_t count = p ? p->getTagPacketNum() : 0;
            mMergeRun[r] = MergeRun{};
            if (!count) continue;
            mMergeRun[r] = MergeRun{p->getTagEntries(), 0, count, merged + at, p};
            at += count;
            const auto arg = reinterpret_cast<sMain::Word>(&mMergeRun[r]);
            if (main && main->addJob(this, sMain::method<&sPrimitive::sortRunJob>(), arg) >= 0) {
                queued = true;
            } else {
                sortRunJob(arg);
            }
        }
        if (queued) main->executeJob(sMain::JOB_CALL_ARG_ALT);

        // 2. The runs merged, largest key first; on equal keys the later recorder wins. Only
        // the runs that still hold entries are looked at (kept in recorder order), and the
        // last one left is copied whole.
        MergeRun* live[RECORDER_NUM];
        uint32_t liveNum = 0;
        for (MergeRun& r : mMergeRun)
            if (r.mPos < r.mEnd) live[liveNum++] = &r;
        for (uint32_t o = 0; o < n && liveNum;) {
            if (liveNum == 1) {
                MergeRun& r = *live[0];
                std::memcpy(merged + o, r.mpEntries + r.mPos, size_t(r.mEnd - r.mPos) * sizeof(SortEntry));
                break;
            }
            uint32_t best = 0;
            uint32_t bestKey = live[0]->mpEntries[live[0]->mPos].mKey;
            for (uint32_t i = 1; i < liveNum; ++i) {
                const uint32_t key = live[i]->mpEntries[live[i]->mPos].mKey;
                if (key >= bestKey) {
                    best = i;
                    bestKey = key;
                }
            }
            MergeRun& r = *live[best];
            merged[o++] = r.mpEntries[r.mPos++];
            if (r.mPos >= r.mEnd) {
                for (uint32_t i = best + 1; i < liveNum; ++i) live[i - 1] = live[i];
                --liveNum;
            }
        }

        // 3. k chunks of n / k entries, the last with the rest, drawn by the job threads into
        // their sub-contexts.
        PrimChunkJob chunks[RECORDER_NUM];
        const uint8_t tag = mpPrim[0] ? mpPrim[0]->getTagValue() : 0;
        const uint32_t share = n / k;
        for (uint32_t j = 0; j < k; ++j) {
            const uint32_t count = j + 1 < k ? share : n - share * (k - 1);
            chunks[j] = PrimChunkJob{SortList{j, merged + size_t(share) * j, count, tag}, &subs[j]};
        }
        // Chunk j goes into sub-context j whichever thread runs it: each sub-context is
        // written by one job only, and the chunk number keeps the order when they are joined.
        queued = false;
        for (uint32_t j = 0; j < k; ++j) {
            const auto arg = reinterpret_cast<sMain::Word>(&chunks[j]);
            if (main && main->addJob(this, sMain::method<&sPrimitive::drawChunkJob>(), arg) >= 0) {
                queued = true;
            } else {
                drawChunkJob(arg);
            }
        }
        if (queued) main->executeJob(sMain::JOB_CALL_ARG_ALT);
        ZrAllocator::globalDelete(merged);
    }
    uint32_t result = 0;
    for (cPrim* p : mpPrim)
        if (!p || p->popTag() != 0) result = cPrim::RESULT_NO_TAG;
    return result;
}

// --- the earlier bracket --------------------------------------------------------------

void sPrimitive::beginDraw(cDraw* context, cDraw* subs, uint32_t count) {
    (void)pushTag(context, subs, subs ? count : 0, 1);
}

bool sPrimitive::endDraw(cDraw* context, cDraw* subs, uint32_t count) {
    const uint32_t result = popTag(context, subs, subs ? count : 0);
    if (result != 0)
        ZrLog::print("*** sPrimitive::endDraw : no tag open for context %u ***\n",
                     context ? unsigned(context->mContextNo) : 0u);
    return result == 0;
}

bool sPrimitive::isDrawing(const cDraw* context) const {
    const cPrim* p = context && context->mContextNo < RECORDER_NUM ? mpPrim[context->mContextNo] : nullptr;
    return p && p->mTagDepth != 0;
}

uint32_t primPushTag(cDraw* context, cDraw* subs, uint32_t subNum, uint32_t value) {
    sPrimitive* prim = sPrimitive::getInstance();
    return prim ? prim->pushTag(context, subs, subNum, value) : 1;
}

uint32_t primPopTag(cDraw* context, cDraw* subs, uint32_t subNum) {
    sPrimitive* prim = sPrimitive::getInstance();
    return prim ? prim->popTag(context, subs, subNum) : 1;
}
