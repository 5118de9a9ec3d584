#pragma once
// A renderer over a recording device of its own, with the scene and overlay
// passes of `move` replaced by test routines, and a small set of device
// objects and records that draws need (a vertex shader, an input layout, a
// vertex and an index buffer, a colour and a depth target), so that tests
// write commands into the frame's command memory as the draw contexts will.

#include "engine/render/cDraw.h"
#include "engine/render/device/nDrawCommand.h"
#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/sRender.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/nDrawState.h"
#include "engine/render/shader/nDrawTargetView.h"
#include "engine/render/shader/rShader2.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

/// Fills `db` with parameters named `<fillerPrefix><n>` up to the draw-state slot and adds
/// the draw-state block there, eight zero bytes, where the draw contexts look for it.
/// Answers the block's object number (the slot, unless `db` already went past it).
inline uint32_t addDrawStateBlock(rShader2& db, const char* fillerPrefix) {
    while (db.getObjectNum() < cDraw::SLOT_DRAW_STATE)
        db.addObject((fillerPrefix + std::to_string(db.getObjectNum())).c_str(), rShader2::KIND_PARAMETER);
    const uint32_t block = db.addObject("CBDrawState", rShader2::KIND_CONSTANT_BUFFER);
    if (block == cDraw::SLOT_DRAW_STATE) db.getObject(block)->mContents.assign(8, 0);
    return block;
}

/// A renderer whose passes run test routines.
class ZrTestRender : public sRender {
public:
    /// Small pools: 1 MiB of command memory per buffer, 512 KiB of temporary vertices,
    /// 256 Ki indices.
    explicit ZrTestRender(bool parallel)
        : sRender(parallel ? 0u : uint32_t(FLAG_NO_THREAD), 2u << 20, 0, 512u << 10, 512u << 10, 0, 0, 0) {
        mParallelRendering = parallel;
    }
    std::function<void()> mScene;
    std::function<void()> mOverlay;

protected:
    void drawScene() override {
        if (mScene) mScene();
    }
    void drawOverlay() override {
        if (mOverlay) mOverlay();
    }
};

/// The device, the renderer and the objects draws refer to.
class ZrRenderFrameTest : public ::testing::Test {
protected:
    static constexpr uint16_t WIDTH = 64;
    static constexpr uint16_t HEIGHT = 32;

    void SetUp() override { ZrGpuDevice::setCurrent(&mDevice); }
    void TearDown() override {
        destroyObjects();
        mRender.reset();
        EXPECT_EQ(mDevice.getLiveObjectNum(), 0u) << "device objects left behind";
        ZrGpuDevice::setCurrent(nullptr);
    }

    /// Makes the renderer (inline or parallel) and the objects, and applies the first display
    /// change so that frames are recorded.
    void start(bool parallel) {
        mRender = std::make_unique<ZrTestRender>(parallel);
        mRender->applyDisplayChanges();
        makeObjects();
        mDevice.clearCalls();
    }

    void makeObjects() {
        const uint8_t code[4] = {1, 2, 3, 4};
        ASSERT_EQ(mDevice.createShader(ZrGpuStage::VERTEX, code, 4, &mVertexShader), ZrGpuDevice::OK);
        ASSERT_EQ(mDevice.createShader(ZrGpuStage::PIXEL, code, 4, &mPixelShader), ZrGpuDevice::OK);
        const ZrGpuInputElement element{"POSITION", 0, ZrGpuFormat::R32G32_FLOAT, 0, 0};
        ASSERT_EQ(mDevice.createInputLayout(&element, 1, &mLayout), ZrGpuDevice::OK);
        mEntry.mpShader[0] = mVertexShader;
        mEntry.mpShader[1] = mPixelShader;
        mEntry.mpInputLayout = mLayout;

        mVertices = new nDraw::VertexBuffer(4096, nDraw::Buffer::USAGE_DEFAULT, nullptr);
        mIndices = new nDraw::IndexBuffer(2048, nDraw::Buffer::USAGE_DEFAULT, nullptr);
        mStream.mpVertex[0] = mVertices;
        mStream.mStride[0] = 8;
        mStream.mpIndex = mIndices;

        mColor = makeTargetView(false);
        mDepth = makeDepthView();
        mTarget.mpColor[0] = mColor;
        mTarget.mpDepth = mDepth;
        mTarget.mFlags = 1;
        mTarget.mViewport[0] = {0, 0, WIDTH, HEIGHT};
        mTarget.mScissor = {0, 0, WIDTH, HEIGHT};
        mTarget.mWidth = WIDTH;
        mTarget.mHeight = HEIGHT;

        mBlend = new nDraw::BlendState(ZrGpuBlendDesc());
        mDepthState = new nDraw::DepthStencilState(ZrGpuDepthStencilDesc());
        mRaster = new nDraw::RasterizerState(ZrGpuRasterizerDesc(), ZrGpuRasterizerDesc());
        mOutputMerger.mpBlend = mBlend;
        mOutputMerger.mpDepthStencil = mDepthState;
        mOutputMerger.mpRasterizer = mRaster;

        mStrip.mpShader = &mEntry;
        mStrip.mFlags = nDraw::ShaderRecord::topologyFlags(4);
        mList.mpShader = &mEntry;
        mList.mFlags = nDraw::ShaderRecord::topologyFlags(3);
    }

