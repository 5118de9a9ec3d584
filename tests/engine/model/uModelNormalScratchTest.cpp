// The normal pass's scratch target on the recording device: taken from the
// renderer's named render-target list as "tt1" (so models of one normal-update
// size share its device texture), drawn into by the normal pass's three point
// draws and copied out into each model's own normal texture; a normal-update
// size no texture can have leaves the model skinning as one without the data.

#include "tests/engine/model/cModelDrawFixture.h"

#include "engine/render/shader/nDrawTexture.h"

#include <string>
#include <vector>

namespace {

/// One non-indexed draw of pass 9: its vertex count and its colour target 0.
struct cPointDraw {
    uint32_t mVertexNum = 0;
    const nDraw::RenderTargetView* mpTarget = nullptr;
};

class uModelNormalScratchTest : public cModelDrawTest {
protected:
    void SetUp() override {
        cModelDrawTest::SetUp();
        addNormalUpdateTechniques();
    }

    /// A capsule carrying normal-recalculation data of `width` x `height` texels.
    rModel* loadNormalModel(uint16_t width, uint16_t height) {
        return loadCapsule(4, [&](rModel::Image& image) {
            image.mNormalPointNum = kPoints;
            image.mNormalWidth = width;
            image.mNormalHeight = height;
            image.mNormalOffset.assign(image.mPrimitive.size(), 0);
            image.mNormalInput.assign(12 * kPoints, 0);
            image.mVertexToTexel.assign(4u * width, 0);
        });
    }

    /// Pass 9 of `unit` in a frame of its own: the non-indexed draws, branches opened.
    std::vector<cPointDraw> pass9(uModel* unit) {
        std::vector<cPointDraw> out;
        frame([&] {
            begin(0x1);
            mDraw.setPass(uModel::PASS_NORMAL_UPDATE, false);
            unit->draw(&mDraw);
            void* probe = mRender->allocCommandMemory(16);
            const uint8_t* base = static_cast<uint8_t*>(probe) - mRender->getCommandOffset(probe);
            walk(base, mDraw.mpTag, mDraw.mTagNum, out);
        });
        return out;
    }
    static void walk(const uint8_t* base, const nDraw::Tag* tags, uint32_t n, std::vector<cPointDraw>& out) {
        for (uint32_t t = 0; t < n; ++t) {
            const uint8_t* c = base + tags[t].mOffset;
            const uint32_t header = *reinterpret_cast<const uint32_t*>(c);
            if (nDraw::getCommandKind(header) == nDraw::COMMAND_BRANCH) {
                const auto* b = reinterpret_cast<const nDraw::BranchCommand*>(c);
                walk(base, b->mpTags, b->mTagNum, out);
            } else if (nDraw::getCommandKind(header) == nDraw::COMMAND_DRAW) {
                const auto* d = reinterpret_cast<const nDraw::DrawCommand*>(c);
                out.push_back({d->mArg[0], d->mpTarget ? d->mpTarget->mpColor[0] : nullptr});
            }
        }
    }

