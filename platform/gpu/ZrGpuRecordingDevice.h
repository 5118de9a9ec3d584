#pragma once
// A device that draws nothing: it checks every call against the rules a real
// device enforces, keeps a log of the calls with their arguments and results,
// and keeps what buffers and textures hold, so that tests and headless runs can
// see what the renderer asked for. It is the default device
// (ZrGpuDevice::getCurrent).
//
//   ZrGpuRecordingDevice device;
//   ZrGpuDevice::setCurrent(&device);
//   ... create objects, execute a frame ...
//   EXPECT_EQ(device.getLog(), (std::vector<std::string>{"clearState", "draw 3 0"}));
//   EXPECT_EQ(device.getErrorNum(), 0u);
//   ZrGpuDevice::setCurrent(nullptr);
//
// Each call is one log line: its name, its arguments (objects by their number,
// "#3", "null", or "?" for one not alive), then " = 0x%x" when it answered anything but OK and
// " ! <reason>" when it was refused. A refused creation answers `E_INVALIDARG`
// and creates nothing; a refused call without a result changes nothing. What
// is refused: an object that is not alive (released, or of another device), a
// slot out of range, a map of a mapped subresource or one its usage does not
// allow, a draw without a vertex shader or input layout, an indexed draw
// without an index buffer or whose indices run past it, copies outside their
// resources, texture releases while views still look at the texture, and state
// descriptions outside the device's enumerations (blend factors and operations,
// colour factors for alpha, write masks above 15, comparison functions, stencil
// operations, fill and cull modes, filters, address modes, anisotropy above 16,
// a mip bias outside -16 to 15.99, NaN biases).
//
// Tests script the answers: the adapter, its outputs, the multisample quality
// levels, a code for every following creation (`failCreation`), codes for the
// next calls of a name (`scriptResult`), the present result, and a hook run at
// the start of every call (to hold a thread in a call, for example).
//
// Thread safety: every call takes the device's lock, so creation on one thread
// and drawing on another are safe; the hook is set while no other thread calls.

