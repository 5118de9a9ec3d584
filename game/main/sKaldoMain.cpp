#include "game/main/sKaldoMain.h"

#include "engine/app/sApp.h"
#include "engine/app/sArea.h"
#include "engine/app/sBenchmark.h"
#include "engine/app/sCamera.h"
#include "engine/app/sKeyboard.h"
#include "engine/app/sMouse.h"
#include "engine/app/sPlatformUtil.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/diagnostics/sCapture.h"
#include "engine/diagnostics/sExceptionHandler.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/gui/sGUI.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrFileStream.h"
#include "engine/io/rArchive.h"
#include "engine/io/sDLC.h"
#include "engine/io/sResource.h"
#include "game/main/services/sKaldoResource.h"
#include "engine/network/sNetwork.h"
#include "engine/network/sRemoteProcedure.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/sOccluder.h"
#include "engine/render/scene/sScene.h"
#include "game/actor/sCollisionGame.h"
#include "game/actor/sKaldoCollision.h"
#include "game/actor/sKaldoEffect.h"
#include "game/actor/sRouteQ.h"
#include "game/debug/sKaldoDebug.h"
#include "game/main/flow/aBenchmark.h"
#include "game/main/flow/aInit.h"
#include "game/main/aMissionSelect.h"
#include "game/main/sAchievement.h"
#include "game/main/sDip.h"
#include "game/main/sEnemyCtrl.h"
#include "game/main/sKaldoItem.h"
#include "game/main/sKaldoTool.h"
#include "game/main/sKaldoVibration.h"
#include "game/main/sLockOnTargetMgr.h"
#include "game/main/sMediator.h"
#include "game/main/sProcessCtrl.h"
#include "engine/render/scene/sShadow.h"
#include "game/main/sStylishCount.h"
#include "game/main/sWorkRate.h"
#include "game/main/save/sPCSave.h"
#include "game/main/save/sSave.h"
#include "game/main/services/sKaldoMovie.h"
#include "game/main/services/sKaldoPad.h"
#include "game/main/services/sKaldoSound.h"
#include "game/main/services/sMessage.h"
#include "game/player/uPlayer.h"
#include "game/screen/getLanguage.h"
#include "platform/online/ZrPlatformOnline.h"
#include "platform/window/ZrPlatformWindow.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

ZR_DTI_DEFINE(sKaldoMain, sMain, 0)

sKaldoMain* sKaldoMain::spInstance = nullptr;
int32_t sKaldoMain::sStartupMode = 0;
const char* sKaldoMain::spCommandLine = "";
sKaldoMain::TraceFunction sKaldoMain::spTrace = nullptr;
void* sKaldoMain::spTraceUser = nullptr;
sKaldoMain::CommandLineLoad sKaldoMain::spCommandLineLoad = nullptr;
const ZrDTI* sKaldoMain::spCreateFailure = nullptr;

namespace {

std::string& kaldoMainCommandLine() {
    static std::string s;
    return s;
}

/// The platform's language names, in the order they are compared, with the game's and
/// the GUI's language indices.
struct KaldoMainLanguage {
    const char* mName;
    int32_t mGame;
    int32_t mGui;
};
constexpr KaldoMainLanguage kKaldoMainLanguages[] = {
    {"japanese", 0, 0}, {"english", 1, 1}, {"german", 2, 4},
    {"italian", 5, 5},  {"french", 3, 2},  {"spanish", 4, 3},
};

/// The archive of a language-dependent family: "<prefix>_jpn" ... "<prefix>_eng".
std::string kaldoMainLanguagePath(const char* prefix, int32_t language) {
    static constexpr const char* kSuffix[] = {"jpn", "eng", "ger", "fre", "spa", "ita"};
    const char* suffix = (language >= 0 && language <= 5) ? kSuffix[language] : "eng";
    return std::string(prefix) + "_" + suffix;
}

ZrObject* kaldoMainSoundProperty(void*) { return sKaldoSound::getInstance(); }

constexpr uint32_t kKaldoMainShaderTimerWrap = 100000;
constexpr int32_t kKaldoMainPositionHoldFrames = 60;

} // namespace

// --- test seams and start-up values ------------------------------------------------

