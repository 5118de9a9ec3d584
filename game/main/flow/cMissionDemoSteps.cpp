#include "game/main/flow/cMissionDemoSteps.h"

#include "engine/app/sUnit.h"
#include "engine/core/ZrDTI.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "engine/render/sRender.h"
#include "game/main/flow/aMission.h"
#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/services/sKaldoResource.h"
#include "game/screen/uGUI_NowLoading.h"

#include <cstring>

namespace {

struct cDemoListRow {
    int32_t mScenario;
    int32_t mMission;
    const char* mIds[4];
};

const cDemoListRow kDemoOpening[] = {
    {0, 1, {"m00_100s", "m01_100s"}}, {0, 2, {"m02_100s", "m02_101s"}}, {0, 7, {"m07_100s"}},
    {0, 10, {"m10_110m"}},            {0, 12, {"m12_100s", "m12_101s", "m12_102s"}},
    {0, 18, {"m18_100s"}},            {0, 19, {"m19_100s"}},           {1, 1, {"m30_100s"}},
    {1, 10, {"m10_110m_k"}},          {2, 1, {"m40_100s"}},            {2, 10, {"m10_110m_vm"}},
};

const cDemoListRow kDemoClosing[] = {
    {0, 1, {"m01_300c"}}, {0, 5, {"m05_300c"}},  {0, 6, {"m06_300c"}},  {0, 10, {"m10_300c"}},
    {0, 11, {"m11_300c", "m11_301c", "m11_302c"}}, {0, 12, {"m12_300c"}}, {0, 17, {"m17_300c"}},
    {0, 18, {"m18_300c"}}, {0, 19, {"m19_300c"}}, {0, 20, {"m22_300c"}},
};

struct cDemoExtraRow {
    const char* mArchive;
    const char* mModels[4];
};

const cDemoExtraRow kDemoExtras[] = {
    {"rom\\demo\\m00_100s", {"pl006"}}, {"rom\\demo\\m01_100s", {"pl006"}},
    {"rom\\demo\\m01_300c", {"pl006"}}, {"rom\\demo\\m06_300c", {"pl006"}},
    {"rom\\demo\\m10_300c", {"pl006", "pl007"}}, {"rom\\demo\\m11_300c", {"pl006", "pl007"}},
    {"rom\\demo\\m11_302c", {"pl006", "pl007"}}, {"rom\\demo\\m12_300c", {"pl007", "pl008"}},
    {"rom\\demo\\m18_100s", {"pl007"}}, {"rom\\demo\\m18_300c", {"pl000"}},
    {"rom\\demo\\m19_100s", {"pl006"}}, {"rom\\demo\\m19_300c", {"pl006"}},
    {"rom\\demo\\m20_201b", {"pl006"}}, {"rom\\demo\\m21_300c", {"pl006"}},
    {"rom\\demo\\m22_300c", {"pl006", "pl007", "pl008"}}, {"rom\\demo\\m40_100s", {"pl006", "pl007", "pl008"}},
    {"rom\\demo\\m40_300c", {"pl007", "pl008"}}, {"rom\\demo\\m40_301c", {"pl000", "pl006", "pl007", "pl008"}},
};

const cDemoListRow* demoFindList(bool closing, int32_t scenario, int32_t mission) {
    const cDemoListRow* rows = closing ? kDemoClosing : kDemoOpening;
    const size_t count = closing ? std::size(kDemoClosing) : std::size(kDemoOpening);
    for (size_t i = 0; i < count; ++i)
        if (rows[i].mScenario == scenario && rows[i].mMission == mission) return &rows[i];
    return nullptr;
}

/// The character of a model number, for its costume.
int32_t demoModelCharacter(const char* model) {
    if (std::strstr(model, "000")) return 1;
    if (std::strstr(model, "006")) return 0;
    if (std::strstr(model, "030")) return 2;
    if (std::strstr(model, "007")) return 3;
    return 4;
}

const char* demoSuffix(int32_t character) {
    const sSave* save = sSave::getInstance();
    const int32_t costume = save ? save->getCostume(character) : 0;
    return costume == 1 ? "_00" : costume == 3 ? "_01" : "";
}

cResource* demoRequest(const ZrDTI* dti, const std::string& path) {
    sKaldoResource* res = sKaldoResource::getInstance();
    return res && dti ? res->loadResource(dti, path.c_str(), aMission::getArchiveLoadFlags()) : nullptr;
}

bool demoLoaded(const cResource* r) { return r && (r->getState() & cResource::STATE_LOADED) != 0; }

} // namespace

cMissionDemoSteps::~cMissionDemoSteps() { releaseDemo(); }

void cMissionDemoSteps::releaseDemo() {
    aMission::releaseArchive(mpDemoArc);
    aMission::releaseArchive(mpDemoScene);
    aMission::releaseArchive(mpDemoPlayerArc);
    aMission::releaseArchive(mpDemoPlayerBaseArc);
    for (uint32_t i = 0; i < EXTRA_NUM; ++i) {
        aMission::releaseArchive(mpExtraArc[i]);
        aMission::releaseArchive(mpExtraBaseArc[i]);
    }
}

cMissionDemoSteps::cDemoEntry cMissionDemoSteps::makeDemo(const char* id) {
    cDemoEntry e;
    e.mArchive = std::string("rom\\demo\\") + id;
    const std::string key(id);
    std::string folder = "scene";
    std::string base = key;
    if (key.size() > 9 && key.compare(0, 9, "m10_110m_") == 0) {
        folder += "_" + key.substr(9); // "scene_k", "scene_vm"
    }
    e.mScene = "demo\\" + folder + "\\" + key.substr(0, 3) + "\\" + base + "\\" + base;
    return e;
}

