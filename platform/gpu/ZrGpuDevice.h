#pragma once
// The graphics device the renderer talks to: our own small interface in the
// shape of the Direct3D 10 calls the renderer makes, with only the kinds and
// formats it uses: textures, buffers and their views, the four state kinds,
// input layouts, shaders, queries, the pipeline's binding, draw, clear, copy
// and resolve calls, and the adapter's outputs and swap chains.
//
// Calls answer a result code (`ZrGpuDevice::OK` or one of the failure codes
// below); objects come back through an out-pointer and are given back with
// `release`. Objects may be created on any thread; the pipeline calls are made
// by one thread at a time (the one that executes the frame).
//
//   ZrGpuDevice* device = ZrGpuDevice::getCurrent();   // the recording device unless one was set
//   ZrGpuTexture* tex = nullptr;
//   if (device->createTexture(desc, data, &tex) == ZrGpuDevice::OK) { ...; device->release(tex); }
//
// Backends: the recording device (ZrGpuRecordingDevice.h), which checks and
// logs every call and is the default wherever no other device was set; the
// OpenGL device (ZrGpuGlDevice.h), which runs the same checks and draws. A
// program chooses one with `create` and makes it current with `setCurrent`.

#include <cstdint>
#include <memory>
#include <string>

/// Device pixel formats; the numbers are the ones of the DXGI format list, so that a
/// format shown by the renderer's property lists reads the same on every backend.
enum class ZrGpuFormat : uint32_t {
    UNKNOWN = 0,
    R32G32B32A32_FLOAT = 2,
    R32G32B32_FLOAT = 6, ///< vertex elements only
    R16G16B16A16_FLOAT = 10,
    R16G16B16A16_UNORM = 11,
    R16G16B16A16_UINT = 12, ///< vertex elements only
    R16G16B16A16_SNORM = 13,
    R16G16B16A16_SINT = 14, ///< vertex elements only
    R32G32_FLOAT = 16,
    R10G10B10A2_UNORM = 24,
    R11G11B10_FLOAT = 26,
    R8G8B8A8_UNORM = 28,
    R8G8B8A8_UNORM_SRGB = 29,
    R8G8B8A8_UINT = 30, ///< vertex elements only
    R8G8B8A8_SNORM = 31,
    R8G8B8A8_SINT = 32, ///< vertex elements only
    R16G16_FLOAT = 34,
    R16G16_UNORM = 35,
    R16G16_UINT = 36, ///< vertex elements only
    R16G16_SNORM = 37,
    R16G16_SINT = 38, ///< vertex elements only
    R32_FLOAT = 41,
    R24G8_TYPELESS = 44,
    D24_UNORM_S8_UINT = 45,
    R24_UNORM_X8_TYPELESS = 46,
    X24_TYPELESS_G8_UINT = 47,
    R16_FLOAT = 54,
    R16_UNORM = 56,
    R16_UINT = 57,
    R8_UNORM = 61,
    A8_UNORM = 65,
    BC1_UNORM = 71,
    BC1_UNORM_SRGB = 72,
    BC2_UNORM = 74,
    BC2_UNORM_SRGB = 75,
    BC3_UNORM = 77,
    BC3_UNORM_SRGB = 78,
    BC4_UNORM = 80,
    BC4_SNORM = 81,
    BC5_SNORM = 84,
    B5G6R5_UNORM = 85,
    B5G5R5A1_UNORM = 86,
    B8G8R8A8_UNORM = 87,
    B8G8R8X8_UNORM = 88,
    B8G8R8A8_UNORM_SRGB = 91,
};

/// What the device knows of a format: the bytes of one block and the block's side in
/// pixels (1 for plain formats, 4 for the block-compressed ones).
struct ZrGpuFormatInfo {
    uint32_t mBlockBytes = 0; ///< 0 for a format the device does not know
    uint32_t mBlockSide = 1;

    /// The format's entry; a zero entry for an unknown format.
    [[nodiscard]] static ZrGpuFormatInfo of(ZrGpuFormat format);
    /// The format's name ("R8G8B8A8_UNORM"), "?" for an unknown one.
    [[nodiscard]] static const char* name(ZrGpuFormat format);
    /// Tightly packed bytes of one row of blocks (or pixels) `width` pixels wide, and the rows
    /// of blocks of `height` pixels; both at least 1. 0 bytes for an unknown format.
    void packedSize(uint32_t width, uint32_t height, uint32_t* rowBytes, uint32_t* rows) const;
};

