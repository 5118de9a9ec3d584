#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

ZrGpuTextureDesc desc2D(uint32_t width, uint32_t height, uint32_t levels, ZrGpuFormat format) {
    ZrGpuTextureDesc d;
    d.mDimension = 2;
    d.mWidth = width;
    d.mHeight = height;
    d.mLevelNum = levels;
    d.mFormat = format;
    d.mBindFlags = BIND_SHADER_RESOURCE;
    return d;
}

TEST(ZrGpuRecordingDeviceTest, KeepsPackedCopiesOfInitialDataAndLogsTheCall) {
    ZrGpuRecordingDevice device;
    // A 3 x 2 A8 level with rows padded to 4 bytes, then its 1 x 1 level.
    const uint8_t level0[8] = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
    const uint8_t level1[4] = {7, 0xEE, 0xEE, 0xEE};
    const ZrGpuSubresourceData data[2] = {{level0, 4, 8}, {level1, 4, 4}};
    ZrGpuTexture* tex = nullptr;
    ASSERT_EQ(device.createTexture(desc2D(3, 2, 2, ZrGpuFormat::A8_UNORM), data, &tex), ZrGpuDevice::OK);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(device.getData(tex, 0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(device.getData(tex, 1), (std::vector<uint8_t>{7}));
    EXPECT_TRUE(device.getData(tex, 2).empty());
    ASSERT_NE(device.getDesc(tex), nullptr);
    EXPECT_EQ(device.getDesc(tex)->mWidth, 3u);

    const auto calls = device.getCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mName, "createTexture");
    EXPECT_NE(calls[0].mArgs.find("A8_UNORM"), std::string::npos);
    EXPECT_EQ(calls[0].mResult, ZrGpuDevice::OK);
    EXPECT_TRUE(calls[0].mError.empty());

    device.release(tex);
    EXPECT_EQ(device.getLiveObjectNum(), 0u);
    EXPECT_EQ(device.getErrorNum(), 0u);
}

TEST(ZrGpuRecordingDeviceTest, VolumeLevelsCopyEveryDepthSliceAtItsPitch) {
    ZrGpuRecordingDevice device;
    ZrGpuTextureDesc d = desc2D(2, 1, 1, ZrGpuFormat::R8G8B8A8_UNORM);
    d.mDimension = 3;
    d.mDepth = 3;
    // Three slices of 8 bytes, 12 bytes apart.
    std::vector<uint8_t> bytes(36);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    const ZrGpuSubresourceData data = {bytes.data(), 8, 12};
    ZrGpuTexture* tex = nullptr;
    ASSERT_EQ(device.createTexture(d, &data, &tex), ZrGpuDevice::OK);
    std::vector<uint8_t> expected;
    for (uint32_t z = 0; z < 3; ++z) expected.insert(expected.end(), bytes.begin() + z * 12, bytes.begin() + z * 12 + 8);
    EXPECT_EQ(device.getData(tex, 0), expected);
    device.release(tex);
}

TEST(ZrGpuRecordingDeviceTest, RefusesWhatARealDeviceWouldRefuse) {
    struct Case {
        const char* mName;
        ZrGpuTextureDesc mDesc;
    };
    auto with = [](auto change) {
        ZrGpuTextureDesc d = desc2D(64, 64, 1, ZrGpuFormat::R8G8B8A8_UNORM);
        change(d);
        return d;
    };
    const Case cases[] = {
        {"unknown format", with([](ZrGpuTextureDesc& d) { d.mFormat = ZrGpuFormat::UNKNOWN; })},
        {"zero width", with([](ZrGpuTextureDesc& d) { d.mWidth = 0; })},
        {"too wide", with([](ZrGpuTextureDesc& d) { d.mWidth = ZrGpuDevice::MAX_TEXTURE_2D + 1; })},
        {"levels beyond the chain", with([](ZrGpuTextureDesc& d) { d.mLevelNum = 8; })},
        {"no levels", with([](ZrGpuTextureDesc& d) { d.mLevelNum = 0; })},
        {"cube not square", with([](ZrGpuTextureDesc& d) { d.mbCube = true; d.mArrayNum = 6; d.mHeight = 32; })},
        {"cube of five", with([](ZrGpuTextureDesc& d) { d.mbCube = true; d.mArrayNum = 5; })},
        {"volume array", with([](ZrGpuTextureDesc& d) { d.mDimension = 3; d.mArrayNum = 2; })},
        {"volume too deep", with([](ZrGpuTextureDesc& d) { d.mDimension = 3; d.mDepth = ZrGpuDevice::MAX_TEXTURE_3D + 1; })},
        {"depth on a plain texture", with([](ZrGpuTextureDesc& d) { d.mDepth = 2; })},
        {"staging with binds", with([](ZrGpuTextureDesc& d) { d.mUsage = ZrGpuUsage::STAGING; })},
        {"CPU access on default", with([](ZrGpuTextureDesc& d) { d.mCpuAccess = CPU_ACCESS_READ; })},
        {"multisampled with levels", with([](ZrGpuTextureDesc& d) { d.mSampleCount = 4; d.mLevelNum = 2; })},
        {"block format in one dimension", with([](ZrGpuTextureDesc& d) { d.mDimension = 1; d.mHeight = 1; d.mFormat = ZrGpuFormat::BC1_UNORM; })},
    };
    ZrGpuRecordingDevice device;
    uint32_t refused = 0;
    for (const Case& c : cases) {
        ZrGpuTexture* tex = reinterpret_cast<ZrGpuTexture*>(&device); // overwritten with null
        EXPECT_EQ(device.createTexture(c.mDesc, nullptr, &tex), ZrGpuDevice::E_INVALIDARG) << c.mName;
        EXPECT_EQ(tex, nullptr) << c.mName;
        EXPECT_FALSE(device.getCalls().back().mError.empty()) << c.mName;
        EXPECT_EQ(device.getErrorNum(), ++refused) << c.mName;
    }
    EXPECT_EQ(device.getLiveObjectNum(), 0u);
}

TEST(ZrGpuRecordingDeviceTest, RefusesInitialDataThatDoesNotCoverTheLevels) {
    ZrGpuRecordingDevice device;
    const uint8_t bytes[64] = {};
    ZrGpuTexture* tex = nullptr;
    const ZrGpuTextureDesc d = desc2D(4, 4, 2, ZrGpuFormat::R8G8B8A8_UNORM);
    const ZrGpuSubresourceData missing[2] = {{bytes, 16, 64}, {nullptr, 8, 16}};
    EXPECT_EQ(device.createTexture(d, missing, &tex), ZrGpuDevice::E_INVALIDARG);
    const ZrGpuSubresourceData shortRows[2] = {{bytes, 12, 48}, {bytes, 8, 16}};
    EXPECT_EQ(device.createTexture(d, shortRows, &tex), ZrGpuDevice::E_INVALIDARG);
    // Block rows: a 4 x 4 BC3 level is one row of 16 bytes.
    const ZrGpuTextureDesc bc = desc2D(4, 4, 1, ZrGpuFormat::BC3_UNORM);
    const ZrGpuSubresourceData blockShort = {bytes, 8, 8};
    EXPECT_EQ(device.createTexture(bc, &blockShort, &tex), ZrGpuDevice::E_INVALIDARG);
    const ZrGpuSubresourceData blockRow = {bytes, 16, 16};
    EXPECT_EQ(device.createTexture(bc, &blockRow, &tex), ZrGpuDevice::OK);
    EXPECT_EQ(device.getData(tex, 0).size(), 16u);
    device.release(tex);
    EXPECT_EQ(device.getErrorNum(), 3u);
}

TEST(ZrGpuRecordingDeviceTest, ViewsFitTheirTextureAndGoBeforeIt) {
    ZrGpuRecordingDevice device;
    ZrGpuTextureDesc d = desc2D(16, 16, 3, ZrGpuFormat::R8G8B8A8_UNORM);
    d.mArrayNum = 4;
    ZrGpuTexture* tex = nullptr;
    ASSERT_EQ(device.createTexture(d, nullptr, &tex), ZrGpuDevice::OK);

    ZrGpuShaderViewDesc v;
    v.mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
    v.mLevelNum = 3;
    ZrGpuShaderView* view = nullptr;
    // An array needs an array view, inside its slices and levels.
    v.mDimension = ZrGpuViewDimension::TEXTURE2D;
    EXPECT_EQ(device.createShaderView(tex, v, &view), ZrGpuDevice::E_INVALIDARG);
    v.mDimension = ZrGpuViewDimension::TEXTURE2DARRAY;
    v.mFirstSlice = 3;
    v.mSliceNum = 2;
    EXPECT_EQ(device.createShaderView(tex, v, &view), ZrGpuDevice::E_INVALIDARG);
    v.mSliceNum = 1;
    v.mLevelNum = 4;
    EXPECT_EQ(device.createShaderView(tex, v, &view), ZrGpuDevice::E_INVALIDARG);
    v.mLevelNum = 3;
    v.mDimension = ZrGpuViewDimension::TEXTURE3D;
    EXPECT_EQ(device.createShaderView(tex, v, &view), ZrGpuDevice::E_INVALIDARG);
    v.mDimension = ZrGpuViewDimension::TEXTURE2DARRAY;
    ASSERT_EQ(device.createShaderView(tex, v, &view), ZrGpuDevice::OK);
    EXPECT_EQ(device.getViewTexture(view), tex);
    EXPECT_EQ(device.getViewDesc(view)->mFirstSlice, 3u);

    // The texture may not go while its view looks at it.
    device.release(tex);
    EXPECT_EQ(device.getLiveObjectNum(), 2u);
    EXPECT_EQ(device.getCalls().back().mError, "texture released before its views");
    device.release(view);
    device.release(tex);
    EXPECT_EQ(device.getLiveObjectNum(), 0u);
    // A second release of either is an error and changes nothing.
    device.release(tex);
    device.release(view);
    EXPECT_EQ(device.getErrorNum(), 7u);

    // A texture without the shader binding takes no view.
    d.mBindFlags = BIND_RENDER_TARGET;
    d.mArrayNum = 1;
    ASSERT_EQ(device.createTexture(d, nullptr, &tex), ZrGpuDevice::OK);
    v.mDimension = ZrGpuViewDimension::TEXTURE2D;
    v.mFirstSlice = 0;
    EXPECT_EQ(device.createShaderView(tex, v, &view), ZrGpuDevice::E_INVALIDARG);
    EXPECT_EQ(view, nullptr);
    device.release(tex);
}

TEST(ZrGpuRecordingDeviceTest, CreationCanBeMadeToFail) {
    ZrGpuRecordingDevice device;
    device.failCreation(ZrGpuDevice::E_OUTOFMEMORY);
    ZrGpuTexture* tex = nullptr;
    EXPECT_EQ(device.createTexture(desc2D(4, 4, 1, ZrGpuFormat::R8_UNORM), nullptr, &tex), ZrGpuDevice::E_OUTOFMEMORY);
    EXPECT_EQ(tex, nullptr);
    device.failCreation(ZrGpuDevice::OK);
    EXPECT_EQ(device.createTexture(desc2D(4, 4, 1, ZrGpuFormat::R8_UNORM), nullptr, &tex), ZrGpuDevice::OK);
    device.release(tex);
    EXPECT_EQ(device.getLiveObjectNum(), 0u);
}

TEST(ZrGpuRecordingDeviceTest, TheRecordingDeviceIsCurrentUnlessAnotherIsSet) {
    ZrGpuDevice* fallback = ZrGpuDevice::getCurrent();
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(dynamic_cast<ZrGpuRecordingDevice*>(fallback), nullptr);
    ZrGpuRecordingDevice mine;
    ZrGpuDevice::setCurrent(&mine);
    EXPECT_EQ(ZrGpuDevice::getCurrent(), &mine);
    ZrGpuDevice::setCurrent(nullptr);
    EXPECT_EQ(ZrGpuDevice::getCurrent(), fallback);
}

TEST(ZrGpuRecordingDeviceTest, FormatSizesAndFullChains) {
    uint32_t rowBytes, rows;
    ZrGpuFormatInfo::of(ZrGpuFormat::BC1_UNORM).packedSize(5, 1, &rowBytes, &rows);
    EXPECT_EQ(rowBytes, 16u); // two blocks of 8
    EXPECT_EQ(rows, 1u);
    ZrGpuFormatInfo::of(ZrGpuFormat::R16G16B16A16_FLOAT).packedSize(3, 7, &rowBytes, &rows);
    EXPECT_EQ(rowBytes, 24u);
    EXPECT_EQ(rows, 7u);
    EXPECT_EQ(ZrGpuFormatInfo::of(ZrGpuFormat::UNKNOWN).mBlockBytes, 0u);
    EXPECT_STREQ(ZrGpuFormatInfo::name(ZrGpuFormat::B8G8R8A8_UNORM_SRGB), "B8G8R8A8_UNORM_SRGB");
    EXPECT_EQ(ZrGpuDevice::fullLevelNum(0), 0u);
    EXPECT_EQ(ZrGpuDevice::fullLevelNum(1), 1u);
    EXPECT_EQ(ZrGpuDevice::fullLevelNum(255), 8u);
    EXPECT_EQ(ZrGpuDevice::fullLevelNum(256), 9u);
}

} // namespace

