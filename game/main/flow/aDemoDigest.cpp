#include "game/main/flow/aDemoDigest.h"

#include "engine/app/cUnit.h"
#include "engine/app/rScheduler.h"
#include "engine/app/sArea.h"
#include "engine/app/sPad.h"
#include "engine/app/sUnit.h"
#include "engine/app/sVibration.h"
#include "engine/app/uScheduler.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "engine/render/sRender.h"
#include "engine/render/scene/rTexture.h"
#include "game/main/flow/aGame.h"
#include "game/main/flow/aKaldo.h"
#include "game/main/flow/aMission.h"
#include "game/main/flow/nFlowArea.h"
#include "game/main/flow/refreshUnitRef.h"
#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/services/sKaldoResource.h"
#include "game/main/services/sKaldoSound.h"
#include "game/screen/getLanguage.h"
#include "game/screen/isAllUnitsGone.h"
#include "game/screen/uGUI_NowLoading.h"
#include "game/screen/uKaldoGUI.h"

#include <cstdio>
#include <iterator>
#include <strings.h>

ZR_DTI_DEFINE(aDemoDigest, cArea, 0)

namespace {

using cDemo = aDemoDigest::cDemo;

const cDemo kDemoScenario0[] = {
    {"m00_100s", -1},  {"m01_100s", -1},  {"m01_200b", 0},    {"m01_250b", 0},    {"m01_270b", 0},
    {"m01_300c", -1},  {"m02_100s", -1},  {"m02_101s", -1},   {"m02_110m", 2},    {"m02_200b", 3},
    {"m02_230m", 7},   {"m02_245m", 6},   {"m02_250b", 9},    {"m02_300c", 9},    {"m03_110m", 105},
    {"m03_130b", 105}, {"m03_200b", 207}, {"m03_250b", 207},  {"m03_300c", 207},  {"m04_200b", 204},
    {"m04_250b", 204}, {"m04_300c", 204}, {"m05_115m", 209},  {"m05_160m", 200},  {"m05_300c", -1},
    {"m06_115m", 213}, {"m06_125m", 214}, {"m06_135m", 214},  {"m06_200b", 215},  {"m06_250b", 215},
    {"m06_265m", 217}, {"m06_285m", 205}, {"m06_300c", -1},   {"m07_100s", -1},   {"m07_115m", 302},
    {"m07_190m", 303}, {"m07_195m", 303}, {"m07_200b", 307},  {"m07_300c", 307},  {"m08_130m", 306},
    {"m08_200b", 400}, {"m08_300c", 400}, {"m09_115m", 400},  {"m09_125m", 401},  {"m09_130m", 402},
    {"m09_200b", 404}, {"m09_300c", 404}, {"m10_110m", -1},   {"m10_115m", 403},  {"m10_200b", 408},
    {"m10_300c", -1},  {"m11_200b", -1},  {"m11_210m", -1},   {"m11_300c", -1},   {"m11_301c", -1},
    {"m11_302c", -1},  {"m12_100s", -1},  {"m12_101s", -1},   {"m12_102s", -1},   {"m12_110m", 407},
    {"m12_165m", 400}, {"m12_300c", -1},  {"m13_200b", 307},  {"m13_300c", 307},  {"m14_110m", 304},
    {"m15_110m", 205}, {"m15_115m", 204}, {"m15_200b", 204},  {"m15_300c", 204},  {"m16_110m", 212},
    {"m16_125m", 214}, {"m16_150m", 105}, {"m16_200b", 9},    {"m16_300c", 9},    {"m17_200b", 10},
    {"m17_250b", 10},  {"m17_300c", -1},  {"m18_100s", -1},   {"m18_101s", -1},   {"m18_160m", -1},
    {"m18_300c", -1},  {"m19_100s", -1},  {"m19_105m", 501},  {"m19_300c", -1},   {"m20_100s", -1},
    {"m20_200b", -1},  {"m20_201b", -1},  {"m20_300c", -1},   {"m21_300c", -1},   {"m22_300c", -1},
};

const cDemo kDemoScenario1[] = {
    {"m30_100s", -1},     {"m02_245m_k", 6},    {"m03_110m_k", 105}, {"m03_250b_k", 207}, {"m05_160m_k", 200},
    {"m06_115m_k", 213},  {"m06_125m_k", 214},  {"m06_135m_k", 214}, {"m06_265m_k", 217}, {"m06_285m_k", 205},
    {"m07_115m_k", 302},  {"m07_190m_k", 303},  {"m07_195m_k", 303}, {"m09_125m_k", 401}, {"m10_110m_k", -1},
    {"m11_210m_k", -1},   {"m12_165m_k", 400},  {"m14_110m", 304},   {"m15_110m_k", 205}, {"m20_200b_k", -1},
    {"m30_300c", -1},     {"m30_301c", -1},
};

const cDemo kDemoScenario2[] = {
    {"m40_100s", -1},      {"m02_245m_vm", 6},    {"m03_110m_vm", 105}, {"m03_250b_vm", 207}, {"m05_160m_vm", 200},
    {"m06_115m_vm", 213},  {"m06_125m_vm", 214},  {"m06_135m_vm", 214}, {"m06_265m_vm", 217}, {"m06_285m_vm", 205},
    {"m07_115m_vm", 302},  {"m07_190m_vm", 303},  {"m07_195m_vm", 303}, {"m09_125m_vm", 401}, {"m10_110m_vm", -1},
    {"m11_210m_vm", -1},   {"m12_165m_vm", 400},  {"m14_110m", 304},    {"m15_110m_vm", 205}, {"m20_200b_vm", -1},
    {"m40_300c", -1},      {"m40_301c", -1},
};

static_assert(std::size(kDemoScenario0) == 90 && std::size(kDemoScenario1) == 22 && std::size(kDemoScenario2) == 22);

const aDemoDigest::cPlayerArc kPlayerArcs[aDemoDigest::SCENARIO_NUM][aDemoDigest::PLAYER_ARC_NUM] = {
    {{"pl006_demo", 0}, {"pl000_demo", 1}},
    {{"pl030_demo", 2}, {"pl006_demo", -1}},
    {{"pl008_demo", 4}, {"pl007_demo", 3}},
};

struct cExtraRow {
    const char* mArchive;
    const char* mModels[aDemoDigest::EXTRA_ARC_NUM + 1]; // null-terminated
};

const cExtraRow kExtraRows[] = {
    {"rom\\demo\\m06_300c", {"pl006"}},
    {"rom\\demo\\m10_200b", {"pl006"}},
    {"rom\\demo\\m10_300c", {"pl006", "pl007"}},
    {"rom\\demo\\m11_300c", {"pl006", "pl007"}},
    {"rom\\demo\\m11_302c", {"pl006", "pl007"}},
    {"rom\\demo\\m12_300c", {"pl007", "pl008"}},
    {"rom\\demo\\m18_100s", {"pl007"}},
    {"rom\\demo\\m18_300c", {"pl000"}},
    {"rom\\demo\\m19_100s", {"pl006"}},
    {"rom\\demo\\m19_300c", {"pl006"}},
    {"rom\\demo\\m20_201b", {"pl006"}},
    {"rom\\demo\\m21_300c", {"pl006"}},
    {"rom\\demo\\m22_300c", {"pl006", "pl007", "pl008"}},
    {"rom\\demo\\m40_100s", {"pl006", "pl007", "pl008"}},
    {"rom\\demo\\m40_300c", {"pl006", "pl007", "pl008"}},
    {"rom\\demo\\m40_301c", {"pl000", "pl006", "pl007", "pl008"}},
};
static_assert(std::size(kExtraRows) == 16);

/// The character whose costume a model number wears.
int32_t digestModelCharacter(const char* model) {
    struct Row {
        const char* mNumber;
        int32_t mCharacter;
    };
    static constexpr Row kRows[] = {{"000", 1}, {"006", 0}, {"007", 3}, {"008", 4}, {"030", 2}};
    for (const Row& r : kRows)
        if (std::strstr(model, r.mNumber)) return r.mCharacter;
    return -1;
}

/// The costume suffix of `character`; "" for -1.
const char* digestSuffix(int32_t character) {
    if (character < 0) return "";
    const sSave* save = sSave::getInstance();
    return aDemoDigest::getCostumeSuffix(save ? save->getCostume(character) : 0);
}

void digestRelease(cResource*& r) { aMission::releaseArchive(r); }

void digestDie(cUnit*& unit) {
    (void)refreshUnitRef(unit);
    if (unit) unit->die();
    unit = nullptr;
}

void digestStopVibration() {
    if (sKaldoPad* pads = sKaldoPad::getInstance()) pads->vibStop(0);
    if (sVibration* vibration = sVibration::getInstance()) vibration->stopAll();
}

bool digestStartPressed() {
    const sKaldoPad* pads = sKaldoPad::getInstance();
    return pads && (pads->getTrg(0) & sKaldoPad::BTN_START) != 0;
}

} // namespace

