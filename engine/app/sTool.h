#pragma once
// The tool system: the system menu and text output of `sToolBase`, plus two
// displays drawn over the picture every frame, switched by properties: the
// trace console (the last lines printed on a log channel) and the performance
// overlay (frame rates, allocator fill, render buffer fill, the log file's
// path). The game's own tool system is `sKaldoTool`.
//
// Trace rings: the constructor hooks the message (ring 0), warning (1), error
// (2) and info (4 -> ring 3) channels; each ring keeps its last 64 lines of at
// most 255 characters and counts the completed ones. A hooked print is passed
// on to the routine that was installed before (by default the log writer in
// the channel's colour). The destructor puts those routines back where its own
// is still installed, and the instance pointer and the rings are reached under
// one lock, so a print racing the system's end never writes into freed rings.
//
// Threads: prints from any thread; move and draw on the game thread.

#include "engine/app/sToolBase.h"
#include "engine/core/ZrLog.h"

#include <cstdint>

class sTool : public sToolBase {
    ZR_DTI_DECLARE(sTool)

    static constexpr uint32_t RING_NUM = 4;
    static constexpr uint32_t RING_LINES = 64;
    static constexpr uint32_t LINE_SIZE = 256;
    static constexpr uint32_t OVERLAY_ALLOCATOR_NUM = 20;

    /// The last lines of one channel.
    struct TraceRing {
        char mLine[RING_LINES][LINE_SIZE];
        uint32_t mCount; ///< lines completed; line (mCount % 64) is being written
    };
    struct Point {
        int32_t x, y;
    };
    struct Size {
        int32_t w, h;
    };

    /// Keeps the size of the menu work area (bytes), hooks the log channels and
    /// publishes the instance.
    explicit sTool(uint32_t workSize = 65536);
    ~sTool() override;

    /// The one instance, or null.
    [[nodiscard]] static sTool* getInstance() { return spInstance; }

    /// The console and overlay switches, then the base's entries.
    void createProperty(ZrPropertyList* list) override;
    /// The start of a frame: nothing to do.
    virtual void beginFrame();
    /// The per-frame step: the menu (sToolBase).
    void move() override;
    /// Adds the tool's menu entries: none.
    void createMenu(ZrPropertyList* menu) override;
    /// The menu, then the enabled displays.
    void draw(cDraw* context) override;

    /// The hook of the log channels; `ring` is the user word (0 to 3).
    static int32_t traceCallback(const char* text, uint32_t ring);
    /// A copy of line (counter - back) of a ring, cut to `size`; empty when it has left
    /// the ring or was never written. Takes the trace lock.
    void copyLine(uint32_t ring, uint32_t back, char* out, uint32_t size) const;
    /// The number of lines a ring has completed.
    [[nodiscard]] uint32_t getLineCount(uint32_t ring) const;

    uint32_t mWorkSize = 0;
    bool mTraceConsole = false;
    uint32_t mTraceConsoleType = 3;
    Size mTraceConsoleSize{7, 12};
    Point mTraceConsoleOffset{150, 550};
    uint32_t mTraceConsoleLineNum = 5;
    uint32_t mTraceConsoleWidth = 128;
    uint32_t mConsoleColor[RING_NUM];
    bool mDisplayProcessForRom = false;
    bool mDisplayMemoryForRom = false;
    bool mDisplayRenderBufferInfo = false;
    bool mDisplayStartUpTime = false;

private:
    void drawFrameRates(cDraw* context);
    void drawAllocators(cDraw* context);
    void drawRenderBuffers(cDraw* context);
    void drawConsole(cDraw* context, cPrim* prim);

    TraceRing mRing[RING_NUM];
    ZrLog::Callback mPrevious[RING_NUM] = {}; ///< the routines replaced, by ring
    uint32_t mPreviousUser[RING_NUM] = {};
    static sTool* spInstance;
};
