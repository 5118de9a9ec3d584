// Core: the string checksum against zlib and libdeflate on the "crc ids"
// workload, and type-record lookup by id and by name against hash maps.
#include "engine/core/ZrCrc32.h"
#include "engine/core/ZrDTI.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// 4,096 class names and resource paths of 4 to 43 characters, mean about 24.
const std::vector<std::string>& crcIds() {
    static const std::vector<std::string> ids = [] {
        std::mt19937 rng(1);
        const char* const words[] = {"c",    "u",      "r",     "s",     "Player", "Enemy", "Motion", "Effect",
                                     "Base", "Camera", "Light", "Sound", "Model",  "Area",  "Unit",   "Gui"};
        std::vector<std::string> out;
        std::normal_distribution<double> len(24.0, 8.0);
        while (out.size() < 4096) {
            int want = static_cast<int>(len(rng));
            if (want < 4 || want > 43) continue;
            std::string s = (out.size() & 1) ? "stage\\st" : "";
            while (static_cast<int>(s.size()) < want) {
                s += words[rng() % 16];
                if (out.size() & 1) s += (rng() % 3 == 0) ? "\\" : "_";
            }
            s.resize(want);
            out.push_back(s);
        }
        return out;
    }();
    return ids;
}

// A buffer of non-zero bytes with a terminator, so the C-text checksum reads all of it.
const std::string& crcBuffer(size_t size) {
    static std::unordered_map<size_t, std::string> cache;
    auto it = cache.find(size);
    if (it != cache.end()) return it->second;
    std::mt19937 rng(static_cast<uint32_t>(size));
    std::string b(size, 'x');
    for (char& c : b) c = static_cast<char>(1 + rng() % 255);
    return cache.emplace(size, std::move(b)).first->second;
}

void crcIdsOurs(benchmark::State& state) {
    const auto& ids = crcIds();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const std::string& s : ids) sum += calcCrc32String(s.c_str(), 0xFFFFFFFFu);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ids.size());
}
void crcIdsZlib(benchmark::State& state) {
    const auto& ids = crcIds();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const std::string& s : ids) {
            const char* p = s.c_str();
            sum += static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(p), std::strlen(p)));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ids.size());
}
void crcIdsLibdeflate(benchmark::State& state) {
    const auto& ids = crcIds();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const std::string& s : ids) {
            const char* p = s.c_str();
            sum += libdeflate_crc32(0, p, std::strlen(p));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ids.size());
}

template <size_t N>
void crcBufferOurs(benchmark::State& state) {
    const std::string& b = crcBuffer(N);
    for (auto _ : state) benchmark::DoNotOptimize(calcCrc32String(b.c_str(), 0xFFFFFFFFu));
    state.SetBytesProcessed(state.iterations() * N);
}
template <size_t N>
void crcBufferZlib(benchmark::State& state) {
    const std::string& b = crcBuffer(N);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(b.c_str()), std::strlen(b.c_str())));
    state.SetBytesProcessed(state.iterations() * N);
}
template <size_t N>
void crcBufferLibdeflate(benchmark::State& state) {
    const std::string& b = crcBuffer(N);
    for (auto _ : state) benchmark::DoNotOptimize(libdeflate_crc32(0, b.c_str(), std::strlen(b.c_str())));
    state.SetBytesProcessed(state.iterations() * N);
}

// ---------------------------------------------------------------------------
// About 1,700 generated records: 12 families of 4 levels, registered into the class tree.

struct GeneratedTree {
    std::deque<std::string> names;
    std::deque<ZrDTI> records;
    std::vector<const ZrDTI*> all;
    std::unordered_map<uint32_t, const ZrDTI*> byId;
    std::unordered_map<std::string, const ZrDTI*> byName;

