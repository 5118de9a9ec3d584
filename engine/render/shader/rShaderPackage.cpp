#include "engine/render/shader/rShaderPackage.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrStream.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nShaderFile.h"
#include "engine/render/shader/rShader2.h"

#include <algorithm>
#include <cstring>

ZR_DTI_DEFINE(rShaderPackage, cResource, 0)

namespace {

constexpr const char* kPackageSizeMessage =
    "リソースファイルのサイズが合いません、バージョンによって更新されている可能性があります。 %s %s.%s\n";

/// The core, read through checked accessors: every read answers whether it was inside.
struct PackageCore {
    const std::vector<uint8_t>& mBytes;
    [[nodiscard]] bool has(uint64_t offset, uint64_t size) const { return offset + size <= mBytes.size(); }
    [[nodiscard]] uint32_t u32(uint64_t offset) const { return nShaderFile::get32(mBytes.data() + offset); }
};

} // namespace

rShaderPackage::rShaderPackage() {
    // A binary file: found below the native folder.
    mAttr = ATTR_NATIVE;
    // Node 0 ends every chain.
    mNode.emplace_back();
}

rShaderPackage::~rShaderPackage() { releaseDevice(); }

void rShaderPackage::releaseDevice() {
    // Only on the device they were made on while it is still the current one; a device
    // already gone took its objects with it.
    if (mpDevice && mpDevice == sRender::getDevice()) {
        for (ZrGpuInputLayout* l : mInputLayout) {
            if (l) mpDevice->release(l);
        }
        for (ZrGpuShader* s : mShader) {
            if (s) mpDevice->release(s);
        }
    }
    mInputLayout.clear();
    mShader.clear();
    mpDevice = nullptr;
}

void rShaderPackage::clear() {
    releaseDevice();
    std::fill(std::begin(mBucket), std::end(mBucket), 0u);
    mNode.assign(1, Node());
    mEntry.clear();
    mBindingWords.clear();
    mObjectWords.clear();
    mLayoutIds.clear();
    mHeader = Header();
    mVersion = 0;
}

bool rShaderPackage::addShader(uint32_t keyLow, uint32_t keyHigh, const ShaderEntry& entry) {
    if ((keyLow | keyHigh) == 0 || findShader64(keyLow, keyHigh)) return false;
    uint32_t& head = mBucket[keyLow & (BUCKET_NUM - 1)];
    Node node;
    node.mKeyLow = keyLow;
    node.mKeyHigh = keyHigh;
    node.mEntry = static_cast<uint32_t>(mEntry.size());
    // Equal low words always share a bucket: mark both sides.
    for (uint32_t n = head; n != 0; n = mNode[n].mNext) {
        if (mNode[n].mKeyLow == keyLow) {
            mNode[n].mEntry |= NODE_SHARED_LOW;
            node.mEntry |= NODE_SHARED_LOW;
        }
    }
    // Appended at the chain's end, so that the first node of a low word stays first.
    node.mNext = 0;
    const uint32_t number = static_cast<uint32_t>(mNode.size());
    mNode.push_back(node);
    if (head == 0) {
        head = number;
    } else {
        uint32_t n = head;
        while (mNode[n].mNext != 0) n = mNode[n].mNext;
        mNode[n].mNext = number;
    }
    mEntry.push_back(entry);
    return true;
}

const ShaderEntry* rShaderPackage::findShader64(uint32_t keyLow, uint32_t keyHigh) const {
    if ((keyLow | keyHigh) == 0) return nullptr;
    for (uint32_t n = mBucket[keyLow & (BUCKET_NUM - 1)]; n != 0; n = mNode[n].mNext) {
        const Node& node = mNode[n];
        if (node.mKeyLow == keyLow && node.mKeyHigh == keyHigh) return &mEntry[node.mEntry & ~NODE_SHARED_LOW];
    }
    return nullptr;
}

const ShaderEntry* rShaderPackage::findShader32(uint32_t keyLow) const {
    if (keyLow == 0) return nullptr;
    for (uint32_t n = mBucket[keyLow & (BUCKET_NUM - 1)]; n != 0; n = mNode[n].mNext) {
        const Node& node = mNode[n];
        if (node.mKeyLow != keyLow) continue;
        return (node.mEntry & NODE_SHARED_LOW) ? nullptr : &mEntry[node.mEntry];
    }
    return nullptr;
}

