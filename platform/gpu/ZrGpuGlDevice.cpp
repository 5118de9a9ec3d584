#include "platform/gpu/ZrGpuGlDevice.h"

#include "platform/gpu/ZrGpuGlFormat.h"
#include "platform/gpu/ZrGpuShaderBlob.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <unordered_map>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif

// --- the context ----------------------------------------------------------------------------

/// One GL context: EGL without a surface, or SDL's over a window.
class ZrGpuGlDevice::Context {
public:
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLContext mEglContext = EGL_NO_CONTEXT;
    SDL_Window* mpWindow = nullptr;
    SDL_GLContext mSdlContext = nullptr;

    ~Context() {
        if (mSdlContext) {
            SDL_GL_MakeCurrent(mpWindow, nullptr);
            SDL_GL_DeleteContext(mSdlContext);
        }
        if (mEglContext != EGL_NO_CONTEXT) {
            eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(mDisplay, mEglContext);
        }
        // The display stays initialised: EGL keeps one per process, and another device may
        // still use it.
    }

    bool makeCurrent() {
        if (mSdlContext) return SDL_GL_MakeCurrent(mpWindow, mSdlContext) == 0;
        return eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mEglContext) == EGL_TRUE;
    }

    void letGo() {
        if (mSdlContext)
            SDL_GL_MakeCurrent(mpWindow, nullptr);
        else
            eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    /// EGL's surfaceless platform (Mesa): no display, no window system.
    bool openHeadless(std::string* error) {
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            *error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
            return false;
        }
        auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getDisplay) {
            *error = "EGL has no eglGetPlatformDisplayEXT";
            return false;
        }
        mDisplay = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (mDisplay == EGL_NO_DISPLAY || !eglInitialize(mDisplay, &major, &minor)) {
            mDisplay = EGL_NO_DISPLAY;
            *error = "EGL could not open the surfaceless display (no GL driver?)";
            return false;
        }
        if (!eglBindAPI(EGL_OPENGL_API)) {
            *error = "EGL does not offer desktop OpenGL";
            return false;
        }
        const EGLint attributes[] = {
            EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        EGLConfig config = EGL_NO_CONFIG_KHR;
        const char* extensions = eglQueryString(mDisplay, EGL_EXTENSIONS);
        if (!extensions || !std::strstr(extensions, "EGL_KHR_no_config_context")) {
            const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
            EGLint n = 0;
            if (!eglChooseConfig(mDisplay, wanted, &config, 1, &n) || n < 1) {
                *error = "EGL has no OpenGL configuration";
                return false;
            }
        }
        mEglContext = eglCreateContext(mDisplay, config, EGL_NO_CONTEXT, attributes);
        if (mEglContext == EGL_NO_CONTEXT) {
            char text[96];
            std::snprintf(text, sizeof(text), "EGL gave no OpenGL 4.5 core context (error 0x%x)", eglGetError());
            *error = text;
            return false;
        }
        if (!makeCurrent()) {
            *error = "EGL could not make the context current";
            return false;
        }
        return true;
    }

    /// SDL's context over a window made for OpenGL.
    bool openWindow(SDL_Window* window, std::string* error) {
        mpWindow = window;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        mSdlContext = SDL_GL_CreateContext(window);
        if (!mSdlContext) {
            *error = std::string("SDL gave no OpenGL 4.5 core context: ") + SDL_GetError();
            return false;
        }
        return makeCurrent();
    }
};

// --- GL objects and bound state (the context's thread only) ----------------------------------

namespace {

struct GlDevTexture {
    GLuint mName = 0;
    GLenum mTarget = 0;
    ZrGpuTextureDesc mDesc;
    const ZrGpuGlFormat* mpFormat = nullptr;
};

struct GlDevTarget {
    const ZrGpuObject* mpTexture = nullptr;
    uint32_t mLevel = 0;
    uint32_t mSlice = 0;
};

struct GlDevProgram {
    GLuint mProgram = 0;
    ZrGpuStage mStage = ZrGpuStage::VERTEX;
    std::vector<ZrGpuShaderBlob::Binding> mBindings;
};

struct GlDevAttribute {
    int32_t mLocation = -1;
    const ZrGpuGlVertexFormat* mpFormat = nullptr;
    uint32_t mSlot = 0;
    uint32_t mOffset = 0;
};

struct GlDevVertexBuffer {
    const ZrGpuObject* mpBuffer = nullptr;
    uint32_t mStride = 0;
    uint32_t mOffset = 0;
};

constexpr uint32_t kGlDevStageNum = 3;
constexpr uint32_t kGlDevSlot = ZrGpuDevice::STAGE_SLOT_NUM;

GLenum glDevTextureTarget(const ZrGpuTextureDesc& d) {
    if (d.mDimension == 1) return d.mArrayNum > 1 ? GL_TEXTURE_1D_ARRAY : GL_TEXTURE_1D;
    if (d.mDimension == 3) return GL_TEXTURE_3D;
    if (d.mSampleCount > 1) return d.mArrayNum > 1 ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_MULTISAMPLE;
    if (d.mbCube) return d.mArrayNum > 6 ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
    return d.mArrayNum > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
}

bool glDevLayered(GLenum target) {
    return target == GL_TEXTURE_1D_ARRAY || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP ||
           target == GL_TEXTURE_CUBE_MAP_ARRAY || target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
}

/// The comparison functions and stencil operations of Direct3D 10 (1 to 8).
GLenum glDevCompare(uint32_t f) {
    static constexpr GLenum table[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f >= 1 && f <= 8 ? table[f - 1] : GL_ALWAYS;
}

GLenum glDevStencilOp(uint32_t op) {
    static constexpr GLenum table[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                       GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op >= 1 && op <= 8 ? table[op - 1] : GL_KEEP;
}

GLenum glDevBlendFactor(uint32_t f) {
    switch (f) {
    case 1:
        return GL_ZERO;
    case 2:
        return GL_ONE;
    case 3:
        return GL_SRC_COLOR;
    case 4:
        return GL_ONE_MINUS_SRC_COLOR;
    case 5:
        return GL_SRC_ALPHA;
    case 6:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 7:
        return GL_DST_ALPHA;
    case 8:
        return GL_ONE_MINUS_DST_ALPHA;
    case 9:
        return GL_DST_COLOR;
    case 10:
        return GL_ONE_MINUS_DST_COLOR;
    case 11:
        return GL_SRC_ALPHA_SATURATE;
    case 14:
        return GL_CONSTANT_COLOR;
    case 15:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    case 16:
        return GL_SRC1_COLOR;
    case 17:
        return GL_ONE_MINUS_SRC1_COLOR;
    case 18:
        return GL_SRC1_ALPHA;
    case 19:
        return GL_ONE_MINUS_SRC1_ALPHA;
    default:
        return GL_ONE;
    }
}

GLenum glDevBlendOp(uint32_t op) {
    static constexpr GLenum table[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return op >= 1 && op <= 5 ? table[op - 1] : GL_FUNC_ADD;
}

GLenum glDevAddress(uint32_t a) {
    static constexpr GLenum table[] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER,
                                       GL_MIRROR_CLAMP_TO_EDGE};
    return a >= 1 && a <= 5 ? table[a - 1] : GL_REPEAT;
}

GLenum glDevTopology(ZrGpuTopology t) {
    switch (t) {
    case ZrGpuTopology::POINT_LIST:
        return GL_POINTS;
    case ZrGpuTopology::LINE_LIST:
        return GL_LINES;
    case ZrGpuTopology::LINE_STRIP:
        return GL_LINE_STRIP;
    case ZrGpuTopology::TRIANGLE_STRIP:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLES;
    }
}

GLenum glDevShaderType(ZrGpuStage stage) {
    switch (stage) {
    case ZrGpuStage::PIXEL:
        return GL_FRAGMENT_SHADER;
    case ZrGpuStage::GEOMETRY:
        return GL_GEOMETRY_SHADER;
    default:
        return GL_VERTEX_SHADER;
    }
}

GLbitfield glDevStageBit(uint32_t stage) {
    static constexpr GLbitfield bits[kGlDevStageNum] = {GL_VERTEX_SHADER_BIT, GL_FRAGMENT_SHADER_BIT,
                                                        GL_GEOMETRY_SHADER_BIT};
    return bits[stage];
}

/// Turns packed depth-stencil words between the device's layout (depth low, stencil high)
/// and GL's (depth high, stencil low).
template <class Bytes> void glDevSwapDepthStencil(Bytes& bytes, bool toGl) {
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t v;
        std::memcpy(&v, &bytes[i], 4);
        v = toGl ? (v << 8) | (v >> 24) : (v >> 8) | (v << 24);
        std::memcpy(&bytes[i], &v, 4);
    }
}

} // namespace

struct ZrGpuGlDevice::State {
    std::unordered_map<const ZrGpuObject*, GlDevTexture> mTextures;
    std::unordered_map<const ZrGpuObject*, GLuint> mBuffers;
    std::unordered_map<const ZrGpuObject*, GLuint> mViews;
    std::unordered_map<const ZrGpuObject*, GlDevTarget> mTargets; ///< render-target and depth-stencil views
    std::unordered_map<const ZrGpuObject*, GlDevProgram> mPrograms;
    std::unordered_map<const ZrGpuObject*, std::vector<GlDevAttribute>> mLayouts;
    std::unordered_map<const ZrGpuObject*, ZrGpuBlendDesc> mBlends;
    std::unordered_map<const ZrGpuObject*, ZrGpuDepthStencilDesc> mDepthStencils;
    std::unordered_map<const ZrGpuObject*, ZrGpuRasterizerDesc> mRasterizers;
    std::unordered_map<const ZrGpuObject*, GLuint> mSamplers;
    std::unordered_map<const ZrGpuObject*, GLuint> mQueries;
    /// Query results as the context's thread found them; any thread reads them under
    /// `mQueryLock`. A query is pending from its end until its result is taken here.
    struct QueryResult {
        bool mbPending = false;
        bool mbReady = false;
        uint64_t mSamples = 0;
    };
    std::mutex mQueryLock;
    std::unordered_map<const ZrGpuObject*, QueryResult> mQueryResults;
    std::unordered_map<const ZrGpuObject*, const ZrGpuObject*> mChains; ///< swap chain: its buffer texture

    GLuint mVertexArray = 0;
    GLuint mPipeline = 0;
    GLuint mDrawFbo = 0;
    GLuint mClearFbo = 0;
    GLuint mReadFbo = 0;
    GLuint mWriteFbo = 0;
    SDL_Window* mpWindow = nullptr;

