// Command execution: a frame of 4,096 indexed draws in 64 groups (each group with
// its own stream, output-merger and shader records) executed by the renderer on
// the recording device with its log off, beside the floor of that work: the same
// device calls made directly, with no command memory, tags or state filtering.
//
// Draw recording: 10,000 draws a frame with mixed state changes (a new draw
// scale every 8th draw, a new viewport every 16th, the other technique pass
// every 32nd), each prepared with `applyShader` and recorded with
// `allocVertex`, on 1 and 4 draw contexts (4 threads, 2,500 draws each), beside
// the floor: the same 64-byte commands and 8-byte tags written with memcpy.
// The 4-context run is timed a second time with one busy process per core.
// The command cache: 1,000 draws of that workload replayed from a cache captured
// once, against recording them afresh every frame.
// The frame sort: 131,072 tags (keys a seeded mix of pass, shader and depth bits)
// sorted stably by the draw context's merge sort alone, and by the whole frame
// sort with the tags in one branch, chunked and merged on min(4, nproc) job
// threads; anchors std::stable_sort and an LSD radix sort of the same tags, and
// the floor of the merge sort's passes, one copy of the tags per pass. The group
// runs again with one busy process per core ("tag_sort_loaded").
#include "bench/ZrBenchLoad.h"
#include "bench/ZrBenchRender.h"
#include "engine/app/sMain.h"
#include "engine/render/cDraw.h"
#include "engine/render/device/nDrawCommand.h"
#include "engine/render/draw/nDrawCommandCache.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/nDrawState.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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

/// One busy process per core while it lives (the "_loaded" and "_busy" runs).

// --- draw recording ------------------------------------------------------------------------

constexpr uint32_t kRecordBenchDraws = 10000;
constexpr uint32_t kRecordBenchThreads = 4;


/// A renderer, a shader database of one technique (two passes, both in the root package,
/// reading the draw-state block) and `n` draw contexts with their tag buffers.
struct RecordBenchScene {
    ZrGpuRecordingDevice device;
    std::unique_ptr<ZrBenchRender> render;
    rShader2 db;
    std::unique_ptr<sShader2> shaders;
    rShaderPackage package;
    ShaderEntry entry;
    uint32_t objectList[1] = {cDraw::SLOT_DRAW_STATE};
    uint32_t technique = 0;
    std::vector<std::unique_ptr<cDraw>> draws;
    std::vector<std::vector<nDraw::Tag>> tags;

    explicit RecordBenchScene(uint32_t n) {
        ZrGpuDevice::setCurrent(&device);
        device.setLogging(false);
        render = std::make_unique<ZrBenchRender>(32u << 20); // 16 MiB a frame
        render->applyDisplayChanges();
        const uint32_t vs = db.addObject("VSBench", rShader2::KIND_FUNCTION);
        const uint32_t ps = db.addObject("PSBench", rShader2::KIND_FUNCTION);
        const uint32_t alt = db.addObject("PSBenchAlt", rShader2::KIND_FUNCTION);
        technique = db.addObject("TBench", rShader2::KIND_TECHNIQUE);
        while (db.getObjectNum() < cDraw::SLOT_DRAW_STATE)
            db.addObject(("pBench" + std::to_string(db.getObjectNum())).c_str(), rShader2::KIND_PARAMETER);
        db.addObject("CBBenchDrawState", rShader2::KIND_CONSTANT_BUFFER);
        db.getObject(cDraw::SLOT_DRAW_STATE)->mContents.assign(8, 0);
        shaders = std::make_unique<sShader2>();
        shaders->bindObjects(&db);
        entry.mpObjectList = objectList;
        entry.mObjectNum = 1;
        for (uint32_t program : {ps, alt}) {
            rShader2::Pass pass;
            pass.mProgram[0] = shaders->getObjectId(vs);
            pass.mProgram[1] = shaders->getObjectId(program);
            db.getObject(technique)->mPass.push_back(pass);
            uint32_t high = 0;
            const uint32_t none[4] = {};
            const uint32_t low = shaders->calcShaderKey(pass.mProgram, shaders->getParamDefault(), none, 0, &high);
            package.addShader(low, high, entry);
        }
        shaders->setPackage(sShader2::PACKAGE_ROOT, &package);
        for (uint32_t i = 0; i < n; ++i) {
            draws.push_back(std::make_unique<cDraw>());
            tags.emplace_back(2 * kRecordBenchDraws / n + 16);
        }
    }
    ~RecordBenchScene() {
        render->purge();
        shaders.reset();
        render.reset();
        ZrGpuDevice::setCurrent(nullptr);
    }

