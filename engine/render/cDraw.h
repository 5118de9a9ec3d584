#pragma once
// The draw-command recorder of one draw context, as far as the unit, camera
// and profile systems read and set it: the pass and sort priority of the
// commands that follow, the viewport being drawn and its rectangle, the masks
// that choose which units a draw pass draws, the region key, the camera
// block, and the command page that constant blocks are reserved in.
//
// The render state of the context lives in one fixed block (`State`: targets,
// viewports, output-merger and rasterizer state, vertex input, technique and
// pass, sort position, camera position, draw mode), beside the parameter table
// (one {value, key} pair per shader parameter, started each frame from the
// shader system's defaults). Both are saved on a stack of five levels: a plain
// push keeps the block and the values of the six slots the context writes
// itself (camera, target size, frustum, world, clear scale, draw state); an
// extended push keeps the whole parameter table. A push onto a full stack or a
// pop of an empty one is refused, counted and printed once.
//
// The frustum and occluder tests read the camera blocks that `setCamera`
// writes into the frame's command memory.
//
// Not every state change is turned into commands yet: calls are also appended
// to `mCalls` in order (what tests of the callers read).

#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"
#include "engine/render/device/nDrawCommand.h"
#include "engine/app/sMain.h"
#include "engine/render/sShader2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ShaderEntry;

namespace nDraw {
class Scene;
class CommandCache;
}

class cDraw : public ZrObject {
    ZR_DTI_DECLARE(cDraw)

    class MultiPass;

    /// Bits 0-4 of `mPassPriority`: the draw pass.
    static constexpr uint32_t PASS_MASK = 0x1F;
    /// Bits 5 and up: the sort priority of the commands that follow.
    static constexpr uint32_t PRIORITY_SHIFT = 5;
    /// Command pages are whole multiples of this many bytes.
    static constexpr uint32_t COMMAND_PAGE_SIZE = 4096;
    /// Words of the previous-camera constant layout: view x projection, view, projection.
    static constexpr uint32_t PREV_CAMERA_WORDS = 48;
    /// Levels of the state stack.
    static constexpr uint32_t STACK_NUM = 5;
    /// Entries of the undo log of multi-pass recordings.
    static constexpr uint32_t UNDO_NUM = 1024;
    /// Branches one frame may record.
    static constexpr uint32_t BRANCH_NUM = 256;
    // Parameter slots of the blocks the context writes itself, and two that travel with them.
    static constexpr uint32_t SLOT_CAMERA = 362;
    static constexpr uint32_t SLOT_TARGET_SIZE = 363;
    static constexpr uint32_t SLOT_FRUSTUM = 365;
    static constexpr uint32_t SLOT_WORLD = 366;
    static constexpr uint32_t SLOT_CLEAR_SCALE = 370;
    static constexpr uint32_t SLOT_DRAW_STATE = 371;
    /// The slots a plain push keeps the values of.
    static constexpr uint32_t PUSH_SLOTS[6] = {SLOT_CAMERA, SLOT_FRUSTUM, SLOT_TARGET_SIZE,
                                               SLOT_WORLD,  SLOT_CLEAR_SCALE, SLOT_DRAW_STATE};
    /// The engine's shared white: R, G, B 255, A 0.
    static constexpr uint32_t WHITE = 0x00FFFFFF;

    using Param = sShader2::Param;

    /// The render-state block: what the next draw is recorded with. The target record is
    /// the fields up to the target size, the output-merger record the blend factor to the
    /// rasterizer state, the vertex-input record `mInput`.
    struct State {
        nDraw::RenderTargetView* mpTarget[4] = {};
        nDraw::DepthStencilView* mpDepthTarget = nullptr;
        uint32_t mTargetFlags = 0;  ///< bits 0-2 colour targets, bit 3 changed, bits 4-15 pass flags
        sRender::Rect mViewport[4];
        uint32_t mViewportNum = 0;
        sRender::Rect mHalfViewport;
        sRender::Rect mScissor;
        sRender::Rect mHalfScissor;
        uint16_t mTargetWidth = 0;
        uint16_t mTargetHeight = 0;
        uint32_t mBlendFactor = 0;  ///< R, G, B, A bytes
        uint32_t mStencilRef = 0;   ///< bits 0-7 reference, bit 8 mirrored projection, bit 12 changed
        nDraw::BlendState* mpBlendState = nullptr;
        nDraw::DepthStencilState* mpDepthStencilState = nullptr;
        nDraw::RasterizerState* mpRasterizerState = nullptr;
        nDraw::StreamRecord mInput;
        uint32_t mShaderFlags = 0;  ///< bit 0 rebuild the shader record, bit 1 select again, 21-28 topology
        uint32_t mTechniqueWord = 0;
        const ShaderEntry* mpShader = nullptr;
        uint32_t mPass = 0;         ///< bits 0-4 the pass, 5-31 the sort depth
        uint8_t mSceneMode = 0;
        uint8_t mTechniquePass = 0;
        uint16_t mBranchKind = 0;
        uint32_t mTargetFormats = 0;
        uint32_t mLayer = 0;        ///< bits 0-4 the draw layer, 5-31 added to the sort depth
        float mDrawScale = 0;
        uint8_t mKeyRangeOn = 0;
        uint32_t mKeyRangeMin = 0;
        uint32_t mKeyRangeMax = 0;
        float mCameraPos[3] = {};
        uint32_t mDrawMode = 0;     ///< bits 0-6 occluder cell, 7 occluder culling, 8 auxiliary passes
        const nDraw::OutputMergerRecord* mpStateRec = nullptr;
        const nDraw::ShaderRecord* mpShaderRec = nullptr;
        const nDraw::StreamRecord* mpInputRec = nullptr;
        const nDraw::TargetRecord* mpTargetRec = nullptr;
        const void* mpAuxRec[3] = {};      ///< shader, target, output merger of the auxiliary pass
        const void* mpFlushAuxRec[3] = {};
        uint32_t mInputKey[4] = {};
        uint32_t mTechnique = 0;
        uint32_t mTechniqueArg = 0;
        nDraw::Scene* mpTargetSet = nullptr;
        nDraw::Texture* mpDepthTexture = nullptr;
        nDraw::DepthStencilView* mpDepthView = nullptr;
        uint32_t mAuxPass = 0;      ///< the auxiliary pass `mpAuxRec` was made for
    };

