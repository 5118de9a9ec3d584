#include "engine/io/cResource.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrFileStream.h"
#include "engine/io/sResource.h"

#include <cstring>

ZR_DTI_DEFINE_ABSTRACT(cResource, ZrObject, 0)

cResource::cResource() = default;

cResource::~cResource() { mMagic = 0; }

void cResource::setPath(const char* path) {
    if (!path) path = "";
    std::strncpy(mPath, path, PATH_SIZE - 1);
    mPath[PATH_SIZE - 1] = '\0';
}

void cResource::setState(uint32_t state) {
    uint32_t w = mStateWord.load(std::memory_order_relaxed);
    while (!mStateWord.compare_exchange_weak(w, (w & ~0xFFu) | (state & 0xFF))) {
    }
}

void cResource::setQuality(uint32_t quality) {
    uint32_t w = mStateWord.load(std::memory_order_relaxed);
    while (!mStateWord.compare_exchange_weak(w, (w & ~0x700u) | ((quality & 7) << 8))) {
    }
}

void cResource::setTag(uint32_t tag) {
    uint32_t w = mStateWord.load(std::memory_order_relaxed);
    while (!mStateWord.compare_exchange_weak(w, (w & 0x7FFu) | (tag << 11))) {
    }
}

namespace {
using P = ZrProperty;

const char* getPathText(void* owner) { return static_cast<cResource*>(owner)->mPath; }
uint32_t getTagValue(void* owner) { return static_cast<cResource*>(owner)->getTag(); }
void setTagValue(void* owner, uint32_t v) { static_cast<cResource*>(owner)->setTag(v); }
uint32_t getStateValue(void* owner) { return static_cast<cResource*>(owner)->getState(); }
void setStateValue(void* owner, uint32_t v) { static_cast<cResource*>(owner)->setState(v); }
uint32_t getQualityValue(void* owner) { return static_cast<cResource*>(owner)->getQuality(); }
void setQualityValue(void* owner, uint32_t v) { static_cast<cResource*>(owner)->setQuality(v); }

} // namespace

void cResource::addAccessor(ZrPropertyList* list, const char* name, uint16_t type, uint16_t attr, void* owner,
                            ZrProperty::Function getter, ZrProperty::Function setter, ZrProperty::Function count) {
    ZrProperty e;
    e.mName = name;
    e.mType = type;
    e.mAttr = static_cast<uint16_t>(attr | P::ATTR_ACCESSOR);
    e.mpOwner = owner;
    e.mpGetter = getter;
    e.mpSetter = setter;
    e.mpCountFunction = count;
    list->addCopy(e);
}

void cResource::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    addAccessor(list, "mPath", P::TYPE_CSTRING, P::ATTR_NOSTORE, this, P::fn(&getPathText));
    list->addField("Desc", P::TYPE_GROUP, P::ATTR_HEADER | P::ATTR_NOSTORE, this, nullptr);
    list->addField("mID", P::TYPE_U64, P::ATTR_NOSTORE, this, &mID);
    list->addField("mRefCount", P::TYPE_S32, P::ATTR_NOSTORE, this, &mRefCount);
    list->addField("mSize", P::TYPE_U32, P::ATTR_NOSTORE, this, &mSize);
    list->addField("mAttr", P::TYPE_U32, P::ATTR_NOSTORE, this, &mAttr);
    addAccessor(list, "mTag", P::TYPE_U32, P::ATTR_NOSTORE, this, P::fn(&getTagValue), P::fn(&setTagValue));
    addAccessor(list, "mState", P::TYPE_U32, P::ATTR_NOSTORE, this, P::fn(&getStateValue), P::fn(&setStateValue));
    addAccessor(list, "mQuality", P::TYPE_U32, 0, this, P::fn(&getQualityValue), P::fn(&setQualityValue));
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

int64_t cResource::getFileTime(const char* path) {
    ZrFile::FileInfo info;
    if (!path || !info.find(path)) return 0;
    const int64_t t = (mAttr & ATTR_NATIVE) ? info.mCreation : info.mLastWrite;
    info.close();
    return t;
}

void cResource::addRef() {
    if (sResource* system = sResource::getInstance()) system->addRef(this);
}

void cResource::release(cResource* resource) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(resource);
    if (!resource || address == 0xcdcdcdcdu || address == 0xcdcdcdcdcdcdcdcdull) {
        ZrLog::print("Invalid resource address.\n");
        // Nothing can be forwarded through a pointer that does not reach an object.
        return;
    }
    if ((resource->mMagic & 0xFFFF) != MAGIC) ZrLog::print("Invalid resource magic.\n");
    if (sResource* system = sResource::getInstance()) system->release(resource);
}

bool cResource::saveFile(const char* path) {
    if (!(mAttr & ATTR_SAVABLE)) return false;
    char target[261];
    if (path) {
        std::strncpy(target, path, sizeof(target) - 1);
        target[sizeof(target) - 1] = '\0';
    } else if (sResource* system = sResource::getInstance()) {
        system->getFilePath(target, this);
    } else {
        target[0] = '\0';
    }
    ZrFile file(target, ZrFile::MODE_WRITE);
    ZrFileStream stream(&file);
    if (stream.isWritable() && save(&stream)) {
        removeState(STATE_MODIFIED);
        stream.close();
        return true;
    }
    stream.close();
    ZrLog::print("Save failed. %s\n", target);
    return false;
}

void cResource::printMagicError() {
    ZrLog::print("マジックが一致しません。 %s %s.%s\n", getDTI()->getName(), mPath, getExtension());
}

void cResource::printVersionError() {
    ZrLog::print("バージョンが一致しません。 %s %s.%s\n", getDTI()->getName(), mPath, getExtension());
}
