// Immediate primitives at the tag close: a frame of 16,384 quads (four
// 32-byte vertices each) from 64 emitters is recorded as packets on the
// recorders of four draw contexts, one per job thread, as the unit system's
// parallel draw does; closing the tag sorts every recorder's run as a job,
// merges the runs, cuts the merged list into four chunks and records each
// chunk into its sub-context as batched strip draws ("prim_close/ours").
//
// The workload: emitter e (seed 1) has a header (type 11, blend mode 1, 1, 2
// or 5, one of eight texture sets), a feature word (0, or depth-state bits 3
// or 4), pass 17 or (every eighth) 21, a priority and a base layer of 0 to
// 30,000; its 256 packets take the base layer plus 0 to 63. Each emitter is
// recorded by a job of its own, as the unit system queues one job a unit.
//
// Anchors on the same sort entries (the keys of the frame's packets, offsets
// in recording order): std::stable_sort by descending key ("stable_sort") and
// an LSD radix sort ("radix_lsd"). The close does more than sort, so the floor
// of the work the pipeline must do is timed too ("floor_bytes"): on the same
// job threads the vertices, packets and sort entries written, the merge sort's
// passes over each run as plain copies, one copy of the merged list (in key
// order), and each chunk's vertices and strip indices copied out in that order.
//
// "prim_sort" times the close's sort alone: each recorder's run of 4,096
// entries sorted in place by the recorder's stable merge sort (`sortTag`),
// against std::stable_sort and the radix sort of the same runs. The threaded
// group runs again with one busy process per core ("prim_close_busy").
// Counters of "ours": the batches drawn a frame, and the frame's time split
// into its recording ("record_us") and its close ("close_us").
#include "bench/ZrBenchLoad.h"
#include "bench/ZrBenchRender.h"
#include "engine/app/sMain.h"
#include "engine/render/cDraw.h"
#include "engine/render/prim/cPrim.h"
#include "engine/render/prim/cPrimBuffer.h"
#include "engine/render/prim/cPrimTagList.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using nPrim::SortEntry;

constexpr uint32_t kPrimBenchEmitters = 64;
constexpr uint32_t kPrimBenchPerEmitter = 256;
constexpr uint32_t kPrimBenchPackets = kPrimBenchEmitters * kPrimBenchPerEmitter; // 16,384
constexpr uint32_t kPrimBenchQuad = 4;
const uint32_t kPrimBenchThreads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
/// Jobs of a frame's recording: one an emitter, as the unit system queues one a unit.
constexpr uint32_t kPrimBenchJobs = kPrimBenchEmitters;
/// Runs of the floor's sort passes and chunks of its drawing (the close's four recorders
/// and four sub-contexts).
constexpr uint32_t kPrimBenchRuns = 4;


/// One emitter of the workload.
struct PrimBenchEmitter {
    uint32_t mBlend = 1;
    uint32_t mTexture = 0;
    uint32_t mFeature = 0;
    uint32_t mPass = 17;
    uint32_t mPriority = 0;
    uint32_t mLayer[kPrimBenchPerEmitter] = {};
};

/// The frame's emitters, and the sort entries of its packets in recording order.
struct PrimBenchWorkload {
    std::vector<PrimBenchEmitter> mEmitters;
    std::vector<SortEntry> mEntries;
    std::vector<SortEntry> mSorted; ///< `mEntries` by descending key, stable

    PrimBenchWorkload() : mEmitters(kPrimBenchEmitters) {
        std::mt19937 rng(1);
        const uint32_t blends[4] = {1, 1, 2, 5};
        const uint32_t features[4] = {0, 0, 0x8, 0x10};
        for (uint32_t e = 0; e < kPrimBenchEmitters; ++e) {
            PrimBenchEmitter& m = mEmitters[e];
            m.mBlend = blends[rng() % 4];
            m.mTexture = rng() % 8;
            m.mFeature = features[rng() % 4];
            m.mPass = e % 8 == 7 ? 21 : 17;
            m.mPriority = rng() % 7;
            const uint32_t base = rng() % 30001;
            for (uint32_t& layer : m.mLayer) layer = base + rng() % 64;
        }
        for (uint32_t e = 0; e < kPrimBenchEmitters; ++e) {
            for (uint32_t i = 0; i < kPrimBenchPerEmitter; ++i) {
                const PrimBenchEmitter& m = mEmitters[e];
                const uint32_t n = uint32_t(mEntries.size());
                mEntries.push_back(SortEntry{n * 40, nPrim::makeKey(m.mPass, m.mLayer[i], m.mPriority)});
            }
        }
        mSorted = mEntries;
        std::stable_sort(mSorted.begin(), mSorted.end(),
                         [](const SortEntry& a, const SortEntry& b) { return a.mKey > b.mKey; });
    }
};