/// How the device keeps a resource and who may touch it.
enum class ZrGpuUsage : uint32_t {
    DEFAULT = 0, ///< device memory, written by the device or by an update
    IMMUTABLE = 1,
    DYNAMIC = 2, ///< written by the CPU through a map
    STAGING = 3, ///< CPU copies of device resources
};

/// Bind flags: where a resource may be bound.
enum ZrGpuBind : uint32_t {
    BIND_VERTEX_BUFFER = 0x01,
    BIND_INDEX_BUFFER = 0x02,
    BIND_CONSTANT_BUFFER = 0x04,
    BIND_SHADER_RESOURCE = 0x08,
    BIND_RENDER_TARGET = 0x20,
    BIND_DEPTH_STENCIL = 0x40,
};

/// CPU access flags.
enum ZrGpuCpuAccess : uint32_t {
    CPU_ACCESS_WRITE = 0x10000,
    CPU_ACCESS_READ = 0x20000,
};

/// How a map hands out a resource's memory (the values of the Direct3D 10 map kinds).
enum class ZrGpuMap : uint32_t {
    NONE = 0, ///< the resource cannot be mapped this way
    READ = 1,
    WRITE = 2,
    READ_WRITE = 3,
    WRITE_DISCARD = 4,      ///< the previous contents are dropped
    WRITE_NO_OVERWRITE = 5, ///< the caller promises not to touch what the device may read
};

/// What a resource is (the values of the Direct3D 10 resource dimensions).
enum class ZrGpuResourceType : uint32_t {
    UNKNOWN = 0,
    BUFFER = 1,
    TEXTURE1D = 2,
    TEXTURE2D = 3,
    TEXTURE3D = 4,
};

/// A buffer to create.
struct ZrGpuBufferDesc {
    uint32_t mByteWidth = 0;
    ZrGpuUsage mUsage = ZrGpuUsage::DEFAULT;
    uint32_t mBindFlags = 0;
    uint32_t mCpuAccess = 0;
    uint32_t mMiscFlags = 0;
};

/// A texture to create.
struct ZrGpuTextureDesc {
    uint32_t mDimension = 2; ///< 1, 2 or 3
    uint32_t mWidth = 0;
    uint32_t mHeight = 1;
    uint32_t mDepth = 1;     ///< three-dimensional textures only
    uint32_t mLevelNum = 1;  ///< mip levels, 1 up to the full chain of the largest side
    uint32_t mArrayNum = 1;  ///< slices; 1 for three-dimensional textures
    ZrGpuFormat mFormat = ZrGpuFormat::UNKNOWN;
    uint32_t mSampleCount = 1;
    uint32_t mSampleQuality = 0;
    ZrGpuUsage mUsage = ZrGpuUsage::DEFAULT;
    uint32_t mBindFlags = 0;
    uint32_t mCpuAccess = 0;
    bool mbCube = false;     ///< a cube map: two-dimensional, square, slices in sixes
};

/// Initial contents of one subresource (mip level `l` of slice `s` is record s * levels + l).
struct ZrGpuSubresourceData {
    const void* mpData = nullptr;
    uint32_t mRowPitch = 0;   ///< bytes from one row of blocks to the next
    uint32_t mSlicePitch = 0; ///< bytes from one depth slice to the next (three-dimensional)
};

/// Kinds of shader view.
enum class ZrGpuViewDimension : uint32_t {
    TEXTURE1D = 2,
    TEXTURE1DARRAY = 3,
    TEXTURE2D = 4,
    TEXTURE2DARRAY = 5,
    TEXTURE2DMS = 6,
    TEXTURE2DMSARRAY = 7,
    TEXTURE3D = 8,
    TEXTURECUBE = 9,
};