void sKaldoMain::setStartupMode(int32_t mode, const char* commandLine) {
    sStartupMode = mode;
    kaldoMainCommandLine() = commandLine ? commandLine : "";
    spCommandLine = kaldoMainCommandLine().c_str();
}

void sKaldoMain::setTrace(TraceFunction function, void* user) {
    spTrace = function;
    spTraceUser = user;
}

void sKaldoMain::setCommandLineLoad(CommandLineLoad function) { spCommandLineLoad = function; }

void sKaldoMain::setCreateFailure(const ZrDTI* dti) { spCreateFailure = dti; }

void sKaldoMain::trace(const char* step) {
    if (spTrace) spTrace(step, spTraceUser);
}

template <class T, class... A>
T* sKaldoMain::create(A... args) {
    trace(T::DTI.getName());
    T* p = (spCreateFailure == &T::DTI) ? nullptr : new T(args...);
    if (!p) {
        ZrLog::print("sKaldoMain: %s cannot be created; the game cannot start.\n", T::DTI.getName());
        mbStartFailed = true;
    }
    return p;
}

template <class T>
void sKaldoMain::destroy(T*& p) {
    std::string step = std::string("~") + T::DTI.getName();
    trace(step.c_str());
    delete p;
    p = nullptr;
}

// --- construction ---------------------------------------------------------------------