// --- the file ------------------------------------------------------------------------------

bool rShaderPackage::load(ZrStream* stream) {
    if (!stream) return false;
    clear();
    const char* const name = DTI.getName();
    auto sizeError = [&]() {
        ZrLog::print(kPackageSizeMessage, name, mPath, getExtension());
        return false;
    };
    auto bad = [&](const char* why) {
        ZrLog::print("%s : %s. %s.%s\n", name, why, mPath, getExtension());
        return false;
    };

    // 1-2. The header.
    uint8_t head[HEADER_SIZE];
    if (stream->read(head, HEADER_SIZE) != HEADER_SIZE) return sizeError();
    Header h;
    h.mMagic = nShaderFile::get32(head + 0);
    h.mVersion = nShaderFile::get32(head + 4);
    h.mHeaderSize = nShaderFile::get16(head + 8);
    h.mShaderNum = nShaderFile::get16(head + 10);
    h.mVertexShaderNum = nShaderFile::get16(head + 12);
    h.mPixelShaderNum = nShaderFile::get16(head + 14);
    h.mGeometryShaderNum = nShaderFile::get16(head + 16);
    h.mInputLayoutNum = nShaderFile::get16(head + 18);
    h.mShaderTableNum = nShaderFile::get32(head + 20);
    h.mReserved = nShaderFile::get32(head + 24);
    h.mBodySize = nShaderFile::get32(head + 28);
    h.mCoreSize = nShaderFile::get32(head + 32);
    if (h.mMagic != MAGIC) {
        printMagicError();
        return false;
    }
    const sShader2* shaders = sShader2::getInstance();
    const rShader2* database = shaders ? shaders->getDatabase() : nullptr;
    if (h.mVersion != (database ? database->mVersion : 0)) {
        ZrLog::print("リソースのshader versionが現在使われているshader versionが一致しません。\n");
        return false;
    }
    if (h.mHeaderSize != HEADER_SIZE) {
        printVersionError();
        return false;
    }
    if (uint64_t(h.mCoreSize) + h.mBodySize != stream->getSize()) return sizeError();
    if (h.mCoreSize < HEADER_SIZE) return bad("the core size is smaller than the header");

    // 3. The core.
    std::vector<uint8_t> coreBytes(h.mCoreSize - HEADER_SIZE);
    // Empty parts are not read: a stream may not be handed a null buffer.
    if (!coreBytes.empty() &&
        stream->read(coreBytes.data(), static_cast<uint32_t>(coreBytes.size())) != coreBytes.size()) {
        ZrLog::print("read size & core size unmatched.\n");
        return false;
    }
    // 5. The body.
    std::vector<uint8_t> body(h.mBodySize);
    if (h.mBodySize && stream->read(body.data(), h.mBodySize) != h.mBodySize) return sizeError();

    const PackageCore core{coreBytes};
    if (!core.has(ENTRY_OFFSET, uint64_t(ENTRY_SIZE) * h.mShaderNum)) return bad("the entries lie past the core");
    enum { T_BINDING, T_OBJECT, T_LAYOUT, T_VERTEX, T_PIXEL, T_GEOMETRY, T_NODE, T_NUM };
    uint32_t table[T_NUM];
    for (uint32_t t = 0; t < T_NUM; ++t) {
        table[t] = core.u32(4 * t);
        if (table[t] > coreBytes.size() || (table[t] & 3)) return bad("a table offset lies outside the core");
    }
    // A table of records must lie inside the core; a counted one must be there at all.
    const uint32_t nodeNum = uint32_t(h.mShaderNum) + 1;
    const struct {
        uint32_t mTable, mCount, mSize;
    } sized[] = {{T_LAYOUT, h.mInputLayoutNum, LAYOUT_RECORD_SIZE}, {T_VERTEX, h.mVertexShaderNum, STAGE_RECORD_SIZE},
                 {T_PIXEL, h.mPixelShaderNum, STAGE_RECORD_SIZE}, {T_GEOMETRY, h.mGeometryShaderNum, STAGE_RECORD_SIZE},
                 {T_NODE, h.mShaderNum ? nodeNum : 0, NODE_SIZE}};
    for (const auto& s : sized) {
        if (s.mCount && (table[s.mTable] == 0 || !core.has(table[s.mTable], uint64_t(s.mCount) * s.mSize)))
            return bad("a record table lies outside the core");
    }
    // The word tables have no count of their own: they reach at most to the core's end.
    const uint32_t bindingWordNum = table[T_BINDING] ? uint32_t((coreBytes.size() - table[T_BINDING]) / 4) : 0;
    const uint32_t objectWordNum = table[T_OBJECT] ? uint32_t((coreBytes.size() - table[T_OBJECT]) / 4) : 0;
    if (h.mInputLayoutNum > h.mVertexShaderNum) return bad("a layout record has no vertex record");

    // 6. The buckets and nodes: every number below the node count, every chain shorter
    // than it (a longer one loops), every entry number below the entry count.
    std::vector<Node> nodes(nodeNum);
    for (uint32_t n = 1; n < nodeNum; ++n) {
        const uint64_t at = table[T_NODE] + uint64_t(NODE_SIZE) * n;
        nodes[n] = {core.u32(at), core.u32(at + 4), core.u32(at + 8), core.u32(at + 12)};
        if (nodes[n].mNext >= nodeNum) return bad("a node number lies past the nodes");
        if ((nodes[n].mEntry & ~NODE_SHARED_LOW) >= h.mShaderNum) return bad("a node's entry number lies past the entries");
    }
    uint32_t buckets[BUCKET_NUM];
    for (uint32_t b = 0; b < BUCKET_NUM; ++b) {
        buckets[b] = core.u32(0x1c + 4 * b);
        if (buckets[b] >= nodeNum) return bad("a bucket head lies past the nodes");
        uint32_t steps = 0;
        for (uint32_t n = buckets[b]; n != 0; n = nodes[n].mNext) {
            if (++steps >= nodeNum) return bad("a bucket chain loops");
        }
        // A key in another key's bucket could never be found (nor could chains that join,
        // since one of them then holds such a node).
        for (uint32_t n = buckets[b]; n != 0; n = nodes[n].mNext) {
            if ((nodes[n].mKeyLow & (BUCKET_NUM - 1)) != b) return bad("a node lies in another key's bucket");
        }
    }

    // The stage records: byte code inside the body.
    struct StageRecord {
        uint32_t mSize, mHash, mOffset;
    };
    auto readStages = [&](uint32_t t, uint32_t count, std::vector<StageRecord>& out) {
        out.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t at = table[t] + uint64_t(STAGE_RECORD_SIZE) * i;
            out[i] = {core.u32(at) >> 10, core.u32(at + 4), core.u32(at + 8)};
            if (out[i].mSize && uint64_t(out[i].mOffset) + out[i].mSize > body.size()) return false;
        }
        return true;
    };
    std::vector<StageRecord> stages[3];
    if (!readStages(T_VERTEX, h.mVertexShaderNum, stages[0]) || !readStages(T_PIXEL, h.mPixelShaderNum, stages[1]) ||
        !readStages(T_GEOMETRY, h.mGeometryShaderNum, stages[2]))
        return bad("byte code lies outside the body");

    // The entries: record numbers below their counts, word ranges inside their tables.
    struct FileEntry {
        uint32_t mWord[11];
    };
    std::vector<FileEntry> entries(h.mShaderNum);
    for (uint32_t e = 0; e < h.mShaderNum; ++e) {
        FileEntry& f = entries[e];
        for (uint32_t w = 0; w < 11; ++w) f.mWord[w] = core.u32(ENTRY_OFFSET + uint64_t(ENTRY_SIZE) * e + 4 * w);
        uint64_t bindings = 0;
        for (uint32_t s = 0; s < 3; ++s) bindings += ShaderEntry::bindingNum(f.mWord[2 + s]);
        if (uint64_t(f.mWord[1]) + bindings > bindingWordNum) return bad("an entry's binding words lie past their table");
        if (uint64_t(f.mWord[9]) + f.mWord[10] > objectWordNum) return bad("an entry's object list lies past its table");
        if (f.mWord[5] >= h.mVertexShaderNum || f.mWord[6] >= h.mPixelShaderNum ||
            (h.mGeometryShaderNum && f.mWord[7] != NO_GEOMETRY && f.mWord[7] >= h.mGeometryShaderNum) ||
            f.mWord[8] >= h.mInputLayoutNum)
            return bad("an entry's record number lies past its records");
    }

    // Everything is inside: unpack. The word tables are copied whole.
    mBindingWords.resize(bindingWordNum);
    for (uint32_t i = 0; i < bindingWordNum; ++i) mBindingWords[i] = core.u32(table[T_BINDING] + 4ull * i);
    mObjectWords.resize(objectWordNum);
    for (uint32_t i = 0; i < objectWordNum; ++i) mObjectWords[i] = core.u32(table[T_OBJECT] + 4ull * i);

    // 7. Layout ids remapped for the database in use (0 when it has no such object).
    mLayoutIds.resize(h.mInputLayoutNum);
    for (uint32_t i = 0; i < h.mInputLayoutNum; ++i) {
        for (uint32_t s = 0; s < 4; ++s) {
            const uint32_t id = core.u32(table[T_LAYOUT] + uint64_t(LAYOUT_RECORD_SIZE) * i + 4 * s);
            mLayoutIds[i][s] = id && shaders ? shaders->findObject(id) : 0;
        }
    }

    // The device input layouts: record i against vertex program i, from the formats the
    // database in use has for the remapped ids (a stream without one is left out).
    mpDevice = sRender::getDevice();
    mInputLayout.assign(h.mInputLayoutNum, nullptr);
    if (shaders) {
        for (uint32_t i = 0; i < h.mInputLayoutNum; ++i) {
            sShader2::StageRecord vertex;
            vertex.mSizeWord = stages[0][i].mSize << 10;
            vertex.mHash = stages[0][i].mHash;
            vertex.mpCode = stages[0][i].mSize ? body.data() + stages[0][i].mOffset : nullptr;
            mInputLayout[i] = shaders->createInputLayout(mLayoutIds[i].data(), vertex);
        }
    }

    // 8. The device shaders; a failed creation leaves a null shader.
    const ZrGpuStage kinds[3] = {ZrGpuStage::VERTEX, ZrGpuStage::PIXEL, ZrGpuStage::GEOMETRY};
    size_t first[3] = {};
    for (uint32_t s = 0; s < 3; ++s) {
        first[s] = mShader.size();
        for (const StageRecord& r : stages[s]) {
            ZrGpuShader* shader = nullptr;
            if (r.mSize && mpDevice &&
                mpDevice->createShader(kinds[s], body.data() + r.mOffset, r.mSize, &shader) != ZrGpuDevice::OK)
                shader = nullptr;
            mShader.push_back(shader);
        }
    }

    // 9. The entries, as the shader system reads them.
    for (const FileEntry& f : entries) {
        ShaderEntry& e = mEntry.emplace_back();
        e.mFlags = f.mWord[0];
        e.mpBindings = mBindingWords.empty() ? nullptr : mBindingWords.data() + f.mWord[1];
        for (uint32_t s = 0; s < 3; ++s) e.mStageCount[s] = f.mWord[2 + s];
        e.mpShader[0] = mShader[first[0] + f.mWord[5]];
        e.mpShader[1] = mShader[first[1] + f.mWord[6]];
        e.mpShader[2] = h.mGeometryShaderNum && f.mWord[7] != NO_GEOMETRY ? mShader[first[2] + f.mWord[7]] : nullptr;
        e.mpInputLayout = mInputLayout[f.mWord[8]];
        e.mpObjectList = f.mWord[10] ? mObjectWords.data() + f.mWord[9] : nullptr;
        e.mObjectNum = f.mWord[10];
        // The object list starts with the constant buffers whose data the draw uploads.
        e.mpConstantBufferIds = e.mpObjectList;
        const uint32_t count = database ? e.mObjectNum : 0;
        while (e.mConstantBufferNum < count) {
            const rShader2::Object* o = database->getObject(e.mpObjectList[e.mConstantBufferNum] & 0xFFF);
            if (!o || o->mKind != rShader2::KIND_CONSTANT_BUFFER) break;
            ++e.mConstantBufferNum;
        }
    }
    std::copy(std::begin(buckets), std::end(buckets), std::begin(mBucket));
    mNode = std::move(nodes);

    // 10. The header stays for the properties.
    mHeader = h;
    mVersion = h.mVersion;
    return true;
}

