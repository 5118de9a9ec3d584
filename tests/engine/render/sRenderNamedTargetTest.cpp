// The renderer's named render-target list on the recording device: targets of
// one name and description share one device texture, other names and sizes get
// their own, requests the texture cannot hold are refused, and released
// targets leave the pool and the device.

#include "engine/render/sRender.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"
#include "tests/engine/render/ZrRecordingDeviceTest.h"

#include <gtest/gtest.h>

namespace {

class sRenderNamedTargetTest : public ZrRecordingDeviceTest {};

constexpr uint32_t kFormat = nDraw::Texture::FORMAT_RGBA32F;

TEST_F(sRenderNamedTargetTest, OneNameAndDescriptionShareOneDeviceTexture) {
    sRender render;
    const uint32_t pooled = render.getSharedTextureNum();
    nDraw::Texture* first = render.createNamedTarget("tt1", 64, 2, kFormat, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getWidth(), 64u);
    EXPECT_EQ(first->getHeight(), 2u);
    EXPECT_EQ(first->getLevelCount(), 1u);
    EXPECT_EQ(first->getFormat(), kFormat);
    EXPECT_TRUE(first->isPooled());
    ASSERT_NE(first->getTargetView(0), nullptr);

    // The same name and description: the one device texture, seen through views of its own.
    nDraw::Texture* second = render.createNamedTarget("tt1", 64, 2, kFormat, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getDeviceTexture(), first->getDeviceTexture());
    EXPECT_EQ(second->getTargetView(0)->mpResource, first->getDeviceTexture());

    // Another name, another size or another format: a device texture of its own.
    nDraw::Texture* otherName = render.createNamedTarget("tt2", 64, 2, kFormat, 0);
    nDraw::Texture* otherSize = render.createNamedTarget("tt1", 32, 2, kFormat, 0);
    nDraw::Texture* otherFormat = render.createNamedTarget("tt1", 64, 2, 7, 0);
    for (const nDraw::Texture* t : {otherName, otherSize, otherFormat}) {
        ASSERT_NE(t, nullptr);
        EXPECT_NE(t->getDeviceTexture(), first->getDeviceTexture());
    }
    EXPECT_EQ(otherSize->getWidth(), 32u);
    EXPECT_EQ(render.getSharedTextureNum(), pooled + 5);

    // Each release leaves the pool; the device texture goes with the last holder.
    for (nDraw::Texture* t : {second, otherName, otherSize, otherFormat}) t->release();
    EXPECT_EQ(render.getSharedTextureNum(), pooled + 1);
    EXPECT_NE(first->getDeviceTexture(), nullptr);
    first->release();
    EXPECT_EQ(render.getSharedTextureNum(), pooled);
}

TEST_F(sRenderNamedTargetTest, RequestsTheTextureCannotHoldAreRefused) {
    sRender render;
    const uint32_t pooled = render.getSharedTextureNum();
    const uint32_t live = mDevice.getLiveObjectNum();
    struct Case {
        const char* name;
        uint32_t width, height;
    };
    // No name, an empty one, a zero side, a side past the size word (16 bits wide, 14 high).
    const Case cases[] = {{nullptr, 64, 2}, {"", 64, 2}, {"tt1", 0, 2},       {"tt1", 64, 0},
                          {"tt1", 0x10000, 2}, {"tt1", 64, 0x4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.name ? c.name : "null") << " " << c.width << " x " << c.height);
        EXPECT_EQ(render.createNamedTarget(c.name, c.width, c.height, kFormat, 0), nullptr);
    }
    EXPECT_EQ(render.getSharedTextureNum(), pooled);
    EXPECT_EQ(mDevice.getLiveObjectNum(), live) << "nothing made for a refused request";
}

} // namespace
