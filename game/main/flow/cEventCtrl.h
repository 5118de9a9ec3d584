#pragma once
// Room events: a queue of up to 16 events, each an object made by class name
// through the type records that runs once a frame until it reports it is done.
// The one event of the game, `cEventChgRoom`, writes a room-change request into
// the game area.
//
//   cEventCtrl::Slot* s = ctrl.add();       // copies the shared template
//   ctrl.update();                           // makes the event, then runs it
//
// A room owns at most one controller (`aRoom::mpEventCtrl`) and deletes it with
// its events when it is left. Game thread.

#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

class cEventHitData;

/// What an event is given; copies keep the two reserved triples of the destination,
/// zero the position's w and the last word.
struct cEventInfo {
    static constexpr uint32_t NAME_SIZE = 256;

    uint32_t mKind = 0;
    char mClassName[NAME_SIZE] = {};
    uint32_t mReserved0[3] = {};
    int32_t mParam = 0; ///< the room-change event's target room
    uint32_t mReserved1[3] = {};
    ZrVector4 mPos{0.0f, 0.0f, 0.0f, 0.0f}; ///< the room-change event's player start
    float mValue[3] = {};
    uint32_t mLast = 0;

    cEventInfo() = default;
    cEventInfo(const cEventInfo& other) { *this = other; }
    cEventInfo& operator=(const cEventInfo& other);
};

/// The base of the events: `execute` answers true to run again next frame.
class cEvent : public ZrObject {
    ZR_DTI_DECLARE(cEvent)

    void createProperty(ZrPropertyList* list) override;
    virtual bool execute() = 0;

    cEventInfo* mpInfo = nullptr; ///< the record in the controller's slot
};

/// Writes a room change to the information's room and player start; done in one frame.
class cEventChgRoom : public cEvent {
    ZR_DTI_DECLARE(cEventChgRoom)

    bool execute() override;
};

class cEventCtrl : public ZrObject {
    ZR_DTI_DECLARE(cEventCtrl)

    static constexpr uint32_t SLOT_NUM = 16;
    static constexpr int32_t ID_LAST = 100000;

    struct Slot {
        int32_t mId = -1; ///< -1: free
        cEvent* mpEvent = nullptr; ///< owned; made by the next update
        uint32_t mReserved[2] = {};
        cEventInfo mInfo;
    };

    ~cEventCtrl() override;

    /// Copies the shared template into the first free slot and gives it the next id; null
    /// when every slot is taken.
    Slot* add();
    /// Makes the events of new slots, then runs every event once; a finished one is deleted
    /// and its slot freed.
    void update();
    /// Makes the event of every used slot that has none, by its class name; a name of no
    /// record, of an abstract one or of a class that is no event leaves the slot without.
    void restoreEvents();
    /// Runs one slot as `update` does; a slot without event stays used.
    void runSlot(Slot* slot);
    /// Deletes the slot's event and frees it.
    void removeSlot(Slot* slot);

    /// The template `add` copies (shared by every controller).
    static cEventInfo& getTemplate();
    /// A room change to the hit record's entrance position, queued on the live room's
    /// controller when it has one; the template's room stays what it was.
    static Slot* addRoomChange(const cEventHitData& record);

    Slot mSlot[SLOT_NUM];
    int32_t mNextId = 0;
};
