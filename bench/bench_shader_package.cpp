// Shader selection: 4,096 distinct shader keys (one pixel-program option taking
// 4,096 values) held in a shader package. `getShader` computes the pass's key
// under the draw's table and finds its compiled shader by low word in the
// package ("shader_get/ours_get_shader"); the package search by whole key alone
// ("shader_find/ours_package"), against a std::unordered_map of the same 64-bit
// keys ("shader_find/unordered_map"). The keys are visited in a seeded random
// order; every lookup must hit.
#include "engine/render/sShader2.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kShaderBenchKeys = 4096;

struct ShaderBenchSet {
    ZrGpuRecordingDevice mDevice;
    rShader2 mDb;
    std::unique_ptr<sShader2> mShaders;
    rShaderPackage mPackage;
    std::vector<ShaderEntry> mEntries{kShaderBenchKeys};
    std::vector<sShader2::Param> mTable;
    std::vector<uint32_t> mOrder;      ///< option values in visiting order
    std::vector<uint64_t> mKeys;       ///< the key of each option value
    std::vector<const ShaderEntry*> mFound; ///< the package's entry of each key
    std::unordered_map<uint64_t, const ShaderEntry*> mMap;
    uint32_t mTechnique = 0, mOption = 0;
    uint32_t mLayouts[4] = {};

    ShaderBenchSet() {
        ZrGpuDevice::setCurrent(&mDevice);
        mOption = mDb.addObject("pBenchOption", rShader2::KIND_PARAMETER);
        const uint32_t vs = mDb.addObject("VSBench", rShader2::KIND_FUNCTION);
        const uint32_t ps = mDb.addObject("PSBench", rShader2::KIND_FUNCTION);
        mDb.getObject(ps)->mOtherDep = {static_cast<uint16_t>(mOption)};
        mTechnique = mDb.addObject("TBench", rShader2::KIND_TECHNIQUE);
        mShaders = std::make_unique<sShader2>();
        mShaders->bindObjects(&mDb);
        rShader2::Pass pass;
        pass.mProgram[0] = mShaders->getObjectId(vs);
        pass.mProgram[1] = mShaders->getObjectId(ps);
        mDb.getObject(mTechnique)->mPass = {pass};
        mTable.assign(mShaders->getParamDefault(), mShaders->getParamDefault() + mShaders->getParamNum());
        for (uint32_t i = 0; i < kShaderBenchKeys; ++i) {
            mTable[mOption].mKey = i + 1;
            uint32_t high = 0;
            const uint32_t low = mShaders->calcShaderKey(pass.mProgram, mTable.data(), mLayouts, 0x13, &high);
            if (!mPackage.addShader(low, high, mEntries[i])) std::abort();
            mKeys.push_back((uint64_t(high) << 32) | low);
            mFound.push_back(mPackage.findShader64(low, high));
            mMap.emplace(mKeys.back(), mFound.back());
            mOrder.push_back(i);
        }
        std::shuffle(mOrder.begin(), mOrder.end(), std::mt19937(1));
        mShaders->setPackage(sShader2::PACKAGE_ROOT, &mPackage);
    }
    ~ShaderBenchSet() {
        mShaders.reset();
        ZrGpuDevice::setCurrent(nullptr);
    }
};

ShaderBenchSet& shaderBenchSet() {
    static ShaderBenchSet set;
    return set;
}

void shaderBenchGet(benchmark::State& state) {
    ShaderBenchSet& s = shaderBenchSet();
    const uint32_t technique = s.mShaders->getObjectId(s.mTechnique);
    for (auto _ : state) {
        for (uint32_t i : s.mOrder) {
            s.mTable[s.mOption].mKey = i + 1;
            const ShaderEntry* e = s.mShaders->getShader(technique, 0, s.mTable.data(), s.mLayouts, 0x13, 0);
            if (e != s.mFound[i]) state.SkipWithError("a miss");
            benchmark::DoNotOptimize(e);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kShaderBenchKeys);
}

void shaderBenchPackage(benchmark::State& state) {
    ShaderBenchSet& s = shaderBenchSet();
    for (auto _ : state) {
        for (uint32_t i : s.mOrder) {
            const uint64_t k = s.mKeys[i];
            const ShaderEntry* e = s.mPackage.findShader64(uint32_t(k), uint32_t(k >> 32));
            if (e != s.mFound[i]) state.SkipWithError("a miss");
            benchmark::DoNotOptimize(e);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kShaderBenchKeys);
}

void shaderBenchMap(benchmark::State& state) {
    ShaderBenchSet& s = shaderBenchSet();
    for (auto _ : state) {
        for (uint32_t i : s.mOrder) {
            const auto it = s.mMap.find(s.mKeys[i]);
            if (it == s.mMap.end()) state.SkipWithError("a miss");
            benchmark::DoNotOptimize(it->second);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kShaderBenchKeys);
}

} // namespace

BENCHMARK(shaderBenchGet)->Name("shader_get/ours_get_shader")->Unit(benchmark::kMicrosecond);
BENCHMARK(shaderBenchPackage)->Name("shader_find/ours_package")->Unit(benchmark::kMicrosecond);
BENCHMARK(shaderBenchMap)->Name("shader_find/unordered_map")->Unit(benchmark::kMicrosecond);