// --- tables -------------------------------------------------------------------------------

int32_t aDemoDigest::getDemoNum(int32_t scenario) {
    switch (scenario) {
    case 0: return static_cast<int32_t>(std::size(kDemoScenario0));
    case 1: return static_cast<int32_t>(std::size(kDemoScenario1));
    case 2: return static_cast<int32_t>(std::size(kDemoScenario2));
    default: return 0;
    }
}

const aDemoDigest::cDemo* aDemoDigest::getDemo(int32_t scenario, int32_t index) {
    if (index < 0 || index >= getDemoNum(scenario)) return nullptr;
    const cDemo* list = scenario == 0 ? kDemoScenario0 : scenario == 1 ? kDemoScenario1 : kDemoScenario2;
    return &list[index];
}

std::string aDemoDigest::getDemoArchivePath(const char* id) { return std::string("rom\\demo\\") + id; }

std::string aDemoDigest::getDemoSchedulePath(const char* id) {
    const std::string full(id);
    std::string folder = "demo\\scene";
    std::string base = full;
    for (const char* suffix : {"_k", "_vm"}) {
        const std::string s(suffix);
        if (full.size() > s.size() && full.compare(full.size() - s.size(), s.size(), s) == 0) {
            folder += s;
            base = full.substr(0, full.size() - s.size());
            break;
        }
    }
    return folder + "\\" + base.substr(0, 3) + "\\" + base + "\\" + full;
}

