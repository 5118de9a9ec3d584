#include "game/main/flow/aMission.h"

#include "engine/app/sApp.h"
#include "engine/app/sArea.h"
#include "engine/app/sMain.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrRandom.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "engine/io/sResource.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoResource.h"
#include "game/screen/uGUI_NowLoading.h"

#include <cstdio>
#include <utility>

ZR_DTI_DEFINE(aMission, cArea, 0)

namespace {

struct cMissionDemoRow {
    const char* mArchive;
    const char* mScene;
};

const cMissionDemoRow kMissionDemoTable[aMission::DEMO_TABLE_NUM] = {
    {"rom\\demo\\m02_305m", "demo\\scene\\m02\\m02_305m\\m02_305m"},
    {"rom\\demo\\m03_140m", "demo\\scene\\m03\\m03_140m\\m03_140m"},
    {"rom\\demo\\m07_198m", "demo\\scene\\m07\\m07_198m\\m07_198m"},
    {"rom\\demo\\m08_145m", "demo\\scene\\m08\\m08_145m\\m08_145m"},
    {"rom\\demo\\m08_150m", "demo\\scene\\m08\\m08_150m\\m08_150m"},
    {"rom\\demo\\m11_145m", "demo\\scene\\m11\\m11_145m\\m11_145m"},
    {"rom\\demo\\m11_148m", "demo\\scene\\m11\\m11_148m\\m11_148m"},
    {"rom\\demo\\m11_160m", "demo\\scene\\m11\\m11_160m\\m11_160m"},
    {"rom\\demo\\m11_168m", "demo\\scene\\m11\\m11_168m\\m11_168m"},
    {"rom\\demo\\m12_139m", "demo\\scene\\m12\\m12_139m\\m12_139m"},
    {"rom\\demo\\m09_129m", "demo\\scene\\m09\\m09_129m\\m09_129m"},
    {"rom\\demo\\m09_185m", "demo\\scene\\m09\\m09_185m\\m09_185m"},
    {"rom\\demo\\m08_140m", "demo\\scene\\m08\\m08_140m\\m08_140m"},
    {"rom\\demo\\m07_160m", "demo\\scene\\m07\\m07_160m\\m07_160m"},
    {"rom\\demo\\m18_210m", "demo\\scene\\m18\\m18_210m\\m18_210m"},
    {"rom\\demo\\sm01_b", "scr\\st800\\data\\sm01_b"},
    {"rom\\demo\\sm01_r", "scr\\st800\\data\\sm01_r"},
    {"rom\\demo\\sm02_b", "scr\\st801\\data\\sm02_b"},
    {"rom\\demo\\sm02_r", "scr\\st801\\data\\sm02_r"},
    {"rom\\demo\\sm03_b", "scr\\st802\\data\\sm03_b"},
    {"rom\\demo\\sm03_r", "scr\\st802\\data\\sm03_r"},
    {"rom\\demo\\sm04_b", "scr\\st803\\data\\sm04_b"},
    {"rom\\demo\\sm04_r", "scr\\st803\\data\\sm04_r"},
    {"rom\\demo\\sm05_s", "scr\\st804\\data\\sm05_s"},
    {"rom\\demo\\sm06_b", "scr\\st805\\data\\sm06_b"},
    {"rom\\demo\\sm06_r", "scr\\st805\\data\\sm06_r"},
    {"rom\\demo\\sm07_s", "scr\\st806\\data\\sm07_s"},
    {"rom\\demo\\sm08_b", "scr\\st807\\data\\sm08_b"},
    {"rom\\demo\\sm08_r", "scr\\st807\\data\\sm08_r"},
    {"rom\\demo\\sm09_b", "scr\\st808\\data\\sm09_b"},
    {"rom\\demo\\sm09_r", "scr\\st808\\data\\sm09_r"},
    {"rom\\demo\\sm10_b", "scr\\st809\\data\\sm10_b"},
    {"rom\\demo\\sm10_r", "scr\\st809\\data\\sm10_r"},
    {"rom\\demo\\sm11_s", "scr\\st810\\data\\sm11_s"},
    {"rom\\demo\\sm11_b", "scr\\st810\\data\\sm11_b"},
    {"rom\\demo\\sm11_r", "scr\\st810\\data\\sm11_r"},
    {"rom\\demo\\sm12_s", "scr\\st811\\data\\sm12_s"},
    {"rom\\demo\\m08_141m", "demo\\scene\\m08\\m08_141m\\m08_141m"},
    {"rom\\demo\\m08_142m", "demo\\scene\\m08\\m08_142m\\m08_142m"},
    {"rom\\demo\\m03_146m", "demo\\scene\\m03\\m03_146m\\m03_146m"},
};

const char* const kMissionPlayerArc[5] = {"rom\\player\\uPlayerRavik", "rom\\player\\uPlayerSolen",
                                          "rom\\player\\uPlayerKaedric", "rom\\player\\uPlayerVyra",
                                          "rom\\player\\uPlayerMeriel"};
const char* const kMissionModelNo[5] = {"pl006", "pl000", "pl030", "pl007", "pl008"};

/// Neighbours of the outdoor rooms 300-311; -1 entries are none.
const int16_t kMissionWeatherNeighbours[12][4] = {
    {301, -1, -1, -1},   {300, 302, 303, 306}, {301, 303, -1, -1}, {301, 302, 305, 308},
    {305, 307, 308, -1}, {303, 304, 306, -1},  {301, 305, -1, -1}, {304, 308, -1, -1},
    {303, 304, 307, -1}, {-1, -1, -1, -1},     {-1, -1, -1, -1},   {-1, -1, -1, -1},
};

/// One weather draw: a fresh 32-bit value of the global generator scaled to [0, 1).
double missionWeatherDraw() { return static_cast<double>(gRandom.rand()) * (1.0 / 4294967296.0); }


/// Costume suffixes: 1 the first extra costume, 3 the second, else none.
const char* missionModelSuffix(int32_t costume) { return costume == 1 ? "_ex00" : costume == 3 ? "_ex01" : ""; }
const char* missionDemoSuffix(int32_t costume) { return costume == 1 ? "_00" : costume == 3 ? "_01" : ""; }

int32_t missionCostume(uint8_t id) {
    const sSave* save = sSave::getInstance();
    return save ? save->getCostume(id) : 0;
}

} // namespace

