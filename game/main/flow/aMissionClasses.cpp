// The story missions, the survival mode and their constant data: demo lists by
// id (paths made by the demo path rule once, on first use), scripts with their
// scenario variants, first rooms and the end rules with their save unlocks.
//
// Script contents beyond the clauses written here are game content still to
// come: until the project has stages for them a script is the end byte alone.

#include "game/main/flow/aMissionClasses.h"

#include "engine/app/sArea.h"
#include "engine/core/ZrLog.h"
#include "game/main/save/sSave.h"
#include "game/main/sEnemyCtrl.h"
#include "game/main/sMediator.h"

#include <array>
#include <cstring>
#include <map>
#include <vector>

ZR_DTI_DEFINE(aVigilspire, aMission, 0)
ZR_DTI_DEFINE(aMission01, aMission, 0)
ZR_DTI_DEFINE(aMission02, aMission, 0)
ZR_DTI_DEFINE(aMission03, aMission, 0)
ZR_DTI_DEFINE(aMission04, aMission, 0)
ZR_DTI_DEFINE(aMission05, aMission, 0)
ZR_DTI_DEFINE(aMission06, aMission, 0)
ZR_DTI_DEFINE(aMission07, aMission, 0)
ZR_DTI_DEFINE(aMission08, aMission, 0)
ZR_DTI_DEFINE(aMission09, aMission, 0)
ZR_DTI_DEFINE(aMission10, aMission, 0)
ZR_DTI_DEFINE(aMission11, aMission, 0)
ZR_DTI_DEFINE(aMission12, aMission, 0)
ZR_DTI_DEFINE(aMission13, aMission, 0)
ZR_DTI_DEFINE(aMission14, aMission, 0)
ZR_DTI_DEFINE(aMission15, aMission, 0)
ZR_DTI_DEFINE(aMission16, aMission, 0)
ZR_DTI_DEFINE(aMission17, aMission, 0)
ZR_DTI_DEFINE(aMission18, aMission, 0)
ZR_DTI_DEFINE(aMission19, aMission, 0)
ZR_DTI_DEFINE(aMission20, aMission, 0)

