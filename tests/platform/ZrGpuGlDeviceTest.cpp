#include "platform/gpu/ZrGpuGlDevice.h"
#include "platform/gpu/ZrGpuGlFormat.h"
#include "platform/gpu/ZrGpuShaderBlob.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

/// A headless GL device for one test, or a skip with the one line that says why not.
#define GL_DEVICE_TEST_OPEN(device)                                                                                    \
    std::string glOpenError;                                                                                           \
    std::unique_ptr<ZrGpuGlDevice> device = ZrGpuGlDevice::create(nullptr, &glOpenError);                              \
    if (!device) GTEST_SKIP() << "no OpenGL 4.5 context through EGL: " << glOpenError

std::vector<uint8_t> glTestBlob(ZrGpuStage stage, const char* glsl,
                                std::vector<ZrGpuShaderBlob::Binding> bindings = {}) {
    ZrGpuShaderBlob blob;
    blob.mStage = stage;
    blob.mGlsl = glsl;
    blob.mTargetMask = stage == ZrGpuStage::PIXEL ? 1 : 0;
    blob.mBindings = std::move(bindings);
    return blob.write();
}

ZrGpuShader* glTestShader(ZrGpuDevice& device, ZrGpuStage stage, const char* glsl,
                          std::vector<ZrGpuShaderBlob::Binding> bindings = {}) {
    const std::vector<uint8_t> code = glTestBlob(stage, glsl, std::move(bindings));
    ZrGpuShader* shader = nullptr;
    EXPECT_EQ(device.createShader(stage, code.data(), uint32_t(code.size()), &shader), ZrGpuDevice::OK);
    return shader;
}

ZrGpuTextureDesc glTestTarget(uint32_t w, uint32_t h, ZrGpuFormat format, uint32_t bind, uint32_t samples = 1) {
    ZrGpuTextureDesc d;
    d.mWidth = w;
    d.mHeight = h;
    d.mFormat = format;
    d.mBindFlags = bind;
    d.mSampleCount = samples;
    return d;
}

/// Reads a texture back through the device's own calls: a copy into a staging texture, then
/// a map for reading.
std::vector<uint8_t> glTestReadBack(ZrGpuDevice& device, ZrGpuTexture* texture) {
    ZrGpuTextureDesc d;
    EXPECT_TRUE(device.getTextureDesc(texture, &d));
    d.mUsage = ZrGpuUsage::STAGING;
    d.mBindFlags = 0;
    d.mCpuAccess = CPU_ACCESS_READ;
    ZrGpuTexture* staging = nullptr;
    EXPECT_EQ(device.createTexture(d, nullptr, &staging), ZrGpuDevice::OK);
    device.copyResource(staging, texture);
    void* p = nullptr;
    EXPECT_EQ(device.map(staging, 0, ZrGpuMap::READ, &p), ZrGpuDevice::OK);
    uint32_t rowBytes = 0, rows = 0;
    ZrGpuFormatInfo::of(d.mFormat).packedSize(d.mWidth, d.mHeight, &rowBytes, &rows);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size_t(rowBytes) * rows);
    device.unmap(staging, 0);
    device.release(staging);
    return bytes;
}

void glTestExpectPixel(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y,
                       std::array<int, 4> want, int tolerance) {
    const size_t at = (size_t(y) * width + x) * 4;
    ASSERT_LE(at + 4, rgba.size());
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(int(rgba[at + c]), want[c], tolerance) << "pixel " << x << "," << y << " channel " << c;
}

constexpr const char* kGlTestFlatVs = R"(#version 450
layout(location = 0) in vec3 POSITION;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(POSITION, 1.0); }
)";

/// One triangle over the whole target, clockwise on screen (so not culled), from no vertices.
constexpr const char* kGlTestFullScreenVs = R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(gl_VertexID == 2 ? 3.0 : -1.0, gl_VertexID == 1 ? 3.0 : -1.0, 0.5, 1.0); }
)";

constexpr const char* kGlTestRedPs = R"(#version 450
layout(location = 0) out vec4 SV_TARGET0;
void main() { SV_TARGET0 = vec4(1.0, 0.0, 0.0, 1.0); }
)";

/// A colour target with its view, and a depth target with its view, of one size.
struct GlTestTargets {
    ZrGpuTexture* mpColour = nullptr;
    ZrGpuRenderTargetView* mpColourView = nullptr;
    ZrGpuTexture* mpDepth = nullptr;
    ZrGpuDepthStencilView* mpDepthView = nullptr;

    GlTestTargets(ZrGpuDevice& device, uint32_t size, bool depth, ZrGpuFormat format = ZrGpuFormat::R8G8B8A8_UNORM) {
        EXPECT_EQ(device.createTexture(glTestTarget(size, size, format, BIND_RENDER_TARGET | BIND_SHADER_RESOURCE),
                                       nullptr, &mpColour),
                  ZrGpuDevice::OK);
        ZrGpuTargetViewDesc v;
        v.mFormat = format;
        EXPECT_EQ(device.createRenderTargetView(mpColour, v, &mpColourView), ZrGpuDevice::OK);
        if (!depth) return;
        EXPECT_EQ(device.createTexture(glTestTarget(size, size, ZrGpuFormat::R24G8_TYPELESS, BIND_DEPTH_STENCIL),
                                       nullptr, &mpDepth),
                  ZrGpuDevice::OK);
        v.mFormat = ZrGpuFormat::D24_UNORM_S8_UINT;
        EXPECT_EQ(device.createDepthStencilView(mpDepth, v, &mpDepthView), ZrGpuDevice::OK);
    }
    void release(ZrGpuDevice& device) {
        device.release(mpColourView);
        device.release(mpColour);
        device.release(mpDepthView);
        device.release(mpDepth);
    }
};

TEST(ZrGpuGlDeviceTest, AClearedTargetReadsBackItsColour) {
    GL_DEVICE_TEST_OPEN(device);
    GlTestTargets targets(*device, 8, false);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    device->clearRenderTargetView(targets.mpColourView, colour);
    const std::vector<uint8_t> pixels = glTestReadBack(*device, targets.mpColour);
    ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
    for (uint32_t y = 0; y < 8; y += 7) {
        for (uint32_t x = 0; x < 8; x += 7) glTestExpectPixel(pixels, 8, x, y, {64, 128, 191, 255}, 1);
    }
    targets.release(*device);
    EXPECT_EQ(device->getErrorNum(), 0u) << ::testing::PrintToString(device->getErrors());
    EXPECT_EQ(device->getGlErrorNum(), 0u) << ::testing::PrintToString(device->getGlErrors());
}

