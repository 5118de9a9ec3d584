#include "engine/io/sDLC.h"

#include "engine/core/ZrLog.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrStream.h"

#include <cstring>
#include <new>

ZR_DTI_DEFINE(sDLC, ZrObject, 0)

sDLC* sDLC::spInstance = nullptr;

/// A package: its stream and its own copy of the entry table.
class sDLC::Package : public ZrObject {
public:
    struct Item {
        uint32_t mValue;
        uint32_t mNameOffset; ///< into `mpNames`
        uint32_t mOffset;
    };

    ~Package() override {
        delete[] mpItems;
        delete[] mpNames;
    }

    [[nodiscard]] const char* getName(uint32_t entry) const { return mpNames + mpItems[entry].mNameOffset; }
    [[nodiscard]] uint32_t getSize(uint32_t entry) const {
        const uint32_t end = entry + 1 < mItemNum ? mpItems[entry + 1].mOffset : mEndOffset;
        return end - mpItems[entry].mOffset;
    }

    ZrStream* mpStream = nullptr;
    Item* mpItems = nullptr;
    char* mpNames = nullptr;
    uint32_t mItemNum = 0;
    uint32_t mEndOffset = 0;
};

/// One open handle: its id (-1 while unresolved) and the read position within the entry.
class sDLC::Handle : public ZrObject {
public:
    int32_t mId = -1;
    uint32_t mPosition = 0;
};

namespace {

// The hooks reach the instance; with none they answer as an empty package list.
bool dlcIsPackagePath(const char* path) {
    sDLC* dlc = sDLC::getInstance();
    return dlc && dlc->isPackagePath(path);
}
int32_t dlcOpen(const char* path) {
    sDLC* dlc = sDLC::getInstance();
    return dlc ? dlc->open(path) : -1;
}
uint32_t dlcSize(int32_t id) {
    sDLC* dlc = sDLC::getInstance();
    return dlc ? dlc->getSize(id) : 0;
}
uint32_t dlcRead(int32_t id, void* dst, uint32_t count) {
    sDLC* dlc = sDLC::getInstance();
    return dlc ? dlc->read(id, dst, count, false) : 0;
}
uint32_t dlcSeek(int32_t id, uint32_t offset, uint32_t origin) {
    sDLC* dlc = sDLC::getInstance();
    return dlc ? dlc->seek(id, offset, origin) : 0;
}
void dlcClose(int32_t id) {
    if (sDLC* dlc = sDLC::getInstance()) dlc->close(id);
}
uint32_t dlcReadBackground(int32_t id, void* dst, uint32_t count) {
    sDLC* dlc = sDLC::getInstance();
    return dlc ? dlc->read(id, dst, count, true) : 0;
}
void dlcWait(int32_t id) {
    if (sDLC* dlc = sDLC::getInstance()) dlc->wait(id);
}

char dlcLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/// True when `name` occurs in `path`, letters A to Z without case.
bool dlcContains(const char* path, const char* name) {
    const size_t nameLength = std::strlen(name);
    if (nameLength == 0) return false;
    for (const char* p = path; *p; ++p) {
        size_t i = 0;
        while (i < nameLength && p[i] && dlcLower(p[i]) == dlcLower(name[i])) ++i;
        if (i == nameLength) return true;
    }
    return false;
}

constexpr uint32_t dlcMakeId(uint32_t package, uint32_t slot, uint32_t entry) {
    return (package << 24) | (slot << 16) | entry;
}

} // namespace

sDLC::sDLC() {
    mHandles.mAutoDelete = true;
    mPackages.mAutoDelete = true;
    spInstance = this;
    zrSetFilePackageHooks(ZrFilePackageHooks{&dlcIsPackagePath, &dlcOpen, &dlcSize, &dlcRead, &dlcSeek, &dlcClose,
                                             &dlcReadBackground, &dlcWait});
}

