#pragma once
// The benchmark system: the table of benchmark scenes (an area, how many
// frames it runs and its name) that a benchmark run walks through.
//
// The table is built; the run itself (`move`) stands in for the full system
// and logs its first call (engine/core/ZrStandIn.h).
//
// Threads: game thread.

#include "engine/app/cSystem.h"

#include <cstdint>

class sBenchmark : public cSystem {
    ZR_DTI_DECLARE(sBenchmark)

    static constexpr uint32_t SCENE_MAX = 256;

    /// One benchmark scene.
    struct Scene {
        ZrDTI* mpArea = nullptr;   ///< the area the scene runs
        uint32_t mFrames = 0;      ///< frames it runs
        const char* mName = nullptr; ///< static text
    };

    /// Publishes the instance; no scenes.
    sBenchmark();
    ~sBenchmark() override;

    /// The one instance, or null.
    [[nodiscard]] static sBenchmark* getInstance() { return spInstance; }

    /// Appends a scene; `name` (static text) defaults to the area's class name. Its index, or
    /// -1 when the table holds `SCENE_MAX` scenes (refused, counted) or `area` is null.
    int32_t addScene(ZrDTI* area, uint32_t frames, const char* name);
    [[nodiscard]] uint32_t getSceneNum() const { return mSceneNum; }
    [[nodiscard]] const Scene* getScene(uint32_t index) const { return index < mSceneNum ? &mScenes[index] : nullptr; }
    [[nodiscard]] uint32_t getRefusedNum() const { return mRefusedNum; }

    /// The per-frame step of a benchmark run: no work yet.
    void move() override;

private:
    Scene mScenes[SCENE_MAX];
    uint32_t mSceneNum = 0;
    uint32_t mRefusedNum = 0;
    static sBenchmark* spInstance;
};