    /// One recorded call, with the state it was given.
    struct Call {
        enum Kind : uint8_t { SET_PASS, SET_VIEWPORT, CLEAR, SET_CAMERA, BEGIN_SCENE, END_TAG };
        Kind mKind = SET_PASS;
        uint32_t mValue = 0;           ///< pass, clear flags or scene flag
        int32_t mRect[4] = {};         ///< viewport rectangle (set viewport, set camera; the current one for a clear)
        float mColor[4] = {};          ///< clear colour r, g, b, a
        float mDepth = 0;
        uint8_t mStencil = 0;
        const nDraw::Scene* mpTarget = nullptr;
        std::string mName;             ///< scene tag name
        uint32_t mPassPriority = 0;    ///< the context's pass-and-priority word at the call
        uint8_t mViewportNo = 0;       ///< the context's viewport index at the call
        uint32_t mRegionKey = 0;       ///< the context's region key at the call
    };

    /// An empty recorder.
    cDraw() = default;
    ~cDraw() override = default;

    /// "mTagNum", "mMaxTag" and "mBranchNum", read only.
    void createProperty(ZrPropertyList* list) override;

    /// Takes the parameter tables of the shader system (none without one), the frame's
    /// vertex and index pool bases and dynamic buffers of the renderer (none without one),
    /// and forgets the last frame's cursors, tags, flags, pending changes, stack, branches
    /// and stream.
    void bindFrame();
    /// `bindFrame`, then records into `tags` (`count` pairs): the lower half holds the tags,
    /// the upper half is the sort's work area; then `resetState`.
    void begin(nDraw::Tag* tags, uint32_t count);
    /// The block after a reset: pass 12, branch kind 1, layer 25, draw scale 1.0, white
    /// blend factor, stencil reference 0 marked changed, occluder culling and auxiliary
    /// passes allowed; the parameter table back to the defaults.
    void resetState();
    /// Saves the block (and with `extended` the whole parameter table, else the values of
    /// the six `PUSH_SLOTS`). False when the stack is full.
    bool pushState(bool extended);
    /// Restores what the matching push saved. False when the stack is empty.
    bool popState(bool extended);
    /// Binds `value` and `key` into parameter slot `slot`; a change during a multi-pass
    /// recording is noted in the undo log first. False for a slot outside the table.
    bool setParam(uint32_t slot, uintptr_t value, uint32_t key);
    [[nodiscard]] const Param* getParam(uint32_t slot) const { return slot < mParamNum ? &mParam[slot] : nullptr; }
    /// Pushes or pops refused, and undo entries lost, since construction.
    [[nodiscard]] uint32_t getStackFaultNum() const { return mStackFaultNum; }
    [[nodiscard]] uint32_t getUndoLostNum() const { return mUndoLostNum; }

    // --- camera (the camera and frustum blocks) ---------------------------------------

