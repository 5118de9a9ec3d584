// The scene's joint-matrix blocks and textures, its generated system textures
// and the scene-wide parameters.

#include "tests/engine/render/ZrSceneTestFrame.h"

#include "engine/app/sCamera.h"

#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/shader/nDrawTexture.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using sSceneJointTest = ZrSceneTest;

uint32_t jointRow(uint32_t h) { return h & 0xFFF; }
uint32_t jointFirst(uint32_t h) { return (h >> 12) & 0xFFF; }
uint32_t jointCount(uint32_t h) { return h >> 24; }

TEST_F(sSceneJointTest, RunsTakeEightJointsABlockAndTheFirstPlaceInRowOrder) {
    struct Case {
        uint32_t joints, blocks;
    };
    for (const Case& c : {Case{8, 1}, Case{9, 2}, Case{1, 1}, Case{256, 32}}) {
        const uint32_t h = mScene.allocJointBlock(c.joints);
        ASSERT_NE(h, sScene::JOINT_NONE) << c.joints;
        EXPECT_EQ(jointCount(h), c.blocks) << c.joints;
        mScene.freeJointBlock(h);
    }
    EXPECT_EQ(mScene.getJointReserveMask(0), 0u);
    // More than a row, or nothing: no run.
    EXPECT_EQ(mScene.allocJointBlock(257), sScene::JOINT_NONE);

    // 33 single blocks fill row 0 and start row 1.
    std::vector<uint32_t> handles;
    for (uint32_t i = 0; i < 33; ++i) handles.push_back(mScene.allocJointBlock(8));
    EXPECT_EQ(mScene.getJointReserveMask(0), 0xFFFFFFFFu);
    EXPECT_EQ(jointRow(handles[32]), 1u);
    EXPECT_EQ(jointFirst(handles[32]), 0u);
    // A run of 3 does not fit row 0 and goes after the single block of row 1.
    const uint32_t three = mScene.allocJointBlock(24);
    EXPECT_EQ(jointRow(three), 1u);
    EXPECT_EQ(jointFirst(three), 1u);
    // A freed hole in row 0 is found again first.
    mScene.freeJointBlock(handles[5]);
    mScene.freeJointBlock(handles[6]);
    const uint32_t two = mScene.allocJointBlock(16);
    EXPECT_EQ(jointRow(two), 0u);
    EXPECT_EQ(jointFirst(two), 5u);
    mScene.freeJointBlock(sScene::JOINT_NONE);
    // A reset drops every reservation.
    mScene.reset();
    EXPECT_EQ(mScene.getJointReserveMask(0), 0u);
    EXPECT_EQ(mScene.getJointReserveMask(1), 0u);
}

TEST_F(sSceneJointTest, WithoutReservationsNothingIsMappedAndThePreviousAddressIsNull) {
    mScene.clearJointWriteMask();
    mScene.beginJointFrame();
    EXPECT_EQ(mScene.getJointMapped(), nullptr);
    EXPECT_EQ(mScene.mapJointBlock(0x01000000), nullptr);
    mScene.endJointFrame();
    EXPECT_EQ(mScene.getJointPrevMapped(), nullptr);
}

