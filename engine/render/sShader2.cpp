#include "engine/render/sShader2.h"

#include "engine/core/ZrCrc32.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderCache.h"
#include "engine/render/shader/rShaderPackage.h"
#include "engine/app/sArea.h"
#include "engine/io/ZrFile.h"
#include "engine/io/rArchive.h"
#include "engine/io/sResource.h"
#include "engine/render/cArea.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>
#include <strings.h>

ZR_DTI_DEFINE(sShader2, cSystem, 0)

sShader2* sShader2::spInstance = nullptr;

namespace {

/// Calls of one function tree a key may make before it counts as looping.
constexpr uint32_t kShaderKeyVisitNum = 65536;
/// The key description's version, and its size before the entries.
constexpr uint32_t kShaderKeyDescVersion = 9;
constexpr uint32_t kShaderKeyDescHead = 56;

constexpr const char* kShaderOutputEncodingNames[sShader2::OUTPUT_ENCODING_NUM] = {
    "FOutputEncodeNone",      "FOutputEncodeRCRGB",     "FOutputEncodeRRRGBI",      "FOutputEncodeRRRGB",
    "FOutputEncodeRGBI",      "FOutputEncodeSRGB",      "FOutputEncodeSRGBRCRGB",   "FOutputEncodeSRGBRRRGBI",
    "FOutputEncodeSRGBRRRGB", "FOutputEncodeSRGBRGBI",  "FOutputEncodeDepth24",     "FOutputEncodeNormal",
    "FOutputEncodeVariance",  "FOutputEncodeZero"};

uint32_t shaderNameHash(const std::string& name) { return calcCrc32String(name.c_str(), 0xFFFFFFFFu) & 0xFFFFF; }

} // namespace

/// The words of one key: a fixed table on the stack, and the calls made so far.
struct sShader2::KeyWords {
    uint32_t mWord[KEY_WORD_NUM];
    uint32_t mNum = 0;
    uint32_t mVisitNum = 0;

    bool push(uint32_t w) {
        if (mNum >= KEY_WORD_NUM) return false;
        mWord[mNum++] = w;
        return true;
    }
    /// FNV-1a over each word XOR 0x14da14da, least significant byte first.
    [[nodiscard]] uint32_t low() const {
        uint32_t h = 0x811c9dc5u;
        for (uint32_t i = 0; i < mNum; ++i) {
            const uint32_t v = mWord[i] ^ 0x14da14dau;
            for (uint32_t b = 0; b < 4; ++b) h = (h * 16777619u) ^ ((v >> (8 * b)) & 0xFF);
        }
        return h;
    }
    /// CRC-32 (all ones to start, no final inversion) over the words, most significant byte first.
    [[nodiscard]] uint32_t high() const {
        uint8_t bytes[KEY_WORD_NUM * 4];
        for (uint32_t i = 0; i < mNum; ++i) {
            bytes[i * 4 + 0] = uint8_t(mWord[i] >> 24);
            bytes[i * 4 + 1] = uint8_t(mWord[i] >> 16);
            bytes[i * 4 + 2] = uint8_t(mWord[i] >> 8);
            bytes[i * 4 + 3] = uint8_t(mWord[i]);
        }
        return calcCrc32Buffer(bytes, size_t(mNum) * 4, 0xFFFFFFFFu);
    }
};

sShader2::sShader2() {
    mbOwnLock = true;
    if (sRender* render = sRender::getInstance()) mbSRGBEnable = render->mSRGBEnable;
    mShaderList.reserve(64);
    spInstance = this;
}

sShader2::sShader2(const char* databasePath, bool loadRoot) : sShader2() {
    // The database, read at once. Without it every lookup finds nothing, but the program
    // goes on: it draws nothing rather than stopping.
    const char* path = databasePath ? databasePath : "system\\shader\\ShaderPackage";
    sResource* resources = sResource::getInstance();
    cResource* loaded = resources ? resources->getResource(&rShader2::DTI, path, sResource::LOAD_SYNC) : nullptr;
    if (loaded && !(loaded->getState() & cResource::STATE_LOADED)) {
        loaded->release();
        loaded = nullptr;
    }
    if (!loaded) {
        ZrLog::print("Shader compile failed. %s\n", path);
    } else {
        mpOwnDatabase = static_cast<rShader2*>(loaded);
        bindObjects(mpOwnDatabase);
    }

    if (loadRoot) {
        mpPackage[PACKAGE_ROOT] = loadPackage(nullptr);
        mbOwnPackage[PACKAGE_ROOT] = mpPackage[PACKAGE_ROOT] != nullptr;
    }
    if (!mpPackage[PACKAGE_ROOT]) ZrLog::print("sShader2: Root shader package is not loaded.\n");

    // The root package alone: the scan's findings are not kept.
    checkHashConflicts();
    mConflict.clear();
    mConflictOverflowNum = 0;
    mDuplicatedShader = 0;
    mEnableShaderPicker = false;
    mShaderPickerIndex = 0;
    std::fill(std::begin(mShaderPickId), std::end(mShaderPickId), 0ull);
    mShaderPickerColor[0] = ZrColor(255, 255, 255, 0);
    mShaderPickerColor[1] = ZrColor(255, 0, 0, 0);
    mShaderPickerColor[2] = ZrColor(0, 255, 0, 0);
    mShaderPickerColor[3] = ZrColor(0, 0, 255, 0);
    mDynamicShaderPickerColor = ZrColor(255, 255, 0, 0);
}

sShader2::~sShader2() {
    for (uint32_t slot = 0; slot < PACKAGE_NUM; ++slot) releasePackage(slot);
    releaseCompiled();
    releaseObjects();
    if (mpOwnDatabase) mpOwnDatabase->release();
    mpOwnDatabase = nullptr;
    if (spInstance == this) spInstance = nullptr;
}

void sShader2::move() {
    const sArea* areas = sArea::getInstance();
    if (!areas) return;
    // The newest live area: the deepest level that holds one.
    cArea* newest = nullptr;
    for (uint32_t i = 0; i < sArea::LEVEL_MAX && areas->mpArea[i]; ++i) newest = areas->mpArea[i];
    if (newest && newest->mInit) changeArea(newest);
}

