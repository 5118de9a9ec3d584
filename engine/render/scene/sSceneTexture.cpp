// Scene-wide resources of the scene system: the system textures (file ones
// and generated ones), the joint-matrix textures through which skinned models
// hand their joint matrices to the shaders, and the scene-wide parameters of
// the frame's main draw context.
//
// Joint matrices. Three RGBA32F textures of 768 x 64 texels take turns as the
// current, previous and spare texture. A row holds 32 blocks of 8 joints;
// models reserve a run of blocks in one row once (`allocJointBlock`), and each
// frame write their matrices straight into the mapped current texture
// (`mapJointBlock`, once a run per frame) between the renderer's
// `beginJointFrame` and `endJointFrame`. Reservation and the written mask are
// changed under the system lock (models reserve and write on job threads).

#include "engine/render/scene/sScene.h"

#include "engine/app/sCamera.h"
#include "engine/app/sMain.h"
#include "engine/core/ZrLog.h"
#include "engine/core/ZrRandom.h"
#include "engine/io/sResource.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader2.h"
#include "engine/render/scene/rTexture.h"
#include "engine/render/resource/nDrawVertexBuffer.h"
#include "engine/render/shader/nDrawTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kFormatRGBA32F = 1;
constexpr uint32_t kFormatRGBA8 = nDraw::Texture::FORMAT_RGBA8;
constexpr uint32_t kFormatRG16 = 12;
constexpr uint32_t kMapWrite = 3;
constexpr uint32_t kMapRead = 1;

/// A new texture of `width` x `height` (six faces with `cube`) from `data`, or null.
nDraw::Texture* makeTexture(uint32_t width, uint32_t height, uint32_t format, bool cube, const void* data) {
    auto* t = new nDraw::Texture();
    if (!t) return nullptr;
    t->initTexture2D(width, height, 1, cube ? 6 : 1, format, nDraw::Buffer::USAGE_DEFAULT,
                     cube ? uint32_t(nDraw::Texture::FLAG_CUBE) : 0u, data);
    return t;
}

uint32_t runMask(uint32_t n, uint32_t first) {
    return n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u) << first;
}

} // namespace

// --- generated texels ---------------------------------------------------------------------------

void sScene::makeNormalDecodeTexels(uint32_t* out) {
    // The decoding table of the sphere-map normal encoding: (fu s, fv s, 1 - g / 2) in 0-255.
    for (uint32_t v = 0; v < 256; ++v) {
        for (uint32_t u = 0; u < 256; ++u) {
            const float fu = (float(u) * (1.0f / 255.0f)) * 4.0f - 2.0f;
            const float fv = (float(v) * (1.0f / 255.0f)) * 4.0f - 2.0f;
            const float g = fu * fu + fv * fv;
            // Outside the unit disc (g above 4) the root's argument is negative: the texel
            // holds what the float-to-byte conversion of the NaN gives, taken as 0 here.
            const float s = std::sqrt(std::max(0.0f, 1.0f - g / 4.0f));
            const auto toByte = [](float f) {
                const float x = std::floor(f * 255.0f);
                // Modulo 256 of the integer value, as the conversion wraps.
                const int64_t i = std::isfinite(x) ? int64_t(x) : 0;
                return uint32_t(((i % 256) + 256) % 256);
            };
            const uint32_t r = toByte(fu * s * 0.5f + 0.5f);
            const uint32_t gr = toByte(fv * s * 0.5f + 0.5f);
            const uint32_t b = toByte((1.0f - g * 0.5f) * 0.5f + 0.5f);
            out[v * 256 + u] = r | gr << 8 | b << 16 | 0xFFu << 24;
        }
    }
}

void sScene::makeNoiseTexels(uint32_t* out) {
    ZrRandom random(12345);
    for (uint32_t i = 0; i < 1024; ++i) {
        const uint32_t b = (random.rand() & 0xFFFF) >> 8;
        out[i] = b | b << 8 | b << 16 | b << 24;
    }
}

void sScene::makeDitherTexels(uint32_t* out) {
    static constexpr uint8_t kDither[16] = {8, 200, 56, 248, 136, 72, 184, 120, 40, 232, 24, 216, 168, 104, 152, 88};
    for (uint32_t i = 0; i < 16; ++i) out[i] = kDither[i] * 0x01010101u;
}

