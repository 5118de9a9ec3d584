#pragma once
// The renderer system: the graphics device, up to two displays with their swap
// chains, the double-buffered command memory, the rotating temporary vertex
// and index buffers, the rendering thread and the frame hand-over, the
// executor of the recorded command lists, the result check of device calls and
// the deferred release of draw resources that a recorded frame still uses.
//
// Frame hand-over. The game thread records frame N while the rendering thread
// executes frame N - 1 (parallel mode); without the rendering thread the frame
// is executed inside its own `waitFrame` (inline mode). One game frame:
//
//   render->kickFrame();   // stamp the frame, flip the command memory, wake the thread
//   ...game systems...
//   render->move();        // record the frame (skipped while a display change is pending)
//   render->waitFrame();   // wait for (or execute) the kicked frame, present, release
//
// The game thread writes only the buffer `mBufferIndex`; the rendering thread
// reads only the other one, between the kick and its done event. Command memory
// and the temporary buffers are taken with one atomic add each, so job threads
// may record in parallel. With `mFrameSkip` the game thread never waits longer
// than one frame budget: a late frame is left pending, not presented, and the
// next kick does nothing (a dropped frame).
//
// A display change only sets a bit of `mDeviceChange`; while any bit is set
// nothing is recorded or executed, until the game thread applies the change
// between two frames (`applyDisplayChanges`).
//
// One instance exists at most; `getInstance` is null before the game's main
// system creates it. Construction and destruction run on the game thread while
// no frame is in flight.

#include "engine/app/cSystem.h"
#include "engine/app/sApp.h"
#include "engine/core/ZrPerformanceTimer.h"
#include "platform/gpu/ZrGpuDevice.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ZrPlatformWindow;
class cDraw;

namespace nDraw {
class Resource;
class Buffer;
class VertexBuffer;
class IndexBuffer;
class RenderTargetView;
class DepthStencilView;
class BlendState;
class DepthStencilState;
class RasterizerState;
class SamplerState;
class Texture;
class Scene;
struct Tag;
struct TargetRecord;
struct OutputMergerRecord;
struct ShaderRecord;
struct StreamRecord;
struct DrawCommand;
struct ClearCommand;
struct CopyCommand;
} // namespace nDraw

class sRender : public cSystem {
    ZR_DTI_DECLARE(sRender)

    /// A rectangle: left, top, right, bottom in pixels.
    struct Rect {
        int32_t mLeft = 0;
        int32_t mTop = 0;
        int32_t mRight = 0;
        int32_t mBottom = 0;

        bool operator==(const Rect& o) const {
            return mLeft == o.mLeft && mTop == o.mTop && mRight == o.mRight && mBottom == o.mBottom;
        }
        bool operator!=(const Rect& o) const { return !(*this == o); }
        /// Keeps the part shared with `o`; an empty result collapses to 0 on the axis where
        /// it is empty (a zero width or height still counts as a rectangle).
        void intersect(const Rect& o);
    };
    /// A size: width, height in pixels.
    struct Size {
        int32_t mWidth = 0;
        int32_t mHeight = 0;
    };

    // Creation flags (the first creation parameter).
    static constexpr uint32_t FLAG_VSYNC = 0x08;      ///< vertical sync by default
    static constexpr uint32_t FLAG_NO_THREAD = 0x80;  ///< never use the rendering thread
    static constexpr uint32_t FLAG_NO_SRGB = 0x200;

    static constexpr uint32_t DISPLAY_NUM = 2;
    static constexpr uint32_t TAG_AREA_NUM = 262144;      ///< tags of one frame buffer
    static constexpr uint32_t TEMP_BUFFER_NUM = 3;        ///< rotating temporary vertex and index buffers
    static constexpr uint32_t MOVE_RESERVE = 131072;      ///< kept back from the scene for the later passes
    static constexpr uint32_t DEFERRED_RELEASE_NUM = 8192;
    static constexpr uint32_t REGISTERED_BUFFER_NUM = 4096;
    static constexpr uint32_t WALK_DEPTH = 256;           ///< tag levels of the executor, the top one included
    static constexpr uint32_t CONSTANT_BUFFER_ID_NUM = 4096;
    static constexpr uint32_t STAGE_SLOT_NUM = 16;

    // Bits of `mDeviceChange`.
    static constexpr uint32_t CHANGE_FULLSCREEN = 0x01; ///< full-screen switch
    static constexpr uint32_t CHANGE_REFRESH = 0x02;    ///< refresh-rate change
    static constexpr uint32_t CHANGE_RESIZE = 0x04;     ///< back-buffer size
    static constexpr uint32_t CHANGE_FIRST = 0x10;      ///< the first pass after creation
    static constexpr uint32_t CHANGE_SCENE = 0x40;      ///< scene targets (scene attribute, deferred lighting)
    static constexpr uint32_t CHANGE_ANTIALIAS = 0x80;
    static constexpr uint32_t CHANGE_GRAPHICS = 0x100;  ///< SLI, GodRay, Stereo

    /// One display: its window, whether the adapter has its output, swap chain and back-buffer
    /// target, and the window rectangle kept for the return from full screen.
    struct Display {
        ZrPlatformWindow* mpWindow = nullptr;
        bool mbOutput = false;
        ZrGpuSwapChain* mpSwapChain = nullptr;
        nDraw::RenderTargetView* mpBackBuffer = nullptr;
        Rect mSavedRect;
    };