const char* aDemoDigest::getButtonArchivePath(int32_t language) {
    switch (language) {
    case 1: return "rom\\gui\\storytheater\\button_eng";
    case 2: return "rom\\gui\\storytheater\\button_ger";
    case 3: return "rom\\gui\\storytheater\\button_fre";
    case 4: return "rom\\gui\\storytheater\\button_spa";
    case 5: return "rom\\gui\\storytheater\\button_ita";
    default: return "rom\\gui\\storytheater\\button_jpn";
    }
}

const aDemoDigest::cPlayerArc* aDemoDigest::getPlayerArcs(int32_t scenario) {
    return scenario >= 0 && scenario < static_cast<int32_t>(SCENARIO_NUM) ? kPlayerArcs[scenario] : nullptr;
}

const char* aDemoDigest::getCostumeSuffix(int32_t costume) {
    return costume == 1 ? "_00" : costume == 3 ? "_01" : "";
}

const char* const* aDemoDigest::getExtraModels(const char* archive) {
    if (!archive) return nullptr;
    for (const cExtraRow& row : kExtraRows)
        if (strcasecmp(row.mArchive, archive) == 0) return row.mModels;
    return nullptr;
}

// --- life ---------------------------------------------------------------------------------

aDemoDigest::~aDemoDigest() {
    releaseDemo();
    digestRelease(mpDemoResource);
    digestRelease(mpBtnArchive);
}

ZrDTI* aDemoDigest::getParentDTI() { return &aGame::DTI; }

void aDemoDigest::createProperty(ZrPropertyList* list) {
    cArea::createProperty(list);
    using P = ZrProperty;
    list->addField("mpArchive", P::TYPE_CLASSREF, 0, this, &mpArchive);
    list->addField("mpStageArc", P::TYPE_CLASSREF, 0, this, &mpStageArc);
    list->addField("mpButtonUnit", P::TYPE_CLASSREF, 0, this, &mpButtonUnit);
    list->addField("mpDemoResource", P::TYPE_CLASSREF, 0, this, &mpDemoResource);
    list->addField("mpDemoScheduler", P::TYPE_CLASSREF, 0, this, &mpDemoScheduler);
    list->addField("mpBattleStream", P::TYPE_CLASSREF, 0, this, &mpBattleStream);
    list->addField("mpBtnArchive", P::TYPE_CLASSREF, 0, this, &mpBtnArchive);
}