/// A shader view of a texture.
struct ZrGpuShaderViewDesc {
    ZrGpuFormat mFormat = ZrGpuFormat::UNKNOWN;
    ZrGpuViewDimension mDimension = ZrGpuViewDimension::TEXTURE2D;
    uint32_t mFirstLevel = 0;
    uint32_t mLevelNum = 1;
    uint32_t mFirstSlice = 0; ///< array kinds only
    uint32_t mSliceNum = 1;   ///< array kinds only
};

/// Device objects; each backend derives its own, and only the device that made one may
/// take it. `mGpuId` is the backend's number of the object (the recording device names
/// objects by it in its log, so that logs compare alike from run to run).
class ZrGpuObject {
public:
    virtual ~ZrGpuObject() = default;
    uint32_t mGpuId = 0;
};
/// Buffers and textures: what maps, copies and updates take.
class ZrGpuResource : public ZrGpuObject {};
class ZrGpuTexture : public ZrGpuResource {};
class ZrGpuBuffer : public ZrGpuResource {};
class ZrGpuShaderView : public ZrGpuObject {};
class ZrGpuRenderTargetView : public ZrGpuObject {};
class ZrGpuDepthStencilView : public ZrGpuObject {};
class ZrGpuBlendState : public ZrGpuObject {};
class ZrGpuDepthStencilState : public ZrGpuObject {};
class ZrGpuRasterizerState : public ZrGpuObject {};
class ZrGpuSamplerState : public ZrGpuObject {};
class ZrGpuInputLayout : public ZrGpuObject {};
class ZrGpuShader : public ZrGpuObject {};
class ZrGpuQuery : public ZrGpuObject {};
class ZrGpuSwapChain : public ZrGpuObject {};

/// Shader stages.
enum class ZrGpuStage : uint32_t { VERTEX = 0, PIXEL = 1, GEOMETRY = 2 };

/// Primitive topologies (the Direct3D 10 values).
enum class ZrGpuTopology : uint32_t {
    UNDEFINED = 0,
    POINT_LIST = 1,
    LINE_LIST = 2,
    LINE_STRIP = 3,
    TRIANGLE_LIST = 4,
    TRIANGLE_STRIP = 5,
};

/// A viewport in pixels with its depth range.
struct ZrGpuViewport {
    int32_t mTopLeftX = 0;
    int32_t mTopLeftY = 0;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    float mMinDepth = 0;
    float mMaxDepth = 1;
};

/// A rectangle: left, top, right, bottom.
struct ZrGpuRect {
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;
};

/// A box of a subresource: left, top, front to right, bottom, back (exclusive).
struct ZrGpuBox {
    uint32_t mLeft = 0;
    uint32_t mTop = 0;
    uint32_t mFront = 0;
    uint32_t mRight = 0;
    uint32_t mBottom = 0;
    uint32_t mBack = 1;
};

/// A render-target or depth-stencil view: which level (and slice) of a texture.
struct ZrGpuTargetViewDesc {
    ZrGpuFormat mFormat = ZrGpuFormat::UNKNOWN;
    uint32_t mLevel = 0;
    uint32_t mFirstSlice = 0;
    uint32_t mSliceNum = 1;
};

/// The four state kinds, as far as the renderer fills them so far.
struct ZrGpuBlendDesc {
    bool mbAlphaToCoverage = false;
    bool mbBlendEnable[8] = {};
    uint32_t mSrcBlend = 2, mDestBlend = 1, mBlendOp = 1; ///< one, zero, add
    uint32_t mSrcBlendAlpha = 2, mDestBlendAlpha = 1, mBlendOpAlpha = 1;
    uint8_t mWriteMask[8] = {15, 15, 15, 15, 15, 15, 15, 15};
};
struct ZrGpuDepthStencilDesc {
    bool mbDepthEnable = true;
    bool mbDepthWrite = true;
    uint32_t mDepthFunc = 2; ///< less
    bool mbStencilEnable = false;
    uint8_t mStencilReadMask = 0xFF;
    uint8_t mStencilWriteMask = 0xFF;
    uint32_t mStencilFunc = 8, mStencilPass = 1, mStencilFail = 1, mStencilDepthFail = 1; ///< always, keep
};
struct ZrGpuRasterizerDesc {
    uint32_t mFillMode = 3; ///< solid
    uint32_t mCullMode = 3; ///< back
    bool mbFrontCounterClockwise = false;
    int32_t mDepthBias = 0;
    float mSlopeScaledDepthBias = 0;
    bool mbScissorEnable = false;
    bool mbMultisampleEnable = false;
};
struct ZrGpuSamplerDesc {
    uint32_t mFilter = 0x15; ///< linear in all three
    uint32_t mAddress[3] = {1, 1, 1}; ///< wrap
    float mMipLODBias = 0;
    uint32_t mMaxAnisotropy = 1;
};

