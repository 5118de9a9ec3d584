#include "game/data/rStreamScheduler.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrSerializer.h"

#include <new>

ZR_DTI_DEFINE(cSchedulerPath, ZrObject, 0)
ZR_DTI_DEFINE(rStreamScheduler, cResource, 0)

namespace {

using P = ZrProperty;

rStreamScheduler* streamOwner(void* owner) { return static_cast<rStreamScheduler*>(owner); }

ZrObject* streamGetPath(void* o, uint32_t i) {
    return i > INT32_MAX ? nullptr : streamOwner(o)->getTablePath(static_cast<int32_t>(i));
}
void streamSetPath(void* o, ZrObject* v, uint32_t i) {
    if (i > INT32_MAX) return;
    if (v && !v->isKindOf(&cSchedulerPath::DTI)) return;
    streamOwner(o)->setTablePath(static_cast<const cSchedulerPath*>(v), static_cast<int32_t>(i));
}
uint32_t streamTableCount(void* o) { return static_cast<uint32_t>(streamOwner(o)->getTableNum()); }
void streamTableResize(void* o, uint32_t n) {
    // A count the table cannot take leaves no table rather than a count without one.
    if (!streamOwner(o)->resizeTable(n > INT32_MAX ? -1 : static_cast<int32_t>(n))) streamOwner(o)->clearTable();
}
// The count is written from the table's length and never read back from a file.
uint32_t streamGetNum(void* o) { return static_cast<uint32_t>(streamOwner(o)->getTableNum()); }
void streamIgnoreNum(void*, uint32_t) {}

} // namespace

void cSchedulerPath::createProperty(ZrPropertyList* list) {
    list->addField("mSdlPath", P::TYPE_STRING, 0, this, &mSdlPath);
}

rStreamScheduler::rStreamScheduler() { mAttr = ATTR_NATIVE; }

rStreamScheduler::~rStreamScheduler() { clearTable(); }

void rStreamScheduler::createProperty(ZrPropertyList* list) {
    list->addField("cResource", P::TYPE_GROUP, P::ATTR_NOSTORE, this, nullptr);
    cResource::createProperty(list);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mBaseScheduler", P::TYPE_CLASS, P::ATTR_HEADER, this, &mBaseScheduler);
    list->addField("mSoundScheduler", P::TYPE_CLASS, P::ATTR_HEADER, this, &mSoundScheduler);
    list->addField("Language Scheduler List", P::TYPE_GROUP, P::ATTR_NOSTORE, this, nullptr);
    list->addField("mLanguageJapanese", P::TYPE_CLASS, P::ATTR_HEADER, this, &mLanguageJapanese);
    list->addField("mLanguageEnglish", P::TYPE_CLASS, P::ATTR_HEADER, this, &mLanguageEnglish);
    list->addField("mLanguageFrench", P::TYPE_CLASS, P::ATTR_HEADER, this, &mLanguageFrench);
    list->addField("mLanguageGermany", P::TYPE_CLASS, P::ATTR_HEADER, this, &mLanguageGermany);
    list->addField("mLanguageItalian", P::TYPE_CLASS, P::ATTR_HEADER, this, &mLanguageItalian);
    list->addField("mLanguageSpanish", P::TYPE_CLASS, P::ATTR_HEADER, this, &mLanguageSpanish);
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
    list->addAccessor("mSchedulerTableNum", P::TYPE_S32, P::ATTR_READONLY, this, &streamGetNum, &streamIgnoreNum);
    list->addField("Stream Scheduler List", P::TYPE_GROUP, P::ATTR_NOSTORE | P::ATTR_HEADER, this, nullptr);
    if (ZrProperty* e = list->addAccessor("mppSchedulerTable", P::TYPE_CLASSREF,
                                          P::ATTR_ARRAY | P::ATTR_SELECT | P::ATTR_SELECT_ALWAYS, this, &streamGetPath,
                                          &streamSetPath)) {
        e->mpCountFunction = P::fn(&streamTableCount);
        e->mpResize = P::fn(&streamTableResize);
        e->mpClass = &cSchedulerPath::DTI;
    }
    list->addField("", P::TYPE_GROUPEND, P::ATTR_NOSTORE, this, nullptr);
}

bool rStreamScheduler::load(ZrStream* stream) {
    clear();
    ZrSerializer serializer;
    serializer.setObjectMax(65536);
    if (serializer.loadBinary(stream, DATA_VERSION, this) == this) return true;
    ZrLog::print("rStreamScheduler: %s is not a stream scheduler list\n", getPath());
    return false;
}