bool aDemoDigest::load() {
    switch (getStep()) {
    case 0:
        nFlowArea::clearToBlack();
        nFlowArea::killAllUnits();
        setStep(1);
        return false;
    case 1:
        if (!isAllUnitsGone()) return false;
        if (sUnit* units = sUnit::getInstance()) {
            cUnit* loading = new uGUI_NowLoading();
            if (!units->addUnit(LOADING_LINE, loading, 0)) delete loading;
        }
        setStep(2);
        return false;
    case 2:
        if (sKaldoResource* res = sKaldoResource::getInstance())
            mpBtnArchive = res->loadResource(&rArchive::DTI, getButtonArchivePath(getLanguage()), 2);
        setStep(3);
        return false;
    case 3: {
        // A button archive that cannot load would keep the area loading for ever: the
        // menu comes up without it.
        bool failed = !mpBtnArchive;
        if (!isLoaded(mpBtnArchive, failed) && !failed) return false;
        if (failed) {
            ZrLog::print("%s: can't load %s\n", getName(), getButtonArchivePath(getLanguage()));
            digestRelease(mpBtnArchive);
        }
        if (sUnit* units = sUnit::getInstance()) units->killLine(LOADING_LINE);
        setStep(0);
        return true;
    }
    default:
        return false;
    }
}

void aDemoDigest::start() {
    mTimer = 0.0f;
    mLastResult = 0;
    mIndex = mEndIndex = mSavedIndex = 0;
    mPlayAll = false;
    mSkip = false;
    if (sMediator* hub = sMediator::getInstance()) {
        hub->mAreaDemoDigest = true;
        hub->resetMaxFrameRate();
    }
}

void aDemoDigest::leave() {
    nFlowArea::killAllUnits();
    if (sMediator* hub = sMediator::getInstance()) hub->mAreaDemoDigest = false;
}

// --- helpers ------------------------------------------------------------------------------

cResource* aDemoDigest::requestArchive(const std::string& path, bool textureFlags) {
    sKaldoResource* res = sKaldoResource::getInstance();
    if (!res) return nullptr;
    return res->loadResource(&rArchive::DTI, path.c_str(), textureFlags ? aMission::getArchiveLoadFlags() : 2);
}

bool aDemoDigest::isLoaded(const cResource* r, bool& failed) {
    if (!r) return false;
    if (r->getState() & cResource::STATE_LOADED) return true;
    if (r->getState() & cResource::STATE_FAILED) failed = true;
    return false;
}

void aDemoDigest::releaseDemo() {
    digestRelease(mpArchive);
    digestRelease(mpStageArc);
    for (cResource*& r : mpPlayerArc) digestRelease(r);
    for (cResource*& r : mpPlayerBaseArc) digestRelease(r);
    for (cResource*& r : mpExtraArc) digestRelease(r);
    for (cResource*& r : mpExtraBaseArc) digestRelease(r);
}

void aDemoDigest::refreshUnits() {
    (void)refreshUnitRef(mpDemoScheduler);
    (void)refreshUnitRef(mpIntervene);
    (void)refreshUnitRef(mpButtonUnit);
}

// --- move ---------------------------------------------------------------------------------

bool aDemoDigest::requestLastDemoMusic(int32_t scenario, int32_t index) {
    // The last demo of scenarios 1 and 2 plays on into battle music.
    if (index != LAST_STORY_DEMO || (scenario != 1 && scenario != 2)) return false;
    cArea* game = aMission::getGameArea();
    sKaldoSound* sound = sKaldoSound::getInstance();
    if (!sound || !game || !game->isKindOf(&aGame::DTI)) return false;
    cResource* bank = static_cast<aGame*>(game)->mBattleBgm.get();
    if (!bank) return false;
    sound->requestStream(bank, scenario == 1 ? 94 : 95, -1, sSound::Param{});
    return true;
}