    /// Frustum tests of a sphere, a box (min, max) and an oriented box (rows 0-2 the axes,
    /// row 3 the centre, with half extents): -1 when the shape lies wholly outside one
    /// plane, else the mask of the planes (bit 0 right, 1 left, 2 top, 3 bottom, 4 far,
    /// 5 near) that contain it wholly. The mask forms skip the planes of `known` and
    /// include it in the result. 0 without a frustum block.
    [[nodiscard]] int32_t checkFrustumSphere(const ZrVector3& centre, float radius, uint32_t known = 0) const;
    [[nodiscard]] int32_t checkFrustumAABB(const ZrVector3& min, const ZrVector3& max, uint32_t known = 0) const;
    [[nodiscard]] int32_t checkFrustumOBB(const ZrMatrix44& box, const ZrVector3& halfExtent, uint32_t known = 0) const;
    /// The frustum block: six planes (a, b, c, d), inside where a x + b y + c z + d > 0.
    [[nodiscard]] const float* getFrustumBlock() const;
    /// The camera block (see `setCamera`); null before the first camera of the frame.
    [[nodiscard]] const float* getCameraBlock() const;
    // Camera getters: pointers into the current camera block (the value of slot 362 with
    // its low four bits cleared; null when the slot holds none) or floats read from it.
    [[nodiscard]] const float* getViewProjMatrix() const { return getCameraBlock(); }
    /// Position x, y, z, then float 19 (projection [3][2] / [2][2]).
    [[nodiscard]] const float* getCameraPos() const { return cameraFloats(16); }
    [[nodiscard]] float getCameraPosW() const { return cameraFloat(19); }
    /// Direction x, y, z, then the target distance.
    [[nodiscard]] const float* getCameraDir() const { return cameraFloats(20); }
    [[nodiscard]] float getTargetDistance() const { return cameraFloat(23); }
    [[nodiscard]] const float* getViewMatrix() const { return cameraFloats(28); }
    /// The inverse of the view matrix.
    [[nodiscard]] const float* getCameraMatrix() const { return cameraFloats(44); }
    /// The projection matrix.
    [[nodiscard]] const float* getProjParamBlock() const { return cameraFloats(60); }
    [[nodiscard]] const float* getInvProjMatrix() const { return cameraFloats(76); }
    [[nodiscard]] const float* getInvViewProjMatrix() const { return cameraFloats(92); }
    /// The frustum tests with a mask of planes already known to contain the shape.
    [[nodiscard]] int32_t checkFrustumSphereMask(const ZrVector3& centre, float radius, uint32_t known) const {
        return checkFrustumSphere(centre, radius, known);
    }
    [[nodiscard]] int32_t checkFrustumAABBMask(const ZrVector3& min, const ZrVector3& max, uint32_t known) const {
        return checkFrustumAABB(min, max, known);
    }
    [[nodiscard]] int32_t checkFrustumOBBMask(const ZrMatrix44& box, const ZrVector3& halfExtent, uint32_t known) const {
        return checkFrustumOBB(box, halfExtent, known);
    }
    /// When the occluder system's branch-kind mask shares a bit with `mBranchKind`: keeps
    /// the cell the occluder system computes for the camera in bits 0-6 of `mDrawMode` and
    /// returns it; otherwise clears those bits and returns `mBranchKind`.
    uint32_t selectOccluderCell(const ZrMatrix44& viewProj, const ZrMatrix44& invViewProj);
    /// Occluder tests: true when the shape lies inside one occluder volume of the current
    /// cell; false when occluder culling is off or the cell is empty.
    [[nodiscard]] bool isOccludedSphere(const ZrVector3& centre, float radius) const;
    [[nodiscard]] bool isOccludedAABB(const ZrVector3& min, const ZrVector3& max) const;
    [[nodiscard]] bool isOccludedOBB(const ZrMatrix44& box, const ZrVector3& halfExtent) const;
    /// Projects a point into viewport pixels: x, y from the viewport's top-left corner, z
    /// the projected depth, w the clip w (raised to 1.1920929e-7 when smaller).
    void worldToScreen(ZrVector4* result, float x, float y, float z) const;

    [[nodiscard]] uint32_t getPass() const { return mPassPriority & PASS_MASK; }
    [[nodiscard]] uint32_t getPriority() const { return mPassPriority >> PRIORITY_SHIFT; }
    void setPriority(uint32_t priority) { mPassPriority = (mPassPriority & PASS_MASK) | (priority << PRIORITY_SHIFT); }
    /// True when a unit of draw mode `drawMode` is drawn by this pass: it shares a bit with
    /// the draw-mode mask and its bits under the select mask equal the select value.
    [[nodiscard]] bool isDrawMode(uint16_t drawMode) const {
        return (drawMode & mDrawModeMask) != 0 && (drawMode & mSelectMask) == mSelectValue;
    }

    /// Selects draw pass `pass` (bits 0-4 of the pass word); nothing when it is already
    /// selected and `force` is false.
    void setPass(uint32_t pass, bool force);
    /// Sets the viewport rectangle (left, top, right, bottom) of the commands that follow;
    /// nothing when it equals the current one.
    void setViewport(const int32_t rect[4]);
    /// Records a clear of the current targets: `flags` 0x0F clears every target.
    void clear(uint32_t flags, const float color[4], float depth, uint8_t stencil);
    /// Stores the camera block (view and projection, row vectors; the target distance) and
    /// sets the viewport to `rect`.
    void setCamera(const ZrMatrix44& view, const ZrMatrix44& proj, const int32_t rect[4], float targetDistance);
    /// Closes the scene `beginScene` opened (`endScene`).
    void endTag();
    /// A new command page of at least `size` bytes (a multiple of 4096) becomes the cursor
    /// and end; both null when the frame's command memory is exhausted. Returns the end.
    uint8_t* allocCommandPage(uint32_t size);
    /// `bytes` (a multiple of 16) at the command cursor, from a new page when the current
    /// one is too small; null when the command memory is exhausted.
    [[nodiscard]] void* reserveCommand(uint32_t bytes);

    // --- targets, viewports, clears, copies, key range (draw/cDrawTarget.cpp) ----------

    /// Output parameter slots reset when a new colour target is bound, each with the slot
    /// its default is taken from for targets of the alternative kind (format word bit 31).
    static constexpr uint32_t OUTPUT_PARAM[8][2] = {{387, 430}, {393, 431}, {417, 430}, {489, 430},
                                                    {488, 431}, {502, 430}, {501, 431}, {385, 386}};
    /// The technique of the clear and copy quads.
    static constexpr uint32_t TECHNIQUE_TARGET_QUAD = 0xa583bb55;
    /// The input layout of the clear and copy quads: position and colour, 28 bytes.
    static constexpr uint32_t INPUT_TARGET_QUAD = 0x7fa75002;