void sScene::makeFaceIndexTexels(uint32_t* out) {
    for (uint32_t i = 0; i < 6; ++i) {
        const auto red = uint32_t(float(i % 3) * 0.33333334f * 65535.0f);
        const auto green = uint32_t(float(i / 3) * 0.5f * 65535.0f);
        out[i] = red | green << 16;
    }
}

void sScene::makeFaceCoordTexels(uint32_t* out) {
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const auto red = uint32_t(float(x) * 0.015873017f * 65535.0f);
                const auto green = uint32_t(float(y) * 0.015873017f * 65535.0f);
                out[(face * 64 + y) * 64 + x] = red | green << 16;
            }
}

// --- system textures ----------------------------------------------------------------------------

void sScene::initSysTexture() {
    // File textures: the scene keeps the resource and a reference to its texture.
    sResource* resources = sResource::getInstance();
    const auto load = [&](const char* path) -> rTexture* {
        cResource* r = resources ? resources->getResource(&rTexture::DTI, path, 1) : nullptr;
        if (r && !r->isKindOf(&rTexture::DTI)) {
            r->release();
            r = nullptr;
        }
        return static_cast<rTexture*>(r);
    };
    const auto take = [](rTexture* r) -> nDraw::Texture* {
        nDraw::Texture* t = r ? r->getTexture() : nullptr;
        return t && t->tryAddRef() ? t : nullptr;
    };
    // A missing file leaves its own member empty; the generated textures do not depend
    // on the files, so they are built in every case.
    mpSysTextureResource[0] = load("system\\texture\\sysfont_AM_NOMIP");
    mpSysTexture[SYSTEX_FONT] = take(mpSysTextureResource[0]);
    if (!mpSysTexture[SYSTEX_FONT]) ZrLog::print("sScene::initSysTexture() sysfont_AM_NOMIP texture create error.\n");
    if (rTexture* cube = load("system\\texture\\DefaultCube_CM")) {
        setEnvCubeTexture(cube);
        cube->release(); // setEnvCubeTexture took its own reference
    }
    if (!mpEnvCubeTexture) ZrLog::print("sScene::initSysTexture() DefaultCube_CM texture create error.\n");
    mpSysTextureResource[1] = load("system\\texture\\compare_NUKI_NOMIP");
    mpSysTexture[SYSTEX_COMPARE] = take(mpSysTextureResource[1]);

    std::vector<uint32_t> texels(256 * 256);
    makeNormalDecodeTexels(texels.data());
    mpSysTexture[SYSTEX_NORMAL_DECODE] = makeTexture(256, 256, kFormatRGBA8, false, texels.data());
    static constexpr uint32_t kFaceColor[6] = {0x000000FF, 0x000000FF, 0x0000FF00, 0x0000FF00, 0x00FF0000, 0x00FF0000};
    mpSysTexture[SYSTEX_FACE_COLOR_CUBE] = makeTexture(1, 1, kFormatRGBA8, true, kFaceColor);
    makeFaceIndexTexels(texels.data());
    mpSysTexture[SYSTEX_FACE_INDEX_CUBE] = makeTexture(1, 1, kFormatRG16, true, texels.data());
    texels.resize(6 * 64 * 64);
    makeFaceCoordTexels(texels.data());
    mpSysTexture[SYSTEX_FACE_COORD_CUBE] = makeTexture(64, 64, kFormatRG16, true, texels.data());
    static constexpr uint32_t kWhite = 0xFFFFFFFF, kGrey = 0xFF808080, kBlack = 0;
    mpSysTexture[SYSTEX_WHITE] = makeTexture(1, 1, kFormatRGBA8, false, &kWhite);
    mpSysTexture[SYSTEX_GREY] = makeTexture(1, 1, kFormatRGBA8, false, &kGrey);
    mpSysTexture[SYSTEX_BLACK] = makeTexture(1, 1, kFormatRGBA8, false, &kBlack);
    makeNoiseTexels(texels.data());
    mpSysTexture[SYSTEX_NOISE] = makeTexture(32, 32, kFormatRGBA8, false, texels.data());
    makeDitherTexels(texels.data());
    mpSysTexture[SYSTEX_DITHER] = makeTexture(4, 4, kFormatRGBA8, false, texels.data());

    mpSysTextureResource[2] = load("system\\texture\\detail_sysfont_AM_NOMIP");
    mpSysTexture[SYSTEX_DETAIL_FONT] = take(mpSysTextureResource[2]);
    mpSysFontTexture = mpSysTextureResource[2]; // the tools' text font; the reference stays with the table
}