#include "platform/gpu/ZrGpuDevice.h"
#include "platform/gpu/ZrGpuMemory.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class ZrGpuRecordingDevice : public ZrGpuDevice {
public:
    /// One call as the device saw it.
    struct Call {
        std::string mName;   ///< "createTexture", "drawIndexed", "release", ...
        std::string mArgs;   ///< the arguments in text
        uint32_t mResult = OK;
        std::string mError;  ///< why the call was refused; empty when it was not
    };

    /// Calls kept in the log; beyond it the older half is dropped.
    static constexpr size_t MAX_CALLS = 65536;

    ZrGpuRecordingDevice() = default;
    /// Frees what is still alive (a leak the log has already shown).
    ~ZrGpuRecordingDevice() override;
    ZrGpuRecordingDevice(const ZrGpuRecordingDevice&) = delete;
    ZrGpuRecordingDevice& operator=(const ZrGpuRecordingDevice&) = delete;

    uint32_t createTexture(const ZrGpuTextureDesc& desc, const ZrGpuSubresourceData* data,
                           ZrGpuTexture** out) override;
    uint32_t createShaderView(ZrGpuTexture* texture, const ZrGpuShaderViewDesc& desc,
                              ZrGpuShaderView** out) override;
    uint32_t createBuffer(const ZrGpuBufferDesc& desc, const void* data, ZrGpuBuffer** out) override;
    uint32_t createRenderTargetView(ZrGpuTexture* texture, const ZrGpuTargetViewDesc& desc,
                                    ZrGpuRenderTargetView** out) override;
    uint32_t createDepthStencilView(ZrGpuTexture* texture, const ZrGpuTargetViewDesc& desc,
                                    ZrGpuDepthStencilView** out) override;
    uint32_t createBlendState(const ZrGpuBlendDesc& desc, ZrGpuBlendState** out) override;
    uint32_t createDepthStencilState(const ZrGpuDepthStencilDesc& desc, ZrGpuDepthStencilState** out) override;
    uint32_t createRasterizerState(const ZrGpuRasterizerDesc& desc, ZrGpuRasterizerState** out) override;
    uint32_t createSamplerState(const ZrGpuSamplerDesc& desc, ZrGpuSamplerState** out) override;
    uint32_t createInputLayout(const ZrGpuInputElement* elements, uint32_t count, ZrGpuInputLayout** out) override;
    uint32_t createShader(ZrGpuStage stage, const void* code, uint32_t size, ZrGpuShader** out) override;
    uint32_t createQuery(ZrGpuQuery** out) override;
    void release(ZrGpuObject* object) override;

    ZrGpuResourceType getType(ZrGpuResource* resource) override;
    bool getBufferDesc(ZrGpuBuffer* buffer, ZrGpuBufferDesc* out) override;
    bool getTextureDesc(ZrGpuTexture* texture, ZrGpuTextureDesc* out) override;
    uint32_t map(ZrGpuResource* resource, uint32_t subresource, ZrGpuMap type, void** out) override;
    void unmap(ZrGpuResource* resource, uint32_t subresource) override;
    void updateSubresource(ZrGpuResource* resource, uint32_t subresource, const ZrGpuBox* box, const void* data,
                           uint32_t rowPitch, uint32_t depthPitch) override;
    void copyResource(ZrGpuResource* dest, ZrGpuResource* source) override;
    void copySubresourceRegion(ZrGpuResource* dest, uint32_t destSub, uint32_t x, uint32_t y, uint32_t z,
                               ZrGpuResource* source, uint32_t sourceSub, const ZrGpuBox* box) override;
    void resolveSubresource(ZrGpuResource* dest, uint32_t destSub, ZrGpuResource* source, uint32_t sourceSub,
                            ZrGpuFormat format) override;
    ZrGpuTexture* getTargetTexture(ZrGpuObject* view) override;

    void clearState() override;
    void flush() override;
    void setInputLayout(ZrGpuInputLayout* layout) override;
    void setVertexBuffers(uint32_t first, uint32_t count, ZrGpuBuffer* const* buffers, const uint32_t* strides,
                          const uint32_t* offsets) override;
    void setIndexBuffer(ZrGpuBuffer* buffer, ZrGpuFormat format, uint32_t offset) override;
    void setTopology(ZrGpuTopology topology) override;
    void setShader(ZrGpuStage stage, ZrGpuShader* shader) override;
    void setShaderResources(ZrGpuStage stage, uint32_t first, uint32_t count, ZrGpuShaderView* const* views) override;
    void setSamplers(ZrGpuStage stage, uint32_t first, uint32_t count, ZrGpuSamplerState* const* samplers) override;
    void setConstantBuffers(ZrGpuStage stage, uint32_t first, uint32_t count, ZrGpuBuffer* const* buffers) override;
    void setRenderTargets(uint32_t count, ZrGpuRenderTargetView* const* targets, ZrGpuDepthStencilView* depth) override;
    void setBlendState(ZrGpuBlendState* state, const float factor[4], uint32_t sampleMask) override;
    void setDepthStencilState(ZrGpuDepthStencilState* state, uint32_t stencilRef) override;
    void setRasterizerState(ZrGpuRasterizerState* state) override;
    void setViewports(uint32_t count, const ZrGpuViewport* viewports) override;
    void setScissorRects(uint32_t count, const ZrGpuRect* rects) override;
    void draw(uint32_t vertexCount, uint32_t startVertex) override;
    void drawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
    void drawInstanced(uint32_t vertexPerInstance, uint32_t instanceCount, uint32_t startVertex,
                       uint32_t startInstance) override;
    void drawIndexedInstanced(uint32_t indexPerInstance, uint32_t instanceCount, uint32_t startIndex,
                              int32_t baseVertex, uint32_t startInstance) override;
    void clearRenderTargetView(ZrGpuRenderTargetView* target, const float color[4]) override;
    void clearDepthStencilView(ZrGpuDepthStencilView* target, uint32_t flags, float depth, uint8_t stencil) override;
    void beginQuery(ZrGpuQuery* query) override;
    void endQuery(ZrGpuQuery* query) override;
    uint32_t getQueryData(ZrGpuQuery* query, uint64_t* samples) override;

    uint32_t getAdapterDesc(ZrGpuAdapterDesc* out) override;
    uint32_t enumOutput(uint32_t index) override;
    uint32_t checkMultisampleQualityLevels(ZrGpuFormat format, uint32_t sampleCount, uint32_t* levels) override;
    uint32_t createSwapChain(const ZrGpuSwapChainDesc& desc, ZrGpuSwapChain** out) override;
    uint32_t getBuffer(ZrGpuSwapChain* chain, ZrGpuTexture** out) override;
    uint32_t present(ZrGpuSwapChain* chain, uint32_t syncInterval, uint32_t flags) override;
    uint32_t setFullscreenState(ZrGpuSwapChain* chain, bool fullScreen) override;
    bool getFullscreenState(ZrGpuSwapChain* chain) override;
    uint32_t getSwapChainDesc(ZrGpuSwapChain* chain, ZrGpuSwapChainDesc* out) override;
    uint32_t resizeBuffers(ZrGpuSwapChain* chain, uint32_t bufferNum, uint32_t width, uint32_t height,
                           ZrGpuFormat format, uint32_t flags) override;
    uint32_t resizeTarget(ZrGpuSwapChain* chain, const ZrGpuModeDesc& mode) override;
    uint32_t getDisplayModeList(uint32_t output, ZrGpuFormat format, uint32_t flags, uint32_t* count,
                                ZrGpuModeDesc* modes) override;
    uint32_t getGammaControlCapabilities(uint32_t output, ZrGpuGammaCaps* out) override;
    uint32_t setGammaControl(uint32_t output, const ZrGpuGammaControl& gamma) override;

    // --- what tests read --------------------------------------------------------------

    /// The description a live texture of this device was created with; null for anything else.
    [[nodiscard]] const ZrGpuTextureDesc* getDesc(const ZrGpuTexture* texture) const;
    /// The packed bytes of one subresource of a live texture (rows of blocks without padding,
    /// depth slices one after the other); zero bytes where nothing was written.
    [[nodiscard]] std::vector<uint8_t> getData(const ZrGpuTexture* texture, uint32_t subresource) const;
    /// The bytes a live buffer holds.
    [[nodiscard]] std::vector<uint8_t> getBufferData(const ZrGpuBuffer* buffer) const;
    /// The texture a live shader view looks at, and the view's description.
    [[nodiscard]] const ZrGpuTexture* getViewTexture(const ZrGpuShaderView* view) const;
    [[nodiscard]] const ZrGpuShaderViewDesc* getViewDesc(const ZrGpuShaderView* view) const;

    /// The gamma ramp last set on `output`; null when none was set.
    [[nodiscard]] const ZrGpuGammaControl* getGammaControl(uint32_t output) const;

    /// Every call so far, oldest first.
    [[nodiscard]] std::vector<Call> getCalls() const;
    /// The calls as log lines (see the opening comment).
    [[nodiscard]] std::vector<std::string> getLog() const;
    /// The log lines of calls whose name is one of `names` (space separated).
    [[nodiscard]] std::vector<std::string> getLog(const char* names) const;
    /// The calls that were refused or that released what was not alive.
    [[nodiscard]] uint32_t getErrorNum() const;
    /// The reasons of the refused calls, oldest first (kept even with the log off).
    [[nodiscard]] std::vector<std::string> getErrors() const;
    /// Objects created and not yet released.
    [[nodiscard]] uint32_t getLiveObjectNum() const;
    /// Forgets the log (objects stay alive).
    void clearCalls();
    /// Off: calls are checked and counted but not logged (for timing).
    void setLogging(bool on);

    // --- what tests script ------------------------------------------------------------

    /// Makes every following creation fail with `code` (`OK` to stop), as a device that
    /// ran out of memory or was lost would.
    void failCreation(uint32_t code);
    /// The next call named `name` answers `code` instead of its own result (calls with a
    /// result only); several scripted codes are used in order.
    void scriptResult(const char* name, uint32_t code);
    /// The answer of every present (OK by default).
    void setPresentResult(uint32_t code);
    /// The adapter's outputs (1 by default).
    void setOutputNum(uint32_t n);
    void setAdapter(const char* description, uint32_t vendorId);
    /// Quality levels offered for `sampleCount` samples of `format` (1 for a single sample,
    /// else 0, unless set).
    void setQualityLevels(ZrGpuFormat format, uint32_t sampleCount, uint32_t levels);
    /// The display modes output `output` lists (none unless set), in any format asked for.
    void setDisplayModes(uint32_t output, std::vector<ZrGpuModeDesc> modes);
    /// The gamma capabilities of `output` (no control points unless set).
    void setGammaCaps(uint32_t output, const ZrGpuGammaCaps& caps);
    /// What queries ended from now on report: `samples`, and whether the result is there
    /// when asked (true by default; false keeps them pending until set true again).
    void setQueryResult(uint64_t samples, bool ready);
    /// Runs `hook(name)` at the start of every call, outside the device's lock.
    void setHook(std::function<void(const char*)> hook);