/// One element of an input layout.
struct ZrGpuInputElement {
    const char* mpSemantic = "";
    uint32_t mSemanticIndex = 0;
    ZrGpuFormat mFormat = ZrGpuFormat::UNKNOWN;
    uint32_t mSlot = 0;
    uint32_t mOffset = 0;
};

/// A swap chain over a window.
struct ZrGpuSwapChainDesc {
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mRefreshNumerator = 60;
    uint32_t mRefreshDenominator = 1;
    ZrGpuFormat mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
    uint32_t mSampleCount = 1;
    uint32_t mSampleQuality = 0;
    uint32_t mBufferNum = 1;
    void* mpWindow = nullptr; ///< the platform window the chain presents into
    bool mbWindowed = true;
};

/// One display mode of an adapter output.
struct ZrGpuModeDesc {
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mRefreshNumerator = 0;
    uint32_t mRefreshDenominator = 1;
    ZrGpuFormat mFormat = ZrGpuFormat::R8G8B8A8_UNORM;
    uint32_t mScanlineOrdering = 0; ///< 0: unspecified
    uint32_t mScaling = 0;          ///< 0: unspecified
};

/// What an output's hardware gamma ramp takes.
struct ZrGpuGammaCaps {
    uint32_t mControlPointNum = 0; ///< points of the curve (at most `ZrGpuGammaControl::POINT_MAX`)
    float mMinValue = 0.0f;        ///< the lowest and highest value a point may have
    float mMaxValue = 1.0f;
};

/// A gamma ramp: per point red, green and blue, applied after scale and offset.
struct ZrGpuGammaControl {
    static constexpr uint32_t POINT_MAX = 1025;
    float mScale[3] = {1.0f, 1.0f, 1.0f};
    float mOffset[3] = {};
    float mCurve[POINT_MAX][3] = {};
};

/// What the adapter says of itself.
struct ZrGpuAdapterDesc {
    char mDescription[128] = {};
    uint32_t mVendorId = 0;
};

/// The backends a program may choose between.
enum class ZrGpuBackend : uint32_t {
    RECORDING = 0, ///< checks and logs, draws nothing (ZrGpuRecordingDevice)
    OPENGL = 1,    ///< draws through OpenGL 4.5 (ZrGpuGlDevice)
};

class ZrGpuDevice {
public:
    // Result codes: those of Direct3D 10 and DXGI, so that the renderer's result check
    // reads them alike on every backend.
    static constexpr uint32_t OK = 0;
    static constexpr uint32_t S_FALSE = 1;
    static constexpr uint32_t E_FAIL = 0x80004005;
    static constexpr uint32_t E_INVALIDARG = 0x80070057;
    static constexpr uint32_t E_OUTOFMEMORY = 0x8007000E;
    static constexpr uint32_t DXGI_ERROR_INVALID_CALL = 0x887A0001;
    static constexpr uint32_t DXGI_ERROR_NOT_FOUND = 0x887A0002;
    static constexpr uint32_t DXGI_ERROR_DEVICE_REMOVED = 0x887A0005;
    static constexpr uint32_t DXGI_STATUS_OCCLUDED = 0x087A0001;

    static constexpr uint32_t DXGI_ERROR_MORE_DATA = 0x887A0003;

    /// Present flag: only test whether the chain could present.
    static constexpr uint32_t PRESENT_TEST = 1;
    /// `resizeBuffers` flag: full screen may switch the output's display mode.
    static constexpr uint32_t SWAP_CHAIN_ALLOW_MODE_SWITCH = 2;
    /// Clear flags of `clearDepthStencilView`.
    static constexpr uint32_t CLEAR_DEPTH = 1;
    static constexpr uint32_t CLEAR_STENCIL = 2;
    /// Slots of each shader stage and of the input assembler.
    static constexpr uint32_t STAGE_SLOT_NUM = 16;
    static constexpr uint32_t VERTEX_SLOT_NUM = 16;
    static constexpr uint32_t TARGET_NUM = 8;