namespace {

/// A device with a vertex shader, an input layout and a 16-index (32-byte) index buffer.
struct ZrGpuPipelineFixture {
    ZrGpuPipelineFixture() {
        const uint8_t code[1] = {0};
        device.createShader(ZrGpuStage::VERTEX, code, 1, &vs);
        const ZrGpuInputElement e{"POSITION", 0, ZrGpuFormat::R32G32_FLOAT, 0, 0};
        device.createInputLayout(&e, 1, &layout);
        ZrGpuBufferDesc d;
        d.mByteWidth = 32;
        d.mBindFlags = BIND_INDEX_BUFFER;
        device.createBuffer(d, nullptr, &indices);
    }
    ~ZrGpuPipelineFixture() {
        device.release(vs);
        device.release(layout);
        device.release(indices);
    }
    ZrGpuRecordingDevice device;
    ZrGpuShader* vs = nullptr;
    ZrGpuInputLayout* layout = nullptr;
    ZrGpuBuffer* indices = nullptr;
};

TEST(ZrGpuRecordingDeviceTest, DrawsNeedTheirShaderLayoutAndIndicesInsideTheBuffer) {
    ZrGpuPipelineFixture f;
    ZrGpuRecordingDevice& d = f.device;
    d.clearCalls();
    d.draw(3, 0);
    d.setShader(ZrGpuStage::VERTEX, f.vs);
    d.draw(3, 0);
    d.setInputLayout(f.layout);
    d.draw(3, 0);
    d.drawIndexed(3, 0, 0);
    d.setIndexBuffer(f.indices, ZrGpuFormat::R16_UINT, 0);
    d.drawIndexed(16, 0, 0);  // exactly the buffer
    d.drawIndexed(16, 1, 0);  // one index past it
    d.setIndexBuffer(f.indices, ZrGpuFormat::R16_UINT, 2);
    d.drawIndexed(15, 0, 0);
    d.drawIndexed(16, 0, 0);  // the offset counts
    d.clearState();
    d.draw(3, 0);             // everything unbound again
    EXPECT_EQ(d.getLog("draw drawIndexed"),
              (std::vector<std::string>{
                  "draw 3 0 = 0x80070057 ! draw without a vertex shader",
                  "draw 3 0 = 0x80070057 ! draw without an input layout",
                  "draw 3 0",
                  "drawIndexed 3 0 0 = 0x80070057 ! indexed draw without an index buffer",
                  "drawIndexed 16 0 0",
                  "drawIndexed 16 1 0 = 0x80070057 ! index range past the buffer",
                  "drawIndexed 15 0 0",
                  "drawIndexed 16 0 0 = 0x80070057 ! index range past the buffer",
                  "draw 3 0 = 0x80070057 ! draw without a vertex shader",
              }));
}

TEST(ZrGpuRecordingDeviceTest, RefusesDeadObjectsSlotsOutOfRangeAndDoubleMaps) {
    ZrGpuPipelineFixture f;
    ZrGpuRecordingDevice& d = f.device;
    ZrGpuBufferDesc desc;
    desc.mByteWidth = 16;
    desc.mUsage = ZrGpuUsage::DYNAMIC;
    desc.mCpuAccess = CPU_ACCESS_WRITE;
    desc.mBindFlags = BIND_VERTEX_BUFFER;
    ZrGpuBuffer* vb = nullptr;
    ASSERT_EQ(d.createBuffer(desc, nullptr, &vb), ZrGpuDevice::OK);
    ZrGpuShader* dead = nullptr;
    const uint8_t code[1] = {0};
    ASSERT_EQ(d.createShader(ZrGpuStage::PIXEL, code, 1, &dead), ZrGpuDevice::OK);
    d.release(dead);
    d.clearCalls();

    void* p = nullptr;
    EXPECT_EQ(d.map(vb, 0, ZrGpuMap::WRITE_DISCARD, &p), ZrGpuDevice::OK);
    EXPECT_EQ(d.map(vb, 0, ZrGpuMap::WRITE_DISCARD, &p), ZrGpuDevice::E_INVALIDARG);
    EXPECT_EQ(p, nullptr);
    d.unmap(vb, 0);
    EXPECT_EQ(d.map(vb, 0, ZrGpuMap::READ, &p), ZrGpuDevice::E_INVALIDARG); // dynamic: writes only
    EXPECT_EQ(d.map(f.indices, 0, ZrGpuMap::WRITE_DISCARD, &p), ZrGpuDevice::E_INVALIDARG); // default usage
    d.setShader(ZrGpuStage::PIXEL, dead);
    d.setShader(ZrGpuStage::PIXEL, f.vs); // a vertex shader in the pixel stage
    ZrGpuShaderView* views[2] = {};
    d.setShaderResources(ZrGpuStage::PIXEL, 15, 2, views);
    const uint32_t strides[1] = {8}, offsets[1] = {0};
    d.setVertexBuffers(16, 1, &vb, strides, offsets);
    d.setVertexBuffers(0, 1, &f.indices, strides, offsets); // not made for vertices
    d.release(dead);
    EXPECT_EQ(d.getErrors(), (std::vector<std::string>{
                                 "map: subresource already mapped",
                                 "map: a dynamic resource maps for discard or no-overwrite writes only",
                                 "map: a default or immutable resource cannot be mapped",
                                 "setShader: not a live shader",
                                 "setShader: shader of another stage",
                                 "setShaderResources: slot out of range",
                                 "setVertexBuffers: slot out of range",
                                 "setVertexBuffers: buffer not made for vertices",
                                 "release: not a live object of this device",
                             }));
    d.release(vb);
}

TEST(ZrGpuRecordingDeviceTest, ScriptedAnswersAndTheHook) {
    ZrGpuRecordingDevice d;
    d.setOutputNum(2);
    EXPECT_EQ(d.enumOutput(1), ZrGpuDevice::OK);
    EXPECT_EQ(d.enumOutput(2), ZrGpuDevice::DXGI_ERROR_NOT_FOUND);
    ZrGpuSwapChainDesc sd;
    sd.mWidth = 16;
    sd.mHeight = 8;
    ZrGpuSwapChain* chain = nullptr;
    ASSERT_EQ(d.createSwapChain(sd, &chain), ZrGpuDevice::OK);
    d.scriptResult("present", ZrGpuDevice::DXGI_ERROR_DEVICE_REMOVED);
    d.setPresentResult(ZrGpuDevice::S_FALSE);
    EXPECT_EQ(d.present(chain, 0, 0), ZrGpuDevice::DXGI_ERROR_DEVICE_REMOVED); // the scripted one first
    EXPECT_EQ(d.present(chain, 0, 0), ZrGpuDevice::S_FALSE);
    std::vector<std::string> seen;
    d.setHook([&](const char* name) { seen.push_back(name); });
    ZrGpuTexture* back = nullptr;
    ASSERT_EQ(d.getBuffer(chain, &back), ZrGpuDevice::OK);
    EXPECT_EQ(d.getDesc(back)->mWidth, 16u);
    d.release(back); // the chain keeps its buffer
    d.setHook(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"getBuffer", "release"}));
    EXPECT_EQ(d.getLiveObjectNum(), 2u);
    d.release(chain);
    EXPECT_EQ(d.getLiveObjectNum(), 0u);
    EXPECT_EQ(d.getErrorNum(), 0u);
}

} // namespace