/// Draws one triangle covering the top half of clip space at depth 0.5, over depth cleared
/// to `clearDepth`, with a LESS test, inside `query` when one is given; answers the colour
/// target's pixels.
std::vector<uint8_t> glTestDrawTopTriangle(ZrGpuGlDevice& device, float clearDepth, ZrGpuQuery* query = nullptr) {
    constexpr uint32_t size = 16;
    GlTestTargets targets(device, size, true);
    const float black[4] = {0, 0, 0, 1};
    device.clearRenderTargetView(targets.mpColourView, black);
    device.clearDepthStencilView(targets.mpDepthView, ZrGpuDevice::CLEAR_DEPTH | ZrGpuDevice::CLEAR_STENCIL, clearDepth,
                                 0);

    // Clockwise in the top-down window space: the front face under the default culling.
    const float vertices[] = {-1,      0, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f,
                              /**/ -1, 0, 0.5f, 1,  1, 0.5f, 1, 0, 0.5f};
    ZrGpuBufferDesc bd;
    bd.mByteWidth = sizeof(vertices);
    bd.mUsage = ZrGpuUsage::IMMUTABLE;
    bd.mBindFlags = BIND_VERTEX_BUFFER;
    ZrGpuBuffer* vb = nullptr;
    EXPECT_EQ(device.createBuffer(bd, vertices, &vb), ZrGpuDevice::OK);
    ZrGpuInputElement element;
    element.mpSemantic = "POSITION";
    element.mFormat = ZrGpuFormat::R32G32B32_FLOAT;
    ZrGpuInputLayout* layout = nullptr;
    EXPECT_EQ(device.createInputLayout(&element, 1, &layout), ZrGpuDevice::OK);
    ZrGpuShader* vs = glTestShader(device, ZrGpuStage::VERTEX, kGlTestFlatVs);
    ZrGpuShader* ps = glTestShader(device, ZrGpuStage::PIXEL, kGlTestRedPs);
    ZrGpuDepthStencilDesc dsd;
    dsd.mDepthFunc = 2; // less
    ZrGpuDepthStencilState* ds = nullptr;
    EXPECT_EQ(device.createDepthStencilState(dsd, &ds), ZrGpuDevice::OK);
    ZrGpuRasterizerState* rs = nullptr;
    EXPECT_EQ(device.createRasterizerState(ZrGpuRasterizerDesc(), &rs), ZrGpuDevice::OK);

    const uint32_t stride = 12, offset = 0;
    device.setRenderTargets(1, &targets.mpColourView, targets.mpDepthView);
    const ZrGpuViewport viewport{0, 0, size, size, 0, 1};
    device.setViewports(1, &viewport);
    device.setInputLayout(layout);
    device.setVertexBuffers(0, 1, &vb, &stride, &offset);
    device.setTopology(ZrGpuTopology::TRIANGLE_LIST);
    device.setShader(ZrGpuStage::VERTEX, vs);
    device.setShader(ZrGpuStage::PIXEL, ps);
    device.setDepthStencilState(ds, 0);
    device.setRasterizerState(rs);
    if (query) device.beginQuery(query);
    device.draw(6, 0);
    if (query) device.endQuery(query);

    std::vector<uint8_t> pixels = glTestReadBack(device, targets.mpColour);
    device.clearState();
    for (ZrGpuObject* o : std::initializer_list<ZrGpuObject*>{vb, layout, vs, ps, ds, rs}) device.release(o);
    targets.release(device);
    return pixels;
}

TEST(ZrGpuGlDeviceTest, ATriangleInTheTopHalfLandsInTheTopRowsAndPassesALessDepthTest) {
    GL_DEVICE_TEST_OPEN(device);
    // Depth 0.5 is less than 0.6: the top half turns red, the bottom half stays black.
    std::vector<uint8_t> pixels = glTestDrawTopTriangle(*device, 0.6f);
    for (uint32_t y : {0u, 3u, 7u}) glTestExpectPixel(pixels, 16, 5, y, {255, 0, 0, 255}, 0);
    for (uint32_t y : {8u, 12u, 15u}) glTestExpectPixel(pixels, 16, 5, y, {0, 0, 0, 255}, 0);
    // Not less than 0.4: nothing is drawn.
    pixels = glTestDrawTopTriangle(*device, 0.4f);
    for (uint32_t y : {0u, 7u, 15u}) glTestExpectPixel(pixels, 16, 5, y, {0, 0, 0, 255}, 0);
    EXPECT_EQ(device->getErrorNum(), 0u) << ::testing::PrintToString(device->getErrors());
    EXPECT_EQ(device->getGlErrorNum(), 0u) << ::testing::PrintToString(device->getGlErrors());
}

TEST(ZrGpuGlDeviceTest, OcclusionQueriesCountTheSamplesThatPassedWithoutWaiting) {
    GL_DEVICE_TEST_OPEN(device);
    ZrGpuQuery* query = nullptr;
    ASSERT_EQ(device->createQuery(&query), ZrGpuDevice::OK);
    uint64_t samples = 99;
    EXPECT_EQ(device->getQueryData(query, &samples), ZrGpuDevice::S_FALSE) << "never ended";
    EXPECT_EQ(samples, 99u);
    // The top half of a 16 x 16 target passes; then nothing does.
    for (const auto& [depth, expected] : {std::pair<float, uint64_t>{0.6f, 128}, {0.4f, 0}}) {
        glTestDrawTopTriangle(*device, depth, query);
        uint32_t result = ZrGpuDevice::S_FALSE;
        // Each call only looks: the flushes give the GL time to finish.
        for (int i = 0; i < 10000 && result == ZrGpuDevice::S_FALSE; ++i) {
            device->flush();
            result = device->getQueryData(query, &samples);
        }
        ASSERT_EQ(result, ZrGpuDevice::OK);
        EXPECT_EQ(samples, expected) << depth;
    }
    device->release(query);
    EXPECT_EQ(device->getErrorNum(), 0u) << ::testing::PrintToString(device->getErrors());
    EXPECT_EQ(device->getGlErrorNum(), 0u) << ::testing::PrintToString(device->getGlErrors());
}