void sShader2::finishShader() {
    lock();
    const uint32_t done = mProcessedNum.load() + 1;
    if (done >= mQueuedNum.load()) {
        // Worked off: both counters start again from 0.
        mProcessedNum.store(0);
        mQueuedNum.store(0);
    } else {
        mProcessedNum.store(done);
    }
    unlock();
}

void sShader2::setParamTables(uint32_t n) {
    if (n > PARAM_SLOT_NUM) n = PARAM_SLOT_NUM;
    mParamDefault.assign(n, Param());
    mParamDesc.assign(n, ParamDesc());
    mParamLink.assign(n, ParamLink());
}

// --- database ------------------------------------------------------------------------------

void sShader2::releaseObjects() {
    sRender* render = sRender::getInstance();
    // Released only on the device they were made on, while it is still the renderer's (or
    // the current) one; a device already gone took its objects with it.
    ZrGpuDevice* device = mpDevice == sRender::getDevice() ? mpDevice : nullptr;
    for (size_t i = 0; i < mConstantBuffer.size(); ++i) {
        if (!mConstantBuffer[i]) continue;
        if (render) render->setConstantBuffer(static_cast<uint32_t>(i), nullptr);
        if (device) device->release(mConstantBuffer[i]);
    }
    mConstantBuffer.clear();
    ::operator delete[](mpDefaultBlocks, std::align_val_t(16));
    mpDefaultBlocks = nullptr;
    mpDevice = nullptr;
    mParamDefault.clear();
    mParamDesc.clear();
    mIndex.clear();
    mDependency.clear();
    mSorted.clear();
    mReference.clear();
    std::fill(std::begin(mOutputEncoding), std::end(mOutputEncoding), 0u);
    mObjectNum = 0;
    mpDatabase = nullptr;
}

void sShader2::bindObjects(rShader2* database) {
    releaseObjects();
    if (!database) return;
    mpDatabase = database;
    mObjectNum = std::min<uint32_t>(database->getObjectNum(), rShader2::OBJECT_NUM);
    buildObjectIndex();
    setParamTables(mObjectNum);
    mConstantBuffer.assign(mObjectNum, nullptr);

    // The constant buffers' defaults, each copied to a 16-byte boundary: a slot's value is
    // read with its low four bits masked.
    size_t words = 0;
    for (uint32_t i = 1; i < mObjectNum; ++i) {
        const rShader2::Object* o = database->getObject(i);
        if (o->mKind == rShader2::KIND_CONSTANT_BUFFER)
            words += (std::min<size_t>(o->mContents.size(), 0xFFFF) + 3) & ~size_t(3);
    }
    if (words) mpDefaultBlocks = static_cast<uint32_t*>(::operator new[](words * 4, std::align_val_t(16)));
    uint32_t* block = mpDefaultBlocks;
    sRender* render = sRender::getInstance();
    mpDevice = sRender::getDevice();

    for (uint32_t i = 1; i < mObjectNum; ++i) {
        const rShader2::Object* o = database->getObject(i);
        Param& slot = mParamDefault[i];
        switch (o->mKind) {
        case rShader2::KIND_CONSTANT_BUFFER: {
            const uint32_t size = static_cast<uint32_t>(std::min<size_t>(o->mContents.size(), 0xFFFF));
            if (size == 0) break;
            std::memcpy(block, o->mContents.data(), size_t(size) * 4);
            mParamDesc[i] = {static_cast<uint16_t>(size), block};
            slot.mValue = reinterpret_cast<uintptr_t>(block);
            block += (size + 3) & ~3u;
            if (!mpDevice) break;
            ZrGpuBufferDesc desc;
            desc.mByteWidth = size * 4;
            desc.mUsage = ZrGpuUsage::DEFAULT;
            desc.mBindFlags = BIND_CONSTANT_BUFFER;
            sRender::checkResult(mpDevice->createBuffer(desc, nullptr, &mConstantBuffer[i]),
                                 "IRender->getDevice()->CreateBuffer(&bdesc,NULL,&mpConstantBuffer[i])");
            if (render && mConstantBuffer[i]) render->setConstantBuffer(i, mConstantBuffer[i]);
            break;
        }
        case rShader2::KIND_FUNCTION:
            slot.mValue = reinterpret_cast<uintptr_t>(o);
            slot.mKey = i;
            break;
        case rShader2::KIND_SAMPLER:
        case rShader2::KIND_BLEND:
        case rShader2::KIND_DEPTH_STENCIL:
        case rShader2::KIND_RASTERIZER:
        case rShader2::KIND_INPUT_LAYOUT:
        case rShader2::KIND_SAMPLER2: slot.mValue = reinterpret_cast<uintptr_t>(o->mpState); break;
        case rShader2::KIND_TECHNIQUE:
        case rShader2::KIND_STRUCT: slot.mValue = reinterpret_cast<uintptr_t>(o); break;
        default: break; // parameters start empty; unknown kinds and missing objects too
        }
    }

    // Output encodings: the last function of each name wins.
    for (uint32_t i = 1; i < mObjectNum; ++i) {
        const rShader2::Object* o = database->getObject(i);
        if (o->mKind != rShader2::KIND_FUNCTION) continue;
        for (uint32_t e = 0; e < OUTPUT_ENCODING_NUM; ++e) {
            if (strcasecmp(o->mName.c_str(), kShaderOutputEncodingNames[e]) == 0) mOutputEncoding[e] = i;
        }
    }

    // Reference functions: a function whose first "ReferenceFunction" text names another
    // function stands in for it when reference shaders are preferred.
    for (uint32_t i = 1; i < mObjectNum; ++i) {
        const rShader2::Object* o = database->getObject(i);
        if (o->mKind != rShader2::KIND_FUNCTION) continue;
        const rShader2::Annotation* found = nullptr;
        for (const rShader2::Annotation& a : o->mAnnotation) {
            if (strcasecmp(a.mName.c_str(), "ReferenceFunction") == 0 && (a.mType & 0xF) == rShader2::ANNOTATION_STRING) {
                found = &a;
                break;
            }
        }
        if (!found || found->mText.empty()) continue;
        for (uint32_t t = 1; t < mObjectNum; ++t) {
            const rShader2::Object* target = database->getObject(t);
            if (target->mKind != rShader2::KIND_FUNCTION || target->mName != found->mText) continue;
            mReference.push_back({t, mParamDefault[i].mValue, ((mIndex[i].mHash ^ mIndex[t].mHash) << 12) | i});
            break;
        }
    }
}