aMission::aMission() = default;

aMission::~aMission() {
    for (cResource*& r : mpRoomArc) releaseArchive(r);
    for (cResource** r : {&mpPlayerArc, &mpPlSubArc, &mpPlMdlArc, &mpPlSubMdlArc, &mpPlMdlBaseArc,
                          &mpPlSubMdlBaseArc, &mpDemoPlayer, &mpDemoPlayerBase, &mpPlMdlRavikArc, &mpDemoRavik,
                          &mpPlMdlRavikBaseArc, &mpDemoRavikBase, &mpPlayerVyraArc, &mpPlMdlVyraArc, &mpDemoVyra,
                          &mpPlMdlVyraBaseArc, &mpDemoVyraBase, &mpUnlockMdlBaseArc, &mpUnlockMdlExArc,
                          &mpUnlockDemoBase, &mpUnlockDemoEx})
        releaseArchive(*r);
}

void aMission::createProperty(ZrPropertyList* list) {
    cArea::createProperty(list);
    using P = ZrProperty;
    list->addField("mPlayerID", P::TYPE_U8, 0, this, &mPlayerID);
    list->addField("mEventFlag", P::TYPE_U32, 0, this, mEventFlag, 2);
    list->addField("mEnemyResetMgr", P::TYPE_CLASS, 0, this, &mEnemyResetMgr);
    list->addField("mStageSetFlagMgr", P::TYPE_CLASS, 0, this, &mStageSetFlagMgr);
    list->addField("mRoomArcNo", P::TYPE_S32, 0, this, mRoomArcNo, 2);
    list->addField("mNowRoomArc", P::TYPE_BOOL, 0, this, &mNowRoomArc);
    for (auto [name, field] : {std::pair<const char*, cResource**>{"mpPlayerArc", &mpPlayerArc},
                               {"mpPlSubArc", &mpPlSubArc},
                               {"mpPlayerVyraArc", &mpPlayerVyraArc},
                               {"mpDemoPlayer", &mpDemoPlayer},
                               {"mpDemoRavik", &mpDemoRavik},
                               {"mpPlMdlArc", &mpPlMdlArc},
                               {"mpPlSubMdlArc", &mpPlSubMdlArc},
                               {"mpPlMdlVyraArc", &mpPlMdlVyraArc}})
        list->addField(name, P::TYPE_CLASSREF, P::ATTR_READONLY, this, field);
    list->addField("mTimer", P::TYPE_F32, 0, this, &mTimer);
}