void sScene::setSystemTexture(nDraw::Texture* texture, uint32_t index) {
    if (!texture || index >= SYSTEX_NUM || !texture->tryAddRef()) return;
    nDraw::Texture*& slot = index == SYSTEX_ENV_CUBE ? mpEnvCubeTexture : mpSysTexture[index];
    if (slot && (index != SYSTEX_ENV_CUBE || mbEnvCubeHeld)) slot->release();
    slot = texture;
    if (index == SYSTEX_ENV_CUBE) mbEnvCubeHeld = true;
}

nDraw::Texture* sScene::getSystemTexture(uint32_t index) const {
    if (index >= SYSTEX_NUM) return nullptr;
    return index == SYSTEX_ENV_CUBE ? mpEnvCubeTexture : mpSysTexture[index];
}

void sScene::releaseSceneResources() {
    for (nDraw::VertexBuffer** b :
         {&mpQuad, &mpIndexRamp, &mpSphereMesh[0], &mpSphereMesh[1], &mpBoxMesh, &mpPositionSphereMesh}) {
        if (*b) (*b)->release();
        *b = nullptr;
    }
    for (nDraw::Texture*& t : mpSysTexture) {
        if (t) t->release();
        t = nullptr;
    }
    mpSysFontTexture = nullptr;
    for (rTexture*& r : mpSysTextureResource) {
        if (r) r->release();
        r = nullptr;
    }
    if (mpJointMapped && mpJointTexture[JOINT_CURRENT]) mpJointTexture[JOINT_CURRENT]->unmap(0);
    mpJointMapped = nullptr;
    for (nDraw::Texture*& t : mpJointTexture) {
        if (t) t->release();
        t = nullptr;
    }
}

void sScene::makeQuadVertices(uint8_t* out) {
    struct Vertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24);
    static constexpr Vertex kQuad[4] = {{-1, 1, 0, 0xFFFFFFFFu, 0, 0},
                                        {-1, -1, 0, 0xFFFFFFFFu, 0, 1},
                                        {1, 1, 0, 0xFFFFFFFFu, 1, 0},
                                        {1, -1, 0, 0xFFFFFFFFu, 1, 1}};
    std::memcpy(out, kQuad, sizeof(kQuad));
}

nDraw::VertexBuffer* sScene::createIndexRamp() {
    float ramp[4096];
    for (uint32_t i = 0; i < 4096; ++i) ramp[i] = float(i);
    auto* b = new nDraw::VertexBuffer(sizeof(ramp), nDraw::Buffer::USAGE_DEFAULT, ramp);
    if (b && !b->getDeviceBuffer()) {
        b->release();
        return nullptr;
    }
    return b;
}

void sScene::createJointTextures() {
    for (nDraw::Texture*& t : mpJointTexture) {
        t = new nDraw::Texture();
        if (t) t->initTexture2D(JOINT_TEXTURE_WIDTH, JOINT_ROW_NUM, 1, 1, kFormatRGBA32F, nDraw::Buffer::USAGE_DYNAMIC, 0, nullptr);
    }
}

void sScene::createStockBuffers() {
    const MeshLayout layout = getStockLayout();
    mpSphereMesh[0] = createSphereMesh(3, layout);
    mpBoxMesh = createBoxMesh(4, layout);
    uint8_t quad[96];
    makeQuadVertices(quad);
    mpQuad = new nDraw::VertexBuffer(sizeof(quad), nDraw::Buffer::USAGE_DEFAULT, quad);
    if (mpQuad && !mpQuad->getDeviceBuffer()) {
        mpQuad->release();
        mpQuad = nullptr;
    }
    mpIndexRamp = createIndexRamp();
    mpSphereMesh[1] = createSphereMesh(2, layout);
    mpPositionSphereMesh = createPositionSphereMesh(2, layout);
}

// --- joint blocks -------------------------------------------------------------------------------

