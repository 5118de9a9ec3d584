#pragma once
// The per-room area classes that other classes derive from (the benchmark
// rooms); every other room class is declared where it is defined
// (aRoomClasses.cpp). All share one shape: the room number, its stage, the
// name "Room" and the digits, and the tables of its number.

#include "game/main/flow/aRoom.h"

#include <cstdint>

/// A room's constant tables by room number (aRoomTables.cpp).
namespace nRoomClass {
/// The room's event script; the end byte alone for a room without events.
const uint8_t* eventScript(int32_t no);
const uint8_t* loadScript(int32_t no);
const uint8_t* playerScript(int32_t no);
/// Name `index` of the room's name table; null outside it.
const char* scriptString(int32_t no, int32_t index);
} // namespace nRoomClass

#define ZR_ROOM_CLASS_DECLARE(Digits, Stage)                                                        \
    class aRoom##Digits : public aRoom {                                                           \
        ZR_DTI_DECLARE(aRoom##Digits)                                                              \
        aRoom##Digits() {                                                                          \
            mNo = 1##Digits - 1000;                                                                \
            mStageNo = Stage;                                                                      \
        }                                                                                          \
        const char* getName() override { return "Room" #Digits; }                                  \
        const uint8_t* getEventScript() override { return nRoomClass::eventScript(mNo); }          \
        const uint8_t* getLoadScript() override { return nRoomClass::loadScript(mNo); }            \
        const uint8_t* getScriptPlayerScript() override { return nRoomClass::playerScript(mNo); }  \
        const char* getScriptString(int32_t index) override { return nRoomClass::scriptString(mNo, index); } \
    };

ZR_ROOM_CLASS_DECLARE(009, 1009 - 1000)
ZR_ROOM_CLASS_DECLARE(012, 1012 - 1000)
ZR_ROOM_CLASS_DECLARE(306, 1306 - 1000)
ZR_ROOM_CLASS_DECLARE(700, 1700 - 1000)