bool cMissionDemoSteps::hasList(int32_t scenario, int32_t mission) const {
    return demoFindList(mClosing, scenario, mission) != nullptr;
}

bool cMissionDemoSteps::getDemo(int32_t scenario, int32_t mission, uint32_t index, cDemoEntry& out) const {
    const cDemoListRow* row = demoFindList(mClosing, scenario, mission);
    if (!row || index >= 4 || !row->mIds[index]) return false;
    out = makeDemo(row->mIds[index]);
    return true;
}

const char* cMissionDemoSteps::getDemoPlayerModel(int32_t scenario, int32_t mission) {
    const bool late = mission >= 12 && mission <= 18;
    if (scenario == 1) return "pl030";
    if (scenario == 2) return late ? "pl007" : "pl008";
    return late ? "pl006" : "pl000";
}

void cMissionDemoSteps::loadDemoExtras(const char* archive) {
    if (!archive) return;
    const size_t first = mClosing ? 2 : 0;
    for (size_t r = first; r < std::size(kDemoExtras); ++r) {
        if (std::strcmp(kDemoExtras[r].mArchive, archive) != 0) continue;
        for (uint32_t i = 0; i < EXTRA_NUM && kDemoExtras[r].mModels[i]; ++i) {
            if (mpExtraArc[i] || mpExtraBaseArc[i]) return;
            const char* model = kDemoExtras[r].mModels[i];
            const std::string base = std::string("rom\\demo\\player\\") + model + "_demo";
            mpExtraBaseArc[i] = demoRequest(&rArchive::DTI, base);
            mpExtraArc[i] = demoRequest(&rArchive::DTI, base + demoSuffix(demoModelCharacter(model)));
        }
        return;
    }
}

bool cMissionDemoSteps::step(uint32_t& rno, int32_t scenario, int32_t mission) {
    uint32_t s = (rno >> 8) & 0xFF;
    const uint32_t index = rno >> 24;
    auto set = [&](uint32_t v) { rno = (rno & 0xFFFF00FFu) | (v << 8); };
    if (sDip::isSwitchOn(74)) s = STEP_END;
    cDemoEntry demo;
    const bool have = getDemo(scenario, mission, index, demo);
    switch (s) {
    case 0:
        if (sRender* render = sRender::getInstance()) render->setModeWord(2);
        if (mission <= 20 && hasList(scenario, mission)) {
            if (sUnit* units = sUnit::getInstance()) units->killAll();
            mWaitCount = 5;
            set(1);
            break;
        }
        set(STEP_END); // no list: the next area at once
        return true;
    case 1: {
        if (mWaitCount > 0) {
            --mWaitCount;
            break;
        }
        if (!have) {
            set(10);
            break;
        }
        loadDemoExtras(demo.mArchive.c_str());
        const std::string base = std::string("rom\\demo\\player\\") + getDemoPlayerModel(scenario, mission) + "_demo";
        const char* model = getDemoPlayerModel(scenario, mission);
        mpDemoPlayerBaseArc = demoRequest(&rArchive::DTI, base);
        mpDemoPlayerArc = demoRequest(&rArchive::DTI, base + demoSuffix(demoModelCharacter(model)));
        set(2);
        break;
    }
    case 2: case 3: case 4: case 5: case 6: {
        // The demo player, then the four extra slots: a loaded one advances a step, an empty
        // (or failed, so never loading) slot jumps to the demo archive.
        cResource* r = s == 2 ? mpDemoPlayerArc : mpExtraArc[s - 3];
        if (!r || (r->getState() & cResource::STATE_FAILED)) set(8);
        else if (demoLoaded(r)) set(s == 6 ? 8 : s + 1);
        break;
    }
    case 8:
        mpDemoArc = have ? demoRequest(&rArchive::DTI, demo.mArchive) : nullptr;
        if (sUnit* units = sUnit::getInstance()) {
            cUnit* loading = new uGUI_NowLoading();
            if (!units->addUnit(26, loading, 0)) delete loading;
        }
        set(9);
        break;
    case 9:
        if (!mpDemoArc || demoLoaded(mpDemoArc) || (mpDemoArc->getState() & cResource::STATE_FAILED)) {
            if (sUnit* units = sUnit::getInstance()) units->killLine(26);
            set(10);
        }
        break;
    case 10:
        // The scene is a stream schedule; without its class or its file the demo list ends.
        mpDemoScene = have ? demoRequest(ZrDTI::findByName("rStreamScheduler"), demo.mScene) : nullptr;
        set(mpDemoScene ? 11 : STEP_END);
        break;
    case 11:
        // Playing a scene needs the stream scheduler unit: without it the list ends here.
        if (demoLoaded(mpDemoScene) || (mpDemoScene && (mpDemoScene->getState() & cResource::STATE_FAILED))) {
            // A loaded scene puts the renderer in its cut-scene mode; the end step takes it out.
            sRender* render = sRender::getInstance();
            if (render && demoLoaded(mpDemoScene)) {
                render->mCutSceneFlag = 1;
                render->setModeWord(0);
            }
            releaseDemo();
            set(STEP_END);
        }
        break;
    case STEP_END:
        set(STEP_END);
        return true;
    default:
        break;
    }
    return false;
}
