#include "game/data/rEventHit.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrSerializer.h"

#include <new>

ZR_DTI_DEFINE(cEventHitData, ZrObject, 0)
ZR_DTI_DEFINE(cEventPosData, ZrObject, 0)
ZR_DTI_DEFINE(rEventHit, cResource, 0)

void cEventHitData::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    list->addField("Shape", P::TYPE_U32, 0, this, &Shape);
    list->addField("PosY", P::TYPE_F32, 0, this, &PosY);
    list->addField("Height", P::TYPE_F32, 0, this, &Height);
    list->addField("Pos0", P::TYPE_VECTOR3, 0, this, &Pos0);
    list->addField("Pos1", P::TYPE_VECTOR3, 0, this, &Pos1);
    list->addField("Pos2", P::TYPE_VECTOR3, 0, this, &Pos2);
    list->addField("Pos3", P::TYPE_VECTOR3, 0, this, &Pos3);
    list->addField("Cond", P::TYPE_U32, 0, this, &Cond);
    list->addField("CondAngY", P::TYPE_F32, 0, this, &CondAngY);
    list->addField("CondRangeAngY", P::TYPE_F32, 0, this, &CondRangeAngY);
    list->addField("CondCenter", P::TYPE_VECTOR3, 0, this, &CondCenter);
    list->addField("Exec", P::TYPE_U32, 0, this, &Exec);
    list->addField("ExecPlPos", P::TYPE_VECTOR3, 0, this, &ExecPlPos);
    list->addField("ExecPlAng", P::TYPE_F32, 0, this, &ExecPlAng);
    list->addField("ExecCmrAng", P::TYPE_F32, 0, this, &ExecCmrAng);
}

void cEventPosData::createProperty(ZrPropertyList* list) {
    using P = ZrProperty;
    list->addField("PlPos", P::TYPE_VECTOR3, 0, this, &PlPos);
    list->addField("PlAng", P::TYPE_F32, 0, this, &PlAng);
    list->addField("CmrAng", P::TYPE_F32, 0, this, &CmrAng);
}

rEventHit::rEventHit() { mAttr = ATTR_NATIVE; }

rEventHit::~rEventHit() { clear(); }

void rEventHit::clear() {
    delete[] mpTable;
    delete[] mpPosTable;
    delete[] mpDataList;
    delete[] mpPosList;
    mpTable = mpPosTable = nullptr;
    mpDataList = nullptr;
    mpPosList = nullptr;
    mTableNum = mDataNum = mPosTblNum = mPosDataNum = 0;
}

namespace {
template <class T>
bool eventHitResize(T*& array, int32_t& count, int32_t n) {
    delete[] array;
    array = nullptr;
    count = 0;
    if (n < 0) return false;
    if (n == 0) return true;
    array = new (std::nothrow) T[static_cast<size_t>(n)]();
    if (!array) return false;
    count = n;
    return true;
}

/// Record of entry `n`: the table's 1-based value, bounded by both lengths.
template <class T>
T* eventHitLookup(const uint8_t* table, int32_t tableNum, T* records, int32_t recordNum, int32_t n) {
    if (!table || !records || n < 0 || n >= tableNum) return nullptr;
    const int32_t index = table[n];
    if (index == 0 || index > recordNum) return nullptr;
    return &records[index - 1];
}
} // namespace

bool rEventHit::resizeTable(int32_t n) { return eventHitResize(mpTable, mTableNum, n); }
bool rEventHit::resizeDataList(int32_t n) { return eventHitResize(mpDataList, mDataNum, n); }
bool rEventHit::resizePosTable(int32_t n) { return eventHitResize(mpPosTable, mPosTblNum, n); }
bool rEventHit::resizePosList(int32_t n) { return eventHitResize(mpPosList, mPosDataNum, n); }

cEventHitData* rEventHit::getHitData(int32_t n) const {
    return eventHitLookup(mpTable, mTableNum, mpDataList, mDataNum, n);
}

cEventPosData* rEventHit::getPosData(int32_t n) const {
    return eventHitLookup(mpPosTable, mPosTblNum, mpPosList, mPosDataNum, n);
}

// --- the file: property lists with array accessors ---------------------------------------

