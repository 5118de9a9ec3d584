// Pose evaluation and blending: 100 animated models of 60 joints, each playing four motion
// layers (the first sets, the other three blend at weight 0.5), evaluated at a frame that
// moves on every pass as a game would step them. Every joint has a rotation track of one
// float quaternion per frame and a translation track of float keys every four frames.
//
//   motion_pose/ours         uModel::evaluatePoseSimple over the models' layers (key walk
//                            from the slots' cursors, nlerp blends)
//   motion_pose/glm_nlerp    the same keys held as glm::quat and glm::vec3 arrays, sampled
//                            by frame index and blended with glm::mix and normalize
//   motion_pose/glm_slerp    as above with glm::slerp for the key samples and the blends
//
// The glm anchors index their keys directly (the frame picks the key, no walk) and read no
// motion file: they are the floor of what a plain array layout costs.
#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "tools/model_builder/cModelFixture.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/compatibility.hpp>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kMotionBenchModels = 100;
constexpr uint32_t kMotionBenchLayers = 4;
constexpr uint32_t kMotionBenchJoints = 60;
constexpr uint32_t kMotionBenchFrames = 64;
constexpr uint32_t kMotionBenchTransStep = 4;

void benchPutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Key values of motion m, joint j, frame f (rotation) and key k (translation).
glm::quat benchRotation(uint32_t m, uint32_t j, uint32_t f) {
    const float a = 0.02f * static_cast<float>(f) + 0.1f * static_cast<float>(m + j);
    const glm::vec3 axis = glm::normalize(glm::vec3(std::sin(0.3f * j), 1.0f, std::cos(0.7f * m)));
    return glm::angleAxis(a, axis);
}
glm::vec3 benchTranslation(uint32_t m, uint32_t j, uint32_t k) {
    return {0.01f * static_cast<float>(k + m), 0.5f + 0.001f * static_cast<float>(j),
            0.02f * static_cast<float>(k)};
}

struct MotionBenchScene {
    rModel mModel;
    rMotionList mBank;
    std::vector<std::unique_ptr<uModel>> mUnits;
    // The same keys for the anchors: [motion][joint][frame] and [motion][joint][key].
    std::vector<glm::quat> mRot;
    std::vector<glm::vec3> mTrans;

    MotionBenchScene() {
        std::vector<uint8_t> mod =
            rModel::write(cModelFixture::makeCapsule(kMotionBenchJoints, 4, 1, 1.0f));
        mModel.setPath("bench\\model");
        ZrMemoryStream ms(mod.data(), static_cast<uint32_t>(mod.size()), ZrMemoryStream::MODE_READ);
        if (!mModel.load(&ms) || !mModel.bindMaterials(nullptr))
            std::abort();

        rMotionList::Image image;
        const uint32_t transKeys = kMotionBenchFrames / kMotionBenchTransStep + 1;
        for (uint32_t m = 0; m < kMotionBenchLayers; ++m) {
            rMotionList::Image::Entry e;
            e.mFrameNum = kMotionBenchFrames + 1;
            e.mLoopFrame = 0;
            for (uint32_t j = 0; j < kMotionBenchJoints; ++j) {
                rMotionList::Image::Track r;
                r.mEncoding = 9;
                r.mChannel = MotionTrack::CHANNEL_ROTATION;
                r.mJointNo = static_cast<uint8_t>(j);
                for (uint32_t f = 0; f <= kMotionBenchFrames; ++f) {
                    const glm::quat q = benchRotation(m, j, f);
                    benchPutFloat(r.mKeys, q.x);
                    benchPutFloat(r.mKeys, q.y);
                    benchPutFloat(r.mKeys, q.z);
                    benchPutFloat(r.mKeys, q.w);
                    mRot.push_back(q);
                }
                e.mTrack.push_back(r);
                rMotionList::Image::Track t;
                t.mEncoding = 3;
                t.mChannel = MotionTrack::CHANNEL_TRANSLATION;
                t.mJointNo = static_cast<uint8_t>(j);
                for (uint32_t k = 0; k < transKeys; ++k) {
                    const glm::vec3 v = benchTranslation(m, j, k);
                    benchPutFloat(t.mKeys, v.x);
                    benchPutFloat(t.mKeys, v.y);
                    benchPutFloat(t.mKeys, v.z);
                    const uint32_t frames = k + 1 < transKeys ? kMotionBenchTransStep : 0;
                    for (int b = 0; b < 4; ++b)
                        t.mKeys.push_back(static_cast<uint8_t>(frames >> (8 * b)));
                    mTrans.push_back(v);
                }
                e.mTrack.push_back(t);
            }
            image.mMotion.push_back(e);
        }
        std::vector<uint8_t> lmt = rMotionList::write(image);
        mBank.setPath("bench\\motion");
        ZrMemoryStream ls(lmt.data(), static_cast<uint32_t>(lmt.size()), ZrMemoryStream::MODE_READ);
        if (!mBank.load(&ls))
            std::abort();

        for (uint32_t i = 0; i < kMotionBenchModels; ++i) {
            auto unit = std::make_unique<uModel>();
            unit->setModel(&mModel);
            unit->setMotionList(0, &mBank);
            for (uint32_t l = 0; l < kMotionBenchLayers; ++l) {
                (void)unit->setMotion(l, l, 0.0f, static_cast<float>(i % kMotionBenchFrames), 1.0f, 0);
                unit->mMotion[l].mBlend = l == 0 ? 1.0f : 0.5f;
            }
            unit->updateMotion(); // binds the layers
            mUnits.push_back(std::move(unit));
        }
    }
    ~MotionBenchScene() {
        for (auto& u : mUnits)
            u->setMotionList(0, nullptr);
    }
};