    /// Largest sides the device accepts.
    static constexpr uint32_t MAX_TEXTURE_1D = 8192;
    static constexpr uint32_t MAX_TEXTURE_2D = 8192;
    static constexpr uint32_t MAX_TEXTURE_3D = 2048;
    static constexpr uint32_t MAX_ARRAY = 512;

    virtual ~ZrGpuDevice() = default;

    // --- creation (any thread) ---------------------------------------------------------

    /// Creates a texture; `data` is null or holds one record per subresource, whose bytes
    /// the device copies before it returns. `*out` is null on failure.
    virtual uint32_t createTexture(const ZrGpuTextureDesc& desc, const ZrGpuSubresourceData* data,
                                   ZrGpuTexture** out) = 0;
    /// Creates a shader view of a texture made with `BIND_SHADER_RESOURCE`.
    virtual uint32_t createShaderView(ZrGpuTexture* texture, const ZrGpuShaderViewDesc& desc,
                                      ZrGpuShaderView** out) = 0;
    /// Creates a buffer; `data` (null: undefined contents) holds `mByteWidth` bytes.
    virtual uint32_t createBuffer(const ZrGpuBufferDesc& desc, const void* data, ZrGpuBuffer** out) = 0;
    virtual uint32_t createRenderTargetView(ZrGpuTexture* texture, const ZrGpuTargetViewDesc& desc,
                                            ZrGpuRenderTargetView** out) = 0;
    virtual uint32_t createDepthStencilView(ZrGpuTexture* texture, const ZrGpuTargetViewDesc& desc,
                                            ZrGpuDepthStencilView** out) = 0;
    virtual uint32_t createBlendState(const ZrGpuBlendDesc& desc, ZrGpuBlendState** out) = 0;
    virtual uint32_t createDepthStencilState(const ZrGpuDepthStencilDesc& desc, ZrGpuDepthStencilState** out) = 0;
    virtual uint32_t createRasterizerState(const ZrGpuRasterizerDesc& desc, ZrGpuRasterizerState** out) = 0;
    virtual uint32_t createSamplerState(const ZrGpuSamplerDesc& desc, ZrGpuSamplerState** out) = 0;
    virtual uint32_t createInputLayout(const ZrGpuInputElement* elements, uint32_t count, ZrGpuInputLayout** out) = 0;
    /// Creates a shader of `stage` from its compiled code (`size` bytes, copied).
    virtual uint32_t createShader(ZrGpuStage stage, const void* code, uint32_t size, ZrGpuShader** out) = 0;
    /// Creates an occlusion query.
    virtual uint32_t createQuery(ZrGpuQuery** out) = 0;
    /// Gives an object back; a null pointer is ignored.
    virtual void release(ZrGpuObject* object) = 0;

    // --- resources ------------------------------------------------------------------------

    /// What `resource` is; `UNKNOWN` for anything the device did not make.
    virtual ZrGpuResourceType getType(ZrGpuResource* resource) = 0;
    /// The descriptions a live buffer or texture was made with; false for another kind.
    virtual bool getBufferDesc(ZrGpuBuffer* buffer, ZrGpuBufferDesc* out) = 0;
    virtual bool getTextureDesc(ZrGpuTexture* texture, ZrGpuTextureDesc* out) = 0;
    /// Maps a subresource; `*out` is null on failure. A mapped subresource must be unmapped
    /// before it is mapped again.
    virtual uint32_t map(ZrGpuResource* resource, uint32_t subresource, ZrGpuMap type, void** out) = 0;
    virtual void unmap(ZrGpuResource* resource, uint32_t subresource) = 0;
    /// Writes `data` into a subresource (the whole of it when `box` is null).
    virtual void updateSubresource(ZrGpuResource* resource, uint32_t subresource, const ZrGpuBox* box,
                                   const void* data, uint32_t rowPitch, uint32_t depthPitch) = 0;
    virtual void copyResource(ZrGpuResource* dest, ZrGpuResource* source) = 0;
    virtual void copySubresourceRegion(ZrGpuResource* dest, uint32_t destSub, uint32_t x, uint32_t y, uint32_t z,
                                       ZrGpuResource* source, uint32_t sourceSub, const ZrGpuBox* box) = 0;
    virtual void resolveSubresource(ZrGpuResource* dest, uint32_t destSub, ZrGpuResource* source,
                                    uint32_t sourceSub, ZrGpuFormat format) = 0;
    /// The texture a render-target or depth-stencil view looks at.
    virtual ZrGpuTexture* getTargetTexture(ZrGpuObject* view) = 0;