    /// Binds one colour target (or none) and a depth target (or none); `passFlags` go to
    /// bits 4-15 of the target flags (bit 5 there: draw with the half-size viewport).
    /// Nothing when the same binding is current. Stamps both views for the frame.
    void setRenderTarget(nDraw::RenderTargetView* color, nDraw::DepthStencilView* depth, uint32_t passFlags);
    /// Binds `count` (2-4) colour targets and a depth target (or none); the size is target 0's.
    void setRenderTargets(uint32_t count, nDraw::RenderTargetView* const* colors, nDraw::DepthStencilView* depth,
                          uint32_t passFlags);
    /// Sets viewports 0 to `count` - 1 (1-4); the half-size rectangle and the target-size
    /// block stay as `setViewport` left them.
    void setViewports(uint32_t count, const sRender::Rect* rects);
    /// Clears the four bands of the target outside viewport 0, as `clear` does.
    void clearOutsideViewport(uint32_t flags, const float color[4], float depth, uint8_t stencil);
    /// Records a copy of `rect` (left, top, right, bottom) of the current target into
    /// `texture` at `pos` (x, y): `source` 0-3 a colour target, 4 and above the depth target.
    /// Nothing for an empty rectangle or when `texture` is the source target's own texture.
    void copyTexture(const int32_t rect[4], const int32_t pos[2], nDraw::Texture* texture, uint32_t source,
                     uint32_t subresource);
    /// `copyTexture` of the whole of `texture`'s size to position (0, 0).
    void copyTextureFull(nDraw::Texture* texture, uint32_t source, uint32_t subresource);
    /// Confines clears, copies and shader preparation to sort positions from (pass low,
    /// depth low) up to, not including, (pass high, depth high).
    void setKeyRange(uint32_t passLow, uint32_t depthLow, uint32_t passHigh, uint32_t depthHigh);
    /// Ends the key range; true when something was skipped while it was on.
    bool clearKeyRange();
    /// False (and the skip noted in bit 11 of the draw mode) when a key range is on and
    /// the current sort position lies outside it.
    bool checkKeyRange();
    /// Record a query command (begin, end) at the current sort position; the query is
    /// stamped for the frame. Nothing for a null query or when command memory is exhausted.
    void beginQuery(nDraw::Query* query);
    void endQuery(nDraw::Query* query);
    /// The file-local helpers of draw/cDrawTarget.cpp (target records, the quad, blocks).
    friend struct cDrawTargetOps;

    /// Prepares the first `n` of `subs` to record a parallel pass of this context: each
    /// takes the context's render state and camera, its number (0 to n - 1), no calls, no
    /// command page of its own yet and an equal share of the command memory left, so that
    /// no two recorders ever write into the same page.
    void beginParallel(cDraw* subs, uint32_t n);
    /// Appends the calls of the first `n` of `subs`, one recorder after the other in
    /// recorder order, to `mCalls`, and takes over their command pages and the command
    /// memory they left unused. The sub-recorders are empty afterwards.
    void endParallel(cDraw* subs, uint32_t n);

    uint32_t mPassPriority = 0;  ///< the pass (bits 0-4) and the sort priority (bits 5 and up)
    uint8_t mViewportNo = 0;     ///< the viewport being drawn, 0 to 7
    uint16_t mDrawModeMask = 0;
    uint16_t mSelectMask = 0;
    uint16_t mSelectValue = 0;
    uint32_t mRegionKey = 0;     ///< the checksum of the viewport's region
    uint32_t mContextNo = 0;     ///< the recorder's number in a parallel pass (0 otherwise)
    int32_t mViewport[4] = {};   ///< left, top, right, bottom of the viewport, in pixels

    // The camera block of `setCamera`.
    ZrMatrix44 mViewMatrix;
    ZrMatrix44 mProjMatrix;
    float mTargetDistance = 0;
    /// The view constant block's first four floats (set by the scene system's view units).
    ZrVector4 mViewParam;
    /// The previous-camera constant block reserved for the current camera, or null.
    float* mpPrevCamera = nullptr;

    uint8_t* mpCmd = nullptr;    ///< command cursor
    uint8_t* mpCmdEnd = nullptr; ///< end of the current command page
    /// Bytes of command memory the frame may still take (pages are taken from it).
    uint64_t mCommandMemoryLeft = 64ull << 20;

    std::vector<Call> mCalls;    ///< every call above, in order

    State mState;
    uint32_t mParamNum = 0;
    std::vector<Param> mParam;             ///< `mParamNum` slots
    const Param* mpParamDefault = nullptr; ///< the shader system's defaults
    const sShader2::ParamDesc* mpParamDesc = nullptr;
    uint32_t mDrawFlags = 0;               ///< bit 7: multi-pass recording with the undo log on
    nDraw::Tag* mpTag = nullptr;
    uint32_t mTagNum = 0;
    uint32_t mMaxTag = 0;
    uint32_t mTagHalf = 0;
    nDraw::Tag* mpTagWork = nullptr;
    uint32_t mStackNum = 0;
    uint32_t mBranchNum = 0;
    uint32_t mSortedTagNum = 0;
    uint32_t mUndoNum = 0;
    struct Undo {
        uint32_t mSlot;
        Param mOld;
    };
    Undo mUndo[UNDO_NUM] = {};