    static constexpr uint32_t kPoints = 40;
};

TEST_F(uModelNormalScratchTest, TheNormalPassDrawsIntoTheNamedScratchTargetAndCopiesItOut) {
    const uint32_t pooled = mRender->getSharedTextureNum();
    rModel* model = loadNormalModel(64, 2);
    uModel* a = makeUnit<uModel>(model);
    uModel* b = makeUnit<uModel>(model);
    uModel* narrow = makeUnit<uModel>(loadNormalModel(32, 2));
    const nDraw::Texture* scratchA = a->getNormalUpdateTexture(uModel::NU_SCRATCH);
    const nDraw::Texture* scratchB = b->getNormalUpdateTexture(uModel::NU_SCRATCH);
    const nDraw::Texture* scratchNarrow = narrow->getNormalUpdateTexture(uModel::NU_SCRATCH);
    ASSERT_NE(scratchA, nullptr);
    ASSERT_NE(scratchB, nullptr);
    ASSERT_NE(scratchNarrow, nullptr);

    // Pooled: the two models of one size share the device texture; the other size does not,
    // nor does any model's own normal texture.
    EXPECT_TRUE(scratchA->isPooled());
    EXPECT_EQ(scratchA->getWidth(), 64u);
    EXPECT_EQ(scratchA->getHeight(), 2u);
    EXPECT_EQ(scratchB->getDeviceTexture(), scratchA->getDeviceTexture());
    EXPECT_NE(scratchNarrow->getDeviceTexture(), scratchA->getDeviceTexture());
    EXPECT_EQ(scratchNarrow->getWidth(), 32u);
    EXPECT_NE(a->getNormalUpdateTexture(uModel::NU_NORMAL)->getDeviceTexture(), scratchA->getDeviceTexture());
    EXPECT_NE(a->getNormalUpdateTexture(uModel::NU_NORMAL)->getDeviceTexture(),
              b->getNormalUpdateTexture(uModel::NU_NORMAL)->getDeviceTexture());
    EXPECT_EQ(mRender->getSharedTextureNum(), pooled + 3);

    // The three point draws go into the scratch target, the copy into the model's own normals.
    for (uModel* unit : {a, b}) {
        unit->mIsRCNEnable = true;
        const std::vector<cPointDraw> recorded = pass9(unit);
        ASSERT_EQ(recorded.size(), 4u);
        const nDraw::RenderTargetView* scratch = unit->getNormalUpdateTexture(uModel::NU_SCRATCH)->getTargetView(0);
        for (uint32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(recorded[i].mVertexNum, kPoints);
            EXPECT_EQ(recorded[i].mpTarget, scratch);
        }
        EXPECT_EQ(recorded[3].mVertexNum, 4u);
        EXPECT_EQ(recorded[3].mpTarget, unit->getNormalUpdateTexture(uModel::NU_NORMAL)->getTargetView(0));
    }

    // A new model gives the scratch target back; the list keeps the texture that another
    // model's target still shares, and lets it go with the last of them.
    rModel* plain = loadCapsule(4);
    a->setModel(plain);
    EXPECT_EQ(a->getNormalUpdateTexture(uModel::NU_SCRATCH), nullptr);
    EXPECT_EQ(b->getNormalUpdateTexture(uModel::NU_SCRATCH)->getDeviceTexture(), scratchB->getDeviceTexture());
    b->setModel(plain);
    narrow->setModel(plain);
    mRender->purge(); // the targets drawn this frame are deleted once the frame is done
    EXPECT_EQ(mRender->getSharedTextureNum(), pooled);
}

TEST_F(uModelNormalScratchTest, ANormalUpdateSizeNoTextureCanHaveLeavesTheModelSkinningAsUsual) {
    struct Case {
        uint16_t width, height;
    };
    // A zero side, or one past the device's largest two-dimensional texture.
    for (const Case& c : {Case{0, 2}, Case{64, 0}, Case{8193, 2}, Case{64, 0x4000}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        rModel* model = loadNormalModel(c.width, c.height);
        ASSERT_EQ(model->mNormalPointNum, kPoints);
        uModel* unit = makeUnit<uModel>(model);
        EXPECT_FALSE(unit->hasNormalUpdate());
        for (uint32_t i = 0; i < uModel::NU_NUM; ++i) EXPECT_EQ(unit->getNormalUpdateTexture(i), nullptr) << i;
        EXPECT_FALSE(unit->hasFlag(0x2000000));
        unit->mIsRCNEnable = true;
        EXPECT_TRUE(pass9(unit).empty());
        // The other passes upload skinning matrices instead of reading textures.
        frame([&] {
            begin(0x1);
            unit->prepareDraw(mDraw);
            EXPECT_EQ(stateOf(nModelShaderState::SLOT_SKIN_A),
                      nModelShaderState::SKIN_A_VARIANT + uModel::SKIN_BUFFER);
            EXPECT_NE(stateOf(nModelShaderState::SLOT_TEXTURE_VERTEX), nModelShaderState::TEXTURE_VERTEX_ON);
        });
    }
}

} // namespace