ZrDTI* aMission::getParentDTI() {
    ZrDTI* game = ZrDTI::findByName("aGame");
    return game ? game : &cArea::DTI;
}

// --- helpers ----------------------------------------------------------------------------

cArea* aMission::getLiveArea(uint32_t level) {
    sArea* areas = sArea::getInstance();
    if (!areas || level >= sArea::LEVEL_MAX || level >= areas->mAreaPt) return nullptr;
    return areas->mpArea[level];
}

namespace {
/// Calls `fn` with the game area's property `name`; false without the area or the property.
template <class F>
bool missionWithGameProperty(const char* name, F fn) {
    cArea* game = aMission::getGameArea();
    if (!game) return false;
    ZrPropertyList list;
    game->createProperty(&list);
    ZrProperty* p = list.find(name);
    if (!p) return false;
    fn(*p);
    return true;
}
} // namespace

int32_t aMission::getGameInt(const char* name, int32_t fallback, uint32_t index) {
    int32_t value = fallback;
    missionWithGameProperty(name, [&](ZrProperty& p) {
        if (index > 0 && index >= p.mCount) return;
        // A field of several elements is read as the array it is.
        if (p.mCount > 1) p.mAttr |= ZrProperty::ATTR_ARRAY;
        p.mIndex = index;
        value = p.getInteger();
    });
    return value;
}

bool aMission::setGameInt(const char* name, int32_t value) {
    return missionWithGameProperty(name, [&](ZrProperty& p) { p.setInteger(value); });
}

float aMission::getGameFloat(const char* name, float fallback) {
    float value = fallback;
    missionWithGameProperty(name, [&](ZrProperty& p) { value = p.getF32(); });
    return value;
}

bool aMission::setGameIntAt(const char* name, int32_t value, uint32_t index) {
    bool inside = false;
    missionWithGameProperty(name, [&](ZrProperty& p) {
        if (index >= p.mCount && !(index == 0 && p.mCount == 0)) return;
        if (p.mCount > 1) p.mAttr |= ZrProperty::ATTR_ARRAY;
        p.mIndex = index;
        p.setInteger(value);
        inside = true;
    });
    return inside;
}

bool aMission::getGameVector(const char* name, ZrVector3& out) {
    return missionWithGameProperty(name, [&](ZrProperty& p) {
        const ZrVector4 v = p.getVector4();
        out = ZrVector3(v.x, v.y, v.z);
    });
}

bool aMission::setGameVector(const char* name, const ZrVector3& value) {
    return missionWithGameProperty(name, [&](ZrProperty& p) {
        const ZrVector3 v(value.x, value.y, value.z);
        p.setValue(&v);
    });
}

bool aMission::setGameFloat(const char* name, float value) {
    return missionWithGameProperty(name, [&](ZrProperty& p) { p.setFloat(value); });
}

aMission* aMission::getLiveMission() {
    cArea* area = getLiveArea(2);
    return area && area->getDTI()->isKindOf(&aMission::DTI) ? static_cast<aMission*>(area) : nullptr;
}

bool aMission::requestAreaByName(const char* name) {
    ZrDTI* dti = ZrDTI::findByName(name);
    sArea* areas = sArea::getInstance();
    if (!dti || !areas) return false;
    areas->requestArea(dti);
    return true;
}

void aMission::releaseArchive(cResource*& r) {
    if (r) {
        r->release();
        r = nullptr;
    }
}

uint32_t aMission::getArchiveLoadFlags() {
    if (const sApp* app = sApp::getInstance()) {
        const int32_t item = app->findItem("TextureResolution", 0xFFFF);
        if (item >= 0 && app->getItem(static_cast<uint32_t>(item))->getValue() == 2) return 0x8002;
    }
    return 2;
}

