#pragma once
// The event hit areas of one room ("scr\stNNN\etc\stNNN", extension "evh"):
// the hit areas (`cEventHitData`, vertical prisms over four-cornered floor
// outlines) and the entrance points (`cEventPosData`), each reached through a
// table of bytes that gives a record's 1-based number for an entry number.
//
// The room's `cEventHit` keeps a reference and reads the arrays in place.
// Every lookup is bounded: an entry number past a table, a table value 0 or a
// value past its record array names no record. The file is the object
// serialiser's binary form (tag 3) of the property lists below, so its
// counts and sizes are checked by the serialiser before anything is read.

#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"
#include "engine/io/cResource.h"

#include <cstdint>
#include <memory>

/// One hit area. Property names are the file's field names.
class cEventHitData : public ZrObject {
    ZR_DTI_DECLARE(cEventHitData)

    void createProperty(ZrPropertyList* list) override;

    uint32_t Shape = 1;
    float PosY = 0.0f;
    float Height = 0.0f;
    ZrVector3 Pos0, Pos1, Pos2, Pos3; ///< outline corners in order; x and z used by the area test
    uint32_t Cond = 0;
    float CondAngY = 0.0f;
    float CondRangeAngY = 120.0f;
    ZrVector3 CondCenter;
    uint32_t Exec = 0;
    ZrVector3 ExecPlPos;
    float ExecPlAng = 0.0f; ///< degrees
    float ExecCmrAng = 0.0f;
};

/// One entrance point without an area.
class cEventPosData : public ZrObject {
    ZR_DTI_DECLARE(cEventPosData)

    void createProperty(ZrPropertyList* list) override;

    ZrVector3 PlPos;
    float PlAng = 0.0f; ///< degrees
    float CmrAng = 0.0f;
};

class rEventHit : public cResource {
    ZR_DTI_DECLARE(rEventHit)

    rEventHit();
    ~rEventHit() override;

    static constexpr uint16_t DATA_VERSION = 3;

    void createProperty(ZrPropertyList* list) override;
    const char* getExtension() override { return "evh"; }
    /// Reads the file into this resource; false (the arrays left as the broken file left
    /// them, every lookup still bounded) when the serialiser refuses it.
    bool load(ZrStream* stream) override;
    /// Writes the resource in the same form (the tools' and tests' writer).
    bool save(ZrStream* stream) override;
    /// Frees both tables and both record arrays; every count 0.
    void clear() override;

    /// New tables and record arrays of these lengths (tables zeroed, records at their
    /// defaults); false, the array left empty, when an allocation fails or a length is negative.
    bool resizeTable(int32_t n);
    bool resizeDataList(int32_t n);
    bool resizePosTable(int32_t n);
    bool resizePosList(int32_t n);

    /// Hit record of entry `n` through the table; null for none.
    [[nodiscard]] cEventHitData* getHitData(int32_t n) const;
    /// Position record of entry `n` through the position table; null for none.
    [[nodiscard]] cEventPosData* getPosData(int32_t n) const;

    uint8_t* mpTable = nullptr;
    int32_t mTableNum = 0;
    cEventHitData* mpDataList = nullptr;
    int32_t mDataNum = 0;
    uint8_t* mpPosTable = nullptr;
    int32_t mPosTblNum = 0;
    cEventPosData* mpPosList = nullptr;
    int32_t mPosDataNum = 0;
};
