#include "game/data/rEventHit.h"

#include "engine/core/ZrPropertyList.h"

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

rEventHit::rEventHit() = default;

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