    /// What the adapter offers (filled once after device creation).
    struct Caps {
        char mDescription[256] = {};
        uint32_t mVendorId = 0;
        /// Per format (R8G8B8A8, R10G10B10A2, R16G16B16A16_FLOAT, R11G11B10_FLOAT): bit i set
        /// when sample count (1, 2, 4, 8, 16)[i] has a quality level.
        uint32_t mMultisampleMask[4] = {};
        /// Per format: bit i set when (4, 8, 4, 8, 8)[i] samples offer more than
        /// (8, 8, 16, 16, 32)[i] quality levels (coverage sampling, vendor 0x10DE only).
        uint32_t mCoverageMask[4] = {};
        uint32_t mCapsWord = 15; ///< bit 2: the R10G10B10A2 masks serve the DEFAULT HDR mode
        bool mbGammaRamp = true;
    };

    /// One anti-aliasing mode the adapter offers: its name and mode number (the settings
    /// item's value table).
    using AntiAliasMode = sApp::Entry;

    /// The creation parameters of the type record's factory, with a window of
    /// `width` x `height` when the application has none.
    explicit sRender(int32_t width = 1280, int32_t height = 720);
    /// `flags` (FLAG_...), command memory for both buffers together, a second size (not
    /// used), temporary vertex bytes, temporary index bytes (half as many 16-bit indices),
    /// HDR mode, anti-aliasing mode and scene attribute word. The game passes 0x205,
    /// 28311552, 28311552, 10485760, 1048576, 1, 0, 0x23E.
    sRender(uint32_t flags, uint32_t commandSize, uint32_t secondSize, uint32_t tempVertexSize,
            uint32_t tempIndexSize, uint32_t hdrMode, uint32_t antiAliasMode, uint32_t sceneAttribute);
    /// Stops the rendering thread, then releases everything it could use.
    ~sRender() override;

    [[nodiscard]] static sRender* getInstance() { return spInstance; }
    /// The device of the renderer, or the current device when no renderer exists.
    [[nodiscard]] static ZrGpuDevice* getDevice();

    /// Checks the result of a device call named by `text`: returns for 0 and for unknown
    /// codes (which print "Abort 0x%x"); the known failure codes end the process through
    /// the fatal channel.
    static void checkResult(uint32_t code, const char* text);

    // --- frame hand-over (game thread unless said otherwise) ------------------------------

    /// Starts a game frame: stamps it, flips the command memory, hands the previous
    /// frame to the rendering thread and maps the next temporary buffers. Nothing while a
    /// kicked frame has not been waited for.
    void kickFrame();
    /// Records the frame into the renderer's draw context (see `drawScene` and
    /// `drawOverlay`), sorts it and publishes its top-level tags; nothing while a display
    /// change is pending.
    void move() override;
    /// Finishes the kicked frame (waits for the thread or executes it inline), presents
    /// every display and releases what the finished frames no longer use.
    void waitFrame();
    /// Finishes a pending frame without presenting.
    void flushFrame();
    /// True while the rendering thread executes a kicked frame (game thread).
    [[nodiscard]] bool isFrameInFlight() const { return mFramePending && mFrameParallel; }
    /// Finishes the pending frame, forgets both buffers' lists and releases every deferred
    /// resource at once (before display changes and at shutdown).
    void purge();

    /// `size` bytes of the current buffer's command memory, or null when it is exhausted
    /// (an allocation reaching the capacity exactly fails too). Any thread.
    [[nodiscard]] void* allocCommandMemory(uint32_t size);
    /// `bytes` of the mapped temporary vertex buffer, or null. Any thread.
    [[nodiscard]] void* allocTempVertex(uint32_t bytes);
    /// `count` 16-bit indices of the mapped temporary index buffer, or null. Any thread.
    [[nodiscard]] uint16_t* allocTempIndex(uint32_t count);
    /// True when `p` lies inside either command buffer.
    [[nodiscard]] bool isCommandMemory(const void* p) const;
    /// The offset of a command of the current buffer, as its tag holds it.
    [[nodiscard]] uint32_t getCommandOffset(const void* command) const;
    /// The command of the current buffer at a tag's `offset`, or null past the buffer.
    [[nodiscard]] const void* getCommand(uint32_t offset) const;
    /// Appends a top-level tag of the frame being recorded to the renderer's draw context,
    /// under the renderer's lock; false (counted, printed once) when its tag array is full.
    /// Any thread.
    bool addTag(uint32_t key, const void* command);
    /// The renderer's own draw context: `move` begins it on the frame's tag area (half the
    /// tags, the other half the sort's work area) and sorts it at the end of the frame.
    [[nodiscard]] cDraw* getDraw() const { return mpDraw.get(); }
    /// The start of the vertex bytes and index numbers handed out this frame: the mapped
    /// current temporary buffers (null when unmapped).
    [[nodiscard]] nDraw::VertexBuffer* getTempVertexBuffer() const;
    [[nodiscard]] nDraw::IndexBuffer* getTempIndexBuffer() const;
    /// The bases of the frame's vertex and index pools: where the mapped temporary buffers
    /// begin (null while unmapped). Draw contexts count stream offsets and first indices
    /// from them.
    [[nodiscard]] uint8_t* getTempVertexBase() const { return mpTempVertexMap; }
    [[nodiscard]] uint16_t* getTempIndexBase() const { return mpTempIndexMap; }