    /// A colour target over a texture of its own (multisampled: 4 samples).
    nDraw::RenderTargetView* makeTargetView(bool multisampled) {
        ZrGpuTextureDesc d;
        d.mWidth = WIDTH;
        d.mHeight = HEIGHT;
        d.mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
        d.mBindFlags = BIND_RENDER_TARGET;
        d.mSampleCount = multisampled ? 4 : 1;
        ZrGpuTexture* texture = nullptr;
        EXPECT_EQ(mDevice.createTexture(d, nullptr, &texture), ZrGpuDevice::OK);
        mTextures.push_back(texture);
        ZrGpuTargetViewDesc v;
        v.mFormat = d.mFormat;
        ZrGpuRenderTargetView* view = nullptr;
        EXPECT_EQ(mDevice.createRenderTargetView(texture, v, &view), ZrGpuDevice::OK);
        return new nDraw::RenderTargetView(&mDevice, view, texture, 0, multisampled);
    }

    nDraw::DepthStencilView* makeDepthView() {
        ZrGpuTextureDesc d;
        d.mWidth = WIDTH;
        d.mHeight = HEIGHT;
        d.mFormat = ZrGpuFormat::D24_UNORM_S8_UINT;
        d.mBindFlags = BIND_DEPTH_STENCIL;
        ZrGpuTexture* texture = nullptr;
        EXPECT_EQ(mDevice.createTexture(d, nullptr, &texture), ZrGpuDevice::OK);
        mTextures.push_back(texture);
        ZrGpuTargetViewDesc v;
        v.mFormat = d.mFormat;
        ZrGpuDepthStencilView* view = nullptr;
        EXPECT_EQ(mDevice.createDepthStencilView(texture, v, &view), ZrGpuDevice::OK);
        return new nDraw::DepthStencilView(&mDevice, view, texture, 0);
    }

    void destroyObjects() {
        // The frame in flight may still read the objects.
        if (mRender) mRender->purge();
        for (nDraw::Resource* r : mResources) r->release();
        mResources.clear();
        if (mVertices) mVertices->release();
        if (mIndices) mIndices->release();
        mVertices = nullptr;
        mIndices = nullptr;
        for (nDraw::Resource* r : std::initializer_list<nDraw::Resource*>{mColor, mDepth, mBlend, mDepthState, mRaster}) {
            if (r) r->release();
        }
        mColor = nullptr;
        mDepth = nullptr;
        mBlend = nullptr;
        mDepthState = nullptr;
        mRaster = nullptr;
        if (mRender) mRender->purge();
        for (ZrGpuTexture* t : mTextures) mDevice.release(t);
        mTextures.clear();
        mDevice.release(mVertexShader);
        mDevice.release(mPixelShader);
        mDevice.release(mLayout);
        mVertexShader = mPixelShader = nullptr;
        mLayout = nullptr;
    }

    /// A command of type T in the frame's command memory, tagged at the top level.
    template <class T>
    T* record(const T& command, bool tag = true) {
        void* p = mRender->allocCommandMemory(sizeof(T));
        if (!p) return nullptr;
        T* c = new (p) T(command);
        if (tag) mRender->addTag(0, c);
        return c;
    }

    /// A draw of `kind` over the fixture's records with `shader` and the given words.
    nDraw::DrawCommand drawOf(uint32_t kind, const nDraw::ShaderRecord* shader, std::initializer_list<uint32_t> args) {
        nDraw::DrawCommand d;
        d.mHeader = nDraw::makeCommandHeader(kind);
        d.mpTarget = &mTarget;
        d.mpOutputMerger = &mOutputMerger;
        d.mpShader = shader;
        d.mpStream = &mStream;
        uint32_t i = 0;
        for (uint32_t a : args) d.mArg[i++] = a;
        return d;
    }

    /// Runs one frame whose scene records with `scene`; returns the device calls of the
    /// frame's execution and presentation, without the temporary buffers' maps.
    std::vector<std::string> frame(const std::function<void()>& scene) {
        mRender->mScene = scene;
        mRender->kickFrame();
        mRender->move();
        mDevice.clearCalls();
        mRender->waitFrame();
        mRender->mScene = nullptr;
        return mDevice.getLog(
            "clearState setRenderTargets setViewports setScissorRects setBlendState setDepthStencilState "
            "setRasterizerState setIndexBuffer setVertexBuffers setTopology setInputLayout setShader "
            "setShaderResources setSamplers setConstantBuffers updateSubresource draw drawIndexed drawInstanced "
            "drawIndexedInstanced clearRenderTargetView clearDepthStencilView copySubresourceRegion "
            "resolveSubresource beginQuery endQuery");
    }

    /// The lines of `log` whose call name is `name`.
    static std::vector<std::string> only(const std::vector<std::string>& log, const std::string& name) {
        std::vector<std::string> out;
        for (const std::string& line : log) {
            if (line == name || line.rfind(name + " ", 0) == 0) out.push_back(line);
        }
        return out;
    }

    ZrGpuRecordingDevice mDevice;
    std::unique_ptr<ZrTestRender> mRender;
    ZrGpuShader* mVertexShader = nullptr;
    ZrGpuShader* mPixelShader = nullptr;
    ZrGpuInputLayout* mLayout = nullptr;
    std::vector<ZrGpuTexture*> mTextures;
    std::vector<nDraw::Resource*> mResources; ///< released at the end
    ShaderEntry mEntry;
    nDraw::VertexBuffer* mVertices = nullptr;
    nDraw::IndexBuffer* mIndices = nullptr;
    nDraw::RenderTargetView* mColor = nullptr;
    nDraw::DepthStencilView* mDepth = nullptr;
    nDraw::BlendState* mBlend = nullptr;
    nDraw::DepthStencilState* mDepthState = nullptr;
    nDraw::RasterizerState* mRaster = nullptr;
    nDraw::TargetRecord mTarget;
    nDraw::OutputMergerRecord mOutputMerger;
    nDraw::StreamRecord mStream;
    nDraw::ShaderRecord mStrip;
    nDraw::ShaderRecord mList;
};