cResource* aMission::requestArchive(const std::string& path) {
    sKaldoResource* res = sKaldoResource::getInstance();
    if (!res || path.empty()) return nullptr;
    return res->loadResource(&rArchive::DTI, path.c_str(), mLoadFlags);
}

uint8_t aMission::choosePlayer(uint8_t id, int32_t& scenario, const cDipData* dip) {
    if (dip && dip->mForcePlayModeId >= 0 && dip->mForcePlayModeId <= 2) scenario = dip->mForcePlayModeId;
    uint8_t player;
    if (scenario == 1)
        player = PL_KAEDRIC;
    else if (scenario == 2)
        player = id == PL_RAVIK ? PL_VYRA : PL_MERIEL;
    else
        player = id == PL_RAVIK ? PL_RAVIK : PL_SOLEN;
    if (dip && dip->mDipSw[2]) player = PL_RAVIK;
    if (dip && dip->mForcePlayCharId >= 0) {
        player = static_cast<uint8_t>(dip->mForcePlayCharId);
        if (dip->mForcePlayCharId <= 4)
            scenario = dip->mForcePlayCharId == 2 ? 1 : dip->mForcePlayCharId >= 3 ? 2 : 0;
    }
    return player;
}

aMission::cCharacterNames aMission::makeCharacterNames(uint8_t id, int32_t costume) {
    cCharacterNames n;
    if (id > PL_MERIEL) return n;
    const std::string model = kMissionModelNo[id];
    n.mPlayer = kMissionPlayerArc[id];
    n.mModelBase = "rom\\player\\costume\\plmod_" + model;
    n.mModel = n.mModelBase + missionModelSuffix(costume);
    n.mDemoBase = "rom\\demo\\player\\" + model + "_demo";
    n.mDemo = n.mDemoBase + missionDemoSuffix(costume);
    return n;
}

void aMission::getDemoPlayerNames(std::string& withSuffix, std::string& base) const {
    const cCharacterNames n = makeCharacterNames(mPlayerID, missionCostume(mPlayerID));
    withSuffix = n.mDemo;
    base = n.mDemoBase;
}

// --- loading ----------------------------------------------------------------------------

void aMission::requestArchives() {
    sMediator* hub = sMediator::getInstance();
    sDip* dip = sDip::getInstance();
    int32_t scenario = hub ? hub->mScenario : 0;
    mPlayerID = choosePlayer(mPlayerID, scenario, dip ? &dip->mData : nullptr);
    if (hub) hub->mScenario = scenario;

    mLoadFlags = getArchiveLoadFlags();

    std::string demo, demoBase;
    getDemoPlayerNames(demo, demoBase);
    mpDemoPlayerBase = requestArchive(demoBase);
    mpDemoPlayer = requestArchive(demo);

    if (mLoadRavikSet || mLoadRavikSetAlt) {
        const cCharacterNames r = makeCharacterNames(PL_RAVIK, missionCostume(PL_RAVIK));
        mpPlMdlRavikBaseArc = requestArchive(r.mModelBase);
        mpDemoRavikBase = requestArchive(r.mDemoBase);
        mpPlMdlRavikArc = requestArchive(r.mModel);
        mpDemoRavik = requestArchive(r.mDemo);
    }

    // The save keeps no first-time-page flags and no extra-costume flag yet: the unlock set
    // loads whenever the class asks for it, without the extra costume of character 4.
    if (mLoadUnlockSet) {
        if (mPlayerID == PL_RAVIK) {
            const cCharacterNames r = makeCharacterNames(PL_RAVIK, 1);
            mpUnlockMdlBaseArc = requestArchive(r.mModelBase);
            mpUnlockMdlExArc = requestArchive(r.mModel);
            mpUnlockDemoBase = requestArchive(r.mDemoBase);
            mpUnlockDemoEx = requestArchive(r.mDemo);
        } else if (mPlayerID == PL_VYRA) {
            const cCharacterNames v = makeCharacterNames(PL_VYRA, 1);
            mpUnlockMdlBaseArc = requestArchive(v.mModelBase);
            mpUnlockDemoBase = requestArchive(v.mDemoBase);
        }
    }

    if (mLoadVyraSet) {
        const cCharacterNames v = makeCharacterNames(PL_VYRA, missionCostume(PL_VYRA));
        mpPlMdlVyraBaseArc = requestArchive(v.mModelBase);
        mpDemoVyraBase = requestArchive(v.mDemoBase);
        mpPlMdlVyraArc = requestArchive(v.mModel);
        mpPlayerVyraArc = requestArchive(v.mPlayer);
        mpDemoVyra = requestArchive(v.mDemo);
    }

    const int32_t costume = missionCostume(mPlayerID);
    const cCharacterNames pl = makeCharacterNames(mPlayerID, costume);
    if (getMissionNo() == 1 && mPlayerID == PL_SOLEN) {
        const std::string sub = "rom\\player\\costume\\plmod_pl024";
        mpPlSubMdlBaseArc = requestArchive(sub);
        mpPlSubMdlArc = requestArchive(sub + missionModelSuffix(costume));
        mpPlSubArc = requestArchive("rom\\player\\uPlayerSolenTutorial");
    }
    mpPlMdlBaseArc = requestArchive(pl.mModelBase);
    mpPlMdlArc = requestArchive(pl.mModel);
    mpPlayerArc = requestArchive(pl.mPlayer);
}

