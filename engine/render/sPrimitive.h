#pragma once
// The immediate-primitive system: one primitive recorder (`cPrim`) per draw
// context number, the frame's primitive vertex pool, the packet memory shared
// out among the recorders, the frame's texture-set table, the blend table and
// the settings the primitive shaders read.
//
// During the draw phase game code takes the recorder of the context it draws
// into (`getCPrim`, `getCPrim2D`) and appends 40-byte packets inside tags.
// Closing a tag (`popTag`) sorts its packets by key, merges neighbours that
// share header, features, parameter set, pass and coarse layer into batches,
// and records each batch into the context as one indexed strip draw with its
// own technique, parameters, blend, depth and texture state (`drawSorted`,
// engine/render/prim/sPrimitiveDraw.cpp).
//
//   primPushTag(context, nullptr, 0, 1);
//   ... units record primitives ...
//   primPopTag(context, nullptr, 0);           // sorted, batched and recorded
//
// Threads: a recorder belongs to the one thread recording its context. The
// vertex pool and the texture-set table are shared: `allocVertex` and
// `reserveTexSets` take the system's lock when the engine runs jobs in
// parallel (cSystem's convention). The parallel tag close sorts and draws on
// the main system's job threads. Memory: all of it is taken at construction
// (the vertex pool, 48 bytes of packet memory per packet, 1,025 texture sets)
// and rewound every frame by `beginFrame`; closing a tag allocates only its
// sort-entry array.

#include "engine/app/cSystem.h"
#include "engine/render/prim/cBlendState.h"
#include "engine/render/prim/nPrim.h"

#include <atomic>
#include <cstdint>

class cDraw;
class cPrim;
class cPrimBufferManager;
class cPrimTagManager;
class cPrimTexHandleManager;

class sPrimitive : public cSystem {
    ZR_DTI_DECLARE(sPrimitive)

    /// Primitive recorders: one per draw context number.
    static constexpr uint32_t RECORDER_NUM = 16;
    /// The sizes the game runs with.
    static constexpr uint32_t VERTEX_POOL_SIZE = 6291456;
    static constexpr uint32_t PACKET_MEMORY_SIZE = 4194304;
    /// Entries of the frame's texture-set table (entry 0 the empty set).
    static constexpr uint32_t TEX_SET_NUM = 1025;
    /// Vertices and indices one batch holds at most.
    static constexpr uint32_t BATCH_MAX = 65534;
    /// Lifecycle of `mState`.
    enum State : uint32_t { STATE_CONSTRUCTED = 0, STATE_READY = 1, STATE_TERMINATED = 2 };

    /// A run of sorted entries to draw: its chunk number (the low 12 bits of every draw key
    /// it writes), the entries and the tag's value.
    struct SortList {
        uint32_t mChunk = 0;
        const nPrim::SortEntry* mpEntries = nullptr;
        uint32_t mCount = 0;
        uint8_t mTag = 0;
    };

    /// The system with the game's sizes.
    sPrimitive() : sPrimitive(VERTEX_POOL_SIZE, PACKET_MEMORY_SIZE) {}
    /// The system with a vertex pool and packet memory of the given bytes; publishes it.
    sPrimitive(uint32_t vertexBytes, uint32_t packetBytes);
    /// Runs `term`.
    ~sPrimitive() override;

    [[nodiscard]] static sPrimitive* getInstance() { return spInstance; }

    /// The settings, in groups (see the members).
    void createProperty(ZrPropertyList* list) override;

    /// Creates the tables and the 16 recorders (nothing when ready already); the state
    /// stays 0 when one cannot be created. Under the lock.
    virtual void init(uint32_t vertexBytes, uint32_t packetBytes);
    /// Destroys the recorders and tables. Under the lock.
    virtual void term();
    /// Once a frame before recording: the packet memory goes to recorders 0 to t - 1 (t the
    /// main system's job threads in use), the others get none; the texture-set table and
    /// the vertex pool start again.
    virtual void beginFrame();
    /// Clears all 16 recorders.
    virtual void clearPrims();
    /// Opens a tag of `value` (above 255: 255) in the recorder of `context` (no sub-contexts:
    /// its result, 9 when nesting is full, 10 without a recorder) or in all 16 (1 when any
    /// failed).
    virtual uint32_t pushTag(cDraw* context, cDraw* subs, uint32_t subNum, uint32_t value);
    /// Closes the innermost tag and draws its packets: into `context` (no sub-contexts) or,
    /// merged from all recorders, cut into `subNum` chunks drawn into sub-contexts 0 to
    /// `subNum` - 1 as jobs. 0, or nonzero when a recorder had no open tag. Game thread.
    virtual uint32_t popTag(cDraw* context, cDraw* subs, uint32_t subNum);

