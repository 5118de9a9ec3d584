// Light selection per drawable: a scene of 16, 128 or 1,024 local lights
// (seeded positions in a 200-unit cube, radii 2 to 12, four priorities, four
// light groups) and 1,024 drawables (seeded bounding spheres of radius 0.5 to
// 4). Each iteration picks the at most eight lights of every drawable: through
// the scene's light tree ("light_select_N/ours_tree") and through the walk over
// every light of the scene ("light_select_N/brute_walk"), which is what the
// scene does with its tree switched off. Both roads must pick the same lights;
// the program checks that before timing.
#include "engine/app/cUnit.h"
#include "engine/app/sUnit.h"
#include "engine/render/light/uLight.h"
#include "engine/render/scene/sScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kSceneBenchDrawables = 1024;

struct SceneBenchSet {
    std::unique_ptr<sScene> mScene;
    std::unique_ptr<sUnit> mUnits;
    std::vector<ZrSphere> mDrawables;
    std::vector<uint32_t> mMasks;

    explicit SceneBenchSet(uint32_t lightNum) {
        mScene = std::make_unique<sScene>();
        mUnits = std::make_unique<sUnit>(4, 16);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-100.0f, 100.0f);
        std::uniform_real_distribution<float> radius(2.0f, 12.0f);
        std::uniform_int_distribution<uint32_t> small(0, 3);
        for (uint32_t i = 0; i < lightNum; ++i) {
            auto* l = new uLight();
            mUnits->addUnit(0, l, 0);
            l->setState(cUnit::STATE_ACTIVE);
            l->mLightFlag = uLight::FLAG_LOCAL;
            l->setPriority(small(rng) * 40);
            l->mTechnique = 0x4A0FB545;
            const float r = radius(rng);
            const ZrVector3 c(pos(rng), pos(rng), pos(rng));
            l->mBoundingSphere = ZrSphere(c, r);
            l->mBoundingBox.minpos = ZrVector3(c.x - r, c.y - r, c.z - r);
            l->mBoundingBox.maxpos = ZrVector3(c.x + r, c.y + r, c.z + r);
            l->mLightGroup = 1u << small(rng);
        }
        mScene->move();
        std::uniform_real_distribution<float> size(0.5f, 4.0f);
        for (uint32_t i = 0; i < kSceneBenchDrawables; ++i) {
            mDrawables.emplace_back(ZrVector3(pos(rng), pos(rng), pos(rng)), size(rng));
            mMasks.push_back(small(rng) == 0 ? 0xFFFFFFFFu : (1u << small(rng)) | (1u << small(rng)));
        }
    }

    /// Lights picked for every drawable, summed (so nothing is optimised away).
    uint32_t selectAll(bool tree) {
        mScene->mUseBVH = tree;
        uint32_t total = 0;
        uLight* list[sScene::LIGHT_SLOT_NUM + 1];
        for (uint32_t i = 0; i < kSceneBenchDrawables; ++i) {
            total += mScene->collectLights(list, 0, mMasks[i], sScene::LIGHT_SLOT_NUM, mDrawables[i]);
        }
        return total;
    }

    /// Both roads pick the same lights for every drawable.
    bool agree() {
        uLight* a[sScene::LIGHT_SLOT_NUM + 1];
        uLight* b[sScene::LIGHT_SLOT_NUM + 1];
        for (uint32_t i = 0; i < kSceneBenchDrawables; ++i) {
            mScene->mUseBVH = true;
            const uint32_t n1 = mScene->collectLights(a, 0, mMasks[i], sScene::LIGHT_SLOT_NUM, mDrawables[i]);
            mScene->mUseBVH = false;
            const uint32_t n2 = mScene->collectLights(b, 0, mMasks[i], sScene::LIGHT_SLOT_NUM, mDrawables[i]);
            if (n1 != n2 || std::memcmp(a, b, n1 * sizeof(uLight*)) != 0) return false;
        }
        return true;
    }
};

SceneBenchSet& sceneBenchSet(uint32_t lightNum) {
    static std::unique_ptr<SceneBenchSet> sets[3];
    const uint32_t slot = lightNum <= 16 ? 0 : lightNum <= 128 ? 1 : 2;
    if (!sets[slot]) {
        sets[slot] = std::make_unique<SceneBenchSet>(lightNum);
        if (!sets[slot]->agree()) {
            std::fprintf(stderr, "bench_scene: the tree and the walk picked different lights (%u lights)\n", lightNum);
            std::exit(1);
        }
    }
    return *sets[slot];
}

void lightSelect(benchmark::State& state, bool tree) {
    SceneBenchSet& set = sceneBenchSet(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(set.selectAll(tree));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSceneBenchDrawables);
}

void lightSelectTree(benchmark::State& state) { lightSelect(state, true); }
void lightSelectWalk(benchmark::State& state) { lightSelect(state, false); }

} // namespace

BENCHMARK(lightSelectTree)->Name("light_select_16/ours_tree")->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(lightSelectWalk)->Name("light_select_16/brute_walk")->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(lightSelectTree)->Name("light_select_128/ours_tree")->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(lightSelectWalk)->Name("light_select_128/brute_walk")->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(lightSelectTree)->Name("light_select_1024/ours_tree")->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(lightSelectWalk)->Name("light_select_1024/brute_walk")->Arg(1024)->Unit(benchmark::kMicrosecond);