sKaldoMain::sKaldoMain() {
    spInstance = this;
    (void)mRunLimit.parse(sApp::getArgc(), sApp::getArgv());
    enableThreadSafeAllocators();

    if (!sExceptionHandler::getInstance()) {
        if (sExceptionHandler* handler = create<sExceptionHandler>()) handler->install(247, 13, 0);
    }
    mpExceptionHandler = sExceptionHandler::getInstance();
    mpResource = create<sKaldoResource>(); // the game's resource system, which the areas load through
    mpUnit = create<sUnit>(32u, 64u);
    if (mpUnit) mpUnit->mCommandCacheRequest = 0;
    mpRender = create<sRender>(517u, 28311552u, 28311552u, 10485760u, 1048576u, 1u, 0u, 574u);
    if (mpRender) {
        // The views draw into the primary scene, which the frame presents.
        mpRender->mbPrimaryScene = true;
        mpRender->createPrimaryScene();
    }
    (void)create<sKaldoSound>();
    mpKaldoMovie = create<sKaldoMovie>();
    mpCamera = create<sCamera>();
    if (!sDLC::getInstance()) (void)create<sDLC>();
    mpDip = create<sDip>();
    // The game's shader database and the root package; missing ones are reported and the
    // game goes on without shaders.
    mpShader = create<sShader2>("app_shader\\AppShaderPackage", true);
    mpTool = create<sKaldoTool>();
    mpPad = create<sKaldoPad>();
    mpMouse = create<sMouse>();
    if (mpMouse) {
        mpMouse->mRepeatStartTime = 240;
        mpMouse->mRepeatTime = 50;
    }
    mpKeyboard = create<sKeyboard>();
    if (mpKeyboard) {
        mpKeyboard->mRepeatStartTime = 240;
        mpKeyboard->mRepeatTime = 50;
    }
    mpGUI = create<sGUI>(sGUI::SetupParam{});
    if (sPrimitive* old = sPrimitive::getInstance()) delete old;
    mpPrim = create<sPrimitive>(sPrimitive::VERTEX_POOL_SIZE, sPrimitive::PACKET_MEMORY_SIZE);
    if (mpPrim) {
        mpPrim->mScreenLayout = 2;
        mpPrim->mReductionDist = 0;
    }
    mpKaldoItem = create<sKaldoItem>();
    mpCollision = create<sKaldoCollision>();
    if (!sShadow::getInstance()) (void)create<sShadow>(64u);
    mpCapture = create<sCapture>();
    mpArea = create<sArea>();
    if (sGpuParticle* old = sGpuParticle::getInstance()) delete old;
    mpGpuParticle = create<sGpuParticle>(3145728u, 1048576u);
    mpEffectVFR = create<sKaldoEffect>();
    mpVibration = create<sKaldoVibration>();
    mpBenchmark = create<sBenchmark>();
    mpKaldoRouteQ = create<sRouteQ>();
    mpEnemyCtrl = create<sEnemyCtrl>();
    mpLockOnTargetMgr = create<sLockOnTargetMgr>();
    mpStylishCount = create<sStylishCount>();
    mpSave = create<sSave>();
    mpSaveNet = nullptr;
    mpPCSave = create<sPCSave>();
    mpNetwork = create<sNetwork>();
    mpRPC = create<sRemoteProcedure>();
    mpAchievement = create<sAchievement>();
    if (mpAchievement) mpAchievement->start();
    if (sGpuParticle* particles = sGpuParticle::getInstance()) {
        particles->mRequestSize[0] = 0;
        particles->mRequestSize[1] = 16384;
        particles->mRequestSize[2] = 0;
        particles->mRequestSize[3] = 16384;
    }
    mpCollisionGame = create<sCollisionGame>();
    if (mpCollisionGame) mpCollisionGame->clearBodies();
    mpMediator = create<sMediator>();
    mpProcessCtrl = create<sProcessCtrl>();
    // The scene system takes no size yet (2048 once it pools its units).
    mpScene = create<sScene>();
    if (!sOccluder::getInstance()) (void)create<sOccluder>();
    mpOccluder = sOccluder::getInstance();
    mpWorkRate = create<sWorkRate>();
    mpMessage = create<sMessage>();
    mpKaldoDebug = create<sKaldoDebug>();
    if (mbStartFailed) return;

    if (mpShader && mpCamera) mpCamera->mBGColor = ZrColor{0, 0, 0, 255};
    // The primitive system has no reduction distance yet (0 is its value).

    mbLanguageSet = false;
    getPlatformLanguage();
    trace("sMain::loadIni");
    loadIni("vini.xml");

    mpBenchmark->addBenchmark(&aBmRoom012::DTI, 7200, "bench1");
    mpBenchmark->addBenchmark(&aBmRoom306::DTI, 7200, "bench2");
    mpBenchmark->addBenchmark(&aBmRoom009::DTI, 7200, "bench3");
    mpBenchmark->addBenchmark(&aBmRoom700::DTI, 7200, "bench4");

    mbLoadFailed = false;
    mbFirstFrame = true;
    if (sStartupMode == 1) {
        trace("sArea::requestArea aMissionSelect");
        mpArea->requestArea(&aMissionSelect::DTI);
        trace("sPCSave::loadFromCommandLine");
        const int32_t result =
            spCommandLineLoad ? spCommandLineLoad(spCommandLine) : mpPCSave->loadFromCommandLine(spCommandLine);
        if (result != 0) mbLoadFailed = true;
    } else {
        trace("sArea::requestArea aInit");
        mpArea->requestArea(&aInit::DTI);
    }

    // The start-up scene, when the resource folder holds one.
    char path[600];
    std::snprintf(path, sizeof(path), "%s\\%s", mpResource->mResourcePath.getText(), "romstartup.bcw");
    if (ZrFile::exists(path)) {
        ZrFile file(path, ZrFile::MODE_READ);
        ZrFileStream stream(&file);
        if (stream.isReadable()) {
            trace("sMain::loadScene");
            clear();
            if (!loadScene(&stream)) ZrLog::print("sKaldoMain: the start-up scene %s cannot be read.\n", path);
        }
        stream.close();
    }

    mMaxFps = 120.0f;
    if (!sDLC::getInstance()) (void)create<sDLC>();
    if (!sPlatformUtil::getInstance()) (void)create<sPlatformUtil>();

    const std::string font = kaldoMainLanguagePath("rom\\gui\\font\\font", getLanguage());
    trace(("sResource::getResource " + font).c_str());
    mpFontArc = mpResource->getResource(&rArchive::DTI, font.c_str(), 1);
    trace("sResource::getResource rom_pc\\gui\\common");
    mpGuiCommonArc = mpResource->getResource(&rArchive::DTI, "rom_pc\\gui\\common", 1);
    mpGuiLangArc = nullptr;
    loadCommonGui();
}

// --- destruction -----------------------------------------------------------------------