void sShader2::buildObjectIndex() {
    mIndex.assign(mObjectNum, IndexEntry());
    mDependency.clear();
    mSorted.clear();
    uint32_t dropped = 0;
    for (uint32_t i = 1; i < mObjectNum; ++i) {
        const rShader2::Object* o = mpDatabase->getObject(i);
        if (o->mKind == rShader2::KIND_NONE) continue;
        IndexEntry& e = mIndex[i];
        e.mHash = shaderNameHash(o->mName);
        mSorted.push_back(static_cast<uint16_t>(i));
        if (o->mKind != rShader2::KIND_FUNCTION) continue;
        // A dependency names a slot of the table: one outside it would be read past the end.
        e.mDepStart = static_cast<uint32_t>(mDependency.size());
        for (uint16_t d : o->mFunctionDep) {
            if (d == 0 || d >= mObjectNum) { ++dropped; continue; }
            mDependency.push_back(d);
            ++e.mFunctionNum;
        }
        for (uint16_t d : o->mOtherDep) {
            if (d == 0 || d >= mObjectNum) { ++dropped; continue; }
            mDependency.push_back(d);
            ++e.mOtherNum;
        }
    }
    if (dropped)
        ZrLog::print("sShader2 : %u shader object dependencies name no object and are left out.\n", dropped);
    std::sort(mSorted.begin(), mSorted.end(), [this](uint16_t a, uint16_t b) { return mIndex[a].mHash < mIndex[b].mHash; });
    for (size_t i = 1; i < mSorted.size(); ++i) {
        if (mIndex[mSorted[i - 1]].mHash == mIndex[mSorted[i]].mHash)
            ZrLog::fatal("Shader object id conflict. %s : %s", mpDatabase->getObject(mSorted[i - 1])->mName.c_str(),
                         mpDatabase->getObject(mSorted[i])->mName.c_str());
    }
}

uint32_t sShader2::getObjectHash(uint32_t index) const { return index < mObjectNum ? mIndex[index].mHash : 0; }

uint32_t sShader2::getObjectId(uint32_t index) const {
    if (index == 0 || index >= mObjectNum) return 0;
    return index | (mIndex[index].mHash << 12);
}

uint32_t sShader2::findObject(uint32_t id) const {
    const uint32_t hash = id >> 12;
    size_t lo = 0, hi = mSorted.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const uint32_t h = mIndex[mSorted[mid]].mHash;
        if (h == hash) return mSorted[mid] | (hash << 12);
        if (h < hash) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return 0;
}

uint32_t sShader2::findObjectByName(const char* name) const {
    if (!mpDatabase || !name) return 0;
    for (uint32_t i = 1; i < mObjectNum; ++i) {
        if (mpDatabase->getObject(i)->mName == name) return getObjectId(i);
    }
    return 0;
}

ZrGpuBuffer* sShader2::getConstantBuffer(uint32_t index) const {
    return index < mConstantBuffer.size() ? mConstantBuffer[index] : nullptr;
}

// --- keys ----------------------------------------------------------------------------------

bool sShader2::collectKeyWords(KeyWords& words, uint32_t function, const Param* table, uint32_t depth) const {
    // A tree deeper than the key could hold, or one that calls more often than any real one,
    // loops through its own slots.
    if (depth >= KEY_WORD_NUM || ++words.mVisitNum > kShaderKeyVisitNum) return false;
    if (function > 0xFFF && !words.push(function & ~0xFFFu)) return false;
    const uint32_t index = function & 0xFFF;
    if (index >= mObjectNum) return true;
    const IndexEntry& e = mIndex[index];
    const uint16_t* dep = mDependency.data() + e.mDepStart;
    for (uint32_t i = 0; i < e.mFunctionNum; ++i) {
        if (!collectKeyWords(words, table[dep[i]].mKey, table, depth + 1)) return false;
    }
    for (uint32_t i = e.mFunctionNum; i < uint32_t(e.mFunctionNum) + e.mOtherNum; ++i) {
        const uint32_t data = table[dep[i]].mKey;
        if (data != 0 && !words.push(data)) return false;
    }
    return true;
}

bool sShader2::collectPassWords(KeyWords& words, const uint32_t program[2], const Param* table,
                                const uint32_t layout[4], uint32_t encoding) const {
    for (uint32_t s = 0; s < 4; ++s) {
        if (layout[s] != 0) words.push((layout[s] & ~0xFFFu) | s);
    }
    words.push(encoding);
    for (uint32_t p = 0; p < 2; ++p) {
        if (program[p] != 0 && !collectKeyWords(words, program[p], table, 0)) return false;
    }
    return true;
}

void sShader2::reportKeyOverflow() const {
    if (mKeyOverflowNum.fetch_add(1) == 0)
        ZrLog::print("sShader2 : a shader key needs more than %u words (or its functions select each other); "
                     "the draw gets no shader.\n", KEY_WORD_NUM);
}

bool sShader2::calcKey(const uint32_t program[2], const Param* table, const uint32_t layout[4], uint32_t encoding,
                       uint32_t* low, uint32_t* high) const {
    KeyWords words;
    if (!collectPassWords(words, program, table, layout, encoding)) {
        reportKeyOverflow();
        return false;
    }
    *low = words.low();
    if (high) *high = words.high();
    return true;
}

uint32_t sShader2::calcShaderKey(const uint32_t program[2], const Param* table, const uint32_t layout[4],
                                 uint32_t encoding, uint32_t* high) const {
    uint32_t low = 0, h = 0;
    if (!calcKey(program, table, layout, encoding, &low, high ? &h : nullptr)) low = h = 0;
    if (high) *high = h;
    return low;
}

