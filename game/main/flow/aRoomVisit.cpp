// aRoom: the room-visit record kept in the save data for the map screens.
#include "game/main/flow/aMissionClasses.h"
#include "game/main/flow/aRoom.h"
#include "game/main/save/sSave.h"

#include <cstdint>

namespace {

/// Which room word of the save a room's bit goes to.
enum class VisitWord : uint8_t { ROOMS, W100, W200, W300, W400, W500 };

/// One row of the visit table: rooms `first` to `last` set `groupBits` in the group word
/// (with `ownMissionOnly`, only while mission 19 is live) and, in `word`, bit `bit` (or
/// `bit + room - first` when `perRoom`) and `extraBit` when that is not negative.
struct VisitRow {
    int32_t first;
    int32_t last;
    uint32_t groupBits;
    VisitWord word;
    uint8_t bit;
    bool perRoom;
    int8_t extraBit;
    bool ownMissionOnly = false;
};

constexpr uint32_t groupBit(uint32_t n) { return 1u << n; }

constexpr VisitRow kVisitRows[] = {
    {0, 13, groupBit(0), VisitWord::ROOMS, 0, true, -1},
    {100, 100, groupBit(1), VisitWord::W100, 0, false, -1},
    {105, 105, groupBit(1), VisitWord::W100, 1, false, -1},
    {200, 200, groupBit(5) | groupBit(6), VisitWord::W200, 1, false, 2},
    {201, 202, groupBit(5), VisitWord::W200, 3, true, -1},
    {203, 203, groupBit(5) | groupBit(6), VisitWord::W200, 5, false, -1},
    {204, 204, groupBit(5) | groupBit(6), VisitWord::W200, 6, false, -1},
    {205, 207, groupBit(6), VisitWord::W200, 7, true, -1},
    {209, 209, groupBit(5) | groupBit(6), VisitWord::W200, 10, false, -1},
    {210, 210, groupBit(6), VisitWord::W200, 11, false, -1},
    {211, 211, groupBit(4), VisitWord::W200, 12, false, -1},
    {212, 212, groupBit(4) | groupBit(3) | groupBit(2), VisitWord::W200, 13, false, -1},
    {213, 215, groupBit(2), VisitWord::W200, 14, true, -1},
    {216, 216, groupBit(3), VisitWord::W200, 17, false, -1},
    {217, 217, groupBit(3) | groupBit(2), VisitWord::W200, 18, false, -1},
    {300, 311, groupBit(7), VisitWord::W300, 0, true, -1},
    {400, 401, groupBit(8), VisitWord::W400, 0, true, -1},
    {402, 402, groupBit(9), VisitWord::W400, 2, false, -1},
    {403, 403, groupBit(10), VisitWord::W400, 3, false, -1},
    {404, 404, groupBit(11), VisitWord::W400, 4, false, -1},
    {405, 408, groupBit(12), VisitWord::W400, 5, true, -1},
    {409, 409, groupBit(12) | groupBit(13) | groupBit(14), VisitWord::W400, 9, false, -1},
    // Rooms 500 to 507 mark their map block only in mission 19, whose rooms they are;
    // other missions borrow some of them as arenas of other places.
    {500, 507, groupBit(15), VisitWord::W500, 0, true, -1, true},
    {510, 510, groupBit(15), VisitWord::W500, 8, false, -1},
    {512, 512, groupBit(15), VisitWord::W500, 9, false, -1},
};

void setVisitBit(sSave& save, VisitWord word, uint32_t bit) {
    switch (word) {
    case VisitWord::ROOMS: save.setVisitRooms(bit); break;
    case VisitWord::W100: save.setVisit100(bit); break;
    case VisitWord::W200: save.setVisit200(bit); break;
    case VisitWord::W300: save.setVisit300(bit); break;
    case VisitWord::W400: save.setVisit400(bit); break;
    case VisitWord::W500: save.setVisit500(bit); break;
    }
}

} // namespace

void aRoom::recordVisit() {
    sSave* save = sSave::getInstance();
    if (!save) return;
    const aMission* mission = aMission::getLiveMission();
    if (mission && mission->getDTI()->isKindOf(&aVigilspire::DTI)) return;
    for (const VisitRow& row : kVisitRows) {
        if (mNo < row.first || mNo > row.last) continue;
        const bool group = !row.ownMissionOnly || (mission && mission->getDTI()->isKindOf(&aMission19::DTI));
        for (uint32_t n = 0; group && n < 32; ++n)
            if (row.groupBits & groupBit(n)) save->setVisitGroup(n);
        setVisitBit(*save, row.word, row.bit + (row.perRoom ? uint32_t(mNo - row.first) : 0u));
        if (row.extraBit >= 0) setVisitBit(*save, row.word, uint32_t(row.extraBit));
        return;
    }
}