    // --- frame tables, pool cursors, stream template, branches -------------------------
    // (bound by `bindFrame`; the branch and sort operations are in draw/cDrawBranch.cpp)

    /// A branch-name slot: the branch opened at one stack level and the tag count at its
    /// start; a null name marks a level of a plain push.
    struct TagName {
        const char* mpName = nullptr;
        uint32_t mTagStart = 0;
    };
    /// One chunk of a branch for the sort's jobs: tags, count, the matching work area.
    struct SortChunk {
        nDraw::Tag* mpTags = nullptr;
        uint32_t mNum = 0;
        nDraw::Tag* mpWork = nullptr;
    };
    /// The merge job of one branch: its chunks (consecutive in the chunk table) and tags.
    struct SortBranch {
        const SortChunk* mpChunk = nullptr;
        uint32_t mChunkNum = 0;
        nDraw::Tag* mpTags = nullptr;
    };
    /// Chunk descriptors one sort may use in all.
    static constexpr uint32_t SORT_CHUNK_NUM = 256;
    /// Branches of fewer tags are sorted in one chunk; larger ones in n / 1,024 (at most 7).
    static constexpr uint32_t SORT_CHUNK_TAGS = 1024;
    static constexpr uint32_t SORT_CHUNK_MAX = 7;

    /// The key of a tag recorded now: the pass (bits 27-31) above the sort depth of the
    /// pass word and the layer.
    [[nodiscard]] uint32_t getTagKey() const {
        return (mState.mPass & 0x1F) << 27 | (((mState.mLayer >> 5) + (mState.mPass >> 5)) & 0x7FFFFFF);
    }
    /// Appends a tag {key, offset}. False when the tag array is full: refused, counted and
    /// printed once.
    bool addTag(uint32_t key, uint32_t offset);
    /// The tag offset of a command: its place in the renderer's command memory, or an
    /// offset no command memory reaches (the executor skips it) for memory of another kind.
    [[nodiscard]] static uint32_t getCommandOffset(const void* command);

    /// Opens a branch of kind `kind` named `name` (a string that outlives the frame): saves
    /// the extended block on the stack and clears the scene's target set and depth views.
    /// 0; 1 (refused, counted) when the stack is full.
    uint32_t beginBranch(uint16_t kind, const char* name);
    /// Closes the innermost branch: restores the block, moves the branch's tags to the top
    /// end of the tag array and records a branch command with one tag. The command, or
    /// null when the branch was refused (no open branch, branch table, tag array or
    /// command memory full; its tags are then dropped).
    nDraw::BranchCommand* endBranch();
    /// Binds `count` contexts for parallel recording: each gets an equal share of this
    /// context's work half as its tag array and a copy of this context's extended block.
    void bindFrameSplit(cDraw* contexts, uint32_t count);
    /// Gathers the live tags and branches of `count` contexts into this one, in context
    /// order. What does not fit (tag array or branch table) is refused and counted.
    void mergeTags(cDraw* contexts, uint32_t count);
    /// Sorts the frame: every branch in chunks on the main system's job threads, then the
    /// live tags, which `mpTag` then points at. Returns `mTagNum`. Game thread.
    uint32_t sortTags();
    /// Stable bottom-up merge sort of `count` tags by key, with `work` (as many tags) as
    /// scratch; returns the buffer that holds the result (`tags` or `work`).
    static nDraw::Tag* mergeSortTags(nDraw::Tag* tags, uint32_t count, nDraw::Tag* work);
    /// Job bodies of `sortTags`: a `SortChunk` sorted into its work area, and the chunks of
    /// a `SortBranch` merged into its tags (equal keys: the lower chunk first).
    void sortTagChunk(sMain::Word chunk);
    void mergeTagChunks(sMain::Word branch);
    /// The chunks the last `sortTags` cut, branch after branch.
    [[nodiscard]] uint32_t getSortChunkNum() const { return mSortChunkNum; }
    [[nodiscard]] const SortChunk* getSortChunks() const { return mSortChunk; }
    /// Tags, branches and chunks refused since construction (a branch sorted whole for want
    /// of chunk descriptors counts as one chunk refusal).
    [[nodiscard]] uint32_t getTagOverflowNum() const { return mTagOverflowNum; }
    [[nodiscard]] uint32_t getBranchOverflowNum() const { return mBranchOverflowNum; }
    [[nodiscard]] uint32_t getChunkOverflowNum() const { return mChunkOverflowNum; }

