#include "game/main/nProgram.h"

#include "engine/app/sApp.h"
#include "engine/core/ZrAllocatorCategoryTable.h"
#include "engine/core/ZrDTI.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrScalableAllocator.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrRegistry.h"
#include "game/main/save/sPCSave.h"
#include "game/main/sKaldoMain.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// 229 entries, by category.
constexpr nProgram::CategoryEntry kProgramCategoryTable[] = {
    // 0 DEFAULT
    {"sMain", 0}, {"sApp", 0}, {"sResource::RemoteInfo", 0}, {"ZrAllocator", 0},
    // 1 GLOBAL
    {"ZrPerformance", 1}, {"ZrPerformanceCounter", 1}, {"ZrPerformanceTimer", 1}, {"ZrPreProcessor", 1},
    {"ZrPreProcessor::Include", 1}, {"ZrPropertyObject", 1}, {"ZrRegistry", 1}, {"ZrStream", 1},
    {"ZrThread", 1}, {"ZrFile", 1}, {"ZrFile::FileInfo", 1}, {"cBlendState", 1}, {"cKeyword", 1},
    {"cDraw", 1}, {"cCameraRect3D", 1},
    // 3 ARRAY
    {"ZrArray", 3}, {"ZrTree", 3}, {"ZrMap", 3}, {"ZrDtiArray", 3}, {"ZrDtiSelecter", 3},
    {"ZrPropertyList", 3},
    // 4 COLLISION
    {"ZrCollision", 4}, {"ZrCollisionUtil", 4}, {"ZrGeometry", 4}, {"ZrCollisionGjk", 4},
    {"ZrCollisionMpr", 4}, {"ZrCollisionEpa", 4}, {"cDynamicBVHCollision", 4}, {"nCollision", 4},
    {"nCollisionUtil", 4},
    // 6 DEVELOP
    {"ZrCollada", 6}, {"cUUID", 6}, {"nShaderCollection", 6}, {"tCamEditDevCam", 6}, {"cSplineData", 6},
    {"cSplinePntData", 6}, {"tDevCam", 6}, {"tListTest::cItem", 6}, {"tListTest2::cItem", 6},
    {"tNavigationMeshEdit::DebugDisp", 6}, {"tNavigationMeshEdit::ListDisp", 6},
    {"uUnitSerializeTestItem0", 6}, {"uUnitSerializeTestItem1", 6}, {"uUnitSerializeTestItem0", 6},
    {"uUnitSerializeTestItem1", 6},
    // 7 UI
    {"ZrUI", 7}, {"ZrCollisionUI", 7}, {"ZrUIGraphics", 7},
    // 10 RESOURCE
    {"cResource", 10}, {"cUUID", 10}, {"nDraw", 10}, {"cSwingParameters", 10}, {"ZrFCurve", 10},
    {"ZrFCurve", 10}, {"ZrFCurve::Key", 10}, {"nGraphComponent::Base", 10}, {"cBVHCollision", 10},
    {"cGridCollision", 10}, {"cAIResource", 10}, {"cResourceData", 10}, {"nZone", 10}, {"cZoneContents", 10},
    {"cMetaSetPropertyData", 10}, {"cSbBatchTable", 10}, {"cSbLocalPrimInfo", 10}, {"uMovie", 10},
    {"cCamDataHeader", 10}, {"cAttackStatus", 10}, {"rAttributeSe::cAttributeSeData", 10},
    {"rCnsChain::cBONE_DATA", 10}, {"cCollisionIdx", 10}, {"cCollGroup", 10}, {"cCollisionShape", 10},
    {"cCollPrim", 10}, {"cDefendStatus", 10}, {"rLeafAnim::Chain", 10}, {"rLeafAnim::Index", 10},
    {"rMotionSe::cMotionSeData", 10}, {"rNavigationMeshDae::Cluster", 10}, {"rNavigationMeshDae::Mesh", 10},
    {"rNavigationMeshDae::Polygon", 10}, {"rNavigationMeshKLD::nodeData", 10},
    {"rNavigationMeshKLD::nodeInfo", 10}, {"rNavigationMeshKLDXml::IntermidiateNode", 10},
    {"rReverb::cReverbData", 10}, {"cRoomDefaultData", 10}, {"cRoomDefaultPlayer", 10}, {"nodeData", 10},
    {"nodeHead", 10}, {"nodeLink", 10}, {"rSndIf::cSndIf", 10}, {"rSndIf::cSndIfData", 10},
    {"rSoundSeg::LayoutInfo", 10}, {"rSoundSeg::SEG_HIT_DATA", 10}, {"fontMap", 10}, {"sprMap", 10},
    {"sprMapHead", 10}, {"cSchedulerPath", 10},
    // 11 SYSTEM
    {"cSystem", 11}, {"cPrimObj", 11}, {"cShadowPriorityState", 11}, {"sCollision", 11}, {"cWind", 11},
    {"cZoneLayout", 11}, {"sApp::Item", 11}, {"System::GROUND_CONTACT_INFO", 11},
    {"sKaldoEffect::ForceManager", 11}, {"sKaldoPad::cPadInfo", 11}, {"cDipData", 11}, {"cFrustum", 11},
    {"sMediator::cBenchmarkFpsRecord", 11}, {"sMediator::cMousePointerCtrl", 11},
    {"sMediator::cPlParamSave", 11}, {"sPathFinding::Astar", 11}, {"sPathFinding::ListControl", 11},
    {"sPathFinding::ListNode", 11}, {"sPathFinding::TracePoint", 11},
    // 12 UNIT
    {"cUnit", 12}, {"nPrim::PrimVertex", 12}, {"cSwing", 12}, {"cInstancing", 12}, {"cInstancingCulling", 12},
    {"cInstancingDirect", 12}, {"cInstancingDynamic", 12}, {"cInstancingFromNulls", 12},
    {"cInstancingFromMatrices", 12}, {"cSCGPlusInstancing", 12}, {"cZoneListener", 12}, {"cSimWaterDraw", 12},
    {"cActionMgr", 12}, {"cAutoloadXbox", 12}, {"cCameraBase", 12}, {"cCameraNormalInitParam", 12},
    {"cCamAreaConnect", 12}, {"cCamAreaData", 12}, {"cCamPanData", 12}, {"cCamRailData", 12},
    {"cCamRailDataCmn", 12}, {"cCharTblMgr", 12}, {"cCombo", 12}, {"cDamageCalc", 12}, {"cKaldoNetwork", 12},
    {"cEmAppearMove", 12}, {"cEnemyCreateData", 12}, {"cEventCtrl", 12}, {"cEventHit", 12},
    {"cEventHitData", 12}, {"cEventPosData", 12}, {"cFootprintCtrl", 12}, {"cFreeze", 12},
    {"cLockOnTarget", 12}, {"cJointHandler", 12}, {"cMaterialHandler", 12}, {"cPartsHandler", 12},
    {"cPartsHandler::cClusterParam", 12}, {"cMissionEvaluate", 12}, {"cMotionCtrl", 12}, {"cPathFind", 12},
    {"cPermitAttack", 12}, {"cRotateCtrl", 12}, {"cSpline", 12}, {"cSplinePoints", 12}, {"cSprAnm", 12},
    {"cStageSetFlagMgr", 12}, {"cStageSetFlagMgr::cRoomSetFlag", 12}, {"cThinkMgr", 12}, {"cThinkTrace", 12},
    {"cWorkRate", 12}, {"cFloatMover", 12}, {"uEfctJntRoute::Joint", 12}, {"uEm022::cComboCtrl", 12},
    {"uEm030GroundCtrl::cGroundParam", 12}, {"uEm031::cCmnd", 12}, {"cEnemyResetMgr", 12},
    {"cEnemyResetMgr::cEnemyResetCtr", 12}, {"uLeafAnimCPU::Leaf", 12}, {"uPlayer::cHitSlowCtrl", 12},
    {"uPlayer::cInterface", 12}, {"uPlayer::cLegIkCtrl", 12}, {"uPlayer::cMotCancel", 12},
    {"uPlayer::cParamTblCtrl", 12}, {"uPlayer::cPeripheral", 12}, {"uPlayer::cProcSpdCtrl", 12},
    {"uPlayer::cSECtrl", 12}, {"uPlayer::cWeaponCtrl", 12}, {"uPlayerSolen::cDaemarTrgAtckCheck", 12},
    {"uPlayerSolen::cOverDriveGuage", 12}, {"uPlayer::cBenchmarkCtrl", 12},
    {"uPlWpRightHand::uEffectCtrl", 12}, {"uPlayerKaedric::cDSlashCtrl", 12},
    {"uPlayerKaedric::cSSwordCtrl", 12}, {"uPlayerKaedric::cAirTrickCtrl", 12},
    {"uPlayerMeriel::cMultipleCtrl", 12}, {"uPlayerMeriel::cHystericCtrl", 12},
    // 13 AREA
    {"cArea", 13},
    // 15 PHYSICS
    {"nPhysics", 15}, {"nPhysics::System", 15},
    // 16 NETWORK
    {"ZrNetObject", 16}, {"cRemoteProcedure", 16}, {"cRemoteCall", 16}, {"nNetwork", 16},
    {"cStateMachineBase", 16},
    // 17 AI
    {"nAI", 17}, {"cAIObject", 17},
    // 18 EFFECT
    {"cParticleManager", 18}, {"uBaseEffect", 18}, {"uEffect2D", 18}, {"uSimpleEffect", 18},
    {"uEffectEmitter", 18}, {"uMultiFilter", 18}, {"uSynchroPointLight", 18}, {"uSynchroSpotLight", 18},
    {"uSynchroLightShaft", 18}, {"uSynchroModel", 18}, {"uSynchroGrassWindPoint", 18},
    {"uSynchroGrassWindDirection", 18}, {"uSynchroGrassWindLine", 18}, {"uSynchroAdhesion", 18},
    // 19 GUI
    {"nGUI", 19}, {"uGUI", 19}, {"cGUIObject", 19}, {"cGUIInstance", 19}, {"cGUIVariable", 19},
    {"cGUIMessageAnalyzer", 19}, {"cGUIFontFilter", 19},
};