protected:
    // For a backend that draws (ZrGpuGlDevice): it calls the checks above through this
    // class, then does its own work for the calls that were not refused.

    /// Whether `object` is a live object of this device.
    [[nodiscard]] bool isAlive(const ZrGpuObject* object) const;
    /// The buffer texture of a live swap chain; null for anything else.
    [[nodiscard]] ZrGpuTexture* chainBuffer(const ZrGpuSwapChain* chain) const;
    /// Records a call the backend refused on its own grounds (it answers `E_INVALIDARG`).
    void refuse(const char* callName, std::string args, const char* error);
    /// A copy, in device memory, of what a live buffer (its one subresource) or a texture's
    /// subresource holds; empty for anything else.
    [[nodiscard]] ZrGpuBytes copyBytes(const ZrGpuResource* resource, uint32_t subresource) const;
    /// The byte count of that subresource (0 for anything else), without a copy.
    [[nodiscard]] size_t getByteNum(const ZrGpuResource* resource, uint32_t subresource) const;

private:
    enum class Kind : uint8_t {
        TEXTURE, BUFFER, SHADER_VIEW, TARGET_VIEW, DEPTH_VIEW, BLEND, DEPTH_STENCIL, RASTERIZER, SAMPLER,
        LAYOUT, SHADER, QUERY, SWAP_CHAIN,
    };
    class Texture;
    class Buffer;
    class View;
    class TargetView;
    class DepthView;
    class Plain;
    class Shader;
    class Query;
    class SwapChain;

    /// Checks a texture description; null when it is sound, else the reason.
    static const char* checkDesc(const ZrGpuTextureDesc& desc);
    /// Checks initial data against a sound description; null when it is sound.
    static const char* checkData(const ZrGpuTextureDesc& desc, const ZrGpuSubresourceData* data);
    /// Runs the hook; every public call starts with it.
    void enter(const char* name);
    /// The live object of `kind` behind `object`, or null.
    ZrGpuObject* find(const ZrGpuObject* object, Kind kind) const;
    Texture* findTexture(const ZrGpuObject* texture) const;
    Buffer* findBuffer(const ZrGpuObject* buffer) const;
    View* findView(const ZrGpuObject* view) const;
    /// Registers a new object under the next number.
    void adopt(ZrGpuObject* object, Kind kind);
    /// A name's scripted code, or `own` when none is waiting (lock held).
    uint32_t takeScripted(const char* name, uint32_t own);
    /// A creation's answer when the arguments are sound: the failure code or a scripted one.
    uint32_t creationResult(const char* name);
    /// Text of an object argument: "#n", "null", or "?" for one that is not alive.
    std::string name(const ZrGpuObject* object) const;
    /// The bytes of a subresource (buffers: their one subresource), or null when out of range.
    ZrGpuBytes* subresourceBytes(ZrGpuResource* resource, uint32_t subresource, uint32_t* rowBytes, uint32_t* rows,
                                 uint32_t* depth);
    /// Creation of a render-target or depth-stencil view of `kind` over a texture made with `bind`.
    template <class View, class Out>
    uint32_t createTargetView(const char* callName, Kind kind, uint32_t bind, ZrGpuTexture* texture,
                              const ZrGpuTargetViewDesc& desc, Out** out);
    /// A stage's binding call: the slots, then `check` (null when sound) of each object set.
    template <class T, class Check>
    void setStageObjects(const char* callName, ZrGpuStage stage, uint32_t first, uint32_t count, T* const* objects,
                         Check check);
    /// A slot range check of a binding call; null when it fits.
    static const char* checkSlots(uint32_t first, uint32_t count, uint32_t limit);
    /// A draw's state check; null when a draw may go.
    const char* checkDraw() const;
    const char* checkIndexed(uint32_t count, uint32_t start) const;
    void record(const char* name, std::string args, uint32_t result, const char* error);

    mutable std::mutex mLock;
    std::vector<Call> mCalls;
    std::unordered_map<const ZrGpuObject*, Kind> mLive;
    uint32_t mNextId = 1;
    uint32_t mErrorNum = 0;
    std::vector<std::string> mErrors;
    uint32_t mFailCode = OK;
    bool mbLogging = true;
    std::map<std::string, std::deque<uint32_t>> mScripted;
    uint32_t mPresentResult = OK;
    uint32_t mOutputNum = 1;
    ZrGpuAdapterDesc mAdapter;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> mQualityLevels;
    std::function<void(const char*)> mHook;
    struct Output {
        std::vector<ZrGpuModeDesc> mModes;
        ZrGpuGammaCaps mGammaCaps;
        bool mbGammaSet = false;
        ZrGpuGammaControl mGamma;
    };
    std::map<uint32_t, Output> mOutputs; ///< scripted outputs, made when first set
    uint64_t mQuerySamples = 0;
    bool mbQueryReady = true;

    // What the pipeline has bound, for the draw checks.
    const ZrGpuObject* mpBoundLayout = nullptr;
    const ZrGpuObject* mpBoundVertexShader = nullptr;
    const ZrGpuObject* mpBoundIndexBuffer = nullptr;
    uint32_t mIndexBytes = 2;
    uint32_t mIndexOffset = 0;
};
