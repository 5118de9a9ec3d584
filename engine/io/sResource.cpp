#include "engine/io/sResource.h"

#include "engine/core/ZrCrc32.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrFileStream.h"
#include "engine/io/cInflateBlockCache.h"
#include "engine/io/cResource.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include <libdeflate.h>

// Its construction takes the process-wide instance and starts the loader thread and decode workers.
ZR_DTI_DEFINE(sResource, ZrObject, ZrDTI::FLAG_NOT_FROM_FILES)
ZR_DTI_DEFINE(sResource::TypeInfo, ZrObject, 0)
ZR_DTI_DEFINE(sResource::RemoteInfo, ZrObject, 0)

sResource* sResource::spInstance = nullptr;
uint32_t sResource::sProcessorCount = 0;
bool sResource::sWholeInflate = true;
std::atomic<uint32_t> sResource::WholeMember::sDecodedCount{0};

namespace {
using P = ZrProperty;
constexpr uint16_t kHeader = P::ATTR_NOSTORE | P::ATTR_HEADER;
constexpr uint16_t kInfo = P::ATTR_READONLY | P::ATTR_NOSTORE;

uint32_t qualityFromFlags(uint32_t flags) {
    if (flags & sResource::LOAD_QUALITY_4) return 4;
    if (flags & sResource::LOAD_QUALITY_3) return 3;
    if (flags & sResource::LOAD_QUALITY_1) return 1;
    if (flags & sResource::LOAD_QUALITY_0) return 0;
    return 2;
}

bool isDead(const cResource* r) {
    return (r->getState() & (cResource::STATE_FAILED | cResource::STATE_CANCELLED)) != 0;
}

uint32_t processorCount() {
    if (sResource::sProcessorCount) return sResource::sProcessorCount;
    const uint32_t n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

void copyText(char* dst, size_t size, const char* src) {
    const size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) std::memmove(dst, src, n);
    dst[n] = '\0';
}
} // namespace

// --- TypeInfo, RemoteInfo --------------------------------------------------------------

void sResource::TypeInfo::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mAttr", P::TYPE_U32, 0, this, &mAttr);
    list->addField("mExt", P::TYPE_CSTRING, P::ATTR_NOSTORE, this, &mExt);
    using Text = const char* (*)(void*);
    using Word = uint32_t (*)(void*);
    cResource::addAccessor(list, "mName", P::TYPE_CSTRING, kInfo, this, P::fn(Text([](void* o) -> const char* {
                  const ZrDTI* d = static_cast<TypeInfo*>(o)->mpDTI;
                  return d ? d->getName() : "";
              })));
    cResource::addAccessor(list, "mSuper", P::TYPE_CSTRING, kInfo, this, P::fn(Text([](void* o) -> const char* {
                  const ZrDTI* d = static_cast<TypeInfo*>(o)->mpDTI;
                  return d && d->getParent() && d->getParent()->getName() ? d->getParent()->getName() : "";
              })));
    cResource::addAccessor(list, "mSize", P::TYPE_U32, kInfo, this, P::fn(Word([](void* o) -> uint32_t {
                  const ZrDTI* d = static_cast<TypeInfo*>(o)->mpDTI;
                  return d ? d->getSize() : 0;
              })));
}

sResource::RemoteInfo::RemoteInfo() {
    copyText(mFileName, sizeof(mFileName), "remote.xml");
    mFileNameLength = static_cast<uint32_t>(std::strlen(mFileName));
}

void sResource::RemoteInfo::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mEnable", P::TYPE_BOOL, 0, this, &mEnable);
    list->addField("mFileName", P::TYPE_CSTRING, 0, this, mFileName);
    list->addField("mPCName", P::TYPE_CSTRING, 0, this, mPCName);
    list->addField("mFolderName", P::TYPE_CSTRING, 0, this, mFolderName);
}

// --- The "resource" property type ---------------------------------------------------------

void sResource::ResourcePropertyHandler::registerOnce() {
    // The registry keeps handlers for the program's life and has no removal: one handler
    // serves every resource system, reaching the current one through the global pointer.
    static ResourcePropertyHandler handler;
    if (!ZrProperty::findCustomType(handler.getName())) ZrProperty::registerCustomType(&handler);
}

uint32_t sResource::ResourcePropertyHandler::writePairs(const ZrProperty* entry, Pair* pairs) {
    ZrObject* object = entry ? entry->getObject() : nullptr;
    const bool resource = object && object->isKindOf(&cResource::DTI);
    pairs[0] = {"rtype", resource ? object->getDTI()->getName() : "null"};
    pairs[1] = {"path", resource ? static_cast<cResource*>(object)->mPath : ""};
    return 2;
}