sKaldoMain::~sKaldoMain() {
    for (cResource** arc : {&mpGuiCommonArc, &mpGuiLangArc, &mpFontArc}) {
        if (*arc) (*arc)->release();
        *arc = nullptr;
    }
    sPlatformUtil* util = sPlatformUtil::getInstance();
    destroy(util);
    sDLC* dlc = sDLC::getInstance();
    destroy(dlc);
    if (mpRender) {
        trace("sRender::clear");
        mpRender->clear();
    }
    if (mpResource) {
        trace("sResource::stopLoader");
        mpResource->stopLoader();
    }
    destroy(mpKaldoDebug);
    destroy(mpKaldoRouteQ);
    destroy(mpBenchmark);
    destroy(mpVibration);
    destroy(mpArea);
    destroy(mpCapture);
    mpPrim = nullptr;
    sPrimitive* prim = sPrimitive::getInstance();
    destroy(prim);
    destroy(mpPad);
    destroy(mpMouse);
    destroy(mpKeyboard);
    destroy(mpCamera);
    destroy(mpTool);
    destroy(mpUnit);
    destroy(mpCollision);
    destroy(mpLockOnTargetMgr);
    destroy(mpStylishCount);
    destroy(mpSave);
    destroy(mpEnemyCtrl);
    destroy(mpEffectVFR);
    destroy(mpKaldoItem);
    destroy(mpMessage);
    sShadow* shadow = sShadow::getInstance();
    destroy(shadow);
    mpGpuParticle = nullptr;
    sGpuParticle* particles = sGpuParticle::getInstance();
    destroy(particles);
    destroy(mpShader);
    destroy(mpAchievement);
    destroy(mpRPC);
    destroy(mpNetwork);
    sKaldoSound* sound = sKaldoSound::getInstance();
    destroy(sound);
    destroy(mpKaldoMovie);
    destroy(mpPCSave);
    destroy(mpCollisionGame);
    destroy(mpProcessCtrl);
    destroy(mpMediator);
    destroy(mpDip);
    destroy(mpScene);
    mpOccluder = nullptr;
    sOccluder* occluder = sOccluder::getInstance();
    destroy(occluder);
    destroy(mpGUI);
    destroy(mpRender);
    destroy(mpWorkRate);
    destroy(mpResource);
    sExceptionHandler* handler = sExceptionHandler::getInstance();
    destroy(handler);
    mpExceptionHandler = nullptr;
    // The frame system's part stops the job threads. The allocators are not released here
    // (`sMain::releaseMemory`): test programs create the main system many times.
    if (spInstance == this) spInstance = nullptr;
}

// --- properties and menu ---------------------------------------------------------------

void sKaldoMain::createProperty(ZrPropertyList* list) {
    sMain::createProperty(list);
    // The systems this one owns, so that "vini.xml" and the property editors reach them.
    auto ref = [&](const char* name, void* member) { list->addField(name, ZrProperty::TYPE_CLASSREF, 0, this, member); };
    ref("mpRender", &mpRender);
    ref("mpShader", &mpShader);
    ref("mpUnit", &mpUnit);
    ref("mpTool", &mpTool);
    ref("mpArea", &mpArea);
    ref("mpResource", &mpResource);
    ref("mpCamera", &mpCamera);
    ref("mpPad", &mpPad);
    ref("mpMouse", &mpMouse);
    ref("mpKeyboard", &mpKeyboard);
    // The sound front end has no member: its entry reads the global instance.
    list->addAccessor("mpKaldoSound", ZrProperty::TYPE_CLASSREF, ZrProperty::ATTR_READONLY, this,
                      &kaldoMainSoundProperty, nullptr);
    ref("mpKaldoMovie", &mpKaldoMovie);
    ref("mpKaldoItem", &mpKaldoItem);
    ref("mpKaldoRouteQ", &mpKaldoRouteQ);
    ref("mpLockOnTargetMgr", &mpLockOnTargetMgr);
    ref("mpStylishCount", &mpStylishCount);
    ref("mpSave", &mpSave);
    ref("mpSaveNet", &mpSaveNet);
    ref("mpRPC", &mpRPC);
    ref("mpNetwork", &mpNetwork);
    ref("mpAchievement", &mpAchievement);
    ref("mpPrim", &mpPrim);
    ref("mpEffectVFR", &mpEffectVFR);
    ref("mpCollision", &mpCollision);
    ref("mpGpuParticle", &mpGpuParticle);
    ref("mpCapture", &mpCapture);
    ref("mpVibration", &mpVibration);
    ref("mpBenchmark", &mpBenchmark);
    ref("mpMediator", &mpMediator);
    ref("mpProcessCtrl", &mpProcessCtrl);
    ref("mpDip", &mpDip);
    ref("mpWorkRate", &mpWorkRate);
    ref("mpMessage", &mpMessage);
    ref("mpEnemyCtrl", &mpEnemyCtrl);
    ref("mpScene", &mpScene);
    ref("mpOccluder", &mpOccluder);
    ref("mpGUI", &mpGUI);
    ref("mpExceptionHandler", &mpExceptionHandler);
}