    /// Keeps a released draw resource until its frame has passed. Any thread. False (and the
    /// object counted as lost, printed once) when all `DEFERRED_RELEASE_NUM` places are taken.
    bool deferRelease(nDraw::Resource* resource);
    /// Deletes the kept resources whose frame has passed, keeping the order of the others.
    void releaseDeferred();
    [[nodiscard]] uint32_t getDeferredReleaseNum();
    /// Resources that found the deferred list full and were never deleted.
    [[nodiscard]] uint32_t getLostReleaseNum() const { return mLostReleaseNum; }
    /// Registers a buffer whose device objects are dropped and re-made around display
    /// changes; false (counted, printed once) when all `REGISTERED_BUFFER_NUM` are taken.
    bool registerBuffer(nDraw::Buffer* buffer);
    /// Removes the first registration of `buffer`; later ones move down.
    void unregisterBuffer(nDraw::Buffer* buffer);
    [[nodiscard]] uint32_t getRegisteredBufferNum();

    // --- shared textures (device/sRenderUtility.cpp) ----------------------------------------

    /// Room of the pool of shared textures; entries past it are refused and counted.
    static constexpr uint32_t SHARED_TEXTURE_NUM = 512;
    /// Looks for a texture that `texture` may share, under the names `owner` and `name`,
    /// then enters `texture` into the pool under them with a reference of the pool's own.
    /// The first match in pool order wins: the same owner and name, or another owner's
    /// texture unless this owner already holds that texture (or one sharing it). Null when
    /// none matches. A full pool refuses the entry (counted, printed once) and leaves the
    /// texture out of it; `*outWord` is set to 0 when given. Any thread, under the lock.
    nDraw::Texture* findSharedTexture(const char* owner, const char* name, nDraw::Texture* texture,
                                      uint32_t* outWord = nullptr);
    /// Removes the first entry of `texture` (later entries move down) and drops the pool's
    /// reference without releasing: the texture is on its way out. Any thread.
    void removeSharedTexture(nDraw::Texture* texture);
    [[nodiscard]] uint32_t getSharedTextureNum();
    /// Empties the pool, giving back its references (at shutdown, before the deferred
    /// releases are deleted).
    void releaseSharedTextures();
    /// Textures that found the pool full.
    [[nodiscard]] uint32_t getLostSharedTextureNum() const { return mLostSharedTextureNum; }

    // --- the named render-target list (device/sRenderNamedTarget.cpp) ----------------------

    /// The owner name under which the named render targets are pooled.
    static constexpr const char* NAMED_TARGET_OWNER = "sRenderTarget";
    /// A render target of the named list (for example the models' normal scratch target
    /// "tt1"): a two-dimensional render target of `width` x `height`, one level, one slice,
    /// made from the two creation words `format` (engine format) and `flags` (texture flags).
    /// Every target asked for under one name with an equal description shares one device
    /// texture through the shared-texture pool; two names of the list never share. `name` must
    /// outlive the target (a literal). The caller's reference (release it, slot 5), or null
    /// for a missing name, a zero size, a size beyond the texture's size word (width 0xFFFF,
    /// height 0x3FFF) or a target the device refused. Any thread.
    [[nodiscard]] nDraw::Texture* createNamedTarget(const char* name, uint32_t width, uint32_t height,
                                                    uint32_t format, uint32_t flags);

    /// Records one textured quad with the fixed copy technique (`mCopyTechnique`) and triangle
    /// strips into `draw`; the caller has bound the source texture and the copy shader's
    /// parameters. Without `present` the viewport becomes `target` and the quad fills it;
    /// with it the viewport is the whole back buffer, cleared to opaque black, and the quad
    /// covers `mPresentRect`. Texture coordinates run over `source` in a texture of
    /// `textureSize`. Without vertex memory the quad is not written, the rest still recorded.
    void drawTexture(cDraw* draw, const Rect& target, const Rect& source, const Size& textureSize, uint32_t unused,
                     bool present);
    /// The four vertices (x, y, u, v; strip order top-left, bottom-left, top-right,
    /// bottom-right) `drawTexture` writes.
    void calcTextureQuad(const Rect& source, const Size& textureSize, bool present, float out[16]) const;
    /// The fixed copy technique's handle (its object in the shader database, the technique
    /// of the clear and copy quads) and the pass of a texture copy.
    static constexpr uint8_t COPY_PASS = 0;
    uint32_t mCopyTechnique = 0xa583bb55;
    uint8_t mCopyPass = COPY_PASS;
    /// The name of the copy quad's input layout (x, y, u, v: 16 bytes a vertex) in the shader
    /// database; `drawTexture` sets it as the layout of stream 0.
    static constexpr const char* COPY_LAYOUT_NAME = "ILCopyQuad";
    /// The layout key of `COPY_LAYOUT_NAME` in the bound shader database (its object id): 0
    /// without a shader system, without that object, or when the object is no input layout.
    [[nodiscard]] static uint32_t findCopyLayout();