void sResource::ResourcePropertyHandler::readPairs(ZrProperty* entry, const Pair* pairs, uint32_t count) {
    if (!entry) return;
    const char* type = nullptr;
    const char* path = "";
    for (uint32_t i = 0; i < count; ++i) {
        if (!pairs[i].mpName || !pairs[i].mpValue) continue;
        if (std::strcmp(pairs[i].mpName, "rtype") == 0) type = pairs[i].mpValue;
        if (std::strcmp(pairs[i].mpName, "path") == 0) path = pairs[i].mpValue;
    }
    cResource* r = nullptr;
    const ZrDTI* dti = type ? ZrDTI::findByName(type, &cResource::DTI) : nullptr;
    sResource* system = getInstance();
    if (dti && system) r = system->getResource(dti, path, (entry->mAttr & P::ATTR_LOAD_OPTION) ? 0x41 : 0x01);
    if (entry->isAccessor()) {
        entry->setObject(r);
        if (r) r->release();
        return;
    }
    ZrObject* old = entry->getObject();
    if (old && old->isKindOf(&cResource::DTI)) static_cast<cResource*>(old)->release();
    entry->setObject(r);
}

// --- Construction ------------------------------------------------------------------------

sResource::sResource(uint32_t ringSize) {
    spInstance = this;
    if (ringSize < 4 * DECODE_READ_SIZE) ringSize = 4 * DECODE_READ_SIZE;
    ringSize &= ~(DECODE_READ_SIZE - 1);
    mpRing = static_cast<uint8_t*>(ZrDTI::allocateClass(DTI, ringSize, 16));
    mRingSize = mpRing ? ringSize : 0;
    const uint32_t processors = processorCount();
    mForceBackGround = processors == 1;
    mResourceFolder = "resource";
    mNativeFolder = "nativeDX10";
    mDecodeWorkerNum = processors < 2 ? 1 : (processors - 1 > DECODE_WORKER_MAX ? DECODE_WORKER_MAX : processors - 1);
    setRootDirectory(ZrFile::getCurrentDirectory());

    ResourcePropertyHandler::registerOnce();
    buildTypeTable(&cResource::DTI);

    mLoader = std::thread([this] { loaderThread(); });
    for (uint32_t i = 0; i < mDecodeWorkerNum; ++i)
        mDecodeWorkers[i].mThread = std::thread([this, i] { decodeWorker(i); });
}

sResource::~sResource() {
    stopLoader();
    if (mpRing) ZrDTI::freeClass(DTI, mpRing);
    mpRing = nullptr;
    for (auto& bucket : mTable) {
        for (cResource*& r : bucket) {
            if (!r) continue;
            ZrLog::print("Resource leak %s : %s.%s\n", r->getDTI()->getName(), r->mPath, r->getExtension());
            r = nullptr;
        }
    }
    if (spInstance == this) spInstance = nullptr;
}

void sResource::buildTypeTable(const ZrDTI* parent) {
    for (const ZrDTI* child = parent->getChild(); child; child = child->getNext()) {
        if (!child->isAbstract() && mTypeCount < TYPE_MAX) {
            ZrObject* object = nullptr;
            for (const ZrDTI* d = child; d && !object; d = d->getParent()) object = d->newInstance();
            TypeInfo& entry = mTypeInfo[mTypeCount++];
            entry.mpDTI = child;
            if (object && object->isKindOf(&cResource::DTI)) {
                cResource* r = static_cast<cResource*>(object);
                entry.mAttr = r->mAttr;
                entry.mExt = r->getExtension();
            }
            delete object;
        }
        buildTypeTable(child);
    }
}

void sResource::stopLoader() {
    if (!mLoader.joinable()) return;
    mbQuit.store(true);
    lock();
    for (auto& bucket : mTable) {
        for (cResource* r : bucket) {
            if (r) r->addState(cResource::STATE_CANCELLED);
        }
    }
    unlock();
    mLoadSemaphore.release();
    for (uint32_t i = 0; i < mDecodeWorkerNum; ++i) mDecodeWorkers[i].mStart.set();
    for (uint32_t i = 0; i < mDecodeWorkerNum; ++i) {
        if (mDecodeWorkers[i].mThread.joinable()) mDecodeWorkers[i].mThread.join();
    }
    mLoader.join();
}

// --- Paths and identity ------------------------------------------------------------------

void sResource::normalizePath(char* dst, const char* path) {
    char cut[64];
    copyText(cut, sizeof(cut), path);
    const char* s = cut;
    if (*s == '\\') ++s;
    char* d = dst;
    bool separator = false;
    while (*s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c >= 0x80) {
            // A double-byte character: its second byte is never a separator.
            *d++ = *s++;
            if (*s) *d++ = *s++;
            separator = false;
            continue;
        }
        if (c == '\\') {
            if (separator) {
                ++s;
                continue;
            }
            separator = true;
        } else {
            separator = false;
        }
        *d++ = *s++;
    }
    *d = '\0';
}