bool sShader2::calcPassKey(uint32_t technique, uint32_t pass, const Param* table, const uint32_t layout[4],
                           uint32_t encoding, uint32_t* low, uint32_t* high) const {
    const rShader2::Object* t = mpDatabase && technique < mObjectNum ? mpDatabase->getObject(technique) : nullptr;
    if (!t || t->mKind != rShader2::KIND_TECHNIQUE || pass >= t->mPass.size()) return false;
    return calcKey(t->mPass[pass].mProgram, table, layout, encoding, low, high);
}

bool sShader2::isAreaTechnique(uint32_t technique) const {
    const rShader2::Object* t = mpDatabase ? mpDatabase->getObject(technique & 0xFFF) : nullptr;
    return t && t->mbArea;
}

// --- packages ------------------------------------------------------------------------------

void sShader2::releasePackage(uint32_t slot) {
    if (slot >= PACKAGE_NUM) return;
    if (mpPackage[slot] && mbOwnPackage[slot]) mpPackage[slot]->release();
    mpPackage[slot] = nullptr;
    mbOwnPackage[slot] = false;
}

std::string sShader2::makeDynamicPath(const char* area, uint32_t keyHigh, uint32_t keyLow) {
    char path[300];
    std::snprintf(path, sizeof(path), "sc\\%s\\%s\\%08x%08x", getPlatformName(-1), area, keyHigh, keyLow);
    return path;
}

rShaderPackage* sShader2::loadPackage(const char* name) {
    sResource* resources = sResource::getInstance();
    if (!resources) return nullptr;
    const char* platform = getPlatformName(-1);
    const char* part = name ? name : "root";
    char packagePath[300], archivePath[300];
    std::snprintf(packagePath, sizeof(packagePath), "sc\\%s\\%s", platform, part);
    std::snprintf(archivePath, sizeof(archivePath), "sa\\%s\\%s", platform, part);
    // No archive file, no package: nothing is requested (and nothing printed).
    char file[261] = "";
    resources->getTypeFilePath(file, &rArchive::DTI, archivePath);
    if (!file[0] || !ZrFile::exists(file)) return nullptr;
    cResource* archive = resources->getResource(&rArchive::DTI, archivePath, sResource::LOAD_SYNC);
    cResource* package = resources->getResource(&rShaderPackage::DTI, packagePath, sResource::LOAD_SYNC);
    if (archive) archive->release();
    if (package && !(package->getState() & cResource::STATE_LOADED)) {
        package->release();
        package = nullptr;
    }
    return static_cast<rShaderPackage*>(package);
}

void sShader2::changeArea(cArea* area) {
    if (!area) return;
    // The name as the package's name is kept: 259 characters at most. Asked every frame:
    // the same name costs one comparison.
    std::string_view view(area->getShaderArchiveName());
    if (view.size() > 259) view = view.substr(0, 259);
    if (view == mAreaName) return;
    const std::string name(view);
    // Nothing the frame in flight still draws with may go.
    if (sRender* render = sRender::getInstance()) {
        render->flushFrame();
        render->purge();
    }
    // The compiled shaders and device objects of area techniques go with the old package.
    lock();
    auto areaOwned = [](uint32_t kind) { return (kind & LIST_AREA) != 0; };
    for (CacheRecord& r : mDeviceCache) {
        if (areaOwned(r.mKind)) releaseHolder(r);
    }
    mDeviceCache.erase(std::remove_if(mDeviceCache.begin(), mDeviceCache.end(),
                                      [&](const CacheRecord& r) { return areaOwned(r.mKind); }),
                       mDeviceCache.end());
    for (ListRecord& r : mShaderList) {
        if (areaOwned(r.mKind)) releaseHolder(r);
    }
    mShaderList.erase(std::remove_if(mShaderList.begin(), mShaderList.end(),
                                     [&](const ListRecord& r) { return areaOwned(r.mKind); }),
                      mShaderList.end());
    unlock();
    releasePackage(PACKAGE_AREA);
    mpPackage[PACKAGE_AREA] = loadPackage(name.c_str());
    mbOwnPackage[PACKAGE_AREA] = mpPackage[PACKAGE_AREA] != nullptr;
    checkHashConflicts();
    mAreaName = name;
}

void sShader2::setPackage(uint32_t slot, rShaderPackage* package) {
    if (slot >= PACKAGE_NUM) return;
    releasePackage(slot);
    mpPackage[slot] = package;
}

bool sShader2::addConflictKey(uint32_t keyLow) {
    if (std::find(mConflict.begin(), mConflict.end(), keyLow) != mConflict.end()) return true;
    if (mConflict.size() >= CONFLICT_NUM) {
        if (mConflictOverflowNum++ == 0)
            ZrLog::print("sShader2 : more than %u conflicting low key words; the rest are searched by low word.\n",
                         CONFLICT_NUM);
        return false;
    }
    mConflict.push_back(keyLow);
    return true;
}

void sShader2::setCommonPackage(rShaderPackage* package, uint32_t slot) {
    if (slot >= PACKAGE_NUM - PACKAGE_COMMON) return;
    const uint32_t at = PACKAGE_COMMON + slot;
    if (mpPackage[at] == package) return;
    // Nothing the frame in flight still draws with may go.
    if (sRender* render = sRender::getInstance()) {
        render->flushFrame();
        render->purge();
    }
    releasePackage(at);
    if (package) package->addRef();
    mpPackage[at] = package;
    mbOwnPackage[at] = package != nullptr;
    checkHashConflicts();
}

namespace {

/// Two compiled shaders that bind the same: flags, stage counts and object lists.
bool shaderEntriesEqual(const ShaderEntry& a, const ShaderEntry& b) {
    if (a.mFlags != b.mFlags || a.mObjectNum != b.mObjectNum) return false;
    for (uint32_t s = 0; s < ShaderEntry::STAGE_NUM; ++s) {
        if (a.mStageCount[s] != b.mStageCount[s]) return false;
    }
    return a.mObjectNum == 0 || std::equal(a.mpObjectList, a.mpObjectList + a.mObjectNum, b.mpObjectList);
}

bool packageHoldsLowWord(const rShaderPackage& p, uint32_t low) {
    for (uint32_t n = p.getBucketHead(low); n != 0; n = p.getNode(n).mNext) {
        if (p.getNode(n).mKeyLow == low) return true;
    }
    return false;
}

} // namespace