    /// One frame per iteration, timing only its recording (`move`).
    void timeFrames(benchmark::State& state) {
        for (auto _ : state) {
            state.PauseTiming();
            render->kickFrame();
            state.ResumeTiming();
            render->move();
            state.PauseTiming();
            render->waitFrame();
            state.ResumeTiming();
        }
    }
    /// Begins context `c` for this frame on the technique, drawing triangle lists.
    cDraw& begin(uint32_t c) {
        cDraw& d = *draws[c];
        d.begin(tags[c].data(), static_cast<uint32_t>(tags[c].size()));
        d.mState.mTechnique = shaders->getObjectId(technique);
        d.mState.mShaderFlags |= 3u << 21;
        return d;
    }
    /// Records context `c`'s share of the frame (`count` draws when given); false when a
    /// draw was refused.
    bool record(uint32_t c, uint32_t count = 0) {
        cDraw& d = begin(c);
        return recordDraws(d, count ? count : kRecordBenchDraws / static_cast<uint32_t>(draws.size()));
    }
    /// `n` draws into `d` with the workload's state changes.
    static bool recordDraws(cDraw& d, uint32_t n) {
        bool ok = true;
        for (uint32_t i = 0; i < n; ++i) {
            if (i % 8 == 0) d.setDrawScale(1.0f + float(i % 64));
            if (i % 16 == 0) {
                d.mState.mViewport[0] = {0, 0, 1280 - int32_t(i % 32), 720};
                d.mState.mTargetFlags |= 0x8;
            }
            if (i % 32 == 0) {
                d.mState.mTechniquePass = static_cast<uint8_t>((i / 32) & 1);
                d.mState.mShaderFlags |= 3;
            }
            ok &= d.applyShader();
            ok &= d.allocVertex(4, 16) != nullptr;
            d.commitState();
        }
        return ok;
    }
};

/// Runs `work(c)` for c = 0 .. n-1 on n threads once per call of `run` (thread 0 is the caller).
class RecordBenchCrew {
public:
    RecordBenchCrew(uint32_t n, std::function<void(uint32_t)> work)
        : mWork(std::move(work)), mStart(n), mDone(n) {
        for (uint32_t c = 1; c < n; ++c) {
            mThreads.emplace_back([this, c] {
                for (;;) {
                    mStart.arrive_and_wait();
                    if (mQuit.load()) return;
                    mWork(c);
                    mDone.arrive_and_wait();
                }
            });
        }
    }
    ~RecordBenchCrew() {
        mQuit.store(true);
        mStart.arrive_and_wait();
        for (std::thread& t : mThreads) t.join();
    }
    void run() {
        mStart.arrive_and_wait();
        mWork(0);
        mDone.arrive_and_wait();
    }

private:
    std::function<void(uint32_t)> mWork;
    std::barrier<> mStart;
    std::barrier<> mDone;
    std::atomic<bool> mQuit{false};
    std::vector<std::thread> mThreads;
};

void renderRecordOurs(benchmark::State& state) {
    const ZrBenchBusyMachine busy(state.range(1) != 0);
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    RecordBenchScene scene(n);
    std::atomic<bool> ok{true};
    RecordBenchCrew crew(n, [&](uint32_t c) {
        if (!scene.record(c)) ok.store(false);
    });
    scene.render->mScene = [&] { crew.run(); };
    scene.timeFrames(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecordBenchDraws);
    if (!ok.load()) state.SkipWithError("a draw was refused");
}

void renderRecordFloor(benchmark::State& state) {
    // The bytes a draw leaves behind, a 64-byte command and an 8-byte tag, copied.
    const ZrBenchBusyMachine busy(state.range(1) != 0);
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const uint32_t share = kRecordBenchDraws / n;
    std::vector<std::vector<uint8_t>> memory(n, std::vector<uint8_t>(size_t(share) * 64));
    std::vector<std::vector<nDraw::Tag>> tags(n, std::vector<nDraw::Tag>(share));
    RecordBenchCrew crew(n, [&](uint32_t c) {
        nDraw::DrawCommand command;
        command.mArg[0] = 4;
        uint8_t* out = memory[c].data();
        nDraw::Tag* tag = tags[c].data();
        for (uint32_t i = 0; i < share; ++i) {
            command.mArg[1] = i * 4;
            std::memcpy(out + size_t(i) * 64, &command, sizeof(command));
            const nDraw::Tag t{12u << 27, i * 64};
            std::memcpy(tag + i, &t, sizeof(t));
        }
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(tag);
    });
    for (auto _ : state) crew.run();
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecordBenchDraws);
}

// --- the command cache ---------------------------------------------------------------------
// 1,000 draws of the recording workload (a new draw scale every 8th draw, a new viewport
// every 16th, the other technique pass every 32nd) drawn a frame: replayed from a command
// cache captured once ("ours_replay"), against recording them afresh every frame.