TEST(ZrGpuGlDeviceTest, AResizedSwapChainDrawsIntoItsNewBuffer) {
    GL_DEVICE_TEST_OPEN(device);
    ZrGpuSwapChainDesc cd;
    cd.mWidth = 4;
    cd.mHeight = 2;
    ZrGpuSwapChain* chain = nullptr;
    ASSERT_EQ(device->createSwapChain(cd, &chain), ZrGpuDevice::OK);
    // Refused while its buffer is held.
    ZrGpuTexture* buffer = nullptr;
    ASSERT_EQ(device->getBuffer(chain, &buffer), ZrGpuDevice::OK);
    EXPECT_EQ(device->resizeBuffers(chain, 1, 8, 6, ZrGpuFormat::R8G8B8A8_UNORM, 0),
              ZrGpuDevice::DXGI_ERROR_INVALID_CALL);
    device->release(buffer);
    ASSERT_EQ(device->resizeBuffers(chain, 1, 8, 6, ZrGpuFormat::R8G8B8A8_UNORM, 0), ZrGpuDevice::OK);
    ZrGpuSwapChainDesc now;
    ASSERT_EQ(device->getSwapChainDesc(chain, &now), ZrGpuDevice::OK);
    EXPECT_EQ(now.mWidth, 8u);
    EXPECT_EQ(now.mHeight, 6u);

    ASSERT_EQ(device->getBuffer(chain, &buffer), ZrGpuDevice::OK);
    ZrGpuRenderTargetView* view = nullptr;
    ZrGpuTargetViewDesc v;
    v.mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
    ASSERT_EQ(device->createRenderTargetView(buffer, v, &view), ZrGpuDevice::OK);
    const float colour[4] = {0, 1, 0, 1};
    device->clearRenderTargetView(view, colour);
    EXPECT_EQ(device->present(chain, 0, 0), ZrGpuDevice::OK);
    const std::vector<uint8_t> pixels = device->readTexture(buffer, 0);
    ASSERT_EQ(pixels.size(), 8u * 6u * 4u);
    glTestExpectPixel(pixels, 8, 7, 5, {0, 255, 0, 255}, 0);
    device->release(view);
    device->release(buffer);
    device->release(chain);
    EXPECT_EQ(device->getLiveObjectNum(), 0u);
    EXPECT_EQ(device->getErrorNum(), 1u) << "the refused resize";
    EXPECT_EQ(device->getGlErrorNum(), 0u) << ::testing::PrintToString(device->getGlErrors());
}

TEST(ZrGpuGlDeviceTest, AMultisampledTargetResolvesIntoASingleSampledOne) {
    GL_DEVICE_TEST_OPEN(device);
    uint32_t levels = 0;
    ASSERT_EQ(device->checkMultisampleQualityLevels(ZrGpuFormat::R8G8B8A8_UNORM, 4, &levels), ZrGpuDevice::OK);
    ASSERT_GT(levels, 0u);
    // A coverage-sample quality makes a plain 4-sample texture.
    ZrGpuTextureDesc msDesc = glTestTarget(4, 4, ZrGpuFormat::R8G8B8A8_UNORM, BIND_RENDER_TARGET, 4);
    msDesc.mSampleQuality = 8;
    ZrGpuTexture* ms = nullptr;
    ASSERT_EQ(device->createTexture(msDesc, nullptr, &ms), ZrGpuDevice::OK);
    ZrGpuRenderTargetView* view = nullptr;
    ZrGpuTargetViewDesc v;
    v.mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
    ASSERT_EQ(device->createRenderTargetView(ms, v, &view), ZrGpuDevice::OK);
    const float colour[4] = {0, 1, 0, 1};
    device->clearRenderTargetView(view, colour);
    ZrGpuTexture* single = nullptr;
    ASSERT_EQ(
        device->createTexture(glTestTarget(4, 4, ZrGpuFormat::R8G8B8A8_UNORM, BIND_SHADER_RESOURCE), nullptr, &single),
        ZrGpuDevice::OK);
    device->resolveSubresource(single, 0, ms, 0, ZrGpuFormat::R8G8B8A8_UNORM);
    const std::vector<uint8_t> pixels = glTestReadBack(*device, single);
    glTestExpectPixel(pixels, 4, 0, 0, {0, 255, 0, 255}, 0);
    glTestExpectPixel(pixels, 4, 3, 3, {0, 255, 0, 255}, 0);

    // A count the GL does not offer is refused before anything is made.
    ZrGpuTexture* tooMany = nullptr;
    EXPECT_EQ(device->createTexture(glTestTarget(4, 4, ZrGpuFormat::R8G8B8A8_UNORM, BIND_RENDER_TARGET, 64), nullptr,
                                    &tooMany),
              ZrGpuDevice::E_INVALIDARG);
    EXPECT_EQ(tooMany, nullptr);
    EXPECT_EQ(device->getErrorNum(), 1u);
    device->release(view);
    device->release(ms);
    device->release(single);
    EXPECT_EQ(device->getGlErrorNum(), 0u) << ::testing::PrintToString(device->getGlErrors());
}

TEST(ZrGpuGlDeviceTest, CallsFromAnotherThreadAreAnsweredAtOnceAndTheirWorkRunsOnTheContextThread) {
    GL_DEVICE_TEST_OPEN(device);
    ZrGpuTexture* texture = nullptr;
    ZrGpuRenderTargetView* view = nullptr;
    size_t queuedAfterCalls = 0;
    bool otherThreadHadContext = true;
    std::thread other([&] {
        otherThreadHadContext = device->isContextThread();
        EXPECT_EQ(device->createTexture(
                      glTestTarget(2, 2, ZrGpuFormat::R8G8B8A8_UNORM, BIND_RENDER_TARGET | BIND_SHADER_RESOURCE),
                      nullptr, &texture),
                  ZrGpuDevice::OK);
        ZrGpuTargetViewDesc v;
        v.mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
        EXPECT_EQ(device->createRenderTargetView(texture, v, &view), ZrGpuDevice::OK);
        const float colour[4] = {1, 0, 1, 1};
        device->clearRenderTargetView(view, colour);
        // A refused call is answered at once too, and queues nothing.
        device->clearRenderTargetView(nullptr, colour);
        queuedAfterCalls = device->getQueuedNum();
    });
    other.join();
    EXPECT_FALSE(otherThreadHadContext);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(view, nullptr);
    // Three pieces of GL work wait for the context's thread.
    EXPECT_EQ(queuedAfterCalls, 3u);
    EXPECT_EQ(device->getQueuedNum(), 3u);
    EXPECT_EQ(device->getErrorNum(), 1u);
    device->runQueued();
    EXPECT_EQ(device->getQueuedNum(), 0u);
    EXPECT_EQ(device->readTexture(texture, 0),
              (std::vector<uint8_t>{255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255}));

    // A read from another thread waits until the context's thread has run it.
    std::atomic<bool> readDone{false};
    std::vector<uint8_t> read;
    std::thread reader([&] {
        read = device->readTexture(texture, 0);
        readDone = true;
    });
    while (!readDone) {
        device->runQueued();
        std::this_thread::yield();
    }
    reader.join();
    EXPECT_EQ(read.size(), 16u);
    EXPECT_EQ(read[0], 255);
    EXPECT_EQ(read[1], 0);
    device->release(view);
    device->release(texture);
    EXPECT_EQ(device->getGlErrorNum(), 0u) << ::testing::PrintToString(device->getGlErrors());
}