namespace {

// --- demo lists ---------------------------------------------------------------------------

struct cDemoId {
    const char* mId;
    bool mSceneOnly = false;
};

const cDemoId kDemo01[] = {{"m01_200b"}, {"m01_250b"}, {"m01_270b"}, {"m01_300c"}, {"m01_270b_k"}, {"m01_270b_vm"}};
const cDemoId kDemo02[] = {
    {"m02_105m"},    {"m02_108m"},    {"m02_110m"},    {"m02_115m"},    {"m02_230m"},    {"m02_235m"},
    {"m02_200b"},    {"m02_245m"},    {"m02_250b"},    {"m02_300c"},    {"m02_220m"},    {"m03_110m"},
    {"m03_120m"},    {"m02_238m"},    {"m02_240m"},    {"m02_118m"},    {"m02_210m"},    {"m02_215m"},
    {"m02_216m"},    {"m02_217m"},    {"m02_248m"},    {"m02_303m"},    {"m02_245m_k"},  {"m02_245m_vm"},
    {"m02_250b_k"},  {"m02_250b_vm"}, {"m02_110m_k"},  {"m02_230m_k"},  {"m02_110m_vm"}, {"m02_230m_vm"},
};
const cDemoId kDemo03[] = {
    {"m03_110m"},   {"m03_120m"},    {"m03_130b"},   {"m03_135m"},    {"m03_140m"},   {"m03_141m"},
    {"m03_145m"},   {"m03_146m"},    {"m03_150m"},   {"m03_155m"},    {"m03_160m"},   {"m03_165m"},
    {"m03_200b"},   {"m03_250b"},    {"m03_300c"},   {"m03_143m"},    {"m03_110m_k"}, {"m03_250b_k"},
    {"m03_110m_vm"}, {"m03_250b_vm"}, {"m03_200b_k"}, {"m03_200b_vm"},
};
const cDemoId kDemo04[] = {
    {"m04_110m"}, {"m04_115m"}, {"m04_120m"}, {"m04_123m"}, {"m04_130m"},   {"m04_135m"},    {"m04_140m"},
    {"m04_145m"}, {"m04_150m"}, {"m04_153m"}, {"m04_125m"}, {"m04_155m"},   {"m04_200b"},    {"m04_250b"},
    {"m04_300c"}, {"m04_305m"}, {"m04_121m"}, {"m04_124m"}, {"m04_111m"},   {"m04_200b_k"},  {"m04_200b_vm"},
};
const cDemoId kDemo05[] = {
    {"m05_115m"},   {"m05_120m"},   {"m05_125m"},    {"m05_130m"},    {"m05_135m"},   {"m05_140m"},    {"m05_145m"},
    {"m05_150m"},   {"m05_155m", true}, {"m05_160m"}, {"m05_300c"},   {"m05_153m"},   {"m05_128m"},    {"m04_123m"},
    {"m05_128m_k"}, {"m05_160m_k"}, {"m05_128m_vm"}, {"m05_160m_vm"}, {"m05_115m_k"}, {"m05_115m_vm"},
};
const cDemoId kDemo06[] = {
    {"m06_110m"},   {"m06_115m"},    {"m06_120m"},    {"m06_125m"},    {"m06_130m", true}, {"m06_135m"},
    {"m06_200b"},   {"m06_250b"},    {"m06_265m"},    {"m06_268m"},    {"m06_270m"},       {"m06_271m"},
    {"m06_274m"},   {"m06_275m"},    {"m06_278m"},    {"m06_279m"},    {"m06_280m"},       {"m06_285m"},
    {"m06_300c"},   {"m06_129m"},    {"m06_127m"},    {"m06_128m"},    {"m06_126m"},       {"m06_140m"},
    {"m19_151m"},   {"m06_115m_k"},  {"m06_125m_k"},  {"m06_265m_k"},  {"m06_285m_k"},     {"m06_115m_vm"},
    {"m06_125m_vm"}, {"m06_265m_vm"}, {"m06_285m_vm"}, {"m06_135m_k"}, {"m06_135m_vm"},    {"m06_200b_k"},
    {"m06_200b_vm"},
};
const cDemoId kDemo07[] = {
    {"m07_110m"},    {"m07_115m"},    {"m07_120m"},   {"m07_125m"},    {"m07_130m"},    {"m07_140m"},
    {"m07_154m"},    {"m07_155m"},    {"m07_160m"},   {"m07_170m"},    {"m07_175m"},    {"m07_180m"},
    {"m07_190m"},    {"m07_195m"},    {"m07_200b"},   {"m07_300c"},    {"m07_310m"},    {"m07_111m"},
    {"m07_112m"},    {"m07_305m"},    {"m07_115m_k"}, {"m07_190m_k"},  {"m07_195m_k"},  {"m07_115m_vm"},
    {"m07_190m_vm"}, {"m07_195m_vm"}, {"m07_200b_k"}, {"m07_200b_vm"},
};
const cDemoId kDemo08[] = {
    {"m08_120m"}, {"m08_125m"}, {"m08_130m"},   {"m08_135m"},    {"m08_140m", true}, {"m08_145m"},   {"m08_150m"},
    {"m08_200b"}, {"m08_300c"}, {"m08_122m"},   {"m08_200b_k"},  {"m08_200b_vm"},    {"m08_130m_k"}, {"m08_130m_vm"},
};
const cDemoId kDemo09[] = {
    {"m09_110m"},   {"m09_115m"},    {"m09_120m"},   {"m09_125m"},    {"m09_127m"},   {"m09_129m"},
    {"m09_130m"},   {"m09_140m"},    {"m09_145m"},   {"m09_150m"},    {"m09_155m"},   {"m09_160m"},
    {"m09_165m"},   {"m09_170m"},    {"m09_175m"},   {"m09_180m"},    {"m09_185m"},   {"m09_200b"},
    {"m09_300c"},   {"m09_128m"},    {"m09_200b_k"}, {"m09_200b_vm"}, {"m09_115m_k"}, {"m09_115m_vm"},
    {"m09_125m_k"}, {"m09_125m_vm"},
};
const cDemoId kDemo10[] = {
    {"m10_115m"}, {"m10_120m"}, {"m10_122m"}, {"m10_125m"}, {"m10_127m"},   {"m10_130m"},    {"m10_132m"},
    {"m10_135m"}, {"m10_155m"}, {"m10_160m"}, {"m10_165m"}, {"m10_200b"},   {"m10_300c"},    {"m10_133m"},
    {"m10_134m"}, {"m10_121m"}, {"m10_123m"}, {"m10_200b_k"}, {"m10_200b_vm"}, {"m10_115m_k"}, {"m10_115m_vm"},
};
const cDemoId kDemo11[] = {
    {"m11_110m"},   {"m11_125m"},    {"m11_115m"},   {"m11_120m"},    {"m11_145m"}, {"m11_148m"},
    {"m11_140m"},   {"m11_150m"},    {"m11_130m"},   {"m11_135m"},    {"m11_155m"}, {"m11_160m"},
    {"m11_170m"},   {"m11_175m"},    {"m11_165m"},   {"m11_168m"},    {"m11_200b"}, {"m11_210m"},
    {"m11_210m_k"}, {"m11_210m_vm"}, {"m11_200b_k"}, {"m11_200b_vm"},
};
const cDemoId kDemo12[] = {
    {"m12_110m"}, {"m12_115m"}, {"m12_120m"},   {"m12_123m"},    {"m12_140m"},   {"m12_150m"},
    {"m12_155m"}, {"m12_160m"}, {"m12_130m"},   {"m12_165m"},    {"m12_125m"},   {"m10_133m"},
    {"m10_134m"}, {"m12_110m_k"}, {"m12_110m_vm"}, {"m12_165m_k"}, {"m12_165m_vm"},
};
const cDemoId kDemo13[] = {
    {"m13_110m"}, {"m13_135m"}, {"m13_140m"}, {"m13_141m"}, {"m13_142m"},   {"m13_145m", true},
    {"m13_150m", true}, {"m13_200b"}, {"m13_300c"}, {"m13_310m"}, {"m13_200b_k"}, {"m13_200b_vm"},
};
const cDemoId kDemo14[] = {
    {"m14_110m"}, {"m14_115m"}, {"m14_140m"}, {"m14_145m"},       {"m14_150m"},       {"m14_155m"},   {"m14_160m"},
    {"m14_165m"}, {"m14_120m"}, {"m14_125m"}, {"m13_145m", true}, {"m13_150m", true}, {"m15_110m"},   {"m15_110m_k"},
    {"m15_110m_vm"},
};
const cDemoId kDemo15[] = {
    {"m15_115m"}, {"m15_120m"}, {"m15_125m"}, {"m15_130m"}, {"m15_135m"},   {"m15_140m"},    {"m15_145m"},
    {"m15_150m"}, {"m15_155m"}, {"m15_160m"}, {"m15_165m"}, {"m15_200b"},   {"m15_300c"},    {"m15_123m"},
    {"m15_153m"}, {"m15_115m_k"}, {"m15_115m_vm"}, {"m15_200b_k"}, {"m15_200b_vm"},
};
const cDemoId kDemo16[] = {
    {"m16_110m"},   {"m16_115m"},    {"m16_120m"},   {"m16_125m"},    {"m16_130m"},   {"m16_135m"},
    {"m16_140m"},   {"m16_145m"},    {"m16_150m"},   {"m16_153m"},    {"m16_200b"},   {"m16_300c"},
    {"m16_148m"},   {"m16_126m"},    {"m16_127m"},   {"m16_113m"},    {"m16_146m"},   {"m16_200b_k"},
    {"m16_200b_vm"}, {"m16_125m_k"}, {"m16_125m_vm"}, {"m16_150m_k"}, {"m16_150m_vm"},
};
const cDemoId kDemo17[] = {
    {"m17_110m"}, {"m17_115m"}, {"m17_117m"}, {"m17_119m"}, {"m17_120m"},   {"m17_125m"},   {"m17_130m"},   {"m17_135m"},
    {"m17_200b"}, {"m17_250b"}, {"m17_255m"}, {"m17_260m"}, {"m17_300c"},   {"m17_200b_k"}, {"m17_200b_vm"},
};
const cDemoId kDemo18[] = {
    {"m18_110m"}, {"m18_115m"}, {"m18_120m"}, {"m18_125m"}, {"m18_130m"}, {"m18_135m"}, {"m18_140m"},
    {"m18_145m"}, {"m18_150m"}, {"m18_155m"}, {"m18_160m"}, {"m18_165m"}, {"m18_170m"}, {"m18_175m"},
    {"m18_180m"}, {"m18_185m"}, {"m18_190m"}, {"m18_195m"}, {"m18_200m"}, {"m18_101s"},
};
const cDemoId kDemo19[] = {
    {"m19_103m"},   {"m19_105m"},   {"m19_106m"},    {"m19_110m"},    {"m19_111m"},    {"m19_112m"},   {"m19_113m"},
    {"m19_114m"},   {"m19_150m"},   {"m19_151m"},    {"m19_152m"},    {"m19_153m"},    {"m19_154m"},   {"m19_120m"},
    {"m19_121m"},   {"m19_122m"},   {"m19_123m"},    {"m19_120m_k"},  {"m19_121m_k"},  {"m19_122m_k"}, {"m19_123m_k"},
    {"m19_120m_vm"}, {"m19_121m_vm"}, {"m19_122m_vm"}, {"m19_123m_vm"},
};
const cDemoId kDemo20[] = {
    {"m20_100s"}, {"m20_200b"}, {"m20_201b"}, {"m20_300c"}, {"m21_300c"},   {"m22_300c"},    {"m20_210m"},   {"m21_302c"},
    {"m30_300c"}, {"m30_301c"}, {"m40_300c"}, {"m40_301c"}, {"m20_100s_k"}, {"m20_100s_vm"}, {"m20_200b_k"}, {"m20_200b_vm"},
};
const cDemoId kDemo50[] = {
    {"m19_150m"}, {"m19_151m"}, {"m19_152m"}, {"m19_153m"}, {"m19_154m"},
    {"mvg_705m"}, {"mvg_704m"}, {"mvg_703m"}, {"mvg_701m"}, {"mvg_702m"},
};
/// The coming-soon list of the trade-show mission: its first two entries are fixed paths.
const cDemoId kDemoTgs[] = {{"m02_110m"}, {"m02_115m"}, {"m02_230m"}, {"m02_235m"}, {"m02_105m"}, {"m02_108m"}};
constexpr uint32_t EVENT_DEMO_NUM = 20; ///< the event missions 97 and 98 use mission 2's first 20

struct cDemoList {
    const cDemoId* mpIds;
    uint32_t mNum;
};
template <size_t N>
constexpr cDemoList demoList(const cDemoId (&ids)[N]) {
    return {ids, static_cast<uint32_t>(N)};
}

/// The id list of mission `no` (the trade-show mission's fixed head not included).
cDemoList missionDemoIds(int32_t no) {
    static const cDemoList kLists[21] = {
        {nullptr, 0},      demoList(kDemo01), demoList(kDemo02), demoList(kDemo03), demoList(kDemo04),
        demoList(kDemo05), demoList(kDemo06), demoList(kDemo07), demoList(kDemo08), demoList(kDemo09),
        demoList(kDemo10), demoList(kDemo11), demoList(kDemo12), demoList(kDemo13), demoList(kDemo14),
        demoList(kDemo15), demoList(kDemo16), demoList(kDemo17), demoList(kDemo18), demoList(kDemo19),
        demoList(kDemo20),
    };
    if (no >= 1 && no <= 20) return kLists[no];
    switch (no) {
    case 50: return demoList(kDemo50);
    case 97:
    case 98: return {kDemo02, EVENT_DEMO_NUM};
    case 99: return demoList(kDemoTgs);
    default: return {nullptr, 0};
    }
}

/// The paths of one mission's list, made once.
struct cDemoPathList {
    std::vector<std::string> mArchive;
    std::vector<std::string> mScene;
    std::vector<bool> mHasArchive;
    std::vector<bool> mHasScene;
};

const cDemoPathList& missionDemoPaths(int32_t no) {
    static std::map<int32_t, cDemoPathList> sLists;
    auto found = sLists.find(no);
    if (found != sLists.end()) return found->second;
    cDemoPathList& list = sLists[no];
    auto add = [&list](const char* archive, const char* scene) {
        list.mArchive.emplace_back(archive ? archive : "");
        list.mScene.emplace_back(scene ? scene : "");
        list.mHasArchive.push_back(archive != nullptr);
        list.mHasScene.push_back(scene != nullptr);
    };
    if (no == 99) {
        add(nullptr, nullptr);
        add("rom\\demo\\ComingSoon", "demo\\scene\\m02\\ComingSoon\\m02_250b");
    }
    const cDemoList ids = missionDemoIds(no);
    for (uint32_t i = 0; i < ids.mNum; ++i) {
        std::string archive, scene;
        nMissionData::makeDemoPaths(ids.mpIds[i].mId, ids.mpIds[i].mSceneOnly, archive, scene);
        add(ids.mpIds[i].mSceneOnly ? nullptr : archive.c_str(), scene.c_str());
    }
    return list;
}

// --- scripts ------------------------------------------------------------------------------

/// A script of game content still to come: the end byte alone.
const uint8_t kEndOnlyScript[] = {0xFF};
/// Mission 0: an empty first-step block.
const uint8_t kMission00Script[] = {0xF1, 0x04, 0x3F, 0xF8, 0xFF};
/// Mission 1's room script: in room 000, enemy set 0.
const uint8_t kMission01RoomScript[] = {0xF0, 0x01, 0x00, 0x00, 0x51, 0x00, 0xF8, 0xFF};
/// Mission 2's room scripts: in room 002 the scenario's own cut of m02_110m (demos 2, 26
/// and 28) is queued.
const uint8_t kMission02RoomScript0[] = {0xF0, 0x01, 0x02, 0x00, 0x11, 0x02, 0x00, 0xF8, 0xFF};
const uint8_t kMission02RoomScript1[] = {0xF0, 0x01, 0x02, 0x00, 0x11, 0x1A, 0x00, 0xF8, 0xFF};
const uint8_t kMission02RoomScript2[] = {0xF0, 0x01, 0x02, 0x00, 0x11, 0x1C, 0x00, 0xF8, 0xFF};

/// The survival room script: for each floor room a level with one clause per stage
/// (F0 0E 00 n | 51 set | F9), the rest rooms one enemy set each, room 700 the last.
constexpr size_t SURVIVAL_ROOM_SCRIPT_SIZE = 743;
constexpr std::array<uint8_t, SURVIVAL_ROOM_SCRIPT_SIZE> makeSurvivalRoomScript() {
    std::array<uint8_t, SURVIVAL_ROOM_SCRIPT_SIZE> s{};
    size_t at = 0;
    auto room = [&](uint32_t no) {
        s[at++] = 0xF0;
        s[at++] = 0x01;
        s[at++] = static_cast<uint8_t>(no & 0xFF);
        s[at++] = static_cast<uint8_t>(no >> 8);
    };
    auto floors = [&](uint32_t no, uint32_t first) {
        room(no);
        s[at++] = 0xFA;
        for (uint32_t n = first; n < first + 19; ++n) {
            s[at++] = 0xF0;
            s[at++] = 0x0E;
            s[at++] = 0x00;
            s[at++] = static_cast<uint8_t>(n);
            s[at++] = 0x51;
            s[at++] = static_cast<uint8_t>(n - first);
            s[at++] = 0xF9;
        }
        s[at++] = 0xFB;
        s[at++] = 0xF8;
    };
    auto single = [&](uint32_t no, uint8_t set) {
        room(no);
        s[at++] = 0x51;
        s[at++] = set;
        s[at++] = 0xF8;
    };
    floors(705, 1);
    single(503, 10);
    floors(704, 21);
    single(504, 10);
    floors(703, 41);
    single(505, 10);
    floors(701, 61);
    single(507, 10);
    floors(702, 81);
    single(506, 10);
    single(700, 0);
    s[at++] = 0xFF;
    return s;
}
constexpr std::array<uint8_t, SURVIVAL_ROOM_SCRIPT_SIZE> kSurvivalRoomScript = makeSurvivalRoomScript();
static_assert(kSurvivalRoomScript[SURVIVAL_ROOM_SCRIPT_SIZE - 1] == 0xFF, "the survival script ends at its length");

// --- first rooms and ends ---------------------------------------------------------------------

enum class eMissionEnd : uint8_t {
    RESULT,         ///< `aMissionResult`
    END_DEMO,       ///< `aMissionEndDemo`
    MISSION_01,     ///< the ending demo for Solen or scenario 1
    MISSION_20,     ///< the result in scenarios 1 and 2 or with mission flag 11
};
enum class eUnlock : uint8_t { NONE, A, B, C, D, E, F, G, H };

struct cMissionRow {
    int32_t mNo;
    const char* mFirstRoom;
    int32_t mEntrance;
    eMissionEnd mEnd;
    eUnlock mUnlock;
};

const cMissionRow kMissionRows[] = {
    {1, "aRoom000", 0x80, eMissionEnd::MISSION_01, eUnlock::NONE},
    {2, "aRoom001", 0x81, eMissionEnd::RESULT, eUnlock::A},
    {3, "aRoom100", 0x00, eMissionEnd::RESULT, eUnlock::NONE},
    {4, "aRoom207", 0x80, eMissionEnd::RESULT, eUnlock::B},
    {5, "aRoom209", 0x80, eMissionEnd::END_DEMO, eUnlock::NONE},
    {6, "aRoom212", 0x80, eMissionEnd::END_DEMO, eUnlock::C},
    {7, "aRoom300", 0x80, eMissionEnd::RESULT, eUnlock::NONE},
    {8, "aRoom304", 0x80, eMissionEnd::RESULT, eUnlock::D},
    {9, "aRoom400", 0x81, eMissionEnd::RESULT, eUnlock::NONE},
    {10, "aRoom404", 0x81, eMissionEnd::END_DEMO, eUnlock::NONE},
    {11, "aRoom409", 0x80, eMissionEnd::END_DEMO, eUnlock::NONE},
    {12, "aRoom408", 0x83, eMissionEnd::END_DEMO, eUnlock::NONE},
    {13, "aRoom304", 0x81, eMissionEnd::RESULT, eUnlock::E},
    {14, "aRoom304", 0x80, eMissionEnd::RESULT, eUnlock::NONE},
    {15, "aRoom205", 0x80, eMissionEnd::RESULT, eUnlock::F},
    {16, "aRoom212", 0x81, eMissionEnd::RESULT, eUnlock::G},
    {17, "aRoom008", 0x01, eMissionEnd::END_DEMO, eUnlock::NONE},
    {18, "aRoom600", 0x00, eMissionEnd::END_DEMO, eUnlock::H},
    {19, "aRoom500", 0x01, eMissionEnd::END_DEMO, eUnlock::NONE},
    {20, "aRoom600", 0x00, eMissionEnd::MISSION_20, eUnlock::NONE},
    {50, "aRoom705", 0x00, eMissionEnd::RESULT, eUnlock::NONE},
    {97, "aRoom001", 0x01, eMissionEnd::RESULT, eUnlock::NONE},
    {98, "aRoom001", 0x01, eMissionEnd::RESULT, eUnlock::NONE},
    {99, "aRoom001", 0x01, eMissionEnd::RESULT, eUnlock::NONE},
};

const cMissionRow* findMissionRow(int32_t no) {
    for (const cMissionRow& row : kMissionRows)
        if (row.mNo == no) return &row;
    return nullptr;
}

/// Runs `write` on the save data under the save system's lock; nothing without it.
template <class F>
void missionSaveWrite(F write) {
    sSave* save = sSave::getInstance();
    if (!save) return;
    save->lock();
    write(*save);
    save->unlock();
}

CharBlockSolen& missionSolenBlock(sSave& save) {
    return *reinterpret_cast<CharBlockSolen*>(save.getCharData(sSave::CHAR_SOLEN));
}
CharBlockRavik& missionRavikBlock(sSave& save) {
    return *reinterpret_cast<CharBlockRavik*>(save.getCharData(sSave::CHAR_RAVIK));
}

/// The save-data writes of a cleared mission.
void missionUnlock(eUnlock unlock, int32_t scenario) {
    const bool storyOfRavik = scenario != 1 && scenario != 2;
    switch (unlock) {
    case eUnlock::A:
        if (!storyOfRavik) return;
        for (uint32_t bit = 1; bit <= 4; ++bit)
            missionSaveWrite([bit](sSave& s) { missionSolenBlock(s).mHead.mSkillBit[0] |= 1u << bit; });
        return;
    case eUnlock::B: missionSaveWrite([](sSave& s) { missionSolenBlock(s).mHaveSearchSecretMission = true; }); return;
    case eUnlock::C:
        if (storyOfRavik) missionSaveWrite([](sSave& s) { missionSolenBlock(s).mHead.mIsMajin = true; });
        return;
    case eUnlock::D: missionSaveWrite([](sSave& s) { missionSolenBlock(s).mHaveEnemyBlock = true; }); return;
    case eUnlock::E:
        if (storyOfRavik) missionSaveWrite([](sSave& s) { missionRavikBlock(s).mStyle.mIsWeaponGr = true; });
        return;
    case eUnlock::F:
        if (storyOfRavik) missionSaveWrite([](sSave& s) { missionRavikBlock(s).mStyle.mIsWeaponKs = true; });
        return;
    case eUnlock::G:
        if (storyOfRavik) missionSaveWrite([](sSave& s) { missionRavikBlock(s).mStyle.mIsWeaponSl = true; });
        return;
    case eUnlock::H:
        if (storyOfRavik) missionSaveWrite([](sSave& s) { missionRavikBlock(s).mStyle.mIsStyleVs = true; });
        return;
    case eUnlock::NONE: return;
    }
}

/// The area a story mission's end leads to.
const char* missionEndArea(const cMissionRow& row, const aMission& mission, int32_t scenario) {
    switch (row.mEnd) {
    case eMissionEnd::END_DEMO: return "aMissionEndDemo";
    case eMissionEnd::MISSION_01: {
        const sMediator* hub = sMediator::getInstance();
        return (hub && hub->isPlayerSolen()) || scenario == 1 ? "aMissionEndDemo" : "aMissionResult";
    }
    case eMissionEnd::MISSION_20:
        return scenario == 1 || scenario == 2 || (mission.mEventFlag[0] & (1u << 11)) != 0 ? "aMissionResult"
                                                                                         : "aMissionEndDemo";
    case eMissionEnd::RESULT: break;
    }
    return "aMissionResult";
}

/// The end of a story mission: unlocks, then the next area.
void missionFinish(aMission& mission, int32_t no) {
    const cMissionRow* row = findMissionRow(no);
    const int32_t scenario = nMissionData::getScenario();
    if (!row) {
        mission.aMission::finish();
        return;
    }
    missionUnlock(row->mUnlock, scenario);
    nMissionData::requestArea(mission, missionEndArea(*row, mission, scenario));
}

} // namespace