uint32_t sResource::hashPath(const char* normalized) { return calcCrc32String(normalized, 0xFFFFFFFFu); }

void sResource::setRootDirectory(const char* folder) {
    char root[261];
    copyText(root, sizeof(root), folder);
    const size_t n = std::strlen(root);
    if (n > 0 && root[n - 1] == '\\') root[n - 1] = '\0';
    mRootDirectory = root;
    char path[600];
    std::snprintf(path, sizeof(path), "%s\\%s", root, mResourceFolder.getText());
    mResourcePath = path;
    std::snprintf(path, sizeof(path), "%s\\%s", root, mNativeFolder.getText());
    mNativePath = path;
}

void sResource::getFilePath(char* dst, cResource* resource) {
    if (!resource) {
        dst[0] = '\0';
        return;
    }
    if (ZrFilePackageCall().hooks().mOpen && std::strstr(resource->mPath, "ABCABCABC")) {
        std::snprintf(dst, 261, "%s.%s", resource->mPath, resource->getExtension());
        return;
    }
    const ZrString& base = (resource->mAttr & cResource::ATTR_NATIVE) ? mNativePath : mResourcePath;
    std::snprintf(dst, 261, "%s\\%s.%s", base.getText(), resource->mPath, resource->getExtension());
}

void sResource::getTypeFilePath(char* dst, const ZrDTI* dti, const char* path) {
    const TypeInfo* type = getTypeFromDTI(dti);
    if (!type) return;
    if (ZrFilePackageCall().hooks().mOpen && std::strstr(path, "ABCABCABC")) {
        std::snprintf(dst, 261, "%s.%s", path, type->mExt);
        return;
    }
    const ZrString& base = (type->mAttr & cResource::ATTR_NATIVE) ? mNativePath : mResourcePath;
    std::snprintf(dst, 261, "%s\\%s.%s", base.getText(), path, type->mExt);
}

const sResource::TypeInfo* sResource::getTypeFromDTI(const ZrDTI* dti) {
    if (!dti || dti->isAbstract()) return nullptr;
    for (uint32_t i = 0; i < mTypeCount; ++i) {
        if (mTypeInfo[i].mpDTI == dti) return &mTypeInfo[i];
    }
    ZrLog::print("sResource::getTypeFromDTI(): DTI is not found![%s]\n", dti->getName());
    return nullptr;
}

const ZrDTI* sResource::findTypeByExtension(const char* ext, bool native, const ZrDTI* root, const ZrDTI* fallback) {
    const ZrDTI* last = nullptr;
    for (uint32_t i = 0; i < mTypeCount; ++i) {
        const TypeInfo& t = mTypeInfo[i];
        if (((t.mAttr & cResource::ATTR_NATIVE) != 0) != native) continue;
        if (root && !t.mpDTI->isKindOf(root)) continue;
        if (strcasecmp(t.mExt, ext) != 0) continue;
        if (!(t.mAttr & 0x20)) return t.mpDTI;
        last = t.mpDTI;
    }
    return last ? last : fallback;
}

bool sResource::copyToCache(char* dst, const char* src) {
    if (!mbCacheEnable) {
        copyText(dst, 261, src);
        return false;
    }
    const char* colon = std::strchr(src, ':');
    char cached[261];
    std::snprintf(cached, sizeof(cached), "cache%s", colon ? colon : src);
    if (ZrFile::exists(cached)) {
        copyText(dst, 261, cached);
        return true;
    }
    ZrFile::createDirectories(cached);
    if (ZrFile::copy(src, "cache:\\temp.bin") && ZrFile::move("cache:\\temp.bin", cached)) {
        copyText(dst, 261, cached);
        return true;
    }
    copyText(dst, 261, src);
    return false;
}

// --- The resource table --------------------------------------------------------------------

cResource** sResource::lookup(uint64_t key) {
    for (uint32_t s = 0; s < PROBE_NUM; ++s) {
        cResource** bucket = mTable[(key >> s) & (BUCKET_NUM - 1)];
        for (uint32_t i = 0; i < SLOT_NUM; ++i) {
            if (bucket[i] && bucket[i]->mID == key) return &bucket[i];
        }
    }
    return nullptr;
}

cResource* sResource::takeLive(uint64_t key) {
    cResource** slot = lookup(key);
    if (!slot) return nullptr;
    cResource* r = *slot;
    if (isDead(r)) {
        *slot = nullptr;
        return nullptr;
    }
    return r;
}