    // --- mip chains, the frame cache, the safety area (device/sRenderFrameCache.cpp) -------

    /// States of the frame cache.
    enum FrameCacheState : uint32_t {
        FRAME_CACHE_NONE = 0,      ///< nothing kept
        FRAME_CACHE_REQUESTED = 1, ///< the next frame is captured
        FRAME_CACHE_CAPTURED = 2,  ///< `mpFrameCacheBuffer` holds a frame
    };
    /// Parameter slots of the copies: the source texture (its key carries the tag in bits
    /// 12-31), the copy shader's function (plain, gamma-correcting or downsampling variant)
    /// and the constant block whose first float is the mip level a downsample reads.
    static constexpr uint32_t SLOT_COPY_SOURCE = 816;
    static constexpr uint32_t TAG_COPY_SOURCE = 0xaf34;
    static constexpr uint32_t SLOT_COPY_FUNCTION = 1041;
    static constexpr uint32_t SLOT_COPY_LEVEL = 369;

    /// Builds the mip chain of `texture` (levels 1 to its count - 1) from each level above,
    /// through `work` when given (drawn into its first level, then copied into the level)
    /// or straight into the level. `sampler` is the parameter handle of the downsampling
    /// function bound for the reads; with `clearLast` the 1 x 1 level is cleared to white
    /// instead. Nothing for a null texture or a level without a target view.
    void generateMipmaps(cDraw* draw, nDraw::Texture* texture, nDraw::Texture* work, uint32_t sampler,
                         bool clearLast);
    /// Asks for the next finished frame to be kept (the "Begin Cache" event).
    void beginFrameCache() { mFrameCacheState = FRAME_CACHE_REQUESTED; }
    /// Drops the kept frame (the "End Cache" event).
    void endFrameCache() { mFrameCacheState = FRAME_CACHE_NONE; }
    [[nodiscard]] uint32_t getFrameCacheState() const { return mFrameCacheState; }
    /// When a capture is asked for, copies colour target 0 of `draw` into the frame-cache
    /// texture and marks the cache captured. Recorded by `move` right after the scene; a
    /// request without a frame-cache texture waits for the next frame.
    void captureFrameCache(cDraw* draw);
    /// Draws the kept frame with the plain copy into `target` (null: the whole screen) from
    /// `source` (null: the whole cache); nothing unless a frame has been captured.
    void drawFrameCache(cDraw* draw, const Rect* target, const Rect* source);
    /// Records the safety-area frame (the rectangle at 85 % of the screen, black lines) last
    /// in the frame, in a branch "SafetyArea". `move` calls it while `mShowSafetyArea` is set.
    void drawSafetyArea(cDraw* draw);
    /// Binds `texture` as the copies' source (stamped for the frame) into `draw`.
    void bindCopySource(cDraw* draw, nDraw::Texture* texture) const;
    /// Selects the copy technique's copy pass with its plain function.
    void selectPlainCopy(cDraw* draw) const;
    /// The frame-cache texture: `mScreenSize`, made with the targets and re-made at every
    /// display change (the state is kept); null before the first display change or when
    /// the device refused it.
    nDraw::Texture* mpFrameCacheBuffer = nullptr;
    uint32_t mFrameCacheState = FRAME_CACHE_NONE;
    /// Makes and releases `mpFrameCacheBuffer` (with the targets).
    void createFrameCache();
    void releaseFrameCache();

    struct SharedTexture {
        const char* mpOwner;
        const char* mpName;
        nDraw::Texture* mpTexture;
    };
    std::vector<SharedTexture> mSharedTextures; ///< under the system lock
    uint32_t mLostSharedTextureNum = 0;

    /// The frame stamp: draw resources whose `mRefFrame` is below it are no longer read by
    /// the rendering thread.
    [[nodiscard]] int32_t getFrameStamp() const { return mFrameStamp; }
    /// Frames in flight: 2 with the rendering thread, 1 inline.
    [[nodiscard]] int32_t getFrameLatency() const { return mFrameLatency; }

    // --- execution (the rendering thread, or the game thread inline) ----------------------

    /// Executes the top-level tag list of the frame handed over: in parallel mode the buffer
    /// not being recorded, inline the current one.
    void execute();
    /// The constant buffers the executor uploads to and binds, by id (null: none).
    void setConstantBuffer(uint32_t id, ZrGpuBuffer* buffer);

    // --- device and displays --------------------------------------------------------------

    /// True when a test present of every display's swap chain succeeds.
    [[nodiscard]] bool isPresentable();
    /// Shows the last picture again (the window was damaged); at most once in 60 frames.
    /// Primary thread: while another thread holds the renderer's lock it serves the
    /// application's window requests rather than block.
    void presentIdle();
    /// The window was damaged: counts the request and shows the last picture again
    /// (`presentIdle`). Primary thread.
    void onPaint();
    /// Times the repaint requests served, for the application's tests and counters.
    [[nodiscard]] uint32_t getPaintCount() const { return mPaintCount; }

