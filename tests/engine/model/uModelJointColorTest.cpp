// The per-joint shader colours of an animated model: one 256 x 1 texture of
// four floats a texel per render-frame parity, written in the model's move
// while the shader-colour bit is on, released when it goes off, and bound by
// the draw of that frame.

#include "tests/engine/model/cModelDrawFixture.h"

#include "engine/render/shader/nDrawTexture.h"

#include <cstring>
#include <vector>

namespace {

namespace S = nModelShaderState;

// Texel i of `texture` as four floats, read back from the device.
std::vector<float> jointColorTexel(const ZrGpuRecordingDevice& device, const nDraw::Texture* texture, uint32_t i) {
    const std::vector<uint8_t> bytes = device.getData(texture->getDeviceTexture(), 0);
    std::vector<float> out(4, -1.0f);
    if (bytes.size() >= 16 * (i + 1)) std::memcpy(out.data(), bytes.data() + 16 * i, 16);
    return out;
}

using uModelJointColorTest = cModelDrawTest;

} // namespace

TEST_F(uModelJointColorTest, EachFramesTextureHoldsTheJointColoursAndTheDrawBindsIt) {
    rModel* model = loadCapsule(3);
    uModel* unit = makeUnit<uModel>(model);
    ASSERT_EQ(unit->mJointNum, 3u);
    unit->mpJoint[0].mShaderAttributes = 0xFF000000u; // alpha only
    unit->mpJoint[2].mShaderAttributes = 0x80FF3300u; // r 0, g 0x33, b 0xFF, a 0x80

    // Off: no texture, and the draw selects the plain state.
    unit->updateJointColors();
    EXPECT_EQ(unit->getJointColorTexture(0), nullptr);
    EXPECT_EQ(unit->getJointColorTexture(1), nullptr);
    frame([&] {
        begin(0x1);
        unit->prepareDraw(mDraw);
        EXPECT_EQ(stateOf(S::SLOT_JOINT_COLOR), S::JOINT_COLOR_PLAIN);
    });

    unit->setShaderAttributes(true);
    const uint32_t parity = uint32_t(mRender->getFrameStamp()) & 1;
    unit->updateJointColors();
    nDraw::Texture* texture = unit->getJointColorTexture(parity);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(unit->getJointColorTexture(parity ^ 1), nullptr) << "the other frame's texture is not touched";
    EXPECT_EQ(texture->getWidth(), 256u);
    EXPECT_EQ(jointColorTexel(mDevice, texture, 0), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(jointColorTexel(mDevice, texture, 1), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(jointColorTexel(mDevice, texture, 2), (std::vector<float>{0, 0x33 / 255.0f, 1, 0x80 / 255.0f}));
    // A second update rewrites the same texture.
    unit->mpJoint[1].mShaderAttributes = 0x000000FFu;
    unit->updateJointColors();
    EXPECT_EQ(unit->getJointColorTexture(parity), texture);
    EXPECT_EQ(jointColorTexel(mDevice, texture, 1), (std::vector<float>{1, 0, 0, 0}));

    // Within a frame: the move writes this frame's texture, the draw binds it with the
    // colour state.
    frame([&] {
        begin(0x1);
        unit->updateJointColors();
        const nDraw::Texture* current = unit->getJointColorTexture(uint32_t(mRender->getFrameStamp()));
        ASSERT_NE(current, nullptr);
        unit->prepareDraw(mDraw);
        EXPECT_EQ(stateOf(S::SLOT_JOINT_COLOR), S::JOINT_COLOR_ON);
        const cDraw::Param* bound = mDraw.getParam(S::SLOT_JOINT_COLOR_TEXTURE);
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->mValue, reinterpret_cast<uintptr_t>(current));
    });

    // Switching the bit off releases the texture of the current parity.
    unit->setShaderAttributes(false);
    const uint32_t now = uint32_t(mRender->getFrameStamp()) & 1;
    unit->updateJointColors();
    EXPECT_EQ(unit->getJointColorTexture(now), nullptr);
}