void sResource::insert(cResource* resource) {
    for (uint32_t s = 0; s < PROBE_NUM; ++s) {
        cResource** bucket = mTable[(resource->mID >> s) & (BUCKET_NUM - 1)];
        for (uint32_t i = 0; i < SLOT_NUM; ++i) {
            if (!bucket[i]) {
                bucket[i] = resource;
                return;
            }
        }
    }
    ZrLog::print("Hash table overflow.\n");
}

void sResource::remove(cResource* resource) {
    for (uint32_t s = 0; s < PROBE_NUM; ++s) {
        cResource** bucket = mTable[(resource->mID >> s) & (BUCKET_NUM - 1)];
        for (uint32_t i = 0; i < SLOT_NUM; ++i) {
            if (bucket[i] == resource) {
                bucket[i] = nullptr;
                return;
            }
        }
    }
}

void sResource::destroy(cResource* resource) { delete resource; }

cResource* sResource::insertOrTakeWinner(cResource* resource) {
    lock();
    // Another thread may have finished the same resource meanwhile: the first one wins.
    if (cResource* found = takeLive(resource->mID)) {
        ++found->mRefCount;
        unlock();
        destroy(resource);
        return found;
    }
    insert(resource);
    unlock();
    return resource;
}

namespace {

thread_local cInflateBlockCache tInflateBlocks;

voidpf takeInflateBlock(voidpf, uInt items, uInt size) {
    const uint64_t bytes = static_cast<uint64_t>(items) * size;
    if (bytes > UINT32_MAX) return Z_NULL;
    return tInflateBlocks.take(static_cast<size_t>(bytes));
}

// The blocks go back to the cache of the thread that ends the stream.
void giveInflateBlock(voidpf, voidpf address) { tInflateBlocks.give(address); }

} // namespace

namespace {

/// libdeflate's decoder of one thread, made at its first member and kept until the thread ends.
struct cWholeInflater {
    libdeflate_decompressor* mp = libdeflate_alloc_decompressor();
    ~cWholeInflater() {
        if (mp) libdeflate_free_decompressor(mp);
    }
};
thread_local cWholeInflater tWholeInflater;

/// True when `in` is one zlib stream of exactly `size` bytes with a good check value.
bool wholeInflate(const uint8_t* in, uint32_t inSize, void* out, uint32_t size) {
    if (!tWholeInflater.mp) return false;
    // With no count of produced bytes asked for, anything but exactly `size` is refused.
    return libdeflate_zlib_decompress(tWholeInflater.mp, in, inSize, out, size, nullptr) == LIBDEFLATE_SUCCESS;
}

} // namespace

uint32_t sResource::WholeMember::decode(const uint8_t* in, uint32_t inSize, uint32_t size, void* dst, uint32_t count) {
    clear();
    if (!in || !dst || count == 0 || !fits(inSize, size)) return 0;
    if (count >= size) {
        if (!wholeInflate(in, inSize, dst, size)) return 0;
        mSize = mServed = size;
        mbActive = true;
        sDecodedCount.fetch_add(1, std::memory_order_relaxed);
        return size;
    }
    if (mBuffer.size() < size) {
        // A member too large for this machine's memory goes the zlib road.
        try {
            mBuffer.resize(size);
        } catch (const std::bad_alloc&) {
            mBuffer = {};
            return 0;
        }
    }
    if (!wholeInflate(in, inSize, mBuffer.data(), size)) return 0;
    mSize = size;
    mbActive = true;
    sDecodedCount.fetch_add(1, std::memory_order_relaxed);
    return read(dst, count);
}

uint8_t* sResource::WholeMember::packedSpace(uint32_t size) {
    if (mPacked.size() < size) {
        try {
            mPacked.resize(size);
        } catch (const std::bad_alloc&) {
            mPacked = {};
            return nullptr;
        }
    }
    return mPacked.data();
}

uint32_t sResource::WholeMember::read(void* dst, uint32_t count) {
    if (!mbActive || mServed >= mSize || count == 0) return 0;
    const uint32_t n = std::min(count, mSize - mServed);
    std::memcpy(dst, mBuffer.data() + mServed, n);
    mServed += n;
    return n;
}

bool sResource::initInflate(z_stream& z) {
    z = z_stream{};
    z.zalloc = &takeInflateBlock;
    z.zfree = &giveInflateBlock;
    if (inflateInit(&z) == Z_OK) return true;
    ZrLog::print("inflateInit: %s\n", z.msg ? z.msg : "???");
    return false;
}