// Sizes add up to 533 MiB, reserved (not committed) at start.
constexpr nProgram::HeapPlan kProgramHeaps[nProgram::HEAP_NUM] = {
    {"Global", 0x3000000, ZrScalableAllocator::ALLOC_POOL_64KB, 8, 1, {1}},
    {"Temp", 0xA000000, ZrScalableAllocator::ALLOC_POOL_64KB, 8, 1, {5}},
    {"Resource", 0x8000000, ZrScalableAllocator::ALLOC_POOL_64KB, 8, 3, {10, 8, 14}},
    {"System", 0x6000000, ZrScalableAllocator::ALLOC_POOL_NONE, 1, 2, {11, 16}},
    {"Unit", 0x4000000, ZrScalableAllocator::ALLOC_POOL_64KB, 8, 5, {12, 17, 18, 19, 15}},
    {"Area", 0x100000, ZrScalableAllocator::ALLOC_POOL_64KB, 8, 1, {13}},
    {"Array/String", 0x2000000, ZrScalableAllocator::ALLOC_POOL_64KB, 8, 2, {3, 2}},
    {"Collision", 0x400000, ZrScalableAllocator::ALLOC_POOL_NONE, 8, 1, {4}},
};

// Memory type "TYPE_PHYSICAL64KB" and the attributes "ATTR_THREADSAFE" | "ATTR_JOBSAFE":
// every thread allocates from the heaps later.
constexpr uint32_t kProgramHeapType = 3;
constexpr uint32_t kProgramHeapAttr = 0x0006;

