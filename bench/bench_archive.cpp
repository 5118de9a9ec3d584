// Archives: loading the "inflate" workload packed as archives, against plain
// zlib inflating the same members from memory, and the decode workers against
// entry-by-entry decoding.
//
// Data: text (C++ headers of this machine), machine code (a shared library of
// this machine), float32 vertex buffers (position, normal, uv) and a mix of
// 16 KiB chunks of the three, as entries of 64 KiB, 1 MiB and 4 MiB, zlib
// level 6. One archive per entry size, about 16 MiB of members (64 MiB for
// 4 MiB entries): at least 16 members, so that the last round, in which some
// workers have no member left, is a small part of the whole. The kinds inflate
// at different speeds; with 8 members that last round alone held three workers
// to about 2.5 times one.
//
// Groups (ratios are anchor time / our time):
//   archive_<size>:  ours = archive load on the calling thread (entry by entry)
//                    vs zlib = uncompress of the same members from memory
//                    vs libdeflate = libdeflate's zlib decoder alone on the same
//                    members from memory (the floor of a load that decodes
//                    each member in one call)
//   parallel_<size>: ours = load through the loader thread with three decode
//                    workers vs sequential = the same archive entry by entry
//   parallel2m_<size>: as parallel_, with the game's 2 MiB read ring
//   parallelfit_<size>: as parallel_, with the ring an application with these
//                    members would choose (see fittedRing). The driver reads no
//                    more than ring - 256 KiB ahead of the oldest unfinished
//                    member, so with 1 or 2 MiB rings large members decode
//                    nearly one after another.
// Only the load is timed, from the request to the archive's loaded state; giving
// the members back and the loader thread's idle step are left out on both roads.
// Output is checked once before timing (every member's bytes against the source).
#include "engine/core/ZrLog.h"
#include "engine/io/cResource.h"
#include "engine/io/rArchive.h"
#include "engine/io/sResource.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrStream.h"
#include "tools/arc_builder/cArcBuilder.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const bool sKeepHeapMapped = [] {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    return true;
}();

/// Reads its stream into a buffer kept per thread (warm after the first load), so that
/// the figures compare decoding, not page faults of fresh buffers.
class rBenchBlob : public cResource {
    ZR_DTI_DECLARE(rBenchBlob)
    const char* getExtension() override { return "bbl"; }
    bool load(ZrStream* stream) override {
        thread_local std::vector<uint8_t> scratch;
        const uint32_t size = stream->getSize();
        if (scratch.size() < size) scratch.resize(size);
        uint32_t got = 0;
        while (got < size) {
            const uint32_t n = stream->read(scratch.data() + got, size - got);
            if (n == 0) return false;
            got += n;
        }
        mSum = 0;
        for (uint32_t i = 0; i < size; i += 4096) mSum += scratch[i];
        if (sCheck) mCopy.assign(scratch.begin(), scratch.begin() + size);
        return true;
    }
    uint64_t mSum = 0;
    std::vector<uint8_t> mCopy;
    static bool sCheck;
};
bool rBenchBlob::sCheck = false;

std::vector<uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// `size` bytes of one kind, starting `seed` units into its source.
std::vector<uint8_t> makeText(size_t size, size_t seed) {
    static std::vector<uint8_t> all = [] {
        std::vector<uint8_t> t;
        std::vector<fs::path> files;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator("/usr/include/c++", ec); !ec && it != fs::end(it); it.increment(ec))
            if (it->is_regular_file()) files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            const auto b = readFile(f);
            t.insert(t.end(), b.begin(), b.end());
            if (t.size() > (64u << 20)) break;
        }
        return t;
    }();
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) out[i] = all[(seed * 1234567 + i) % all.size()];
    return out;
}

std::vector<uint8_t> makeCode(size_t size, size_t seed) {
    static std::vector<uint8_t> all = [] {
        for (const char* p : {"/usr/lib/x86_64-linux-gnu/libstdc++.so.6", "/usr/lib/x86_64-linux-gnu/libc.so.6",
                              "/lib/x86_64-linux-gnu/libc.so.6"}) {
            std::error_code ec;
            const fs::path real = fs::canonical(p, ec);
            if (!ec) return readFile(real);
        }
        return std::vector<uint8_t>(1 << 20, 0x90);
    }();
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) out[i] = all[(seed * 7654321 + i) % all.size()];
    return out;
}

std::vector<uint8_t> makeVertices(size_t size, size_t seed) {
    std::vector<uint8_t> out(size);
    const size_t n = size / 32;
    for (size_t v = 0; v < n; ++v) {
        const float t = float(v + seed * 977) * 0.013f, u = float((v + seed) % 257) / 256.0f;
        const float s = std::sin(t), c = std::cos(t);
        const float vert[8] = {3.0f * c * (1 + u), 3.0f * s, 2.0f * u - 1.0f, c, s, 0.0f, u, std::fmod(t, 1.0f)};
        std::memcpy(&out[v * 32], vert, 32);
    }
    return out;
}