void sResource::endInflate(z_stream& z) {
    if (inflateEnd(&z) != Z_OK) ZrLog::print("inflateEnd: %s\n", z.msg ? z.msg : "???");
}

cResource* sResource::newResource(const ZrDTI* dti, const char* normalized, uint64_t key, uint32_t quality) {
    ZrObject* object = dti ? dti->newInstance() : nullptr;
    if (!object) return nullptr;
    if (!object->isKindOf(&cResource::DTI)) {
        delete object;
        return nullptr;
    }
    cResource* r = static_cast<cResource*>(object);
    r->mID = key;
    r->setQuality(quality);
    r->setPath(normalized);
    return r;
}

// --- Requests ---------------------------------------------------------------------------------

bool sResource::checkHashConflict(cResource* found, const ZrDTI* dti, const char* path) {
    bool conflict = false;
    bool kind = false;
    for (const ZrDTI* d = found->getDTI(); d; d = d->getParent()) {
        if (d->getName() == dti->getName()) {
            kind = true;
            break;
        }
    }
    if (!kind) {
        ZrLog::print("Hash conflict. %s : %s\n", found->getDTI()->getName(), dti->getName());
        conflict = true;
    }
    if (strcasecmp(found->mPath, path) != 0) {
        ZrLog::print("Hash conflict. %s : %s\n", found->mPath, path);
        conflict = true;
    }
    return conflict;
}

cResource* sResource::getResource(const ZrDTI* dti, const char* path, uint32_t flags) {
    if (!dti || !path) return nullptr;
    char normalized[64];
    normalizePath(normalized, path);
    const uint32_t hash = hashPath(normalized);
    const uint64_t key = (uint64_t(dti->getId()) << 32) | hash;

    lock();
    if (cResource* found = takeLive(key)) {
        if (checkHashConflict(found, dti, normalized)) ZrLog::print("Hash conflict.\n");
        ++found->mRefCount;
        unlock();
        return found;
    }
    unlock();
    if (flags & LOAD_FIND_ONLY) return nullptr;

    if (mForceHDDCache) flags |= LOAD_HDD_CACHE;
    if (flags & LOAD_RECORD) return createRecord(dti, normalized, 0, 2);
    if (mForceBackGround) flags |= LOAD_BACKGROUND;

    const Request request{dti, normalized, hash, dti->getId(), flags};
    cResource* r = nullptr;
    if (flags & LOAD_SYNC) {
        r = loadSync(request);
    } else if (flags & LOAD_ASYNC) {
        r = requestAsync(request);
    }
    if (r && (flags & LOAD_OPTION_100)) r->mAttr |= cResource::ATTR_OPTION_100;
    return r;
}

cResource* sResource::loadSync(const Request& request) {
    const uint64_t key = (uint64_t(request.mTypeId) << 32) | request.mHash;
    cResource* r = newResource(request.mpDTI, request.mpPath, key, qualityFromFlags(request.mFlags));
    if (!r) return nullptr;

    char path[261];
    getFilePath(path, r);
    if (mbCacheEnable && (request.mFlags & LOAD_HDD_CACHE)) {
        char cached[261];
        if (copyToCache(cached, path)) {
            r->mAttr |= cResource::ATTR_HDD_CACHE;
            copyText(path, sizeof(path), cached);
        }
    }
    if (request.mFlags & LOAD_CREATE) ZrFile::createDirectories(path);

    ZrFile file;
    ZrFileStream stream(&file);
    // A missing file is looked for first: optional files (language variants) stay silent.
    errno = 0;
    const bool present = ZrFile::exists(path);
    if (!present && errno == 0) errno = ENOENT;
    if (present && file.open(path, ZrFile::MODE_READ)) {
        r->mSize = stream.getSize();
        if (r->mSize == 0) {
            ZrLog::print("resource size is 0. [%s]\n", r->mPath);
            ZrLog::print("Load failed(Physical). #errcode=%d \"%s\"\n", errno, path);
            r->addState(cResource::STATE_FAILED);
        } else if (r->load(&stream) && r->setup()) {
            r->setTag(nextLoadNumber());
            r->addState(cResource::STATE_LOADED);
        } else {
            ZrLog::print("Load failed(Physical). #errcode=%d \"%s\"\n", errno, path);
            r->addState(cResource::STATE_FAILED);
        }
        stream.close();
    } else if (!(r->mAttr & cResource::ATTR_CREATABLE)) {
        if (!std::strstr(path, "_jpn"))
            ZrLog::print("File not found(Physical). #errcode=%d \"%s\"\n", errno, path);
        r->addState(cResource::STATE_FAILED);
    } else if (request.mFlags & LOAD_CREATE) {
        r->createNew();
        r->setTag(nextLoadNumber());
        r->addState(cResource::STATE_LOADED);
    } else {
        r->addState(cResource::STATE_FAILED);
    }

    if (r->getState() & cResource::STATE_FAILED) {
        destroy(r);
        return nullptr;
    }
    return insertOrTakeWinner(r);
}

