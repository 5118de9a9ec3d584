// The per-room area classes: one class per room number, "aRoom" and the three
// digits, each with its room number, the stage whose data it uses and its
// name "Room" and the digits, and its constant tables (aRoomTables.cpp): the
// name table, the load script and its own event and script-player scripts
// where the room has them. Every other room's event script is the end byte
// alone. The classes are reached through their type records only, but for the
// few that other classes derive from (aRoomClasses.h).

#include "game/main/flow/aRoomClasses.h"
#include "game/main/flow/aRoomTables.h"

namespace {
/// The event script of a room without events of its own: the end byte.
const uint8_t kRoomEndOnlyScript[] = {0xFF};
} // namespace

namespace nRoomClass {
const uint8_t* eventScript(int32_t no) {
    const aRoomTable* t = findRoomTable(no);
    return t && t->mpEvent ? t->mpEvent : kRoomEndOnlyScript;
}
const uint8_t* loadScript(int32_t no) {
    const aRoomTable* t = findRoomTable(no);
    return t ? t->mpLoad : nullptr;
}
const uint8_t* playerScript(int32_t no) {
    const aRoomTable* t = findRoomTable(no);
    return t ? t->mpPlayer : nullptr;
}
const char* scriptString(int32_t no, int32_t index) {
    const aRoomTable* t = findRoomTable(no);
    if (!t || index < 0 || static_cast<uint32_t>(index) >= t->mNameNum) return nullptr;
    return t->mpNames[index];
}
} // namespace nRoomClass