void sShader2::checkHashConflicts() {
    mConflict.clear();
    mDuplicatedShader = 0;
    auto addConflict = [this](uint32_t low) {
        if (std::find(mConflict.begin(), mConflict.end(), low) != mConflict.end()) return;
        if (addConflictKey(low)) ZrLog::printInfo("sShader2: [REPT]32bit hash conflict(%lx)\n", (unsigned long)low);
    };
    for (uint32_t ia = 0; ia < PACKAGE_NUM; ++ia) {
        const rShaderPackage* a = mpPackage[ia];
        if (!a) continue;
        for (uint32_t bucket = 0; bucket < rShaderPackage::BUCKET_NUM; ++bucket) {
            for (uint32_t n = a->getBucketHead(bucket); n != 0; n = a->getNode(n).mNext) {
                const rShaderPackage::Node& node = a->getNode(n);
                const ShaderEntry* mine = a->getNodeEntry(n);
                for (uint32_t ib = 0; ib < PACKAGE_NUM; ++ib) {
                    const rShaderPackage* b = mpPackage[ib];
                    if (!b || ib == ia) continue;
                    if (const ShaderEntry* theirs = b->findShader32(node.mKeyLow)) {
                        if (mine && shaderEntriesEqual(*mine, *theirs)) {
                            ++mDuplicatedShader;
                            continue;
                        }
                        ZrLog::print("sShader2: [WRN]32bit hash conflict(%lx)[%s vs %s]\n", (unsigned long)node.mKeyLow,
                                     a->getPath(), b->getPath());
                        if (b->findShader64(node.mKeyLow, node.mKeyHigh))
                            ZrLog::print("sShader2: [CRITICAL_ERR]64bit hash conflict(%llx)[%s vs %s]\n",
                                         (unsigned long long)((uint64_t(node.mKeyHigh) << 32) | node.mKeyLow),
                                         a->getPath(), b->getPath());
                        addConflict(node.mKeyLow);
                    } else if (packageHoldsLowWord(*b, node.mKeyLow)) {
                        addConflict(node.mKeyLow);
                    }
                }
            }
        }
    }
}

bool sShader2::clearShader() {
    namespace fs = std::filesystem;
    // The frame on the rendering thread may still draw with the compiled shaders.
    if (const sRender* render = sRender::getInstance(); render && render->isFrameInFlight()) return false;
    // The tree to delete: "<cache>/sc/<platform>". A relative or empty cache folder, or the
    // root, would put it where nothing of ours lies.
    const fs::path cache(mShaderCacheFolder);
    std::error_code error;
    bool safe = !mShaderCacheFolder.empty() && cache.is_absolute() && cache.relative_path() != fs::path();
    const fs::path tree = cache / "sc" / getPlatformName(-1);
    // No element of the way may be a link: it would send the deletion elsewhere.
    for (fs::path p = tree; safe && p != p.root_path(); p = p.parent_path()) {
        if (fs::is_symlink(fs::symlink_status(p, error))) safe = false;
    }
    if (!safe) {
        ZrLog::print("sShader2 : ClearShader refused: the cache folder \"%s\" is not an absolute folder path free of "
                     "links.\n", mShaderCacheFolder.c_str());
        return false;
    }
    // remove_all removes links inside the tree and never follows them.
    const bool removed = fs::remove_all(tree, error) != static_cast<std::uintmax_t>(-1) && !error;
    releaseCompiled();
    return removed;
}

const ShaderEntry* sShader2::findShader64(uint32_t keyLow, uint32_t keyHigh) const {
    for (const rShaderPackage* p : mpPackage) {
        if (!p) continue;
        if (const ShaderEntry* e = p->findShader64(keyLow, keyHigh)) return e;
    }
    return nullptr;
}

const ShaderEntry* sShader2::findShader32(uint32_t keyLow) const {
    if (std::find(mConflict.begin(), mConflict.end(), keyLow) != mConflict.end()) return nullptr;
    for (const rShaderPackage* p : mpPackage) {
        if (!p) continue;
        if (const ShaderEntry* e = p->findShader32(keyLow)) return e;
    }
    return nullptr;
}

// --- selection -----------------------------------------------------------------------------

int32_t sShader2::pickColor(uint32_t low, uint32_t high) const {
    const uint64_t key = (uint64_t(high) << 32) | low;
    if (mDynamicShaderPickId != 0 && key == mDynamicShaderPickId) return 4;
    int32_t color = -1;
    for (int32_t i = 0; i < 4; ++i) {
        if (mShaderPickId[i] != 0 && key == mShaderPickId[i]) color = i;
    }
    return color;
}

const ShaderEntry* sShader2::findPickerShader(int32_t color, const Param* table, const uint32_t layout[4],
                                              uint32_t encoding) const {
    uint32_t low = 0, high = 0;
    if (color < 0 || !calcPassKey(PICKER_TECHNIQUE_INDEX, uint32_t(color), table, layout, encoding, &low, &high))
        return nullptr;
    return findShader64(low, high);
}

void sShader2::applyReferenceFunctions(Param* table, std::vector<Param>& saved) const {
    saved.resize(mReference.size());
    for (size_t i = 0; i < mReference.size(); ++i) {
        const ReferenceFunction& r = mReference[i];
        saved[i] = table[r.mIndex];
        table[r.mIndex] = {r.mValue, r.mData};
    }
}

void sShader2::restoreReferenceFunctions(Param* table, const std::vector<Param>& saved) const {
    // Backwards, so that a slot named twice gets its first saved value.
    for (size_t i = mReference.size(); i-- > 0;) table[mReference[i].mIndex] = saved[i];
}