    /// The recorder of `context` bound to it, with pass `pass & 31` and priority `key >> 8`.
    /// Only while ready (null before).
    cPrim* getCPrim(cDraw* context, uint32_t pass, uint32_t key);
    /// The same for screen-space primitives: pass 23 for mode 2, else 17.
    cPrim* getCPrim2D(cDraw* context, uint32_t mode, uint32_t key) {
        return getCPrim(context, mode == 2 ? 23 : 17, key);
    }
    /// Grants up to `size` bytes of the vertex pool (what is left when less; 0 without a
    /// pool) and writes the block's offset in the pool to `start` (0 when nothing is granted).
    /// Any thread.
    uint32_t allocVertex(uint32_t* start, uint32_t size);
    /// Grants up to `count` texture-set entries: writes the first entry and its id (null and
    /// 0 when none is left) and returns how many. Any thread.
    uint32_t reserveTexSets(nPrim::TexSet** entries, uint32_t* firstId, uint32_t count);
    /// The vertex pool's bytes at `offset`, or null outside the pool.
    [[nodiscard]] uint8_t* getVertexPointer(uint32_t offset) const;
    /// The offset of `p` in the vertex pool, or `PACKET_NONE` outside it.
    [[nodiscard]] uint32_t getVertexOffset(const void* p) const;
    /// The packet at byte offset `offset` of the packet memory, or null.
    [[nodiscard]] const nPrim::Packet* getPacket(uint32_t offset) const;
    /// Entry `id` of the frame's texture-set table, or null.
    [[nodiscard]] const nPrim::TexSet* getTexSet(uint32_t id) const;
    [[nodiscard]] cPrim* getRecorder(uint32_t no) const { return no < RECORDER_NUM ? mpPrim[no] : nullptr; }
    [[nodiscard]] uint32_t getState() const { return mState; }
    [[nodiscard]] const cPrimBufferManager* getVertexPool() const { return mpBufferManager; }
    [[nodiscard]] const cPrimTagManager* getPacketMemory() const { return mpTagManager; }
    [[nodiscard]] const cPrimTexHandleManager* getTexSetTable() const { return mpTexManager; }
    [[nodiscard]] const cBlendState& getBlendTable() const { return mBlendState; }

    // Earlier form of the tag bracket, kept for the unit system's draw pass.
    /// `pushTag` with value 1: the recorder of `context`, or all of them when `subs` is given.
    void beginDraw(cDraw* context, cDraw* subs, uint32_t count);
    /// `popTag`; false, with a log line, when a recorder had no open tag.
    bool endDraw(cDraw* context, cDraw* subs, uint32_t count);
    /// True while a tag is open in the recorder of `context`.
    [[nodiscard]] bool isDrawing(const cDraw* context) const;

    // --- the batch renderer (prim/sPrimitiveDraw.cpp) ---------------------------------

    /// Records the packets of `list` into `context` as batches.
    virtual void drawSorted(cDraw* context, const SortList& list);
    /// Technique, shading class, output mode and its parameters, parameter blocks, textures,
    /// and the parameters and input layout of the primitive type; returns the output mode.
    virtual uint32_t applyPrimState(cDraw* context, uint32_t header, uint32_t feature, const void** cache,
                                    const nPrim::ParamSet* set);
    /// Writes one indexed strip draw of `count` packets; returns the packets drawn.
    virtual uint32_t drawBatch(cDraw* context, const nPrim::SortEntry* entries, uint32_t count, uint32_t vertexNum,
                               uint32_t indexNum);
    /// The depth-stencil state (fixed by feature bits 3 and 4, or the stencil table with bit
    /// 13) and the rasterizer state (bit 17).
    virtual void applyDepthState(cDraw* context, uint32_t header, uint32_t feature);
    /// The blend state of the header's blend mode (second bank with branch-kind bit 1 or
    /// feature bit 6).
    virtual void applyBlendState(cDraw* context, uint32_t header, uint32_t feature, uint32_t outputMode);
    /// Uploads the parameter blocks the packet asks for (once per block pointer in `cache`)
    /// and sets the parameters that go with them.
    virtual void applyParams(cDraw* context, uint32_t header, uint32_t feature, const void** cache,
                             const nPrim::ParamSet* set);
    /// Chooses pass and draw key of a batch and records it.
    void submitBatch(cDraw* context, uint32_t pass, uint32_t header, uint32_t feature, const nPrim::SortEntry* first,
                     uint32_t count, uint32_t vertexNum, uint32_t indexNum, uint32_t chunk, const void** cache,
                     const nPrim::ParamSet* set, bool scene, uint32_t reductionThreshold);
    /// The shading class 0-12 of a feature word (and `mParallaxEnable`).
    [[nodiscard]] uint32_t getShadingClass(uint32_t feature) const;
    /// The output mode 0-3 of a header, feature word and shading class.
    [[nodiscard]] static uint32_t getOutputMode(uint32_t header, uint32_t feature, uint32_t shadingClass);
    /// The draw key and pass of a batch (steps of `submitBatch`); the pass goes to `pass`.
    [[nodiscard]] uint32_t makeDrawKey(uint32_t firstKey, uint32_t feature, uint32_t header, uint32_t chunk,
                                       bool scene, uint32_t reductionThreshold, uint32_t* pass) const;
    /// The parameter set copy that a packet's word 4 names, or null.
    [[nodiscard]] static const nPrim::ParamSet* getParamSet(uint32_t word);