#define ZR_ROOM_CLASS(Digits, Stage)                                                                \
    ZR_ROOM_CLASS_DECLARE(Digits, Stage)                                                           \
    ZR_DTI_DEFINE(aRoom##Digits, aRoom, 0)

ZR_ROOM_CLASS(000, 1000 - 1000)
ZR_ROOM_CLASS(001, 1001 - 1000)
ZR_ROOM_CLASS(002, 1002 - 1000)
ZR_ROOM_CLASS(003, 1003 - 1000)
ZR_ROOM_CLASS(004, 1004 - 1000)
ZR_ROOM_CLASS(005, 1005 - 1000)
ZR_ROOM_CLASS(006, 1006 - 1000)
ZR_ROOM_CLASS(007, 1007 - 1000)
ZR_ROOM_CLASS(008, 1008 - 1000)
ZR_DTI_DEFINE(aRoom009, aRoom, 0) // declared in aRoomClasses.h
ZR_ROOM_CLASS(010, 1010 - 1000)
ZR_ROOM_CLASS(011, 1011 - 1000)
ZR_DTI_DEFINE(aRoom012, aRoom, 0) // declared in aRoomClasses.h
ZR_ROOM_CLASS(013, 1013 - 1000)
ZR_ROOM_CLASS(100, 1100 - 1000)
ZR_ROOM_CLASS(101, 1101 - 1000)
ZR_ROOM_CLASS(102, 1102 - 1000)
ZR_ROOM_CLASS(103, 1103 - 1000)
ZR_ROOM_CLASS(104, 1104 - 1000)
ZR_ROOM_CLASS(105, 1105 - 1000)
ZR_ROOM_CLASS(200, 1200 - 1000)
ZR_ROOM_CLASS(201, 1201 - 1000)
ZR_ROOM_CLASS(202, 1202 - 1000)
ZR_ROOM_CLASS(203, 1203 - 1000)
ZR_ROOM_CLASS(204, 1204 - 1000)
ZR_ROOM_CLASS(205, 1205 - 1000)
ZR_ROOM_CLASS(206, 1206 - 1000)
ZR_ROOM_CLASS(207, 1207 - 1000)
ZR_ROOM_CLASS(208, 1208 - 1000)
ZR_ROOM_CLASS(209, 1209 - 1000)
ZR_ROOM_CLASS(210, 1210 - 1000)
ZR_ROOM_CLASS(211, 1211 - 1000)
ZR_ROOM_CLASS(212, 1212 - 1000)
ZR_ROOM_CLASS(213, 1213 - 1000)
ZR_ROOM_CLASS(214, 1214 - 1000)
ZR_ROOM_CLASS(215, 1215 - 1000)
ZR_ROOM_CLASS(216, 1216 - 1000)
ZR_ROOM_CLASS(217, 1217 - 1000)
ZR_ROOM_CLASS(300, 1300 - 1000)
ZR_ROOM_CLASS(301, 1301 - 1000)
ZR_ROOM_CLASS(302, 1302 - 1000)
ZR_ROOM_CLASS(303, 1303 - 1000)
ZR_ROOM_CLASS(304, 1304 - 1000)
ZR_ROOM_CLASS(305, 1305 - 1000)
ZR_DTI_DEFINE(aRoom306, aRoom, 0) // declared in aRoomClasses.h
ZR_ROOM_CLASS(307, 1307 - 1000)
ZR_ROOM_CLASS(308, 1308 - 1000)
ZR_ROOM_CLASS(309, 1309 - 1000)
ZR_ROOM_CLASS(310, 1310 - 1000)
ZR_ROOM_CLASS(311, 1311 - 1000)
ZR_ROOM_CLASS(400, 1400 - 1000)
ZR_ROOM_CLASS(401, 1401 - 1000)
ZR_ROOM_CLASS(402, 1402 - 1000)
ZR_ROOM_CLASS(403, 1403 - 1000)
ZR_ROOM_CLASS(404, 1404 - 1000)
ZR_ROOM_CLASS(405, 1405 - 1000)
ZR_ROOM_CLASS(406, 1406 - 1000)
ZR_ROOM_CLASS(407, 1407 - 1000)
ZR_ROOM_CLASS(408, 1408 - 1000)
ZR_ROOM_CLASS(409, 1409 - 1000)
ZR_ROOM_CLASS(500, 1500 - 1000)
ZR_ROOM_CLASS(501, 1501 - 1000)
ZR_ROOM_CLASS(502, 1502 - 1000)
ZR_ROOM_CLASS(503, 9)
ZR_ROOM_CLASS(504, 204)
ZR_ROOM_CLASS(505, 307)
ZR_ROOM_CLASS(506, 404)
ZR_ROOM_CLASS(507, 400)
ZR_ROOM_CLASS(508, 1508 - 1000)
ZR_ROOM_CLASS(509, 1509 - 1000)
ZR_ROOM_CLASS(510, 1510 - 1000)
ZR_ROOM_CLASS(511, 1511 - 1000)
ZR_ROOM_CLASS(512, 1512 - 1000)
ZR_ROOM_CLASS(600, 1600 - 1000)
ZR_DTI_DEFINE(aRoom700, aRoom, 0) // declared in aRoomClasses.h
ZR_ROOM_CLASS(701, 1701 - 1000)
ZR_ROOM_CLASS(702, 1702 - 1000)
ZR_ROOM_CLASS(703, 1703 - 1000)
ZR_ROOM_CLASS(704, 1704 - 1000)
ZR_ROOM_CLASS(705, 1705 - 1000)
ZR_ROOM_CLASS(706, 1706 - 1000)
ZR_ROOM_CLASS(707, 1707 - 1000)
ZR_ROOM_CLASS(708, 1708 - 1000)
ZR_ROOM_CLASS(709, 1709 - 1000)
ZR_ROOM_CLASS(800, 1)
ZR_ROOM_CLASS(801, 4)
ZR_ROOM_CLASS(802, 206)
ZR_ROOM_CLASS(803, 200)
ZR_ROOM_CLASS(804, 212)
ZR_ROOM_CLASS(805, 301)
ZR_ROOM_CLASS(806, 303)
ZR_ROOM_CLASS(807, 7)
ZR_ROOM_CLASS(808, 309)
ZR_ROOM_CLASS(809, 201)
ZR_ROOM_CLASS(810, 400)
ZR_ROOM_CLASS(811, 405)
ZR_ROOM_CLASS(990, 1990 - 1000)
ZR_ROOM_CLASS(991, 1991 - 1000)
ZR_ROOM_CLASS(992, 1992 - 1000)
ZR_ROOM_CLASS(993, 1993 - 1000)
ZR_ROOM_CLASS(994, 1994 - 1000)
ZR_ROOM_CLASS(995, 1995 - 1000)
ZR_ROOM_CLASS(996, 1996 - 1000)
ZR_ROOM_CLASS(997, 1997 - 1000)
ZR_ROOM_CLASS(998, 1998 - 1000)
ZR_ROOM_CLASS(999, 1999 - 1000)

#undef ZR_ROOM_CLASS
