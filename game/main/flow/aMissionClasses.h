#pragma once
// The story missions 1 to 20 and the survival mode: one small class per mission
// number over `aMission`. Each adds only its data (aMissionClasses.cpp): the
// number, the first room and its entrance, the room and mission scripts with
// their variants per play scenario, the demo list, and how the mission ends
// (result or ending demo, and the save-data unlocks of its clear).
//
// Scenario variants are chosen from the hub's `mScenario` at each call: 1 and 2
// select their own variant, any other value the scenario-0 one.

#include "game/main/flow/aMission.h"

#include <cstdint>
#include <string>

/// The per-mission data the classes answer from.
namespace nMissionData {

/// One entry of a mission's demo list: archive path (null for a scene-only entry)
/// and scene path.
struct cDemoPaths {
    const char* mArchive;
    const char* mScene;
};

/// The paths of demo id `id` by the demo path rule: archive "rom\demo\" + id; scene
/// "demo\scene\" + the id's first three characters + "\" + id + "\" + id, or for an id
/// ending in "_k" / "_vm" "demo\scene_k\" / "demo\scene_vm\" + base id + "\" + id, or
/// for the survival ids "mvg_" "demo\scene\VG\" + id + "\" + id.
void makeDemoPaths(const char* id, bool sceneOnly, std::string& archive, std::string& scene);

/// The number of entries of mission `no`'s demo list (1-20, 50; 97-99 the event
/// missions); 0 for others.
uint32_t getDemoNum(int32_t no);
/// Entry `index` of mission `no`'s list; both paths null past the list.
cDemoPaths getDemo(int32_t no, uint32_t index);

/// The room script of mission `no` in `scenario`, or null when the mission has none.
const uint8_t* getRoomScript(int32_t no, int32_t scenario);
/// The mission script of mission `no` in `scenario`, or null.
const uint8_t* getMissionScript(int32_t no, int32_t scenario);

/// The first room's class name and entrance of mission `no`; false for a mission
/// without one.
bool getFirstRoom(int32_t no, const char*& roomClass, int32_t& entrance);

/// The hub's scenario, 0 without a hub.
int32_t getScenario();

/// A mission's start: `no` into the hub's `mMissionNo`, the base start, then (`room`
/// not null) the room class of that name and `entrance` as the next area.
void startMission(aMission& mission, int32_t no, const char* room, int32_t entrance);
/// The same with the first room of mission `no`.
void startMissionAtFirstRoom(aMission& mission, int32_t no);
/// Requests the area of class `name`; one line naming `mission` when there is none.
void requestArea(aMission& mission, const char* name);

} // namespace nMissionData

/// The class of a story mission or the survival mode: its number is its only state.
#define ZR_MISSION_CLASS(Class, Name, No)                                                          \
    class Class : public aMission {                                                                \
        ZR_DTI_DECLARE(Class)                                                                      \
        static constexpr int32_t MISSION_NO = No;                                                  \
        Class();                                                                                   \
        const char* getName() override { return Name; }                                            \
        const uint8_t* getRoomScript() override {                                                  \
            return nMissionData::getRoomScript(No, nMissionData::getScenario());                   \
        }                                                                                          \
        const uint8_t* getMissionScript() override {                                               \
            return nMissionData::getMissionScript(No, nMissionData::getScenario());                \
        }                                                                                          \
        uint32_t getMissionTableValue(int32_t) override { return 0; }                              \
        const char* getDemoArchiveName(uint32_t index) override {                                  \
            return nMissionData::getDemo(No, index).mArchive;                                      \
        }                                                                                          \
        const char* getDemoSceneName(uint32_t index) override {                                    \
            return nMissionData::getDemo(No, index).mScene;                                        \
        }                                                                                          \
        void finish() override;                                                                    \
        int32_t getMissionNo() override { return No; }                                             \
        void startMission() override;                                                              \
    };

ZR_MISSION_CLASS(aMission01, "Mission01", 1)
ZR_MISSION_CLASS(aMission02, "Mission02", 2)
ZR_MISSION_CLASS(aMission03, "Mission03", 3)
ZR_MISSION_CLASS(aMission04, "Mission04", 4)
ZR_MISSION_CLASS(aMission05, "Mission05", 5)
ZR_MISSION_CLASS(aMission06, "Mission06", 6)
ZR_MISSION_CLASS(aMission07, "Mission07", 7)
ZR_MISSION_CLASS(aMission08, "Mission08", 8)
ZR_MISSION_CLASS(aMission09, "Mission09", 9)
ZR_MISSION_CLASS(aMission10, "Mission10", 10)
ZR_MISSION_CLASS(aMission11, "Mission11", 11)
ZR_MISSION_CLASS(aMission12, "Mission12", 12)
ZR_MISSION_CLASS(aMission13, "Mission13", 13)
ZR_MISSION_CLASS(aMission14, "Mission14", 14)
ZR_MISSION_CLASS(aMission15, "Mission15", 15)
ZR_MISSION_CLASS(aMission16, "Mission16", 16)
ZR_MISSION_CLASS(aMission17, "Mission17", 17)
ZR_MISSION_CLASS(aMission18, "Mission18", 18)
ZR_MISSION_CLASS(aMission19, "Mission19", 19)
ZR_MISSION_CLASS(aMission20, "Mission20", 20)
ZR_MISSION_CLASS(aVigilspire, "Vigilspire", 50)

#undef ZR_MISSION_CLASS
