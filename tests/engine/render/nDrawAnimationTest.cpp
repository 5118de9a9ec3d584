// Material animation: the checked copy of an animation block, clip lookup, and the
// evaluation of key tracks, oscillators and texture-coordinate transforms through
// a material, with the time step of looping and non-looping clips.

#include "engine/core/ZrCrc32.h"
#include "engine/render/cDraw.h"
#include "engine/render/resource/nDrawAnimation.h"
#include "engine/render/resource/nDrawCBuffer.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/nDrawTexture.h"
#include "tests/engine/render/ZrRecordingDeviceTest.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace animation_test {
namespace {

using nDraw::Animation;
using nDraw::Material;

constexpr uint32_t MAIN = Material::ID_MAIN_CBUFFER;

constexpr uint32_t key(uint32_t offset, uint32_t words = 1, uint32_t rows = 1) {
    return offset << 12 | (words - 1) << 10 | (rows - 1) << 8;
}

uint32_t bits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

/// Track words: id, bits, key (except types 3 and 5), then `body`.
std::vector<uint32_t> track(uint32_t id, uint32_t type, uint32_t mode, uint32_t count, uint32_t k,
                            std::vector<uint32_t> body) {
    std::vector<uint32_t> t = {id, type | mode << 4 | count << 8};
    if (type != 3 && type != 5) t.push_back(k);
    t.insert(t.end(), body.begin(), body.end());
    return t;
}

/// Float keys (time, value) of a type-0 track.
std::vector<uint32_t> floatKeys(std::initializer_list<std::pair<uint32_t, float>> keys) {
    std::vector<uint32_t> w;
    for (auto [t, v] : keys) {
        w.push_back(t);
        w.push_back(bits(v));
    }
    return w;
}

struct TestClip {
    TestClip(uint32_t l, uint32_t f, const char* n, std::vector<std::vector<uint32_t>> t = {},
             std::vector<uint32_t> i = {})
        : length(l), flags(f), name(n), tracks(std::move(t)), ids(std::move(i)) {}
    uint32_t length = 0;
    uint32_t flags = 0; ///< bit 0 loop, bit 1 auto start
    const char* name = "";
    std::vector<std::vector<uint32_t>> tracks; ///< empty: a track without data
    std::vector<uint32_t> ids;
};

/// The block layout of `clips`, every pointer a byte offset from the block's start.
std::vector<uint32_t> buildBlock(const std::vector<TestClip>& clips) {
    std::vector<uint32_t> w = {uint32_t(clips.size())};
    w.resize(1 + clips.size());
    for (size_t c = 0; c < clips.size(); ++c) {
        const TestClip& clip = clips[c];
        w[1 + c] = uint32_t(w.size() * 4);
        const size_t at = w.size();
        w.push_back(clip.length);
        w.push_back(clip.flags | uint32_t(clip.tracks.size()) << 2 | uint32_t(clip.ids.size()) << 18);
        w.push_back(0);
        w.push_back(calcCrc32String(clip.name, 0xFFFFFFFFu));
        const size_t trackAt = w.size();
        w.resize(w.size() + clip.tracks.size());
        w[at + 2] = uint32_t(w.size() * 4);
        w.insert(w.end(), clip.ids.begin(), clip.ids.end());
        for (size_t t = 0; t < clip.tracks.size(); ++t) {
            if (clip.tracks[t].empty()) continue;
            w[trackAt + t] = uint32_t(w.size() * 4);
            w.insert(w.end(), clip.tracks[t].begin(), clip.tracks[t].end());
        }
    }
    return w;
}

class AnimationTest : public ZrRecordingDeviceTest {
protected:
    void SetUp() override {
        ZrRecordingDeviceTest::SetUp();
        mpRender = std::make_unique<sRender>();
        mpShaders = std::make_unique<sShader2>();
        mpShaders->setParamTables(2048);
        mpShaders->mParamDesc[MAIN & 0xFFF] = {16, nullptr};
        mDraw.begin(mTags, 64);
        float data[16] = {};
        const Material::Parameter entry{(MAIN & 0xFFF) << 20 | 1, 0, 0};
        mpMaterial = new Material();
        mpMaterial->setParameters(&entry, 1, data, sizeof data, true);
    }
    void TearDown() override {
        mpRender->mFrameStamp = 1000;
        if (mpMaterial) mpMaterial->release();
        if (mpAnimation) mpAnimation->release();
        mpShaders.reset();
        mpRender.reset();
        ZrRecordingDeviceTest::TearDown();
    }

