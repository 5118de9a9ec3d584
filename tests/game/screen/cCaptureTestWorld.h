#pragma once
// What the screen-capture tests run in: a renderer over the recording device
// whose scene binds a picture target of one colour, and a game
// resource system whose folder holds the two capture textures as the demo data
// has them (render targets of the back buffer's size).
//
//   cCaptureTestWorld world;
//   world.setUp("uCaptureTest");        // in SetUp
//   ... uCapture c; c.start(); world.renderFrame(0xFF0000FF); ... // a red frame
//   world.tearDown();                   // in TearDown, once no capture or hub holds a texture

#include "engine/io/ZrFile.h"
#include "engine/render/resource/rRenderTargetTexture.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/shader/nDrawTexture.h"
#include "game/main/services/sKaldoResource.h"
#include "game/screen/uCapture.h"
#include "tests/engine/render/ZrRenderTestFrame.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

class cCaptureTestWorld {
public:
    /// The device current, the renderer after its first display change, the texture files
    /// below a temporary folder named after `name`, the resource system.
    void setUp(const char* name) {
        ZrGpuDevice::setCurrent(&mDevice);
        mRender = std::make_unique<ZrTestRender>(false);
        mRender->applyDisplayChanges();
        mDir = std::filesystem::temp_directory_path() / (std::string("zr_") + name + "_" +
                                                         std::to_string(std::random_device{}()));
        std::filesystem::create_directories(mDir);
        for (const char* path : {uCapture::SCENE_TEXTURE_PATH, uCapture::SCREEN_BREAK_TEXTURE_PATH})
            zrWriteTestFile(mDir / "nativeDX10", std::string(path) + ".rtex", screenTargetFile());
        mResources = std::make_unique<sKaldoResource>();
        mResources->setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());
    }

    void tearDown() {
        mResources.reset();
        if (mRender) mRender->purge();
        for (nDraw::Texture* t : mPictures) t->release();
        mPictures.clear();
        mRender.reset();
        EXPECT_EQ(mDevice.getLiveObjectNum(), 0u) << "device objects left behind";
        ZrGpuDevice::setCurrent(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }

    /// The 16 bytes of a one-level RGBA8 render target as large as the back buffer.
    static std::vector<uint8_t> screenTargetFile() {
        std::vector<uint8_t> bytes(rRenderTargetTexture::FILE_SIZE);
        rRenderTargetTexture::writeHeader(bytes.data(), rRenderTargetTexture::KIND_2D, rRenderTargetTexture::RELATIVE_UNIT,
                                          rRenderTargetTexture::RELATIVE_UNIT, 1, nDraw::Texture::FORMAT_RGBA8, true, 1, 0);
        return bytes;
    }

    /// One renderer frame; its scene binds a picture of the screen's size filled with `rgba`
    /// (bytes r, g, b, a from the most significant one) unless `bind` is false (no picture
    /// that frame).
    void renderFrame(uint32_t rgba = 0xFF0000FF, bool bind = true) {
        nDraw::Texture* picture = bind ? makePicture(rgba) : nullptr;
        mRender->mScene = [this, picture] {
            if (picture) mRender->getDraw()->setRenderTarget(picture->getTargetView(), nullptr, 0);
        };
        mRender->kickFrame();
        mRender->move();
        mRender->waitFrame();
        mRender->mScene = nullptr;
    }

    /// A render target of the screen's size whose every pixel is `rgba`.
    nDraw::Texture* makePicture(uint32_t rgba) {
        const uint32_t w = uint32_t(mRender->mScreenSize.mWidth), h = uint32_t(mRender->mScreenSize.mHeight);
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = uint8_t(rgba >> 24);
            pixels[i + 1] = uint8_t(rgba >> 16);
            pixels[i + 2] = uint8_t(rgba >> 8);
            pixels[i + 3] = uint8_t(rgba);
        }
        auto* t = new nDraw::Texture();
        t->initTexture2D(w, h, 1, 1, nDraw::Texture::FORMAT_RGBA8, nDraw::Buffer::USAGE_RENDER_TARGET, 0, pixels.data());
        mPictures.push_back(t);
        return t;
    }

    /// The first pixel of `texture`'s device texture (empty without one).
    std::vector<uint8_t> firstPixel(const rTexture* texture) {
        const nDraw::Texture* t = texture ? texture->getTexture() : nullptr;
        const std::vector<uint8_t> bytes = t ? mDevice.getData(t->getDeviceTexture(), 0) : std::vector<uint8_t>{};
        return bytes.size() >= 4 ? std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4) : std::vector<uint8_t>{};
    }

    ZrGpuRecordingDevice mDevice;
    std::unique_ptr<ZrTestRender> mRender;
    std::unique_ptr<sKaldoResource> mResources;
    std::vector<nDraw::Texture*> mPictures; ///< the frames' pictures, released at the end
    std::filesystem::path mDir;
};