TEST(ZrGpuGlDeviceTest, TheContextMovesToTheThreadThatExecutesTheFrame) {
    GL_DEVICE_TEST_OPEN(device);
    ZrGpuTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(glTestTarget(1, 1, ZrGpuFormat::R8G8B8A8_UNORM, BIND_RENDER_TARGET), nullptr,
                                    &texture),
              ZrGpuDevice::OK);
    ZrGpuRenderTargetView* view = nullptr;
    ZrGpuTargetViewDesc v;
    v.mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
    ASSERT_EQ(device->createRenderTargetView(texture, v, &view), ZrGpuDevice::OK);

    // The creating thread lets the context go; the frame's thread takes it and draws.
    device->unbindContext();
    EXPECT_FALSE(device->isContextThread());
    std::vector<uint8_t> seenByFrameThread;
    std::thread frame([&] {
        ASSERT_TRUE(device->bindContext());
        EXPECT_TRUE(device->isContextThread());
        const float colour[4] = {0, 1, 1, 1};
        device->clearRenderTargetView(view, colour);
        seenByFrameThread = device->readTexture(texture, 0);
        device->unbindContext();
    });
    frame.join();
    EXPECT_EQ(seenByFrameThread, (std::vector<uint8_t>{0, 255, 255, 255}));

    // Back on this thread, the context holds what the frame's thread drew.
    ASSERT_TRUE(device->bindContext());
    EXPECT_EQ(device->readTexture(texture, 0), (std::vector<uint8_t>{0, 255, 255, 255}));
    device->release(view);
    device->release(texture);
    EXPECT_EQ(device->getGlErrorNum(), 0u) << ::testing::PrintToString(device->getGlErrors());
}

/// One texel of each engine format, the bytes that hold it and the RGBA a shader reads.
struct GlFormatCase {
    std::vector<uint8_t> mBytes;
    std::array<float, 4> mRead;
    float mTolerance;
};

/// A 4 x 4 block of the block formats, every texel one colour.
GlFormatCase glFormatCaseFor(const ZrGpuGlFormat& f) {
    const float t = 1.0f / 250;
    using F = ZrGpuFormat;
    switch (f.mDeviceFormat) {
    case F::R32G32B32A32_FLOAT: {
        const float v[4] = {0.25f, 0.5f, 0.75f, 1};
        std::vector<uint8_t> b(16);
        std::memcpy(b.data(), v, 16);
        return {b, {0.25f, 0.5f, 0.75f, 1}, 0};
    }
    case F::R16G16B16A16_FLOAT:
        return {{0, 0x34, 0, 0x38, 0, 0x3A, 0, 0x3C}, {0.25f, 0.5f, 0.75f, 1}, 0};
    case F::R16G16B16A16_UNORM:
        return {{0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF}, {0, 1, 0, 1}, 0};
    case F::R16G16B16A16_SNORM:
        return {{0xFF, 0x7F, 0x01, 0x80, 0, 0, 0xFF, 0x7F}, {1, -1, 0, 1}, t};
    case F::R32G32_FLOAT: {
        const float v[2] = {0.5f, 2};
        std::vector<uint8_t> b(8);
        std::memcpy(b.data(), v, 8);
        return {b, {0.5f, 2, 0, 1}, 0};
    }
    case F::R10G10B10A2_UNORM:
        return {{0xFF, 0x03, 0, 0xC0}, {1, 0, 0, 1}, 0}; // red in the low bits
    case F::R8G8B8A8_UNORM:
        return {{255, 128, 0, 64}, {1, 128 / 255.f, 0, 64 / 255.f}, t};
    case F::R8G8B8A8_SNORM:
        return {{127, 0x81, 0, 127}, {1, -1, 0, 1}, t};
    case F::R8G8B8A8_UNORM_SRGB:
        return {{255, 0, 188, 255}, {1, 0, 0.5f, 1}, 0.01f};
    case F::R16_UINT:
        return {{0x34, 0x12}, {0x1234, 0, 0, 1}, 0};
    case F::R16G16_FLOAT:
        return {{0, 0x3C, 0, 0xC0}, {1, -2, 0, 1}, 0};
    case F::R16G16_UNORM:
        return {{0xFF, 0xFF, 0, 0}, {1, 0, 0, 1}, 0};
    case F::R16G16_SNORM:
        return {{0, 0, 0x01, 0x80}, {0, -1, 0, 1}, t};
    case F::R32_FLOAT: {
        const float v = 3.5f;
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return {b, {3.5f, 0, 0, 1}, 0};
    }
    case F::R24G8_TYPELESS:
        return {{0xFF, 0xFF, 0x7F, 0x05}, {0.5f, 0, 0, 1}, 0.001f}; // read as depth
    case F::R16_FLOAT:
        return {{0, 0x3C}, {1, 0, 0, 1}, 0};
    case F::R16_UNORM:
        return {{0xFF, 0xFF}, {1, 0, 0, 1}, 0};
    case F::A8_UNORM:
        return {{128}, {0, 0, 0, 128 / 255.f}, t};
    case F::R8_UNORM:
        return {{255}, {1, 0, 0, 1}, 0};
    case F::B5G6R5_UNORM:
        return {{0x00, 0xF8}, {1, 0, 0, 1}, 0}; // red in bits 11-15
    case F::B5G5R5A1_UNORM:
        return {{0x1F, 0x80}, {0, 0, 1, 1}, 0}; // blue in bits 0-4, alpha bit 15
    case F::B8G8R8X8_UNORM:
        return {{255, 0, 0, 0}, {0, 0, 1, 1}, 0}; // blue first, alpha padding
    case F::B8G8R8A8_UNORM:
        return {{255, 0, 0, 128}, {0, 0, 1, 128 / 255.f}, t};
    case F::B8G8R8A8_UNORM_SRGB:
        return {{0, 0, 255, 255}, {1, 0, 0, 1}, 0};
    case F::R11G11B10_FLOAT:
        return {{0xC0, 0x03, 0, 0}, {1, 0, 0, 1}, 0}; // red 1.0 in bits 0-10
    case F::BC1_UNORM:
    case F::BC1_UNORM_SRGB: // both end colours red, every index 0
        return {{0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}, {1, 0, 0, 1}, 0};
    case F::BC2_UNORM:
    case F::BC2_UNORM_SRGB: // explicit alpha all 0xF, then a red colour block
        return {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}, {1, 0, 0, 1}, 0};
    case F::BC3_UNORM:
    case F::BC3_UNORM_SRGB: // alpha end values 255, every alpha index 0, then red
        return {{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}, {1, 0, 0, 1}, 0};
    case F::BC4_UNORM:
        return {{0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 1}, 0};
    case F::BC4_SNORM:
        return {{0x81, 0x81, 0, 0, 0, 0, 0, 0}, {-1, 0, 0, 1}, t};
    case F::BC5_SNORM:
        return {{0x7F, 0x7F, 0, 0, 0, 0, 0, 0, 0x81, 0x81, 0, 0, 0, 0, 0, 0}, {1, -1, 0, 1}, t};
    default:
        return {{}, {0, 0, 0, 0}, 0};
    }
}