    [[nodiscard]] bool isFullScreen() const { return mbFullScreen; }
    [[nodiscard]] bool isDisplayChangePending() const { return mDeviceChange.load() != 0; }
    [[nodiscard]] uint32_t getDisplayNum() const { return mDisplayNum; }
    [[nodiscard]] const Display& getDisplay(uint32_t i) const { return mDisplay[i]; }
    [[nodiscard]] const Caps& getCaps() const { return mCaps; }
    /// The anti-aliasing modes for the current HDR mode, ending with a null name.
    [[nodiscard]] const AntiAliasMode* getAntiAliasTable() const { return mAntiAliasTable; }
    /// Rebuilds the anti-aliasing table from the capabilities and `mHDRMode`.
    void buildAntiAliasTable();

    Rect mPresentRect;          ///< where the picture lies inside the window's client area
    Size mDisplaySize{1280, 720};
    Size mScreenSize;           ///< the size game coordinates are given in
    float mRenderFps = 0.01f;   ///< "RenderFps": the rendering thread's rate; 0.01 until a frame is timed
    /// Fill and capacity in bytes of the command memory, the temporary vertex and the
    /// temporary index buffer, in that order (read without a lock, for the tool overlay).
    void getBufferFill(uint32_t fill[3], uint32_t size[3]) const {
        fill[0] = mDrawBufferPt.load(std::memory_order_relaxed);
        fill[1] = mTempVertexBufPt.load(std::memory_order_relaxed);
        fill[2] = mTempIndexBufPt.load(std::memory_order_relaxed);
        size[0] = mDrawBufferSize.load(std::memory_order_relaxed);
        size[1] = mTempVertexBufSize.load(std::memory_order_relaxed);
        size[2] = mTempIndexBufSize.load(std::memory_order_relaxed);
    }
    Size mBackBufferSize;
    bool mbFullScreen = false;  ///< the full-screen state asked for (applied by `applyDisplayChanges`)
    bool mSRGBEnable = false;   ///< the picture is written as sRGB colour
    int32_t mFrameStamp = 0;    ///< counted up at the start of every game frame
    int32_t mFrameLatency = 1;

    uint32_t mPresentInterval = 0; ///< 0-3: sync interval of every present
    float mRefreshRate = 60.0f;
    float mGamma = 1.0f;
    bool mbGammaPending = true;
    uint32_t mHDRMode = 0;          ///< NONE 0, DEFAULT 1, FLOAT 2
    uint32_t mAntiAliasMode = 0;
    uint32_t mSceneAttribute = 0;
    uint32_t mFeatureLevel = 2;     ///< 3 once the device exists
    bool mbFullScreenConfig = false; ///< "DISPLAY" / "FullScreen" asked for at start
    bool mbSLI = false, mbGodRay = false, mbStereo = false;
    bool mConnectDrawCall = true;   ///< merge indexed strips that follow one another
    bool mParallelRendering = false;
    bool mFrameSkip = false;        ///< poll instead of blocking in `waitFrame`
    uint32_t mFrameCount = 0;
    uint32_t mBufferIndex = 0;      ///< the command buffer being recorded
    uint64_t mRenderStartTime = 0;
    uint64_t mRenderTime = 0;       ///< nanoseconds of the last execution
    float mIdlePresentTimer = 0;    ///< frames until `presentIdle` presents again


    // --- display modes, screen size, display changes and settings ---------------------------
    // (device/sRenderDisplay.cpp and device/sRenderSettings.cpp; game thread)

    static constexpr uint32_t MODE_NUM = 256;          ///< display-mode records; more are refused and counted
    static constexpr uint32_t REFRESH_NAME_NUM = 32;   ///< names of the refresh-rate list
    /// What `Aspect` may be.
    enum Aspect : uint32_t { ASPECT_DEFAULT = 0, ASPECT_4_3 = 1, ASPECT_16_9 = 2, ASPECT_16_10 = 3 };

    /// One display mode of the primary output.
    struct DisplayMode {
        char mName[64] = {};        ///< "%dx%d"
        char mRefreshName[16] = {}; ///< "%.2fHz"
        uint32_t mWidth = 0;
        uint32_t mHeight = 0;
        float mRefreshRate = 0;     ///< numerator / denominator rounded to the nearest integer
        ZrGpuFormat mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
        uint32_t mRefreshNumerator = 0;
        uint32_t mRefreshDenominator = 1;
        uint32_t mScanlineOrdering = 0;
        uint32_t mScaling = 0;
    };
    /// One name of a settings list: the name and its value (the index in the list). A list
    /// ends with a null name.
    using NameEntry = sApp::Entry;

    /// Builds the mode list of display 0's output (three 60 Hz defaults without an output)
    /// and the resolution and refresh-rate name lists; corrects `mRefreshRate` to a listed one.
    void enumerateDisplayModes();
    /// The mode of `width` x `height` at the current refresh rate, else the nearest one by
    /// size, then rate; null without modes.
    [[nodiscard]] const DisplayMode* findDisplayMode(int32_t width, int32_t height) const;
    /// The application's request after a window-size or settings change: the back buffer
    /// becomes `size` and full screen `fullScreen` (when allowed). Without `force` nothing
    /// happens while the display cannot present.
    void setScreenMode(bool fullScreen, const Size& size, bool force);
    /// Carries out the pending display changes between two frames; nothing when none is
    /// pending, and postponed while the display cannot present. Game thread.
    void applyDisplayChanges();
    /// The rendering size for a back buffer of `backBuffer` under `aspect` (ASPECT_...).
    [[nodiscard]] static Size calcScreenSize(const Size& backBuffer, uint32_t aspect);
    /// Programs display 0's output gamma ramp with y = x^exponent (full screen only, when
    /// the hardware ramp is allowed).
    void setGamma(float exponent);
    /// The ramp `setGamma` programs: `caps.mControlPointNum` points (at most POINT_MAX)
    /// from x = 0 to x = 1.
    static void fillGammaRamp(const ZrGpuGammaCaps& caps, float exponent, ZrGpuGammaControl* out);