constexpr uint32_t kCacheBenchDraws = 1000;

template <bool Replay>
void renderCacheRun(benchmark::State& state) {
    RecordBenchScene scene(1);
    nDraw::CommandCache* cache = nullptr;
    bool ok = true;
    // The capture, in a frame of its own.
    scene.render->mScene = [&] {
        cDraw& d = scene.begin(0);
        d.beginCache();
        ok &= RecordBenchScene::recordDraws(d, kCacheBenchDraws);
        uint32_t count = 0;
        cache = d.endCache(&count);
    };
    scene.render->kickFrame();
    scene.render->move();
    scene.render->waitFrame();
    if (!cache || cache->getCommandNum() != kCacheBenchDraws) {
        state.SkipWithError("no cache of the run");
        if (cache) cache->release();
        return;
    }
    scene.render->mScene = [&] {
        if constexpr (Replay) {
            cDraw& d = scene.begin(0);
            ok &= d.drawCache(cache) && d.mTagNum == kCacheBenchDraws;
        } else {
            ok &= scene.record(0, kCacheBenchDraws);
        }
    };
    scene.timeFrames(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCacheBenchDraws);
    cache->release();
    if (!ok) state.SkipWithError("a draw was refused");
}

// --- the frame sort -----------------------------------------------------------------------

constexpr uint32_t kSortBenchTags = 131072;
const uint32_t kSortBenchThreads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));

/// The tags of a frame: pass (5 bits) above a shader number (10 bits, 300 shaders) and a
/// depth (17 bits); offsets in recording order.
const std::vector<nDraw::Tag>& sortBenchInput() {
    static const std::vector<nDraw::Tag> tags = [] {
        std::mt19937 rng(1);
        std::vector<nDraw::Tag> t(kSortBenchTags);
        for (uint32_t i = 0; i < kSortBenchTags; ++i) {
            const uint32_t pass = rng() % 6 * 4 + 2;
            const uint32_t shader = rng() % 300;
            const uint32_t depth = rng() & 0x1FFFF;
            t[i] = {pass << 27 | shader << 17 | depth, i * 32};
        }
        return t;
    }();
    return tags;
}

/// Stable LSD radix sort by the 32-bit key: four passes of 8 bits, a pass skipped when
/// every key has the same digit there. Returns the buffer that holds the result.
nDraw::Tag* sortBenchRadix(nDraw::Tag* tags, uint32_t n, nDraw::Tag* work) {
    uint32_t count[4][256] = {};
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = tags[i].mKey;
        ++count[0][k & 0xFF];
        ++count[1][(k >> 8) & 0xFF];
        ++count[2][(k >> 16) & 0xFF];
        ++count[3][k >> 24];
    }
    nDraw::Tag* src = tags;
    nDraw::Tag* dst = work;
    for (uint32_t pass = 0; pass < 4; ++pass) {
        uint32_t* c = count[pass];
        const uint32_t shift = pass * 8;
        if (c[(src[0].mKey >> shift) & 0xFF] == n) continue;
        uint32_t sum = 0;
        for (uint32_t d = 0; d < 256; ++d) {
            const uint32_t v = c[d];
            c[d] = sum;
            sum += v;
        }
        for (uint32_t i = 0; i < n; ++i) dst[c[(src[i].mKey >> shift) & 0xFF]++] = src[i];
        std::swap(src, dst);
    }
    return src;
}

/// A correct result or the benchmark is marked failed.
bool sortBenchCheck(const nDraw::Tag* t, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) {
        if (t[i - 1].mKey > t[i].mKey || (t[i - 1].mKey == t[i].mKey && t[i - 1].mOffset > t[i].mOffset)) return false;
    }
    return true;
}

template <class Sort>
void sortBenchRun(benchmark::State& state, Sort sort, bool check = true) {
    const std::vector<nDraw::Tag>& input = sortBenchInput();
    std::vector<nDraw::Tag> tags(kSortBenchTags), work(kSortBenchTags);
    const nDraw::Tag* out = nullptr;
    for (auto _ : state) {
        std::memcpy(tags.data(), input.data(), kSortBenchTags * sizeof(nDraw::Tag));
        out = sort(tags.data(), work.data());
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSortBenchTags);
    if (check && out && !sortBenchCheck(out, kSortBenchTags)) state.SkipWithError("not sorted stably");
}

void sortBenchMerge(benchmark::State& state) {
    sortBenchRun(state, [](nDraw::Tag* t, nDraw::Tag* w) { return cDraw::mergeSortTags(t, kSortBenchTags, w); });
}

