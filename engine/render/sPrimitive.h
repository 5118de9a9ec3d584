#pragma once
// The immediate-primitive system, so far only the bracket of a draw pass: one
// primitive recorder per draw context number, opened for a context (or for
// each sub-recorder of a parallel pass) by `beginDraw` and closed by
// `endDraw`. The packets and vertices the recorders will collect are not
// built yet, so closing a pass turns nothing into draw commands.

#include "engine/app/cSystem.h"
#include "engine/render/cPrim.h"

#include <cstdint>

class cDraw;

class sPrimitive : public cSystem {
    ZR_DTI_DECLARE(sPrimitive)

    /// Primitive recorders: one per draw context number.
    static constexpr uint32_t RECORDER_NUM = 16;

    /// Publishes the instance.
    sPrimitive();
    ~sPrimitive() override;

    [[nodiscard]] static sPrimitive* getInstance() { return spInstance; }

    /// Opens a draw pass: the recorder of `context` when `subs` is null, else the recorders
    /// of the first `count` sub-recorders, each reset for the pass.
    void beginDraw(cDraw* context, cDraw* subs, uint32_t count);
    /// Closes the pass `beginDraw` opened with the same arguments. False, with a log line,
    /// when one of the recorders was not open for that context (it is closed all the same).
    bool endDraw(cDraw* context, cDraw* subs, uint32_t count);
    /// True while a pass is open on the recorder of `context`.
    [[nodiscard]] bool isDrawing(const cDraw* context) const;
    /// The 2D primitive recorder of `context`, set to screen rectangles (type 23 in mode 2,
    /// else 17) and the default state; null for a context without a recorder. What it
    /// holds is kept until the next `beginDraw` of that context.
    cPrim* getCPrim2D(cDraw* context, uint32_t mode, void* unused);

private:
    struct Recorder {
        const cDraw* mpContext = nullptr; ///< the context of the open pass, null when closed
        cPrim mPrim;                      ///< the pass's 2D primitives
    };

    Recorder* recorderOf(const cDraw* context);

    Recorder mRecorders[RECORDER_NUM];

    static sPrimitive* spInstance;
};
