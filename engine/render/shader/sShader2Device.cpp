// The shader system's compiled shaders: the device-object cache that shares
// vertex, pixel and geometry shaders by identity, the reflection of a stage's
// blob into binding words and an object list, and the compiled shaders built
// from them into the shader list.

#include "engine/core/ZrLog.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/rShader2.h"
#include "platform/gpu/ZrGpuShaderBlob.h"

#include <algorithm>

namespace {

/// A compiled shader of the shader list: the entry and the words it points into.
struct ShaderCompiled : ShaderEntry {
    std::vector<uint32_t> mWords; ///< binding words of the three stages, then the object list
};

ZrGpuStage shaderCacheStage(uint32_t kind) {
    return kind == sShader2::CACHE_PIXEL ? ZrGpuStage::PIXEL
         : kind == sShader2::CACHE_GEOMETRY ? ZrGpuStage::GEOMETRY
                                             : ZrGpuStage::VERTEX;
}

} // namespace

ZrGpuShader* sShader2::getStageShader(uint32_t kind, const StageRecord& record, bool area) {
    if (record.getSize() == 0 || !record.mpCode) return nullptr;
    const uint32_t kindWord = kind | (area ? LIST_AREA : 0);
    for (const CacheRecord& r : mDeviceCache) {
        if (r.mKind == kindWord && r.mHash == record.mHash) return static_cast<ZrGpuShader*>(r.mpObject);
    }
    if (mDeviceCache.size() >= DEVICE_CACHE_NUM) {
        if (mDeviceCacheOverflowNum++ == 0)
            ZrLog::print("sShader2 : device-object cache full (%u records); further shaders are not made.\n",
                         DEVICE_CACHE_NUM);
        return nullptr;
    }
    ZrGpuDevice* device = sRender::getDevice();
    ZrGpuShader* shader = nullptr;
    if (!device || device->createShader(shaderCacheStage(kind), record.mpCode, record.getSize(), &shader) !=
                       ZrGpuDevice::OK)
        shader = nullptr;
    // A failed creation stays null in its record, so that it is not tried again.
    mDeviceCache.push_back({shader, kindWord, record.mHash});
    return shader;
}

bool sShader2::reflectStage(const StageRecord& record, uint32_t stage, std::vector<uint32_t>& objects,
                            std::vector<uint32_t>& bindings, uint32_t* count, uint32_t* flags) {
    *count = 0;
    if (record.getSize() == 0 || !record.mpCode) return true; // no program, no bindings
    ZrGpuShaderBlob blob;
    std::string error;
    if (!ZrGpuShaderBlob::read(record.mpCode, record.getSize(), &blob, &error)) {
        ZrLog::print("sShader2 : shader code of stage %u cannot be read: %s\n", stage, error.c_str());
        return false;
    }
    using B = ZrGpuShaderBlob::Binding;
    auto listPosition = [&](const B& b) -> uint32_t {
        const uint32_t index = findObjectByName(b.mName.c_str()) & 0xFFF;
        const auto it = std::find(objects.begin(), objects.end(), index);
        if (it != objects.end()) return static_cast<uint32_t>(it - objects.begin());
        objects.push_back(index);
        return static_cast<uint32_t>(objects.size() - 1);
    };
    // Constant buffers first in the list, so that value i of a record is buffer i's data.
    for (const B& b : blob.mBindings) {
        if (b.mType == B::CBUFFER) listPosition(b);
    }
    uint32_t n[3] = {};
    const uint32_t first = static_cast<uint32_t>(bindings.size());
    const uint32_t order[3] = {B::SAMPLER, B::TEXTURE, B::CBUFFER};
    for (uint32_t k = 0; k < 3; ++k) {
        for (const B& b : blob.mBindings) {
            if (b.mType != order[k]) continue;
            if (bindings.size() - first >= BINDING_NUM || n[k] >= 0xFF) {
                ZrLog::print("sShader2 : more than %u bindings in one stage.\n", BINDING_NUM);
                return false;
            }
            const uint32_t position = listPosition(b);
            bindings.push_back((position & 0x3FF) | (objects[position] & 0xFFF) << 10 | (b.mBindPoint & 0x3F) << 26);
            ++n[k];
        }
    }
    const uint32_t total = static_cast<uint32_t>(bindings.size()) - first;
    *count = total | n[0] << 8 | n[1] << 16 | n[2] << 24;
    if (stage == 1 && flags) {
        if (blob.mFlags & ZrGpuShaderBlob::FLAG_DISCARD) *flags |= 0x200;
        if (blob.mFlags & ZrGpuShaderBlob::FLAG_DEPTH_OUTPUT) *flags |= 0x100;
        *flags |= blob.mTargetMask & 0xFF;
    }
    return true;
}