    /// The settings' setters and getters (see `createProperty` and the settings items).
    void setFullScreen(bool on);
    /// `index` of the resolution list (nothing past it).
    void setResolution(uint32_t index);
    [[nodiscard]] int32_t getResolution() const;
    /// `index` of the refresh-rate list (nothing past it).
    void setRefreshRate(uint32_t index);
    [[nodiscard]] int32_t getRefreshRateIndex() const;
    void setAspect(uint32_t aspect);
    void setAntiAlias(uint32_t mode);
    /// Sets `bits` of the pending display changes.
    void requestChange(uint32_t bits);
    void setSceneAttribute(uint32_t value);
    void setScaleMode(uint32_t value) { mScaleMode = value; }
    /// Values of 4 and above become 0.
    void setPresentInterval(uint32_t value) { mPresentInterval = value < 4 ? value : 0; }
    /// A rectangle of `width` (non-zero) centred in the screen width.
    void setPresentWidth(uint32_t width);
    void setPresentHeight(uint32_t height);
    void setGammaValue(float gamma);
    /// 1 / the last execution's seconds; 0.01 before anything was measured.
    [[nodiscard]] float getRenderFps() const;
    /// The adapter description as category text, then the settings items, in their order.
    void registerSettingsItems();
    void createProperty(ZrPropertyList* list) override;

    [[nodiscard]] uint32_t getModeNum() const { return mModeNum; }
    [[nodiscard]] const DisplayMode& getMode(uint32_t i) const { return mModes[i]; }
    /// Modes the output listed beyond MODE_NUM (refused).
    [[nodiscard]] uint32_t getLostModeNum() const { return mLostModeNum; }
    [[nodiscard]] const NameEntry* getResolutionList() const { return mResolutionList; }
    [[nodiscard]] const NameEntry* getRefreshRateList() const { return mRefreshRateList; }
    [[nodiscard]] uint32_t getDeviceChange() const { return mDeviceChange.load(); }
    /// Presents every registered external region (under the lock).
    void presentExternalRegions();

    uint32_t mAspect = ASPECT_DEFAULT;
    bool mbFullScreenAllowed = true;
    uint32_t mAltAntiAlias = 0;          ///< NONE 0, FXAA 1, FXAA3 2, FXAA3HQ 3
    uint32_t mDeferredLightingLight = 1;
    uint32_t mDeferredLightingHDR = 3;
    uint32_t mDeferredLightingNormalType = 0;
    uint32_t mDeferredLightingTransparentType = 0;
    bool mDeferredLightingHybridLighting = true;
    bool mDeferredLightingForcedForwardRendering = false;
    float mDeferredLightingDiffuseLuminanceThreshold = 0.125f;
    bool mDeferredLightingFadeOutLighting = false;
    float mDeferredLightingFadeOutLightingDistance = 4000000.0f;
    float mDeferredLightingLodThreshold = 0.057f;
    bool mTangentRendering = false;
    float mHDREmphasis = 0.0f;           ///< what the primary scene is made with
    float mHalfLambertBlendCoeff = 1.0f;
    uint32_t mScaleMode = 0;
    uint32_t mPresentThreshold = 0;
    bool mShowSafetyArea = false;
    bool mDynamicTrans = true;
    bool mParallelTrans = true;
    bool mDisableRendering = false;
    float mPersRate = 0.5f;
    uint32_t mSkinningBorder = 0;
    float mMipLODBias = 0.0f;
    /// Gamma ramps programmed by `setGamma`, for tests and the debug menu.
    uint32_t mGammaSetNum = 0;

    // --- the primary scene and the presentation (device/sRenderPresent.cpp) ------------------