    /// Batches recorded since construction (drawn or not: see `mDrawPrimitive`).
    [[nodiscard]] uint32_t getBatchNum() const { return mBatchNum.load(std::memory_order_relaxed); }

    // --- settings (properties) ---------------------------------------------------------
    /// Vertex-texture fetch: every device of the Direct3D 10 level the renderer asks for has it.
    bool mOcclusionVTF = true;
    bool mDrawPrimitive = true;
    uint32_t mDepthDiv = 4;
    float mIntensityScale = 1.0f;
    uint32_t mSceneClampType = 1;
    float mSceneClampRange = 0.05f;
    uint32_t mPrimModelLtNum = 8;
    float mPrimAlphaClip = 0.001f;
    float mDepthCmpLimit = 1.0f;
    int32_t mPrimStencilFunc = 0;
    uint8_t mPrimStencilRef = 0;
    uint32_t mScreenPassLayer = 0;
    float mVolumeScale = 10.0f;
    bool mVolumeEnable = true;
    float mParallaxScale = 1.0f;
    uint32_t mParallaxMinLoop = 4;
    uint32_t mParallaxMaxLoop = 64;
    float mParallaxFadeStart = 800.0f;
    float mParallaxFadeEnd = 1000.0f;
    bool mParallaxEnable = true;
    float mNearStart = 256.0f;
    float mNearEnd = 512.0f;
    float mFarStart = 1024.0f;
    float mFarEnd = 2048.0f;
    float mRefractZThreshold = 0.0f;
    float mRefractZBlur = 1.0f;
    uint32_t mReductionDist = 100;
    bool mAutoReduction = false;
    uint32_t mScreenLayout = 0;
    uint32_t mVirtualScrW = 1280;
    uint32_t mVirtualScrH = 720;

private:
    /// A run of one recorder's sorted entries in the merge of a parallel close.
    struct MergeRun {
        nPrim::SortEntry* mpEntries = nullptr;
        uint32_t mPos = 0;
        uint32_t mEnd = 0;
        nPrim::SortEntry* mpScratch = nullptr;
        cPrim* mpPrim = nullptr;
    };
    /// Job bodies of the parallel close: one recorder's sort, one chunk's drawing.
    void sortRunJob(uintptr_t run);
    void drawChunkJob(uintptr_t chunk);
    uint32_t popTagSerial(cDraw* context);
    uint32_t popTagParallel(cDraw* context, cDraw* subs, uint32_t subNum);

    uint32_t mState = STATE_CONSTRUCTED;
    cPrim* mpPrim[RECORDER_NUM] = {};
    MergeRun mMergeRun[RECORDER_NUM];
    uint32_t mPrimNum = 0;
    cPrimTexHandleManager* mpTexManager = nullptr;
    cPrimBufferManager* mpBufferManager = nullptr;
    cPrimTagManager* mpTagManager = nullptr;
    cBlendState mBlendState;
    std::atomic<uint32_t> mBatchNum{0};

    static sPrimitive* spInstance;
};

/// The blend step of drawing outside packets: the blend state of `header`'s blend mode
/// (above 33: mode 1; no second bank) becomes the context's when it differs. Nothing
/// without the system.
void primApplyBlendKey(cDraw* context, uint32_t header);
/// `pushTag` and `popTag` of the system, when it exists (else 1).
uint32_t primPushTag(cDraw* context, cDraw* subs, uint32_t subNum, uint32_t value);
uint32_t primPopTag(cDraw* context, cDraw* subs, uint32_t subNum);