bool sShader2::addMissingKey(uint32_t low, uint32_t high, bool area) {
    lock();
    bool add = true;
    for (const ListRecord& r : mShaderList) {
        if (r.mKeyLow == low && r.mKeyHigh == high) {
            add = false;
            break;
        }
    }
    bool full = false;
    if (add && mShaderList.size() >= SHADER_LIST_NUM) {
        full = true;
        add = false;
    } else if (add) {
        mShaderList.push_back({nullptr, LIST_KIND | LIST_MISSING | (area ? LIST_AREA : 0), low, high});
    }
    unlock();
    if (full && mListOverflowNum.fetch_add(1) == 0)
        ZrLog::print("sShader2 : shader list full (%u records); further missing shaders are not reported.\n",
                     SHADER_LIST_NUM);
    return add;
}

const ShaderEntry* sShader2::getShader(uint32_t technique, uint32_t pass, Param* table, const uint32_t layout[4],
                                       uint32_t encoding, uint32_t fallback) {
    const uint32_t index = technique & 0xFFF;
    const rShader2::Object* t = mpDatabase && index < mObjectNum ? mpDatabase->getObject(index) : nullptr;
    // A pass the technique lacks would be read past its records.
    if (!t || t->mKind != rShader2::KIND_TECHNIQUE || pass >= t->mPass.size()) return nullptr;
    const uint32_t* program = t->mPass[pass].mProgram;

    KeyWords words;
    if (!collectPassWords(words, program, table, layout, encoding)) {
        reportKeyOverflow();
        return nullptr;
    }
    const uint32_t low = words.low();
    uint32_t high = 0;
    bool haveHigh = false;

    if (mEnableShaderPicker) {
        high = words.high();
        haveHigh = true;
        if (const ShaderEntry* e = findPickerShader(pickColor(low, high), table, layout, encoding)) return e;
    }

    // The reference functions' key under the same table; the table is put back at once.
    auto referenceShader = [&](bool picker) -> const ShaderEntry* {
        if (!mUseReferenceShader || mReference.empty()) return nullptr;
        std::vector<Param> saved;
        applyReferenceFunctions(table, saved);
        uint32_t refLow = 0, refHigh = 0;
        const ShaderEntry* found = nullptr;
        if (calcKey(program, table, layout, encoding, &refLow, &refHigh) && (refLow != low || refHigh != high)) {
            found = findShader64(refLow, refHigh);
            if (found && picker && mEnableShaderPicker) {
                const int32_t color = pickColor(refLow, refHigh);
                if (color >= 0) found = findPickerShader(color, table, layout, encoding);
            }
        }
        restoreReferenceFunctions(table, saved);
        return found;
    };
    auto fallbackShader = [&]() -> const ShaderEntry* {
        uint32_t fbLow = 0, fbHigh = 0;
        if (!fallback || !calcPassKey(fallback & 0xFFF, 0, table, layout, encoding, &fbLow, &fbHigh)) return nullptr;
        return findShader64(fbLow, fbHigh);
    };

    if (!mbDynamicShaderLoading) {
        if (const ShaderEntry* e = findShader32(low)) return e;
        if (!haveHigh) high = words.high();
        if (const ShaderEntry* e = findShader64(low, high)) return e;
        if (addMissingKey(low, high, t->mbArea))
            ZrLog::print("%s\n", formatShaderKey(technique, pass, table, layout, encoding).c_str());
        if (const ShaderEntry* e = referenceShader(true)) return e;
        return fallbackShader();
    }

    // Dynamic loading: keys the packages lack come from single cache files.
    if (!haveHigh) high = words.high();
    if (const ShaderEntry* e = findShader64(low, high)) return e;
    bool area = t->mbArea;
    std::string path = makeDynamicPath(area && !mAreaName.empty() ? mAreaName.c_str() : "root", high, low);
    if (const ShaderEntry* e = referenceShader(false)) return e;
    uint32_t loadLow = low, loadHigh = high;
    if (fallback) {
        uint32_t fbLow = 0, fbHigh = 0;
        if (calcPassKey(fallback & 0xFFF, 0, table, layout, encoding, &fbLow, &fbHigh)) {
            if (const ShaderEntry* e = findShader64(fbLow, fbHigh)) return e;
            // Not in a package: the fallback's own cache file is loaded instead.
            area = isAreaTechnique(fallback);
            path = makeDynamicPath(area && !mAreaName.empty() ? mAreaName.c_str() : "root", fbHigh, fbLow);
            loadLow = fbLow;
            loadHigh = fbHigh;
        }
    }
    return loadCachedShader(loadLow, loadHigh, path, area);
}

const ShaderEntry* sShader2::loadCachedShader(uint32_t low, uint32_t high, const std::string& path, bool area) {
    lock();
    // Another thread may have loaded it meanwhile, into a package or the shader list. A
    // key whose file was missing or refused is not read again until the list is emptied
    // (a switch of dynamic loading, "ClearShader" or, for area shaders, an area change).
    const ShaderEntry* found = findShader64(low, high);
    bool listed = false;
    for (const ListRecord& r : mShaderList) {
        if (!found && r.mKeyLow == low && r.mKeyHigh == high) {
            found = r.mpShader;
            listed = true;
            break;
        }
    }
    if (found || listed) {
        unlock();
        return found;
    }
    sResource* resources = sResource::getInstance();
    cResource* loaded = resources ? resources->getResource(&rShaderCache::DTI, path.c_str(), sResource::LOAD_SYNC) : nullptr;
    // A request another thread started in the background: wait for its end, loaded or not
    // (a failed load never sets the loaded bit).
    while (loaded && !(loaded->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED | cResource::STATE_CANCELLED)))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const ShaderEntry* made = nullptr;
    if (loaded && (loaded->getState() & cResource::STATE_LOADED)) {
        const rShaderCache* cache = static_cast<const rShaderCache*>(loaded);
        // A record whose size word is below 1024 holds no program.
        auto stage = [cache](uint32_t s) {
            StageRecord r;
            r.mSizeWord = cache->getStage(s).mSize << 10;
            r.mHash = cache->getStage(s).mHash;
            r.mpCode = cache->getCode(s);
            return r;
        };
        LayoutRecord layout;
        std::copy(cache->getLayout(), cache->getLayout() + 4, layout.mLayout);
        layout.mWord = cache->getLayoutWord();
        made = createShader(low, high, stage(0), stage(2), stage(1), area, &layout);
    }
    if (loaded) loaded->release();
    // Remembered as missing, so that the file is not asked for on every draw.
    if (!made) addMissingKey(low, high, area);
    unlock();
    return made;
}