TEST(ZrGpuGlDeviceTest, TheFormatTableWalksEveryEngineFormatAndEachReadsAsItsDeviceFormat) {
    GL_DEVICE_TEST_OPEN(device);
    // One 1 x 1 RGBA32F target; a full-screen triangle copies texel (0, 0) of the texture
    // under test into it, through the view and its swizzle (clockwise on screen: not culled).
    GlTestTargets targets(*device, 1, false, ZrGpuFormat::R32G32B32A32_FLOAT);
    ZrGpuTexture* target = targets.mpColour;
    ZrGpuRenderTargetView* targetView = targets.mpColourView;
    const char* psFloat = R"(#version 450
uniform sampler2D gTexture;
layout(location = 0) out vec4 SV_TARGET0;
void main() { SV_TARGET0 = texelFetch(gTexture, ivec2(0, 0), 0); }
)";
    const char* psUint = R"(#version 450
uniform usampler2D gTexture;
layout(location = 0) out vec4 SV_TARGET0;
void main() { SV_TARGET0 = vec4(texelFetch(gTexture, ivec2(0, 0), 0)); }
)";
    const std::vector<ZrGpuShaderBlob::Binding> bindings = {{"gTexture", ZrGpuShaderBlob::Binding::TEXTURE, 3, 0}};
    ZrGpuShader* vs = glTestShader(*device, ZrGpuStage::VERTEX, kGlTestFullScreenVs);
    ZrGpuShader* psF = glTestShader(*device, ZrGpuStage::PIXEL, psFloat, bindings);
    ZrGpuShader* psU = glTestShader(*device, ZrGpuStage::PIXEL, psUint, bindings);
    ZrGpuInputLayout* layout = nullptr;
    ASSERT_EQ(device->createInputLayout(nullptr, 0, &layout), ZrGpuDevice::OK);
    ZrGpuDepthStencilDesc noDepth;
    noDepth.mbDepthEnable = false;
    ZrGpuDepthStencilState* ds = nullptr;
    ASSERT_EQ(device->createDepthStencilState(noDepth, &ds), ZrGpuDevice::OK);

    uint32_t walked = 0, withoutDeviceFormat = 0;
    for (uint32_t engine = 0; engine < ZrGpuGlFormat::ENGINE_FORMAT_NUM; ++engine) {
        SCOPED_TRACE("engine format " + std::to_string(engine));
        const ZrGpuGlFormat* f = ZrGpuGlFormat::ofEngine(engine);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->mEngineFormat, engine);
        if (f->mDeviceFormat == ZrGpuFormat::UNKNOWN) {
            // 0 and 48 to 52: no device format, so no GL format either.
            EXPECT_EQ(f->mInternal, 0u);
            ++withoutDeviceFormat;
            continue;
        }
        ASSERT_NE(f->mInternal, 0u);
        const GlFormatCase c = glFormatCaseFor(*f);
        ASSERT_FALSE(c.mBytes.empty()) << ZrGpuFormatInfo::name(f->mDeviceFormat);
        const ZrGpuFormatInfo info = ZrGpuFormatInfo::of(f->mDeviceFormat);
        ASSERT_EQ(c.mBytes.size(), info.mBlockBytes) << ZrGpuFormatInfo::name(f->mDeviceFormat);

        // A texture of one block (4 x 4 of block formats, else 1 x 1) made with the bytes.
        ZrGpuTextureDesc d = glTestTarget(info.mBlockSide, info.mBlockSide, f->mDeviceFormat, BIND_SHADER_RESOURCE);
        ZrGpuSubresourceData data{c.mBytes.data(), info.mBlockBytes, info.mBlockBytes};
        ZrGpuTexture* texture = nullptr;
        ASSERT_EQ(device->createTexture(d, &data, &texture), ZrGpuDevice::OK);
        ZrGpuShaderViewDesc vd;
        vd.mFormat =
            f->mDeviceFormat == ZrGpuFormat::R24G8_TYPELESS ? ZrGpuFormat::R24_UNORM_X8_TYPELESS : f->mDeviceFormat;
        ZrGpuShaderView* view = nullptr;
        ASSERT_EQ(device->createShaderView(texture, vd, &view), ZrGpuDevice::OK);

        const float clear[4] = {-9, -9, -9, -9};
        device->clearRenderTargetView(targetView, clear);
        device->setRenderTargets(1, &targetView, nullptr);
        const ZrGpuViewport viewport{0, 0, 1, 1, 0, 1};
        device->setViewports(1, &viewport);
        device->setInputLayout(layout);
        device->setDepthStencilState(ds, 0);
        device->setShader(ZrGpuStage::VERTEX, vs);
        device->setShader(ZrGpuStage::PIXEL, f->mbInteger ? psU : psF);
        device->setShaderResources(ZrGpuStage::PIXEL, 3, 1, &view);
        device->draw(3, 0);

        const std::vector<uint8_t> bytes = device->readTexture(target, 0);
        ASSERT_EQ(bytes.size(), 16u);
        float got[4];
        std::memcpy(got, bytes.data(), 16);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.mRead[i], c.mTolerance + 1e-6f)
                << ZrGpuFormatInfo::name(f->mDeviceFormat) << " channel " << i;
        // The texel read back through the device keeps the device format's bytes.
        if (!f->mbCompressed) {
            EXPECT_EQ(device->readTexture(texture, 0), c.mBytes);
        }
        device->clearState();
        device->release(view);
        device->release(texture);
        ++walked;
    }
    EXPECT_EQ(walked + withoutDeviceFormat, 53u);
    EXPECT_EQ(withoutDeviceFormat, 6u);
    // Every format the device takes for textures has a row (the depth views among them).
    for (uint32_t value = 1; value < 128; ++value) {
        const ZrGpuFormat format = static_cast<ZrGpuFormat>(value);
        if (ZrGpuFormatInfo::of(format).mBlockBytes) {
            EXPECT_NE(ZrGpuGlFormat::ofDevice(format), nullptr) << ZrGpuFormatInfo::name(format);
        }
    }
    for (ZrGpuObject* o : std::initializer_list<ZrGpuObject*>{vs, psF, psU, layout, ds}) device->release(o);
    targets.release(*device);
    EXPECT_EQ(device->getErrorNum(), 0u) << ::testing::PrintToString(device->getErrors());
    EXPECT_EQ(device->getGlErrorNum(), 0u) << ::testing::PrintToString(device->getGlErrors());
}