bool rStreamScheduler::save(ZrStream*) { return false; }

void rStreamScheduler::clear() { clearTable(); }

bool rStreamScheduler::write(ZrStream* stream) {
    ZrSerializer serializer;
    serializer.setObjectMax(65536);
    return serializer.saveBinary(stream, DATA_VERSION, this, 0, nullptr);
}

bool rStreamScheduler::resizeTable(int32_t n) {
    if (n < 0) return false;
    cSchedulerPath** table = nullptr;
    if (n > 0) {
        table = new (std::nothrow) cSchedulerPath*[static_cast<size_t>(n)]();
        if (!table) return false;
    }
    // The existing objects in order, empty places skipped; the rest deleted.
    int32_t used = 0;
    for (int32_t i = 0; i < mSchedulerTableNum; ++i) {
        cSchedulerPath* p = mppSchedulerTable[i];
        if (!p) continue;
        if (used < n)
            table[used++] = p;
        else
            delete p;
    }
    // A path object that cannot be made leaves its place empty.
    for (int32_t i = used; i < n; ++i) table[i] = new cSchedulerPath();
    delete[] mppSchedulerTable;
    mppSchedulerTable = table;
    mSchedulerTableNum = n;
    return true;
}

void rStreamScheduler::clearTable() {
    for (int32_t i = 0; i < mSchedulerTableNum; ++i) delete mppSchedulerTable[i];
    delete[] mppSchedulerTable;
    mppSchedulerTable = nullptr;
    mSchedulerTableNum = 0;
}

bool rStreamScheduler::copyFrom(const rStreamScheduler& source) {
    if (&source == this) return true;
    clearTable();
    mBaseScheduler.mSdlPath = source.mBaseScheduler.mSdlPath;
    mSoundScheduler.mSdlPath = source.mSoundScheduler.mSdlPath;
    mLanguageJapanese.mSdlPath = source.mLanguageJapanese.mSdlPath;
    mLanguageEnglish.mSdlPath = source.mLanguageEnglish.mSdlPath;
    mLanguageFrench.mSdlPath = source.mLanguageFrench.mSdlPath;
    mLanguageGermany.mSdlPath = source.mLanguageGermany.mSdlPath;
    mLanguageItalian.mSdlPath = source.mLanguageItalian.mSdlPath;
    mLanguageSpanish.mSdlPath = source.mLanguageSpanish.mSdlPath;
    for (int32_t i = 0; i < 3; ++i) mSpare[i].mSdlPath = source.mSpare[i].mSdlPath;
    if (source.mSchedulerTableNum <= 0) return true;
    mppSchedulerTable = new (std::nothrow) cSchedulerPath*[static_cast<size_t>(source.mSchedulerTableNum)]();
    if (!mppSchedulerTable) return true;
    mSchedulerTableNum = source.mSchedulerTableNum;
    for (int32_t i = 0; i < mSchedulerTableNum; ++i) {
        const cSchedulerPath* from = source.mppSchedulerTable[i];
        if (cSchedulerPath* p = new cSchedulerPath()) {
            if (from) p->mSdlPath = from->mSdlPath;
            mppSchedulerTable[i] = p;
        }
    }
    return true;
}

cSchedulerPath* rStreamScheduler::getTablePath(int32_t i) const {
    if (!mppSchedulerTable || i < 0 || i >= mSchedulerTableNum) return nullptr;
    return mppSchedulerTable[i];
}

void rStreamScheduler::setTablePath(const cSchedulerPath* source, int32_t i) {
    if (!mppSchedulerTable || i < 0 || i >= mSchedulerTableNum) return;
    cSchedulerPath*& place = mppSchedulerTable[i];
    if (!source) {
        delete place;
        place = nullptr;
        return;
    }
    if (source == place) return;
    if (!place) place = new cSchedulerPath();
    if (place) place->mSdlPath = source->mSdlPath;
}

const cSchedulerPath* rStreamScheduler::getLanguageScheduler(uint32_t language) const {
    switch (language) {
    case JAPANESE: return &mLanguageJapanese;
    case ENGLISH: return &mLanguageEnglish;
    case GERMAN: return &mLanguageGermany;
    case FRENCH: return &mLanguageFrench;
    case SPANISH: return &mLanguageSpanish;
    case ITALIAN: return &mLanguageItalian;
    default: return nullptr;
    }
}