const ShaderEntry* sShader2::createShader(uint32_t keyLow, uint32_t keyHigh, const StageRecord& vertex,
                                          const StageRecord& geometry, const StageRecord& pixel, bool area) {
    lock();
    auto* s = new ShaderCompiled();
    s->mpShader[0] = getStageShader(CACHE_VERTEX, vertex, area);
    s->mpShader[1] = getStageShader(CACHE_PIXEL, pixel, area);
    s->mpShader[2] = getStageShader(CACHE_GEOMETRY, geometry, area);
    std::vector<uint32_t> objects, bindings;
    const StageRecord* stages[3] = {&vertex, &pixel, &geometry};
    bool ok = true;
    for (uint32_t st = 0; st < 3 && ok; ++st) ok = reflectStage(*stages[st], st, objects, bindings, &s->mStageCount[st], &s->mFlags);
    if (ok && mShaderList.size() >= SHADER_LIST_NUM) {
        ok = false;
        if (mListOverflowNum.fetch_add(1) == 0)
            ZrLog::print("sShader2 : shader list full (%u records); further missing shaders are not reported.\n",
                         SHADER_LIST_NUM);
    }
    if (!ok) {
        delete s;
        unlock();
        return nullptr;
    }
    // One block: the binding words, then the object list.
    s->mWords = bindings;
    s->mWords.insert(s->mWords.end(), objects.begin(), objects.end());
    s->mpBindings = bindings.empty() ? nullptr : s->mWords.data();
    s->mpObjectList = objects.empty() ? nullptr : s->mWords.data() + bindings.size();
    s->mObjectNum = static_cast<uint32_t>(objects.size());
    s->mpConstantBufferIds = s->mpObjectList;
    // The constant buffers that lead the list are the ones whose data a draw uploads.
    while (mpDatabase && s->mConstantBufferNum < s->mObjectNum) {
        const rShader2::Object* o = mpDatabase->getObject(s->mpObjectList[s->mConstantBufferNum]);
        if (!o || o->mKind != rShader2::KIND_CONSTANT_BUFFER) break;
        ++s->mConstantBufferNum;
    }
    mShaderList.push_back({s, LIST_KIND | (area ? LIST_AREA : 0), keyLow, keyHigh});
    unlock();
    return s;
}

void sShader2::releaseHolder(CacheRecord& record) {
    ZrGpuDevice* device = sRender::getDevice();
    if (record.mpObject && device) device->release(record.mpObject);
    record.mpObject = nullptr;
    record.mKind &= LIST_AREA;
    record.mHash = 0;
}

void sShader2::releaseHolder(ListRecord& record) {
    if (record.mpShader && (record.mKind & 0xFF) == LIST_KIND && !(record.mKind & LIST_MISSING))
        delete static_cast<const ShaderCompiled*>(record.mpShader);
    record.mpShader = nullptr;
    record.mKind &= LIST_AREA;
    record.mKeyLow = record.mKeyHigh = 0;
}

void sShader2::releaseCompiled() {
    lock();
    for (CacheRecord& r : mDeviceCache) releaseHolder(r);
    mDeviceCache.clear();
    for (ListRecord& r : mShaderList) releaseHolder(r);
    mShaderList.clear();
    unlock();
}
