#pragma once
// The graphics device that draws: OpenGL 4.5 core through Mesa, either in an
// SDL2 window or without any display through EGL's surfaceless platform (the
// llvmpipe rasteriser where no GPU exists, as in CI).
//
// Every call is first checked, logged and answered by the recording device
// this class derives from (one set of checks for both backends); a call it
// refuses does nothing more here. The GL work of an accepted call then runs on
// the context's thread:
// - one GL context, current on one thread: the one that created the device, or
//   the one that called `bindContext` last (the thread that executes the frame);
// - a call from any other thread is checked and answered at once and its GL
//   work is queued; the context's thread runs the queue, in call order, at the
//   start of each of its own calls and in `runQueued`;
// - reads (a map that reads, `readTexture`) wait for the context's thread to
//   run them, so another thread's read needs that thread to keep calling.
//
// What the Direct3D-shaped calls become in GL: the clip space keeps the upper-
// left origin and 0..1 depth (`glClipControl`), so texture rows, viewports and
// scissors keep their top-down numbers; strips restart at the fixed cut index
// 0xFFFF (0xFFFFFFFF for 32-bit indices); resolves are framebuffer blits;
// quality levels of multisampled textures (the coverage-sample modes) make
// plain multisampled textures of the same sample count. Shader code is a
// ZrGpuShaderBlob: each program is a separable GLSL program; its texture and
// constant-buffer bindings are placed from its reflection, on units and
// binding points numbered stage x 16 + slot. Vertex elements go to fixed
// attribute locations by semantic (`attributeLocation`), so any input layout
// fits any vertex program. A swap chain's buffer is a texture of ours: `present`
// blits it into the window, or, headless, leaves it for read-back.
//
//   std::string error;
//   std::unique_ptr<ZrGpuGlDevice> device = ZrGpuGlDevice::create(nullptr, &error);
//   if (!device) ... // no GL 4.5 context: the reason is in `error`
//   ZrGpuDevice::setCurrent(device.get());
//
// The recording device's log is off by default here (`setLogging` turns it
// on); refused calls are still counted (`getErrorNum`). GL failures that come
// to light only on the context's thread (a GLSL text that does not compile,
// a GL error) are counted apart (`getGlErrorNum`, `getGlErrors`).

#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ZrGpuGlDevice : public ZrGpuRecordingDevice {
public:
    /// Makes a device: over `sdlWindow` (an SDL_Window made for OpenGL) or, with null,
    /// headless through EGL. Null with the reason in `error` when no GL 4.5 core context
    /// can be had. The context is current on the calling thread.
    [[nodiscard]] static std::unique_ptr<ZrGpuGlDevice> create(void* sdlWindow, std::string* error);
    /// Frees every GL object and the context; call it on the context's thread.
    ~ZrGpuGlDevice() override;

    /// The attribute location of a vertex semantic: "POSITION" 0, "NORMAL" 1, "TANGENT" 2,
    /// "BINORMAL" 3, "TEXCOORD" n 4 + n (n up to 11); -1 for any other.
    [[nodiscard]] static int32_t attributeLocation(const char* semantic, uint32_t index);

    /// Moves the context to the calling thread. The thread that had it must have let it go
    /// (`unbindContext`) and must make no more calls that do GL work itself.
    [[nodiscard]] bool bindContext();
    /// Lets the context go on its thread (before another thread binds it).
    void unbindContext();
    /// On the context's thread: runs the GL work other threads queued. Elsewhere: nothing.
    void runQueued();
    /// GL work queued and not yet run.
    [[nodiscard]] size_t getQueuedNum() const;
    /// Whether the calling thread holds the context.
    [[nodiscard]] bool isContextThread() const;
    /// The GL renderer's name ("llvmpipe (LLVM 15.0.6, 256 bits)").
    [[nodiscard]] const std::string& getRendererName() const { return mRendererName; }
    /// GL failures found on the context's thread, and their texts (oldest first).
    [[nodiscard]] uint32_t getGlErrorNum() const;
    [[nodiscard]] std::vector<std::string> getGlErrors() const;
    /// Reads subresource `subresource` of a texture back from the GL, packed as the
    /// recording device keeps it (rows without padding, the device format's byte layout).
    /// Empty for a texture that is not alive or a multisampled one. Waits for the context.
    [[nodiscard]] std::vector<uint8_t> readTexture(ZrGpuTexture* texture, uint32_t subresource);

    uint32_t createTexture(const ZrGpuTextureDesc& desc, const ZrGpuSubresourceData* data, ZrGpuTexture** out) override;
    uint32_t createShaderView(ZrGpuTexture* texture, const ZrGpuShaderViewDesc& desc, ZrGpuShaderView** out) override;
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

    uint32_t map(ZrGpuResource* resource, uint32_t subresource, ZrGpuMap type, void** out) override;
    void unmap(ZrGpuResource* resource, uint32_t subresource) override;
    void updateSubresource(ZrGpuResource* resource, uint32_t subresource, const ZrGpuBox* box, const void* data,
                           uint32_t rowPitch, uint32_t depthPitch) override;
    void copyResource(ZrGpuResource* dest, ZrGpuResource* source) override;
    void copySubresourceRegion(ZrGpuResource* dest, uint32_t destSub, uint32_t x, uint32_t y, uint32_t z,
                               ZrGpuResource* source, uint32_t sourceSub, const ZrGpuBox* box) override;
    void resolveSubresource(ZrGpuResource* dest, uint32_t destSub, ZrGpuResource* source, uint32_t sourceSub,
                            ZrGpuFormat format) override;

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
    /// Never waits: the context's thread collects finished results at each of its flushes,
    /// presents and query ends (and here, when called on it).
    uint32_t getQueryData(ZrGpuQuery* query, uint64_t* samples) override;

    uint32_t createSwapChain(const ZrGpuSwapChainDesc& desc, ZrGpuSwapChain** out) override;
    uint32_t present(ZrGpuSwapChain* chain, uint32_t syncInterval, uint32_t flags) override;
    uint32_t resizeBuffers(ZrGpuSwapChain* chain, uint32_t bufferNum, uint32_t width, uint32_t height,
                           ZrGpuFormat format, uint32_t flags) override;

    // On screen the outputs are SDL's displays: their modes, full screen over the window
    // and the window's gamma ramp (256 points). Headless these are the recording device's
    // scripted outputs.
    uint32_t enumOutput(uint32_t index) override;
    uint32_t getDisplayModeList(uint32_t output, ZrGpuFormat format, uint32_t flags, uint32_t* count,
                                ZrGpuModeDesc* modes) override;
    uint32_t getGammaControlCapabilities(uint32_t output, ZrGpuGammaCaps* out) override;
    uint32_t setGammaControl(uint32_t output, const ZrGpuGammaControl& gamma) override;
    uint32_t setFullscreenState(ZrGpuSwapChain* chain, bool fullScreen) override;
    uint32_t resizeTarget(ZrGpuSwapChain* chain, const ZrGpuModeDesc& mode) override;