const PrimBenchWorkload& primBenchWorkload() {
    static const PrimBenchWorkload workload;
    return workload;
}


/// The renderer, a shader database whose objects 2941 and 2942 are the primitive
/// techniques, the main system with `kPrimBenchThreads` job threads, the primitive system
/// (the game's sizes) and the draw contexts of a parallel pass.
struct PrimBenchScene {
    ZrGpuRecordingDevice device;
    std::unique_ptr<ZrBenchRender> render;
    rShader2 db;
    std::unique_ptr<sShader2> shaders;
    rShaderPackage package;
    ShaderEntry entry;
    uint32_t objectList[1] = {cDraw::SLOT_DRAW_STATE};
    std::unique_ptr<sMain> main;
    std::unique_ptr<sPrimitive> prim;
    rTexture textures[8]; ///< no device textures: the sets bind nothing
    cDraw draw;
    cDraw subs[4];
    std::vector<nDraw::Tag> tags;
    std::atomic<uint32_t> nextJob{0};
    std::atomic<uint32_t> failed{0};
    double seconds = 0;
    double recordSeconds = 0; ///< summed over the frames
    double closeSeconds = 0;

    PrimBenchScene() {
        ZrGpuDevice::setCurrent(&device);
        device.setLogging(false);
        render = std::make_unique<ZrBenchRender>(64u << 20); // 32 MiB a frame
        render->applyDisplayChanges();
        const uint32_t vs = db.addObject("VSPrim", rShader2::KIND_FUNCTION);
        const uint32_t ps = db.addObject("PSPrim", rShader2::KIND_FUNCTION);
        auto fillTo = [&](uint32_t n) {
            while (db.getObjectNum() < n)
                db.addObject(("pPrimBench" + std::to_string(db.getObjectNum())).c_str(), rShader2::KIND_PARAMETER);
        };
        fillTo(cDraw::SLOT_DRAW_STATE);
        db.addObject("CBDrawState", rShader2::KIND_CONSTANT_BUFFER);
        db.getObject(cDraw::SLOT_DRAW_STATE)->mContents.assign(8, 0);
        fillTo(2941);
        db.addObject("TPrimitive", rShader2::KIND_TECHNIQUE);
        db.addObject("TPrimitiveScreen", rShader2::KIND_TECHNIQUE);
        shaders = std::make_unique<sShader2>();
        shaders->bindObjects(&db);
        rShader2::Pass pass;
        pass.mProgram[0] = shaders->getObjectId(vs);
        pass.mProgram[1] = shaders->getObjectId(ps);
        db.getObject(2941)->mPass = {pass, pass};
        db.getObject(2942)->mPass = {pass};
        entry.mpObjectList = objectList;
        entry.mObjectNum = 1;
        for (uint32_t layout : {0u, 67u, 68u, 69u, 70u, 71u, 72u}) {
            const uint32_t handle = shaders->getParamDefault()[layout].mKey;
            const uint32_t keys[4] = {layout ? (handle ? handle : layout) : 0u, 0, 0, 0};
            uint32_t high = 0;
            const uint32_t low = shaders->calcShaderKey(pass.mProgram, shaders->getParamDefault(), keys, 0, &high);
            (void)package.addShader(low, high, entry);
        }
        shaders->setPackage(sShader2::PACKAGE_ROOT, &package);
        // The main system keeps one processor back from four on.
        sMain::setLogicalProcessorOverride(kPrimBenchThreads >= 4 ? kPrimBenchThreads + 1 : kPrimBenchThreads);
        main = std::make_unique<sMain>();
        sMain::setLogicalProcessorOverride(0);
        prim = std::make_unique<sPrimitive>();
        tags.resize(4 * kPrimBenchPackets + 4096);
    }
    ~PrimBenchScene() {
        prim.reset();
        main.reset();
        render->purge();
        shaders.reset();
        render.reset();
        ZrGpuDevice::setCurrent(nullptr);
    }

