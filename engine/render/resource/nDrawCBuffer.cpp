#include "engine/render/resource/nDrawCBuffer.h"

#include "engine/core/ZrLog.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"

#include <algorithm>
#include <cstring>

ZR_DTI_DEFINE(nDraw::CBuffer, nDraw::Resource, 0)
ZR_DTI_DEFINE(nDraw::CBufferSystem, nDraw::Resource, 0)

namespace nDraw {

namespace {

/// Words of constant buffer `id` (its object's descriptor), 0 without a shader system.
uint32_t cbufferWords(uint32_t id) {
    const sShader2* shaders = sShader2::getInstance();
    const uint32_t index = id & 0xFFF;
    return shaders && index < shaders->getParamNum() ? shaders->getParamDesc()[index].mSize : 0;
}

/// Words a copy takes: its size, up to whole 16-byte units.
constexpr uint64_t cbufferCopyWords(uint32_t words) { return (uint64_t(words) + 3) & ~uint64_t(3); }

void cbufferStamp(Resource& r) {
    const sRender* render = sRender::getInstance();
    if (render) r.mRefFrame.store(render->getFrameStamp() + render->getFrameLatency(), std::memory_order_release);
}

} // namespace

CBuffer::CBuffer(uint16_t tempSize) : mTempSize(tempSize) { stamp(); }

CBuffer::~CBuffer() { freeBlock(); }

void CBuffer::stamp() { cbufferStamp(*this); }

uint32_t CBuffer::getParity() {
    const sRender* render = sRender::getInstance();
    return render ? uint32_t(render->getFrameStamp()) & 1 : 0;
}

void CBuffer::freeBlock() {
    if (mpBlock) ZrDTI::freeClass(DTI, mpBlock);
    mpBlock = nullptr;
    mpCopy[0] = mpCopy[1] = nullptr;
    mCount = 0;
}

void CBuffer::reset() {
    stamp();
    freeBlock();
    const size_t bytes = (size_t(mTempSize) + 1) * 4;
    mpBlock = static_cast<uint32_t*>(ZrDTI::allocateClass(DTI, bytes, 16));
    if (mpBlock) std::memset(mpBlock, 0, bytes);
}

bool CBuffer::isAdded(uint32_t id) const {
    const uint32_t n = getBuildNum();
    for (uint32_t i = 0; i < n; ++i)
        if ((mpBlock[1 + i] & 0xFFF) == (id & 0xFFF)) return true;
    return false;
}

void CBuffer::add(uint32_t id) {
    stamp();
    if (mCount != 0 || !mpBlock) return;
    if (mpBlock[0] >= mTempSize) {
        ++mOverflowNum;
        ZrLog::print("CBuffer : tempSize overflow. tempSize=%d", int(mTempSize));
        return;
    }
    mpBlock[1 + mpBlock[0]++] = id;
}

void CBuffer::commit() {
    stamp();
    const uint32_t n = getBuildNum();
    if (n == 0) return;
    uint64_t dataWords = 0;
    for (uint32_t i = 0; i < n; ++i) dataWords += cbufferCopyWords(cbufferWords(mpBlock[1 + i]));
    // Ids, two pointer arrays on an 8-byte boundary, then both parities' copies from a
    // 16-byte boundary.
    const size_t tables = (size_t(n) * 4 + 7) & ~size_t(7);
    const size_t data = (tables + 2 * size_t(n) * sizeof(uint32_t*) + 15) & ~size_t(15);
    const uint64_t bytes = data + 2 * dataWords * 4;
    if (bytes > 0xFFFFFFFFu) return;
    auto* block = static_cast<uint8_t*>(ZrDTI::allocateClass(DTI, size_t(bytes), 16));
    if (!block) return;
    std::memcpy(block, mpBlock + 1, size_t(n) * 4);
    ZrDTI::freeClass(DTI, mpBlock);
    mpBlock = reinterpret_cast<uint32_t*>(block);
    mCount = static_cast<uint16_t>(n);
    mpCopy[0] = reinterpret_cast<uint32_t**>(block + tables);
    mpCopy[1] = mpCopy[0] + n;
    // Every copy starts as the buffer's default contents.
    const sShader2* shaders = sShader2::getInstance();
    auto* next = reinterpret_cast<uint32_t*>(block + data);
    for (uint32_t parity = 0; parity < 2; ++parity) {
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t words = cbufferWords(mpBlock[i]);
            const uint32_t* defaults = words ? shaders->getParamDesc()[mpBlock[i] & 0xFFF].mpDefault : nullptr;
            std::memset(next, 0, size_t(cbufferCopyWords(words)) * 4);
            if (defaults) std::memcpy(next, defaults, size_t(words) * 4);
            mpCopy[parity][i] = next;
            next += cbufferCopyWords(words);
        }
    }
}

int32_t CBuffer::find(uint32_t id) const {
    for (uint32_t i = 0; i < mCount; ++i)
        if ((mpBlock[i] & 0xFFF) == (id & 0xFFF)) return int32_t(i);
    return -1;
}

void CBuffer::setData(uint32_t id, const void* source) {
    stamp();
    const int32_t at = find(id);
    if (at < 0 || !source) return;
    const uint32_t words = cbufferWords(mpBlock[at]);
    if (words) std::memcpy(mpCopy[getParity()][at], source, size_t(words) * 4);
}

void CBuffer::bind(cDraw& draw, uint32_t id) {
    stamp();
    const int32_t at = find(id);
    if (at < 0) return;
    const uint32_t slot = mpBlock[at] & 0xFFF;
    if (slot >= draw.mParamNum) return;
    uintptr_t data = reinterpret_cast<uintptr_t>(mpCopy[getParity()] ? mpCopy[getParity()][at] : nullptr);
    if (!data && draw.mpParamDefault) data = draw.mpParamDefault[slot].mValue;
    const sShader2::Param& now = draw.mParam[slot];
    if (now.mValue == data && now.mKey == 0) return;
    // A key other than 0 selected an option: the shader is selected again.
    if (now.mKey != 0) draw.mState.mShaderFlags |= 2;
    draw.setParam(slot, data, 0);
    draw.mState.mShaderFlags |= 1;
}

CBufferSystem::CBufferSystem() { cbufferStamp(*this); }

CBufferSystem::~CBufferSystem() {
    delete mpAnimated;
    delete mpExplicit;
}

void CBufferSystem::setup(const ClipIds* clips, uint32_t clipNum, const uint32_t* ids, uint32_t idNum) {
    cbufferStamp(*this);
    if (ids && idNum) {
        if (!mpExplicit) mpExplicit = new CBuffer(static_cast<uint16_t>(std::min<uint32_t>(idNum, 0xFFFF)));
        if (mpExplicit) {
            mpExplicit->reset();
            for (uint32_t i = 0; i < idNum; ++i) mpExplicit->add(ids[i]);
            mpExplicit->commit();
        }
    }
    if (clips) {
        if (!mpAnimated) mpAnimated = new CBuffer(CBuffer::DEFAULT_TEMP_SIZE);
        if (!mpAnimated) return;
        mpAnimated->reset();
        for (uint32_t c = 0; c < clipNum; ++c) {
            for (uint32_t i = 0; i < clips[c].mNum && clips[c].mpIds; ++i) {
                if (!mpAnimated->isAdded(clips[c].mpIds[i])) mpAnimated->add(clips[c].mpIds[i]);
            }
        }
        mpAnimated->commit();
    }
}

} // namespace nDraw
