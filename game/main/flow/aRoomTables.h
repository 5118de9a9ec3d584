#pragma once
// The constant tables of the room classes, by room number: the name table that
// script actions address by a one-byte index, the load script, and the event and
// script-player scripts of the rooms that have their own. Program data, never
// written; the room classes hand them out through aRoom's table operations.

#include <cstdint>

struct aRoomTable {
    int32_t mNo;                 ///< the room number
    const char* const* mpNames;  ///< the name table; null without one
    uint32_t mNameNum;           ///< its entries
    const uint8_t* mpLoad;       ///< the load script, or null
    const uint8_t* mpEvent;      ///< the event script, or null (the end byte alone)
    const uint8_t* mpPlayer;     ///< the script-player script, or null
};

/// The tables of room `no`, or null when the room has none.
const aRoomTable* findRoomTable(int32_t no);