    // --- pipeline (one thread at a time: the one that draws) ------------------------------

    /// Unbinds everything and returns every state to its default.
    virtual void clearState() = 0;
    virtual void flush() = 0;
    virtual void setInputLayout(ZrGpuInputLayout* layout) = 0;
    virtual void setVertexBuffers(uint32_t first, uint32_t count, ZrGpuBuffer* const* buffers,
                                  const uint32_t* strides, const uint32_t* offsets) = 0;
    virtual void setIndexBuffer(ZrGpuBuffer* buffer, ZrGpuFormat format, uint32_t offset) = 0;
    virtual void setTopology(ZrGpuTopology topology) = 0;
    virtual void setShader(ZrGpuStage stage, ZrGpuShader* shader) = 0;
    virtual void setShaderResources(ZrGpuStage stage, uint32_t first, uint32_t count,
                                    ZrGpuShaderView* const* views) = 0;
    virtual void setSamplers(ZrGpuStage stage, uint32_t first, uint32_t count, ZrGpuSamplerState* const* samplers) = 0;
    virtual void setConstantBuffers(ZrGpuStage stage, uint32_t first, uint32_t count,
                                    ZrGpuBuffer* const* buffers) = 0;
    virtual void setRenderTargets(uint32_t count, ZrGpuRenderTargetView* const* targets,
                                  ZrGpuDepthStencilView* depth) = 0;
    virtual void setBlendState(ZrGpuBlendState* state, const float factor[4], uint32_t sampleMask) = 0;
    virtual void setDepthStencilState(ZrGpuDepthStencilState* state, uint32_t stencilRef) = 0;
    virtual void setRasterizerState(ZrGpuRasterizerState* state) = 0;
    virtual void setViewports(uint32_t count, const ZrGpuViewport* viewports) = 0;
    virtual void setScissorRects(uint32_t count, const ZrGpuRect* rects) = 0;
    virtual void draw(uint32_t vertexCount, uint32_t startVertex) = 0;
    virtual void drawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
    virtual void drawInstanced(uint32_t vertexPerInstance, uint32_t instanceCount, uint32_t startVertex,
                               uint32_t startInstance) = 0;
    virtual void drawIndexedInstanced(uint32_t indexPerInstance, uint32_t instanceCount, uint32_t startIndex,
                                      int32_t baseVertex, uint32_t startInstance) = 0;
    virtual void clearRenderTargetView(ZrGpuRenderTargetView* target, const float color[4]) = 0;
    virtual void clearDepthStencilView(ZrGpuDepthStencilView* target, uint32_t flags, float depth,
                                       uint8_t stencil) = 0;
    virtual void beginQuery(ZrGpuQuery* query) = 0;
    virtual void endQuery(ZrGpuQuery* query) = 0;
    /// The samples that passed between the query's begin and end, without waiting: OK with
    /// `*samples` set once the result is there, `S_FALSE` while it is not (or the query
    /// was never ended). Any thread.
    virtual uint32_t getQueryData(ZrGpuQuery* query, uint64_t* samples) = 0;

    // --- adapter, outputs and swap chains ---------------------------------------------------