uint32_t sScene::allocJointBlock(uint32_t jointCount) {
    const uint32_t n = (jointCount + 7) / 8;
    if (n == 0 || n > JOINT_BLOCK_NUM) return JOINT_NONE;
    lock();
    for (uint32_t row = 0; row < JOINT_ROW_NUM; ++row) {
        if (mJointReserve[row] == 0xFFFFFFFFu) continue;
        for (uint32_t d = 0; d + n <= JOINT_BLOCK_NUM; ++d) {
            const uint32_t mask = runMask(n, d);
            if (mJointReserve[row] & mask) continue;
            mJointReserve[row] |= mask;
            unlock();
            return n << 24 | d << 12 | row;
        }
    }
    unlock();
    return JOINT_NONE;
}

void sScene::freeJointBlock(uint32_t handle) {
    if (handle == JOINT_NONE) return;
    const uint32_t row = handle & 0xFFF, first = (handle >> 12) & 0xFFF, n = handle >> 24;
    // A handle that no reservation could have given is ignored rather than trusted.
    if (row >= JOINT_ROW_NUM || n == 0 || first + n > JOINT_BLOCK_NUM) return;
    lock();
    mJointReserve[row] &= ~runMask(n, first);
    unlock();
}

uint8_t* sScene::mapJointBlock(uint32_t handle) {
    if (handle == JOINT_NONE || !mpJointMapped) return nullptr;
    const uint32_t row = handle & 0xFFF, first = (handle >> 12) & 0xFFF, n = handle >> 24;
    if (row >= JOINT_ROW_NUM || first >= JOINT_BLOCK_NUM || n == 0 || first + n > JOINT_BLOCK_NUM) return nullptr;
    lock();
    const uint32_t bit = 1u << first;
    uint8_t* address = nullptr;
    if (!(mJointWritten[row] & bit)) {
        mJointWritten[row] |= bit;
        address = mpJointMapped + size_t(row) * mJointPitch + size_t(first) * JOINT_BLOCK_BYTES;
    }
    unlock();
    return address;
}

void sScene::bindJointTexture(cDraw* context, uint32_t handle) {
    if (!context) return;
    const auto bindTexture = [&](uint32_t slot, nDraw::Texture* t, uint32_t tag) {
        // Textures carry no sampler bits of their own yet: the key is the slot's tag.
        setParamIfChanged(context, slot, reinterpret_cast<uintptr_t>(t), tag);
    };
    bindTexture(SLOT_JOINT_TEXTURE, mpJointTexture[JOINT_CURRENT], 0xE06EA000u);
    bindTexture(SLOT_JOINT_TEXTURE_PREV, mpJointTexture[JOINT_PREVIOUS], 0x7C770000u);

    const uint32_t row = handle & 0xFFF, first = (handle >> 12) & 0xFFF, n = handle >> 24;
    if (float* b = allocParamBlock(context, SLOT_JOINT_COORD, 4)) {
        // The fourth float keeps the parameter's default.
        b[0] = 1.0f / 256.0f;
        b[1] = float(first * 8) / 256.0f;
        b[2] = float(row) / 64.0f;
    }
    if (handle == JOINT_NONE || n > 10 || row >= JOINT_ROW_NUM || first + n > JOINT_BLOCK_NUM) return;
    const uint32_t k = (n * 24 + 15) / 16;
    const size_t offset = size_t(row) * mJointPitch + size_t(first) * JOINT_BLOCK_BYTES;
    const auto bindRun = [&](uint32_t slot, uint8_t* base) {
        if (base) setParamIfChanged(context, slot, reinterpret_cast<uintptr_t>(base + offset) | k, 0);
        else setParamDefault(context, slot, slot, context->mpParamDefault ? context->mpParamDefault[slot].mKey : 0);
    };
    if (mpJointMapped) {
        bindRun(SLOT_JOINT_RUN, mpJointMapped);
        bindRun(SLOT_JOINT_RUN2, mpJointMapped);
    }
    if (mpJointPrevMapped) bindRun(SLOT_JOINT_RUN_PREV, mpJointPrevMapped);
}

void sScene::clearJointWriteMask() {
    lock();
    std::memset(mJointWritten, 0, sizeof(mJointWritten));
    unlock();
}