// --- the "[SHADERKEY]" report ----------------------------------------------------------------

std::string sShader2::formatShaderKey(uint32_t technique, uint32_t pass, const Param* table, const uint32_t layout[4],
                                      uint32_t encoding, const char* area) const {
    const uint32_t index = technique & 0xFFF;
    const rShader2::Object* t = mpDatabase && index < mObjectNum ? mpDatabase->getObject(index) : nullptr;
    if (!t || t->mKind != rShader2::KIND_TECHNIQUE || pass >= t->mPass.size()) return std::string();
    const rShader2::Pass& p = t->mPass[pass];
    uint32_t low = 0, high = 0;
    if (!calcKey(p.mProgram, table, layout, encoding, &low, &high)) return std::string();

    // The entries: each slot once, from the programs in the order pixel, the fourth and
    // fifth stage, geometry, vertex, the sixth stage.
    struct Entry {
        uint32_t mSlot;
        uint32_t mValue;
    };
    std::vector<Entry> entries;
    std::vector<uint8_t> seen(mObjectNum, 0);
    uint32_t visits = 0;
    auto walk = [&](auto& self, uint32_t function, uint32_t depth) -> void {
        const uint32_t f = function & 0xFFF;
        if (f >= mObjectNum || depth >= KEY_WORD_NUM || ++visits > kShaderKeyVisitNum) return;
        const IndexEntry& e = mIndex[f];
        const uint16_t* dep = mDependency.data() + e.mDepStart;
        for (uint32_t i = 0; i < e.mFunctionNum; ++i) {
            const uint32_t data = table[dep[i]].mKey;
            const uint32_t selected = data & 0xFFF;
            if (selected < mObjectNum && mIndex[selected].mHash != mIndex[dep[i]].mHash && !seen[dep[i]]) {
                seen[dep[i]] = 1;
                entries.push_back({getObjectId(dep[i]), getObjectId(selected)});
            }
            self(self, data, depth + 1);
        }
        for (uint32_t i = e.mFunctionNum; i < uint32_t(e.mFunctionNum) + e.mOtherNum; ++i) {
            const uint32_t data = table[dep[i]].mKey;
            if (data != 0 && !seen[dep[i]]) {
                seen[dep[i]] = 1;
                entries.push_back({getObjectId(dep[i]), data});
            }
        }
    };
    for (uint32_t stage : {1u, 3u, 4u, 2u, 0u, 5u}) {
        if (p.mProgram[stage]) walk(walk, p.mProgram[stage], 0);
    }

    std::string text;
    text.reserve(512 + 4 * entries.size());
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "[SHADERKEY]:%s\\%s:%08x%08x-%04x-%04x-%04x:%s-%d:%08x-%08x-%08x-%08x:%08x",
                  getPlatformName(-1), area ? area : t->mbArea && !mAreaName.empty() ? mAreaName.c_str() : "root", high, low,
                  kShaderKeyDescVersion, uint32_t(kShaderKeyDescHead + 8 * entries.size()), uint32_t(entries.size()),
                  t->mName.c_str(), int(pass), layout[0] & ~0xFFFu, layout[1] & ~0xFFFu, layout[2] & ~0xFFFu,
                  layout[3] & ~0xFFFu, encoding);
    text += buffer;
    for (const Entry& e : entries) {
        const uint32_t kind = mpDatabase->getObject(e.mSlot & 0xFFF)->mKind;
        std::snprintf(buffer, sizeof(buffer), ":%08x-%08x", e.mSlot & ~0xFFFu,
                      kind == rShader2::KIND_FUNCTION ? e.mValue & ~0xFFFu : e.mValue);
        text += buffer;
    }
    return text;
}

// --- lists and settings --------------------------------------------------------------------

uint32_t sShader2::getShaderListNum() {
    lock();
    const uint32_t n = static_cast<uint32_t>(mShaderList.size());
    unlock();
    return n;
}

sShader2::ListRecord sShader2::getShaderListRecord(uint32_t i) {
    lock();
    const ListRecord r = i < mShaderList.size() ? mShaderList[i] : ListRecord();
    unlock();
    return r;
}

void sShader2::setDynamicShaderLoading(bool on) {
    if (on == mbDynamicShaderLoading) return;
    mbDynamicShaderLoading = on;
    // Compiled shaders go with their records; keys reported missing are reported again.
    lock();
    for (ListRecord& r : mShaderList) releaseHolder(r);
    mShaderList.clear();
    unlock();
}

uint32_t sShader2::getPlatform() const {
    const sRender* render = sRender::getInstance();
    return render ? render->mFeatureLevel : 4;
}

const char* sShader2::getPlatformName(int32_t id) {
    if (id == -1) {
        const sShader2* shaders = getInstance();
        id = static_cast<int32_t>(shaders ? shaders->getPlatform() : 4);
    }
    switch (id) {
    case 0:
    case 1:
    case 2: return "DX9";
    case 3: return "DX10";
    case 4: return "DX101";
    case 5: return "DX11";
    case 6: return "X360";
    case 7: return "PS3";
    case 9: return "VITA";
    case 10: return "CAFE";
    case 11: return "PS4";
    case 12: return "XB1";
    default: return "Undefined";
    }
}

// --- settings ------------------------------------------------------------------------------

void sShader2::setDynamicShaderPickerIndex(uint32_t index) {
    if (index == 0xFFFFFFFFu) index = 0;
    lock();
    const uint32_t n = static_cast<uint32_t>(mShaderList.size());
    if (n == 0) {
        mDynamicShaderPickerIndex = 0;
        mDynamicShaderPickId = 0;
        mDynamicShaderPickSegment = "root";
        unlock();
        return;
    }
    if (index >= n) index = n - 1;
    if (mDynamicShaderPickerCurrentSegmentOnly) {
        // Forward from a step up, backward from a step down; wrapping, once around at most.
        const bool forward = index > mDynamicShaderPickerIndex;
        uint32_t i = index;
        for (uint32_t step = 0; step < n; ++step) {
            if (mShaderList[i].mKind & LIST_AREA) {
                index = i;
                break;
            }
            i = forward ? (i + 1) % n : (i + n - 1) % n;
        }
    }
    const ListRecord& r = mShaderList[index];
    mDynamicShaderPickerIndex = index;
    mDynamicShaderPickId = (uint64_t(r.mKeyHigh) << 32) | r.mKeyLow;
    mDynamicShaderPickSegment = (r.mKind & LIST_AREA) ? mAreaName : "root";
    unlock();
}