    /// Records the emitters of one job into the draw context of the thread that runs it.
    void recordJob(sMain::Word context) {
        auto* c = reinterpret_cast<cDraw*>(context);
        const PrimBenchWorkload& w = primBenchWorkload();
        const uint32_t job = nextJob.fetch_add(1);
        const uint32_t per = kPrimBenchEmitters / kPrimBenchJobs;
        for (uint32_t e = job * per; e < (job + 1) * per; ++e) {
            const PrimBenchEmitter& m = w.mEmitters[e];
            cPrim* rec = prim->getCPrim(c, m.mPass, m.mPriority << 8);
            if (!rec) {
                failed.fetch_add(1);
                return;
            }
            const uint32_t set = rec->setTextures(&textures[m.mTexture], nullptr, nullptr, nullptr);
            const uint32_t header = nPrim::makeHeader(11, m.mBlend, set);
            for (uint32_t i = 0; i < kPrimBenchPerEmitter; ++i) {
                auto* v = static_cast<nPrim::Vertex*>(rec->mpBuffer->lock(kPrimBenchQuad * nPrim::VERTEX_SIZE));
                if (!v) {
                    failed.fetch_add(1);
                    continue;
                }
                for (uint32_t k = 0; k < kPrimBenchQuad; ++k) {
                    v[k] = nPrim::Vertex();
                    v[k].x = float(i) + float(k & 1);
                    v[k].y = float(e) + float(k >> 1);
                    v[k].mColor = 0xFFFFFFFFu;
                }
                rec->mpBuffer->commit();
                if (rec->addPrim(header, m.mFeature, m.mLayer[i], v, kPrimBenchQuad, 6) != 0) failed.fetch_add(1);
            }
        }
    }

    /// One frame: the tag opened on every recorder, the packets recorded by jobs on the job
    /// threads, the tag closed into the sub-contexts. `seconds` gets the time of the last two.
    void frame() {
        const uint32_t k = kPrimBenchThreads;
        draw.begin(tags.data(), uint32_t(tags.size()));
        prim->beginFrame();
        draw.bindFrameSplit(subs, k);
        draw.beginParallel(subs, k);
        if (primPushTag(&draw, subs, k, 1) != 0) failed.fetch_add(1);
        for (uint32_t t = 0; t < k; ++t) main->setJobContext(t, reinterpret_cast<sMain::Word>(&subs[t]));
        const auto start = std::chrono::steady_clock::now();
        nextJob.store(0);
        for (uint32_t j = 0; j < kPrimBenchJobs; ++j)
            (void)main->addJob(this, sMain::method<&PrimBenchScene::recordJob>());
        main->executeJob(sMain::JOB_CALL_CONTEXT);
        const auto recorded = std::chrono::steady_clock::now();
        if (primPopTag(&draw, subs, k) != 0) failed.fetch_add(1);
        const auto closed = std::chrono::steady_clock::now();
        seconds = std::chrono::duration<double>(closed - start).count();
        recordSeconds += std::chrono::duration<double>(recorded - start).count();
        closeSeconds += std::chrono::duration<double>(closed - recorded).count();
        for (uint32_t t = 0; t < k; ++t) main->setJobContext(t, 0);
        draw.endParallel(subs, k);
    }
};

void primCloseOurs(benchmark::State& state) {
    const ZrBenchBusyMachine busy(state.range(0) != 0);
    PrimBenchScene scene;
    scene.render->mScene = [&] { scene.frame(); };
    const uint32_t batches = scene.prim->getBatchNum();
    for (auto _ : state) {
        scene.render->kickFrame();
        scene.render->move();
        scene.render->waitFrame();
        state.SetIterationTime(scene.seconds);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPrimBenchPackets);
    if (state.iterations()) {
        const double n = double(state.iterations());
        state.counters["batches"] = double(scene.prim->getBatchNum() - batches) / n;
        // The two halves of a frame: recording on the job threads, and the close.
        state.counters["record_us"] = scene.recordSeconds * 1e6 / n;
        state.counters["close_us"] = scene.closeSeconds * 1e6 / n;
    }
    if (scene.failed.load() != 0) state.SkipWithError("a packet or a tag was refused");
}