MotionBenchScene& motionBenchScene() {
    static MotionBenchScene scene;
    return scene;
}

// The frame model i shows on pass n: each model its own phase, a quarter frame a pass.
float motionBenchFrame(uint32_t i, uint64_t n) {
    const float f = static_cast<float>(i % kMotionBenchFrames) + 0.25f * static_cast<float>(n);
    return std::fmod(f, static_cast<float>(kMotionBenchFrames));
}

void motionPoseOurs(benchmark::State& state) {
    MotionBenchScene& scene = motionBenchScene();
    uint64_t pass = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kMotionBenchModels; ++i) {
            uModel& u = *scene.mUnits[i];
            const float f = motionBenchFrame(i, pass);
            for (uint32_t l = 0; l < kMotionBenchLayers; ++l)
                u.mMotion[l].mEvalStart = f;
            u.evaluatePoseSimple();
        }
        benchmark::DoNotOptimize(scene.mUnits[0]->mpJoint[kMotionBenchJoints - 1].mQuat);
        ++pass;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMotionBenchModels * kMotionBenchLayers *
                            kMotionBenchJoints);
}

struct GlmJoint {
    glm::quat mQuat;
    glm::vec3 mTrans;
};

template <bool SLERP>
void motionPoseGlm(benchmark::State& state) {
    MotionBenchScene& scene = motionBenchScene();
    std::vector<GlmJoint> joints(size_t{kMotionBenchModels} * kMotionBenchJoints);
    const uint32_t transKeys = kMotionBenchFrames / kMotionBenchTransStep + 1;
    uint64_t pass = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kMotionBenchModels; ++i) {
            const float f = motionBenchFrame(i, pass);
            const uint32_t f0 = static_cast<uint32_t>(f);
            const float ft = f - static_cast<float>(f0);
            const uint32_t k0 = f0 / kMotionBenchTransStep;
            const float kt = (f - static_cast<float>(k0 * kMotionBenchTransStep)) /
                             static_cast<float>(kMotionBenchTransStep);
            GlmJoint* out = &joints[size_t{i} * kMotionBenchJoints];
            for (uint32_t l = 0; l < kMotionBenchLayers; ++l) {
                const glm::quat* rot = &scene.mRot[size_t{l} * kMotionBenchJoints * (kMotionBenchFrames + 1)];
                const glm::vec3* trans = &scene.mTrans[size_t{l} * kMotionBenchJoints * transKeys];
                for (uint32_t j = 0; j < kMotionBenchJoints; ++j) {
                    const glm::quat& a = rot[j * (kMotionBenchFrames + 1) + f0];
                    const glm::quat& b = rot[j * (kMotionBenchFrames + 1) + f0 + 1];
                    const glm::quat q =
                        SLERP ? glm::slerp(a, b, ft)
                              : glm::normalize(glm::dot(a, b) < 0.0f ? glm::lerp(a, -b, ft)
                                                                     : glm::lerp(a, b, ft));
                    const glm::vec3 t = glm::mix(trans[j * transKeys + k0], trans[j * transKeys + k0 + 1], kt);
                    if (l == 0) {
                        out[j] = {q, t};
                        continue;
                    }
                    const glm::quat& c = out[j].mQuat;
                    out[j].mQuat = SLERP ? glm::slerp(c, q, 0.5f)
                                         : glm::normalize(glm::dot(c, q) < 0.0f ? glm::lerp(c, -q, 0.5f)
                                                                                : glm::lerp(c, q, 0.5f));
                    out[j].mTrans = glm::mix(out[j].mTrans, t, 0.5f);
                }
            }
        }
        benchmark::DoNotOptimize(joints.back());
        ++pass;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMotionBenchModels * kMotionBenchLayers *
                            kMotionBenchJoints);
}

} // namespace

BENCHMARK(motionPoseOurs)->Name("motion_pose/ours")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(motionPoseGlm<false>)->Name("motion_pose/glm_nlerp")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(motionPoseGlm<true>)->Name("motion_pose/glm_slerp")->Unit(benchmark::kMicrosecond)->UseRealTime();