TEST_F(sSceneJointTest, AFrameRotatesTheTexturesMapsRunsOnceAndKeepsTheAddress) {
    nDraw::Texture* before[3];
    for (uint32_t r = 0; r < 3; ++r) before[r] = mScene.getJointTexture(r);
    ASSERT_NE(before[0], nullptr);
    const uint32_t a = mScene.allocJointBlock(16);
    const uint32_t b = mScene.allocJointBlock(8);

    mScene.clearJointWriteMask();
    mScene.beginJointFrame();
    EXPECT_EQ(mScene.getJointTexture(sScene::JOINT_CURRENT), before[sScene::JOINT_SPARE]);
    EXPECT_EQ(mScene.getJointTexture(sScene::JOINT_PREVIOUS), before[sScene::JOINT_CURRENT]);
    EXPECT_EQ(mScene.getJointTexture(sScene::JOINT_SPARE), before[sScene::JOINT_PREVIOUS]);
    uint8_t* mapped = mScene.getJointMapped();
    ASSERT_NE(mapped, nullptr);
    uint8_t* runA = mScene.mapJointBlock(a);
    uint8_t* runB = mScene.mapJointBlock(b);
    EXPECT_EQ(runA, mapped);
    EXPECT_EQ(runB, mapped + 2 * sScene::JOINT_BLOCK_BYTES);
    // Once a frame.
    EXPECT_EQ(mScene.mapJointBlock(a), nullptr);
    // A second begin while mapped changes nothing.
    mScene.beginJointFrame();
    EXPECT_EQ(mScene.getJointMapped(), mapped);

    // Binding: the textures, the coordinates, and the run's address with its size code.
    mScene.bindJointTexture(&mDraw, b);
    EXPECT_EQ(param(sScene::SLOT_JOINT_TEXTURE).mValue, reinterpret_cast<uintptr_t>(mScene.getJointTexture(0)));
    EXPECT_EQ(param(sScene::SLOT_JOINT_TEXTURE_PREV).mValue, reinterpret_cast<uintptr_t>(mScene.getJointTexture(1)));
    const float* coord = block(sScene::SLOT_JOINT_COORD);
    EXPECT_EQ(coord[0], 1.0f / 256.0f);
    EXPECT_EQ(coord[1], 16.0f / 256.0f);
    EXPECT_EQ(coord[2], 0.0f);
    const uintptr_t k = (1 * 24 + 15) / 16;
    EXPECT_EQ(param(sScene::SLOT_JOINT_RUN), (cDraw::Param{reinterpret_cast<uintptr_t>(runB) | k, 0}));
    EXPECT_EQ(param(sScene::SLOT_JOINT_RUN2).mValue, reinterpret_cast<uintptr_t>(runB) | k);

    mScene.endJointFrame();
    EXPECT_EQ(mScene.getJointMapped(), nullptr);
    EXPECT_EQ(mScene.getJointPrevMapped(), mapped);

    // Next frame: the run can be written again; the previous frame's address is bound too.
    mScene.clearJointWriteMask();
    mScene.beginJointFrame();
    EXPECT_NE(mScene.mapJointBlock(a), nullptr);
    mScene.bindJointTexture(&mDraw, a);
    EXPECT_EQ(param(sScene::SLOT_JOINT_RUN_PREV).mValue, reinterpret_cast<uintptr_t>(mapped) | uintptr_t((2 * 24 + 15) / 16));
    mScene.endJointFrame();
}

TEST_F(sSceneJointTest, ALongRunBindsTheTextureAndCoordinatesButNoAddresses) {
    const uint32_t big = mScene.allocJointBlock(11 * 8);
    ASSERT_EQ(jointCount(big), 11u);
    mScene.beginJointFrame();
    const cDraw::Param run = param(sScene::SLOT_JOINT_RUN);
    mScene.bindJointTexture(&mDraw, big);
    EXPECT_EQ(param(sScene::SLOT_JOINT_TEXTURE).mValue, reinterpret_cast<uintptr_t>(mScene.getJointTexture(0)));
    EXPECT_NE(param(sScene::SLOT_JOINT_COORD).mValue, defaults(sScene::SLOT_JOINT_COORD).mValue);
    EXPECT_EQ(param(sScene::SLOT_JOINT_RUN), run);
    mScene.endJointFrame();
}

using sSceneSysTextureTest = ZrSceneTest;

TEST_F(sSceneSysTextureTest, TheNormalDecodeTableDecodesToUnitNormalsInsideTheDisc) {
    std::vector<uint32_t> t(256 * 256);
    sScene::makeNormalDecodeTexels(t.data());
    uint32_t inside = 0;
    for (uint32_t v = 0; v < 256; v += 5) {
        for (uint32_t u = 0; u < 256; u += 5) {
            const uint32_t texel = t[v * 256 + u];
            ASSERT_EQ(texel >> 24, 255u);
            const float fu = (float(u) / 255.0f) * 4.0f - 2.0f, fv = (float(v) / 255.0f) * 4.0f - 2.0f;
            if (fu * fu + fv * fv > 3.9f) continue;
            ++inside;
            const auto unit = [&](uint32_t shift) { return float((texel >> shift) & 0xFF) / 255.0f * 2.0f - 1.0f; };
            const float x = unit(0), y = unit(8), z = unit(16);
            // Bytes are floored: each component may be up to 2/255 low.
            EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0f, 0.02f) << u << "," << v;
        }
    }
    EXPECT_GT(inside, 1000u);
    // The middle of the table is the normal facing the viewer.
    EXPECT_GE((t[128 * 256 + 128] >> 16) & 0xFF, 254u);
}