cResource* sResource::requestAsync(const Request& request) {
    const uint64_t key = (uint64_t(request.mTypeId) << 32) | request.mHash;
    cResource* r = newResource(request.mpDTI, request.mpPath, key, qualityFromFlags(request.mFlags));
    if (!r) return nullptr;
    if (request.mFlags & LOAD_HDD_CACHE) r->mAttr |= cResource::ATTR_HDD_CACHE;
    if (request.mFlags & LOAD_BACKGROUND) r->mAttr |= cResource::ATTR_BACKGROUND;

    lock();
    if (cResource* found = takeLive(key)) {
        ++found->mRefCount;
        unlock();
        destroy(r);
        return found;
    }
    if (mQueueCount >= QUEUE_MAX) {
        // Every queue slot holds a waiting request: this one fails at once and stays out of
        // the table, so that the next request for it tries again.
        unlock();
        ZrLog::print("Load request queue is full. %s.%s\n", r->mPath, r->getExtension());
        r->addState(cResource::STATE_FAILED);
        return r;
    }
    insert(r);
    mQueue[mQueueCount++] = r;
    ++r->mRefCount;
    mLoadSemaphore.release();
    unlock();
    return r;
}

cResource* sResource::find(uint64_t id) {
    lock();
    cResource* found = takeLive(id);
    if (found) ++found->mRefCount;
    unlock();
    return found;
}

cResource* sResource::createRecord(const ZrDTI* dti, const char* path, uint32_t size, uint32_t quality) {
    if (!dti || !path) return nullptr;
    char normalized[64];
    normalizePath(normalized, path);
    const uint64_t key = (uint64_t(dti->getId()) << 32) | hashPath(normalized);
    if (cResource* found = find(key)) return found;
    cResource* r = newResource(dti, normalized, key, quality & 7);
    if (!r) return nullptr;
    r->mAttr |= cResource::ATTR_RECORD;
    r->mSize = size;
    return insertOrTakeWinner(r);
}

cResource* sResource::createFromStream(ZrStream* stream, const ZrDTI* dti, const char* path, uint32_t quality) {
    if (!stream) return nullptr;
    char normalized[64];
    normalizePath(normalized, path);
    const uint64_t key = dti ? (uint64_t(dti->getId()) << 32) | hashPath(normalized) : 0;
    if (cResource* found = dti ? find(key) : nullptr) return found;
    cResource* r = newResource(dti, normalized, key, quality & 7);
    if (!r) return nullptr;
    r->mAttr |= cResource::ATTR_RECORD;
    r->mSize = stream->getSize();
    cResource* winner = insertOrTakeWinner(r);
    if (winner != r) return winner;
    if (!loadFromStream(stream, r)) {
        ZrLog::print("Load failed(Archive). %s.%s\n", r->mPath, r->getExtension());
        r->addState(cResource::STATE_FAILED);
        release(r);
        return nullptr;
    }
    r->setTag(nextLoadNumber());
    r->addState(cResource::STATE_LOADED);
    return r;
}

bool sResource::loadFromStream(ZrStream* stream, cResource* resource) {
    if (resource->mSize == 0) {
        ZrLog::print("resource size is 0. [%s]\n", resource->mPath);
        return false;
    }
    return resource->load(stream) && resource->setup();
}

void sResource::release(cResource* resource) {
    if (!resource) return;
    lock();
    if (resource->mRefCount <= 0)
        ZrLog::print("Invalid resource release.(%s.%s)\n", resource->mPath, resource->getExtension());
    const bool last = --resource->mRefCount == 0;
    if (last) remove(resource);
    unlock();
    if (last) destroy(resource);
}

void sResource::addRef(cResource* resource) {
    if (!resource) return;
    lock();
    if (resource->mRefCount <= 0)
        ZrLog::print("Invalid resource reference.(%s.%s)\n", resource->mPath, resource->getExtension());
    ++resource->mRefCount;
    unlock();
}

bool sResource::isLoading() {
    lock();
    const bool loading = mbBusy || mQueueCount > 0;
    unlock();
    return loading;
}

void sResource::flush() {
    for (int i = 0; i < 64; ++i) prepare();
}

// --- The loader thread -------------------------------------------------------------------------