// --- the anchors -----------------------------------------------------------------------------

/// Stable LSD radix sort by descending 32-bit key (the complemented key ascending): four
/// passes of 8 bits, a pass skipped when every key has the same digit there. Returns the
/// buffer that holds the result.
SortEntry* primBenchRadix(SortEntry* e, uint32_t n, SortEntry* work) {
    uint32_t count[4][256] = {};
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = ~e[i].mKey;
        ++count[0][k & 0xFF];
        ++count[1][(k >> 8) & 0xFF];
        ++count[2][(k >> 16) & 0xFF];
        ++count[3][k >> 24];
    }
    SortEntry* src = e;
    SortEntry* dst = work;
    for (uint32_t pass = 0; pass < 4; ++pass) {
        uint32_t* c = count[pass];
        const uint32_t shift = pass * 8;
        if (c[(~src[0].mKey >> shift) & 0xFF] == n) continue;
        uint32_t sum = 0;
        for (uint32_t d = 0; d < 256; ++d) {
            const uint32_t v = c[d];
            c[d] = sum;
            sum += v;
        }
        for (uint32_t i = 0; i < n; ++i) dst[c[(~src[i].mKey >> shift) & 0xFF]++] = src[i];
        std::swap(src, dst);
    }
    return src;
}

/// Descending keys, equal keys in recording order (offsets ascending).
bool primBenchSorted(const SortEntry* e, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) {
        if (e[i - 1].mKey < e[i].mKey || (e[i - 1].mKey == e[i].mKey && e[i - 1].mPacket > e[i].mPacket)) return false;
    }
    return true;
}

void primBenchStable(SortEntry* e, uint32_t n) {
    std::stable_sort(e, e + n, [](const SortEntry& a, const SortEntry& b) { return a.mKey > b.mKey; });
}

