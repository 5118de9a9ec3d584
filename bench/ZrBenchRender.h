#pragma once
// The renderer the draw benchmarks record into: no render thread of its own, pools
// sized by the benchmark, and a scene that is whatever the benchmark sets.
// Each benchmark program is one source file; this lives in its unnamed namespace.

#include "engine/render/sRender.h"

#include <cstdint>
#include <functional>

namespace {

class ZrBenchRender : public sRender {
public:
    /// `commandBytes` of command memory (half a frame), 16 MiB of vertices and 1 MiB of
    /// indices a frame.
    explicit ZrBenchRender(uint32_t commandBytes)
        : sRender(FLAG_NO_THREAD, commandBytes, 0, 16u << 20, 1u << 20, 0, 0, 0) {}
    std::function<void()> mScene;

protected:
    // The pools are handed out from zero again for the scene of every frame.
    void drawScene() override {
        if (mScene) mScene();
    }
};

} // namespace