uint8_t aDemoDigest::chooseFromMenu(int32_t result, int32_t demoValue) {
    mLastResult = result;
    switch (result) {
    case 0:
        mSavedIndex = mIndex;
        mPlayAll = true;
        mIndex = 0;
        mEndIndex = demoValue;
        break;
    case 1:
    case 2:
        mIndex = demoValue;
        mEndIndex = 1;
        break;
    case 4:
        return 10;
    default:
        return 0; // no known choice: the menu again
    }
    // The special movie is the choice of this turn only.
    mSpMovie = result == 2;
    mGuide = 1;
    mTimer = 0.0f;
    return 2;
}

void aDemoDigest::moveMenu() {
    if (getStep() == 0) {
        const sMediator* hub = sMediator::getInstance();
        mpMenu = static_cast<uKaldoGUI*>(nFlowArea::createUnit("uGUI_DemoDigest", uKaldoGUI::DTI, MENU_LINE));
        (void)nFlowArea::setValue(mpMenu, "mScenario", hub ? hub->mScenario : 0);
        (void)nFlowArea::setValue(mpMenu, "mLastResult", mLastResult);
        (void)nFlowArea::setValue(mpMenu, "mLastIndex", mIndex);
        setStep(1);
        return;
    }
    (void)refreshUnitRef(mpMenu);
    if (!mpMenu) {
        setStep(10);
        return;
    }
    if (!mpMenu->isEnd()) return;
    const int32_t result = mpMenu->getResult();
    const int32_t demoValue = nFlowArea::getValue(mpMenu, "mDemoValue", 0);
    setStep(chooseFromMenu(result, demoValue));
    mpMenu->die();
    mpMenu = nullptr;
    mTimer = 0.0f;
}

void aDemoDigest::requestDemo() {
    if (mSpMovie) {
        setStep(11);
        return;
    }
    const sMediator* hub = sMediator::getInstance();
    const int32_t scenario = hub ? hub->mScenario : 0;
    // An index the menu gave outside the scenario's list plays nothing.
    const cDemo* demo = getDemo(scenario, mIndex);
    const cPlayerArc* players = getPlayerArcs(scenario);
    if (!demo || !players) {
        setStep(9);
        return;
    }
    if (demo->mStage >= 0) {
        char path[32];
        std::snprintf(path, sizeof(path), "rom\\room\\st%03d", demo->mStage);
        mpStageArc = requestArchive(path, false);
    }
    for (uint32_t i = 0; i < PLAYER_ARC_NUM; ++i)
        mpPlayerBaseArc[i] = requestArchive(std::string("rom\\demo\\player\\") + players[i].mModel, true);
    for (uint32_t i = 0; i < PLAYER_ARC_NUM; ++i)
        mpPlayerArc[i] = requestArchive(std::string("rom\\demo\\player\\") + players[i].mModel +
                                            digestSuffix(players[i].mCharacter),
                                        true);
    const std::string archive = getDemoArchivePath(demo->mId);
    if (const char* const* models = getExtraModels(archive.c_str())) {
        for (uint32_t i = 0; i < EXTRA_ARC_NUM && models[i]; ++i) {
            if (mpExtraArc[i] || mpExtraBaseArc[i]) break;
            const std::string base = std::string("rom\\demo\\player\\") + models[i] + "_demo";
            mpExtraBaseArc[i] = requestArchive(base, true);
            mpExtraArc[i] = requestArchive(base + digestSuffix(digestModelCharacter(models[i])), true);
        }
    }
    mpArchive = requestArchive(archive, true);
    if (!mpArchive) {
        setStep(9);
        return;
    }
    if (sUnit* units = sUnit::getInstance()) {
        cUnit* loading = new uGUI_NowLoading();
        if (!units->addUnit(LOADING_LINE, loading, 0)) delete loading;
    }
    setStep(4);
}