TEST(ZrGpuGlDeviceTest, TheRecordingChecksRefuseForBothBackendsAndTheGlOnlyOnesAddTheirOwn) {
    GL_DEVICE_TEST_OPEN(device);
    // A refusal of the shared checks: nothing reaches the GL.
    ZrGpuTexture* texture = nullptr;
    ZrGpuTextureDesc bad = glTestTarget(0, 4, ZrGpuFormat::R8G8B8A8_UNORM, BIND_SHADER_RESOURCE);
    EXPECT_EQ(device->createTexture(bad, nullptr, &texture), ZrGpuDevice::E_INVALIDARG);
    EXPECT_EQ(texture, nullptr);
    // Shader code that is no blob, or a blob of another stage.
    const char junk[] = "DXBC and more";
    ZrGpuShader* shader = nullptr;
    EXPECT_EQ(device->createShader(ZrGpuStage::VERTEX, junk, sizeof(junk), &shader), ZrGpuDevice::E_INVALIDARG);
    const std::vector<uint8_t> pixel = glTestBlob(ZrGpuStage::PIXEL, kGlTestRedPs);
    EXPECT_EQ(device->createShader(ZrGpuStage::VERTEX, pixel.data(), uint32_t(pixel.size()), &shader),
              ZrGpuDevice::E_INVALIDARG);
    // A semantic without a fixed location, and a format no attribute reads.
    ZrGpuInputElement element;
    element.mpSemantic = "COLOR";
    element.mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
    ZrGpuInputLayout* layout = nullptr;
    EXPECT_EQ(device->createInputLayout(&element, 1, &layout), ZrGpuDevice::E_INVALIDARG);
    element.mpSemantic = "TEXCOORD";
    element.mSemanticIndex = 2;
    element.mFormat = ZrGpuFormat::BC1_UNORM;
    EXPECT_EQ(device->createInputLayout(&element, 1, &layout), ZrGpuDevice::E_INVALIDARG);
    EXPECT_EQ(device->getErrorNum(), 5u);
    const std::vector<std::string> errors = device->getErrors();
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_EQ(errors[0], "createTexture: width out of range");
    EXPECT_EQ(errors[1], "createShader: not a shader blob");
    EXPECT_EQ(errors[2], "createShader: a blob of another stage");
    EXPECT_EQ(errors[3], "createInputLayout: a semantic without an attribute location");
    EXPECT_EQ(errors[4], "createInputLayout: a vertex format the GL does not read");

    // A GLSL text that does not build is answered OK (the blob is sound) and counted as a
    // GL failure on the context's thread.
    shader = glTestShader(*device, ZrGpuStage::PIXEL, "#version 450\nvoid main() { nonsense; }\n");
    EXPECT_EQ(device->getGlErrorNum(), 1u);
    device->release(shader);
    EXPECT_EQ(device->getLiveObjectNum(), 0u);
}

TEST(ZrGpuGlDeviceTest, UpdatesAndWriteMapsReachTheGlTexture) {
    GL_DEVICE_TEST_OPEN(device);
    // An update of a default texture, at a row pitch wider than the row.
    ZrGpuTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(glTestTarget(2, 2, ZrGpuFormat::R8_UNORM, BIND_SHADER_RESOURCE), nullptr, &texture),
              ZrGpuDevice::OK);
    const uint8_t rows[8] = {1, 2, 0xEE, 0xEE, 3, 4, 0xEE, 0xEE};
    device->updateSubresource(texture, 0, nullptr, rows, 4, 8);
    EXPECT_EQ(device->readTexture(texture, 0), (std::vector<uint8_t>{1, 2, 3, 4}));

    // A dynamic texture written through a map; a second map for discard writes over the first.
    ZrGpuTextureDesc d = glTestTarget(2, 1, ZrGpuFormat::B8G8R8A8_UNORM, BIND_SHADER_RESOURCE);
    d.mUsage = ZrGpuUsage::DYNAMIC;
    d.mCpuAccess = CPU_ACCESS_WRITE;
    ZrGpuTexture* dynamic = nullptr;
    ASSERT_EQ(device->createTexture(d, nullptr, &dynamic), ZrGpuDevice::OK);
    for (uint8_t pass = 1; pass <= 2; ++pass) {
        void* p = nullptr;
        ASSERT_EQ(device->map(dynamic, 0, ZrGpuMap::WRITE_DISCARD, &p), ZrGpuDevice::OK);
        std::memset(p, pass * 10, 8);
        device->unmap(dynamic, 0);
    }
    EXPECT_EQ(device->readTexture(dynamic, 0), std::vector<uint8_t>(8, 20));
    device->release(texture);
    device->release(dynamic);
    EXPECT_EQ(device->getErrorNum(), 0u) << ::testing::PrintToString(device->getErrors());
    EXPECT_EQ(device->getGlErrorNum(), 0u) << ::testing::PrintToString(device->getGlErrors());
}

/// Makes a 4 x 2 swap chain over `window` (null: headless), clears its buffer to `colour`,
/// presents it (then tests that it could present again) and answers the buffer's pixels.
std::vector<uint8_t> glTestPresentCleared(ZrGpuGlDevice& device, void* window, const float colour[4]) {
    ZrGpuSwapChainDesc cd;
    cd.mWidth = 4;
    cd.mHeight = 2;
    cd.mpWindow = window;
    ZrGpuSwapChain* chain = nullptr;
    EXPECT_EQ(device.createSwapChain(cd, &chain), ZrGpuDevice::OK);
    ZrGpuTexture* buffer = nullptr;
    EXPECT_EQ(device.getBuffer(chain, &buffer), ZrGpuDevice::OK);
    ZrGpuRenderTargetView* view = nullptr;
    ZrGpuTargetViewDesc v;
    v.mFormat = cd.mFormat;
    EXPECT_EQ(device.createRenderTargetView(buffer, v, &view), ZrGpuDevice::OK);
    device.clearRenderTargetView(view, colour);
    EXPECT_EQ(device.present(chain, 1, 0), ZrGpuDevice::OK);
    EXPECT_EQ(device.present(chain, 0, ZrGpuDevice::PRESENT_TEST), ZrGpuDevice::OK);
    std::vector<uint8_t> pixels = device.readTexture(buffer, 0);
    device.release(view);
    device.release(buffer);
    device.release(chain);
    EXPECT_EQ(device.getLiveObjectNum(), 0u);
    EXPECT_EQ(device.getErrorNum(), 0u) << ::testing::PrintToString(device.getErrors());
    EXPECT_EQ(device.getGlErrorNum(), 0u) << ::testing::PrintToString(device.getGlErrors());
    return pixels;
}

TEST(ZrGpuGlDeviceTest, AHeadlessSwapChainKeepsItsPresentedBufferForReadBack) {
    GL_DEVICE_TEST_OPEN(device);
    const float colour[4] = {1, 1, 0, 1};
    const std::vector<uint8_t> pixels = glTestPresentCleared(*device, nullptr, colour);
    ASSERT_EQ(pixels.size(), 32u);
    glTestExpectPixel(pixels, 4, 3, 1, {255, 255, 0, 255}, 0);
}