private:
    class Context;
    struct State;

    ZrGpuGlDevice();
    using Work = std::function<void()>;
    /// Under the call lock, runs `checkThenWork`: the recording device's call, answering the
    /// GL work to do (empty when the call was refused or needs none). The work runs on the
    /// context's thread: now when called there, else queued.
    void submit(const std::function<Work()>& checkThenWork);
    /// As `submit`, but the caller waits until the work has run; false when there was none.
    bool submitAndWait(const std::function<Work()>& checkThenWork);
    /// Runs the queue; the call lock is held.
    void runQueuedLocked();
    /// A void call of the recording device, seen as accepted when it added no error.
    bool accepted(const std::function<void()>& call);
    /// The work that uploads the recording device's copy of a subresource (the caller's
    /// writes) to the GL; the copy is taken now.
    Work uploadShadow(ZrGpuResource* resource, uint32_t subresource, const char* callName);
    /// Submits `work` when the recording device's `call` is accepted.
    void whenAccepted(const std::function<void()>& call, Work work);
    /// A creation: the recording device's `call`, then, when it answered OK, the GL work that
    /// `makeWork` gives for the object made.
    template <class Out>
    uint32_t created(Out** out, const std::function<uint32_t()>& call,
                     const std::function<Work(ZrGpuObject*)>& makeWork);
    /// A draw of the recording device, then its GL draw with the state applied.
    void submitDraw(const std::function<void()>& check, std::function<void()> glDraw);

    /// On the context's thread: takes the results of ended queries that the GL has finished.
    void collectQueries();
    /// The GL texture of a swap chain's buffer, (re)made for `buffer` (context's thread).
    void makeChainTexture(const ZrGpuObject* chain, const ZrGpuObject* buffer, const ZrGpuTextureDesc& desc);

    /// Whether the GL makes multisampled textures of `count` samples of `format`.
    [[nodiscard]] bool offersSamples(ZrGpuFormat format, uint32_t count) const;

    std::unique_ptr<Context> mpContext;
    std::unique_ptr<State> mpState; ///< GL objects and bound state: the context's thread only
    std::string mRendererName;
    std::atomic<std::thread::id> mContextThread;
    uint32_t mColourSamples = 1; ///< the most samples of colour and of depth textures
    uint32_t mDepthSamples = 1;
};