    // What the pipeline has bound (objects by the pointers the caller holds).
    const ZrGpuObject* mpLayout = nullptr;
    GlDevVertexBuffer mVertexBuffers[ZrGpuDevice::VERTEX_SLOT_NUM];
    const ZrGpuObject* mpIndexBuffer = nullptr;
    uint32_t mIndexBytes = 2;
    uint32_t mIndexOffset = 0;
    GLenum mTopology = GL_TRIANGLES;
    const ZrGpuObject* mpShaders[kGlDevStageNum] = {};
    const ZrGpuObject* mpViews[kGlDevStageNum][kGlDevSlot] = {};
    const ZrGpuObject* mpSamplers[kGlDevStageNum][kGlDevSlot] = {};
    const ZrGpuObject* mpConstants[kGlDevStageNum][kGlDevSlot] = {};
    const ZrGpuObject* mpBlend = nullptr;
    float mBlendFactor[4] = {1, 1, 1, 1};
    uint32_t mSampleMask = 0xFFFFFFFF;
    const ZrGpuObject* mpDepthStencil = nullptr;
    uint32_t mStencilRef = 0;
    const ZrGpuObject* mpRasterizer = nullptr;
    std::vector<ZrGpuViewport> mViewports;
    std::vector<ZrGpuRect> mScissors;
    bool mbTargetsComplete = false;

    // GL failures; read from any thread.
    mutable std::mutex mErrorLock;
    uint32_t mGlErrorNum = 0;
    std::vector<std::string> mGlErrors;

    // The call lock orders the checks and the queue alike; the queue runs on the context's thread.
    std::mutex mCallLock;
    std::deque<std::function<void()>> mQueue;
    std::atomic<size_t> mQueuedNum{0};
    /// Subresources mapped for writing: uploaded on unmap.
    std::vector<std::pair<const ZrGpuObject*, uint32_t>> mWriteMaps;

    void glFailure(const std::string& text) {
        std::lock_guard<std::mutex> lock(mErrorLock);
        ++mGlErrorNum;
        if (mGlErrors.size() < 256) mGlErrors.push_back(text);
    }

    /// Counts the GL errors a call left.
    void checkGl(const char* callName) {
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
            char text[128];
            std::snprintf(text, sizeof(text), "%s: GL error 0x%x", callName, e);
            glFailure(text);
        }
    }

    GlDevTexture* texture(const ZrGpuObject* t) {
        const auto it = mTextures.find(t);
        return it == mTextures.end() ? nullptr : &it->second;
    }

    GLuint buffer(const ZrGpuObject* b) const {
        const auto it = mBuffers.find(b);
        return it == mBuffers.end() ? 0 : it->second;
    }

    /// The size of a level of a texture: width, height and depth (or slices of one level).
    static void levelSize(const ZrGpuTextureDesc& d, uint32_t level, uint32_t* w, uint32_t* h, uint32_t* depth) {
        *w = std::max(1u, d.mWidth >> level);
        *h = std::max(1u, d.mHeight >> level);
        *depth = d.mDimension == 3 ? std::max(1u, d.mDepth >> level) : 1u;
    }

    /// Where a subresource sits in a GL texture: its level, and the first y and z and the
    /// count of rows and layers that hold it.
    static void subresourceBox(const GlDevTexture& t, uint32_t sub, GLint* level, GLint* y, GLint* z, uint32_t* w,
                               uint32_t* h, uint32_t* d) {
        *level = GLint(sub % t.mDesc.mLevelNum);
        const uint32_t slice = sub / t.mDesc.mLevelNum;
        levelSize(t.mDesc, uint32_t(*level), w, h, d);
        *y = 0;
        *z = 0;
        if (t.mTarget == GL_TEXTURE_1D_ARRAY)
            *y = GLint(slice);
        else if (t.mTarget != GL_TEXTURE_1D && t.mTarget != GL_TEXTURE_2D && t.mTarget != GL_TEXTURE_3D)
            *z = GLint(slice);
    }

    void upload(const GlDevTexture& t, uint32_t sub, ZrGpuBytes bytes) {
        GLint level, y, z;
        uint32_t w, h, d;
        subresourceBox(t, sub, &level, &y, &z, &w, &h, &d);
        const ZrGpuGlFormat& f = *t.mpFormat;
        if (f.mbSwapDepthStencil) glDevSwapDepthStencil(bytes, true);
        const void* p = bytes.data();
        const GLsizei size = GLsizei(bytes.size());
        switch (t.mTarget) {
        case GL_TEXTURE_1D:
            glTextureSubImage1D(t.mName, level, 0, GLsizei(w), f.mFormat, f.mType, p);
            break;
        case GL_TEXTURE_1D_ARRAY:
            glTextureSubImage2D(t.mName, level, 0, y, GLsizei(w), 1, f.mFormat, f.mType, p);
            break;
        case GL_TEXTURE_2D:
            if (f.mbCompressed)
                glCompressedTextureSubImage2D(t.mName, level, 0, 0, GLsizei(w), GLsizei(h), f.mInternal, size, p);
            else
                glTextureSubImage2D(t.mName, level, 0, 0, GLsizei(w), GLsizei(h), f.mFormat, f.mType, p);
            break;
        default: {
            const GLsizei layers = t.mTarget == GL_TEXTURE_3D ? GLsizei(d) : 1;
            if (f.mbCompressed)
                glCompressedTextureSubImage3D(t.mName, level, 0, 0, z, GLsizei(w), GLsizei(h), layers, f.mInternal,
                                              size, p);
            else
                glTextureSubImage3D(t.mName, level, 0, 0, z, GLsizei(w), GLsizei(h), layers, f.mFormat, f.mType, p);
            break;
        }
        }
    }

    void download(const GlDevTexture& t, uint32_t sub, void* out, size_t size) {
        GLint level, y, z;
        uint32_t w, h, d;
        subresourceBox(t, sub, &level, &y, &z, &w, &h, &d);
        const ZrGpuGlFormat& f = *t.mpFormat;
        const GLsizei rows = t.mTarget == GL_TEXTURE_1D_ARRAY ? 1 : GLsizei(h);
        const GLsizei layers = t.mTarget == GL_TEXTURE_3D ? GLsizei(d) : 1;
        if (f.mbCompressed)
            glGetCompressedTextureSubImage(t.mName, level, 0, y, z, GLsizei(w), rows, layers, GLsizei(size), out);
        else
            glGetTextureSubImage(t.mName, level, 0, y, z, GLsizei(w), rows, layers, f.mFormat, f.mType, GLsizei(size),
                                 out);
        if (f.mbSwapDepthStencil) {
            ZrGpuBytes bytes(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size);
            glDevSwapDepthStencil(bytes, false);
            std::memcpy(out, bytes.data(), size);
        }
    }

    /// Attaches a target view's level and slice to `fbo` at `attachment`; false when the view
    /// is gone.
    bool attach(GLuint fbo, GLenum attachment, const ZrGpuObject* view) {
        const auto it = mTargets.find(view);
        const GlDevTexture* t = it == mTargets.end() ? nullptr : texture(it->second.mpTexture);
        if (!t) {
            glNamedFramebufferTexture(fbo, attachment, 0, 0);
            return false;
        }
        if (glDevLayered(t->mTarget))
            glNamedFramebufferTextureLayer(fbo, attachment, t->mName, GLint(it->second.mLevel),
                                           GLint(it->second.mSlice));
        else
            glNamedFramebufferTexture(fbo, attachment, t->mName, GLint(it->second.mLevel));
        return true;
    }

    /// Attaches one subresource of a texture as the colour of `fbo`.
    void attachSubresource(GLuint fbo, const GlDevTexture& t, uint32_t sub) {
        const GLint level = GLint(sub % t.mDesc.mLevelNum);
        const GLint slice = GLint(sub / t.mDesc.mLevelNum);
        const GLenum attachment = t.mpFormat->mbDepthStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
        glNamedFramebufferTexture(
            fbo, attachment == GL_COLOR_ATTACHMENT0 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0, 0, 0);
        if (glDevLayered(t.mTarget))
            glNamedFramebufferTextureLayer(fbo, attachment, t.mName, level, slice);
        else
            glNamedFramebufferTexture(fbo, attachment, t.mName, level);
    }

    /// What clears and blits need whatever the pipeline state: no scissor, every channel written.
    static void openWrites() {
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
    }