TEST(ZrGpuGlDeviceTest, StripsCutAtTheAllOnesIndexBackFacesAreCulledAndReflectionPlacesConstants) {
    GL_DEVICE_TEST_OPEN(device);
    constexpr uint32_t size = 8;
    GlTestTargets targets(*device, size, false);
    const float black[4] = {0, 0, 0, 1};
    device->clearRenderTargetView(targets.mpColourView, black);

    // Columns 0-1 and 6-7 as two clockwise strips of one draw, cut by 0xFFFF: without the
    // cut the strip would run on through that index, the second quad's triangles would turn
    // the other way and be culled. Then a counter-clockwise quad over the middle columns,
    // culled as a back face.
    const float x0 = -1, x1 = -0.5f, x2 = 0.5f, x3 = 1;
    const float vertices[] = {x0, -1, x0, 1, x1, -1, x1, 1, x2, -1, x2, 1, x3, -1, x3, 1};
    const uint16_t indices[] = {1, 3, 0, 2, 0xFFFF, 5, 7, 4, 6, /* back face */ 2, 4, 3, 5};
    ZrGpuBufferDesc bd;
    bd.mByteWidth = sizeof(vertices);
    bd.mUsage = ZrGpuUsage::IMMUTABLE;
    bd.mBindFlags = BIND_VERTEX_BUFFER;
    ZrGpuBuffer* vb = nullptr;
    ASSERT_EQ(device->createBuffer(bd, vertices, &vb), ZrGpuDevice::OK);
    bd.mByteWidth = sizeof(indices);
    bd.mBindFlags = BIND_INDEX_BUFFER;
    ZrGpuBuffer* ib = nullptr;
    ASSERT_EQ(device->createBuffer(bd, indices, &ib), ZrGpuDevice::OK);
    // The colour comes from a constant buffer in slot 5, placed by its name.
    const float tint[4] = {0, 0, 1, 1};
    ZrGpuBufferDesc cbd;
    cbd.mByteWidth = sizeof(tint);
    cbd.mBindFlags = BIND_CONSTANT_BUFFER;
    ZrGpuBuffer* cb = nullptr;
    ASSERT_EQ(device->createBuffer(cbd, tint, &cb), ZrGpuDevice::OK);

    ZrGpuInputElement element;
    element.mpSemantic = "POSITION";
    element.mFormat = ZrGpuFormat::R32G32_FLOAT;
    ZrGpuInputLayout* layout = nullptr;
    ASSERT_EQ(device->createInputLayout(&element, 1, &layout), ZrGpuDevice::OK);
    ZrGpuShader* vs = glTestShader(*device, ZrGpuStage::VERTEX, R"(#version 450
layout(location = 0) in vec2 POSITION;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(POSITION, 0.5, 1.0); }
)");
    ZrGpuShader* ps = glTestShader(*device, ZrGpuStage::PIXEL, R"(#version 450
layout(std140) uniform cbTint { vec4 gTint; };
layout(location = 0) out vec4 SV_TARGET0;
void main() { SV_TARGET0 = gTint; }
)",
                                   {{"cbTint", ZrGpuShaderBlob::Binding::CBUFFER, 5, ZrGpuShaderBlob::NO_SAMPLER}});
    const uint32_t stride = 8, offset = 0;
    device->setRenderTargets(1, &targets.mpColourView, nullptr);
    const ZrGpuViewport viewport{0, 0, size, size, 0, 1};
    device->setViewports(1, &viewport);
    device->setInputLayout(layout);
    device->setVertexBuffers(0, 1, &vb, &stride, &offset);
    device->setIndexBuffer(ib, ZrGpuFormat::R16_UINT, 0);
    device->setTopology(ZrGpuTopology::TRIANGLE_STRIP);
    device->setShader(ZrGpuStage::VERTEX, vs);
    device->setShader(ZrGpuStage::PIXEL, ps);
    device->setConstantBuffers(ZrGpuStage::PIXEL, 5, 1, &cb);
    device->drawIndexed(9, 0, 0);
    device->drawIndexed(4, 9, 0);

    const std::vector<uint8_t> pixels = glTestReadBack(*device, targets.mpColour);
    for (uint32_t y : {0u, 7u}) {
        for (uint32_t x : {0u, 1u, 6u, 7u}) glTestExpectPixel(pixels, size, x, y, {0, 0, 255, 255}, 0);
        for (uint32_t x : {2u, 3u, 4u, 5u}) glTestExpectPixel(pixels, size, x, y, {0, 0, 0, 255}, 0);
    }
    device->clearState();
    for (ZrGpuObject* o : std::initializer_list<ZrGpuObject*>{vb, ib, cb, layout, vs, ps}) device->release(o);
    targets.release(*device);
    EXPECT_EQ(device->getErrorNum(), 0u) << ::testing::PrintToString(device->getErrors());
    EXPECT_EQ(device->getGlErrorNum(), 0u) << ::testing::PrintToString(device->getGlErrors());
}