void sKaldoMain::createMenu(ZrPropertyList* menu) {
    if (mbStartFailed) return;
    auto ask = [&](const char* step, auto* system) {
        trace(step);
        system->createMenu(menu);
    };
    ask("sGpuParticle::createMenu", sGpuParticle::getInstance());
    ask("sKaldoTool::createMenu", mpTool);
    ask("sArea::createMenu", mpArea);
    trace("sResource::createMenu"); // the resource system has no menu entries yet
    ask("sRender::createMenu", mpRender);
    trace("sMain::createMenu");
    sMain::createMenu(menu);
    ask("sBenchmark::createMenu", mpBenchmark);
    ask("sUnit::createMenu", mpUnit);
    ask("sCamera::createMenu", mpCamera);
    ask("sKaldoPad::createMenu", mpPad);
    ask("sMouse::createMenu", mpMouse);
    ask("sKeyboard::createMenu", mpKeyboard);
    ask("sRemoteProcedure::createMenu", mpRPC);
    ask("sNetwork::createMenu", mpNetwork);
    ask("sPrimitive::createMenu", sPrimitive::getInstance());
    ask("sKaldoEffect::createMenu", mpEffectVFR);
    ask("sKaldoCollision::createMenu", mpCollision);
    ask("sShadow::createMenu", sShadow::getInstance());
    ask("sShader2::createMenu", mpShader);
    trace("sCapture::createMenu"); // no menu entries yet
    ask("sKaldoVibration::createMenu", mpVibration);
    ask("sAchievement::createMenu", mpAchievement);
    ask("sExceptionHandler::createMenu", sExceptionHandler::getInstance());
}

void sKaldoMain::clear() {
    if (mbStartFailed) return;
    auto ask = [&](const char* step, auto* system) {
        trace(step);
        system->clear();
    };
    ask("sGpuParticle::clear", sGpuParticle::getInstance());
    ask("sArea::clear", mpArea);
    ask("sCapture::clear", mpCapture);
    ask("sRender::clear", mpRender);
    ask("sUnit::clear", mpUnit);
    ask("sKaldoTool::clear", mpTool);
    ask("sCamera::clear", mpCamera);
    ask("sKaldoPad::clear", mpPad);
    ask("sMouse::clear", mpMouse);
    ask("sKeyboard::clear", mpKeyboard);
    ask("sPrimitive::clear", sPrimitive::getInstance());
    ask("sKaldoEffect::clear", mpEffectVFR);
    ask("sKaldoItem::clear", mpKaldoItem);
    ask("sKaldoCollision::clear", mpCollision);
    ask("sResource::clear", mpResource);
    ask("sShadow::clear", sShadow::getInstance());
    ask("sShader2::clear", mpShader);
    ask("sScene::clear", mpScene);
    ask("sOccluder::clear", sOccluder::getInstance());
    ask("sKaldoSound::clear", sKaldoSound::getInstance());
    ask("sKaldoMovie::clear", mpKaldoMovie);
    ask("sRouteQ::clear", mpKaldoRouteQ);
    ask("sEnemyCtrl::clear", mpEnemyCtrl);
    ask("sKaldoVibration::clear", mpVibration);
    ask("sBenchmark::clear", mpBenchmark);
    ask("sRemoteProcedure::clear", mpRPC);
    ask("sNetwork::clear", mpNetwork);
    ask("sMediator::clear", mpMediator);
    ask("sProcessCtrl::clear", mpProcessCtrl);
    ask("sDip::clear", mpDip);
    ask("sWorkRate::clear", mpWorkRate);
    ask("sMessage::clear", mpMessage);
    ask("sKaldoDebug::clear", mpKaldoDebug);
    ask("sGUI::clear", mpGUI);
    ask("sExceptionHandler::clear", sExceptionHandler::getInstance());
}