void sResource::loaderThread() {
    for (;;) {
        lock();
        const bool more = !mbQuit.load() || mQueueCount > 0;
        unlock();
        if (!more) break;
        mLoadSemaphore.acquire();

        lock();
        cResource* r = nullptr;
        if (mQueueCount > 0) {
            r = mQueue[0];
            std::memmove(mQueue, mQueue + 1, sizeof(mQueue[0]) * (mQueueCount - 1));
            --mQueueCount;
            mbBusy = true;
            if (mQueueCount == 0) mLoadSemaphore.release();
        } else {
            mbBusy = false;
        }
        unlock();
        if (!r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (r->getState() & cResource::STATE_LOADED) {
            release(r);
            continue;
        }

        lock();
        copyText(mLoadingName, sizeof(mLoadingName), r->mPath);
        mLoadingAttr = r->mAttr;
        unlock();
        char path[261];
        getFilePath(path, r);
        if (mbCacheEnable && (r->mAttr & cResource::ATTR_HDD_CACHE)) {
            char cached[261];
            if (copyToCache(cached, path)) {
                copyText(path, sizeof(path), cached);
            } else {
                r->mAttr &= ~cResource::ATTR_HDD_CACHE;
            }
        }

        bool ok = false;
        const bool cancelled = (r->getState() & cResource::STATE_CANCELLED) != 0;
        if (!cancelled) {
            ZrFile file;
            ZrFileStream stream(&file);
            if (file.open(path, ZrFile::MODE_READ_ASYNC)) {
                r->mSize = stream.getSize();
                if (r->mSize == 0) {
                    ZrLog::print("resource size is 0. [%s]\n", r->mPath);
                } else {
                    ok = r->load(&stream) && r->setup();
                }
            }
            if (!ok && !(r->getState() & cResource::STATE_CANCELLED))
                ZrLog::print("Load async failed(Physical). %s\n", path);
            stream.close();
        }
        if (ok) {
            r->setTag(nextLoadNumber());
            r->addState(cResource::STATE_LOADED);
        } else {
            r->addState(cResource::STATE_FAILED);
        }
        lock();
        mLoadingName[0] = '\0';
        unlock();
        release(r);
    }
}

// --- Files by full path --------------------------------------------------------------------------

cResource* sResource::loadFile(const char* filePath, const ZrDTI* root, uint32_t flags) {
    if (!filePath) return nullptr;
    char relative[261];
    bool native = false;
    const size_t resourceLength = std::strlen(mResourcePath.getText());
    const size_t nativeLength = std::strlen(mNativePath.getText());
    if (strncasecmp(filePath, mResourcePath.getText(), resourceLength) == 0 && filePath[resourceLength] == '\\') {
        copyText(relative, sizeof(relative), filePath + resourceLength + 1);
    } else if (strncasecmp(filePath, mNativePath.getText(), nativeLength) == 0 && filePath[nativeLength] == '\\') {
        copyText(relative, sizeof(relative), filePath + nativeLength + 1);
        native = true;
    } else {
        // Any other file is copied into the temp folder of the resource folder first.
        const char* name = std::strrchr(filePath, '\\');
        name = name ? name + 1 : filePath;
        char folder[261];
        std::snprintf(folder, sizeof(folder), "%s\\temp", mResourcePath.getText());
        ZrFile::createDirectory(folder);
        char copy[261];
        std::snprintf(copy, sizeof(copy), "%s\\temp\\%s", mResourcePath.getText(), name);
        ZrFile::copy(filePath, copy);
        std::snprintf(relative, sizeof(relative), "temp\\%s", name);
    }
    char* dot = std::strchr(relative, '.');
    if (!dot) return nullptr;
    *dot = '\0';
    const ZrDTI* dti = findTypeByExtension(dot + 1, native, root, &cResource::DTI);
    return getResource(dti, relative, flags);
}

cResource* sResource::getBinaryForm(cResource* resource, uint32_t flags) {
    if (!resource || !(resource->mAttr & cResource::ATTR_TEXT_TWIN)) return nullptr;
    const ZrDTI* parent = resource->getDTI()->getParent();
    while (parent && parent->isAbstract()) parent = parent->getParent();
    if (!parent) return nullptr;
    const TypeInfo* type = getTypeFromDTI(parent);
    if (!type || !(type->mAttr & cResource::ATTR_NATIVE)) return nullptr;
    return getResource(parent, resource->mPath, flags);
}

namespace {
/// True when the name's last character is an unpaired Shift-JIS lead byte.
bool resourceNameEndsInLeadByte(const char* name) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        const bool lead = (*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC);
        if (!lead) continue;
        if (!p[1]) return true;
        ++p;
    }
    return false;
}
} // namespace