namespace {

sShader2* shaderProps(void* owner) { return static_cast<sShader2*>(owner); }

} // namespace

void sShader2::createProperty(ZrPropertyList* list) {
    cSystem::createProperty(list);
    using P = ZrProperty;
    constexpr uint16_t kInfo = P::ATTR_READONLY | P::ATTR_NOSTORE;
    constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
    list->addEvent("ClearShader", this, +[](void* o) { (void)shaderProps(o)->clearShader(); });
    // The database is bound once at start: shown, never set through the list.
    const uint16_t resourceType = P::findTypeCode("resource");
    list->addField("mpShader", resourceType ? resourceType : uint16_t(P::TYPE_CLASSREF), kInfo, this, &mpDatabase);
    list->addAccessor("mShaderNum", P::TYPE_U32, kInfo, this,
                      +[](void* o) -> uint32_t { return shaderProps(o)->getShaderListNum(); }, nullptr);
    list->addAccessor("mCacheNum", P::TYPE_U32, kInfo, this,
                      +[](void* o) -> uint32_t {
                          sShader2* s = shaderProps(o);
                          s->lock();
                          const uint32_t n = s->getDeviceCacheNum();
                          s->unlock();
                          return n;
                      },
                      nullptr);
    list->addAccessor("mDynamicShaderLoading", P::TYPE_BOOL, 0, this,
                      +[](void* o) -> uint8_t { return shaderProps(o)->mbDynamicShaderLoading ? 1 : 0; },
                      +[](void* o, uint8_t on) { shaderProps(o)->setDynamicShaderLoading(on != 0); });
    list->addField("Debug", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mTraceHLSLCode", P::TYPE_BOOL, 0, this, &mTraceHLSLCode);
    list->addField("mTracePreHLSLCode", P::TYPE_BOOL, 0, this, &mTracePreHLSLCode);
    list->addField("mTracePreAssemblyCode", P::TYPE_BOOL, 0, this, &mTracePreAssemblyCode);
    list->addField("mUseReferenceShader", P::TYPE_BOOL, 0, this, &mUseReferenceShader);
    list->addAccessor("mConflictSIDNum", P::TYPE_U32, kInfo, this,
                      +[](void* o) -> uint32_t { return static_cast<uint32_t>(shaderProps(o)->mConflict.size()); },
                      nullptr);
    list->addField("mDuplicatedShader", P::TYPE_U32, kInfo, this, &mDuplicatedShader);
    list->addField("ShaderPicker", P::TYPE_PAGEBEGIN, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mEnableShaderPicker", P::TYPE_BOOL, 0, this, &mEnableShaderPicker);
    list->addField("mShaderPickerIndex", P::TYPE_U32, 0, this, &mShaderPickerIndex);
    list->addField("ShaderPickerId", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mShaderPickId", P::TYPE_U64, P::ATTR_ARRAY, this, mShaderPickId, 4);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("DynamicShaderPicker", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addAccessor("mDynamicShaderPickerIndex", P::TYPE_U32, P::ATTR_NOSTORE, this,
                      +[](void* o) -> uint32_t { return shaderProps(o)->getDynamicShaderPickerIndex(); },
                      +[](void* o, uint32_t i) { shaderProps(o)->setDynamicShaderPickerIndex(i); });
    list->addField("mDynamicShaderPickerCurrentSegmentOnly", P::TYPE_BOOL, 0, this,
                   &mDynamicShaderPickerCurrentSegmentOnly);
    list->addField("mDynamicShaderPickId", P::TYPE_U64, 0, this, &mDynamicShaderPickId);
    list->addAccessor("mDynamicShaderPickSegment", P::TYPE_STRING, kInfo, this,
                      +[](void* o) -> const char* { return shaderProps(o)->mDynamicShaderPickSegment.c_str(); },
                      nullptr);
    list->addField("ShaderPickerColor", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mShaderPickerColor", P::TYPE_COLOR, P::ATTR_ARRAY, this, mShaderPickerColor, 4);
    list->addField("mDynamicShaderPickerColor", P::TYPE_COLOR, 0, this, &mDynamicShaderPickerColor);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("", P::TYPE_PAGEEND, P::ATTR_NOSTORE, this, nullptr);
}

void sShader2::writePickerConstants(cDraw* draw) {
    if (!draw || PICKER_CONSTANT_SLOT >= draw->mParamNum) return;
    draw->mDrawFlags |= 0x2;
    const ParamDesc& desc = PICKER_CONSTANT_SLOT < mParamDesc.size() ? mParamDesc[PICKER_CONSTANT_SLOT] : ParamDesc();
    // Never smaller than the 20 floats written here.
    const uint32_t words = std::max<uint32_t>(desc.mSize, 20);
    const uint32_t bytes = (words * 4 + 15) & ~15u;
    if (auto* block = static_cast<float*>(draw->reserveCommand(bytes))) {
        std::memset(block, 0, bytes);
        if (desc.mpDefault) std::memcpy(block, desc.mpDefault, size_t(desc.mSize) * 4);
        // setParam logs the old value first while the undo log is on, and marks the state dirty.
        draw->setParam(PICKER_CONSTANT_SLOT, reinterpret_cast<uintptr_t>(block), PICKER_CONSTANT_SLOT);
        for (uint32_t c = 0; c < 5; ++c) {
            const ZrColor& color = c < 4 ? mShaderPickerColor[c] : mDynamicShaderPickerColor;
            const uint8_t bytesOf[4] = {color.r, color.g, color.b, color.a};
            for (uint32_t k = 0; k < 4; ++k) block[c * 4 + k] = float(bytesOf[k]) / 255.0f;
        }
    }
    draw->mDrawFlags &= ~0x2u;
}