std::vector<uint8_t> makeKind(int kind, size_t size, size_t seed) {
    switch (kind) {
    case 0: return makeText(size, seed);
    case 1: return makeCode(size, seed);
    case 2: return makeVertices(size, seed);
    default: {
        std::vector<uint8_t> out(size);
        for (size_t at = 0, chunk = 0; at < size; at += 16384, ++chunk) {
            const size_t n = std::min<size_t>(16384, size - at);
            const auto part = makeKind(int(chunk % 3), n, seed * 31 + chunk);
            std::memcpy(&out[at], part.data(), n);
        }
        return out;
    }
    }
}

struct Pack {
    std::string mName;
    cArcBuilder mBuilder;
    std::vector<std::vector<uint8_t>> mCompressed;
};

struct World {
    fs::path mDir;
    std::unique_ptr<sResource> mSystem;
    std::map<size_t, Pack> mPacks;
};

World& world() {
    static World w = [] {
        World w;
        // The load profile line of every archive would drown the table.
        ZrLog::setInfoCallback([](const char*, uint32_t) -> int32_t { return 0; }, 0);
        w.mDir = fs::temp_directory_path() / ("zr_bench_archive_" + std::to_string(::getpid()));
        fs::create_directories(w.mDir / "nativeDX10");
        for (size_t entry : {size_t(64) << 10, size_t(1) << 20, size_t(4) << 20}) {
            Pack& p = w.mPacks[entry];
            p.mName = "pack" + std::to_string(entry >> 10) + "k";
            const size_t total = entry == (size_t(4) << 20) ? (size_t(64) << 20) : (size_t(16) << 20);
            for (size_t i = 0; i < total / entry; ++i) {
                const auto data = makeKind(int(i % 4), entry, i);
                p.mBuilder.add("bench\\" + p.mName + "\\e" + std::to_string(i), rBenchBlob::DTI.getId(), data.data(),
                               data.size());
                uLongf n = compressBound(uLong(data.size()));
                std::vector<uint8_t> z(n);
                compress2(z.data(), &n, data.data(), uLong(data.size()), 6);
                z.resize(n);
                p.mCompressed.push_back(std::move(z));
            }
            std::string error;
            if (!p.mBuilder.writeFile((w.mDir / "nativeDX10" / (p.mName + ".arc")).string(), nullptr, &error))
                std::fprintf(stderr, "bench_archive: %s\n", error.c_str());
        }
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(world().mDir, ec);
        });
        return w;
    }();
    return w;
}

/// A resource system rooted in the bench folder with three decode workers and the given ring.
sResource* systemWithRing(uint32_t ring) {
    World& w = world();
    static uint32_t current = 0;
    if (!w.mSystem || current != ring) {
        w.mSystem.reset();
        sResource::sProcessorCount = 4;
        w.mSystem = std::make_unique<sResource>(ring);
        w.mSystem->setRootDirectory(ZrFile::fromHostPath(w.mDir.c_str()).c_str());
        current = ring;
    }
    return w.mSystem.get();
}

/// The ring an application would choose for archives of these members: room for three
/// workers to hold the largest compressed member each, beside the 256 KiB the driver keeps
/// free, rounded up to a power of two (never below the engine's 1 MiB).
uint32_t fittedRing(size_t entry) {
    size_t largest = 0;
    for (const auto& z : world().mPacks.at(entry).mCompressed) largest = std::max(largest, z.size());
    uint32_t ring = sResource::DEFAULT_RING_SIZE;
    while (ring < 3 * largest + 2 * sResource::DECODE_READ_SIZE) ring *= 2;
    return ring;
}

cResource* loadArchive(sResource* rs, const Pack& p, bool parallel) {
    const std::string path = p.mName;
    if (!parallel) return rs->getResource(&rArchive::DTI, path.c_str(), sResource::LOAD_SYNC);
    cResource* r = rs->getResource(&rArchive::DTI, path.c_str(), sResource::LOAD_ASYNC);
    // Polled as an application polls a request; a spinning caller would take a processor
    // from the decode workers.
    while (r && !(r->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED)))
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    if (r && (r->getState() & cResource::STATE_FAILED)) {
        r->release();
        return nullptr;
    }
    return r;
}