void sKaldoMain::setFrameWait(bool on) {
    if (mpDip && mpDip->isOn(178)) on = true;
    sMain::setFrameWait(on);
}

// --- language ----------------------------------------------------------------------------

void sKaldoMain::getPlatformLanguage() {
    if (mbLanguageSet) return;
    mbLanguageSet = true;
    const std::string name = ZrPlatformOnline::getGameLanguage();
    int32_t game = 1;
    int32_t gui = 1;
    for (const KaldoMainLanguage& l : kKaldoMainLanguages) {
        if (name == l.mName) {
            game = l.mGame;
            gui = l.mGui;
            break;
        }
    }
    setLanguage(game);
    if (mpGUI) mpGUI->mLanguage = gui;
    if (mpSave) {
        mpSave->setDefaultSubtitles();
        mpSave->forceEnglishVoice();
    }
}

void sKaldoMain::loadCommonGui() {
    if (mpGuiLangArc) mpGuiLangArc->release();
    mpGuiLangArc = nullptr;
    const std::string path = kaldoMainLanguagePath("rom\\gui\\common\\common", getLanguage());
    trace(("sResource::getResource " + path).c_str());
    if (mpResource) mpGuiLangArc = mpResource->getResource(&rArchive::DTI, path.c_str(), 1);
}

// --- the frame ------------------------------------------------------------------------------

void sKaldoMain::stepShaderCollection() {
    cDipData& dip = mpDip->mData;
    if (++dip.mCollectShaderTimer >= static_cast<int32_t>(kKaldoMainShaderTimerWrap)) dip.mCollectShaderTimer = 0;
    // The renderer's shader-collection mode word comes with the renderer's shader
    // cache; the mode is kept here until then.
    mShaderCollectMode = dip.mCollectShaderTimer % 3;
    if (!mFrameWait) setFrameWait(true);
}