TEST(ZrGpuGlDeviceTest, OnAnSdlWindowTheDeviceDrawsAndPresentsWithoutErrors) {
    // SDL's offscreen driver gives GL windows without a display, through EGL.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("gl", 0, 0, 4, 2, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    std::string error;
    std::unique_ptr<ZrGpuGlDevice> device = window ? ZrGpuGlDevice::create(window, &error) : nullptr;
    if (!device) {
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "no OpenGL 4.5 context on an SDL window: " << (window ? error : SDL_GetError());
    }
    // The buffer is blitted, turned over, into the window's framebuffer before the swap;
    // the buffer itself keeps what was drawn.
    const float colour[4] = {0, 0, 1, 1};
    const std::vector<uint8_t> pixels = glTestPresentCleared(*device, window, colour);
    ASSERT_EQ(pixels.size(), 32u);
    glTestExpectPixel(pixels, 4, 0, 0, {0, 0, 255, 255}, 0);
    device.reset();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(ZrGpuGlDeviceTest, ATextureIsSampledWithTheSamplerItsReflectionNamesAndBlendsAsTheStateSays) {
    GL_DEVICE_TEST_OPEN(device);
    // A 2 x 1 texture, black then white, sampled at its middle: a point sampler gives one
    // of the two, a linear one the mean. The texture sits in slot 2, its sampler in slot 6.
    ZrGpuTexture* texture = nullptr;
    const uint8_t texels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    const ZrGpuSubresourceData data{texels, 8, 8};
    ASSERT_EQ(device->createTexture(glTestTarget(2, 1, ZrGpuFormat::R8G8B8A8_UNORM, BIND_SHADER_RESOURCE), &data,
                                    &texture),
              ZrGpuDevice::OK);
    ZrGpuShaderViewDesc vd;
    vd.mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
    ZrGpuShaderView* view = nullptr;
    ASSERT_EQ(device->createShaderView(texture, vd, &view), ZrGpuDevice::OK);
    ZrGpuSamplerDesc point;
    point.mFilter = 0;
    point.mAddress[0] = point.mAddress[1] = 3; // clamp
    ZrGpuSamplerDesc linear = point;
    linear.mFilter = 0x15;
    ZrGpuSamplerState* samplers[2] = {};
    ASSERT_EQ(device->createSamplerState(point, &samplers[0]), ZrGpuDevice::OK);
    ASSERT_EQ(device->createSamplerState(linear, &samplers[1]), ZrGpuDevice::OK);

    GlTestTargets targets(*device, 1, false, ZrGpuFormat::R32G32B32A32_FLOAT);
    ZrGpuTexture* target = targets.mpColour;
    ZrGpuRenderTargetView* targetView = targets.mpColourView;
    ZrGpuShader* vs = glTestShader(*device, ZrGpuStage::VERTEX, kGlTestFullScreenVs);
    ZrGpuShader* ps = glTestShader(*device, ZrGpuStage::PIXEL, R"(#version 450
uniform sampler2D tRamp;
layout(location = 0) out vec4 SV_TARGET0;
void main() { SV_TARGET0 = texture(tRamp, vec2(0.5, 0.5)); }
)",
                                   {{"tRamp", ZrGpuShaderBlob::Binding::TEXTURE, 2, 6}});
    ZrGpuInputLayout* layout = nullptr;
    ASSERT_EQ(device->createInputLayout(nullptr, 0, &layout), ZrGpuDevice::OK);
    // Additive blending onto a target cleared to 0.25: source + destination.
    ZrGpuBlendDesc add;
    add.mbBlendEnable[0] = true;
    add.mSrcBlend = add.mDestBlend = add.mSrcBlendAlpha = add.mDestBlendAlpha = 2; // one
    ZrGpuBlendState* blend = nullptr;
    ASSERT_EQ(device->createBlendState(add, &blend), ZrGpuDevice::OK);

    const auto sampleOnce = [&](ZrGpuSamplerState* sampler, ZrGpuBlendState* state) {
        const float clear[4] = {0.25f, 0.25f, 0.25f, 0.25f};
        device->clearRenderTargetView(targetView, clear);
        device->setRenderTargets(1, &targetView, nullptr);
        const ZrGpuViewport viewport{0, 0, 1, 1, 0, 1};
        device->setViewports(1, &viewport);
        device->setInputLayout(layout);
        device->setShader(ZrGpuStage::VERTEX, vs);
        device->setShader(ZrGpuStage::PIXEL, ps);
        device->setShaderResources(ZrGpuStage::PIXEL, 2, 1, &view);
        device->setSamplers(ZrGpuStage::PIXEL, 6, 1, &sampler);
        const float factor[4] = {1, 1, 1, 1};
        device->setBlendState(state, factor, 0xFFFFFFFF);
        device->draw(3, 0);
        const std::vector<uint8_t> bytes = device->readTexture(target, 0);
        float rgba[4] = {};
        if (bytes.size() == 16) std::memcpy(rgba, bytes.data(), 16);
        return rgba[0];
    };
    const float pointRead = sampleOnce(samplers[0], nullptr);
    EXPECT_TRUE(pointRead == 0.0f || pointRead == 1.0f) << pointRead;
    EXPECT_NEAR(sampleOnce(samplers[1], nullptr), 0.5f, 0.01f);
    EXPECT_NEAR(sampleOnce(samplers[1], blend), 0.75f, 0.01f);

    device->clearState();
    for (ZrGpuObject* o : std::initializer_list<ZrGpuObject*>{view, texture, samplers[0], samplers[1], vs, ps,
                                                              layout, blend})
        device->release(o);
    targets.release(*device);
    EXPECT_EQ(device->getLiveObjectNum(), 0u);
    EXPECT_EQ(device->getErrorNum(), 0u) << ::testing::PrintToString(device->getErrors());
    EXPECT_EQ(device->getGlErrorNum(), 0u) << ::testing::PrintToString(device->getGlErrors());
}

TEST(ZrGpuGlDeviceTest, ABackendIsChosenByName) {
    ZrGpuBackend backend = ZrGpuBackend::OPENGL;
    ASSERT_TRUE(ZrGpuDevice::findBackend("recording", &backend));
    EXPECT_EQ(backend, ZrGpuBackend::RECORDING);
    ASSERT_TRUE(ZrGpuDevice::findBackend("gl", &backend));
    EXPECT_EQ(backend, ZrGpuBackend::OPENGL);
    EXPECT_FALSE(ZrGpuDevice::findBackend("d3d10", &backend));
    EXPECT_FALSE(ZrGpuDevice::findBackend(nullptr, &backend));
    std::string error;
    const std::unique_ptr<ZrGpuDevice> recording = ZrGpuDevice::create(ZrGpuBackend::RECORDING, nullptr, &error);
    EXPECT_NE(dynamic_cast<ZrGpuRecordingDevice*>(recording.get()), nullptr);
    EXPECT_EQ(dynamic_cast<ZrGpuGlDevice*>(recording.get()), nullptr);
    const std::unique_ptr<ZrGpuDevice> gl = ZrGpuDevice::create(ZrGpuBackend::OPENGL, nullptr, &error);
    if (!gl) GTEST_SKIP() << "no OpenGL 4.5 context through EGL: " << error;
    EXPECT_NE(dynamic_cast<ZrGpuGlDevice*>(gl.get()), nullptr);
    // Making a device does not make it current: the recording device stays the default.
    EXPECT_NE(ZrGpuDevice::getCurrent(), gl.get());
}

TEST(ZrGpuGlDeviceTest, AttributeLocationsAreFixedBySemantic) {
    EXPECT_EQ(ZrGpuGlDevice::attributeLocation("POSITION", 0), 0);
    EXPECT_EQ(ZrGpuGlDevice::attributeLocation("NORMAL", 0), 1);
    EXPECT_EQ(ZrGpuGlDevice::attributeLocation("TANGENT", 0), 2);
    EXPECT_EQ(ZrGpuGlDevice::attributeLocation("BINORMAL", 0), 3);
    EXPECT_EQ(ZrGpuGlDevice::attributeLocation("TEXCOORD", 0), 4);
    EXPECT_EQ(ZrGpuGlDevice::attributeLocation("TEXCOORD", 11), 15);
    EXPECT_EQ(ZrGpuGlDevice::attributeLocation("TEXCOORD", 12), -1);
    EXPECT_EQ(ZrGpuGlDevice::attributeLocation("POSITION", 1), -1);
    EXPECT_EQ(ZrGpuGlDevice::attributeLocation("COLOR", 0), -1);
    EXPECT_EQ(ZrGpuGlDevice::attributeLocation(nullptr, 0), -1);
}

} // namespace