    virtual uint32_t getAdapterDesc(ZrGpuAdapterDesc* out) = 0;
    /// Output `index` of the adapter exists: OK, else `DXGI_ERROR_NOT_FOUND`.
    virtual uint32_t enumOutput(uint32_t index) = 0;
    /// The quality levels the device offers for `sampleCount` samples of `format` (0: none).
    virtual uint32_t checkMultisampleQualityLevels(ZrGpuFormat format, uint32_t sampleCount, uint32_t* levels) = 0;
    virtual uint32_t createSwapChain(const ZrGpuSwapChainDesc& desc, ZrGpuSwapChain** out) = 0;
    /// The chain's back buffer (one reference for the caller).
    virtual uint32_t getBuffer(ZrGpuSwapChain* chain, ZrGpuTexture** out) = 0;
    virtual uint32_t present(ZrGpuSwapChain* chain, uint32_t syncInterval, uint32_t flags) = 0;
    virtual uint32_t setFullscreenState(ZrGpuSwapChain* chain, bool fullScreen) = 0;
    [[nodiscard]] virtual bool getFullscreenState(ZrGpuSwapChain* chain) = 0;
    /// The chain's description as it stands (after resizes).
    virtual uint32_t getSwapChainDesc(ZrGpuSwapChain* chain, ZrGpuSwapChainDesc* out) = 0;
    /// New back buffers of `width` x `height` in `format` (`flags`: SWAP_CHAIN_...). Refused
    /// with `DXGI_ERROR_INVALID_CALL` while anything still holds the old buffer.
    virtual uint32_t resizeBuffers(ZrGpuSwapChain* chain, uint32_t bufferNum, uint32_t width, uint32_t height,
                                   ZrGpuFormat format, uint32_t flags) = 0;
    /// Resizes the chain's window (windowed) or switches the output to `mode` (full screen).
    virtual uint32_t resizeTarget(ZrGpuSwapChain* chain, const ZrGpuModeDesc& mode) = 0;
    /// The modes of output `output` in `format`: with `modes` null, `*count` receives their
    /// number; else up to `*count` are written, `*count` becomes the number written and
    /// `DXGI_ERROR_MORE_DATA` says that more exist. `DXGI_ERROR_NOT_FOUND` for no such output.
    virtual uint32_t getDisplayModeList(uint32_t output, ZrGpuFormat format, uint32_t flags, uint32_t* count,
                                        ZrGpuModeDesc* modes) = 0;
    virtual uint32_t getGammaControlCapabilities(uint32_t output, ZrGpuGammaCaps* out) = 0;
    virtual uint32_t setGammaControl(uint32_t output, const ZrGpuGammaControl& gamma) = 0;

    /// The device the renderer uses: the one set last, else the process's recording device.
    [[nodiscard]] static ZrGpuDevice* getCurrent();
    /// Makes `device` current (null: back to the recording device). The caller keeps it.
    static void setCurrent(ZrGpuDevice* device);

    /// Makes a device of `backend`; the OpenGL one over `sdlWindow` (an SDL_Window made for
    /// OpenGL) or, with null, headless. Null with the reason in `error` when it cannot be made.
    [[nodiscard]] static std::unique_ptr<ZrGpuDevice> create(ZrGpuBackend backend, void* sdlWindow,
                                                             std::string* error);
    /// The backend of a name ("recording", "gl"); false for any other name.
    [[nodiscard]] static bool findBackend(const char* name, ZrGpuBackend* out);

    /// The environment variable that names the program's backend (`findBackend` names).
    static constexpr const char* BACKEND_ENV = "ZR_GPU_BACKEND";
    /// The backend the program runs on: the one `chooseBackend` set, else the one the
    /// environment names, else the recording device (an unknown name counts as none).
    /// Windows are made for OpenGL when it is the OpenGL backend.
    [[nodiscard]] static ZrGpuBackend getChosenBackend();
    /// Sets the program's backend by name; null drops the choice (the environment decides
    /// again). False, and the choice unchanged, for an unknown name.
    static bool chooseBackend(const char* name);
    /// Makes the chosen backend's device over `sdlWindow` (made while that backend was
    /// chosen) current for the rest of the process, once; later calls answer whether a
    /// device of the choice is current. The recording backend needs nothing made. False
    /// with the reason in `error` when the device cannot be made: the recording device
    /// stays current. Primary thread, before the renderer takes the current device.
    [[nodiscard]] static bool openChosenBackend(void* sdlWindow, std::string* error);

    /// The number of mip levels of a full chain down from `size`: floor(log2) + 1, 0 for 0.
    [[nodiscard]] static uint32_t fullLevelNum(uint32_t size);
};
