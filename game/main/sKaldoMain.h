#pragma once
// The game's main system: the frame system the application's game thread
// creates through this class's type record and steps once a frame. It owns
// every other system of the engine and of the game:
//   - its constructor creates them in a fixed order, reads "vini.xml" into
//     their property trees, registers the benchmark scenes, requests the first
//     area, loads the start-up scene "romstartup.bcw" and the language's font
//     and common GUI archives;
//   - `move` is the game's whole frame: the debug switches' steps, the hub's
//     frame-rate requests, the frame timing, every system's pre-frame step,
//     input, the game update block (skipped under the debug pause), the
//     renderer's hand-over and wait, the late steps, and on the first frame the
//     end of a start whose command-line save failed to load;
//   - `clear` and `createMenu` ask the systems in orders of their own, and the
//     destructor deletes them in another.
// A system that cannot be created is a failed start: it is logged, every frame
// only asks the application to quit, and nothing else is called.
//
// Threads: game thread; the systems run their own threads inside their steps.

#include "engine/app/sMain.h"
#include "game/main/cRunLimit.h"

#include <cstdint>

class cResource;
class sAchievement;
class sArea;
class sBenchmark;
class sCamera;
class sCapture;
class sCollisionGame;
class sDip;
class sEnemyCtrl;
class sExceptionHandler;
class sGUI;
class sGpuParticle;
class sKaldoCollision;
class sKaldoDebug;
class sKaldoEffect;
class sKaldoItem;
class sKaldoMovie;
class sKaldoPad;
class sKaldoTool;
class sKaldoVibration;
class sKeyboard;
class sLockOnTargetMgr;
class sMediator;
class sMessage;
class sMouse;
class sNetwork;
class sOccluder;
class sPCSave;
class sPrimitive;
class sProcessCtrl;
class sRemoteProcedure;
class sRender;
class sResource;
class sRouteQ;
class sSave;
class sScene;
class sShader2;
class sStylishCount;
class sUnit;
class sWorkRate;

class sKaldoMain : public sMain {
    ZR_DTI_DECLARE(sKaldoMain)

    /// Receives the name of every step the main system takes: creations ("sUnit"),
    /// frame steps ("sUnit::move"), the clear and menu calls and deletions ("~sUnit").
    using TraceFunction = void (*)(const char* step, void* user);
    /// Loads the save file named on the command line: 0 loaded, non-zero failed.
    using CommandLineLoad = int32_t (*)(const char* commandLine);

    /// Makes the shared allocators thread-safe, then creates every system in order.
    sKaldoMain();
    /// Releases the archives and deletes every system in order.
    ~sKaldoMain() override;

    [[nodiscard]] static sKaldoMain* getInstance() { return spInstance; }

    void createProperty(ZrPropertyList* list) override;
    /// One frame of the game (see the file comment).
    void move() override;
    /// Asks the systems to release what they hold, before a scene is loaded.
    void clear() override;
    /// Asks the systems, and the frame system, for their menu entries.
    void createMenu(ZrPropertyList* menu) override;
    /// Switches fixed-step mode as the frame system does; debug switch 178 forces it on.
    void setFrameWait(bool on) override;

    /// Once: sets the game and GUI language indices from the platform's language name
    /// (exact names; anything else is English) and the save data's language defaults.
    void getPlatformLanguage();
    /// Loads the common GUI archive of the game language, releasing the previous one.
    void loadCommonGui();
    /// Keeps the display on while the active pad has a button held or a stick past 0.5.
    void keepDisplayOn();
    /// Walks the property lists of every unit when debug switch 163 is on and the debug
    /// pad's bit 1 was pressed this frame; reads every accessor, changes nothing.
    void debugWalkUnitProperties();

    /// True when a system could not be created: the start failed.
    [[nodiscard]] bool isStartFailed() const { return mbStartFailed; }