    GeneratedTree() {
        auto add = [&](ZrDTI* parent, const std::string& name) {
            names.push_back(name);
            records.emplace_back(names.back().c_str(), parent, 16, 0, 0, 0, nullptr);
            ZrDTI* r = &records.back();
            r->registerRecord();
            all.push_back(r);
            byId.emplace(r->getId(), r);
            byName.emplace(names.back(), r);
            return r;
        };
        for (int f = 0; f < 12; ++f) {
            ZrDTI* family = add(nullptr, "cBenchFamily" + std::to_string(f));
            for (int a = 0; a < 5; ++a) {
                ZrDTI* mid = add(family, "cBench" + std::to_string(f) + "Base" + std::to_string(a));
                for (int b = 0; b < 5; ++b) {
                    ZrDTI* leafParent = add(mid, "uBench" + std::to_string(f) + "_" + std::to_string(a) + "Kind" +
                                                     std::to_string(b));
                    for (int c = 0; c < 4; ++c)
                        add(leafParent, "uBench" + std::to_string(f) + "_" + std::to_string(a) + "_" +
                                            std::to_string(b) + "Leaf" + std::to_string(c));
                }
            }
        }
    }
};

GeneratedTree& tree() {
    static GeneratedTree t;
    return t;
}

// Lookups in a fixed random order over all generated records.
const std::vector<const ZrDTI*>& lookupOrder() {
    static const std::vector<const ZrDTI*> order = [] {
        std::vector<const ZrDTI*> o = tree().all;
        std::shuffle(o.begin(), o.end(), std::mt19937(3));
        return o;
    }();
    return order;
}

void dtiByIdOurs(benchmark::State& state) {
    const auto& order = lookupOrder();
    for (auto _ : state)
        for (const ZrDTI* r : order) benchmark::DoNotOptimize(ZrDTI::from(r->getId()));
    state.SetItemsProcessed(state.iterations() * order.size());
}
void dtiByIdMap(benchmark::State& state) {
    const auto& order = lookupOrder();
    const auto& map = tree().byId;
    for (auto _ : state)
        for (const ZrDTI* r : order) benchmark::DoNotOptimize(map.find(r->getId())->second);
    state.SetItemsProcessed(state.iterations() * order.size());
}
void dtiByNameOurs(benchmark::State& state) {
    const auto& order = lookupOrder();
    for (auto _ : state)
        for (const ZrDTI* r : order) benchmark::DoNotOptimize(ZrDTI::findByName(r->getName()));
    state.SetItemsProcessed(state.iterations() * order.size());
}
void dtiByNameMap(benchmark::State& state) {
    const auto& order = lookupOrder();
    const auto& map = tree().byName;
    for (auto _ : state)
        for (const ZrDTI* r : order) benchmark::DoNotOptimize(map.find(r->getName())->second);
    state.SetItemsProcessed(state.iterations() * order.size());
}

} // namespace

BENCHMARK(crcIdsOurs)->Name("crc_ids/ours");
BENCHMARK(crcIdsZlib)->Name("crc_ids/zlib");
BENCHMARK(crcIdsLibdeflate)->Name("crc_ids/libdeflate");
BENCHMARK(crcBufferOurs<64>)->Name("crc_64B/ours");
BENCHMARK(crcBufferZlib<64>)->Name("crc_64B/zlib");
BENCHMARK(crcBufferLibdeflate<64>)->Name("crc_64B/libdeflate");
BENCHMARK(crcBufferOurs<4096>)->Name("crc_4KiB/ours");
BENCHMARK(crcBufferZlib<4096>)->Name("crc_4KiB/zlib");
BENCHMARK(crcBufferLibdeflate<4096>)->Name("crc_4KiB/libdeflate");
BENCHMARK(crcBufferOurs<1 << 20>)->Name("crc_1MiB/ours");
BENCHMARK(crcBufferZlib<1 << 20>)->Name("crc_1MiB/zlib");
BENCHMARK(crcBufferLibdeflate<1 << 20>)->Name("crc_1MiB/libdeflate");
BENCHMARK(dtiByIdOurs)->Name("dti_by_id/ours");
BENCHMARK(dtiByIdMap)->Name("dti_by_id/unordered_map");
BENCHMARK(dtiByNameOurs)->Name("dti_by_name/ours");
BENCHMARK(dtiByNameMap)->Name("dti_by_name/unordered_map");
