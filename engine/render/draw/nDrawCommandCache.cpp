#include "engine/render/draw/nDrawCommandCache.h"

#include "engine/core/ZrCrc32.h"
#include "engine/core/ZrLog.h"
#include "engine/render/cDraw.h"
#include "engine/render/shader/ShaderEntry.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

ZR_DTI_DEFINE(nDraw::CommandCache, nDraw::Resource, 0)

namespace nDraw {

namespace {

/// Parameters whose values are never patched in: they keep what they held when recorded.
constexpr uint32_t kCacheFrozenSlots[] = {361, 371, 547, 633, 864, 865, 913, 915};
/// Slots the live set never takes.
constexpr uint32_t kCacheUncollectedSlots[] = {1421, 1291, 1299, 1563, 1029, 1080, 1268, 1248};

constexpr uint32_t cacheAlign16(size_t n) { return static_cast<uint32_t>((n + 15) & ~size_t(15)); }

template <size_t N>
bool cacheListed(const uint32_t (&list)[N], uint32_t slot) {
    return std::find(std::begin(list), std::end(list), slot) != std::end(list);
}

/// The growing image of a build: 16-byte aligned pieces, pointer words written by offset.
struct CacheImage {
    std::vector<uint8_t> mBytes;

    uint32_t append(const void* src, size_t size) {
        const uint32_t at = cacheAlign16(mBytes.size());
        mBytes.resize(at + cacheAlign16(size), 0);
        if (src && size) std::memcpy(mBytes.data() + at, src, size);
        return at;
    }
    void setWord(uint32_t at, uintptr_t value) { std::memcpy(mBytes.data() + at, &value, sizeof(value)); }
};

/// The last four distinct records of one kind and where their copies lie.
struct CacheRecent {
    const void* mpSource[4] = {};
    uint32_t mOffset[4] = {};
    uint32_t mNext = 0;

    uint32_t copy(CacheImage& image, const void* record, size_t size) {
        for (uint32_t i = 0; i < 4; ++i)
            if (mpSource[i] == record) return mOffset[i];
        const uint32_t at = image.append(record, size);
        mpSource[mNext] = record;
        mOffset[mNext] = at;
        mNext = (mNext + 1) & 3;
        return at;
    }
};

} // namespace

CommandCache::CommandCache(const Tag* tags, uint32_t count, const cDraw& draw) {
    if (tags && count) build(tags, count, draw);
}

CommandCache::~CommandCache() {
    if (mpImage) ZrDTI::freeClass(DTI, mpImage);
}

void CommandCache::collectParam(uint32_t handle, const sShader2::Param* table, uint32_t paramNum,
                                const sShader2::ParamLink* link) {
    const uint32_t slot = handle & 0xFFF;
    if (slot == 0 || slot >= paramNum || cacheListed(kCacheUncollectedSlots, slot)) return;
    // Each slot once: also what ends a loop of links.
    if (std::find(mLiveParam.begin(), mLiveParam.end(), slot) != mLiveParam.end()) return;
    if (mLiveParam.size() >= LIVE_PARAM_NUM) return;
    mLiveParam.push_back(static_cast<uint16_t>(slot));
    const uint32_t source = table[slot].mKey & 0xFFF;
    if (!link || source >= paramNum || !link[source].mpHandle) return;
    for (uint32_t i = 0; i < link[source].getCount(); ++i) collectParam(link[source].mpHandle[i], table, paramNum, link);
}

void CommandCache::build(const Tag* tags, uint32_t count, const cDraw& draw) {
    const sRender* render = sRender::getInstance();
    if (!render) return;
    mTagCount = static_cast<uint16_t>(std::min<uint32_t>(count, 0xFFFF));
    const sShader2::Param* table = draw.mParam.data();
    const uint32_t paramNum = draw.mParamNum;
    const sShader2::ParamDesc* desc = draw.mpParamDesc;

    CacheImage image;
    CacheRecent recentTarget, recentOutputMerger, recentStream;
    const ShaderRecord* lastShader = nullptr;
    uint32_t lastShaderOffset = 0;
    std::vector<std::vector<uint32_t>> patchPositions;

    // A shader record and its values: live parameters registered for patching (zeroed),
    // frozen constant blocks of the frame's command memory copied along.
    auto copyShader = [&](const ShaderRecord* rec) {
        const ShaderEntry* e = rec->mpShader;
        const uint32_t* list = e ? (e->mpObjectList ? e->mpObjectList : e->mpConstantBufferIds) : nullptr;
        const uint32_t n = !e || !list ? 0 : (e->mpObjectList ? e->mObjectNum : e->mConstantBufferNum);
        const uint32_t at = image.append(rec, sizeof(ShaderRecord));
        if (!n || !rec->mpValue) {
            image.setWord(at + offsetof(ShaderRecord, mpValue), 0);
            return at;
        }
        const uint32_t values = image.append(rec->mpValue, size_t(n) * sizeof(void*));
        image.setWord(at + offsetof(ShaderRecord, mpValue), values);
        mRelocation.push_back(at + uint32_t(offsetof(ShaderRecord, mpValue)));
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t slot = list[i] & 0xFFF;
            if (slot >= paramNum) continue;
            const uint32_t position = values + i * uint32_t(sizeof(void*));
            const uint32_t size = desc ? desc[slot].mSize : 0;
            const uintptr_t value = reinterpret_cast<uintptr_t>(rec->mpValue[i]);
            if (size == 0 && !cacheListed(kCacheFrozenSlots, slot)) {
                // Live: the context's value when drawn.
                auto it = std::find_if(mPatch.begin(), mPatch.end(), [slot](const Patch& p) { return p.mSlot == slot; });
                if (it == mPatch.end()) {
                    if (mPatch.size() >= PATCH_NUM) continue; // stays as recorded
                    mPatch.push_back(Patch{slot, 0, 0});
                    patchPositions.emplace_back();
                    it = mPatch.end() - 1;
                }
                patchPositions[size_t(it - mPatch.begin())].push_back(position);
                image.setWord(position, 0);
                continue;
            }
            const void* block = reinterpret_cast<const void*>(value & ~uintptr_t(15));
            if (block && size && render->isCommandMemory(block)) {
                // A block of this frame's memory would be gone next frame: it travels with the image.
                const uint32_t copy = image.append(block, size_t(size) * 4);
                image.setWord(position, copy | (value & 15));
                mRelocation.push_back(position);
            }
        }
        return at;
    };