std::vector<uint8_t> rShaderPackage::write(const Image& image) {
    const uint32_t shaderNum = static_cast<uint32_t>(image.mShaders.size());
    // Core: offsets and bucket heads, the entries, then the tables in the order of the
    // offset fields.
    uint32_t at = ENTRY_OFFSET + ENTRY_SIZE * shaderNum;
    auto place = [&](size_t bytes) {
        const uint32_t offset = bytes ? at : 0;
        at += static_cast<uint32_t>(bytes);
        return offset;
    };
    const uint32_t bindingAt = place(image.mBindings.size() * 4);
    const uint32_t objectAt = place(image.mObjects.size() * 4);
    const uint32_t layoutAt = place(image.mLayouts.size() * LAYOUT_RECORD_SIZE);
    const uint32_t vertexAt = place(image.mVertex.size() * STAGE_RECORD_SIZE);
    const uint32_t pixelAt = place(image.mPixel.size() * STAGE_RECORD_SIZE);
    const uint32_t geometryAt = place(image.mGeometry.size() * STAGE_RECORD_SIZE);
    const uint32_t nodeAt = place(shaderNum ? size_t(shaderNum + 1) * NODE_SIZE : 0);
    const uint32_t coreSize = at;

    size_t bodySize = 0;
    for (const auto* list : {&image.mVertex, &image.mPixel, &image.mGeometry}) {
        for (const Image::Stage& s : *list) bodySize += (s.mCode.size() + 3) & ~size_t(3);
    }
    std::vector<uint8_t> out(HEADER_SIZE + coreSize + bodySize, 0);
    const size_t core = HEADER_SIZE, bodyStart = HEADER_SIZE + coreSize;

    nShaderFile::put32(out, 0, MAGIC);
    nShaderFile::put32(out, 4, image.mVersion);
    nShaderFile::put16(out, 8, HEADER_SIZE);
    nShaderFile::put16(out, 10, shaderNum);
    nShaderFile::put16(out, 12, static_cast<uint32_t>(image.mVertex.size()));
    nShaderFile::put16(out, 14, static_cast<uint32_t>(image.mPixel.size()));
    nShaderFile::put16(out, 16, static_cast<uint32_t>(image.mGeometry.size()));
    nShaderFile::put16(out, 18, static_cast<uint32_t>(image.mLayouts.size()));
    nShaderFile::put32(out, 20, shaderNum);
    nShaderFile::put32(out, 28, static_cast<uint32_t>(bodySize));
    nShaderFile::put32(out, 32, HEADER_SIZE + coreSize);

    const uint32_t offsets[7] = {bindingAt, objectAt, layoutAt, vertexAt, pixelAt, geometryAt, nodeAt};
    for (uint32_t t = 0; t < 7; ++t) nShaderFile::put32(out, core + 4 * t, offsets[t]);
    for (size_t i = 0; i < image.mBindings.size(); ++i) nShaderFile::put32(out, core + bindingAt + 4 * i, image.mBindings[i]);
    for (size_t i = 0; i < image.mObjects.size(); ++i) nShaderFile::put32(out, core + objectAt + 4 * i, image.mObjects[i]);
    for (size_t i = 0; i < image.mLayouts.size(); ++i) {
        for (uint32_t s = 0; s < 4; ++s) nShaderFile::put32(out, core + layoutAt + LAYOUT_RECORD_SIZE * i + 4 * s, image.mLayouts[i][s]);
    }
    size_t code = 0;
    auto stageRecords = [&](const std::vector<Image::Stage>& list, uint32_t tableAt) {
        for (size_t i = 0; i < list.size(); ++i) {
            const size_t r = core + tableAt + STAGE_RECORD_SIZE * i;
            nShaderFile::put32(out, r, static_cast<uint32_t>(list[i].mCode.size()) << 10);
            nShaderFile::put32(out, r + 4, list[i].mHash);
            nShaderFile::put32(out, r + 8, static_cast<uint32_t>(code));
            if (!list[i].mCode.empty()) std::memcpy(out.data() + bodyStart + code, list[i].mCode.data(), list[i].mCode.size());
            code += (list[i].mCode.size() + 3) & ~size_t(3);
        }
    };
    stageRecords(image.mVertex, vertexAt);
    stageRecords(image.mPixel, pixelAt);
    stageRecords(image.mGeometry, geometryAt);

    // Nodes 1 to n in entry order, chained per bucket in the same order; a low word that
    // two entries share marks both.
    std::vector<Node> nodes(shaderNum + 1);
    uint32_t tail[BUCKET_NUM] = {};
    for (uint32_t e = 0; e < shaderNum; ++e) {
        const Image::Shader& s = image.mShaders[e];
        Node& n = nodes[e + 1];
        n.mKeyLow = s.mKeyLow;
        n.mKeyHigh = s.mKeyHigh;
        n.mEntry = e;
        for (uint32_t o = 0; o < e; ++o) {
            if (image.mShaders[o].mKeyLow != s.mKeyLow) continue;
            n.mEntry |= NODE_SHARED_LOW;
            nodes[o + 1].mEntry |= NODE_SHARED_LOW;
        }
        const uint32_t b = s.mKeyLow & (BUCKET_NUM - 1);
        if (tail[b] == 0) {
            nShaderFile::put32(out, core + 0x1c + 4 * b, e + 1);
        } else {
            nodes[tail[b]].mNext = e + 1;
        }
        tail[b] = e + 1;
    }
    for (uint32_t n = 1; n <= shaderNum; ++n) {
        const size_t r = core + nodeAt + NODE_SIZE * n;
        nShaderFile::put32(out, r, nodes[n].mKeyLow);
        nShaderFile::put32(out, r + 4, nodes[n].mKeyHigh);
        nShaderFile::put32(out, r + 8, nodes[n].mNext);
        nShaderFile::put32(out, r + 12, nodes[n].mEntry);
    }
    for (uint32_t e = 0; e < shaderNum; ++e) {
        const Image::Shader& s = image.mShaders[e];
        const uint32_t words[11] = {s.mFlags,         s.mBindingIndex, s.mStageCount[0], s.mStageCount[1],
                                    s.mStageCount[2], s.mVertex,       s.mPixel,         s.mGeometry,
                                    s.mLayout,        s.mObjectIndex,  s.mObjectNum};
        for (uint32_t w = 0; w < 11; ++w) nShaderFile::put32(out, core + ENTRY_OFFSET + ENTRY_SIZE * e + 4 * w, words[w]);
    }
    return out;
}

void rShaderPackage::createProperty(ZrPropertyList* list) {
    cResource::createProperty(list);
    using P = ZrProperty;
    constexpr uint16_t kInfo = P::ATTR_READONLY | P::ATTR_NOSTORE;
    list->addField("ShaderNum", P::TYPE_U16, kInfo, this, &mHeader.mShaderNum);
    list->addField("VertexShaderNum", P::TYPE_U16, kInfo, this, &mHeader.mVertexShaderNum);
    list->addField("PixelShaderNum", P::TYPE_U16, kInfo, this, &mHeader.mPixelShaderNum);
    list->addField("GeometryShaderNum", P::TYPE_U16, kInfo, this, &mHeader.mGeometryShaderNum);
    list->addField("InputLayoutNum", P::TYPE_U16, kInfo, this, &mHeader.mInputLayoutNum);
    list->addField("ShaderTableNum", P::TYPE_U32, kInfo, this, &mHeader.mShaderTableNum);
    list->addField("BodySize", P::TYPE_U32, kInfo, this, &mHeader.mBodySize);
}