void sortBenchStable(benchmark::State& state) {
    sortBenchRun(state, [](nDraw::Tag* t, nDraw::Tag*) {
        std::stable_sort(t, t + kSortBenchTags, [](const nDraw::Tag& a, const nDraw::Tag& b) { return a.mKey < b.mKey; });
        return t;
    });
}

void sortBenchRadixRun(benchmark::State& state) {
    sortBenchRun(state, [](nDraw::Tag* t, nDraw::Tag* w) { return sortBenchRadix(t, kSortBenchTags, w); });
}

void sortBenchPasses(benchmark::State& state) {
    // The floor of the merge sort's passes: each of its 17 passes (131,072 = 2^17 tags)
    // reads and writes every tag once, here as plain copies back and forth.
    sortBenchRun(
        state,
        [](nDraw::Tag* t, nDraw::Tag* w) {
            for (uint32_t pass = 0; pass < 17; ++pass) {
                std::memcpy(w, t, kSortBenchTags * sizeof(nDraw::Tag));
                std::swap(t, w);
            }
            return t;
        },
        false);
}

/// The whole frame sort: the tags in one branch of a context, chunked and merged as jobs of
/// a main system with `kSortBenchThreads` job threads.
void sortBenchFrame(benchmark::State& state, bool loaded) {
    // The main system keeps one processor back from four on.
    sMain::setLogicalProcessorOverride(kSortBenchThreads >= 4 ? kSortBenchThreads + 1 : kSortBenchThreads);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    const std::vector<nDraw::Tag>& input = sortBenchInput();
    std::vector<nDraw::Tag> buffer(size_t(kSortBenchTags + 16) * 2);
    cDraw draw;
    draw.begin(buffer.data(), static_cast<uint32_t>(buffer.size()));
    draw.beginBranch(1, "Bench");
    for (const nDraw::Tag& t : input) draw.addTag(t.mKey, t.mOffset);
    const nDraw::BranchCommand* branch = draw.endBranch();
    nDraw::Tag* tags = draw.mpTag + draw.mMaxTag;
    ZrBenchBusyMachine load(loaded);
    for (auto _ : state) {
        std::memcpy(tags, input.data(), kSortBenchTags * sizeof(nDraw::Tag));
        benchmark::DoNotOptimize(draw.sortTags());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSortBenchTags);
    state.counters["threads"] = double(main.getJobThreadNum());
    if (!branch || !sortBenchCheck(branch->mpTags, kSortBenchTags)) state.SkipWithError("not sorted stably");
}

template <void (*Run)(benchmark::State&)>
void sortBenchLoaded(benchmark::State& state) {
    ZrBenchBusyMachine load(true);
    Run(state);
}

} // namespace

BENCHMARK(renderRecordOurs)->Name("render_record_1/ours")->Args({1, 0})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(renderRecordFloor)->Name("render_record_1/floor_memcpy")->Args({1, 0})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(renderRecordOurs)->Name("render_record_4/ours")->Args({kRecordBenchThreads, 0})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(renderRecordFloor)->Name("render_record_4/floor_memcpy")->Args({kRecordBenchThreads, 0})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(renderRecordOurs)->Name("render_record_4_busy/ours")->Args({kRecordBenchThreads, 1})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(renderRecordFloor)->Name("render_record_4_busy/floor_memcpy")->Args({kRecordBenchThreads, 1})->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK(renderCacheRun<true>)->Name("render_cache/ours_replay")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(renderCacheRun<false>)->Name("render_cache/record_afresh")->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK(renderExecuteOurs)->Name("render_execute/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(renderExecuteFloor)->Name("render_execute/floor_calls")->Unit(benchmark::kMicrosecond);

BENCHMARK(sortBenchMerge)->Name("tag_sort/ours_merge")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sortBenchFrame, jobs, false)->Name("tag_sort/ours_frame_jobs")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(sortBenchStable)->Name("tag_sort/stable_sort")->Unit(benchmark::kMicrosecond);
BENCHMARK(sortBenchRadixRun)->Name("tag_sort/radix_lsd")->Unit(benchmark::kMicrosecond);
BENCHMARK(sortBenchPasses)->Name("tag_sort/floor_passes")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sortBenchFrame, jobs_loaded, true)
    ->Name("tag_sort_loaded/ours_frame_jobs")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(sortBenchLoaded<sortBenchMerge>)->Name("tag_sort_loaded/ours_merge")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(sortBenchLoaded<sortBenchStable>)->Name("tag_sort_loaded/stable_sort")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(sortBenchLoaded<sortBenchRadixRun>)->Name("tag_sort_loaded/radix_lsd")->Unit(benchmark::kMicrosecond)->UseRealTime();