    /// The start-up mode the program's entry recorded (1: a save file is named on the
    /// command line) and the command line; read by the constructor.
    static void setStartupMode(int32_t mode, const char* commandLine);
    [[nodiscard]] static int32_t getStartupMode() { return sStartupMode; }
    /// Test seams: the step trace; the command-line load (null: the save files'); a class
    /// whose creation fails (null: none).
    static void setTrace(TraceFunction function, void* user);
    static void setCommandLineLoad(CommandLineLoad function);
    static void setCreateFailure(const ZrDTI* dti);

    sCollisionGame* mpCollisionGame = nullptr;
    sRender* mpRender = nullptr;
    sKaldoTool* mpTool = nullptr;
    sUnit* mpUnit = nullptr;
    sResource* mpResource = nullptr;
    sCamera* mpCamera = nullptr;
    sKaldoPad* mpPad = nullptr;
    sPrimitive* mpPrim = nullptr;
    sKaldoCollision* mpCollision = nullptr;
    sShader2* mpShader = nullptr;
    sCapture* mpCapture = nullptr;
    sArea* mpArea = nullptr;
    sGpuParticle* mpGpuParticle = nullptr;
    sKaldoEffect* mpEffectVFR = nullptr;
    sMouse* mpMouse = nullptr;
    sKeyboard* mpKeyboard = nullptr;
    sScene* mpScene = nullptr;
    sKaldoVibration* mpVibration = nullptr;
    sOccluder* mpOccluder = nullptr;
    sBenchmark* mpBenchmark = nullptr;
    sExceptionHandler* mpExceptionHandler = nullptr;
    sGUI* mpGUI = nullptr;
    sRemoteProcedure* mpRPC = nullptr;
    sNetwork* mpNetwork = nullptr;
    sAchievement* mpAchievement = nullptr;
    sMediator* mpMediator = nullptr;
    sProcessCtrl* mpProcessCtrl = nullptr;
    sWorkRate* mpWorkRate = nullptr;
    sMessage* mpMessage = nullptr;
    sKaldoMovie* mpKaldoMovie = nullptr;
    sRouteQ* mpKaldoRouteQ = nullptr;
    sEnemyCtrl* mpEnemyCtrl = nullptr;
    sLockOnTargetMgr* mpLockOnTargetMgr = nullptr;
    sStylishCount* mpStylishCount = nullptr;
    sSave* mpSave = nullptr;
    ZrObject* mpSaveNet = nullptr; ///< always null
    sKaldoItem* mpKaldoItem = nullptr;
    cResource* mpGuiCommonArc = nullptr;
    cResource* mpGuiLangArc = nullptr;
    cResource* mpFontArc = nullptr;
    sPCSave* mpPCSave = nullptr;
    sDip* mpDip = nullptr;
    sKaldoDebug* mpKaldoDebug = nullptr;
    bool mbLoadFailed = false;  ///< the save named on the command line failed to load
    bool mbFirstFrame = false;  ///< until the first frame has passed the load check
    bool mbLanguageSet = false; ///< the platform language has been applied
    /// The shader-collection run's mode (0, 1, 2), which the renderer's shader cache will read.
    int32_t mShaderCollectMode = 0;

private:
    /// `new T(args)` after tracing the creation; a null result fails the start with a log line.
    template <class T, class... A>
    T* create(A... args);
    /// Deletes `*p` after tracing the deletion and clears the pointer.
    template <class T>
    void destroy(T*& p);
    void trace(const char* step);
    /// The debug switches' steps of the frame (shader collection, position hold).
    void moveDebugSwitches();
    /// The shader-collection timer: counts to 100,000, hands its count modulo 3 to the
    /// renderer, and asks for fixed steps when the frame runs free.
    void stepShaderCollection();
    void moveFrame();

    bool mbStartFailed = false;
    bool mbQuitSent = false;
    /// The command line's "-frames" and "-until": the run ends by itself.
    cRunLimit mRunLimit;

    static sKaldoMain* spInstance;
    static int32_t sStartupMode;
    static const char* spCommandLine;
    static TraceFunction spTrace;
    static void* spTraceUser;
    static CommandLineLoad spCommandLineLoad;
    static const ZrDTI* spCreateFailure;
};