/// The frame's entries sorted whole, each iteration from the recorded order.
template <bool Radix>
void primCloseSort(benchmark::State& state) {
    const ZrBenchBusyMachine busy(state.range(0) != 0);
    const std::vector<SortEntry>& input = primBenchWorkload().mEntries;
    std::vector<SortEntry> e(input.size()), work(input.size());
    const SortEntry* out = nullptr;
    for (auto _ : state) {
        std::memcpy(e.data(), input.data(), input.size() * sizeof(SortEntry));
        if constexpr (Radix) {
            out = primBenchRadix(e.data(), kPrimBenchPackets, work.data());
        } else {
            primBenchStable(e.data(), kPrimBenchPackets);
            out = e.data();
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPrimBenchPackets);
    if (out && !primBenchSorted(out, kPrimBenchPackets)) state.SkipWithError("not sorted stably");
}

// --- the floor -------------------------------------------------------------------------------

/// The bytes the close must move, on the same job threads and in the same batches: a job an
/// emitter that writes its vertices, packets and sort entries; four jobs that copy a quarter
/// of the entries once per merge-sort pass; one copy of the merged list; four jobs that copy
/// a chunk's vertices out and write its strip indices.
struct PrimBenchFloor {
    std::vector<nPrim::Vertex> mVertex;
    std::vector<nPrim::Packet> mPacket;
    std::vector<SortEntry> mEntry, mScratch, mMerged;
    std::vector<nPrim::Vertex> mOutVertex;
    std::vector<uint16_t> mOutIndex;
    std::atomic<uint32_t> mNext{0};
    uint32_t mPerJob = kPrimBenchPackets / kPrimBenchJobs;
    uint32_t mShare = kPrimBenchPackets / kPrimBenchRuns;

    PrimBenchFloor()
        : mVertex(size_t(kPrimBenchPackets) * kPrimBenchQuad), mPacket(kPrimBenchPackets), mEntry(kPrimBenchPackets),
          mScratch(kPrimBenchPackets), mMerged(kPrimBenchPackets), mOutVertex(mVertex.size()),
          mOutIndex(size_t(kPrimBenchPackets) * (kPrimBenchQuad + 1)) {}

    void recordJob() {
        const uint32_t j = mNext.fetch_add(1);
        const uint32_t first = j * mPerJob;
        const PrimBenchWorkload& w = primBenchWorkload();
        for (uint32_t i = first; i < first + mPerJob; ++i) {
            nPrim::Vertex* v = &mVertex[size_t(i) * kPrimBenchQuad];
            for (uint32_t k = 0; k < kPrimBenchQuad; ++k) {
                v[k] = nPrim::Vertex();
                v[k].x = float(i);
            }
            nPrim::Packet p;
            p.mKey = w.mEntries[i].mKey;
            p.mVertex = i * kPrimBenchQuad * nPrim::VERTEX_SIZE;
            p.mVertexNum = kPrimBenchQuad;
            std::memcpy(&mPacket[i], &p, sizeof(p));
            mEntry[i] = SortEntry{i * 40, p.mKey};
        }
    }
    /// The merge sort's passes over a run, as copies back and forth.
    void sortJob() {
        const uint32_t first = mNext.fetch_add(1) * mShare;
        SortEntry* a = &mEntry[first];
        SortEntry* b = &mScratch[first];
        for (uint32_t width = 1; width < mShare; width *= 2) {
            std::memcpy(b, a, mShare * sizeof(SortEntry));
            std::swap(a, b);
        }
        benchmark::DoNotOptimize(a);
    }
    void drawJob() {
        const uint32_t j = mNext.fetch_add(1);
        const uint32_t first = j * mShare;
        uint16_t* index = &mOutIndex[size_t(first) * (kPrimBenchQuad + 1)];
        uint16_t base = 0;
        for (uint32_t i = first; i < first + mShare; ++i) {
            const SortEntry& e = mMerged[i];
            const nPrim::Packet& p = mPacket[e.mPacket / 40];
            std::memcpy(&mOutVertex[size_t(i) * kPrimBenchQuad], &mVertex[p.mVertex / nPrim::VERTEX_SIZE],
                        p.mVertexNum * nPrim::VERTEX_SIZE);
            for (uint32_t k = 0; k < p.mVertexNum; ++k) *index++ = base++;
            *index++ = 0xFFFF;
            if (base > 65000) base = 0;
        }
        benchmark::DoNotOptimize(index);
    }
};

void primCloseFloor(benchmark::State& state) {
    const ZrBenchBusyMachine busy(state.range(0) != 0);
    sMain::setLogicalProcessorOverride(kPrimBenchThreads >= 4 ? kPrimBenchThreads + 1 : kPrimBenchThreads);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    auto floor = std::make_unique<PrimBenchFloor>();
    for (auto _ : state) {
        floor->mNext.store(0);
        for (uint32_t j = 0; j < kPrimBenchJobs; ++j)
            (void)main.addJob(floor.get(), sMain::method<&PrimBenchFloor::recordJob>());
        main.executeJob(sMain::JOB_CALL);
        floor->mNext.store(0);
        for (uint32_t j = 0; j < kPrimBenchRuns; ++j)
            (void)main.addJob(floor.get(), sMain::method<&PrimBenchFloor::sortJob>());
        main.executeJob(sMain::JOB_CALL);
        // The merge, as one copy of the entries in their final (key) order: the chunks then
        // read the packets and vertices of every recorder, as the close's chunks do.
        std::memcpy(floor->mMerged.data(), primBenchWorkload().mSorted.data(), kPrimBenchPackets * sizeof(SortEntry));
        floor->mNext.store(0);
        for (uint32_t j = 0; j < kPrimBenchRuns; ++j)
            (void)main.addJob(floor.get(), sMain::method<&PrimBenchFloor::drawJob>());
        main.executeJob(sMain::JOB_CALL);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPrimBenchPackets);
}

// --- the sort alone --------------------------------------------------------------------------

/// Four recorders holding the frame's packets in runs of 4,096 in an open tag (emitters 16
/// to a recorder), and the runs as recorded.
struct PrimSortBench {
    ZrGpuRecordingDevice device;
    std::unique_ptr<sMain> main;
    std::unique_ptr<sPrimitive> prim;
    cDraw contexts[4];
    std::vector<SortEntry> runs[4];
    bool ok = true;

    PrimSortBench() {
        ZrGpuDevice::setCurrent(&device);
        sMain::setLogicalProcessorOverride(5);
        main = std::make_unique<sMain>();
        sMain::setLogicalProcessorOverride(0);
        prim = std::make_unique<sPrimitive>();
        prim->beginFrame();
        const PrimBenchWorkload& w = primBenchWorkload();
        const uint32_t per = kPrimBenchEmitters / 4;
        for (uint32_t r = 0; r < 4; ++r) {
            contexts[r].mContextNo = r;
            cPrim* rec = prim->getRecorder(r);
            ok &= rec && rec->pushTag(1) == 0;
            for (uint32_t e = r * per; ok && e < (r + 1) * per; ++e) {
                const PrimBenchEmitter& m = w.mEmitters[e];
                rec = prim->getCPrim(&contexts[r], m.mPass, m.mPriority << 8);
                for (uint32_t i = 0; ok && i < kPrimBenchPerEmitter; ++i) {
                    void* v = rec->mpBuffer->lock(kPrimBenchQuad * nPrim::VERTEX_SIZE);
                    ok &= v != nullptr;
                    if (!v) break;
                    rec->mpBuffer->commit();
                    ok &= rec->addPrim(nPrim::makeHeader(11, m.mBlend, 0), m.mFeature, m.mLayer[i], v, 4, 6) == 0;
                }
            }
            if (rec) runs[r].assign(rec->getTagEntries(), rec->getTagEntries() + rec->getTagPacketNum());
            ok &= runs[r].size() == kPrimBenchPackets / 4;
        }
    }
    ~PrimSortBench() {
        prim.reset();
        main.reset();
        ZrGpuDevice::setCurrent(nullptr);
    }
};

enum PrimSortKind { PRIM_SORT_OURS, PRIM_SORT_STABLE, PRIM_SORT_RADIX };

template <PrimSortKind Kind>
void primSortRuns(benchmark::State& state) {
    PrimSortBench bench;
    if (!bench.ok) {
        state.SkipWithError("the runs could not be recorded");
        return;
    }
    const uint32_t n = kPrimBenchPackets / 4;
    std::vector<SortEntry> copy(n), scratch(n);
    bool sorted = true;
    for (auto _ : state) {
        for (uint32_t r = 0; r < 4; ++r) {
            const std::vector<SortEntry>& run = bench.runs[r];
            if constexpr (Kind == PRIM_SORT_OURS) {
                cPrim* rec = bench.prim->getRecorder(r);
                SortEntry* e = rec->getTagEntries();
                std::memcpy(e, run.data(), n * sizeof(SortEntry));
                rec->sortTag(scratch.data());
                benchmark::DoNotOptimize(e);
            } else if constexpr (Kind == PRIM_SORT_STABLE) {
                std::memcpy(copy.data(), run.data(), n * sizeof(SortEntry));
                primBenchStable(copy.data(), n);
                benchmark::DoNotOptimize(copy.data());
            } else {
                std::memcpy(copy.data(), run.data(), n * sizeof(SortEntry));
                benchmark::DoNotOptimize(primBenchRadix(copy.data(), n, scratch.data()));
            }
        }
    }
    if constexpr (Kind == PRIM_SORT_OURS) {
        for (uint32_t r = 0; r < 4; ++r) sorted &= primBenchSorted(bench.prim->getRecorder(r)->getTagEntries(), n);
    } else if constexpr (Kind == PRIM_SORT_STABLE) {
        sorted = primBenchSorted(copy.data(), n);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPrimBenchPackets);
    if (!sorted) state.SkipWithError("not sorted stably");
}

} // namespace

BENCHMARK(primCloseOurs)->Name("prim_close/ours")->Arg(0)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(primCloseSort<false>)->Name("prim_close/stable_sort")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(primCloseSort<true>)->Name("prim_close/radix_lsd")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(primCloseFloor)->Name("prim_close/floor_bytes")->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK(primSortRuns<PRIM_SORT_OURS>)->Name("prim_sort/ours_sorttag")->Unit(benchmark::kMicrosecond);
BENCHMARK(primSortRuns<PRIM_SORT_STABLE>)->Name("prim_sort/stable_sort")->Unit(benchmark::kMicrosecond);
BENCHMARK(primSortRuns<PRIM_SORT_RADIX>)->Name("prim_sort/radix_lsd")->Unit(benchmark::kMicrosecond);

BENCHMARK(primCloseOurs)->Name("prim_close_busy/ours")->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(primCloseSort<false>)->Name("prim_close_busy/stable_sort")->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(primCloseSort<true>)->Name("prim_close_busy/radix_lsd")->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(primCloseFloor)->Name("prim_close_busy/floor_bytes")->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