int32_t sProgramStartMode = nProgram::START_NORMAL;
char sProgramCommandLine[nProgram::BUFFER_SIZE];
char sProgramStartDirectory[nProgram::BUFFER_SIZE];

/// Copies `text` into a process-wide buffer, cut to fit.
void programCopyText(char (&buffer)[nProgram::BUFFER_SIZE], const char* text) {
    std::snprintf(buffer, sizeof(buffer), "%s", text ? text : "");
}

} // namespace

const nProgram::CategoryEntry* nProgram::getCategoryTable(uint32_t* count) {
    if (count) *count = static_cast<uint32_t>(sizeof(kProgramCategoryTable) / sizeof(kProgramCategoryTable[0]));
    return kProgramCategoryTable;
}

const nProgram::HeapPlan* nProgram::getHeapPlans() { return kProgramHeaps; }

void nProgram::setupAllocatorCategories() {
    ZrAllocator::setEngineCategoryNames();
    ZrAllocator::setCategoryName(21, "TEST_UNIT");
    ZrAllocator::setCategoryCount(CATEGORY_COUNT);
    {
        ZrAllocatorCategoryTable table(CATEGORY_TABLE_CAPACITY);
        for (const CategoryEntry& entry : kProgramCategoryTable) (void)table.add(entry.name, entry.category);
        table.applyToTypes();
    }
    setupHeaps();
    // The string allocator is table slot 2 itself (ZrString reads the slot at each call),
    // so it now serves strings from "Array/String".
}