bool aMission::load() {
    const uint32_t step = mRno & 0xFF;
    auto setStep = [this](uint32_t s) { mRno = (mRno & ~0xFFu) | s; };
    switch (step) {
    case 0: {
        nFlowArea::clearToBlack();
        if (sUnit* units = sUnit::getInstance()) units->killAll();
        setStep(1);
        [[fallthrough]];
    }
    case 1: {
        if (sResource* res = sResource::getInstance(); res && res->isLoading()) return false;
        if (!isAllUnitsGone()) return false;
        if (sUnit* units = sUnit::getInstance()) {
            cUnit* loading = new uGUI_NowLoading();
            if (!units->addUnit(NOW_LOADING_LINE, loading, 0)) delete loading;
        }
        setStep(2);
        return false;
    }
    case 2:
        requestArchives();
        setStep(3);
        return false;
    case 3: {
        // A player archive that cannot be had would hold the mission here for ever: it is
        // reported once, dropped, and the mission goes on as for a missing file.
        if (!mpPlayerArc || (mpPlayerArc->getState() & cResource::STATE_FAILED) != 0) {
            if (!mPlayerArcReported) {
                const cCharacterNames n = makeCharacterNames(mPlayerID, 0);
                ZrLog::print("%s: the player archive %s failed to load; the mission goes on without it\n",
                             getName(), n.mPlayer.c_str());
                mPlayerArcReported = true;
            }
            releaseArchive(mpPlayerArc);
            setStep(STEP_DONE);
        } else if ((mpPlayerArc->getState() & cResource::STATE_LOADED) != 0) {
            setStep(STEP_DONE);
        }
        return false;
    }
    case STEP_DONE: {
        if (sUnit* units = sUnit::getInstance()) units->killLine(NOW_LOADING_LINE);
        setStep(0);
        return true;
    }
    default:
        return false;
    }
}

// --- start and frame ------------------------------------------------------------------

void aMission::start() {
    startMission();
    if (!getLiveArea(static_cast<uint32_t>(mAreaPt) + 1)) openTitle();
}

void aMission::move() {
    sMain* main = sMain::getInstance();
    if (main && !main->isRunFrame()) return;
    if (mStarted && !getLiveArea(static_cast<uint32_t>(mAreaPt) + 1)) restartMission();
    mStarted = true;
}

bool aMission::isAllUnitsGone() {
    sUnit* units = sUnit::getInstance();
    if (!units) return true;
    for (uint32_t line = 0; line < units->getLineNum(); ++line) {
        const sUnit::MoveLine& l = units->getLine(line);
        for (uint32_t i = 0; cUnit* u = l.getUnitAt(i); ++i)
            if (!u->hasFlag(cUnit::BE_FIX)) return false;
    }
    return true;
}