sDLC::~sDLC() {
    zrSetFilePackageHooks(ZrFilePackageHooks{});
    clear();
    if (spInstance == this) spInstance = nullptr;
}

bool sDLC::addPackage(ZrStream* stream, const Entry* entries, uint32_t entryNum, uint32_t endOffset) {
    if (!stream || (entryNum && !entries)) {
        ZrLog::print("sDLC: a package needs a stream and its entries\n");
        return false;
    }
    if (entryNum > ENTRY_MAX) {
        ZrLog::print("sDLC: a package of %u entries is refused (at most %u)\n", entryNum, ENTRY_MAX);
        return false;
    }
    size_t nameBytes = 0;
    for (uint32_t i = 0; i < entryNum; ++i) {
        const Entry& e = entries[i];
        const uint32_t next = i + 1 < entryNum ? entries[i + 1].mOffset : endOffset;
        if (!e.mpName || !e.mpName[0] || next < e.mOffset) {
            ZrLog::print("sDLC: entry %u of a package has no name or lies past the next one\n", i);
            return false;
        }
        nameBytes += std::strlen(e.mpName) + 1;
    }
    if (nameBytes > 0xFFFFFFFFu) return false;

    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mPackages.mLength >= PACKAGE_MAX) {
        ZrLog::print("sDLC: more than %u packages are refused\n", PACKAGE_MAX);
        return false;
    }
    auto* package = new Package;
    if (!package) return false;
    package->mpStream = stream;
    package->mEndOffset = endOffset;
    package->mItemNum = entryNum;
    package->mpItems = new (std::nothrow) Package::Item[entryNum ? entryNum : 1];
    package->mpNames = new (std::nothrow) char[nameBytes ? nameBytes : 1];
    if (!package->mpItems || !package->mpNames) {
        delete package;
        return false;
    }
    uint32_t at = 0;
    for (uint32_t i = 0; i < entryNum; ++i) {
        const size_t length = std::strlen(entries[i].mpName) + 1;
        std::memcpy(package->mpNames + at, entries[i].mpName, length);
        package->mpItems[i] = Package::Item{entries[i].mValue, at, entries[i].mOffset};
        at += static_cast<uint32_t>(length);
    }
    if (!mPackages.append(package)) {
        delete package;
        return false;
    }
    return true;
}

bool sDLC::isReplaced(char*, const char*, const char*) { return false; }

void sDLC::move() {}

void sDLC::clear() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mHandles.clear(true);
    mPackages.clear(true);
}

bool sDLC::isPackagePath(const char* path) const {
    if (!path) return false;
    for (uint32_t p = 0; p < mPackages.mLength; ++p) {
        const auto* package = static_cast<const Package*>(mPackages.mpArray[p]);
        for (uint32_t e = 0; e < package->mItemNum; ++e)
            if (dlcContains(path, package->getName(e))) return true;
    }
    return false;
}

int32_t sDLC::open(const char* path) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    auto* handle = new Handle;
    if (!handle) return -1;
    if (!mHandles.append(handle)) {
        delete handle;
        return -1;
    }
    if (!path) return -1;
    for (uint32_t p = 0; p < mPackages.mLength; ++p) {
        const auto* package = static_cast<const Package*>(mPackages.mpArray[p]);
        for (uint32_t e = 0; e < package->mItemNum; ++e) {
            if (!dlcContains(path, package->getName(e))) continue;
            // The lowest slot no open handle of this entry uses.
            bool used[SLOT_MAX] = {};
            for (uint32_t h = 0; h < mHandles.mLength; ++h) {
                const int32_t id = static_cast<const Handle*>(mHandles.mpArray[h])->mId;
                if (id < 0) continue;
                const uint32_t u = static_cast<uint32_t>(id);
                if ((u >> 24) == p && (u & 0xFFFFu) == e && ((u >> 16) & 0xFFu) < SLOT_MAX) used[(u >> 16) & 0xFFu] = true;
            }
            uint32_t slot = 0;
            while (slot < SLOT_MAX && used[slot]) ++slot;
            if (slot == SLOT_MAX) {
                ZrLog::print("sDLC: \"%s\" is open %u times already\n", path, SLOT_MAX);
                mHandles.remove(handle);
                return -1;
            }
            handle->mId = static_cast<int32_t>(dlcMakeId(p, slot, e));
            handle->mPosition = 0;
            return handle->mId;
        }
    }
    // Nothing matched: the unresolved record goes again, so a refused open leaves nothing behind.
    mHandles.remove(handle);
    return -1;
}

