// Command execution: a frame of 4,096 indexed draws in 64 groups (each group with
// its own stream, output-merger and shader records) executed by the renderer on
// the recording device with its log off, beside the floor of that work: the same
// device calls made directly, with no command memory, tags or state filtering.
// Draw recording and the frame sort are not timed here yet.
#include "engine/render/device/nDrawCommand.h"
#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/nDrawState.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kRenderBenchGroups = 64;
constexpr uint32_t kRenderBenchDraws = 64; ///< a group

class RenderBenchRender : public sRender {
public:
    RenderBenchRender() : sRender(FLAG_NO_THREAD, 8u << 20, 0, 64u << 10, 64u << 10, 0, 0, 0) {}
    std::function<void()> mScene;

protected:
    void drawScene() override { mScene(); }
};

/// The device objects and records of the frame.
struct RenderBenchScene {
    ZrGpuRecordingDevice device;
    std::unique_ptr<RenderBenchRender> render;
    ZrGpuShader* vs = nullptr;
    ZrGpuShader* ps = nullptr;
    ZrGpuInputLayout* layout = nullptr;
    ShaderEntry entry;
    std::vector<nDraw::VertexBuffer*> vertices;
    nDraw::IndexBuffer* indices = nullptr;
    nDraw::BlendState* blend[2] = {};
    nDraw::DepthStencilState* depth = nullptr;
    nDraw::RasterizerState* raster = nullptr;
    nDraw::TargetRecord target;
    std::vector<nDraw::StreamRecord> streams;
    std::vector<nDraw::OutputMergerRecord> mergers;
    std::vector<nDraw::ShaderRecord> shaders;

    RenderBenchScene() {
        ZrGpuDevice::setCurrent(&device);
        device.setLogging(false);
        render = std::make_unique<RenderBenchRender>();
        render->applyDisplayChanges();
        const uint8_t code[4] = {1, 2, 3, 4};
        device.createShader(ZrGpuStage::VERTEX, code, 4, &vs);
        device.createShader(ZrGpuStage::PIXEL, code, 4, &ps);
        const ZrGpuInputElement element{"POSITION", 0, ZrGpuFormat::R32G32_FLOAT, 0, 0};
        device.createInputLayout(&element, 1, &layout);
        entry.mpShader[0] = vs;
        entry.mpShader[1] = ps;
        entry.mpInputLayout = layout;
        indices = new nDraw::IndexBuffer(1u << 16, nDraw::Buffer::USAGE_DEFAULT, nullptr);
        ZrGpuBlendDesc b;
        blend[0] = new nDraw::BlendState(b);
        b.mbBlendEnable[0] = true;
        blend[1] = new nDraw::BlendState(b);
        depth = new nDraw::DepthStencilState(ZrGpuDepthStencilDesc());
        raster = new nDraw::RasterizerState(ZrGpuRasterizerDesc(), ZrGpuRasterizerDesc());
        target.mViewport[0] = {0, 0, 1280, 720};
        target.mWidth = 1280;
        target.mHeight = 720;
        streams.resize(kRenderBenchGroups);
        mergers.resize(kRenderBenchGroups);
        shaders.resize(kRenderBenchGroups);
        for (uint32_t g = 0; g < kRenderBenchGroups; ++g) {
            vertices.push_back(new nDraw::VertexBuffer(4096, nDraw::Buffer::USAGE_DEFAULT, nullptr));
            streams[g].mpVertex[0] = vertices.back();
            streams[g].mStride[0] = 16;
            streams[g].mpIndex = indices;
            mergers[g].mpBlend = blend[g % 2];
            mergers[g].mpDepthStencil = depth;
            mergers[g].mpRasterizer = raster;
            mergers[g].mStencil = g % 3;
            shaders[g].mpShader = &entry;
            shaders[g].mFlags = nDraw::ShaderRecord::topologyFlags(3);
        }
        render->mScene = [this] { record(); };
    }
    ~RenderBenchScene() {
        render->purge();
        for (nDraw::VertexBuffer* v : vertices) v->release();
        indices->release();
        blend[0]->release();
        blend[1]->release();
        depth->release();
        raster->release();
        render.reset();
        device.release(vs);
        device.release(ps);
        device.release(layout);
        ZrGpuDevice::setCurrent(nullptr);
    }

    /// Writes the frame's commands as a draw context would.
    void record() {
        for (uint32_t g = 0; g < kRenderBenchGroups; ++g) {
            for (uint32_t i = 0; i < kRenderBenchDraws; ++i) {
                void* p = render->allocCommandMemory(sizeof(nDraw::DrawCommand));
                auto* d = new (p) nDraw::DrawCommand();
                d->mHeader = nDraw::makeCommandHeader(nDraw::COMMAND_DRAW_INDEXED);
                d->mpTarget = &target;
                d->mpOutputMerger = &mergers[g];
                d->mpShader = &shaders[g];
                d->mpStream = &streams[g];
                d->mArg[0] = 6;
                d->mArg[1] = i * 8;
                render->addTag(0, d);
            }
        }
    }
};

void renderExecuteOurs(benchmark::State& state) {
    RenderBenchScene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.render->kickFrame();
        scene.render->move();
        state.ResumeTiming();
        scene.render->waitFrame(); // executes the frame inline, then presents
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderBenchGroups * kRenderBenchDraws);
    if (scene.device.getErrorNum() != 0) state.SkipWithError("the device refused calls");
}

void renderExecuteFloor(benchmark::State& state) {
    // The calls the executor makes for this frame, made directly.
    RenderBenchScene scene;
    ZrGpuDevice* d = &scene.device;
    for (auto _ : state) {
        d->clearState();
        const ZrGpuViewport viewport{0, 0, 1280, 720, 0, 1};
        d->setViewports(1, &viewport);
        for (uint32_t g = 0; g < kRenderBenchGroups; ++g) {
            const nDraw::OutputMergerRecord& m = scene.mergers[g];
            const float factor[4] = {};
            d->setBlendState(m.mpBlend->mpState, factor, 0xFFFFFFFFu);
            d->setDepthStencilState(m.mpDepthStencil->mpState, m.mStencil & 0xFF);
            ZrGpuBuffer* vb = scene.vertices[g]->getDeviceBuffer();
            const uint32_t stride = 16, offset = 0;
            d->setVertexBuffers(0, 1, &vb, &stride, &offset);
            if (g == 0) {
                d->setIndexBuffer(scene.indices->getDeviceBuffer(), ZrGpuFormat::R16_UINT, 0);
                d->setInputLayout(scene.layout);
                d->setShader(ZrGpuStage::VERTEX, scene.vs);
                d->setShader(ZrGpuStage::PIXEL, scene.ps);
            }
            d->setTopology(ZrGpuTopology::TRIANGLE_LIST);
            for (uint32_t i = 0; i < kRenderBenchDraws; ++i) d->drawIndexed(6, i * 8, 0);
        }
        d->flush();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderBenchGroups * kRenderBenchDraws);
}

} // namespace

BENCHMARK(renderExecuteOurs)->Name("render_execute/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(renderExecuteFloor)->Name("render_execute/floor_calls")->Unit(benchmark::kMicrosecond);