    const sShader2::ParamLink* mpParamLink = nullptr; ///< the shader system's link table
    uint8_t* mpVertex = nullptr;      ///< cursor of the current vertex page
    uint8_t* mpVertexBase = nullptr;  ///< the frame's vertex pool (the mapped temporary buffer)
    uint8_t* mpVertexEnd = nullptr;
    uint16_t* mpIndex = nullptr;      ///< cursor of the current index page
    uint16_t* mpIndexBase = nullptr;  ///< the frame's index pool
    uint16_t* mpIndexEnd = nullptr;
    /// The vertex-stream template: the frame's dynamic vertex buffer in stream 0 and its
    /// dynamic index buffer; stride and offset of the stream being written.
    nDraw::StreamRecord mStreamCmd;
    uint32_t mStreamVertexNum = 0;    ///< vertices written into the current stream
    const nDraw::StreamRecord* mpStreamCmd = nullptr; ///< the stream record draws refer to
    uint32_t mShaderTagTop = 0;       ///< `mTagNum` when the current shader was applied
    uint32_t mPassTagTop = 0;         ///< `mTagNum` when a multi-pass recording began
    uint32_t mPassNum = 0;
    uint32_t mCacheTagTop = 0;
    /// While capturing (bit 8 of `mDrawFlags`): the program handles (vertex, pixel) of every
    /// technique pass prepared, each once; the cache's live function slots start from them.
    static constexpr uint32_t CACHE_PROGRAM_NUM = 64;
    uint32_t mCacheProgram[CACHE_PROGRAM_NUM] = {};
    uint32_t mCacheProgramNum = 0;
    uint32_t mCmdSerial = 0;          ///< its low 15 bits go into every command header
    MultiPass* mpPassObj = nullptr;
    const void* mpPending = nullptr;  ///< the pending-parameter record of the draw
    uint8_t mPendingFlag[7] = {};     ///< one byte per pending change, and one cleared with them
    TagName mTagName[STACK_NUM];
    nDraw::BranchCommand* mpBranch[BRANCH_NUM] = {};

    // --- recording draws and shader preparation (draw/cDrawRecord.cpp) -------------------
    // `applyShader` brings the records of the current state up to date and selects the
    // shader; `allocVertex` and `allocVertexIndex` reserve vertex (and index) memory of the
    // frame's temporary buffers and write one draw command with its tag; `commitState`
    // ends the group. Records are written only when their group changed and are shared by
    // every draw that follows, which is what lets the executor skip unchanged state.

    /// Vertex pages are whole multiples of this many bytes, index pages of this many indices.
    static constexpr uint32_t VERTEX_PAGE_SIZE = 32768;
    static constexpr uint32_t INDEX_PAGE_NUM = 4096;
    // Fixed slots the preparation binds: a block the pending record writes into, a slot
    // always kept at its default, the clip function and the clip function of alpha to
    // coverage, the two pending handles and the four slots the second one resets.
    static constexpr uint32_t SLOT_PENDING_BLOCK = 522;
    static constexpr uint32_t SLOT_KEPT_DEFAULT = 1029;
    static constexpr uint32_t SLOT_CLIP = 1080;
    static constexpr uint32_t SLOT_CLIP_COVERAGE = 1090;
    static constexpr uint32_t SLOT_PENDING_FIRST = 1382;
    static constexpr uint32_t SLOT_PENDING_SECOND = 1421;
    static constexpr uint32_t SLOT_PENDING_RESET = 1906; ///< 1906 to 1909
    // Check tags of the handles of those slots, and the key of slot 1080 bound to 1090.
    static constexpr uint32_t TAG_CLIP = 0x84f11;
    static constexpr uint32_t KEY_CLIP_COVERAGE = 0xcd3ad442;
    static constexpr uint32_t TAG_PENDING_FIRST = 0x171dd;
    static constexpr uint32_t TAG_PENDING_SECOND = 0xea1ac;

    /// The pending-parameter record of the draw being recorded (`mpPending`); each part is
    /// applied only when its flag byte in `mPendingFlag` is set.
    struct Pending {
        nDraw::BlendState* mpBlendState = nullptr;
        nDraw::DepthStencilState* mpDepthStencilState = nullptr;
        uint32_t mHandleFirst = 0;  ///< parameter handle for slot 1382
        uint32_t mHandleSecond = 0; ///< parameter handle for slot 1421
        uint32_t mBlockWord = 0;    ///< word 3 of slot 522's block
        uint8_t mClipEnable = 0;    ///< bit 0: clip enable (shader flags bit 20)
        uint8_t mClipEnable2 = 0;   ///< bit 0: the second clip enable (bit 19)
        uint8_t mClipMode = 0;      ///< shader flags bits 3-10
        uint8_t mClipRef = 0;       ///< shader flags bits 11-18
    };
    enum PendingFlag : uint32_t {
        PENDING_BLEND = 0,
        PENDING_DEPTH_STENCIL = 1,
        PENDING_FIRST = 2,
        PENDING_BLOCK = 3,
        PENDING_CLIP = 4,
        PENDING_SECOND = 5,
        PENDING_FLAG_NUM = 7, ///< six flags and one more cleared with them
    };