bool sDLC::resolve(int32_t id, Package** package, uint32_t* entry) const {
    if (id < 0) return false;
    const uint32_t u = static_cast<uint32_t>(id);
    const uint32_t p = u >> 24;
    const uint32_t e = u & 0xFFFFu;
    if (p >= mPackages.mLength) return false;
    auto* found = static_cast<Package*>(mPackages.mpArray[p]);
    if (e >= found->mItemNum) return false;
    *package = found;
    *entry = e;
    return true;
}

sDLC::Handle* sDLC::findHandle(int32_t id) const {
    if (id < 0) return nullptr;
    for (uint32_t h = 0; h < mHandles.mLength; ++h) {
        auto* handle = static_cast<Handle*>(mHandles.mpArray[h]);
        if (handle->mId == id) return handle;
    }
    return nullptr;
}

uint32_t sDLC::getSize(int32_t id) const {
    Package* package = nullptr;
    uint32_t entry = 0;
    return resolve(id, &package, &entry) ? package->getSize(entry) : 0;
}

uint32_t sDLC::read(int32_t id, void* dst, uint32_t count, bool background) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    Package* package = nullptr;
    uint32_t entry = 0;
    Handle* handle = findHandle(id);
    if (!handle || !dst || !resolve(id, &package, &entry)) return 0;
    const uint32_t size = package->getSize(entry);
    // The transfer stops at the entry's end: the bytes after it belong to the next entry.
    const uint32_t rest = handle->mPosition < size ? size - handle->mPosition : 0;
    if (count > rest) count = rest;
    if (count == 0) return 0;
    ZrStream* stream = package->mpStream;
    (void)stream->seek(package->mpItems[entry].mOffset + handle->mPosition, ZrStream::ORIGIN_BEGIN);
    const uint32_t done = background ? stream->readAsync(dst, count) : stream->read(dst, count);
    {
        std::lock_guard<std::recursive_mutex> again(mLock);
        const uint32_t position = handle->mPosition + done;
        handle->mPosition = position < size ? position : size;
    }
    return done;
}

uint32_t sDLC::seek(int32_t id, uint32_t offset, uint32_t origin) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    Package* package = nullptr;
    uint32_t entry = 0;
    Handle* handle = findHandle(id);
    if (!handle || !resolve(id, &package, &entry)) return 0;
    const uint32_t size = package->getSize(entry);
    switch (origin) {
    case 1:
        handle->mPosition = offset < size ? offset : size;
        break;
    case 2: {
        // The offset is a signed step in an unsigned word; the result stays inside the entry.
        const int64_t position = static_cast<int64_t>(handle->mPosition) + static_cast<int32_t>(offset);
        handle->mPosition = position < 0 ? 0 : (position > size ? size : static_cast<uint32_t>(position));
        break;
    }
    case 3:
        handle->mPosition = offset < size ? size - offset : 0;
        break;
    default:
        break;
    }
    return handle->mPosition;
}

void sDLC::close(int32_t id) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (Handle* handle = findHandle(id)) mHandles.remove(handle);
}

void sDLC::wait(int32_t id) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    Package* package = nullptr;
    uint32_t entry = 0;
    if (resolve(id, &package, &entry)) package->mpStream->wait();
}
