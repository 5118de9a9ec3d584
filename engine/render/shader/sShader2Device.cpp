// The shader system's compiled shaders: the device-object cache that shares
// vertex, pixel and geometry shaders by identity, the reflection of a stage's
// blob into binding words and an object list, and the compiled shaders built
// from them into the shader list.

#include "engine/core/ZrLog.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/core/ZrCrc32.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/nDrawInputLayout.h"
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

ZrGpuInputLayout* sShader2::createInputLayout(const uint32_t layout[4], const StageRecord& vertex) const {
    (void)vertex; // our device takes a layout without the program it feeds
    static constexpr const char* kSemantic[4] = {"POSITION", "NORMAL", "TANGENT", "BINORMAL"};
    ZrGpuInputElement elements[nDraw::InputLayout::MAX_ELEMENT];
    uint32_t count = 0;
    for (uint32_t stream = 0; stream < 4; ++stream) {
        const uint32_t index = layout[stream] & 0xFFF;
        if (layout[stream] == 0) continue;
        // Only an input-layout object's slot holds a vertex format; an id from a file may
        // name any object.
        const rShader2::Object* o = mpDatabase && index < mObjectNum ? mpDatabase->getObject(index) : nullptr;
        if (!o || o->mKind != rShader2::KIND_INPUT_LAYOUT || index >= mParamDefault.size() ||
            !mParamDefault[index].mValue)
            continue;
        const auto* format = reinterpret_cast<const nDraw::InputLayout*>(mParamDefault[index].mValue);
        for (uint32_t e = 0; e < format->getElementNum(); ++e) {
            if (count >= nDraw::InputLayout::MAX_ELEMENT) {
                if (mInputElementOverflowNum.fetch_add(1) == 0)
                    ZrLog::print("sShader2 : an input layout has more than %u elements; the rest are left out.\n",
                                 nDraw::InputLayout::MAX_ELEMENT);
                break;
            }
            const nDraw::InputLayout::Element& from = format->getElements()[e];
            ZrGpuInputElement& to = elements[count];
            // The semantic follows the running position over all streams.
            to.mpSemantic = count < 4 ? kSemantic[count] : "TEXCOORD";
            to.mSemanticIndex = count < 4 ? 0 : count - 4;
            to.mFormat = from.mFormat;
            to.mSlot = stream;
            to.mOffset = from.mOffset;
            ++count;
        }
    }
    ZrGpuDevice* device = sRender::getDevice();
    if (count == 0 || !device) return nullptr;
    ZrGpuInputLayout* made = nullptr;
    sRender::checkResult(device->createInputLayout(elements, count, &made),
                         "IRender->getDevice()->CreateInputLayout(e,element_num,pshader->pcode,pshader->codesize,&pia)");
    return made;
}

ZrGpuInputLayout* sShader2::getInputLayout(const LayoutRecord& layout, const StageRecord& vertex, bool area) {
    // Identity: the CRC of the vertex program's identity (bytes most significant first),
    // started from the layout word.
    const uint8_t bytes[4] = {uint8_t(vertex.mHash >> 24), uint8_t(vertex.mHash >> 16), uint8_t(vertex.mHash >> 8),
                              uint8_t(vertex.mHash)};
    const uint32_t identity = calcCrc32Buffer(bytes, 4, layout.mWord);
    const uint32_t kindWord = CACHE_INPUT_LAYOUT | (area ? LIST_AREA : 0);
    lock();
    for (const CacheRecord& r : mDeviceCache) {
        if (r.mKind == kindWord && r.mHash == identity) {
            unlock();
            return static_cast<ZrGpuInputLayout*>(r.mpObject);
        }
    }
    if (mDeviceCache.size() >= DEVICE_CACHE_NUM) {
        if (mDeviceCacheOverflowNum++ == 0)
            ZrLog::print("sShader2 : device-object cache full (%u records); further shaders are not made.\n",
                         DEVICE_CACHE_NUM);
        unlock();
        return nullptr;
    }
    ZrGpuInputLayout* made = createInputLayout(layout.mLayout, vertex);
    // A failed creation stays null in its record, so that it is not tried again.
    mDeviceCache.push_back({made, kindWord, identity});
    unlock();
    return made;
}

const ShaderEntry* sShader2::createShader(uint32_t keyLow, uint32_t keyHigh, const StageRecord& vertex,
                                          const StageRecord& geometry, const StageRecord& pixel, bool area,
                                          const LayoutRecord* layout) {
    lock();
    auto* s = new ShaderCompiled();
    s->mpShader[0] = getStageShader(CACHE_VERTEX, vertex, area);
    s->mpShader[1] = getStageShader(CACHE_PIXEL, pixel, area);
    s->mpShader[2] = getStageShader(CACHE_GEOMETRY, geometry, area);
    if (layout) s->mpInputLayout = getInputLayout(*layout, vertex, area);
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