TEST_F(sSceneSysTextureTest, DitherFaceAndCoordinateTablesHoldTheirValues) {
    uint32_t dither[16];
    sScene::makeDitherTexels(dither);
    std::vector<uint32_t> levels;
    for (uint32_t d : dither) {
        EXPECT_EQ(d, (d & 0xFF) * 0x01010101u);
        levels.push_back(((d & 0xFF) - 8) / 16);
    }
    std::sort(levels.begin(), levels.end());
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(levels[i], i);
    EXPECT_EQ(dither[0] & 0xFF, 8u);
    EXPECT_EQ(dither[3] & 0xFF, 248u);

    uint32_t faces[6];
    sScene::makeFaceIndexTexels(faces);
    const uint32_t red[6] = {0, 21845, 43690, 0, 21845, 43690};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(faces[i] & 0xFFFF, red[i]) << i;
        EXPECT_EQ(faces[i] >> 16, i < 3 ? 0u : 32767u) << i;
    }

    std::vector<uint32_t> coords(6 * 64 * 64);
    sScene::makeFaceCoordTexels(coords.data());
    EXPECT_EQ(coords[0], 0u);
    EXPECT_EQ(coords[63] & 0xFFFF, 65535u);
    EXPECT_EQ(coords[63 * 64] >> 16, 65535u);
    EXPECT_EQ(coords[5 * 4096 + 63 * 64 + 63], coords[63 * 64 + 63]);

    uint32_t noise[1024];
    sScene::makeNoiseTexels(noise);
    uint32_t distinct = 0;
    for (uint32_t i = 0; i < 1024; ++i) {
        EXPECT_EQ(noise[i], (noise[i] & 0xFF) * 0x01010101u);
        if (i && noise[i] != noise[i - 1]) ++distinct;
    }
    EXPECT_GT(distinct, 900u);
}

TEST_F(sSceneSysTextureTest, GeneratedTexturesAreBuiltWithoutTheFilesAndReplaceable) {
    for (uint32_t i : {0u, 1u, 2u, 4u, 7u, 8u, 9u, 10u, 11u}) EXPECT_NE(mScene.getSystemTexture(i), nullptr) << i;
    // No resource system: the file textures stay empty.
    for (uint32_t i : {3u, 6u, 12u}) EXPECT_EQ(mScene.getSystemTexture(i), nullptr) << i;
    EXPECT_EQ(mScene.getSystemTexture(13), nullptr);
    EXPECT_EQ(mScene.mpSysFontTexture, nullptr) << "no detail font file: the tools draw no text";

    auto* own = new nDraw::Texture();
    const uint32_t white = 0xFFFFFFFF;
    own->initTexture2D(1, 1, 1, 1, nDraw::Texture::FORMAT_RGBA8, 0, 0, &white);
    mScene.setSystemTexture(own, sScene::SYSTEX_GREY);
    EXPECT_EQ(mScene.getSystemTexture(sScene::SYSTEX_GREY), own);
    mScene.setSystemTexture(nullptr, sScene::SYSTEX_GREY);
    EXPECT_EQ(mScene.getSystemTexture(sScene::SYSTEX_GREY), own);
    own->release(); // the scene holds its own reference
}

TEST_F(sSceneSysTextureTest, SceneParamsCarryTheTestValuesAndTheCube) {
    mScene.mTestParam = ZrVector4(1, 2, 3, 4);
    mScene.mTestDirection = ZrVector3(5, 6, 7);
    mScene.mTestType = 8;
    mScene.mpEnvCubeTexture = mScene.getSystemTexture(sScene::SYSTEX_FACE_COLOR_CUBE);
    mDraw.setParam(sScene::SLOT_TEST_TEXTURE, 0x9990, 3);
    mScene.applySceneParams(&mDraw);
    const float* b = block(sScene::SLOT_SCENE_TEST);
    const float expected[16] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 1, 1, 1, 0.1f, 0.8f, 0.1f, 1.0f};
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(b[i], expected[i]) << i;
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(block(sScene::SLOT_SCENE_WORD))[0], 0xFFFFFFFFu);
    EXPECT_EQ(param(sScene::SLOT_ENV_CUBE),
              (cDraw::Param{reinterpret_cast<uintptr_t>(mScene.mpEnvCubeTexture), 0xF1D7E000u}));
    EXPECT_EQ(param(sScene::SLOT_TEST_TEXTURE), (cDraw::Param{0, 0}));
    // No renderer: sRGB output is off.
    EXPECT_EQ(param(sScene::SLOT_SRGB_SWITCH), (cDraw::Param{defaults(1024).mValue, 1024}));
    mScene.mpEnvCubeTexture = nullptr;
}