    /// Prepares the current technique pass: true and bit 3 of `mDrawFlags`, or false and
    /// bit 4 (the vertex allocators then refuse until `commitState`). False at once while a
    /// multi-pass recording has no pass (bit 6).
    bool applyShader();
    /// Writes the records of the groups that changed and selects the shader of pass `pass`
    /// of `technique` (a technique object of the shader database); false outside the key
    /// range, without a shader or when command memory is exhausted.
    bool prepareShader(const void* technique, uint32_t pass);
    /// `count` vertices of `stride` bytes (1-255) to fill and one draw of them recorded;
    /// null (nothing recorded) after a failed preparation, when memory or the tag array is
    /// exhausted, or for a count or stride of 0.
    [[nodiscard]] void* allocVertex(uint32_t count, uint32_t stride);
    /// The same with `indexCount` 16-bit indices (into `*index`) counted from `baseVertex`
    /// of the new vertices; both pointers null on failure.
    [[nodiscard]] void* allocVertexIndex(uint32_t baseVertex, uint32_t vertexCount, uint32_t indexCount,
                                         uint32_t stride, uint16_t** index);
    /// Applies the set parts of the pending record; true when any was applied.
    bool applyPending();
    /// A draw scale other than the current one goes into float 4 of a new draw-state block.
    void setDrawScale(float scale);
    /// Ends the draws recorded since `applyShader` and writes their auxiliary copies (see
    /// draw/cDrawAux.cpp); returns the draw flags.
    uint32_t commitState();
    /// Writes a target record of the current targets and makes it current; false when
    /// command memory is exhausted.
    bool writeTargetRecord();
    /// Fills `rec` with the current targets, flags, viewports, scissors and target size.
    void fillTargetRecord(nDraw::TargetRecord* rec) const;
    /// Binds the clip function (slot 1080) the clip bits of `flags` (shader flags) ask for.
    void selectClipFunction(uint32_t flags);
    /// A shader record of `entry` in command memory with `flags`, the technique word and the
    /// current value of every object the shader reads; its object count and bytes in
    /// `*count` and `*bytes` (when given). Null when command memory is exhausted.
    nDraw::ShaderRecord* newShaderRecord(const ShaderEntry* entry, uint32_t flags, uint32_t* count, uint32_t* bytes);

    // --- scene frames, auxiliary passes and multi-pass replay -----------------------------
    // (draw/cDrawScene.cpp and draw/cDrawAux.cpp)

    /// An object that draws one run of geometry in several passes (a material, a model
    /// part). The context asks it for its pass count once, then brackets every further
    /// recording of the run with `beginPass` (false skips that pass) and `endPass`.
    class MultiPass {
    public:
        virtual ~MultiPass() = default;
        /// Passes of the run drawn in draw layer `layer` (0: nothing is drawn).
        virtual uint32_t getPassNum(cDraw* context, uint32_t layer) = 0;
        /// Prepares extra recording `index` (0 is the second recording of the run).
        virtual bool beginPass(cDraw* context, uint32_t index) = 0;
        virtual void endPass(cDraw* context, uint32_t index) = 0;
    };
    /// Opens the branch `name` of kind `kind` for a scene drawn into `scene` and records the
    /// per-frame preparation of its targets (clears, depth copies, derived targets). With
    /// scene mode 8 or 9, or without a scene, only the branch is opened. Closed by `endScene`.
    void beginScene(nDraw::Scene* scene, uint16_t kind, const char* name);
    /// Closes the branch of `beginScene`.
    void endScene();
    /// Writes the draws recorded since `applyShader` again into pass 2 (the back-face depth
    /// pass) with records of its own, made once per state change.
    void flushAuxPass();
    /// Starts a run that `object` draws in several passes; its pass count.
    uint32_t beginMultiPass(MultiPass* object);
    /// Records the run again once per further pass of the object.
    void endMultiPass();
    /// The render-target view of colour target `index` (0-3) of pass `pass` of `scene`; null
    /// when the entry is unset or out of range.
    [[nodiscard]] static nDraw::RenderTargetView* getSceneTarget(const nDraw::Scene* scene, uint32_t pass,
                                                                 uint32_t index);
    /// Auxiliary copies written, and replays refused for want of tags, since construction.
    uint32_t mAuxCopyNum = 0;
    uint32_t mReplayOverflowNum = 0;

    // --- the command cache (draw/cDrawCache.cpp, draw/nDrawCommandCache.h) ---------------

    /// Starts capturing: the draws recorded from now on (their serials counted from 0) go to
    /// the cache `endCache` builds.
    void beginCache();
    /// Ends the capture: `*count` the tags captured, which leave the frame. A new cache of
    /// them (the caller's reference), or null when none was captured, a shader selection
    /// failed during the capture, or no cache could be allocated.
    [[nodiscard]] nDraw::CommandCache* endCache(uint32_t* count);
    /// Draws `cache` into this context this frame; false for null or a failed draw.
    bool drawCache(nDraw::CommandCache* cache);
    /// Draws `cache` with `key` added to the sort keys of its draws (below the pass bits):
    /// the key of the frame it is replayed in, for draws recorded relative to their unit's
    /// key. False for null or a failed draw.
    bool drawCache(nDraw::CommandCache* cache, uint32_t key);

private:
    /// `n` floats at float `at` of the camera block, or null.
    [[nodiscard]] const float* cameraFloats(uint32_t at) const {
        const float* b = getCameraBlock();
        return b ? b + at : nullptr;
    }
    [[nodiscard]] float cameraFloat(uint32_t at) const {
        const float* b = getCameraBlock();
        return b ? b[at] : 0.0f;
    }
    /// Counts `n` refusals of a fixed table and prints `what` the first time.
    static void reportOverflow(uint32_t* count, const char* what, uint32_t n = 1);
    /// Takes over the command pages of `sub` (its commands stay valid with this context).
    void adoptPages(cDraw& sub);

    uint32_t mTagOverflowNum = 0;
    uint32_t mBranchOverflowNum = 0;
    uint32_t mChunkOverflowNum = 0;
    uint32_t mRefusedBranchNum = 0;   ///< branches opened on a full stack, still to be closed
    SortChunk mSortChunk[SORT_CHUNK_NUM];
    uint32_t mSortChunkNum = 0;
    SortBranch mSortBranch[BRANCH_NUM];