// --- data access ------------------------------------------------------------------------------

namespace nMissionData {

void makeDemoPaths(const char* id, bool sceneOnly, std::string& archive, std::string& scene) {
    const std::string full = id ? id : "";
    archive = sceneOnly ? std::string() : "rom\\demo\\" + full;
    auto endsWith = [&full](const char* suffix) {
        const size_t n = std::strlen(suffix);
        return full.size() > n && full.compare(full.size() - n, n, suffix) == 0;
    };
    if (full.compare(0, 4, "mvg_") == 0) {
        scene = "demo\\scene\\VG\\" + full + "\\" + full;
    } else if (endsWith("_k")) {
        scene = "demo\\scene_k\\" + full.substr(0, full.size() - 2) + "\\" + full;
    } else if (endsWith("_vm")) {
        scene = "demo\\scene_vm\\" + full.substr(0, full.size() - 3) + "\\" + full;
    } else {
        scene = "demo\\scene\\" + full.substr(0, 3) + "\\" + full + "\\" + full;
    }
}

uint32_t getDemoNum(int32_t no) { return static_cast<uint32_t>(missionDemoPaths(no).mScene.size()); }

cDemoPaths getDemo(int32_t no, uint32_t index) {
    const cDemoPathList& list = missionDemoPaths(no);
    if (index >= list.mScene.size()) return {nullptr, nullptr};
    return {list.mHasArchive[index] ? list.mArchive[index].c_str() : nullptr,
            list.mHasScene[index] ? list.mScene[index].c_str() : nullptr};
}

const uint8_t* getRoomScript(int32_t no, int32_t scenario) {
    switch (no) {
    case 1: return kMission01RoomScript;
    case 2: return scenario == 1 ? kMission02RoomScript1 : scenario == 2 ? kMission02RoomScript2 : kMission02RoomScript0;
    case 50: return kSurvivalRoomScript.data();
    case 97: return kEndOnlyScript;
    default: return no >= 3 && no <= 20 ? kEndOnlyScript : nullptr;
    }
}

const uint8_t* getMissionScript(int32_t no, int32_t /*scenario*/) {
    if (no == 0) return kMission00Script;
    if ((no >= 1 && no <= 20) || no == 50 || (no >= 97 && no <= 99)) return kEndOnlyScript;
    return nullptr;
}

bool getFirstRoom(int32_t no, const char*& roomClass, int32_t& entrance) {
    const cMissionRow* row = findMissionRow(no);
    if (!row) return false;
    roomClass = row->mFirstRoom;
    entrance = row->mEntrance;
    return true;
}

int32_t getScenario() {
    const sMediator* hub = sMediator::getInstance();
    return hub ? hub->mScenario : 0;
}

void startMission(aMission& mission, int32_t no, const char* room, int32_t entrance) {
    if (sMediator* hub = sMediator::getInstance()) hub->mMissionNo = no;
    mission.aMission::startMission();
    if (!room) return;
    ZrDTI* dti = ZrDTI::findByName(room);
    if (!dti) ZrLog::print("%s: no first room %s\n", mission.getName(), room);
    mission.setNextArea(dti, entrance);
}

void startMissionAtFirstRoom(aMission& mission, int32_t no) {
    const char* room = nullptr;
    int32_t entrance = 0;
    (void)getFirstRoom(no, room, entrance);
    startMission(mission, no, room, entrance);
}

void requestArea(aMission& mission, const char* name) {
    if (!aMission::requestAreaByName(name)) ZrLog::print("%s: no area %s to request\n", mission.getName(), name);
}

} // namespace nMissionData