    /// Plays clip 0 of `clips` in slot 0 of the material.
    void play(const std::vector<TestClip>& clips) {
        const std::vector<uint32_t> block = buildBlock(clips);
        if (mpAnimation) mpAnimation->release();
        mpAnimation = new Animation(block.data(), uint32_t(block.size() * 4), nullptr, 0);
        ASSERT_TRUE(mpAnimation->isValid());
        mpMaterial->setAnimation(mpAnimation);
        mpMaterial->setAnimationSlot(0, 0);
    }
    /// Evaluates at time `t` (no step) and returns word `w` of the main buffer as a float.
    float at(float t, uint32_t w = 0) {
        mpMaterial->mSlots[0].mTime = t;
        mpMaterial->update(0);
        return mainWord(w);
    }
    float mainWord(uint32_t w) const { return reinterpret_cast<const float*>(mpMaterial->getCBuffer(MAIN))[w]; }

    std::unique_ptr<sRender> mpRender;
    std::unique_ptr<sShader2> mpShaders;
    cDraw mDraw;
    nDraw::Tag mTags[64];
    Material* mpMaterial = nullptr;
    Animation* mpAnimation = nullptr;
};

TEST_F(AnimationTest, LinearKeysInterpolateAndHoldTheLastKey) {
    play({{100, 0, "a", {track(MAIN, 0, 1, 2, key(0), floatKeys({{0, 0.0f}, {10, 1.0f}}))}}});
    EXPECT_FLOAT_EQ(at(5), 0.5f);
    EXPECT_FLOAT_EQ(at(10), 1.0f);
    EXPECT_FLOAT_EQ(at(15), 1.0f);
    EXPECT_FLOAT_EQ(at(2.5f), 0.25f);
}

TEST_F(AnimationTest, LoopingLinearModeRunsFromTheLastKeyToTheFirstOneClipLater) {
    play({{20, 1, "a", {track(MAIN, 0, 3, 2, key(0), floatKeys({{0, 0.0f}, {10, 1.0f}}))}}});
    EXPECT_FLOAT_EQ(at(15), 0.5f);
    EXPECT_FLOAT_EQ(at(5), 0.5f);
}

TEST_F(AnimationTest, StepModeAndWordTracksTakeKeyA) {
    play({{100,
           0,
           "a",
           {track(MAIN, 0, 0, 2, key(0), floatKeys({{0, 3.0f}, {10, 7.0f}})),
            track(MAIN, 2, 1, 2, key(1), {0, 11, 10, 22})}}});
    EXPECT_FLOAT_EQ(at(9.9f), 3.0f);
    EXPECT_EQ(mpMaterial->getCBuffer(MAIN)[1], 11u);
    EXPECT_FLOAT_EQ(at(10), 7.0f);
    EXPECT_EQ(mpMaterial->getCBuffer(MAIN)[1], 22u);
}

TEST_F(AnimationTest, CubicKeysPassThroughTheirValuesAndStayFinite) {
    play({{40,
           1,
           "a",
           {track(MAIN, 0, 4, 3, key(0), floatKeys({{0, 0.0f}, {10, 1.0f}, {20, 0.0f}}))}}});
    EXPECT_FLOAT_EQ(at(0), 0.0f);
    EXPECT_FLOAT_EQ(at(10), 1.0f);
    EXPECT_FLOAT_EQ(at(20), 0.0f);
    for (float t : {3.0f, 15.0f, 25.0f, 39.0f}) EXPECT_TRUE(std::isfinite(at(t))) << t;
    // Two keys without neighbours: the tangents are the chord, a straight line.
    play({{40, 0, "b", {track(MAIN, 0, 2, 2, key(0), floatKeys({{0, 0.0f}, {10, 1.0f}}))}}});
    EXPECT_FLOAT_EQ(at(5), 0.5f);
}

TEST_F(AnimationTest, AnOscillatorFollowsItsPhaseAndShape) {
    // Header: period 60 frames (bits 8-31), phase mode 0, shape 1; from 0 to 1.
    const std::vector<uint32_t> comp = {60u << 8 | 0 << 4 | 1, bits(0), bits(1), bits(1)};
    std::vector<uint32_t> body = comp;
    body.resize(20, 0);
    play({{120, 0, "a", {track(MAIN, 4, 0, 1, key(2), body)}}});
    EXPECT_FLOAT_EQ(at(15, 2), 0.25f);
    EXPECT_FLOAT_EQ(at(60, 2), 0.0f);
    EXPECT_FLOAT_EQ(at(75, 2), 0.25f);
}

TEST_F(AnimationTest, OscillatorPhaseModesAndRowOutput) {
    const struct {
        uint32_t phase;
        float t;
        float expected;
    } cases[] = {{2, 15, 0.75f}, {1, 15, 0.5f}, {1, 30, 1.0f}, {1, 45, 0.5f}};
    for (const auto& c : cases) {
        std::vector<uint32_t> body = {60u << 8 | c.phase << 4 | 1, bits(0), bits(1), bits(1)};
        body.resize(20, 0);
        play({{120, 0, "a", {track(MAIN, 4, 0, 1, key(0), body)}}});
        EXPECT_FLOAT_EQ(at(c.t), c.expected) << c.phase << " " << c.t;
    }
    // Four components written as rows: (c2, 0, 0, c0) and (0, c3, 0, c1); shape 0 gives start.
    std::vector<uint32_t> body;
    for (float start : {1.0f, 2.0f, 3.0f, 4.0f}) {
        std::vector<uint32_t> comp = {60u << 8, bits(start), bits(9), bits(1)};
        comp.resize(20, 0);
        body.insert(body.end(), comp.begin(), comp.end());
    }
    play({{120, 0, "a", {track(MAIN, 4, 0, 4, key(4, 4, 2), body)}}});
    at(0);
    const float want[8] = {3, 0, 0, 1, 0, 4, 0, 2};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(mainWord(4 + i), want[i]) << i;
}

TEST_F(AnimationTest, TheTimeStepLoopsOrStopsAtTheClipLength) {
    play({{30, 1, "a", {}}});
    mpMaterial->mSlots[0].mTime = 29;
    mpMaterial->update(3);
    EXPECT_FLOAT_EQ(mpMaterial->mSlots[0].mTime, 2.0f);
    mpMaterial->mAnimationSpeed = -1;
    mpMaterial->update(3);
    EXPECT_FLOAT_EQ(mpMaterial->mSlots[0].mTime, 29.0f);

    play({{30, 0, "b", {}}});
    mpMaterial->mAnimationSpeed = 1;
    mpMaterial->mSlots[0].mTime = 29;
    mpMaterial->update(3);
    EXPECT_FLOAT_EQ(mpMaterial->mSlots[0].mTime, 30.0f);
    mpMaterial->mAnimationSpeed = -1;
    mpMaterial->update(40);
    EXPECT_FLOAT_EQ(mpMaterial->mSlots[0].mTime, 0.0f);
}

TEST_F(AnimationTest, AQuarterTurnMapsTextureCoordinatesAboutCentreOrOffset) {
    const float quarter = 3.14159265f / 2;
    const struct {
        uint32_t type;
        float ou, ov, r;
        float rows[8];
    } cases[] = {
        {6, 0, 0, 0, {1, 0, 0, 0, 0, 1, 0, 0}},
        {7, 0.5f, 0.5f, 0, {1, 0, 0, 0.5f, 0, 1, 0, 0.5f}},
        {6, 0, 0, quarter, {}},
        {7, 0.5f, 0.5f, quarter, {}},
    };
    for (const auto& c : cases) {
        const std::vector<uint32_t> keyWords = {0, bits(c.ou), bits(c.ov), bits(1), bits(1), bits(c.r)};
        play({{10, 0, "a", {track(MAIN, c.type, 0, 1, key(0, 4, 2), keyWords)}}});
        at(0);
        if (c.r == 0) {
            for (uint32_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(mainWord(i), c.rows[i]) << c.type << " " << i;
            continue;
        }
        // (1, 0.5) goes to (0.5, 1).
        const float u = mainWord(0) * 1 + mainWord(1) * 0.5f + mainWord(3);
        const float v = mainWord(4) * 1 + mainWord(5) * 0.5f + mainWord(7);
        EXPECT_NEAR(u, 0.5f, 1e-6) << c.type;
        EXPECT_NEAR(v, 1.0f, 1e-6) << c.type;
    }
}

TEST_F(AnimationTest, ATransformKeyNamingFourRowsWritesTheTwoRowsItHas) {
    const std::vector<uint32_t> keyWords = {0, bits(0.25f), bits(0.5f), bits(2), bits(3), bits(0)};
    play({{10, 0, "a", {track(MAIN, 6, 0, 1, key(0, 4, 4), keyWords)}}});
    float* main = reinterpret_cast<float*>(mpMaterial->getCBuffer(MAIN));
    for (uint32_t i = 8; i < 16; ++i) main[i] = 7.0f;
    at(0);
    const float want[8] = {2, 0, 0, 0.25f, 0, 3, 0, 0.5f};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(mainWord(i), want[i]) << i;
    for (uint32_t i = 8; i < 16; ++i) EXPECT_FLOAT_EQ(mainWord(i), 7.0f) << i;
}

TEST_F(AnimationTest, TheLaterSlotWinsAndAutoStartClipsFillTheSlots) {
    play({{10, 2, "first", {track(MAIN, 0, 0, 1, key(0), floatKeys({{0, 1.0f}}))}},
          {10, 0, "manual", {}},
          {10, 2, "second", {track(MAIN, 0, 0, 1, key(0), floatKeys({{0, 2.0f}}))}}});
    mpMaterial->resetAnimationSlots();
    EXPECT_EQ(mpMaterial->getAnimationSlot(0).mClip, 0);
    EXPECT_EQ(mpMaterial->getAnimationSlot(1).mClip, 2);
    EXPECT_EQ(mpMaterial->getAnimationSlot(2).mClip, -1);
    mpMaterial->update(1);
    EXPECT_FLOAT_EQ(mainWord(0), 2.0f);
    EXPECT_EQ(mpAnimation->findClip("manual"), 1);
    EXPECT_EQ(mpAnimation->findClip("none"), -1);
}

TEST_F(AnimationTest, TextureKeysHoldReferencesAndSwapTheMaterialsTexture) {
    auto* a = new nDraw::Texture();
    auto* b = new nDraw::Texture();
    nDraw::Texture* table[2] = {a, b};
    const Material::Parameter entries[2] = {{(MAIN & 0xFFF) << 20 | 1, 0, 0},
                                            {(Material::ID_BASE_TEXTURE & 0xFFF) << 20 | 3, 0, 0}};
    float data[16] = {};
    mpMaterial->setParameters(entries, 2, data, sizeof data, true);
    const std::vector<uint32_t> block =
        buildBlock({{20, 0, "a", {track(Material::ID_BASE_TEXTURE, 3, 1, 2, 0, {0, 1, 10, 0})}}});
    mpAnimation = new Animation(block.data(), uint32_t(block.size() * 4), table, 2);
    ASSERT_TRUE(mpAnimation->isValid());
    EXPECT_EQ(a->getRefCount(), 2);
    mpMaterial->setAnimation(mpAnimation);
    mpMaterial->setAnimationSlot(0, 0);
    at(5);
    EXPECT_EQ(mpMaterial->getBaseTexture(), b);
    at(12);
    EXPECT_EQ(mpMaterial->getBaseTexture(), a);
    mpMaterial->release();
    mpMaterial = nullptr;
    mpAnimation->release();
    mpAnimation = nullptr;
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 1);
    a->release();
    b->release();
}

TEST_F(AnimationTest, MalformedBlocksAreRefusedWithAReason) {
    const std::vector<uint32_t> good =
        buildBlock({{20, 0, "a", {track(MAIN, 1, 1, 2, key(0, 4), {0, 1, 2, 3, 4, 10, 5, 6, 7, 8}), {}}, {MAIN}}});
    EXPECT_EQ(Animation::getBlockSize(good.data(), uint32_t(good.size() * 4)), 4 + 4 + 16 + 4 * 3 + 12 + 40u);
    struct Case {
        const char* what;
        std::vector<uint32_t> block;
        uint32_t size;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", good, uint32_t(good.size() * 4 - 4)});
    cases.push_back({"empty", good, 2});
    auto patched = [&](size_t word, uint32_t value) {
        std::vector<uint32_t> b = good;
        b[word] = value;
        return b;
    };
    cases.push_back({"clip count", patched(0, 0x40000000), uint32_t(good.size() * 4)});
    cases.push_back({"clip offset", patched(1, 0xFFFFFFF0), uint32_t(good.size() * 4)});
    cases.push_back({"misaligned clip", patched(1, 9), uint32_t(good.size() * 4)});
    cases.push_back({"track count", patched(3, 0xFFFF << 2), uint32_t(good.size() * 4)});
    cases.push_back({"id list", patched(4, 0x7FFFFFF0), uint32_t(good.size() * 4)});
    cases.push_back({"track offset", patched(6, 0x1000), uint32_t(good.size() * 4)});
    cases.push_back({"key count", patched(10, 1 | 1 << 4 | 0xFFFFFF << 8), uint32_t(good.size() * 4)});
    for (const Case& c : cases) {
        ZrLogCapture log;
        Animation* a = new Animation(c.block.data(), c.size, nullptr, 0);
        EXPECT_FALSE(a->isValid()) << c.what;
        EXPECT_EQ(a->getClipNum(), 0u) << c.what;
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u) << c.what;
        EXPECT_EQ(Animation::getBlockSize(c.block.data(), c.size), 0u) << c.what;
        a->release();
    }
    // Clips sharing one large track by offset: the copy would outgrow the limit.
    {
        std::vector<uint32_t> shared = {24};
        for (uint32_t c = 0; c < 24; ++c) shared.push_back(0);
        const uint32_t clipAt = uint32_t(shared.size() * 4);
        for (uint32_t c = 0; c < 24; ++c) shared[1 + c] = clipAt;
        shared.insert(shared.end(), {10, 1u << 2, 0, 0, clipAt + 20});
        const uint32_t keys = 100000;
        shared.insert(shared.end(), {MAIN, 0 | 1 << 4 | keys << 8, key(0)});
        shared.resize(shared.size() + 2 * keys, 0);
        ZrLogCapture log;
        Animation* a = new Animation(shared.data(), uint32_t(shared.size() * 4), nullptr, 0);
        EXPECT_FALSE(a->isValid());
        EXPECT_EQ(Animation::getBlockSize(shared.data(), uint32_t(shared.size() * 4)), 0u);
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
        a->release();
    }
    // A texture index outside the table given.
    auto* tex = new nDraw::Texture();
    const std::vector<uint32_t> textured = buildBlock({{20, 0, "a", {track(1, 3, 0, 2, 0, {0, 0, 5, 1})}}});
    Animation* a = new Animation(textured.data(), uint32_t(textured.size() * 4), &tex, 1);
    EXPECT_FALSE(a->isValid());
    EXPECT_EQ(tex->getRefCount(), 1); // the reference of key 0 was given back
    a->release();
    tex->release();
}

TEST_F(AnimationTest, AnimatedBuffersAreUploadedOrDoubleBuffered) {
    play({{20, 2, "a", {track(MAIN, 0, 1, 2, key(0), floatKeys({{0, 0.0f}, {10, 1.0f}}))}, {MAIN}}});
    ASSERT_TRUE(mpMaterial->hasAnimatedCBuffers());
    EXPECT_EQ(mpMaterial->getAnimationSlot(0).mClip, 0);
    mpMaterial->update(5);
    mpMaterial->update(0);
    ASSERT_FLOAT_EQ(mainWord(0), 0.5f);

    // Upload: the slot points at a copy in command memory, not the material's data.
    mDraw.resetState();
    ASSERT_EQ(mpMaterial->begin(mDraw, 12), 1u);
    const auto* bound = reinterpret_cast<const float*>(mDraw.getParam(MAIN & 0xFFF)->mValue & ~uintptr_t(15));
    ASSERT_NE(bound, nullptr);
    EXPECT_NE(reinterpret_cast<const void*>(bound), mpMaterial->getCBuffer(MAIN));
    EXPECT_FLOAT_EQ(bound[0], 0.5f);

    // Double-buffered: the copy of the frame's parity.
    mpMaterial->mUpload = 0;
    mpMaterial->storeAnimatedCBuffers();
    mDraw.resetState();
    ASSERT_EQ(mpMaterial->begin(mDraw, 12), 1u);
    nDraw::CBuffer* set = mpMaterial->mpCBufferSystem->getAnimated();
    ASSERT_NE(set, nullptr);
    const uint32_t* copy = set->getCopy(nDraw::CBuffer::getParity(), 0);
    EXPECT_EQ(mDraw.getParam(MAIN & 0xFFF)->mValue & ~uintptr_t(15), reinterpret_cast<uintptr_t>(copy));
    float first;
    std::memcpy(&first, copy, 4);
    EXPECT_FLOAT_EQ(first, 0.5f);
}

} // namespace
} // namespace animation_test