void nProgram::setupHeaps() { (void)buildHeaps(gZrAllocatorTable); }

uint32_t nProgram::buildHeaps(ZrAllocator** table) {
    uint32_t built = 0;
    for (const HeapPlan& plan : kProgramHeaps) {
        // The heap objects come from the default allocator (class ZrAllocator: DEFAULT).
        auto* heap = new ZrScalableAllocator();
        if (!heap->initPool(plan.name, kProgramHeapType, plan.size, kProgramHeapAttr, plan.poolType,
                            plan.managerCount)) {
            ZrLog::print("Heap %s: can't reserve %u bytes\n", plan.name, plan.size);
            delete heap;
            continue;
        }
        for (uint32_t i = 0; i < plan.slotCount; ++i) table[plan.slots[i]] = heap;
        ++built;
    }
    return built;
}

int32_t nProgram::getStartMode(const char* commandLine) {
    if (!commandLine || !commandLine[0]) return START_NORMAL;
    if (std::strstr(commandLine, ".Kaldo")) return START_SAVE_FILE;
    if (std::strcmp(commandLine, "-mce") == 0) return START_MEDIA_CENTER;
    return START_NORMAL;
}

const char* nProgram::getRemoteSessionMessage(uint32_t languageId) {
    switch (languageId & 0x3FF) {
    case 0x07: return "Dieses Spiel kann nicht von einem anderem PC via Remote Desktop gespielt werden.";
    case 0x0A: return "Este juego no puede ser jugado desde otro PC utilizando el Escritorio remoto.";
    case 0x0C: return "Ce jeu ne peut pas être joué depuis un autre PC en utilisant une connexion au Bureau à distance.";
    case 0x10: return "Questo gioco non può essere avviato da un altro PC usando il Desktop remoto.";
    case 0x11: return "リモートデスクトップ接続からは起動できません。";
    default: return "This game cannot be played from another PC using Remote Desktop.";
    }
}

bool nProgram::checkRemoteSession() { return false; }

bool nProgram::relaunchMediaCenter() { return false; }

int32_t nProgram::getRecordedStartMode() { return sProgramStartMode; }
const char* nProgram::getCommandLineCopy() { return sProgramCommandLine; }
const char* nProgram::getStartDirectory() { return sProgramStartDirectory; }

int32_t nProgram::run(int32_t argc, const char* const* argv) {
    // The program's command line is its arguments after the program path, joined by
    // spaces; the application system splits the whole vector again.
    const std::string fullLine = sApp::joinArguments(argc, argv);
    std::string commandLine;
    for (int32_t i = 1; i < argc && argv[i]; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    sProgramStartMode = getStartMode(commandLine.c_str());
    if (checkRemoteSession()) {
        if (sProgramStartMode == START_MEDIA_CENTER) (void)relaunchMediaCenter();
        return -1;
    }
    programCopyText(sProgramStartDirectory, ZrFile::getCurrentDirectory());
    programCopyText(sProgramCommandLine, commandLine.c_str());

    // The user's folders, then "config.ini" of the configuration folder.
    (void)sPCSave::createSaveFolder();
    (void)sPCSave::createAppDataFolder();
    char folder[ZrFile::MAX_PATH_LENGTH + 1] = {};
    sPCSave::getAppDataFolderPath(folder);
    if (folder[0] && ZrFile::setCurrentDirectory(folder)) {
        gZrRegistry.setLocation(ZrRegistry::LOCATION_INI, nullptr, ZrRegistry::BASE_CURRENT);
        (void)ZrFile::setCurrentDirectory(sProgramStartDirectory);
    }

    sApp::setCommandLine(fullLine.c_str());
    sKaldoMain::setStartupMode(sProgramStartMode, sProgramCommandLine);
    int32_t code = 1;
    {
        // The game thread creates the game's main system from the record handed to
        // `init` and runs the frames; this thread takes the window messages until the
        // window is closed.
        sApp app;
        if (app.init("KALDO Vantor", "KALDO_VANTOR", &sKaldoMain::DTI, nullptr, 1, 0, 0)) {
            app.setBackgroundMove(true);
            code = app.messageLoop();
        }
    }
    if (sProgramStartMode == START_MEDIA_CENTER) (void)relaunchMediaCenter();
    sApp::setCommandLine(nullptr);
    sKaldoMain::setStartupMode(0, "");
    return code;
}
