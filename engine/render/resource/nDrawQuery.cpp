#include "engine/render/resource/nDrawQuery.h"

#include "engine/render/sRender.h"

ZR_DTI_DEFINE(nDraw::Query, nDraw::Buffer, 0)
ZR_DTI_DEFINE(nDraw::OcclusionQuery, nDraw::Query, 0)

namespace nDraw {

Query::Query(int32_t kind) : Buffer(USAGE_RENDER_TARGET), mKind(kind), mpDevice(sRender::getDevice()) {
    for (ZrGpuQuery*& q : mpQuery) {
        sRender::checkResult(mpDevice->createQuery(&q), "IRender->getDevice()->CreateQuery(&desc,&mpQuery[i])");
    }
    if (mpQuery[0]) mDataSize = sizeof(uint64_t);
}

Query::~Query() {
    for (ZrGpuQuery*& q : mpQuery) {
        mpDevice->release(q);
        q = nullptr;
    }
}

void Query::begin() {
    if (mbOpen) return;
    const int32_t w = mWriteIndex.load(std::memory_order_relaxed);
    ZrGpuQuery* q = mpQuery[w];
    // The slot after this one must not be the reader's: the writer never catches it up.
    if (!q || (w + 1) % int32_t(RING_NUM) == mReadIndex.load(std::memory_order_acquire)) return;
    mpDevice->beginQuery(q);
    mbOpen = true;
}

void Query::end() {
    if (!mbOpen) return;
    const int32_t w = mWriteIndex.load(std::memory_order_relaxed);
    ZrGpuQuery* q = mpQuery[w];
    if (!q) return;
    mpDevice->endQuery(q);
    const sRender* render = sRender::getInstance();
    mFrame[w] = render ? render->getFrameStamp() : 0;
    // Published after the stamp: the reader sees the slot finished with its stamp.
    mWriteIndex.store((w + 1) % int32_t(RING_NUM), std::memory_order_release);
    mbOpen = false;
}

uint32_t Query::getResult(int32_t* outFrame) {
    const int32_t r = mReadIndex.load(std::memory_order_relaxed);
    ZrGpuQuery* q = mpQuery[r];
    if (!q || r == mWriteIndex.load(std::memory_order_acquire)) return NOT_READY;
    uint64_t samples = 0;
    if (mpDevice->getQueryData(q, &samples) != ZrGpuDevice::OK) return NOT_READY;
    if (outFrame) *outFrame = mFrame[r];
    mReadIndex.store((r + 1) % int32_t(RING_NUM), std::memory_order_release);
    return static_cast<uint32_t>(samples);
}

} // namespace nDraw
