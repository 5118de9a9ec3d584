// The normal recalculation of animated models on the recording device: the
// four textures made with a model that carries the data, the position and
// normal passes of draw pass 9 (one indexed draw per primitive in the position
// pass, three point draws and the copy in the normal pass), nothing in pass 9
// while it is switched off, and the other passes reading the textures.

#include "tests/engine/model/cModelDrawFixture.h"

#include "engine/render/shader/nDrawTexture.h"

#include <string>
#include <vector>

namespace {

namespace S = nModelShaderState;

// The commands recorded in the fixture's context, branches opened: "name:" for a branch,
// "clear", "draw N" for a non-indexed draw of N vertices, "indexed N" for an indexed one.
class uModelNormalUpdateTest : public cModelDrawTest {
protected:
    // The pass-9 techniques beside the model technique, with its programs.
    void SetUp() override {
        cModelDrawTest::SetUp();
        addNormalUpdateTechniques();
    }
    std::vector<std::string> commands() {
        void* probe = mRender->allocCommandMemory(16);
        const uint8_t* base = static_cast<uint8_t*>(probe) - mRender->getCommandOffset(probe);
        std::vector<std::string> out;
        walk(base, mDraw.mpTag, mDraw.mTagNum, out);
        return out;
    }
    static void walk(const uint8_t* base, const nDraw::Tag* tags, uint32_t n, std::vector<std::string>& out) {
        for (uint32_t t = 0; t < n; ++t) {
            const uint8_t* c = base + tags[t].mOffset;
            const uint32_t header = *reinterpret_cast<const uint32_t*>(c);
            switch (nDraw::getCommandKind(header)) {
            case nDraw::COMMAND_DRAW:
                out.push_back("draw " + std::to_string(reinterpret_cast<const nDraw::DrawCommand*>(c)->mArg[0]));
                break;
            case nDraw::COMMAND_DRAW_INDEXED:
                out.push_back("indexed " + std::to_string(reinterpret_cast<const nDraw::DrawCommand*>(c)->mArg[0]));
                break;
            case nDraw::COMMAND_CLEAR: out.push_back("clear"); break;
            case nDraw::COMMAND_BRANCH: {
                const auto* b = reinterpret_cast<const nDraw::BranchCommand*>(c);
                out.push_back(std::string(b->mpName ? b->mpName : "") + ":");
                walk(base, b->mpTags, b->mTagNum, out);
                break;
            }
            default: break;
            }
        }
    }
};

constexpr uint32_t kPoints = 40;

} // namespace

TEST_F(uModelNormalUpdateTest, PassNineRewritesTheTexturesThatTheOtherPassesRead) {
    // Two primitives; the second is marked out of the position pass (topology bit 7).
    rModel* model = loadCapsule(4, [](rModel::Image& image) {
        rModel::Primitive second = image.mPrimitive[0];
        second.mTopology |= 0x80;
        image.mPrimitive.push_back(second);
        // Each primitive reads its own run of envelope records.
        const std::vector<rModel::Envelope> run(image.mEnvelope.begin(),
                                                image.mEnvelope.begin() + image.mPrimitive[0].mEnvelopeNum);
        image.mEnvelope.insert(image.mEnvelope.end(), run.begin(), run.end());
        image.mNormalPointNum = kPoints;
        image.mNormalWidth = 64;
        image.mNormalHeight = 2;
        image.mNormalOffset.assign(image.mPrimitive.size(), 0);
        image.mNormalInput.assign(12 * kPoints, 0);
        image.mVertexToTexel.assign(4 * 64, 0);
    });
    rModel* plain = loadCapsule(4);
    ASSERT_EQ(model->mNormalPointNum, kPoints);
    uModel* unit = makeUnit<uModel>(model);

    // The four textures at the normal-update size, and the unit's state bit.
    for (uint32_t i = 0; i < uModel::NU_NUM; ++i) {
        SCOPED_TRACE(i);
        const nDraw::Texture* t = unit->getNormalUpdateTexture(i);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getWidth(), 64u);
        EXPECT_EQ(t->getHeight(), 2u);
        EXPECT_NE(t->getTargetView(0), nullptr);
    }
    EXPECT_TRUE(unit->hasFlag(0x2000000));

    const auto pass9 = [&] {
        std::vector<std::string> recorded;
        frame([&] {
            begin(0x1);
            mDraw.setPass(uModel::PASS_NORMAL_UPDATE, false);
            unit->draw(&mDraw);
            recorded = commands();
        });
        return recorded;
    };
    // Switched off: pass 9 records nothing.
    EXPECT_EQ(pass9(), std::vector<std::string>{});

    // ... and the other passes skin as usual, with the vertex-to-texel stream.
    frame([&] {
        begin(0x1);
        unit->prepareDraw(mDraw);
        EXPECT_NE(stateOf(S::SLOT_TEXTURE_VERTEX), S::TEXTURE_VERTEX_ON);
        EXPECT_EQ(stateOf(S::SLOT_SKIN_A), S::SKIN_A_VARIANT + uModel::SKIN_BUFFER);
    });

    unit->mIsRCNEnable = true;
    const uint32_t indices = model->mpPrimitive[0].mIndexNum;
    EXPECT_EQ(pass9(), (std::vector<std::string>{"uModel-updatePosition:", "clear",
                                                 "indexed " + std::to_string(indices), // the second is skipped
                                                 "uModel-updateNormal:", "clear", "draw 40", "draw 40", "draw 40",
                                                 "draw 4"}));

    // Another pass reads the textures instead of uploading skinning matrices.
    frame([&] {
        begin(0x1);
        unit->prepareDraw(mDraw);
        EXPECT_EQ(stateOf(S::SLOT_TEXTURE_VERTEX), S::TEXTURE_VERTEX_ON);
        const cDraw::Param* positions = mDraw.getParam(S::SLOT_VERTEX_TEXTURE);
        const cDraw::Param* normals = mDraw.getParam(S::SLOT_VERTEX_TEXTURE + 1);
        ASSERT_NE(positions, nullptr);
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(positions->mValue, reinterpret_cast<uintptr_t>(unit->getNormalUpdateTexture(uModel::NU_POSITION)));
        EXPECT_EQ(normals->mValue, reinterpret_cast<uintptr_t>(unit->getNormalUpdateTexture(uModel::NU_NORMAL)));
        // ... with tangents from the textures as well when asked.
        unit->mIsFromTextureCalcTangent = true;
        unit->prepareDraw(mDraw);
        EXPECT_EQ(stateOf(S::SLOT_TEXTURE_VERTEX), S::TEXTURE_VERTEX_TANGENT);
        unit->mIsFromTextureCalcTangent = false;
    });

    // A model without the data gives the textures back.
    unit->setModel(plain);
    for (uint32_t i = 0; i < uModel::NU_NUM; ++i) EXPECT_EQ(unit->getNormalUpdateTexture(i), nullptr);
    EXPECT_EQ(pass9(), std::vector<std::string>{});
}