TEST(ZrGpuRecordingDeviceTest, OutputsListScriptedModesAndKeepTheirGammaRamp) {
    ZrGpuRecordingDevice device;
    ZrGpuModeDesc a;
    a.mWidth = 800;
    a.mHeight = 600;
    ZrGpuModeDesc b = a;
    b.mWidth = 1024;
    b.mHeight = 768;
    device.setDisplayModes(0, {a, b});
    uint32_t count = 0;
    EXPECT_EQ(device.getDisplayModeList(0, ZrGpuFormat::R8G8B8A8_UNORM, 0, &count, nullptr), ZrGpuDevice::OK);
    EXPECT_EQ(count, 2u);
    // Room for one: the first, and more data is said to exist.
    ZrGpuModeDesc modes[2];
    count = 1;
    EXPECT_EQ(device.getDisplayModeList(0, ZrGpuFormat::R8G8B8A8_UNORM, 0, &count, modes),
              ZrGpuDevice::DXGI_ERROR_MORE_DATA);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(modes[0].mWidth, 800u);
    EXPECT_EQ(device.getDisplayModeList(1, ZrGpuFormat::R8G8B8A8_UNORM, 0, &count, nullptr),
              ZrGpuDevice::DXGI_ERROR_NOT_FOUND);

    ZrGpuGammaCaps caps;
    caps.mControlPointNum = 256;
    device.setGammaCaps(0, caps);
    ZrGpuGammaCaps read;
    EXPECT_EQ(device.getGammaControlCapabilities(0, &read), ZrGpuDevice::OK);
    EXPECT_EQ(read.mControlPointNum, 256u);
    EXPECT_EQ(device.getGammaControl(0), nullptr);
    std::vector<ZrGpuGammaControl> ramp(1);
    ramp[0].mCurve[255][1] = 0.5f;
    EXPECT_EQ(device.setGammaControl(0, ramp[0]), ZrGpuDevice::OK);
    ASSERT_NE(device.getGammaControl(0), nullptr);
    EXPECT_EQ(device.getGammaControl(0)->mCurve[255][1], 0.5f);
    EXPECT_EQ(device.getErrorNum(), 0u);
}