void aMission::startMission() {
    mEventFlag[0] = mEventFlag[1] = 0;
    mEventFlagSave[0] = mEventFlagSave[1] = 0;
    mEventScript.setData(getMissionScript());
    mEnemyResetMgr.clear();
    mStageSetFlagMgr.clear();
    mWeatherRoomNo = -1;
    mWeatherPrevRoomNo = -1;
    mWeather = 2;
    mWeatherStay = 100;
    aRoom::mFadeInNo = 0;
    aRoom::mFadeOutNo = 0;
    if (sMain* main = sMain::getInstance()) {
        main->mDeltaTimeLimite = 2.0f;
        main->mMaxFps = 120.0f;
    }
}

void aMission::restartMission() {
    startMission();
    // Leaving the room this restart replaces does not count as a visit.
    if (cArea* below = getLiveArea(static_cast<uint32_t>(mAreaPt) + 1);
        below && below->getDTI()->isKindOf(&aRoom::DTI))
        static_cast<aRoom*>(below)->mCancelRoomCame = true;
    openTitle();
}

void aMission::openTitle() {
    if (!requestAreaByName("aMissionTitle"))
        ZrLog::print("%s: no mission title area to open\n", getName());
}

void aMission::finish() {
    if (!requestAreaByName("aMissionResult")) ZrLog::print("%s: no mission result area\n", getName());
}

void aMission::toMissionSelect() {
    if (!requestAreaByName("aMissionSelect")) ZrLog::print("%s: no mission select area\n", getName());
}

void aMission::retryRoom(int32_t value) {
    mEventFlagSave[0] = mEventFlag[0];
    mEventFlagSave[1] = mEventFlag[1];
    mEnemyResetMgr.save();
    cArea* room = getLiveArea(static_cast<uint32_t>(mAreaPt) + 1);
    setNextArea(room ? room->getDTI() : nullptr, value);
}

void aMission::gotoNextArea() {
    sMediator* hub = sMediator::getInstance();
    sArea* areas = sArea::getInstance();
    if (!areas) return;
    if (!hub || hub->mMissionNo == 0) {
        setGameInt("mEnterDoor", -1);
        setGameInt("mPlPosSetFlg", 0);
        char name[32];
        std::snprintf(name, sizeof(name), "aRoom%03d", hub ? hub->mRoomNo : 0);
        if (!requestAreaByName(name)) requestAreaByName("aTitle");
        return;
    }
    setGameInt("mEnterDoor", mNextAreaValue);
    setGameInt("mPlPosSetFlg", 1);
    if (mpNextAreaDTI) areas->requestArea(mpNextAreaDTI);
}

void aMission::continueFromCheckpoint() {
    mEventFlag[0] = mEventFlagSave[0];
    mEventFlag[1] = mEventFlagSave[1];
    mEnemyResetMgr.restore();
    gotoNextArea();
}

void aMission::updateMissionScript() {
    const sMediator* hub = sMediator::getInstance();
    const sMain* main = sMain::getInstance();
    mEnemyResetMgr.update(hub ? hub->mRoomNo : -1, main ? main->mDeltaTime : 1.0f);
    if (!mEventScript.run()) mEventScript.setData(getMissionScript());
    if (isEventFlag(63)) setEventFlag(62);
    setEventFlag(63);
}

// --- demos, characters, room archives ---------------------------------------------------

const char* aMission::getDemoArchiveName(uint32_t index) {
    return index < DEMO_TABLE_NUM ? kMissionDemoTable[index].mArchive : nullptr;
}

const char* aMission::getDemoSceneName(uint32_t index) {
    return index < DEMO_TABLE_NUM ? kMissionDemoTable[index].mScene : nullptr;
}

const char* aMission::getDemoArchive(uint32_t index) {
    if (index & 0x80) return aMission::getDemoArchiveName(index & ~0x80u);
    return getDemoArchiveName(index);
}

const char* aMission::getDemoScene(uint32_t index) {
    if (index & 0x80) return aMission::getDemoSceneName(index & ~0x80u);
    return getDemoSceneName(index);
}

bool aMission::changePlayer(uint8_t id) {
    if (id == mPlayerID) return false;
    releaseArchive(mpPlayerArc);
    mPlayerID = id;
    mpPlayerArc = requestArchive(id == PL_SOLEN ? "rom\\player\\uPlayerSolen" : "rom\\player\\uPlayerRavik");
    return true;
}