    for (uint32_t t = 0; t < count; ++t) {
        const void* command = render->getCommand(tags[t].mOffset);
        if (!command) continue;
        uint32_t header = 0;
        std::memcpy(&header, command, sizeof(header));
        if ((header & HEADER_SKIP) || getCommandKind(header) > COMMAND_DRAW_INDEXED_INSTANCED) continue;
        const auto* d = static_cast<const DrawCommand*>(command);
        uint32_t offsets[4] = {};
        const void* sources[4] = {d->mpTarget, d->mpOutputMerger, d->mpShader, d->mpStream};
        if (d->mpTarget) offsets[0] = recentTarget.copy(image, d->mpTarget, sizeof(TargetRecord));
        if (d->mpOutputMerger) offsets[1] = recentOutputMerger.copy(image, d->mpOutputMerger, sizeof(OutputMergerRecord));
        if (d->mpShader) {
            if (d->mpShader != lastShader) {
                lastShader = d->mpShader;
                lastShaderOffset = copyShader(d->mpShader);
            }
            offsets[2] = lastShaderOffset;
        }
        if (d->mpStream) offsets[3] = recentStream.copy(image, d->mpStream, sizeof(StreamRecord));
        const uint32_t at = image.append(d, sizeof(DrawCommand));
        constexpr uint32_t fields[4] = {offsetof(DrawCommand, mpTarget), offsetof(DrawCommand, mpOutputMerger),
                                        offsetof(DrawCommand, mpShader), offsetof(DrawCommand, mpStream)};
        for (uint32_t k = 0; k < 4; ++k) {
            if (!sources[k]) continue;
            image.setWord(at + fields[k], offsets[k]);
            mRelocation.push_back(at + fields[k]);
        }
        mCacheTag.push_back(CachedTag{tags[t].mKey, at, header & 0x7FFF});
    }

    // The function slots the captured passes' programs select by, and those linked to them.
    for (uint32_t i = 0; i < draw.mCacheProgramNum && i < cDraw::CACHE_PROGRAM_NUM; ++i)
        collectParam(draw.mCacheProgram[i], table, paramNum, draw.mpParamLink);
    mParamHash = hashParams(table, paramNum);