// --- construction, start and end ----------------------------------------------------------------

#define ZR_MISSION_CLASS_DEFINE(Class, PlayerId, Flag)                                             \
    Class::Class() {                                                                               \
        mPlayerID = PlayerId;                                                                      \
        Flag;                                                                                      \
    }                                                                                              \
    void Class::startMission() { nMissionData::startMissionAtFirstRoom(*this, MISSION_NO); }                                \
    void Class::finish() { missionFinish(*this, MISSION_NO); }

ZR_MISSION_CLASS_DEFINE(aMission01, PL_SOLEN, mLoadRavikSet = true)
ZR_MISSION_CLASS_DEFINE(aMission02, PL_SOLEN, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission03, PL_SOLEN, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission04, PL_SOLEN, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission05, PL_SOLEN, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission06, PL_SOLEN, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission07, PL_SOLEN, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission08, PL_SOLEN, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission09, PL_SOLEN, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission10, PL_SOLEN, mLoadRavikSetAlt = true)
ZR_MISSION_CLASS_DEFINE(aMission11, PL_SOLEN, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission12, PL_RAVIK, mLoadUnlockSet = true)
ZR_MISSION_CLASS_DEFINE(aMission13, PL_RAVIK, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission14, PL_RAVIK, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission15, PL_RAVIK, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission16, PL_RAVIK, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission17, PL_RAVIK, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission18, PL_RAVIK, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission19, PL_SOLEN, (void)0)
ZR_MISSION_CLASS_DEFINE(aMission20, PL_SOLEN, mLoadVyraSet = true)

#undef ZR_MISSION_CLASS_DEFINE

// The survival mode plays the character the game area keeps in event work word 2.
aVigilspire::aVigilspire() {
    mPlayerID = PL_SOLEN;
    if (getGameArea()) mPlayerID = static_cast<uint8_t>(getGameInt("mEventWork", PL_SOLEN, 2) & 0xFF);
}

void aVigilspire::startMission() {
    nMissionData::startMissionAtFirstRoom(*this, MISSION_NO);
    // Stage 1, the death counters and the two survival times start over.
    if (getGameArea()) (void)setGameIntAt("mEventWork", 1, 0);
    if (sEnemyCtrl* enemies = sEnemyCtrl::getInstance()) enemies->clearDieCount();
    if (sMediator* hub = sMediator::getInstance()) {
        hub->setVigilIncrementTime(7200.0f);
        hub->setVigilStylishTime(0.0f);
    }
}

void aVigilspire::finish() { missionFinish(*this, MISSION_NO); }