void sResource::buildArchives() {
    mBuildComplete = false;
    static constexpr uint32_t STACK_MAX = 512;
    static constexpr uint32_t PER_FOLDER_MAX = 1024;
    // Folders that lead back to themselves (links) would be walked for ever: the walk ends
    // after this many, far more than any resource tree holds.
    static constexpr uint32_t FOLDER_MAX = 16384;
    ZrString* stack = new ZrString[STACK_MAX];
    uint32_t depth = 0;
    uint32_t visited = 0;
    stack[depth++] = "";
    const ZrDTI* archive = ZrDTI::findByName("rArchive", &cResource::DTI);
    while (depth > 0 && visited++ < FOLDER_MAX) {
        const ZrString folder = stack[--depth];
        char pattern[1300];
        const int patternLength =
            folder.getText()[0]
                ? std::snprintf(pattern, sizeof(pattern), "%s\\%s\\*", mResourcePath.getText(), folder.getText())
                : std::snprintf(pattern, sizeof(pattern), "%s\\*", mResourcePath.getText());
        if (patternLength < 0 || static_cast<size_t>(patternLength) >= sizeof(pattern)) continue;
        ZrFile::FileInfo info;
        uint32_t found = 0;
        for (bool more = info.find(pattern); more; more = info.find(nullptr)) {
            const char* name = info.mName.getText();
            // A name holding the separator, or ending in a double-byte lead byte (which would
            // take the separator after it as its second byte), cannot be written below this
            // folder: it would name another folder (or this one again) and the walk would go round.
            if (name[0] == '.' || std::strchr(name, '\\') || resourceNameEndsInLeadByte(name)) continue;
            char sub[600];
            const int length = folder.getText()[0]
                                   ? std::snprintf(sub, sizeof(sub), "%s\\%s", folder.getText(), name)
                                   : std::snprintf(sub, sizeof(sub), "%s", name);
            // A path that does not fit is left out rather than cut into another one.
            if (length < 0 || static_cast<size_t>(length) >= sizeof(sub)) continue;
            if (info.mAttr & ZrFile::FileInfo::ATTR_FOLDER) {
                if (depth < STACK_MAX) stack[depth++] = sub;
                continue;
            }
            const char* dot = std::strchr(sub + (std::strlen(sub) - std::strlen(name)), '.');
            if (!dot || strcasecmp(dot + 1, "arc.xml") != 0 || found >= PER_FOLDER_MAX || !archive) continue;
            ++found;
            char path[600];
            std::snprintf(path, sizeof(path), "%.*s", static_cast<int>(dot - sub), sub);
            if (cResource* r = getResource(archive, path, LOAD_SYNC)) r->release();
        }
        info.close();
    }
    delete[] stack;
    mBuildComplete = true;
}

// --- Properties -------------------------------------------------------------------------------

void sResource::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("Load", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mAutoUpdate", P::TYPE_BOOL, 0, this, &mAutoUpdate);
    list->addField("mOptimizeEnable", P::TYPE_BOOL, 0, this, &mOptimizeEnable);
    list->addField("mForceHDDCache", P::TYPE_BOOL, P::ATTR_NOSTORE, this, &mForceHDDCache);
    list->addField("mForceBackGround", P::TYPE_BOOL, P::ATTR_NOSTORE, this, &mForceBackGround);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);

    list->addField("BuildResource", P::TYPE_GROUP, kHeader, this, nullptr);
    ZrProperty button;
    button.mName = "Build Archive";
    button.mType = P::TYPE_EVENT;
    button.mAttr = P::ATTR_NOSTORE | P::ATTR_EVENT;
    button.mpOwner = this;
    using Handler = void (*)(void*);
    button.mpGetter = P::fn(Handler([](void* o) { static_cast<sResource*>(o)->buildArchives(); }));
    list->addCopy(button);
    list->addField("mBuildComplete", P::TYPE_BOOL, kInfo, this, &mBuildComplete);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);

    list->addField("Path", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mRootDirectory", P::TYPE_STRING, 0, this, &mRootDirectory);
    list->addField("mResourceFolder", P::TYPE_STRING, 0, this, &mResourceFolder);
    list->addField("mNativeFolder", P::TYPE_STRING, 0, this, &mNativeFolder);
    list->addField("mResourcePath", P::TYPE_STRING, 0, this, &mResourcePath);
    list->addField("mNativePath", P::TYPE_STRING, 0, this, &mNativePath);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);

    list->addField("RemotePC", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mRemoteConvert", P::TYPE_BOOL, 0, this, &mRemoteConvert);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("RemoteResourceConvert", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);

    list->addField("TypeInfo", P::TYPE_GROUP, kHeader, this, nullptr);
    list->addField("mTypeInfo", P::TYPE_CLASS, P::ATTR_ARRAY | kInfo, this, &mTypeInfo[0], mTypeCount);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}