    // The patch positions in one list, entry after entry.
    for (size_t i = 0; i < mPatch.size(); ++i) {
        mPatch[i].mFirst = uint32_t(mPatchPosition.size());
        mPatch[i].mNum = uint32_t(patchPositions[i].size());
        mPatchPosition.insert(mPatchPosition.end(), patchPositions[i].begin(), patchPositions[i].end());
    }
    uint32_t maxSerial = 0;
    for (const CachedTag& c : mCacheTag) maxSerial = std::max(maxSerial, c.mSerial);
    mEnable.assign(mCacheTag.empty() ? 0 : maxSerial / 32 + 1, 0xFFFFFFFFu);

    if (image.mBytes.empty()) return;
    mpImage = static_cast<uint8_t*>(ZrDTI::allocateClass(DTI, image.mBytes.size(), 16));
    if (!mpImage) {
        // Without its image the cache draws nothing.
        ZrLog::print("CommandCache : no memory for an image of %u bytes\n", uint32_t(image.mBytes.size()));
        mCacheTag.clear();
        return;
    }
    mImageSize = uint32_t(image.mBytes.size());
    std::memcpy(mpImage, image.mBytes.data(), mImageSize);
}

uint32_t CommandCache::hashParams(const sShader2::Param* table, uint32_t paramNum) const {
    uint32_t hash = 0xFFFFFFFFu;
    for (uint16_t slot : mLiveParam) {
        const uint32_t key = table && slot < paramNum ? table[slot].mKey & ~0xFFFu : 0;
        hash = calcCrc32Buffer(&key, sizeof(key), hash);
    }
    return hash;
}

bool CommandCache::isCurrent(const cDraw& draw) const {
    return hashParams(draw.mParam.data(), draw.mParamNum) == mParamHash;
}

void CommandCache::setEnable(uint32_t serial, bool on) {
    if (serial / 32 >= mEnable.size()) return;
    if (on)
        mEnable[serial / 32] |= 1u << (serial % 32);
    else
        mEnable[serial / 32] &= ~(1u << (serial % 32));
}

bool CommandCache::isEnabled(uint32_t serial) const {
    return serial / 32 < mEnable.size() && (mEnable[serial / 32] >> (serial % 32)) & 1;
}

bool CommandCache::draw(cDraw& draw, uint32_t key) {
    if (const sRender* render = sRender::getInstance())
        mRefFrame.store(render->getFrameStamp() + render->getFrameLatency(), std::memory_order_release);
    if (mCacheTag.empty() || !mpImage) return true;
    // A target group changed since the last record: the context's current target record first.
    if (draw.mState.mTargetFlags & 0x8) {
        if (!draw.writeTargetRecord()) return false;
    }
    auto* frame = static_cast<uint8_t*>(draw.reserveCommand(cacheAlign16(mImageSize)));
    if (!frame) return false;
    std::memcpy(frame, mpImage, mImageSize);
    for (uint32_t at : mRelocation) {
        uintptr_t word;
        std::memcpy(&word, frame + at, sizeof(word));
        word += reinterpret_cast<uintptr_t>(frame);
        std::memcpy(frame + at, &word, sizeof(word));
    }
    for (const Patch& p : mPatch) {
        const uintptr_t value = p.mSlot < draw.mParamNum ? draw.mParam[p.mSlot].mValue : 0;
        if (!value) return false;
        for (uint32_t i = 0; i < p.mNum; ++i) {
            const uint32_t at = mPatchPosition[p.mFirst + i];
            if (uint64_t(at) + sizeof(value) > mImageSize) return false;
            std::memcpy(frame + at, &value, sizeof(value));
        }
    }
    const bool sceneTargets = draw.mState.mpTargetSet != nullptr;
    for (const CachedTag& c : mCacheTag) {
        if (!isEnabled(c.mSerial)) continue;
        auto* d = reinterpret_cast<DrawCommand*>(frame + c.mOffset);
        if (d->mHeader & HEADER_SKIP) continue;
        if (!sceneTargets) d->mpTarget = draw.mState.mpTargetRec;
        // The pass stays; the sort depth moves by the replay's key.
        const uint32_t tagKey = (c.mKey & ~0x7FFFFFFu) | ((c.mKey + key) & 0x7FFFFFFu);
        if (!draw.addTag(tagKey, cDraw::getCommandOffset(d))) return false;
    }
    return true;
}

} // namespace nDraw