void aDemoDigest::startDemo() {
    sMediator* hub = sMediator::getInstance();
    if (hub) {
        (void)hub->requestFrameRate(30.0f);
        (void)hub->requestFrameWait(false, false);
    }
    if (sRender* render = sRender::getInstance()) {
        render->mCutSceneFlag = 1;
        render->setModeWord(0);
    }
    if (mpDemoResource->getDTI()->isKindOf(&rScheduler::DTI))
        mpDemoScheduler = static_cast<uScheduler*>(nFlowArea::createUnit("uStreamScheduler", uScheduler::DTI, PLAY_LINE));
    if (mpDemoScheduler) {
        mpDemoScheduler->setResource(static_cast<rScheduler*>(mpDemoResource));
        if (hub) {
            hub->mpDemoScheduler = mpDemoScheduler;
            hub->mFinishDemoFlag = false;
        }
        mpDemoScheduler->setFrame(0);
        (void)nFlowArea::setValue(mpDemoScheduler, "mSoundStart", 0);
        (void)mpDemoScheduler->setPause(false);
        mpIntervene = nFlowArea::createUnit("uDemoIntervene", cUnit::DTI, LOADING_LINE);
        mpButtonUnit = nFlowArea::createUnit("uGUI_DemoButton", cUnit::DTI, LOADING_LINE);
        (void)nFlowArea::setValue(mpButtonUnit, "mPlayAll", mPlayAll ? 1 : 0);
        (void)nFlowArea::setValue(mpButtonUnit, "mGuide", mGuide);
        if (mpButtonUnit) mpButtonUnit->setFlag(cUnit::BE_DRAW, false);
        (void)requestLastDemoMusic(hub ? hub->mScenario : 0, mIndex);
        setStep(6);
    } else {
        setStep(9);
    }
    digestRelease(mpDemoResource); // the scheduler holds its own reference
}

void aDemoDigest::movePlaying() {
    if (mpDemoScheduler && mpButtonUnit)
        mpButtonUnit->setFlag(cUnit::BE_DRAW, nFlowArea::getValue(mpDemoScheduler, "mStarted", 0) != 0);
    refreshUnits();
    bool next = false;
    if (mpButtonUnit) {
        mSkip = nFlowArea::getValue(mpButtonUnit, "mSkip", 0) != 0;
        next = nFlowArea::getValue(mpButtonUnit, "mNext", 0) != 0;
    }
    if (digestStartPressed()) mSkip = true;
    if (mPlayAll) {
        const sKaldoPad* pads = sKaldoPad::getInstance();
        const sPad* engine = sPad::getInstance();
        if (pads && engine && (pads->getTrg(0) & engine->mDecideButton)) next = true;
    }
    if (!mpDemoScheduler) {
        setStep(9);
        return;
    }
    const bool started = nFlowArea::getValue(mpDemoScheduler, "mStarted", 0) != 0;
    if (!started) return;
    // "Demo Skip" plays only the first frames of every demo but a few.
    if (sDip::isSwitchOn(74) && mIndex != 1 && mIndex != 7 && mIndex != 29 && mIndex != 53 && mIndex != 57) next = true;
    const bool ended = nFlowArea::getValue(mpDemoScheduler, "mEnded", 0) != 0;
    if (!ended && !mSkip && !next) return;
    // Stopped: no schedule, no track units; the scheduler then reports its end.
    (void)mpDemoScheduler->setPause(true);
    mpDemoScheduler->clearTracks(true);
    digestStopVibration();
    setStep(7);
}

void aDemoDigest::stopDemo() {
    if (sMediator* hub = sMediator::getInstance()) {
        hub->mpDemoScheduler = nullptr;
        hub->mFinishDemoFlag = true;
        (void)hub->requestFrameRate(60.0f);
        (void)hub->requestFrameWait(true, false);
    }
    if (sRender* render = sRender::getInstance()) render->mCutSceneFlag = 0;
    cUnit* scheduler = mpDemoScheduler;
    digestDie(scheduler);
    mpDemoScheduler = nullptr;
    releaseDemo();
}

void aDemoDigest::endDemo() {
    refreshUnits();
    if (!mpDemoScheduler) {
        setStep(9);
        return;
    }
    if (nFlowArea::getValue(mpDemoScheduler, "mEnded", 1) == 0) return;
    const sArea* areas = sArea::getInstance();
    cArea* root = areas && areas->mAreaPt > 0 ? areas->mpArea[0] : nullptr;
    if (root && root->isKindOf(&aKaldo::DTI))
        if (sKaldoSound* sound = sKaldoSound::getInstance())
            sound->requestStream(static_cast<aKaldo*>(root)->mIdStream.get(), 10, -1, sSound::Param{});
    stopDemo();
    digestDie(mpIntervene);
    if (mpButtonUnit) mGuide = static_cast<uint8_t>(nFlowArea::getValue(mpButtonUnit, "mGuide", mGuide));
    digestDie(mpButtonUnit);
    mTimer = 0.0f;
    setStep(8);
}

