// The model draw path and its shader state on the recording device: what a
// view's draw records (indexed draws with their sort keys), the states and
// constant blocks it binds, level of detail, material binding, the
// once-per-frame material refresh, and the noise and inverse maths.

#include "tests/engine/model/cModelDrawFixture.h"

#include "engine/render/scene/sScene.h"
#include "engine/render/uPointShadow.h"
#include "engine/render/uSpotShadow.h"
#include "engine/render/uStableShadow.h"

#include <cmath>
#include <random>

namespace {

namespace S = nModelShaderState;

TEST_F(cModelDrawTest, AVisibleModelRecordsOneIndexedDrawPerPrimitiveWithItsDepthKey) {
    rModel* model = loadCapsule(0);
    uBaseModel* unit = makeUnit<uBaseModel>(model);
    std::vector<cModelDrawRecord> recorded;
    frame([&] {
        begin(0x1, 10.0f);
        unit->draw(&mDraw);
        recorded = draws();
    });
    ASSERT_EQ(recorded.size(), 1u);
    const rModel::Primitive& p = model->mpPrimitive[0];
    EXPECT_EQ(recorded[0].mIndexNum, p.mIndexNum);
    EXPECT_EQ(recorded[0].mIndexStart, p.mIndexStart);
    // Base key: priority 3 above the depth (radius - view z of the centre; the camera at
    // z = 10 sees the centre at view z = centre z - 10), plus the sort byte.
    const uint32_t depth = uint32_t(int32_t(unit->mWorldSphere.w + 10.0f - unit->mWorldSphere.z));
    EXPECT_EQ(recorded[0].mKey, ((3u << 24 | depth) + p.mSortByte) & 0x7FFFFFF);
    // The world matrix went in as its first three columns.
    const float* world = blockOf(cDraw::SLOT_WORLD);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world[3], unit->mWorldMatrix.m[3][0]);
    EXPECT_EQ(world[7], unit->mWorldMatrix.m[3][1]);
    EXPECT_EQ(stateOf(S::SLOT_TRANSFORM), S::SLOT_TRANSFORM) << "put back after the draw";
    EXPECT_EQ(stateOf(S::SLOT_VERTEX), S::VERTEX_NONE);
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

TEST_F(cModelDrawTest, NothingIsDrawnAtZeroTransparencyOutsideTheFrustumOrInTheNoModelsPass) {
    rModel* model = loadCapsule(0);
    struct Case {
        const char* name;
        float transparency;
        float cameraZ;
        uint32_t passBits;
        size_t draws;
    };
    const Case cases[] = {
        {"visible", 1.0f, 10.0f, 0x1, 1},
        {"transparency 0", 0.0f, 10.0f, 0x1, 0},
        {"transparency just above 0", 0.001f, 10.0f, 0x1, 1},
        {"behind the camera", 1.0f, -10.0f, 0x1, 0},
        {"no-models pass", 1.0f, 10.0f, 0x21, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uBaseModel* unit = makeUnit<uBaseModel>(model);
        unit->mTransparency = c.transparency;
        std::vector<cModelDrawRecord> recorded;
        frame([&] {
            // A camera at negative z looking further away leaves the model behind it.
            begin(c.passBits, c.cameraZ);
            if (c.cameraZ < 0) {
                const int32_t rect[4] = {0, 0, WIDTH, HEIGHT};
                mDraw.setCamera(ZrMatrix44::lookAt(ZrVector3(0, 0, c.cameraZ), ZrVector3(0, 0, 2 * c.cameraZ),
                                                   ZrVector3(0, 1, 0)),
                                ZrMatrix44::perspective(0.1f, 1000.0f, 1.0f, 2.0f), rect, 100.0f);
            }
            unit->draw(&mDraw);
            recorded = draws();
        });
        EXPECT_EQ(recorded.size(), c.draws);
    }
}

TEST_F(cModelDrawTest, LevelOfDetailByWholeDistanceTestsTheLowDistanceFirst) {
    rModel* model = loadCapsule(0);
    uBaseModel* unit = makeUnit<uBaseModel>(model);
    unit->setLODType(-1);
    struct Case {
        float low, mid, distance;
        uint32_t mask;
    };
    const Case cases[] = {
        {1500, 500, 400, 1},  {1500, 500, 800, 2},   {1500, 500, 2000, 4},
        {1500, 500, 500.9f, 1}, // 500.9 counts as 500: not beyond the middle distance
        {1500, 500, 501, 2},  {1500, 500, 1500.5f, 2},
        // Low below middle (a unit without a model): beyond low is always 4, never 2.
        {1000, 3000, 999, 1}, {1000, 3000, 2000, 4}, {1000, 3000, 5000, 4},
    };
    frame([&] {
        begin(0x1);
        for (const Case& c : cases) {
            unit->mLODLowDist = c.low;
            unit->mLODMidDist = c.mid;
            // The camera sits at (0, 0, 10): the position `distance` in front of it.
            const ZrVector4 lodPos(0, 0, 10.0f - c.distance, 0);
            EXPECT_EQ(unit->getLodMask(mDraw, lodPos), c.mask) << c.low << " " << c.mid << " " << c.distance;
        }
        unit->setLODType(2);
        EXPECT_EQ(unit->getLodMask(mDraw, ZrVector4(0, 0, -5000, 0)), 2u) << "a fixed type is the mask";
    });
}

/// Appends a copy of the image's first primitive (with its own envelope run) of part word
/// `partWord` and `indexNum` indices.
void addPrimitive(rModel::Image& image, uint32_t partWord, uint32_t indexNum) {
    rModel::Primitive p = image.mPrimitive[0];
    p.mPartWord = partWord;
    p.mIndexNum = indexNum;
    for (uint32_t e = 0; e < p.mEnvelopeNum; ++e) image.mEnvelope.push_back(image.mEnvelope[e]);
    image.mPrimitive.push_back(p);
    if ((partWord & 0xFFF) >= image.mParts.size()) {
        rModel::PartsInfo part;
        part.mPartNo = partWord & 0xFFF;
        image.mParts.push_back(part);
    }
}

TEST_F(cModelDrawTest, PrimitivesOfOtherLevelsOrHiddenPartsAreNeitherDrawnNorCounted) {
    // Part number 0 at the high and middle levels, number 1 at the low level only.
    rModel* model = loadCapsule(0, [](rModel::Image& image) {
        image.mPrimitive[0].mPartWord = 0x03000000u;
        addPrimitive(image, 1u | 0x04000000u, 3);
    });
    ASSERT_EQ(model->mPrimitiveNum, 2u);
    uBaseModel* unit = makeUnit<uBaseModel>(model);
    unit->setLODType(-1);
    unit->mLODMidDist = 500;
    unit->mLODLowDist = 1500;
    frame([&] {
        begin(0x1, 10.0f);
        unit->draw(&mDraw);
        EXPECT_EQ(draws().size(), 1u) << "near: the low-level primitive stays out";
        begin(0x1, 2000.0f);
        unit->draw(&mDraw);
        ASSERT_EQ(draws().size(), 1u);
        EXPECT_EQ(draws()[0].mIndexNum, 3u) << "far: only the low-level primitive";
        unit->setPartsDisp(1, false);
        begin(0x1, 2000.0f);
        unit->draw(&mDraw);
        EXPECT_TRUE(draws().empty()) << "its part switched off";

        // The visibility bits count candidates only: none far away with part number 1 off.
        uint8_t bits[1] = {0xFF};
        unit->updatePartVisibility(mDraw, bits, model, uBaseModel::CULL_IN, 4);
        EXPECT_EQ(bits[0], 0xFF) << "no candidate: no bit touched";
        unit->setPartsDisp(1, true);
        bits[0] = 0;
        unit->updatePartVisibility(mDraw, bits, model, uBaseModel::CULL_IN, 1 | 4);
        EXPECT_EQ(bits[0], 0x3) << "two candidates, both inside";
    });
}

/// Counts filter answers per primitive index.
class cFilterModel : public uBaseModel {
public:
    uint32_t filterPrimitive(cDraw&, uint32_t primitive) override { return primitive == 1 ? mSecond : 1u; }
    uint32_t mSecond = 1;
};

TEST_F(cModelDrawTest, ConsecutivePrimitivesOfOneMaterialBindItOnceUnlessTheFilterAsksAgain) {
    rModel* model = loadCapsule(0, [](rModel::Image& image) { addPrimitive(image, 0x07000000u, 6); });
    auto* material = new cCountingMaterial();
    cFilterModel* unit = makeUnit<cFilterModel>(model);
    unit->setMaterial(material, 0);
    struct Case {
        uint32_t second;
        uint32_t binds;
        size_t draws;
    };
    for (const Case& c : {Case{1, 1, 2}, Case{2, 2, 2}, Case{0, 1, 1}}) {
        SCOPED_TRACE(c.second);
        unit->mSecond = c.second;
        material->mBeginNum = 0;
        frame([&] {
            begin(0x1);
            unit->draw(&mDraw);
            EXPECT_EQ(draws().size(), c.draws);
        });
        EXPECT_EQ(material->mBeginNum, c.binds);
    }
    material->release();
}

TEST_F(cModelDrawTest, TwoViewsOfOneFrameRefreshTheMaterialsOnce) {
    rModel* model = loadCapsule(0);
    auto* material = new cCountingMaterial();
    uBaseModel* unit = makeUnit<uBaseModel>(model);
    unit->setMaterial(material, 0);
    frame([&] {
        begin(0x1, 10.0f, 0);
        unit->draw(&mDraw);
        camera(0x1, 20.0f, 1);
        unit->draw(&mDraw);
        EXPECT_EQ(draws().size(), 2u);
    });
    EXPECT_EQ(material->mUpdateNum, 1u);
    frame([&] {
        begin(0x1, 10.0f, 0);
        unit->draw(&mDraw);
    });
    EXPECT_EQ(material->mUpdateNum, 2u) << "the next frame refreshes again";
    EXPECT_EQ(unit->mViewDrawnMask & 0x1, 0x1) << "the view drawn is marked";
    material->release();
}

TEST_F(cModelDrawTest, ObjectSpaceBlockCarriesTheWorldMatrixAndItsInverseOrTheIdentity) {
    rModel* model = loadCapsule(0);
    uBaseModel* unit = makeUnit<uBaseModel>(model);
    unit->mLightAttrWord |= uBaseModel::LIGHT_OBJECT_SPACE_SHADER;
    for (float scale : {2.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        unit->mScale = ZrVector3(scale, scale, scale);
        unit->mPos = ZrVector3(1, 2, 3);
        unit->move();
        frame([&] {
            begin(0x1);
            unit->prepareDraw(mDraw);
            const float* b = blockOf(S::SLOT_SKIN_OBJECT_SPACE);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b[3], model->mPosScale);
            // Columns of the world matrix: column 0 row 3 is the x translation.
            EXPECT_FLOAT_EQ(b[4 + 3], 1.0f);
            EXPECT_FLOAT_EQ(b[4 + 0], scale);
            // The inverse's column 0: 1 / scale, or the identity's 1 for a singular matrix.
            EXPECT_FLOAT_EQ(b[16 + 0], scale == 0.0f ? 1.0f : 1.0f / scale);
            EXPECT_FLOAT_EQ(b[16 + 3], scale == 0.0f ? 0.0f : -1.0f / scale);
        });
    }
}

TEST(nModelShaderStateTest, InverseTimesMatrixIsTheIdentityAndASingularMatrixGivesTheIdentity) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (int n = 0; n < 50; ++n) {
        ZrMatrix44 m = ZrMatrix44::makeRotationXYZ(ZrVector3(u(rng), u(rng), u(rng)), ZrVector3(u(rng), u(rng), u(rng)));
        m.m[0][0] *= 2.0f;
        m.m[2][1] += 0.5f;
        const ZrMatrix44 p = m * S::inverseOrIdentity(m);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(p.m[r][c], r == c ? 1.0f : 0.0f, 1e-4f);
    }
    ZrMatrix44 singular;
    singular.m[1][1] = 0.0f; // determinant exactly 0
    EXPECT_EQ(S::inverseOrIdentity(singular), ZrMatrix44::identity());
}

TEST(nModelShaderStateTest, NoiseStaysInTheUnitIntervalAndMatchesKnownValues) {
    EXPECT_NEAR(S::noise3(0, 0, 0), 0.1718f, 1e-4f);
    EXPECT_NEAR(S::noise3(1, 2, 3), 0.1721f, 1e-4f);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> u(-1e4f, 1e4f);
    for (int n = 0; n < 10000; ++n) {
        const float v = S::noise3(u(rng), u(rng), u(rng));
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
    }
}

TEST(nModelShaderStateTest, NoiseValuesHoldForAPeriodThenStep) {
    const float phase[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    float first[16], now[16];
    S::stepNoiseValues(phase, 120.0f, 0.0f, first);
    for (float t : {1.0f, 60.0f, 119.0f, 119.9f}) {
        S::stepNoiseValues(phase, 120.0f, t, now);
        EXPECT_EQ(std::memcmp(first, now, sizeof(now)), 0) << t;
    }
    S::stepNoiseValues(phase, 120.0f, 120.0f, now);
    EXPECT_NE(std::memcmp(first, now, sizeof(now)), 0) << "steps at the period";
    // A phase moves the step: 30 frames ahead steps at 90.
    const float ahead[8] = {30, 30, 30, 30, 30, 30, 30, 30};
    S::stepNoiseValues(ahead, 120.0f, 90.0f, now);
    float stepped[16];
    S::stepNoiseValues(phase, 120.0f, 120.0f, stepped);
    EXPECT_EQ(std::memcmp(stepped, now, sizeof(now)), 0);
    // A bad period (0 or negative) counts as the default one instead of dividing by 0.
    S::stepNoiseValues(phase, 0.0f, 119.0f, now);
    EXPECT_EQ(std::memcmp(first, now, sizeof(now)), 0);
    for (float v : now) EXPECT_TRUE(std::isfinite(v));
}

} // namespace

namespace {

TEST_F(cModelDrawTest, TheShadowDirectionAveragesTheDrawnShadowsTheModelTakes) {
    sScene scene;
    rModel* model = loadCapsule(0);
    uBaseModel* unit = makeUnit<uBaseModel>(model);
    // Shadows attach themselves to the scene; they count when alive and drawn.
    uSpotShadow spot;
    uStableShadow stable;
    uPointShadow other;
    for (uShadow* s : {static_cast<uShadow*>(&spot), static_cast<uShadow*>(&stable), static_cast<uShadow*>(&other)})
        s->setState(cUnit::STATE_ACTIVE);
    spot.mDirection = ZrVector4(1, 0, 0, 0);
    stable.mDirection = ZrVector4(0, 1, 0, 0);
    stable.mDirection2 = ZrVector4(0, 0, 1, 0);
    other.mKind = 1; // group 1
    other.mDirection = ZrVector4(0, 0, 0, 8);

    unit->mDrawMode = 0x4; // group 0 only, second vectors where switched on
    EXPECT_EQ(unit->getShadowDirection(), ZrVector4(0.5f, 0.5f, 0, 0));
    stable.mbUseDirection2 = true;
    EXPECT_EQ(unit->getShadowDirection(), ZrVector4(0.5f, 0, 0.5f, 0));
    unit->mDrawMode = 0x4 | 0x8; // the variant takes the first vectors
    EXPECT_EQ(unit->getShadowDirection(), ZrVector4(0.5f, 0.5f, 0, 0));
    // Bit 1 of the ignore mask leaves spot shadows out.
    unit->mIgnoreShadowBit = 0x2;
    EXPECT_EQ(unit->getShadowDirection(), ZrVector4(0, 1, 0, 0));
    // Group 1 as well; a shadow not drawn does not count.
    unit->mIgnoreShadowBit = 0;
    unit->mDrawMode = 0x4 | 0x8 | 0x100;
    EXPECT_EQ(unit->getShadowDirection(), ZrVector4(1.0f / 3, 1.0f / 3, 0, 8.0f / 3));
    other.setFlag(cUnit::BE_DRAW, false);
    EXPECT_EQ(unit->getShadowDirection(), ZrVector4(0.5f, 0.5f, 0, 0));
    // None counted: the zero vector.
    unit->mDrawMode = 0;
    EXPECT_EQ(unit->getShadowDirection(), ZrVector4(0, 0, 0, 0));
}

} // namespace