    /// The scene target set the frame's main view is drawn into: `mScreenSize`, described by
    /// the HDR, anti-aliasing, scene-attribute and deferred-lighting settings; made with the
    /// targets and released with them (null before the first display change or when the
    /// screen has no size). Game thread.
    nDraw::Scene* mpPrimaryScene = nullptr;
    /// Whether the targets include the primary scene. The game turns it on after making the
    /// renderer (`createPrimaryScene` then makes it for targets that exist already); off by
    /// default, so that a renderer made for one purpose allocates only the targets it uses.
    bool mbPrimaryScene = false;
    /// Records the presentation of the primary scene's final picture (the result of pass 24)
    /// into display `display`'s back buffer, after everything else of the frame: windowed
    /// through the gamma-correcting copy with 1 / Gamma, in full screen through the plain
    /// one (the output's ramp corrects). Nothing without the scene, its picture or the back
    /// buffer.
    void drawPresent(cDraw* draw, uint32_t display);
    /// Selects pass 24 of the primary scene in `draw`: its final colour and depth targets
    /// over (0, 0, `mScreenSize`), which also becomes the camera system's viewport of `draw`
    /// (`sCamera::setContextViewport`). False without the scene.
    bool bindPrimaryScene(cDraw* draw);
    /// Makes and releases `mpPrimaryScene` (with the targets).
    void createPrimaryScene();
    void releasePrimaryScene();
    /// The key of the copy's function slot (`SLOT_COPY_FUNCTION`) that selects the
    /// gamma-correcting function: ((slot hash ^ function hash) << 12) | function index.
    /// Found again by `findCopyGammaFunction` at every present; 0 while the shader data has
    /// no such function (the windowed picture is then copied plainly).
    uint32_t mCopyGammaFunction = 0;
    /// The name of the gamma-correcting copy function in the shader database.
    static constexpr const char* COPY_GAMMA_FUNCTION_NAME = "FCopyTextureGamma";
    /// The function-slot key of `COPY_GAMMA_FUNCTION_NAME` in the bound shader database: 0
    /// without a shader system, without that function object or when the slot or the function
    /// lies outside the table.
    [[nodiscard]] static uint32_t findCopyGammaFunction();
    /// The id of the bound shader database's object named by the 20-bit name hash `hash`
    /// when it is of kind `kind` (`rShader2::KIND_...`), else 0 (also without a shader
    /// system or with the object outside the table).
    [[nodiscard]] static uint32_t findCopyObject(uint32_t hash, uint32_t kind);

    /// Set while a cut-scene plays (the game's demo flow and room scripts write it).
    uint8_t mCutSceneFlag = 0;

    // --- scene copies into textures (device/sRenderFrameCache.cpp) -------------------------

    /// Copies waiting at once; a request past them is refused.
    static constexpr uint32_t SCENE_COPY_NUM = 8;
    /// Asks for the scene picture of the next frame to be copied into the first level of
    /// `texture` (a render target), where `move` takes the frame cache: the copy of colour
    /// target 0, then the primary scene's final picture drawn over the texture's whole size.
    /// `owner` names the request (several owners may share one texture); the renderer holds
    /// a reference to the texture until the copy is recorded or cancelled. False (nothing
    /// asked) for a null texture or owner, a texture without a device texture or target
    /// view, an owner already waiting, or when `SCENE_COPY_NUM` copies wait. Any thread.
    [[nodiscard]] bool requestSceneCopy(nDraw::Texture* texture, const void* owner);
    /// True while the copy `owner` asked for waits for its frame. Any thread.
    [[nodiscard]] bool isSceneCopyPending(const void* owner);
    /// Drops the waiting copy of `owner` and its texture reference; nothing when none waits.
    void cancelSceneCopy(const void* owner);
    /// Records every waiting copy into `draw` and forgets it. Copies wait on while no picture
    /// is bound (colour target 0 empty). `move` calls it right after the frame cache.
    void recordSceneCopies(cDraw* draw);
    /// Copies the current picture of `draw` into `dest`: colour target 0 as far as both
    /// reach, then the primary scene's final picture drawn with the plain copy over `dest`'s
    /// whole size. The frame cache and the scene copies both go through it.
    void copyScenePicture(cDraw* draw, nDraw::Texture* dest);
    /// A waiting copy: its texture (with the renderer's reference) and who asked.
    struct SceneCopy {
        nDraw::Texture* mpTexture = nullptr;
        const void* mpOwner = nullptr;
    };
    SceneCopy mSceneCopy[SCENE_COPY_NUM] = {};
    uint32_t mSceneCopyNum = 0;

    // --- switches the game flow sets -----------------------------------------------------

    /// The mode word: 2 normally, 0 while the attract movie or a demo plays (game thread).
    void setModeWord(uint32_t value) { mModeWord = value; }
    [[nodiscard]] uint32_t getModeWord() const { return mModeWord; }
    /// The pan-scan mode: 0 during cut-scenes, 2 otherwise (game thread).
    void setPanScanMode(uint32_t mode) { mPanScanMode = mode; }
    [[nodiscard]] uint32_t getPanScanMode() const { return mPanScanMode; }
    /// Raises the frame request flag (the death routine after its time-up fade). Nothing in
    /// the renderer lowers it.
    void raiseFrameRequest() { mFrameRequestFlag = 1; }
    [[nodiscard]] uint8_t getFrameRequestFlag() const { return mFrameRequestFlag; }
    /// Holds the idle present for `frames` frames: a repaint request shows nothing until
    /// `move` has counted the timer down to 0 (the start area and movies keep it at 30 so
    /// that a repaint does not present over them). Sets the timer under the lock, as
    /// `presentIdle` reads it on the primary thread.
    void holdIdlePresent(float frames);
    /// Frames left until a repaint request may present again.
    [[nodiscard]] float getIdlePresentTimer();
    uint32_t mModeWord = 2;
    uint32_t mPanScanMode = 2;
    uint8_t mFrameRequestFlag = 0;

protected:
    /// Records the frame's scene into the current buffer: the scene parameters, the units
    /// of the branch "Common" and the views of display 0. The pools' last
    /// `MOVE_RESERVE` are held back meanwhile. The draw contexts that record these are not
    /// built yet: the base records nothing.
    virtual void drawScene() {}
    /// Records the passes after the scene, which may use the reserve: the overlay, the
    /// system menu, the presentation into each display's back buffer. Nothing in the base.
    virtual void drawOverlay() {}

private:
    /// Auto-reset event over a mutex and a condition variable.
    class Event {
    public:
        void set();
        void reset();
        /// Waits until set (and resets it).
        void wait();
        /// True (and reset) when set; never blocks.
        bool tryWait();