void sScene::beginJointFrame() {
    if (mpJointMapped) return;
    nDraw::Texture* current = mpJointTexture[JOINT_CURRENT];
    nDraw::Texture* previous = mpJointTexture[JOINT_PREVIOUS];
    nDraw::Texture* spare = mpJointTexture[JOINT_SPARE];
    const sMain* main = sMain::getInstance();
    const sCamera* camera = sCamera::getInstance();
    const bool halted = (main && !main->isRunFrame()) || (camera && camera->mPause);
    if (halted) {
        // The picture stands still: the previous frame's matrices stay the previous ones.
        mpJointTexture[JOINT_CURRENT] = spare;
        mpJointTexture[JOINT_SPARE] = current;
    } else {
        mpJointTexture[JOINT_CURRENT] = spare;
        mpJointTexture[JOINT_PREVIOUS] = current;
        mpJointTexture[JOINT_SPARE] = previous;
    }
    uint32_t rows = 0;
    for (uint32_t row = 0; row < JOINT_ROW_NUM; ++row)
        if (mJointReserve[row]) rows = row + 1;
    if (rows == 0 || !mpJointTexture[JOINT_CURRENT]) {
        mpJointMapped = nullptr;
        mpJointPrevMapped = nullptr;
        mJointPitch = 0;
    } else {
        const uint32_t region[4] = {0, 0, JOINT_TEXTURE_WIDTH, rows};
        uint32_t pitch = 0, depthPitch = 0;
        mpJointMapped = static_cast<uint8_t*>(mpJointTexture[JOINT_CURRENT]->map(0, kMapWrite, region, &pitch, &depthPitch));
        mJointPitch = mpJointMapped ? pitch : 0;
    }
    clearJointWriteMask();
}

void sScene::endJointFrame() {
    if (!mpJointMapped) return;
    const sCamera* camera = sCamera::getInstance();
    const float blend = camera ? camera->mMatrixBlend : 0.0f;
    nDraw::Texture* previous = mpJointTexture[JOINT_PREVIOUS];
    if (blend > 0.0f && previous) {
        uint32_t pitch = 0, depthPitch = 0;
        const auto* from = static_cast<const uint8_t*>(previous->map(0, kMapRead, nullptr, &pitch, &depthPitch));
        if (from) {
            constexpr uint32_t kFloats = JOINT_TEXTURE_WIDTH * 4;
            for (uint32_t row = 0; row < JOINT_ROW_NUM; ++row) {
                if (!mJointReserve[row]) continue;
                const auto* p = reinterpret_cast<const float*>(from + size_t(row) * pitch);
                auto* c = reinterpret_cast<float*>(mpJointMapped + size_t(row) * mJointPitch);
                for (uint32_t i = 0; i < kFloats; ++i) c[i] = p[i] * blend + c[i] * (1.0f - blend);
            }
            previous->unmap(0);
        }
    }
    mpJointTexture[JOINT_CURRENT]->unmap(0);
    mpJointPrevMapped = mpJointMapped;
    mpJointMapped = nullptr;
    mJointPitch = 0;
}

// --- scene-wide parameters ----------------------------------------------------------------------

void sScene::applySceneParams(cDraw* context) {
    if (!context) return;
    if (float* b = allocParamBlock(context, SLOT_SCENE_TEST, 16)) {
        std::memcpy(b, &mTestParam, 16);
        b[4] = mTestDirection.x;
        b[5] = mTestDirection.y;
        b[6] = mTestDirection.z;
        b[7] = mTestType;
        std::memcpy(b + 8, &mTestColor, 16);
        std::memcpy(b + 12, &mDummyColor, 16);
    }
    if (sShader2* shaders = sShader2::getInstance()) shaders->writePickerConstants(context);
    nDraw::Texture* test = mpTestTexture ? mpTestTexture->getTexture() : nullptr;
    if (test) setParamIfChanged(context, SLOT_TEST_TEXTURE, reinterpret_cast<uintptr_t>(test), 0xA742C000u);
    else setParamIfChanged(context, SLOT_TEST_TEXTURE, 0, 0);
    if (auto* w = reinterpret_cast<uint32_t*>(allocParamBlock(context, SLOT_SCENE_WORD, 1))) w[0] = 0xFFFFFFFFu;
    setParamIfChanged(context, SLOT_ENV_CUBE, reinterpret_cast<uintptr_t>(mpEnvCubeTexture), 0xF1D7E000u);
    const sRender* render = sRender::getInstance();
    if (render && render->mSRGBEnable) setParamDefault(context, SLOT_SRGB_SWITCH, 1025, 0x45EF7401u);
    else setParamDefault(context, SLOT_SRGB_SWITCH, SLOT_SRGB_SWITCH, SLOT_SRGB_SWITCH);
}