void sKaldoMain::moveDebugSwitches() {
    if (!mpDip) return;
    cDipData& dip = mpDip->mData;
    if (dip.mCollectShader) {
        trace("sDip shader collection");
        for (uint32_t sw : {178u, 27u, 48u, 30u, 15u, 78u}) dip.mDipSw[sw] = true;
        dip.mCtrl_VibrationOff = true;
        stepShaderCollection();
    }
    if (mpDip->isOn(198)) {
        trace("sDip shader timer");
        dip.mDipSw[178] = true;
        stepShaderCollection();
    }
    // Position hold: the player goes back to a stored point every 60 frames.
    if (!mpDip->isOn(197)) {
        dip.mPosHold_Count = 0;
        dip.mPosHold_Pos = ZrVector4{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    uPlayer* player = mpMediator ? mpMediator->getPlayer() : nullptr;
    ZrVector4& held = dip.mPosHold_Pos;
    if (held.x == 0.0f && held.y == 0.0f && held.z == 0.0f) {
        if (player) held = ZrVector4{player->mPos.x, player->mPos.y, player->mPos.z, 0.0f};
        return;
    }
    if (++dip.mPosHold_Count >= kKaldoMainPositionHoldFrames) {
        if (player) player->mPos = ZrVector3{held.x, held.y, held.z};
        dip.mPosHold_Count = 0;
    }
}

void sKaldoMain::move() {
    if (mbStartFailed) {
        // A system is missing: nothing may run; end the program once.
        if (!mbQuitSent) {
            mbQuitSent = true;
            requestQuit();
        }
        return;
    }
    moveFrame();
    // A bounded run ends itself once its frame count or area is reached.
    if (mRunLimit.step(mpArea) && !mbQuitSent) {
        mbQuitSent = true;
        requestQuit();
    }
}

void sKaldoMain::moveFrame() {
    moveDebugSwitches();

    // Pre-frame steps: the hub's requests reach the timing step of this very frame.
    trace("sMediator::applyFrameRate");
    mpMediator->applyFrameRate();
    trace("sMediator::applyFrameWait");
    mpMediator->applyFrameWait();
    trace("sMain::move");
    sMain::move();
    trace("sResource::beginFrame");
    mpResource->prepare();
    trace("sKaldoTool::beginFrame");
    mpTool->beginFrame();
    trace("sKaldoEffect::beginFrame");
    mpEffectVFR->beginFrame();
    trace("sKaldoCollision::beginFrame");
    mpCollision->beginFrame();
    trace("sMediator::clearBattleState");
    mpMediator->clearBattleState();
    trace("sMessage::clearDrawLists");
    mpMessage->clearDrawLists();
    trace("sPrimitive::beginFrame");
    if (mpPrim) mpPrim->beginFrame();
    trace("sGpuParticle::beginFrame");
    mpGpuParticle->beginFrame();
    trace("sGUI::beginFrame");
    mpGUI->beginFrame();
    // The commands recorded in the previous frame go to the rendering thread now and
    // are waited for near the end of this frame, so the game update overlaps them.
    trace("sRender::kickFrame");
    mpRender->kickFrame();

    // Input.
    trace("sKaldoVibration::move");
    mpVibration->move();
    trace("sKaldoPad::move");
    mpPad->move();
    trace("sKeyboard::move");
    mpKeyboard->move();
    trace("sMouse::move");
    mpMouse->move();
    trace("sArea::move");
    mpArea->move();
    trace("sKaldoDebug::move");
    mpKaldoDebug->move();

    // The game update block, skipped under the debug pause.
    if (!mpKaldoDebug->mbPause) {
        trace("sShader2::move");
        mpShader->move();
        trace("sCollisionGame::clearBodies");
        mpCollisionGame->clearBodies();
        if (isRunFrame()) {
            trace("sKaldoEffect::shiftCounters");
            mpEffectVFR->shiftCounters();
        }
        trace("sUnit::move");
        mpUnit->move();
        trace("sKaldoCollision::move");
        mpCollision->move();
        trace("sGUI::move");
        mpGUI->move();
        trace("sRemoteProcedure::move");
        mpRPC->move();
        trace("sNetwork::move");
        mpNetwork->move();
        trace("sAchievement::move");
        mpAchievement->move();
        if (!mpDip->isOn(112)) {
            trace("sCollisionGame::touchPhase");
            mpCollisionGame->touchPhase();
        }
        trace("sMediator::clearEnemyList");
        mpMediator->clearEnemyList();
        trace("sUnit::moveAfter");
        mpUnit->moveAfter();
        trace("sUnit::sync");
        mpUnit->sync();
        trace("sUnit::moveFinal");
        mpUnit->moveFinal();
        if (!mpDip->isOn(113)) {
            trace("sCollisionGame::hitPhase");
            mpCollisionGame->hitPhase();
        }
        trace("sKaldoCollision::afterUnits");
        mpCollision->afterUnits();
        trace("sKaldoEffect::move");
        mpEffectVFR->move();
        trace("sKaldoItem::move");
        mpKaldoItem->move();
        trace("sGpuParticle::move");
        mpGpuParticle->move();
        trace("sCamera::move");
        mpCamera->move();
        trace("sMessage::move");
        mpMessage->move();
        trace("sEnemyCtrl::move");
        mpEnemyCtrl->move();
    }

    // Late steps.
    trace("sRouteQ::update");
    mpKaldoRouteQ->update();
    trace("sKaldoSound::move");
    if (sKaldoSound* sound = sKaldoSound::getInstance()) sound->move();
    trace("sKaldoMovie::move");
    mpKaldoMovie->move();
    trace("sBenchmark::move");
    mpBenchmark->move();
    trace("sKaldoTool::move");
    mpTool->move();
    trace("sPrimitive::move");
    mpPrim->move();
    trace("sRender::move");
    mpRender->move();
    trace("sGpuParticle::endFrame");
    mpGpuParticle->endFrame();
    trace("sPrimitive::endFrame"); // no frame bracket yet
    const bool parallel = mpRender->mParallelRendering;
    if (!parallel) {
        trace("sGUI::submit");
        mpGUI->submit();
        trace("sGpuParticle::endFrame");
        mpGpuParticle->endFrame();
    }
    trace("sRender::waitFrame");
    mpRender->waitFrame();
    if (parallel) {
        trace("sGUI::submit");
        mpGUI->submit();
    }
    trace("sGUI::popFinished");
    mpGUI->popFinished();
    trace("sMediator::move");
    mpMediator->move();
    trace("sProcessCtrl::move");
    mpProcessCtrl->move();
    trace("sSave::move");
    mpSave->move();
    trace("sScene::move");
    mpScene->move();
    trace("sOccluder::move");
    mpOccluder->move();
    trace("sDip::move");
    mpDip->move();
    trace("sWorkRate::move");
    mpWorkRate->move();
    trace("sCollisionGame::updateDebugDisplay");
    mpCollisionGame->updateDebugDisplay();
    trace("sKaldoMain::debugWalkUnitProperties");
    debugWalkUnitProperties();
    trace("sKaldoMain::keepDisplayOn");
    keepDisplayOn();
    trace("sCapture::move");
    mpCapture->move();

    // A save named on the command line that failed to load ends the program on the
    // first frame, once every step before has run.
    if (sStartupMode == 1 && mpDip->isOn(149)) mbLoadFailed = true;
    if (mbFirstFrame) {
        if (mbLoadFailed) {
            trace("sPCSave::showLoadFailed");
            mpPCSave->showLoadFailed();
            trace("sMain::requestQuit");
            requestQuit();
            return;
        }
        mbFirstFrame = false;
    }
    trace("sDLC::move");
    if (sDLC* dlc = sDLC::getInstance()) dlc->move();
    trace("sPlatformUtil::move");
    if (sPlatformUtil* util = sPlatformUtil::getInstance()) util->move();
}

// --- per-frame helpers -------------------------------------------------------------------------

void sKaldoMain::keepDisplayOn() {
    const sKaldoPad::cPadInfo& pad = mpPad->mPadInfo[mpPad->getActivePad() & 1];
    const bool used = pad.mBtn.on != 0 || std::fabs(pad.mAnlg[sKaldoPad::LEFT].x) > 0.5f ||
                      std::fabs(pad.mAnlg[sKaldoPad::LEFT].y) > 0.5f || std::fabs(pad.mAnlg[sKaldoPad::RIGHT].x) > 0.5f ||
                      std::fabs(pad.mAnlg[sKaldoPad::RIGHT].y) > 0.5f;
    if (used) ZrPlatformWindow::keepDisplayOn();
}

namespace {

/// Reads every entry of `list`: embedded objects' lists recursively, referenced objects,
/// bools and custom entries; nothing is changed.
void kaldoMainWalkPropertyTree(ZrPropertyList* list, uint32_t depth) {
    if (depth > 32) return; // a cycle of embedded objects would never end
    for (ZrProperty* e = list->getTail(); e; e = e->mpNewer) {
        if (e->mType == ZrProperty::TYPE_CLASS) {
            if (ZrObject* object = e->getObject()) {
                ZrPropertyList inner;
                object->createProperty(&inner);
                kaldoMainWalkPropertyTree(&inner, depth + 1);
            }
        } else if (e->mType == ZrProperty::TYPE_CLASSREF) {
            (void)e->getObject();
        } else if (e->mType == ZrProperty::TYPE_BOOL) {
            (void)e->getU8();
        } else if (e->mType == 128) {
            if (ZrProperty::CustomType* handler = ZrProperty::getCustomType(e->mType)) {
                ZrProperty::CustomType::Pair pairs[ZrProperty::CustomType::PAIR_MAX];
                (void)handler->writePairs(e, pairs);
            }
        }
    }
}

} // namespace

void sKaldoMain::debugWalkUnitProperties() {
    if (!mpDip->isOn(163) || (mpPad->mPadInfo[1].mBtn.trg & 0x2) == 0) return;
    for (uint32_t line = 0; line < mpUnit->getLineNum(); ++line) {
        for (cUnit* unit = mpUnit->getLine(line).mpHead; unit; unit = unit->mpNext) {
            ZrPropertyList list;
            unit->createProperty(&list);
            kaldoMainWalkPropertyTree(&list, 0);
        }
    }
}