namespace {

rEventHit* eventHitOwner(void* owner) { return static_cast<rEventHit*>(owner); }

uint8_t eventHitGetTable(void* o, uint32_t i) {
    const rEventHit* r = eventHitOwner(o);
    return r->mpTable && i < static_cast<uint32_t>(r->mTableNum) ? r->mpTable[i] : 0;
}
void eventHitSetTable(void* o, uint8_t v, uint32_t i) {
    rEventHit* r = eventHitOwner(o);
    if (r->mpTable && i < static_cast<uint32_t>(r->mTableNum)) r->mpTable[i] = v;
}
uint32_t eventHitTableCount(void* o) { return static_cast<uint32_t>(eventHitOwner(o)->mTableNum); }
void eventHitTableResize(void* o, uint32_t n) {
    if (!eventHitOwner(o)->resizeTable(n > INT32_MAX ? -1 : static_cast<int32_t>(n))) eventHitOwner(o)->resizeTable(0);
}

uint8_t eventHitGetPosTable(void* o, uint32_t i) {
    const rEventHit* r = eventHitOwner(o);
    return r->mpPosTable && i < static_cast<uint32_t>(r->mPosTblNum) ? r->mpPosTable[i] : 0;
}
void eventHitSetPosTable(void* o, uint8_t v, uint32_t i) {
    rEventHit* r = eventHitOwner(o);
    if (r->mpPosTable && i < static_cast<uint32_t>(r->mPosTblNum)) r->mpPosTable[i] = v;
}
uint32_t eventHitPosTableCount(void* o) { return static_cast<uint32_t>(eventHitOwner(o)->mPosTblNum); }
void eventHitPosTableResize(void* o, uint32_t n) {
    if (!eventHitOwner(o)->resizePosTable(n > INT32_MAX ? -1 : static_cast<int32_t>(n)))
        eventHitOwner(o)->resizePosTable(0);
}

ZrObject* eventHitGetData(void* o, uint32_t i) {
    const rEventHit* r = eventHitOwner(o);
    return r->mpDataList && i < static_cast<uint32_t>(r->mDataNum) ? &r->mpDataList[i] : nullptr;
}
void eventHitSetData(void* o, ZrObject* v, uint32_t i) {
    rEventHit* r = eventHitOwner(o);
    if (v && v->isKindOf(&cEventHitData::DTI) && r->mpDataList && i < static_cast<uint32_t>(r->mDataNum))
        r->mpDataList[i] = *static_cast<cEventHitData*>(v);
}
uint32_t eventHitDataCount(void* o) { return static_cast<uint32_t>(eventHitOwner(o)->mDataNum); }
void eventHitDataResize(void* o, uint32_t n) {
    if (!eventHitOwner(o)->resizeDataList(n > INT32_MAX ? -1 : static_cast<int32_t>(n)))
        eventHitOwner(o)->resizeDataList(0);
}

ZrObject* eventHitGetPos(void* o, uint32_t i) {
    const rEventHit* r = eventHitOwner(o);
    return r->mpPosList && i < static_cast<uint32_t>(r->mPosDataNum) ? &r->mpPosList[i] : nullptr;
}
void eventHitSetPos(void* o, ZrObject* v, uint32_t i) {
    rEventHit* r = eventHitOwner(o);
    if (v && v->isKindOf(&cEventPosData::DTI) && r->mpPosList && i < static_cast<uint32_t>(r->mPosDataNum))
        r->mpPosList[i] = *static_cast<cEventPosData*>(v);
}
uint32_t eventHitPosCount(void* o) { return static_cast<uint32_t>(eventHitOwner(o)->mPosDataNum); }
void eventHitPosResize(void* o, uint32_t n) {
    if (!eventHitOwner(o)->resizePosList(n > INT32_MAX ? -1 : static_cast<int32_t>(n)))
        eventHitOwner(o)->resizePosList(0);
}

// The count members are written from the arrays' own lengths; a stored count is not
// taken, so a count that disagrees with its array never reaches a lookup.
void eventHitIgnoreNum(void*, uint32_t) {}

} // namespace

void rEventHit::createProperty(ZrPropertyList* list) {
    cResource::createProperty(list);
    using P = ZrProperty;
    constexpr uint16_t kArray = P::ATTR_ARRAY | P::ATTR_SELECT | P::ATTR_SELECT_ALWAYS;
    auto array = [&](const char* name, uint16_t type, auto get, auto set, auto count, auto resize) {
        if (ZrProperty* e = list->addAccessor(name, type, kArray, this, get, set)) {
            e->mpCountFunction = P::fn(count);
            e->mpResize = P::fn(resize);
            if (type == P::TYPE_CLASS) e->mpClass = nullptr;
        }
    };
    array("mpTable", P::TYPE_U8, &eventHitGetTable, &eventHitSetTable, &eventHitTableCount, &eventHitTableResize);
    list->addAccessor("mTableNum", P::TYPE_S32, 0, this, +[](void* o) { return static_cast<uint32_t>(eventHitOwner(o)->mTableNum); },
                      &eventHitIgnoreNum);
    array("mpDataList", P::TYPE_CLASS, &eventHitGetData, &eventHitSetData, &eventHitDataCount, &eventHitDataResize);
    list->addAccessor("mDataNum", P::TYPE_S32, 0, this, +[](void* o) { return static_cast<uint32_t>(eventHitOwner(o)->mDataNum); },
                      &eventHitIgnoreNum);
    array("mpPosTable", P::TYPE_U8, &eventHitGetPosTable, &eventHitSetPosTable, &eventHitPosTableCount,
          &eventHitPosTableResize);
    list->addAccessor("mPosTblNum", P::TYPE_S32, 0, this, +[](void* o) { return static_cast<uint32_t>(eventHitOwner(o)->mPosTblNum); },
                      &eventHitIgnoreNum);
    array("mpPosList", P::TYPE_CLASS, &eventHitGetPos, &eventHitSetPos, &eventHitPosCount, &eventHitPosResize);
    list->addAccessor("mPosDataNum", P::TYPE_S32, 0, this, +[](void* o) { return static_cast<uint32_t>(eventHitOwner(o)->mPosDataNum); },
                      &eventHitIgnoreNum);
}

bool rEventHit::load(ZrStream* stream) {
    clear();
    ZrSerializer serializer;
    serializer.setObjectMax(65536);
    if (serializer.loadBinary(stream, DATA_VERSION, this) == this) return true;
    ZrLog::print("rEventHit: %s is not an event hit file\n", getPath());
    return false;
}

bool rEventHit::save(ZrStream* stream) {
    ZrSerializer serializer;
    serializer.setObjectMax(65536);
    return serializer.saveBinary(stream, DATA_VERSION, this, 0, nullptr);
}