void aDemoDigest::failDemo() {
    stopDemo();
    digestRelease(mpDemoResource);
    digestDie(mpIntervene);
    digestDie(mpButtonUnit);
    if (sUnit* units = sUnit::getInstance()) units->killLine(LOADING_LINE);
    digestStopVibration();
    mEndIndex = 0;
    mIndex = 0;
    mPlayAll = false;
    // A demo that failed after its start leaves the menu in the normal mode too.
    if (sRender* render = sRender::getInstance()) render->setModeWord(2);
    nFlowArea::touchDefaultCube();
    setStep(0);
}

void aDemoDigest::move() {
    switch (getStep()) {
    case 0:
    case 1:
        moveMenu();
        break;
    case 2:
        mTimer += 1.0f;
        if (mTimer > 4.0f) setStep(3);
        break;
    case 3:
        requestDemo();
        break;
    case 4: {
        bool failed = false;
        if (isLoaded(mpArchive, failed)) {
            if (sUnit* units = sUnit::getInstance()) units->killLine(LOADING_LINE);
            const sMediator* hub = sMediator::getInstance();
            const cDemo* demo = getDemo(hub ? hub->mScenario : 0, mIndex);
            sKaldoResource* res = sKaldoResource::getInstance();
            const ZrDTI* scheduleClass = ZrDTI::findByName("rStreamScheduler");
            if (!scheduleClass) ZrLog::print("%s: no class rStreamScheduler\n", getName());
            if (demo && res && scheduleClass)
                mpDemoResource = res->loadResource(scheduleClass, getDemoSchedulePath(demo->mId).c_str(), 3);
            setStep(mpDemoResource ? 5 : 9);
        } else if (failed) {
            // A demo archive that cannot load would hold the area here for ever.
            setStep(9);
        }
        break;
    }
    case 5: {
        bool failed = false;
        if (isLoaded(mpDemoResource, failed)) startDemo();
        else if (failed || !mpDemoResource) setStep(9);
        break;
    }
    case 6:
        movePlaying();
        break;
    case 7:
        endDemo();
        break;
    case 8:
        mTimer += 1.0f;
        if (mTimer <= 5.0f) break;
        if (sRender* render = sRender::getInstance()) render->setModeWord(2);
        nFlowArea::touchDefaultCube();
        if (mPlayAll && !mSkip) {
            ++mIndex;
            if (mIndex < mEndIndex) {
                mSkip = false;
                setStep(3);
                break;
            }
        }
        setStep(0);
        mSkip = false;
        if (mPlayAll) {
            mIndex = mSavedIndex;
            mPlayAll = false;
        }
        break;
    case 9:
        failDemo();
        break;
    case 10:
        nFlowArea::killAllUnits();
        nFlowArea::requestArea("aMissionSelect");
        break;
    case 11:
        mpSpMovie = static_cast<uKaldoGUI*>(nFlowArea::createUnit("uGUI_SpMovie", uKaldoGUI::DTI, PLAY_LINE));
        mpButtonUnit = nFlowArea::createUnit("uGUI_DemoButton", cUnit::DTI, LOADING_LINE);
        (void)nFlowArea::setValue(mpButtonUnit, "mPlayAll", mPlayAll ? 1 : 0);
        (void)nFlowArea::setValue(mpButtonUnit, "mGuide", mGuide);
        (void)nFlowArea::setValue(mpButtonUnit, "mDispMode", 1);
        setStep(12);
        break;
    case 12: {
        (void)refreshUnitRef(mpSpMovie);
        (void)refreshUnitRef(mpButtonUnit);
        const bool over = !mpSpMovie || mpSpMovie->isEnd() ||
                          (mpButtonUnit && nFlowArea::getValue(mpButtonUnit, "mSkip", 0) != 0) || digestStartPressed();
        if (!over) break;
        if (mpSpMovie) mpSpMovie->die();
        mpSpMovie = nullptr;
        if (mpButtonUnit) mGuide = static_cast<uint8_t>(nFlowArea::getValue(mpButtonUnit, "mGuide", mGuide));
        digestDie(mpButtonUnit);
        setStep(0);
        break;
    }
    default:
        break;
    }
}