/// Waits until the loader thread is idle again: past its busy flag and the short sleep it
/// takes on an empty queue, so that the next request is not held up by the previous one.
void settle(sResource* rs) {
    while (rs->isLoading()) std::this_thread::sleep_for(std::chrono::microseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

/// Loads once by each road with copies kept and compares every member with its source.
bool checkOutput(sResource* rs, const Pack& p) {
    rBenchBlob::sCheck = true;
    bool ok = true;
    for (bool parallel : {false, true}) {
        auto* a = static_cast<rArchive*>(loadArchive(rs, p, parallel));
        ok = ok && a && a->getEntryNum() == p.mBuilder.getItems().size();
        for (uint32_t i = 0; ok && i < a->getEntryNum(); ++i)
            ok = static_cast<rBenchBlob*>(a->getEntry(i))->mCopy == p.mBuilder.getItems()[i].mData;
        if (a) a->release();
        settle(rs);
    }
    rBenchBlob::sCheck = false;
    return ok;
}

void archiveLoad(benchmark::State& state, size_t entry, bool parallel, uint32_t ring) {
    const Pack& p = world().mPacks.at(entry);
    sResource* rs = systemWithRing(ring);
    if (!checkOutput(rs, p)) {
        state.SkipWithError("archive members differ from their source");
        return;
    }
    for (auto _ : state) {
        cResource* a = loadArchive(rs, p, parallel);
        if (!a) {
            state.SkipWithError("archive load failed");
            return;
        }
        // Only the load is timed: giving the members back is the same work on both roads.
        state.PauseTiming();
        a->release();
        settle(rs);
        state.ResumeTiming();
    }
    size_t bytes = 0;
    for (const auto& item : p.mBuilder.getItems()) bytes += item.mData.size();
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void zlibInflate(benchmark::State& state, size_t entry) {
    const Pack& p = world().mPacks.at(entry);
    std::vector<uint8_t> out(entry);
    for (size_t i = 0; i < p.mCompressed.size(); ++i) {
        uLongf n = uLongf(out.size());
        if (uncompress(out.data(), &n, p.mCompressed[i].data(), uLong(p.mCompressed[i].size())) != Z_OK ||
            std::memcmp(out.data(), p.mBuilder.getItems()[i].mData.data(), n) != 0) {
            state.SkipWithError("zlib output differs");
            return;
        }
    }
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const auto& z : p.mCompressed) {
            uLongf n = uLongf(out.size());
            uncompress(out.data(), &n, z.data(), uLong(z.size()));
            for (uint32_t i = 0; i < n; i += 4096) sum += out[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * entry * p.mCompressed.size()));
}

void libdeflateInflate(benchmark::State& state, size_t entry) {
    const Pack& p = world().mPacks.at(entry);
    std::vector<uint8_t> out(entry);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (size_t i = 0; i < p.mCompressed.size(); ++i) {
        size_t n = 0;
        if (libdeflate_zlib_decompress(d, p.mCompressed[i].data(), p.mCompressed[i].size(), out.data(), out.size(),
                                       &n) != LIBDEFLATE_SUCCESS ||
            std::memcmp(out.data(), p.mBuilder.getItems()[i].mData.data(), n) != 0) {
            libdeflate_free_decompressor(d);
            state.SkipWithError("libdeflate output differs");
            return;
        }
    }
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const auto& z : p.mCompressed) {
            size_t n = 0;
            libdeflate_zlib_decompress(d, z.data(), z.size(), out.data(), out.size(), &n);
            for (size_t i = 0; i < n; i += 4096) sum += out[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(int64_t(state.iterations() * entry * p.mCompressed.size()));
}

void registerAll() {
    for (size_t entry : {size_t(64) << 10, size_t(1) << 20, size_t(4) << 20}) {
        const std::string size = entry < (1u << 20) ? std::to_string(entry >> 10) + "k" : std::to_string(entry >> 20) + "m";
        auto reg = [&](const std::string& name, auto fn) {
            benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        reg("archive_" + size + "/ours", [entry](benchmark::State& s) { archiveLoad(s, entry, false, 0x100000); });
        reg("archive_" + size + "/zlib", [entry](benchmark::State& s) { zlibInflate(s, entry); });
        reg("archive_" + size + "/libdeflate", [entry](benchmark::State& s) { libdeflateInflate(s, entry); });
        reg("parallel_" + size + "/ours", [entry](benchmark::State& s) { archiveLoad(s, entry, true, 0x100000); });
        reg("parallel_" + size + "/sequential", [entry](benchmark::State& s) { archiveLoad(s, entry, false, 0x100000); });
        reg("parallel2m_" + size + "/ours", [entry](benchmark::State& s) { archiveLoad(s, entry, true, 0x200000); });
        reg("parallel2m_" + size + "/sequential", [entry](benchmark::State& s) { archiveLoad(s, entry, false, 0x200000); });
        reg("parallelfit_" + size + "/ours", [entry](benchmark::State& s) { archiveLoad(s, entry, true, fittedRing(entry)); });
        reg("parallelfit_" + size + "/sequential", [entry](benchmark::State& s) { archiveLoad(s, entry, false, fittedRing(entry)); });
        for (uint32_t ring : {4u << 20, 8u << 20, 16u << 20}) {
            reg("pr" + std::to_string(ring >> 20) + "m_" + size + "/ours", [entry, ring](benchmark::State& s) { archiveLoad(s, entry, true, ring); });
            reg("pr" + std::to_string(ring >> 20) + "m_" + size + "/sequential", [entry, ring](benchmark::State& s) { archiveLoad(s, entry, false, ring); });
        }
    }
}

const bool sRegistered = (registerAll(), true);

} // namespace

ZR_DTI_DEFINE(rBenchBlob, cResource, 0)