    // --- recording draws (draw/cDrawRecord.cpp) -----------------------------------------
    /// `bytes` of vertex memory at the cursor, starting a new stream record when the stride
    /// changes; null when the pool is exhausted.
    uint8_t* takeVertices(uint32_t count, uint32_t stride);
    /// Writes a draw command of `kind` with its tag; null when memory or tags run out.
    nDraw::DrawCommand* writeDraw(uint32_t kind);
    /// Binds slot `slot` to the default of slot `from` under `key`, unless it holds that.
    void bindDefault(uint32_t slot, uint32_t from, uint32_t key);
    /// A new constant block of `slot`, a copy of its current one (or of the defaults),
    /// bound to the slot; null when memory is exhausted.
    uint32_t* copyParamBlock(uint32_t slot);

    struct StackEntry {
        State mState;
        std::vector<Param> mParam; ///< the whole table (extended pushes)
        uintptr_t mSlotValue[6] = {};
    };
    /// Writes a camera-side block of `words` (at least) for `slot` into command memory,
    /// starting from the slot's defaults, and binds it; null when memory is exhausted.
    float* allocParamBlock(uint32_t slot, uint32_t words);
    void reportStackFault(const char* what);

    StackEntry mStack[STACK_NUM];
    uint32_t mStackFaultNum = 0;
    uint32_t mUndoLostNum = 0;

    Call& record(Call::Kind kind);

    std::vector<std::shared_ptr<uint8_t[]>> mPages; ///< shared, so that copies of the context stay valid

public:
    /// Records one indexed draw of the bound vertex input (the record `applyShader` made of
    /// `mState.mInput`: a model's own buffers) at the current sort position. Nothing after a
    /// failed preparation (bit 4) or in a multi-pass recording without a pass (bit 6),
    /// unless capturing for a cache (bit 8); nothing without an input record, for no
    /// indices, or when command memory or the tag array is full. The command, or null.
    nDraw::DrawCommand* drawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
        if (!(mDrawFlags & 0x100) && (mDrawFlags & 0x50)) return nullptr;
        if (indexCount == 0 || !mState.mpInputRec) return nullptr;
        nDraw::DrawCommand* d = writeDraw(nDraw::COMMAND_DRAW_INDEXED);
        if (!d) return nullptr;
        d->mpStream = mState.mpInputRec;
        d->mArg[0] = indexCount;
        d->mArg[1] = startIndex;
        d->mArg[2] = static_cast<uint32_t>(baseVertex);
        return d;
    }
    /// Binds the state object of value handle `value` (the default of its slot, the low 12
    /// bits) into the slot of `slot`, under the handle ((slot ^ value) & 0xFFFFF000) | value's
    /// index, and sets the two state-dirty bits. Nothing for a value of 0, for a slot that
    /// holds that object already, or outside the table. A change during a recording with
    /// the restore log on is logged by `setParam` (a full log refuses and counts the record).
    cDraw* setStateSlot(uint32_t slot, uint32_t value) {
        if (value == 0 || !mpParamDefault) return this;
        const uint32_t s = slot & 0xFFF, v = value & 0xFFF;
        if (s >= mParamNum || v >= mParamNum) return this;
        const uintptr_t object = mpParamDefault[v].mValue;
        if (mParam[s].mValue == object) return this;
        setParam(s, object, ((slot ^ value) & 0xFFFFF000u) | v);
        mState.mShaderFlags |= 3;
        return this;
    }
    /// Records a quad over the whole target (a four-vertex strip of clip-space positions at
    /// depth 0) with the current technique; the state is committed even when no vertex
    /// memory was left.
    void drawFullScreenQuad() {
        if (((mState.mShaderFlags >> 21) & 0xFF) != 4) mState.mShaderFlags = (mState.mShaderFlags & ~(0xFFu << 21)) | 4u << 21 | 1;
        applyShader();
        if (auto* v = static_cast<float*>(allocVertex(4, 12))) {
            static constexpr float kQuad[12] = {-1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0};
            for (uint32_t i = 0; i < 12; ++i) v[i] = kQuad[i];
        }
        commitState();
    }
    /// Records one non-indexed draw of `vertexCount` vertices of the bound vertex input from
    /// `startVertex`, under the conditions of `drawIndexed`. The command, or null.
    nDraw::DrawCommand* drawVertices(uint32_t vertexCount, uint32_t startVertex) {
        if (!(mDrawFlags & 0x100) && (mDrawFlags & 0x50)) return nullptr;
        if (vertexCount == 0 || !mState.mpInputRec) return nullptr;
        nDraw::DrawCommand* d = writeDraw(nDraw::COMMAND_DRAW);
        if (!d) return nullptr;
        d->mpStream = mState.mpInputRec;
        d->mArg[0] = vertexCount;
        d->mArg[1] = startVertex;
        return d;
    }
    /// Whether the last `endCache` captured commands a cache leaves out (clears, copies,
    /// branches, queries), which then need a direct pass; told once, false afterwards.
    bool takeCacheSecondPass() {
        const bool leftOut = mbCacheSecondPass != 0;
        mbCacheSecondPass = 0;
        return leftOut;
    }
    uint8_t mbCacheSecondPass = 0;
};