void aMission::preloadRoomArc(int32_t roomNo) {
    const int slot = mNowRoomArc ? 0 : 1;
    if (mRoomArcNo[slot] == roomNo) return;
    releaseArchive(mpRoomArc[slot]);
    // The room archive of a room number is the room area's own request; the room asks
    // for it through its class, which lives on the level below.
    if (getLiveArea(static_cast<uint32_t>(mAreaPt) + 1)) {
        char path[48];
        std::snprintf(path, sizeof(path), "rom\\room\\st%03d", roomNo);
        const uint32_t flags = mLoadFlags;
        mLoadFlags = 2;
        mpRoomArc[slot] = requestArchive(path);
        mLoadFlags = flags;
    }
    mRoomArcNo[slot] = roomNo;
}

void aMission::setStageSetFlag(int32_t id) {
    std::lock_guard<std::mutex> lock(mAreaLock);
    mStageSetFlagMgr.setFlag(id);
}

bool aMission::checkStageSetFlag(int32_t id) {
    std::lock_guard<std::mutex> lock(mAreaLock);
    return mStageSetFlagMgr.checkFlag(id);
}

// --- weather ----------------------------------------------------------------------------

bool aMission::isWeatherRoomOpen(int32_t room, int32_t mission) const {
    if (room >= 309) return false;
    struct cRule {
        int32_t mMission, mRoom;
        uint32_t mFlag;
    };
    static const cRule kRules[] = {{6, 300, 20}, {7, 300, 0},  {7, 302, 2}, {7, 303, 12},
                                   {7, 307, 15}, {8, 304, 0}, {8, 306, 6}, {14, 304, 0}};
    for (const cRule& r : kRules)
        if (r.mMission == mission && r.mRoom == room && !isEventFlag(r.mFlag)) return false;
    return true;
}

int16_t aMission::updateWeather(int32_t room, int32_t enterDoor, int16_t current) {
    const sMediator* hub = sMediator::getInstance();
    if (room < 300 || room > 311 || !hub) return current;
    const sDip* dip = sDip::getInstance();
    const int32_t force = dip ? dip->mData.mForceWeather : -1;
    const int32_t mission = hub->mMissionNo;
    if (force < 0 && (mission < 1 || mission > 19)) return current;

    auto store = [&](int16_t w) {
        mWeather = w;
        mWeatherStay = 0;
        mWeatherPrevRoomNo = mWeatherRoomNo;
        mWeatherRoomNo = static_cast<int16_t>(room);
        return w;
    };
    if (mission == 13 && !isEventFlag(9)) {
        int16_t w = 1;
        if (room == 308)
            w = (enterDoor == 2 || enterDoor == 8 || enterDoor == 13) ? 0 : 1;
        else if (room == 307 || room >= 309)
            w = 0;
        return store(w);
    }
    if (force >= 0) return store(static_cast<int16_t>(force));

    int16_t result = current;
    if (!isWeatherRoomOpen(room, mission)) {
        result = 0;
    } else if (room == mWeatherPrevRoomNo) {
        result = mWeather; // walked back: the weather stays
        mWeatherStay = 1;
    } else {
        ++mWeatherStay;
        bool anyClosed = false;
        for (int16_t n : kMissionWeatherNeighbours[room - 300])
            if (n >= 0 && !isWeatherRoomOpen(n, mission)) anyClosed = true;
        if (anyClosed) {
            if (mWeather == 0 || mWeather == 2)
                result = missionWeatherDraw() < 0.6 ? 0 : 2;
            else if (mWeather == 1)
                result = 2;
        } else if (mWeatherStay < 2) {
            result = mWeather;
        } else if (mWeather == 0) {
            result = missionWeatherDraw() < 0.6 ? 0 : 2;
        } else if (mWeather == 1) {
            result = missionWeatherDraw() < 0.4 ? 2 : 1;
        } else if (mWeather == 2) {
            if (missionWeatherDraw() < 0.37)
                result = 0;
            else
                result = missionWeatherDraw() < 0.4 ? 2 : 1;
        }
    }
    if (result != mWeather) mWeatherStay = 0;
    mWeatherPrevRoomNo = mWeatherRoomNo;
    mWeatherRoomNo = static_cast<int16_t>(room);
    mWeather = result;
    return result;
}