TEST_F(sSceneSysTextureTest, TheQuadAndTheIndexRampHoldTheirStockContents) {
    auto* device = dynamic_cast<ZrGpuRecordingDevice*>(ZrGpuDevice::getCurrent());
    ASSERT_NE(device, nullptr);
    ASSERT_NE(mScene.getQuad(), nullptr);
    const std::vector<uint8_t> quad = device->getBufferData(mScene.getQuad()->getDeviceBuffer());
    ASSERT_EQ(quad.size(), 96u);
    struct Vertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    const Vertex expected[4] = {{-1, 1, 0, 0xFFFFFFFFu, 0, 0}, {-1, -1, 0, 0xFFFFFFFFu, 0, 1},
                                {1, 1, 0, 0xFFFFFFFFu, 1, 0}, {1, -1, 0, 0xFFFFFFFFu, 1, 1}};
    EXPECT_EQ(std::memcmp(quad.data(), expected, 96), 0);

    ASSERT_NE(mScene.getIndexRamp(), nullptr);
    const std::vector<uint8_t> ramp = device->getBufferData(mScene.getIndexRamp()->getDeviceBuffer());
    ASSERT_EQ(ramp.size(), 16384u);
    const auto* f = reinterpret_cast<const float*>(ramp.data());
    for (uint32_t i = 0; i < 4096; i += 97) EXPECT_EQ(f[i], float(i)) << i;
    EXPECT_EQ(f[4095], 4095.0f);
}

} // namespace

namespace {

/// The first float of each texel of row 0 of a joint texture, as the device holds it.
float jointTexel(const nDraw::Texture* t, uint32_t texel) {
    auto* device = dynamic_cast<ZrGpuRecordingDevice*>(ZrGpuDevice::getCurrent());
    const std::vector<uint8_t> data = device ? device->getData(t->getDeviceTexture(), 0) : std::vector<uint8_t>();
    if (data.size() < (texel + 1) * 16) return -1.0f;
    float f;
    std::memcpy(&f, data.data() + texel * 16, 4);
    return f;
}

TEST_F(sSceneJointTest, TheCameraBlendMixesThePreviousMatricesAndAHeldImageKeepsThem) {
    sCamera camera;
    const uint32_t run = mScene.allocJointBlock(8);
    const auto writeFrame = [&](float value) {
        mScene.clearJointWriteMask();
        mScene.beginJointFrame();
        auto* f = reinterpret_cast<float*>(mScene.mapJointBlock(run));
        ASSERT_NE(f, nullptr);
        for (uint32_t i = 0; i < sScene::JOINT_BLOCK_BYTES / 4; ++i) f[i] = value;
        mScene.endJointFrame();
    };
    writeFrame(2.0f);
    EXPECT_EQ(jointTexel(mScene.getJointTexture(sScene::JOINT_CURRENT), 0), 2.0f);

    // Blend 0.25: a quarter of the previous frame's matrices.
    camera.mMatrixBlend = 0.25f;
    writeFrame(6.0f);
    EXPECT_EQ(jointTexel(mScene.getJointTexture(sScene::JOINT_CURRENT), 0), 2.0f * 0.25f + 6.0f * 0.75f);
    EXPECT_EQ(jointTexel(mScene.getJointTexture(sScene::JOINT_PREVIOUS), 0), 2.0f);

    // A held image: only the current and spare textures swap; the previous one stays.
    camera.mMatrixBlend = 0;
    camera.mPause = true;
    nDraw::Texture* previous = mScene.getJointTexture(sScene::JOINT_PREVIOUS);
    nDraw::Texture* current = mScene.getJointTexture(sScene::JOINT_CURRENT);
    nDraw::Texture* spare = mScene.getJointTexture(sScene::JOINT_SPARE);
    mScene.beginJointFrame();
    EXPECT_EQ(mScene.getJointTexture(sScene::JOINT_PREVIOUS), previous);
    EXPECT_EQ(mScene.getJointTexture(sScene::JOINT_CURRENT), spare);
    EXPECT_EQ(mScene.getJointTexture(sScene::JOINT_SPARE), current);
    mScene.endJointFrame();
}

} // namespace