    void applyTargets(const std::vector<const ZrGpuObject*>& targets, const ZrGpuObject* depth) {
        GLenum buffers[ZrGpuDevice::TARGET_NUM];
        for (uint32_t i = 0; i < ZrGpuDevice::TARGET_NUM; ++i) {
            const bool bound =
                i < targets.size() && targets[i] && attach(mDrawFbo, GL_COLOR_ATTACHMENT0 + i, targets[i]);
            if (!bound) glNamedFramebufferTexture(mDrawFbo, GL_COLOR_ATTACHMENT0 + i, 0, 0);
            buffers[i] = bound ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        }
        if (!depth || !attach(mDrawFbo, GL_DEPTH_STENCIL_ATTACHMENT, depth))
            glNamedFramebufferTexture(mDrawFbo, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
        glNamedFramebufferDrawBuffers(mDrawFbo, ZrGpuDevice::TARGET_NUM, buffers);
        mbTargetsComplete = glCheckNamedFramebufferStatus(mDrawFbo, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    /// Sets everything a draw reads; false when the draw cannot be made.
    bool applyPipeline() {
        const auto vs = mPrograms.find(mpShaders[0]);
        if (vs == mPrograms.end() || !vs->second.mProgram) return false;
        if (!mbTargetsComplete) {
            glFailure("draw: the bound targets do not make a complete framebuffer");
            return false;
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mDrawFbo);

        // Vertex input: elements at their semantic's location, streams from the bound buffers.
        bool used[16] = {};
        const auto layout = mLayouts.find(mpLayout);
        if (layout != mLayouts.end()) {
            for (const GlDevAttribute& a : layout->second) {
                const GLuint loc = GLuint(a.mLocation);
                used[loc] = true;
                glEnableVertexArrayAttrib(mVertexArray, loc);
                if (a.mpFormat->mbInteger)
                    glVertexArrayAttribIFormat(mVertexArray, loc, GLint(a.mpFormat->mSize), a.mpFormat->mType,
                                               a.mOffset);
                else
                    glVertexArrayAttribFormat(mVertexArray, loc, GLint(a.mpFormat->mSize), a.mpFormat->mType,
                                              a.mpFormat->mbNormalized, a.mOffset);
                glVertexArrayAttribBinding(mVertexArray, loc, a.mSlot);
            }
        }
        for (GLuint loc = 0; loc < 16; ++loc) {
            if (!used[loc]) glDisableVertexArrayAttrib(mVertexArray, loc);
        }
        for (GLuint slot = 0; slot < ZrGpuDevice::VERTEX_SLOT_NUM; ++slot) {
            const GlDevVertexBuffer& v = mVertexBuffers[slot];
            glVertexArrayVertexBuffer(mVertexArray, slot, buffer(v.mpBuffer), GLintptr(v.mOffset), GLsizei(v.mStride));
        }
        glVertexArrayElementBuffer(mVertexArray, buffer(mpIndexBuffer));
        glBindVertexArray(mVertexArray);

        // Programs, with their textures, samplers and constant buffers on stage x 16 + slot.
        glBindProgramPipeline(mPipeline);
        for (uint32_t stage = 0; stage < kGlDevStageNum; ++stage) {
            const auto p = mPrograms.find(mpShaders[stage]);
            const GlDevProgram* program = p == mPrograms.end() ? nullptr : &p->second;
            glUseProgramStages(mPipeline, glDevStageBit(stage), program ? program->mProgram : 0);
            for (uint32_t slot = 0; slot < kGlDevSlot; ++slot)
                glBindBufferBase(GL_UNIFORM_BUFFER, stage * kGlDevSlot + slot, buffer(mpConstants[stage][slot]));
            if (!program) continue;
            for (const ZrGpuShaderBlob::Binding& b : program->mBindings) {
                if (b.mType != ZrGpuShaderBlob::Binding::TEXTURE) continue;
                const GLuint unit = stage * kGlDevSlot + b.mBindPoint;
                const auto view = mViews.find(mpViews[stage][b.mBindPoint]);
                glBindTextureUnit(unit, view == mViews.end() ? 0 : view->second);
                const uint32_t samplerSlot =
                    b.mSamplerPoint == ZrGpuShaderBlob::NO_SAMPLER ? b.mBindPoint : b.mSamplerPoint;
                const auto sampler = mSamplers.find(mpSamplers[stage][samplerSlot]);
                glBindSampler(unit, sampler == mSamplers.end() ? 0 : sampler->second);
            }
        }

        // States: a null or released state object is the device default.
        const auto blendIt = mBlends.find(mpBlend);
        const ZrGpuBlendDesc blend = blendIt == mBlends.end() ? ZrGpuBlendDesc() : blendIt->second;
        if (blend.mbAlphaToCoverage)
            glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        else
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        for (GLuint i = 0; i < ZrGpuDevice::TARGET_NUM; ++i) {
            if (blend.mbBlendEnable[i])
                glEnablei(GL_BLEND, i);
            else
                glDisablei(GL_BLEND, i);
            glBlendFuncSeparatei(i, glDevBlendFactor(blend.mSrcBlend), glDevBlendFactor(blend.mDestBlend),
                                 glDevBlendFactor(blend.mSrcBlendAlpha), glDevBlendFactor(blend.mDestBlendAlpha));
            glBlendEquationSeparatei(i, glDevBlendOp(blend.mBlendOp), glDevBlendOp(blend.mBlendOpAlpha));
            const uint8_t m = blend.mWriteMask[i];
            glColorMaski(i, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
        }
        glBlendColor(mBlendFactor[0], mBlendFactor[1], mBlendFactor[2], mBlendFactor[3]);
        glEnable(GL_SAMPLE_MASK);
        glSampleMaski(0, mSampleMask);

        const auto depthIt = mDepthStencils.find(mpDepthStencil);
        const ZrGpuDepthStencilDesc ds = depthIt == mDepthStencils.end() ? ZrGpuDepthStencilDesc() : depthIt->second;
        if (ds.mbDepthEnable)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthMask(ds.mbDepthWrite ? GL_TRUE : GL_FALSE);
        glDepthFunc(glDevCompare(ds.mDepthFunc));
        if (ds.mbStencilEnable)
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        glStencilFuncSeparate(GL_FRONT_AND_BACK, glDevCompare(ds.mStencilFunc), GLint(mStencilRef),
                              ds.mStencilReadMask);
        glStencilOpSeparate(GL_FRONT_AND_BACK, glDevStencilOp(ds.mStencilFail), glDevStencilOp(ds.mStencilDepthFail),
                            glDevStencilOp(ds.mStencilPass));
        glStencilMask(ds.mStencilWriteMask);

        const auto rasterIt = mRasterizers.find(mpRasterizer);
        const ZrGpuRasterizerDesc rs = rasterIt == mRasterizers.end() ? ZrGpuRasterizerDesc() : rasterIt->second;
        glPolygonMode(GL_FRONT_AND_BACK, rs.mFillMode == 2 ? GL_LINE : GL_FILL);
        if (rs.mCullMode == 2 || rs.mCullMode == 3) {
            glEnable(GL_CULL_FACE);
            glCullFace(rs.mCullMode == 2 ? GL_FRONT : GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        // With the upper-left clip origin GL judges the winding in the same top-down window
        // space as the device does, so clockwise stays clockwise.
        glFrontFace(rs.mbFrontCounterClockwise ? GL_CCW : GL_CW);
        if (rs.mDepthBias != 0 || rs.mSlopeScaledDepthBias != 0) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(rs.mSlopeScaledDepthBias, float(rs.mDepthBias));
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        if (rs.mbScissorEnable)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);

        for (GLuint i = 0; i < mViewports.size(); ++i) {
            const ZrGpuViewport& v = mViewports[i];
            glViewportIndexedf(i, float(v.mTopLeftX), float(v.mTopLeftY), float(v.mWidth), float(v.mHeight));
            glDepthRangeIndexed(i, v.mMinDepth, v.mMaxDepth);
        }
        for (GLuint i = 0; i < mScissors.size(); ++i) {
            const ZrGpuRect& r = mScissors[i];
            glScissorIndexed(i, r.mLeft, r.mTop, r.mRight - r.mLeft, r.mBottom - r.mTop);
        }
        return true;
    }

    void destroy(const ZrGpuObject* object) {
        if (const auto it = mTextures.find(object); it != mTextures.end()) {
            glDeleteTextures(1, &it->second.mName);
            mTextures.erase(it);
        } else if (const auto b = mBuffers.find(object); b != mBuffers.end()) {
            glDeleteBuffers(1, &b->second);
            mBuffers.erase(b);
        } else if (const auto v = mViews.find(object); v != mViews.end()) {
            glDeleteTextures(1, &v->second);
            mViews.erase(v);
        } else if (const auto p = mPrograms.find(object); p != mPrograms.end()) {
            glDeleteProgram(p->second.mProgram);
            mPrograms.erase(p);
        } else if (const auto s = mSamplers.find(object); s != mSamplers.end()) {
            glDeleteSamplers(1, &s->second);
            mSamplers.erase(s);
        } else if (const auto q = mQueries.find(object); q != mQueries.end()) {
            glDeleteQueries(1, &q->second);
            mQueries.erase(q);
            std::lock_guard<std::mutex> hold(mQueryLock);
            mQueryResults.erase(object);
        } else if (const auto c = mChains.find(object); c != mChains.end()) {
            const ZrGpuObject* buffer = c->second;
            mChains.erase(c);
            destroy(buffer);
        } else {
            mTargets.erase(object);
            mLayouts.erase(object);
            mBlends.erase(object);
            mDepthStencils.erase(object);
            mRasterizers.erase(object);
        }
    }

    void destroyAll() {
        for (auto& [o, t] : mTextures) glDeleteTextures(1, &t.mName);
        for (auto& [o, b] : mBuffers) glDeleteBuffers(1, &b);
        for (auto& [o, v] : mViews) glDeleteTextures(1, &v);
        for (auto& [o, p] : mPrograms) glDeleteProgram(p.mProgram);
        for (auto& [o, s] : mSamplers) glDeleteSamplers(1, &s);
        for (auto& [o, q] : mQueries) glDeleteQueries(1, &q);
        const GLuint fbos[] = {mDrawFbo, mClearFbo, mReadFbo, mWriteFbo};
        glDeleteFramebuffers(4, fbos);
        glDeleteVertexArrays(1, &mVertexArray);
        glDeleteProgramPipelines(1, &mPipeline);
    }
};

// --- creation and the context's thread -----------------------------------------------------------

ZrGpuGlDevice::ZrGpuGlDevice() : mpContext(new Context()), mpState(new State()) {
    setLogging(false);
}

std::unique_ptr<ZrGpuGlDevice> ZrGpuGlDevice::create(void* sdlWindow, std::string* error) {
    std::string why;
    std::unique_ptr<ZrGpuGlDevice> device(new ZrGpuGlDevice());
    const bool opened = sdlWindow ? device->mpContext->openWindow(static_cast<SDL_Window*>(sdlWindow), &why)
                                  : device->mpContext->openHeadless(&why);
    if (!opened) {
        if (error) *error = why;
        device->mpContext.reset();
        return nullptr;
    }
    device->mContextThread = std::this_thread::get_id();
    State& s = *device->mpState;
    s.mpWindow = static_cast<SDL_Window*>(sdlWindow);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    device->mRendererName = renderer ? renderer : "";
    device->setAdapter(device->mRendererName.c_str(), 0);

    // The device's conventions: top-down window space with 0..1 depth, strips cut at the
    // all-ones index, sRGB targets written encoded, rows packed without padding.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glCreateVertexArrays(1, &s.mVertexArray);
    glCreateProgramPipelines(1, &s.mPipeline);
    glCreateFramebuffers(1, &s.mDrawFbo);
    glCreateFramebuffers(1, &s.mClearFbo);
    glCreateFramebuffers(1, &s.mReadFbo);
    glCreateFramebuffers(1, &s.mWriteFbo);

    // Multisampling: the renderer asks for quality levels; every power-of-two count the GL
    // takes for colour or depth offers quality levels 0 to 32 (the coverage-sample modes),
    // all of which make plain multisampled textures.
    GLint colourSamples = 1, depthSamples = 1;
    glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &colourSamples);
    glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &depthSamples);
    device->mColourSamples = uint32_t(std::max(colourSamples, 1));
    device->mDepthSamples = uint32_t(std::max(depthSamples, 1));
    std::vector<ZrGpuFormat> formats = {ZrGpuFormat::D24_UNORM_S8_UINT, ZrGpuFormat::R24_UNORM_X8_TYPELESS,
                                        ZrGpuFormat::X24_TYPELESS_G8_UINT};
    for (uint32_t engine = 0; engine < ZrGpuGlFormat::ENGINE_FORMAT_NUM; ++engine)
        formats.push_back(ZrGpuGlFormat::ofEngine(engine)->mDeviceFormat);
    for (const ZrGpuFormat format : formats) {
        if (format == ZrGpuFormat::UNKNOWN) continue;
        for (uint32_t count = 2; count <= 16; count *= 2)
            device->setQualityLevels(format, count, device->offersSamples(format, count) ? 33 : 0);
    }
    s.checkGl("create");
    return device;
}

ZrGpuGlDevice::~ZrGpuGlDevice() {
    if (!mpContext) return;
    {
        std::lock_guard<std::mutex> lock(mpState->mCallLock);
        runQueuedLocked();
    }
    mpState->destroyAll();
    mpContext.reset();
}

int32_t ZrGpuGlDevice::attributeLocation(const char* semantic, uint32_t index) {
    if (!semantic) return -1;
    static constexpr const char* named[4] = {"POSITION", "NORMAL", "TANGENT", "BINORMAL"};
    for (int32_t i = 0; i < 4; ++i) {
        if (std::strcmp(semantic, named[i]) == 0) return index == 0 ? i : -1;
    }
    if (std::strcmp(semantic, "TEXCOORD") == 0 && index < 12) return 4 + int32_t(index);
    return -1;
}

bool ZrGpuGlDevice::bindContext() {
    std::lock_guard<std::mutex> lock(mpState->mCallLock);
    if (!mpContext->makeCurrent()) return false;
    mContextThread = std::this_thread::get_id();
    return true;
}

void ZrGpuGlDevice::unbindContext() {
    std::lock_guard<std::mutex> lock(mpState->mCallLock);
    if (!isContextThread()) return;
    runQueuedLocked();
    glFinish();
    mpContext->letGo();
    mContextThread = std::thread::id();
}

bool ZrGpuGlDevice::offersSamples(ZrGpuFormat format, uint32_t count) const {
    const ZrGpuGlFormat* f = ZrGpuGlFormat::ofDevice(format);
    if (!f || !f->mInternal || f->mbCompressed || (count & (count - 1)) != 0) return false;
    return count <= (f->mbDepthStencil ? mDepthSamples : mColourSamples);
}

bool ZrGpuGlDevice::isContextThread() const {
    return mContextThread.load() == std::this_thread::get_id();
}

void ZrGpuGlDevice::runQueued() {
    if (!isContextThread()) return;
    std::lock_guard<std::mutex> lock(mpState->mCallLock);
    runQueuedLocked();
}

void ZrGpuGlDevice::runQueuedLocked() {
    State& s = *mpState;
    while (!s.mQueue.empty()) {
        std::function<void()> work = std::move(s.mQueue.front());
        s.mQueue.pop_front();
        s.mQueuedNum.store(s.mQueue.size());
        work();
    }
}

size_t ZrGpuGlDevice::getQueuedNum() const {
    return mpState->mQueuedNum.load();
}

uint32_t ZrGpuGlDevice::getGlErrorNum() const {
    std::lock_guard<std::mutex> lock(mpState->mErrorLock);
    return mpState->mGlErrorNum;
}

std::vector<std::string> ZrGpuGlDevice::getGlErrors() const {
    std::lock_guard<std::mutex> lock(mpState->mErrorLock);
    return mpState->mGlErrors;
}

void ZrGpuGlDevice::submit(const std::function<Work()>& checkThenWork) {
    State& s = *mpState;
    std::lock_guard<std::mutex> lock(s.mCallLock);
    Work work = checkThenWork();
    if (!work) return;
    if (isContextThread()) {
        runQueuedLocked();
        work();
    } else {
        s.mQueue.push_back(std::move(work));
        s.mQueuedNum.store(s.mQueue.size());
    }
}

bool ZrGpuGlDevice::submitAndWait(const std::function<Work()>& checkThenWork) {
    State& s = *mpState;
    std::unique_lock<std::mutex> lock(s.mCallLock);
    Work work = checkThenWork();
    if (!work) return false;
    if (isContextThread()) {
        runQueuedLocked();
        work();
        return true;
    }
    // Another thread's read: its place in the queue keeps it after the work queued before
    // it; the caller waits without the lock, so that the context's thread can run the queue.
    std::promise<void> done;
    std::future<void> ran = done.get_future();
    s.mQueue.push_back([&work, &done] {
        work();
        done.set_value();
    });
    s.mQueuedNum.store(s.mQueue.size());
    lock.unlock();
    ran.wait();
    return true;
}

void ZrGpuGlDevice::whenAccepted(const std::function<void()>& call, Work work) {
    submit([&]() -> Work { return accepted(call) ? std::move(work) : Work(); });
}

template <class Out>
uint32_t ZrGpuGlDevice::created(Out** out, const std::function<uint32_t()>& call,
                                const std::function<Work(ZrGpuObject*)>& makeWork) {
    uint32_t result = E_INVALIDARG;
    submit([&]() -> Work {
        result = call();
        return result == OK ? makeWork(*out) : Work();
    });
    return result;
}

bool ZrGpuGlDevice::accepted(const std::function<void()>& call) {
    const uint32_t before = getErrorNum();
    call();
    return getErrorNum() == before;
}

// --- creation ---------------------------------------------------------------------------------

uint32_t ZrGpuGlDevice::createTexture(const ZrGpuTextureDesc& desc, const ZrGpuSubresourceData* data,
                                      ZrGpuTexture** out) {
    const ZrGpuGlFormat* format = ZrGpuGlFormat::ofDevice(desc.mFormat);
    // What the recording device would take and the GL cannot make (its own checks say
    // the rest); multisampled only in counts the GL takes: the renderer asked for their
    // quality levels first.
    const char* glError = ZrGpuFormatInfo::of(desc.mFormat).mBlockBytes && !format ? "a format the GL does not keep"
                          : desc.mSampleCount > 1 && !offersSamples(desc.mFormat, desc.mSampleCount)
                              ? "sample count the GL does not offer"
                              : nullptr;
    if (glError) {
        if (out) *out = nullptr;
        refuse("createTexture", ZrGpuFormatInfo::name(desc.mFormat), glError);
        return E_INVALIDARG;
    }
    uint32_t result = E_INVALIDARG;
    std::vector<ZrGpuBytes> contents;
    submit([&]() -> Work {
        result = ZrGpuRecordingDevice::createTexture(desc, data, out);
        if (result != OK || !format) return {};
        // The recording device keeps packed copies: the GL gets those.
        if (data) {
            for (uint32_t sub = 0; sub < desc.mLevelNum * desc.mArrayNum; ++sub) contents.push_back(copyBytes(*out, sub));
        }
        return [this, desc, format, texture = out ? *out : nullptr, contents = std::move(contents)]() mutable {
            State& s = *mpState;
            GlDevTexture t;
            t.mTarget = glDevTextureTarget(desc);
            t.mDesc = desc;
            t.mpFormat = format;
            glCreateTextures(t.mTarget, 1, &t.mName);
            const GLsizei w = GLsizei(desc.mWidth), h = GLsizei(desc.mHeight), levels = GLsizei(desc.mLevelNum);
            switch (t.mTarget) {
            case GL_TEXTURE_1D:
                glTextureStorage1D(t.mName, levels, format->mInternal, w);
                break;
            case GL_TEXTURE_1D_ARRAY:
                glTextureStorage2D(t.mName, levels, format->mInternal, w, GLsizei(desc.mArrayNum));
                break;
            case GL_TEXTURE_2D:
            case GL_TEXTURE_CUBE_MAP:
                glTextureStorage2D(t.mName, levels, format->mInternal, w, h);
                break;
            case GL_TEXTURE_2D_MULTISAMPLE:
                glTextureStorage2DMultisample(t.mName, GLsizei(desc.mSampleCount), format->mInternal, w, h, GL_TRUE);
                break;
            case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
                glTextureStorage3DMultisample(t.mName, GLsizei(desc.mSampleCount), format->mInternal, w, h,
                                              GLsizei(desc.mArrayNum), GL_TRUE);
                break;
            case GL_TEXTURE_3D:
                glTextureStorage3D(t.mName, levels, format->mInternal, w, h, GLsizei(desc.mDepth));
                break;
            default:
                glTextureStorage3D(t.mName, levels, format->mInternal, w, h, GLsizei(desc.mArrayNum));
                break;
            }
            if (desc.mSampleCount == 1) {
                const GLint swizzle[4] = {GLint(format->mSwizzle[0]), GLint(format->mSwizzle[1]),
                                          GLint(format->mSwizzle[2]), GLint(format->mSwizzle[3])};
                glTextureParameteriv(t.mName, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
            }
            for (uint32_t sub = 0; sub < contents.size(); ++sub) s.upload(t, sub, std::move(contents[sub]));
            s.mTextures[texture] = t;
            s.checkGl("createTexture");
        };
    });
    return result;
}

uint32_t ZrGpuGlDevice::createShaderView(ZrGpuTexture* texture, const ZrGpuShaderViewDesc& desc,
                                         ZrGpuShaderView** out) {
    return created(
        out, [&] { return ZrGpuRecordingDevice::createShaderView(texture, desc, out); },
        [this, texture, desc](ZrGpuObject* view) -> Work {
            return [this, texture, desc, view] {
                State& s = *mpState;
                const GlDevTexture* t = s.texture(texture);
                const ZrGpuGlFormat* f = ZrGpuGlFormat::ofDevice(desc.mFormat);
                if (!t || !f) return;
                using V = ZrGpuViewDimension;
                GLenum target = GL_TEXTURE_2D;
                switch (desc.mDimension) {
                case V::TEXTURE1D:
                    target = GL_TEXTURE_1D;
                    break;
                case V::TEXTURE1DARRAY:
                    target = GL_TEXTURE_1D_ARRAY;
                    break;
                case V::TEXTURE2DARRAY:
                    target = GL_TEXTURE_2D_ARRAY;
                    break;
                case V::TEXTURE2DMS:
                    target = GL_TEXTURE_2D_MULTISAMPLE;
                    break;
                case V::TEXTURE2DMSARRAY:
                    target = GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
                    break;
                case V::TEXTURE3D:
                    target = GL_TEXTURE_3D;
                    break;
                case V::TEXTURECUBE:
                    target = t->mDesc.mArrayNum > 6 ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
                    break;
                default:
                    break;
                }
                const bool array = desc.mDimension == V::TEXTURE1DARRAY || desc.mDimension == V::TEXTURE2DARRAY ||
                                   desc.mDimension == V::TEXTURE2DMSARRAY;
                const GLuint firstSlice = array ? desc.mFirstSlice : 0;
                const GLuint sliceNum = array                               ? desc.mSliceNum
                                        : desc.mDimension == V::TEXTURECUBE ? t->mDesc.mArrayNum
                                                                            : 1;
                const bool multisampled = t->mDesc.mSampleCount > 1;
                GLuint name = 0;
                glGenTextures(1, &name);
                glTextureView(name, target, t->mName, f->mInternal, multisampled ? 0 : desc.mFirstLevel,
                              multisampled ? 1 : desc.mLevelNum, firstSlice, sliceNum);
                if (f->mbDepthStencil) {
                    // The typeless depth views read depth, or with the G8 view the stencil.
                    glTextureParameteri(name, GL_DEPTH_STENCIL_TEXTURE_MODE,
                                        desc.mFormat == ZrGpuFormat::X24_TYPELESS_G8_UINT ? GL_STENCIL_INDEX
                                                                                          : GL_DEPTH_COMPONENT);
                } else if (!multisampled) {
                    if (f->mbInteger) {
                        // Integer textures are read without filtering (loads); GL counts a
                        // linear filter on them as an incomplete texture.
                        glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                        glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                    }
                    const GLint swizzle[4] = {GLint(f->mSwizzle[0]), GLint(f->mSwizzle[1]), GLint(f->mSwizzle[2]),
                                              GLint(f->mSwizzle[3])};
                    glTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
                }
                s.mViews[view] = name;
                s.checkGl("createShaderView");
            };
        });
}

uint32_t ZrGpuGlDevice::createBuffer(const ZrGpuBufferDesc& desc, const void* data, ZrGpuBuffer** out) {
    uint32_t result = E_INVALIDARG;
    ZrGpuBytes contents;
    submit([&]() -> Work {
        result = ZrGpuRecordingDevice::createBuffer(desc, data, out);
        if (result != OK) return {};
        contents = copyBytes(*out, 0);
        return [this, buffer = out ? *out : nullptr, contents = std::move(contents)] {
            State& s = *mpState;
            GLuint name = 0;
            glCreateBuffers(1, &name);
            glNamedBufferStorage(name, GLsizeiptr(contents.size()), contents.data(), GL_DYNAMIC_STORAGE_BIT);
            s.mBuffers[buffer] = name;
            s.checkGl("createBuffer");
        };
    });
    return result;
}

uint32_t ZrGpuGlDevice::createRenderTargetView(ZrGpuTexture* texture, const ZrGpuTargetViewDesc& desc,
                                               ZrGpuRenderTargetView** out) {
    return created(
        out, [&] { return ZrGpuRecordingDevice::createRenderTargetView(texture, desc, out); },
        [this, texture, desc](ZrGpuObject* view) -> Work {
            return [this, texture, desc, view] { mpState->mTargets[view] = {texture, desc.mLevel, desc.mFirstSlice}; };
        });
}

uint32_t ZrGpuGlDevice::createDepthStencilView(ZrGpuTexture* texture, const ZrGpuTargetViewDesc& desc,
                                               ZrGpuDepthStencilView** out) {
    return created(
        out, [&] { return ZrGpuRecordingDevice::createDepthStencilView(texture, desc, out); },
        [this, texture, desc](ZrGpuObject* view) -> Work {
            return [this, texture, desc, view] { mpState->mTargets[view] = {texture, desc.mLevel, desc.mFirstSlice}; };
        });
}

uint32_t ZrGpuGlDevice::createBlendState(const ZrGpuBlendDesc& desc, ZrGpuBlendState** out) {
    return created(
        out, [&] { return ZrGpuRecordingDevice::createBlendState(desc, out); },
        [this, desc](ZrGpuObject* state) -> Work { return [this, desc, state] { mpState->mBlends[state] = desc; }; });
}

uint32_t ZrGpuGlDevice::createDepthStencilState(const ZrGpuDepthStencilDesc& desc, ZrGpuDepthStencilState** out) {
    return created(
        out, [&] { return ZrGpuRecordingDevice::createDepthStencilState(desc, out); },
        [this, desc](ZrGpuObject* state) -> Work {
            return [this, desc, state] { mpState->mDepthStencils[state] = desc; };
        });
}

uint32_t ZrGpuGlDevice::createRasterizerState(const ZrGpuRasterizerDesc& desc, ZrGpuRasterizerState** out) {
    return created(
        out, [&] { return ZrGpuRecordingDevice::createRasterizerState(desc, out); },
        [this, desc](ZrGpuObject* state) -> Work {
            return [this, desc, state] { mpState->mRasterizers[state] = desc; };
        });
}

uint32_t ZrGpuGlDevice::createSamplerState(const ZrGpuSamplerDesc& desc, ZrGpuSamplerState** out) {
    return created(
        out, [&] { return ZrGpuRecordingDevice::createSamplerState(desc, out); },
        [this, desc](ZrGpuObject* state) -> Work {
            return [this, desc, state] {
                GLuint name = 0;
                glCreateSamplers(1, &name);
                // The filter's bits: mip linear 0x01, magnification linear 0x04, minification
                // linear 0x10, anisotropic 0x40, comparison 0x80.
                const bool mip = desc.mFilter & 0x01, mag = desc.mFilter & 0x04, min = desc.mFilter & 0x10;
                const GLenum minFilter = min ? (mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                             : (mip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
                glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
                glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, mag ? GL_LINEAR : GL_NEAREST);
                glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GLint(glDevAddress(desc.mAddress[0])));
                glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GLint(glDevAddress(desc.mAddress[1])));
                glSamplerParameteri(name, GL_TEXTURE_WRAP_R, GLint(glDevAddress(desc.mAddress[2])));
                glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, desc.mMipLODBias);
                if (desc.mFilter & 0x40)
                    glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY, float(std::max(1u, desc.mMaxAnisotropy)));
                if (desc.mFilter & 0x80) {
                    // The description carries no comparison function: shadow lookups pass at or
                    // below the stored depth.
                    glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
                    glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
                }
                mpState->mSamplers[state] = name;
                mpState->checkGl("createSamplerState");
            };
        });
}

uint32_t ZrGpuGlDevice::createInputLayout(const ZrGpuInputElement* elements, uint32_t count, ZrGpuInputLayout** out) {
    std::vector<GlDevAttribute> attributes;
    for (uint32_t i = 0; elements && i < count; ++i) {
        GlDevAttribute a;
        a.mLocation = attributeLocation(elements[i].mpSemantic, elements[i].mSemanticIndex);
        a.mpFormat = ZrGpuGlVertexFormat::of(elements[i].mFormat);
        a.mSlot = elements[i].mSlot;
        a.mOffset = elements[i].mOffset;
        const char* error = a.mLocation < 0              ? "a semantic without an attribute location"
                            : !a.mpFormat                ? "a vertex format the GL does not read"
                            : a.mSlot >= VERTEX_SLOT_NUM ? "slot out of range"
                            : a.mOffset > 2047           ? "offset out of range"
                                                         : nullptr;
        for (const GlDevAttribute& b : attributes) {
            if (!error && b.mLocation == a.mLocation) error = "a semantic given twice";
        }
        if (error) {
            if (out) *out = nullptr;
            refuse("createInputLayout", std::to_string(count) + " elements", error);
            return E_INVALIDARG;
        }
        attributes.push_back(a);
    }
    uint32_t result = E_INVALIDARG;
    submit([&]() -> Work {
        if (!((result = ZrGpuRecordingDevice::createInputLayout(elements, count, out)) == OK)) return {};
        return [this, layout = out ? *out : nullptr, attributes = std::move(attributes)] {
            mpState->mLayouts[layout] = attributes;
        };
    });
    return result;
}

uint32_t ZrGpuGlDevice::createShader(ZrGpuStage stage, const void* code, uint32_t size, ZrGpuShader** out) {
    ZrGpuShaderBlob blob;
    std::string why;
    if (code && size && (!ZrGpuShaderBlob::read(code, size, &blob, &why) || blob.mStage != stage)) {
        if (out) *out = nullptr;
        if (why.empty()) why = "a blob of another stage";
        refuse("createShader", std::to_string(size) + " bytes", why.c_str());
        return E_INVALIDARG;
    }
    uint32_t result = E_INVALIDARG;
    submit([&]() -> Work {
        if (!((result = ZrGpuRecordingDevice::createShader(stage, code, size, out)) == OK)) return {};
        return [this, shader = out ? *out : nullptr, blob = std::move(blob)] {
            State& s = *mpState;
            GlDevProgram p;
            p.mStage = blob.mStage;
            p.mBindings = blob.mBindings;
            const char* text = blob.mGlsl.c_str();
            p.mProgram = glCreateShaderProgramv(glDevShaderType(blob.mStage), 1, &text);
            GLint linked = GL_FALSE;
            if (p.mProgram) glGetProgramiv(p.mProgram, GL_LINK_STATUS, &linked);
            if (!linked) {
                char log[1024] = "";
                if (p.mProgram) glGetProgramInfoLog(p.mProgram, sizeof(log), nullptr, log);
                s.glFailure(std::string("createShader: the GLSL text does not build: ") + log);
                glDeleteProgram(p.mProgram);
                p.mProgram = 0;
            }
            // Bindings by name: textures on unit stage x 16 + slot, constant buffers on the
            // uniform-buffer binding of the same number. Names the compiler dropped are skipped.
            const GLuint base = static_cast<uint32_t>(blob.mStage) * kGlDevSlot;
            for (const ZrGpuShaderBlob::Binding& b : blob.mBindings) {
                if (!p.mProgram) break;
                if (b.mType == ZrGpuShaderBlob::Binding::TEXTURE) {
                    const GLint location = glGetUniformLocation(p.mProgram, b.mName.c_str());
                    if (location >= 0) glProgramUniform1i(p.mProgram, location, GLint(base + b.mBindPoint));
                } else if (b.mType == ZrGpuShaderBlob::Binding::CBUFFER) {
                    const GLuint index = glGetUniformBlockIndex(p.mProgram, b.mName.c_str());
                    if (index != GL_INVALID_INDEX) glUniformBlockBinding(p.mProgram, index, base + b.mBindPoint);
                }
            }
            s.mPrograms[shader] = std::move(p);
            s.checkGl("createShader");
        };
    });
    return result;
}

uint32_t ZrGpuGlDevice::createQuery(ZrGpuQuery** out) {
    return created(
        out, [&] { return ZrGpuRecordingDevice::createQuery(out); },
        [this](ZrGpuObject* query) -> Work {
            return [this, query] {
                GLuint name = 0;
                glCreateQueries(GL_SAMPLES_PASSED, 1, &name);
                mpState->mQueries[query] = name;
            };
        });
}

void ZrGpuGlDevice::release(ZrGpuObject* object) {
    if (!object) return;
    submit([&]() -> Work {
        const bool wasAlive = isAlive(object);
        ZrGpuRecordingDevice::release(object);
        // A texture still held (a swap chain's buffer) or refused stays alive.
        if (!wasAlive || isAlive(object)) return {};
        // A map it still had is forgotten: a later object at the same address is not mapped.
        auto& maps = mpState->mWriteMaps;
        maps.erase(std::remove_if(maps.begin(), maps.end(), [object](const auto& m) { return m.first == object; }),
                   maps.end());
        return [this, object] {
            mpState->destroy(object);
            mpState->checkGl("release");
        };
    });
}

void ZrGpuGlDevice::makeChainTexture(const ZrGpuObject* chain, const ZrGpuObject* buffer,
                                     const ZrGpuTextureDesc& bufferDesc) {
    // The chain's buffer is a plain target texture of ours.
    State& s = *mpState;
    const ZrGpuGlFormat* format = ZrGpuGlFormat::ofDevice(bufferDesc.mFormat);
    if (!format) return;
    GlDevTexture t;
    t.mDesc = bufferDesc;
    t.mTarget = glDevTextureTarget(bufferDesc);
    t.mpFormat = format;
    glCreateTextures(t.mTarget, 1, &t.mName);
    if (t.mTarget == GL_TEXTURE_2D_MULTISAMPLE)
        glTextureStorage2DMultisample(t.mName, GLsizei(bufferDesc.mSampleCount), format->mInternal,
                                      GLsizei(bufferDesc.mWidth), GLsizei(bufferDesc.mHeight), GL_TRUE);
    else
        glTextureStorage2D(t.mName, 1, format->mInternal, GLsizei(bufferDesc.mWidth), GLsizei(bufferDesc.mHeight));
    s.mTextures[buffer] = t;
    s.mChains[chain] = buffer;
}

uint32_t ZrGpuGlDevice::resizeBuffers(ZrGpuSwapChain* chain, uint32_t bufferNum, uint32_t width, uint32_t height,
                                      ZrGpuFormat format, uint32_t flags) {
    uint32_t result = E_INVALIDARG;
    submit([&]() -> Work {
        const ZrGpuObject* old = chainBuffer(chain);
        result = ZrGpuRecordingDevice::resizeBuffers(chain, bufferNum, width, height, format, flags);
        if (result != OK) return {};
        const ZrGpuObject* buffer = chainBuffer(chain);
        ZrGpuTextureDesc bufferDesc;
        if (!getTextureDesc(static_cast<ZrGpuTexture*>(const_cast<ZrGpuObject*>(buffer)), &bufferDesc)) return {};
        return [this, chain, old, buffer, bufferDesc] {
            // The old buffer's texture goes with it; the new one takes its place.
            const auto t = mpState->mTextures.find(old);
            if (t != mpState->mTextures.end()) {
                glDeleteTextures(1, &t->second.mName);
                mpState->mTextures.erase(t);
            }
            makeChainTexture(chain, buffer, bufferDesc);
            mpState->checkGl("resizeBuffers");
        };
    });
    return result;
}

uint32_t ZrGpuGlDevice::createSwapChain(const ZrGpuSwapChainDesc& desc, ZrGpuSwapChain** out) {
    uint32_t result = E_INVALIDARG;
    const ZrGpuGlFormat* format = ZrGpuGlFormat::ofDevice(desc.mFormat);
    ZrGpuTextureDesc bufferDesc;
    const ZrGpuObject* buffer = nullptr;
    submit([&]() -> Work {
        result = ZrGpuRecordingDevice::createSwapChain(desc, out);
        if (result != OK || !format) return {};
        buffer = chainBuffer(*out);
        if (!getTextureDesc(static_cast<ZrGpuTexture*>(const_cast<ZrGpuObject*>(buffer)), &bufferDesc)) return {};
        return [this, bufferDesc, buffer, chain = out ? *out : nullptr] {
            makeChainTexture(chain, buffer, bufferDesc);
            mpState->checkGl("createSwapChain");
        };
    });
    return result;
}

uint32_t ZrGpuGlDevice::present(ZrGpuSwapChain* chain, uint32_t syncInterval, uint32_t flags) {
    uint32_t result = E_INVALIDARG;
    submit([&]() -> Work {
        result = ZrGpuRecordingDevice::present(chain, syncInterval, flags);
        if (result != OK || (flags & PRESENT_TEST)) return {};
        return [this, chain, syncInterval] {
            State& s = *mpState;
            const auto it = s.mChains.find(chain);
            const GlDevTexture* t = it == s.mChains.end() ? nullptr : s.texture(it->second);
            collectQueries();
            if (!t || !s.mpWindow) {
                // Headless: the buffer stays as drawn, for read-back.
                glFlush();
                return;
            }
            // The window's rows run bottom-up: the blit turns the buffer over.
            const GLint w = GLint(t->mDesc.mWidth), h = GLint(t->mDesc.mHeight);
            s.attachSubresource(s.mReadFbo, *t, 0);
            State::openWrites();
            int windowW = w, windowH = h;
            SDL_GL_GetDrawableSize(s.mpWindow, &windowW, &windowH);
            glBlitNamedFramebuffer(s.mReadFbo, 0, 0, 0, w, h, 0, windowH, windowW, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            SDL_GL_SetSwapInterval(syncInterval ? 1 : 0);
            SDL_GL_SwapWindow(s.mpWindow);
            s.checkGl("present");
        };
    });
    return result;
}

// --- resources ----------------------------------------------------------------------------------

uint32_t ZrGpuGlDevice::map(ZrGpuResource* resource, uint32_t subresource, ZrGpuMap type, void** out) {
    uint32_t result = E_INVALIDARG;
    const bool reads = type == ZrGpuMap::READ || type == ZrGpuMap::READ_WRITE;
    size_t size = 0;
    submitAndWait([&]() -> Work {
        result = ZrGpuRecordingDevice::map(resource, subresource, type, out);
        if (result != OK) return {};
        if (type != ZrGpuMap::READ) mpState->mWriteMaps.emplace_back(resource, subresource);
        if (getType(resource) == ZrGpuResourceType::BUFFER) {
            ZrGpuBufferDesc d;
            size = getBufferDesc(static_cast<ZrGpuBuffer*>(resource), &d) ? d.mByteWidth : 0;
        } else {
            size = getByteNum(resource, subresource);
        }
        if (!reads) return {};
        return [&] {
            // A read brings the GL's contents into the memory the map hands out.
            State& s = *mpState;
            if (const GlDevTexture* t = s.texture(resource)) {
                s.download(*t, subresource, *out, size);
            } else if (const GLuint b = s.buffer(resource)) {
                glGetNamedBufferSubData(b, 0, GLsizeiptr(size), *out);
            }
            s.checkGl("map");
        };
    });
    return result;
}

ZrGpuGlDevice::Work ZrGpuGlDevice::uploadShadow(ZrGpuResource* resource, uint32_t subresource, const char* callName) {
    // The recording device's copy holds what the caller wrote: it goes up whole.
    ZrGpuBytes contents = copyBytes(resource, getType(resource) == ZrGpuResourceType::BUFFER ? 0 : subresource);
    return [this, resource, subresource, callName, contents = std::move(contents)]() mutable {
        State& s = *mpState;
        if (const GlDevTexture* t = s.texture(resource)) {
            s.upload(*t, subresource, std::move(contents));
        } else if (const GLuint b = s.buffer(resource)) {
            glNamedBufferSubData(b, 0, GLsizeiptr(contents.size()), contents.data());
        }
        s.checkGl(callName);
    };
}

void ZrGpuGlDevice::unmap(ZrGpuResource* resource, uint32_t subresource) {
    submit([&]() -> Work {
        if (!accepted([&] { ZrGpuRecordingDevice::unmap(resource, subresource); })) return {};
        auto& maps = mpState->mWriteMaps;
        const auto it = std::find(maps.begin(), maps.end(), std::make_pair<const ZrGpuObject*>(resource, subresource));
        if (it == maps.end()) return {};
        maps.erase(it);
        return uploadShadow(resource, subresource, "unmap");
    });
}

void ZrGpuGlDevice::updateSubresource(ZrGpuResource* resource, uint32_t subresource, const ZrGpuBox* box,
                                      const void* data, uint32_t rowPitch, uint32_t depthPitch) {
    submit([&]() -> Work {
        if (!accepted([&] {
                ZrGpuRecordingDevice::updateSubresource(resource, subresource, box, data, rowPitch, depthPitch);
            }))
            return {};
        return uploadShadow(resource, subresource, "updateSubresource");
    });
}

void ZrGpuGlDevice::copyResource(ZrGpuResource* dest, ZrGpuResource* source) {
    whenAccepted([&] { ZrGpuRecordingDevice::copyResource(dest, source); },
                 [this, dest, source] {
                     State& s = *mpState;
                     const GlDevTexture* d = s.texture(dest);
                     const GlDevTexture* from = s.texture(source);
                     if (d && from) {
                         for (uint32_t sub = 0; sub < d->mDesc.mLevelNum * d->mDesc.mArrayNum; ++sub) {
                             GLint level, y, z;
                             uint32_t w, h, depth;
                             State::subresourceBox(*d, sub, &level, &y, &z, &w, &h, &depth);
                             glCopyImageSubData(from->mName, from->mTarget, level, 0, y, z, d->mName, d->mTarget, level,
                                                0, y, z, GLsizei(w), d->mTarget == GL_TEXTURE_1D_ARRAY ? 1 : GLsizei(h),
                                                d->mTarget == GL_TEXTURE_3D ? GLsizei(depth) : 1);
                         }
                     } else if (s.buffer(dest) && s.buffer(source)) {
                         GLint64 size = 0;
                         glGetNamedBufferParameteri64v(s.buffer(source), GL_BUFFER_SIZE, &size);
                         glCopyNamedBufferSubData(s.buffer(source), s.buffer(dest), 0, 0, GLsizeiptr(size));
                     }
                     s.checkGl("copyResource");
                 });
}

void ZrGpuGlDevice::copySubresourceRegion(ZrGpuResource* dest, uint32_t destSub, uint32_t x, uint32_t y, uint32_t z,
                                          ZrGpuResource* source, uint32_t sourceSub, const ZrGpuBox* box) {
    const bool hasBox = box != nullptr;
    const ZrGpuBox region = box ? *box : ZrGpuBox();
    submit([&]() -> Work {
        if (!accepted(
                [&] { ZrGpuRecordingDevice::copySubresourceRegion(dest, destSub, x, y, z, source, sourceSub, box); }))
            return {};
        return [this, dest, destSub, x, y, source, sourceSub, hasBox, region] {
            State& s = *mpState;
            const GlDevTexture* d = s.texture(dest);
            const GlDevTexture* from = s.texture(source);
            if (!d || !from) return;
            GLint dLevel, dY, dZ, sLevel, sY, sZ;
            uint32_t w, h, depth;
            State::subresourceBox(*d, destSub, &dLevel, &dY, &dZ, &w, &h, &depth);
            State::subresourceBox(*from, sourceSub, &sLevel, &sY, &sZ, &w, &h, &depth);
            const uint32_t left = hasBox ? region.mLeft : 0, top = hasBox ? region.mTop : 0;
            const uint32_t right = hasBox ? region.mRight : w, bottom = hasBox ? region.mBottom : h;
            glCopyImageSubData(from->mName, from->mTarget, sLevel, GLint(left), sY + GLint(top), sZ, d->mName,
                               d->mTarget, dLevel, GLint(x), dY + GLint(y), dZ, GLsizei(right - left),
                               GLsizei(bottom - top), 1);
            s.checkGl("copySubresourceRegion");
        };
    });
}

void ZrGpuGlDevice::resolveSubresource(ZrGpuResource* dest, uint32_t destSub, ZrGpuResource* source, uint32_t sourceSub,
                                       ZrGpuFormat format) {
    whenAccepted([&] { ZrGpuRecordingDevice::resolveSubresource(dest, destSub, source, sourceSub, format); },
                 [this, dest, destSub, source, sourceSub] {
                     // A blit from the multisampled texture averages its samples.
                     State& s = *mpState;
                     const GlDevTexture* d = s.texture(dest);
                     const GlDevTexture* from = s.texture(source);
                     if (!d || !from) return;
                     s.attachSubresource(s.mReadFbo, *from, sourceSub);
                     s.attachSubresource(s.mWriteFbo, *d, destSub);
                     glNamedFramebufferReadBuffer(s.mReadFbo, GL_COLOR_ATTACHMENT0);
                     glNamedFramebufferDrawBuffer(s.mWriteFbo, GL_COLOR_ATTACHMENT0);
                     State::openWrites();
                     const GLint w = GLint(from->mDesc.mWidth), h = GLint(from->mDesc.mHeight);
                     glBlitNamedFramebuffer(s.mReadFbo, s.mWriteFbo, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                                            GL_NEAREST);
                     s.checkGl("resolveSubresource");
                 });
}

std::vector<uint8_t> ZrGpuGlDevice::readTexture(ZrGpuTexture* texture, uint32_t subresource) {
    std::vector<uint8_t> bytes;
    submitAndWait([&]() -> Work {
        ZrGpuTextureDesc d;
        if (!getTextureDesc(texture, &d) || d.mSampleCount > 1) return {};
        bytes.assign(getByteNum(texture, subresource), 0);
        if (bytes.empty()) return {};
        return [&] {
            State& s = *mpState;
            if (const GlDevTexture* t = s.texture(texture)) s.download(*t, subresource, bytes.data(), bytes.size());
            s.checkGl("readTexture");
        };
    });
    return bytes;
}

// --- pipeline
// ---------------------------------------------------------------------------------------

void ZrGpuGlDevice::clearState() {
    whenAccepted([&] { ZrGpuRecordingDevice::clearState(); },
                 [this] {
                     State& s = *mpState;
                     s.mpLayout = s.mpIndexBuffer = s.mpBlend = s.mpDepthStencil = s.mpRasterizer = nullptr;
                     for (GlDevVertexBuffer& v : s.mVertexBuffers) v = {};
                     s.mIndexBytes = 2;
                     s.mIndexOffset = 0;
                     s.mTopology = GL_TRIANGLES;
                     std::fill(&s.mpShaders[0], &s.mpShaders[0] + kGlDevStageNum, nullptr);
                     std::fill(&s.mpViews[0][0], &s.mpViews[0][0] + kGlDevStageNum * kGlDevSlot, nullptr);
                     std::fill(&s.mpSamplers[0][0], &s.mpSamplers[0][0] + kGlDevStageNum * kGlDevSlot, nullptr);
                     std::fill(&s.mpConstants[0][0], &s.mpConstants[0][0] + kGlDevStageNum * kGlDevSlot, nullptr);
                     std::fill(s.mBlendFactor, s.mBlendFactor + 4, 1.0f);
                     s.mSampleMask = 0xFFFFFFFF;
                     s.mStencilRef = 0;
                     s.mViewports.clear();
                     s.mScissors.clear();
                     s.applyTargets({}, nullptr);
                 });
}

void ZrGpuGlDevice::flush() {
    whenAccepted([&] { ZrGpuRecordingDevice::flush(); },
                 [this] {
                     glFlush();
                     collectQueries();
                 });
}

void ZrGpuGlDevice::setInputLayout(ZrGpuInputLayout* layout) {
    whenAccepted([&] { ZrGpuRecordingDevice::setInputLayout(layout); }, [this, layout] { mpState->mpLayout = layout; });
}

void ZrGpuGlDevice::setVertexBuffers(uint32_t first, uint32_t count, ZrGpuBuffer* const* buffers,
                                     const uint32_t* strides, const uint32_t* offsets) {
    std::vector<GlDevVertexBuffer> set;
    for (uint32_t i = 0; buffers && i < count; ++i) set.push_back({buffers[i], strides[i], offsets[i]});
    whenAccepted([&] { ZrGpuRecordingDevice::setVertexBuffers(first, count, buffers, strides, offsets); },
                 [this, first, set = std::move(set)] {
                     for (size_t i = 0; i < set.size(); ++i) mpState->mVertexBuffers[first + i] = set[i];
                 });
}

void ZrGpuGlDevice::setIndexBuffer(ZrGpuBuffer* buffer, ZrGpuFormat format, uint32_t offset) {
    whenAccepted([&] { ZrGpuRecordingDevice::setIndexBuffer(buffer, format, offset); },
                 [this, buffer, format, offset] {
                     mpState->mpIndexBuffer = buffer;
                     mpState->mIndexBytes = format == ZrGpuFormat::R16_UINT ? 2 : 4;
                     mpState->mIndexOffset = offset;
                 });
}

void ZrGpuGlDevice::setTopology(ZrGpuTopology topology) {
    whenAccepted([&] { ZrGpuRecordingDevice::setTopology(topology); },
                 [this, topology] { mpState->mTopology = glDevTopology(topology); });
}

void ZrGpuGlDevice::setShader(ZrGpuStage stage, ZrGpuShader* shader) {
    whenAccepted([&] { ZrGpuRecordingDevice::setShader(stage, shader); },
                 [this, stage, shader] { mpState->mpShaders[static_cast<uint32_t>(stage)] = shader; });
}

void ZrGpuGlDevice::setShaderResources(ZrGpuStage stage, uint32_t first, uint32_t count,
                                       ZrGpuShaderView* const* views) {
    std::vector<const ZrGpuObject*> set(views, views + (views ? count : 0));
    whenAccepted([&] { ZrGpuRecordingDevice::setShaderResources(stage, first, count, views); },
                 [this, stage, first, set = std::move(set)] {
                     for (size_t i = 0; i < set.size(); ++i)
                         mpState->mpViews[static_cast<uint32_t>(stage)][first + i] = set[i];
                 });
}

void ZrGpuGlDevice::setSamplers(ZrGpuStage stage, uint32_t first, uint32_t count, ZrGpuSamplerState* const* samplers) {
    std::vector<const ZrGpuObject*> set(samplers, samplers + (samplers ? count : 0));
    whenAccepted([&] { ZrGpuRecordingDevice::setSamplers(stage, first, count, samplers); },
                 [this, stage, first, set = std::move(set)] {
                     for (size_t i = 0; i < set.size(); ++i)
                         mpState->mpSamplers[static_cast<uint32_t>(stage)][first + i] = set[i];
                 });
}

void ZrGpuGlDevice::setConstantBuffers(ZrGpuStage stage, uint32_t first, uint32_t count, ZrGpuBuffer* const* buffers) {
    std::vector<const ZrGpuObject*> set(buffers, buffers + (buffers ? count : 0));
    whenAccepted([&] { ZrGpuRecordingDevice::setConstantBuffers(stage, first, count, buffers); },
                 [this, stage, first, set = std::move(set)] {
                     for (size_t i = 0; i < set.size(); ++i)
                         mpState->mpConstants[static_cast<uint32_t>(stage)][first + i] = set[i];
                 });
}

void ZrGpuGlDevice::setRenderTargets(uint32_t count, ZrGpuRenderTargetView* const* targets,
                                     ZrGpuDepthStencilView* depth) {
    std::vector<const ZrGpuObject*> set(targets, targets + (targets ? count : 0));
    whenAccepted([&] { ZrGpuRecordingDevice::setRenderTargets(count, targets, depth); },
                 [this, depth, set = std::move(set)] {
                     mpState->applyTargets(set, depth);
                     mpState->checkGl("setRenderTargets");
                 });
}

void ZrGpuGlDevice::setBlendState(ZrGpuBlendState* state, const float factor[4], uint32_t sampleMask) {
    const std::array<float, 4> f = {factor[0], factor[1], factor[2], factor[3]};
    whenAccepted([&] { ZrGpuRecordingDevice::setBlendState(state, factor, sampleMask); },
                 [this, state, f, sampleMask] {
                     mpState->mpBlend = state;
                     std::copy(f.begin(), f.end(), mpState->mBlendFactor);
                     mpState->mSampleMask = sampleMask;
                 });
}

void ZrGpuGlDevice::setDepthStencilState(ZrGpuDepthStencilState* state, uint32_t stencilRef) {
    whenAccepted([&] { ZrGpuRecordingDevice::setDepthStencilState(state, stencilRef); },
                 [this, state, stencilRef] {
                     mpState->mpDepthStencil = state;
                     mpState->mStencilRef = stencilRef;
                 });
}

void ZrGpuGlDevice::setRasterizerState(ZrGpuRasterizerState* state) {
    whenAccepted([&] { ZrGpuRecordingDevice::setRasterizerState(state); },
                 [this, state] { mpState->mpRasterizer = state; });
}

void ZrGpuGlDevice::setViewports(uint32_t count, const ZrGpuViewport* viewports) {
    std::vector<ZrGpuViewport> set(viewports, viewports + (viewports ? count : 0));
    whenAccepted([&] { ZrGpuRecordingDevice::setViewports(count, viewports); },
                 [this, set = std::move(set)] { mpState->mViewports = set; });
}

void ZrGpuGlDevice::setScissorRects(uint32_t count, const ZrGpuRect* rects) {
    std::vector<ZrGpuRect> set(rects, rects + (rects ? count : 0));
    whenAccepted([&] { ZrGpuRecordingDevice::setScissorRects(count, rects); },
                 [this, set = std::move(set)] { mpState->mScissors = set; });
}

void ZrGpuGlDevice::submitDraw(const std::function<void()>& check, std::function<void()> glDraw) {
    submit([&]() -> Work {
        if (!(accepted(check))) return {};
        return [this, glDraw = std::move(glDraw)] {
            if (mpState->applyPipeline()) glDraw();
            mpState->checkGl("draw");
        };
    });
}

void ZrGpuGlDevice::draw(uint32_t vertexCount, uint32_t startVertex) {
    submitDraw([&] { ZrGpuRecordingDevice::draw(vertexCount, startVertex); },
               [this, vertexCount, startVertex] {
                   glDrawArrays(mpState->mTopology, GLint(startVertex), GLsizei(vertexCount));
               });
}

void ZrGpuGlDevice::drawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    submitDraw([&] { ZrGpuRecordingDevice::drawIndexed(indexCount, startIndex, baseVertex); },
               [this, indexCount, startIndex, baseVertex] {
                   const State& s = *mpState;
                   const uintptr_t offset = s.mIndexOffset + uintptr_t(startIndex) * s.mIndexBytes;
                   glDrawElementsBaseVertex(s.mTopology, GLsizei(indexCount),
                                            s.mIndexBytes == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                            reinterpret_cast<const void*>(offset), baseVertex);
               });
}

void ZrGpuGlDevice::drawInstanced(uint32_t vertexPerInstance, uint32_t instanceCount, uint32_t startVertex,
                                  uint32_t startInstance) {
    submitDraw(
        [&] { ZrGpuRecordingDevice::drawInstanced(vertexPerInstance, instanceCount, startVertex, startInstance); },
        [this, vertexPerInstance, instanceCount, startVertex, startInstance] {
            glDrawArraysInstancedBaseInstance(mpState->mTopology, GLint(startVertex), GLsizei(vertexPerInstance),
                                              GLsizei(instanceCount), startInstance);
        });
}

void ZrGpuGlDevice::drawIndexedInstanced(uint32_t indexPerInstance, uint32_t instanceCount, uint32_t startIndex,
                                         int32_t baseVertex, uint32_t startInstance) {
    submitDraw(
        [&] {
            ZrGpuRecordingDevice::drawIndexedInstanced(indexPerInstance, instanceCount, startIndex, baseVertex,
                                                       startInstance);
        },
        [this, indexPerInstance, instanceCount, startIndex, baseVertex, startInstance] {
            const State& s = *mpState;
            const uintptr_t offset = s.mIndexOffset + uintptr_t(startIndex) * s.mIndexBytes;
            glDrawElementsInstancedBaseVertexBaseInstance(
                s.mTopology, GLsizei(indexPerInstance), s.mIndexBytes == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                reinterpret_cast<const void*>(offset), GLsizei(instanceCount), baseVertex, startInstance);
        });
}

void ZrGpuGlDevice::clearRenderTargetView(ZrGpuRenderTargetView* target, const float color[4]) {
    const std::array<float, 4> c = {color[0], color[1], color[2], color[3]};
    whenAccepted([&] { ZrGpuRecordingDevice::clearRenderTargetView(target, color); },
                 [this, target, c] {
                     State& s = *mpState;
                     glNamedFramebufferTexture(s.mClearFbo, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
                     if (!s.attach(s.mClearFbo, GL_COLOR_ATTACHMENT0, target)) return;
                     glNamedFramebufferDrawBuffer(s.mClearFbo, GL_COLOR_ATTACHMENT0);
                     State::openWrites();
                     const GlDevTexture* t = s.texture(s.mTargets[target].mpTexture);
                     if (t && t->mpFormat->mbInteger) {
                         const GLuint v[4] = {GLuint(c[0]), GLuint(c[1]), GLuint(c[2]), GLuint(c[3])};
                         glClearNamedFramebufferuiv(s.mClearFbo, GL_COLOR, 0, v);
                     } else {
                         glClearNamedFramebufferfv(s.mClearFbo, GL_COLOR, 0, c.data());
                     }
                     s.checkGl("clearRenderTargetView");
                 });
}

void ZrGpuGlDevice::clearDepthStencilView(ZrGpuDepthStencilView* target, uint32_t flags, float depth, uint8_t stencil) {
    whenAccepted([&] { ZrGpuRecordingDevice::clearDepthStencilView(target, flags, depth, stencil); },
                 [this, target, flags, depth, stencil] {
                     State& s = *mpState;
                     glNamedFramebufferTexture(s.mClearFbo, GL_COLOR_ATTACHMENT0, 0, 0);
                     if (!s.attach(s.mClearFbo, GL_DEPTH_STENCIL_ATTACHMENT, target)) return;
                     glNamedFramebufferDrawBuffer(s.mClearFbo, GL_NONE);
                     State::openWrites();
                     if ((flags & CLEAR_DEPTH) && (flags & CLEAR_STENCIL)) {
                         glClearNamedFramebufferfi(s.mClearFbo, GL_DEPTH_STENCIL, 0, depth, stencil);
                     } else if (flags & CLEAR_DEPTH) {
                         glClearNamedFramebufferfv(s.mClearFbo, GL_DEPTH, 0, &depth);
                     } else {
                         const GLint value = stencil;
                         glClearNamedFramebufferiv(s.mClearFbo, GL_STENCIL, 0, &value);
                     }
                     s.checkGl("clearDepthStencilView");
                 });
}

void ZrGpuGlDevice::beginQuery(ZrGpuQuery* query) {
    whenAccepted([&] { ZrGpuRecordingDevice::beginQuery(query); },
                 [this, query] {
                     const auto it = mpState->mQueries.find(query);
                     {
                         // A new run: the last result is gone.
                         std::lock_guard<std::mutex> hold(mpState->mQueryLock);
                         mpState->mQueryResults[query] = State::QueryResult();
                     }
                     if (it != mpState->mQueries.end()) glBeginQuery(GL_SAMPLES_PASSED, it->second);
                 });
}

void ZrGpuGlDevice::endQuery(ZrGpuQuery* query) {
    whenAccepted([&] { ZrGpuRecordingDevice::endQuery(query); },
                 [this, query] {
                     if (mpState->mQueries.count(query)) {
                         glEndQuery(GL_SAMPLES_PASSED);
                         std::lock_guard<std::mutex> hold(mpState->mQueryLock);
                         mpState->mQueryResults[query].mbPending = true;
                     }
                     collectQueries();
                 });
}

void ZrGpuGlDevice::collectQueries() {
    State& s = *mpState;
    std::lock_guard<std::mutex> hold(s.mQueryLock);
    for (auto& [object, result] : s.mQueryResults) {
        if (!result.mbPending) continue;
        const auto it = s.mQueries.find(object);
        if (it == s.mQueries.end()) continue;
        GLuint available = 0;
        glGetQueryObjectuiv(it->second, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) continue;
        GLuint64 samples = 0;
        glGetQueryObjectui64v(it->second, GL_QUERY_RESULT, &samples);
        result.mSamples = samples;
        result.mbReady = true;
        result.mbPending = false;
    }
}

uint32_t ZrGpuGlDevice::getQueryData(ZrGpuQuery* query, uint64_t* samples) {
    uint32_t result = E_INVALIDARG;
    submit([&]() -> Work {
        result = ZrGpuRecordingDevice::getQueryData(query, samples);
        if (result != OK && result != S_FALSE) return {};
        // On the context's thread the GL is asked now; elsewhere what it last found stands.
        if (isContextThread()) collectQueries();
        std::lock_guard<std::mutex> hold(mpState->mQueryLock);
        const auto it = mpState->mQueryResults.find(query);
        if (it != mpState->mQueryResults.end() && it->second.mbReady) {
            *samples = it->second.mSamples;
            result = OK;
        } else {
            result = S_FALSE;
        }
        return {};
    });
    return result;
}

// --- outputs on screen --------------------------------------------------------------------------

uint32_t ZrGpuGlDevice::enumOutput(uint32_t index) {
    if (!mpState->mpWindow) return ZrGpuRecordingDevice::enumOutput(index);
    const int num = SDL_GetNumVideoDisplays();
    return num > 0 && index < uint32_t(num) ? OK : DXGI_ERROR_NOT_FOUND;
}

uint32_t ZrGpuGlDevice::getDisplayModeList(uint32_t output, ZrGpuFormat format, uint32_t flags, uint32_t* count,
                                           ZrGpuModeDesc* modes) {
    if (!mpState->mpWindow) return ZrGpuRecordingDevice::getDisplayModeList(output, format, flags, count, modes);
    if (!count) return E_INVALIDARG;
    if (enumOutput(output) != OK) return DXGI_ERROR_NOT_FOUND;
    const int num = std::max(0, SDL_GetNumDisplayModes(int(output)));
    if (!modes) {
        *count = uint32_t(num);
        return OK;
    }
    const uint32_t n = std::min(*count, uint32_t(num));
    for (uint32_t i = 0; i < n; ++i) {
        SDL_DisplayMode m{};
        SDL_GetDisplayMode(int(output), int(i), &m);
        modes[i] = ZrGpuModeDesc();
        modes[i].mWidth = uint32_t(std::max(0, m.w));
        modes[i].mHeight = uint32_t(std::max(0, m.h));
        // SDL gives whole hertz; 0 when the driver does not say.
        modes[i].mRefreshNumerator = uint32_t(std::max(0, m.refresh_rate));
        modes[i].mRefreshDenominator = 1;
        modes[i].mFormat = format;
    }
    *count = n;
    return n < uint32_t(num) ? DXGI_ERROR_MORE_DATA : OK;
}

uint32_t ZrGpuGlDevice::getGammaControlCapabilities(uint32_t output, ZrGpuGammaCaps* out) {
    if (!mpState->mpWindow) return ZrGpuRecordingDevice::getGammaControlCapabilities(output, out);
    if (!out || enumOutput(output) != OK) return E_INVALIDARG;
    // SDL's window ramps have 256 points of 16 bits.
    *out = ZrGpuGammaCaps();
    out->mControlPointNum = 256;
    return OK;
}

uint32_t ZrGpuGlDevice::setGammaControl(uint32_t output, const ZrGpuGammaControl& gamma) {
    if (!mpState->mpWindow) return ZrGpuRecordingDevice::setGammaControl(output, gamma);
    if (enumOutput(output) != OK) return E_INVALIDARG;
    Uint16 ramp[3][256];
    for (uint32_t i = 0; i < 256; ++i) {
        for (uint32_t c = 0; c < 3; ++c) {
            const float v = gamma.mCurve[i][c] * gamma.mScale[c] + gamma.mOffset[c];
            // Written so that NaN lands on 0.
            const float clamped = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
            ramp[c][i] = Uint16(clamped * 65535.0f + 0.5f);
        }
    }
    return SDL_SetWindowGammaRamp(mpState->mpWindow, ramp[0], ramp[1], ramp[2]) == 0 ? OK : E_FAIL;
}

uint32_t ZrGpuGlDevice::setFullscreenState(ZrGpuSwapChain* chain, bool fullScreen) {
    const uint32_t result = ZrGpuRecordingDevice::setFullscreenState(chain, fullScreen);
    if (result != OK || !mpState->mpWindow) return result;
    return SDL_SetWindowFullscreen(mpState->mpWindow, fullScreen ? SDL_WINDOW_FULLSCREEN : 0) == 0 ? OK : E_FAIL;
}

uint32_t ZrGpuGlDevice::resizeTarget(ZrGpuSwapChain* chain, const ZrGpuModeDesc& mode) {
    const uint32_t result = ZrGpuRecordingDevice::resizeTarget(chain, mode);
    if (result != OK || !mpState->mpWindow || mode.mWidth == 0 || mode.mHeight == 0) return result;
    if (getFullscreenState(chain)) {
        SDL_DisplayMode wanted{};
        wanted.w = int(mode.mWidth);
        wanted.h = int(mode.mHeight);
        wanted.refresh_rate = mode.mRefreshDenominator ? int(mode.mRefreshNumerator / mode.mRefreshDenominator) : 0;
        SDL_DisplayMode closest{};
        const int display = std::max(0, SDL_GetWindowDisplayIndex(mpState->mpWindow));
        if (!SDL_GetClosestDisplayMode(display, &wanted, &closest)) return E_FAIL;
        return SDL_SetWindowDisplayMode(mpState->mpWindow, &closest) == 0 ? OK : E_FAIL;
    }
    SDL_SetWindowSize(mpState->mpWindow, int(mode.mWidth), int(mode.mHeight));
    return OK;
}
