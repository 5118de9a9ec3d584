#pragma once
// The draw-command recorder of one draw context, as far as the unit, camera
// and profile systems read and set it: the pass and sort priority of the
// commands that follow, the viewport being drawn and its rectangle, the masks
// that choose which units a draw pass draws, the region key, the camera
// block, and the command page that constant blocks are reserved in.
//
// Commands are not executed yet: every state change and command the context
// is asked for is appended to `mCalls` in order, which is what the frame's
// recording will turn into device work (and what tests read).

#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nDraw {
class Scene;
}

class cDraw : public ZrObject {
    ZR_DTI_DECLARE(cDraw)

    /// Bits 0-4 of `mPassPriority`: the draw pass.
    static constexpr uint32_t PASS_MASK = 0x1F;
    /// Bits 5 and up: the sort priority of the commands that follow.
    static constexpr uint32_t PRIORITY_SHIFT = 5;
    /// Command pages are whole multiples of this many bytes.
    static constexpr uint32_t COMMAND_PAGE_SIZE = 4096;
    /// Words of the previous-camera constant layout: view x projection, view, projection.
    static constexpr uint32_t PREV_CAMERA_WORDS = 48;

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
    /// Begins a scene on `target` and opens a tag named `name`; closed by `endTag`.
    void beginScene(const nDraw::Scene* target, uint16_t flag, const char* name);
    /// Closes the tag opened last.
    void endTag();
    /// A new command page of at least `size` bytes (a multiple of 4096) becomes the cursor
    /// and end; both null when the frame's command memory is exhausted. Returns the end.
    uint8_t* allocCommandPage(uint32_t size);
    /// `bytes` (a multiple of 16) at the command cursor, from a new page when the current
    /// one is too small; null when the command memory is exhausted.
    [[nodiscard]] void* reserveCommand(uint32_t bytes);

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

private:
    Call& record(Call::Kind kind);

    std::vector<std::shared_ptr<uint8_t[]>> mPages; ///< shared, so that copies of the context stay valid
};
