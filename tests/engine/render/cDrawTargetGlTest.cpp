// Clears and copies of the draw context executed on the OpenGL backend
// (headless, through EGL): the pixels they leave. Skipped where no OpenGL 4.5
// context can be made.

#include "ZrRenderTestFrame.h"

#include "engine/render/cDraw.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/nDrawTexture.h"
#include "platform/gpu/ZrGpuGlDevice.h"

#include <cstdlib>

namespace {

TEST(cDrawTargetGlTest, AClearAndACopyOfTheWholeTargetLeaveTheirColour) {
    std::string error;
    std::unique_ptr<ZrGpuGlDevice> device = ZrGpuGlDevice::create(nullptr, &error);
    if (!device) GTEST_SKIP() << "no OpenGL 4.5 context through EGL: " << error;
    ZrGpuDevice::setCurrent(device.get());
    {
        auto render = std::make_unique<ZrTestRender>(false);
        render->applyDisplayChanges();
        constexpr uint32_t W = 8, H = 4;
        auto* target = new nDraw::Texture();
        target->initTexture2D(W, H, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
        auto* copy = new nDraw::Texture();
        copy->initTexture2D(W, H, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr);
        ASSERT_NE(target->getTargetView(), nullptr);

        render->mScene = [&] {
            cDraw* d = render->getDraw();
            d->setRenderTarget(target->getTargetView(), nullptr, 0);
            const int32_t whole[4] = {0, 0, int32_t(W), int32_t(H)};
            d->setViewport(whole);
            const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
            d->clear(0x0F, color, 1.0f, 0);
            d->copyTextureFull(copy, 0, 0);
        };
        render->kickFrame();
        render->move();
        render->waitFrame();
        render->mScene = nullptr;

        const uint8_t want[4] = {64, 128, 191, 255};
        for (nDraw::Texture* t : {target, copy}) {
            const std::vector<uint8_t> pixels = device->readTexture(t->getDeviceTexture(), 0);
            ASSERT_EQ(pixels.size(), size_t(W) * H * 4);
            for (size_t i = 0; i < pixels.size(); ++i)
                ASSERT_LE(std::abs(int(pixels[i]) - int(want[i % 4])), 1) << (t == target ? "target" : "copy") << i;
        }
        render->purge();
        target->release();
        copy->release();
        render->purge();
    }
    ZrGpuDevice::setCurrent(nullptr);
}

} // namespace