TEST(ZrGpuRecordingDeviceTest, QueriesAnswerWhatWasScriptedWhenTheyEnded) {
    ZrGpuRecordingDevice device;
    ZrGpuQuery* query = nullptr;
    ASSERT_EQ(device.createQuery(&query), ZrGpuDevice::OK);
    uint64_t samples = 7;
    EXPECT_EQ(device.getQueryData(query, &samples), ZrGpuDevice::S_FALSE) << "never ended";
    device.setQueryResult(300, false);
    device.beginQuery(query);
    EXPECT_EQ(device.getQueryData(query, &samples), ZrGpuDevice::E_INVALIDARG) << "still open";
    device.endQuery(query);
    EXPECT_EQ(device.getQueryData(query, &samples), ZrGpuDevice::S_FALSE) << "not ready";
    device.setQueryResult(0, true);
    EXPECT_EQ(device.getQueryData(query, &samples), ZrGpuDevice::OK);
    EXPECT_EQ(samples, 300u) << "the count of its end";
    device.release(query);
    EXPECT_EQ(device.getErrorNum(), 1u);
}

TEST(ZrGpuRecordingDeviceTest, SwapChainsResizeOnlyOnceTheirBufferIsFree) {
    ZrGpuRecordingDevice device;
    ZrGpuSwapChainDesc cd;
    cd.mWidth = 4;
    cd.mHeight = 4;
    ZrGpuSwapChain* chain = nullptr;
    ASSERT_EQ(device.createSwapChain(cd, &chain), ZrGpuDevice::OK);
    ZrGpuTexture* buffer = nullptr;
    ASSERT_EQ(device.getBuffer(chain, &buffer), ZrGpuDevice::OK);
    ZrGpuRenderTargetView* view = nullptr;
    ZrGpuTargetViewDesc v;
    v.mFormat = cd.mFormat;
    ASSERT_EQ(device.createRenderTargetView(buffer, v, &view), ZrGpuDevice::OK);
    device.release(buffer);
    EXPECT_EQ(device.resizeBuffers(chain, 1, 8, 2, ZrGpuFormat::R8G8B8A8_UNORM, 0),
              ZrGpuDevice::DXGI_ERROR_INVALID_CALL) << "a view still looks at the buffer";
    device.release(view);
    EXPECT_EQ(device.resizeBuffers(chain, 0, 8, 2, ZrGpuFormat::R8G8B8A8_UNORM, 0), ZrGpuDevice::E_INVALIDARG);
    EXPECT_EQ(device.resizeBuffers(chain, 1, 8, 2, ZrGpuFormat::R8G8B8A8_UNORM, 0), ZrGpuDevice::OK);
    ASSERT_EQ(device.getBuffer(chain, &buffer), ZrGpuDevice::OK);
    const ZrGpuTextureDesc* desc = device.getDesc(buffer);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->mWidth, 8u);
    EXPECT_EQ(desc->mHeight, 2u);
    device.release(buffer);
    ZrGpuModeDesc mode;
    mode.mWidth = 8;
    mode.mHeight = 2;
    EXPECT_EQ(device.resizeTarget(chain, mode), ZrGpuDevice::OK);
    device.release(chain);
    EXPECT_EQ(device.getLiveObjectNum(), 0u);
    EXPECT_EQ(device.getErrorNum(), 2u);
}