    private:
        std::mutex mMutex;
        std::condition_variable mCondition;
        bool mbSignalled = false;
    };

    struct ExecuteContext;

    void initDevice(uint32_t flags);
    void queryCaps();
    void createTargets();
    void releaseTargets();
    void renderThread();
    /// Runs `execute` on this thread and times it.
    void executeTimed();
    void presentAll(uint32_t interval);
    /// Deletes the deferred releases whose frame has passed.
    void collectGarbage();
    /// Deletes every deferred release (no frame is rendered any more).
    void deleteDeferred();
    void unmapTemp();

    void beginExecute(ExecuteContext& c);
    void freeExecuteContext();
    void applyTargetRecord(ExecuteContext& c, const nDraw::TargetRecord* r);
    void applyOutputMergerRecord(ExecuteContext& c, const nDraw::OutputMergerRecord* r);
    void applyStreamRecord(ExecuteContext& c, const nDraw::StreamRecord* r);
    void applyShaderRecord(ExecuteContext& c, const nDraw::ShaderRecord* r);
    void applyDrawRecords(ExecuteContext& c, const nDraw::DrawCommand* d);
    void bindStage(ExecuteContext& c, uint32_t stage, const nDraw::ShaderRecord* r, const uint32_t* words,
                   uint32_t count);
    void executeClear(ExecuteContext& c, const nDraw::ClearCommand* cmd);
    void executeCopy(ExecuteContext& c, const nDraw::CopyCommand* cmd);
    void issueDraw(ExecuteContext& c, const nDraw::DrawCommand* d);

    ZrGpuDevice* mpDevice = nullptr;
    // Display modes and the two name lists over them (each ends with a null name).
    DisplayMode mModes[MODE_NUM];
    uint32_t mModeNum = 0;
    uint32_t mLostModeNum = 0;
    NameEntry mResolutionList[MODE_NUM + 1] = {};
    NameEntry mRefreshRateList[REFRESH_NAME_NUM + 1] = {};
    Display mDisplay[DISPLAY_NUM];
    uint32_t mDisplayNum = 0;
    Caps mCaps;
    AntiAliasMode mAntiAliasTable[10] = {};

    // Command memory: two buffers of `mDrawBufferSize` bytes.
    uint8_t* mpDrawBuffer[2] = {};
    uint32_t mDrawBufferFullSize = 0;
    std::atomic<uint32_t> mDrawBufferSize{0};
    std::atomic<uint32_t> mDrawBufferPt{0};
    // Tags: one area per buffer, recorded by the renderer's draw context; the top-level
    // list each buffer's frame published.
    std::vector<nDraw::Tag> mTagArea[2];
    std::unique_ptr<cDraw> mpDraw;
    const nDraw::Tag* mpTopTags[2] = {};
    uint32_t mTopTagNum[2] = {};

    // Temporary geometry: three of each, the current pair mapped during a frame.
    nDraw::VertexBuffer* mpTempVertex[TEMP_BUFFER_NUM] = {};
    nDraw::IndexBuffer* mpTempIndex[TEMP_BUFFER_NUM] = {};
    uint8_t* mpTempVertexMap = nullptr;
    uint16_t* mpTempIndexMap = nullptr;
    uint32_t mTempMapped = 0; ///< the pair mapped by the last kick
    uint32_t mTempVertexFullSize = 0;
    uint32_t mTempIndexFullSize = 0;
    std::atomic<uint32_t> mTempVertexBufSize{0};
    std::atomic<uint32_t> mTempIndexBufSize{0};
    std::atomic<uint32_t> mTempVertexBufPt{0};
    std::atomic<uint32_t> mTempIndexBufPt{0};
    uint32_t mReserved[3] = {}; ///< what `move` took off each capacity for the later passes

    // Frame state.
    std::atomic<uint32_t> mDeviceChange{0};
    bool mFramePending = false;
    bool mFrameParallel = false;
    std::atomic<bool> mQuit{false};
    Event mKickEvent;
    Event mDoneEvent;
    std::thread mThread;
    ZrPerformanceTimer mFrameTimer;

    uint32_t mPaintCount = 0;

    // Lists under the system lock.
    std::vector<nDraw::Resource*> mDeferredRelease; ///< reserved to its capacity; never grows
    uint32_t mLostReleaseNum = 0;
    std::vector<nDraw::Buffer*> mRegisteredBuffers;
    uint32_t mLostRegistrationNum = 0;

    std::vector<ZrGpuBuffer*> mConstantBuffers; ///< by id, CONSTANT_BUFFER_ID_NUM
    ExecuteContext* mpExecuteContext = nullptr; ///< reused by every execution (no allocation per frame)

    static sRender* spInstance;
};
