#pragma once
// The drawable model unit: shows one model resource (`rModel`) at the unit's
// frame. It binds the model and owns private clones of its materials, keeps
// the display bit of each part number 0..511, the lighting, level-of-detail,
// culling and sorting settings the draw path reads, and a world bounding
// sphere and oriented box that follow the world matrix. Its units are members
// of the unit system's "SystemBaseModel" group (kind bit 0x20).
//
// Per frame: `move` (view mask, local and world matrix, world bounds), then
// `moveFinal` (material updates), then the draws of each view.
//
// Draw-command cache. An opaque model records the draws of all its primitives
// once into a command cache and replays it in later frames (uModelDraw.cpp).
// Sixteen entries, keyed by target set, pass kind, view, level of detail and
// material animation, are claimed with interlocked operations (0xbeaf free,
// 0xee29 owned), because views draw on several job threads. Once a frame the
// unit system runs `updateCommandCache` as a job per model (a recycling budget
// of 16 claims; the cache emptied when the shown parts changed) and
// `flushCommandCache` when its cache switch goes off. It reaches these
// operations before this module in the order of building: they are inline,
// and it finds the class by its record's name.
//
// Threads: settings are written on the game thread; the draw threads share
// only the frame stamp and the cache entries' words, all interlocked.

#include "engine/app/uCoord.h"
#include "engine/render/draw/nDrawCommandCache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

class rModel;
class rMaterial;

namespace nDraw {
class Material;
class VertexBuffer;
}

class uBaseModel : public uCoord {
    ZR_DTI_DECLARE(uBaseModel)

    static constexpr uint32_t COMMAND_CACHE_NUM = 16;
    static constexpr uint32_t KIND_MODEL = 0x20;
    static constexpr uint32_t PARTS_NUM = 512;
    static constexpr uint32_t PARTS_WORD_NUM = PARTS_NUM / 32;
    static constexpr uint32_t MATERIAL_INLINE_NUM = 4;
    static constexpr int32_t PRIORITY_BIAS_MAX = 0x7fff0000;

    /// Render attribute word bits kept by `updateWorldMatrix`.
    static constexpr uint32_t RENDER_ROTATION_SCALE = 0x3u
                                                      << 6; ///< the world matrix rotates or scales
    static constexpr uint32_t RENDER_TRANSLATION = 0x1u << 8; ///< the world matrix translates
    /// Model state bits.
    static constexpr uint32_t MODEL_STATE_VIEW_DRAWN = 0x1;
    static constexpr uint32_t MODEL_STATE_KEEP_JOINT_BLOCK = 0x2;
    /// Light attribute word bits set by `resetAllMaterial`.
    static constexpr uint32_t LIGHT_NOISE_SHADER = 0x1u << 9;
    static constexpr uint32_t LIGHT_OBJECT_SPACE_SHADER = 0x1u << 10;
    /// The material entry whose shader `resetAllMaterial` looks at, and the shaders it marks.
    static constexpr uint32_t SHADER_ENTRY_ID = 0x5e6c5642;
    static constexpr uint32_t SHADER_NOISE_A = 0x3f76564c;
    static constexpr uint32_t SHADER_NOISE_B = 0xe1ee164d;
    static constexpr uint32_t SHADER_OBJECT_SPACE = 0xb872264f;

    uBaseModel();
    // Every virtual operation is defined here, so that the class has no key function: code
    // before this module (the unit system) that only casts to the class then finds its type
    // information without linking the module.
    ~uBaseModel() override { destroyModel(); }

    uint64_t getUnitKind() override { return KIND_MODEL; }
    /// uCoord's properties, then the groups "ModelData", "Parts", "Lighting", "Shadow",
    /// "AmbientMask", "Render", "Debug" and "Material" and the loose settings.
    void createProperty(ZrPropertyList* list) override { createModelProperty(list); }
    /// View mask, local matrix, world matrix (and with it the world bounds).
    void move() override { moveModel(); }
    /// The materials' per-frame update.
    void moveFinal() override { updateMaterials(); }
    /// False without a model; else the world bounding sphere (centre, radius) and true.
    bool getBoundingSphere(ZrVector4* sphere) override { return getModelSphere(sphere); }
    /// The model's file name (the path behind its last backslash), or the class name.
    const char* getTypeName() override { return getModelTypeName(); }
    /// uCoord's world matrix, then the rotation/scale and translation bits and the bounds.
    void updateWorldMatrix() override { updateModelWorldMatrix(); }

    /// Binds `model` (null: none): a counted reference, one material clone per material,
    /// the parts byte count, the level-of-detail distances and the light group.
    virtual void setModel(rModel* model) { bindModel(model); }
    [[nodiscard]] rModel* getModel() const { return mpModel; }
    /// Material data whose materials replace the model's own by name (counted; null none).
    void setMaterialData(rMaterial* data);
    /// Rebuilds every material slot: clones from the material data by record name, or of
    /// the model's own materials.
    void resetAllMaterial();
    /// Material `index`, or null past the count.
    [[nodiscard]] nDraw::Material* getMaterial(uint32_t index) const;
    /// Stores `material` (a reference is taken) in slot `index`, releasing the old one.
    void setMaterial(nDraw::Material* material, uint32_t index);
    [[nodiscard]] uint32_t getMaterialNum() const { return mMaterialNum; }
    /// Releases every material and the array; count 0.
    void releaseMaterials();
    /// The world sphere and oriented box from the model's bounds and the world matrix.
    void updateWorldBounds();
    /// Keeps `mViewDraw` to the views drawn last frame that are still enabled and in use.
    void updateViewMask();
    /// Each material's per-frame update; any animated one sets `mbMaterialAnimated`.
    void updateMaterials();

    /// The class's record found by name, for code that comes before this module in the order
    /// of building; null when the program has no model module.
    static const ZrDTI* findRecord() {
        static const ZrDTI* const sRecord = ZrDTI::findByName("uBaseModel");
        return sRecord;
    }

    /// Releases every entry's cache and empties the entries (keys 0, never used, free).
    void clearCache() {
        for (CacheEntry& e : mCommandCache) {
            if (e.mpCache)
                e.mpCache->release();
            e = CacheEntry();
        }
    }
    void flushCommandCache() { clearCache(); }
    /// The per-frame maintenance (nothing with `mCacheMode` 0): a budget of 16 recycling
    /// claims; when the first parts-byte-count bytes of the shown parts differ from the
    /// snapshot, a new snapshot and an empty cache, else the entries sorted by last use,
    /// ascending. Run as a job, one per model, before any view draws.
    void maintainCache() {
        if (mCacheMode == 0)
            return;
        mCacheFreeCount = static_cast<int32_t>(COMMAND_CACHE_NUM);
        const size_t n = std::min<size_t>(mPartsByteNum, sizeof(mPartsSnapshot));
        if (std::memcmp(mPartsDisp, mPartsSnapshot, n) != 0) {
            std::memcpy(mPartsSnapshot, mPartsDisp, sizeof(mPartsSnapshot));
            clearCache();
            return;
        }
        std::stable_sort(std::begin(mCommandCache), std::end(mCommandCache),
                         [](const CacheEntry& a, const CacheEntry& b) { return a.mLastUse < b.mLastUse; });
    }
    void updateCommandCache() { maintainCache(); }
    /// 0 disables the command cache; a different value empties it.
    void setCacheMode(uint32_t mode) {
        if (mode != mCacheMode)
            clearCache();
        mCacheMode = mode;
    }

    /// Display bit of part `part` (numbers past 511 read as off and are not stored).
    [[nodiscard]] bool getPartsDisp(uint32_t part) const {
        return part < PARTS_NUM && (mPartsDisp[part >> 5] >> (part & 31)) & 1u;
    }
    void setPartsDisp(uint32_t part, bool on) {
        if (part >= PARTS_NUM)
            return;
        if (on)
            mPartsDisp[part >> 5] |= 1u << (part & 31);
        else
            mPartsDisp[part >> 5] &= ~(1u << (part & 31));
    }
    void setPartsDispAll(bool on) {
        for (uint32_t& w : mPartsDisp)
            w = on ? 0xFFFFFFFFu : 0u;
    }
    [[nodiscard]] uint32_t getPartsByteNum() const { return mPartsByteNum; }

    [[nodiscard]] int32_t getPriorityBias() const { return mPriorityBias; }
    /// Clamped to at most 0x7fff0000.
    void setPriorityBias(int32_t bias) {
        mPriorityBias = bias > PRIORITY_BIAS_MAX ? PRIORITY_BIAS_MAX : bias;
    }

    // Light attribute word.
    [[nodiscard]] uint32_t getLightAttr() const { return mLightAttrWord & 0xF; }
    void setLightAttr(uint32_t v) { mLightAttrWord = (mLightAttrWord & ~0xFu) | (v & 0xF); }
    [[nodiscard]] uint32_t getMaxNumGroup0MultiShadowReceive() const {
        return (mLightAttrWord >> 5) & 3;
    }
    void setMaxNumGroup0MultiShadowReceive(uint32_t v) {
        mLightAttrWord = (mLightAttrWord & ~(3u << 5)) | ((v & 3) << 5);
    }
    [[nodiscard]] uint32_t getMaxNumGroup1MultiShadowReceive() const {
        return (mLightAttrWord >> 7) & 3;
    }
    void setMaxNumGroup1MultiShadowReceive(uint32_t v) {
        mLightAttrWord = (mLightAttrWord & ~(3u << 7)) | ((v & 3) << 7);
    }
    /// Bit 4 as stored (the renderer's multi-shadow switches that also gate it are not built).
    [[nodiscard]] bool getMultiShadowReceive() const { return (mLightAttrWord & 0x10u) != 0; }
    void setMultiShadowReceive(bool on) {
        mLightAttrWord = (mLightAttrWord & ~0x10u) | (on ? 0x10u : 0u);
    }
    [[nodiscard]] bool getFlatTransparency() const { return (mLightAttrWord >> 31) != 0; }
    void setFlatTransparency(bool on) {
        mLightAttrWord = (mLightAttrWord & 0x7FFFFFFFu) | (on ? 0x80000000u : 0u);
    }

    // Render attribute word: signed fields read back sign-extended.
    [[nodiscard]] int32_t getVFCullLevel() const { return signedField(0, 6); }
    void setVFCullLevel(int32_t v) { setField(0, 6, static_cast<uint32_t>(v)); }
    [[nodiscard]] int32_t getLODType() const { return signedField(9, 4); }
    void setLODType(int32_t v) { setField(9, 4, static_cast<uint32_t>(v)); }
    [[nodiscard]] int32_t getDebugFlags() const { return signedField(13, 8); }
    void setDebugFlags(int32_t v) { setField(13, 8, static_cast<uint32_t>(v)); }
    [[nodiscard]] int32_t getShaderQuality() const { return signedField(21, 4); }
    void setShaderQuality(int32_t v) { setField(21, 4, static_cast<uint32_t>(v)); }
    /// The most lights that light the model (0 to 15; bits 25-28 of the render attribute word).
    [[nodiscard]] uint32_t getMaxLightNum() const { return (mRenderAttr >> 25) & 0xF; }
    void setMaxLightNum(uint32_t n) { setField(25, 4, n); }
    [[nodiscard]] bool getShaderAttributes() const { return (mRenderAttr >> 29) & 1u; }
    void setShaderAttributes(bool on) { setField(29, 1, on); }
    [[nodiscard]] bool getDissolveEnable() const { return (mRenderAttr >> 30) & 1u; }
    void setDissolveEnable(bool on) { setField(30, 1, on); }
    [[nodiscard]] bool getFixPosition() const { return (mRenderAttr >> 31) & 1u; }
    void setFixPosition(bool on) { setField(31, 1, on); }

    bool mbLegacySortPriority = false;
    int32_t mUseLegacyColorLimit = -1;
    uint32_t mZbufferResolveMaterialBit = 0;
    bool mZbufferResolvePrioritySet = false;
    int32_t FrzDistortion = 0;
    uint32_t mIgnoreShadowBit = 0;
    bool mIgnoreMotionBlur = false;
    rModel* mpModel = nullptr;               ///< counted reference
    rMaterial* mpMaterialData = nullptr;     ///< counted reference
    nDraw::Material** mpMaterials = nullptr; ///< `mMaterialInline` or an owned array
    uint32_t mMaterialNum = 0;
    uint32_t mLightGroup = 1;
    uint32_t mLightAttrWord = (1u << 5) | (1u << 7);
    uint32_t mRenderAttr = 3u | (0xFu << 9) | (0xFu << 21) | (8u << 25);
    uint32_t mDrawPriority = 3;
    uint32_t mPartsDisp[PARTS_WORD_NUM];
    int32_t mZPrepassDist = 2000;
    int32_t mPriorityBias = 0;
    float mTransparency = 1.0f;
    float mLODLowDist = 1000.0f;
    float mLODMidDist = 3000.0f;
    uint32_t mFrameStamp = 0;
    uint16_t mViewDraw = 0;
    uint16_t mViewDrawnMask = 0;
    uint32_t mModelState = 0;
    nDraw::Material* mMaterialInline[MATERIAL_INLINE_NUM] = {};
    ZrVector4 mWorldSphere{0, 0, 0, 100.0f}; ///< centre and radius
    ZrMatrix44 mWorldOBB;                    ///< rows 0-2 the axes, row 3 the centre
    ZrVector3 mWorldOBBExtent;               ///< half extents of the model box
    ZrVector3 mWorldMin;
    ZrVector3 mWorldMax;
    ZrVector4 mLightReceiveSphere{0, 0, 0, 100.0f}; ///< radius: `LightReciver`
    ZrVector4 mAmbientMask{1, 0, 0, 0};
    uint32_t mCacheMode = 1;
    uint8_t mPartsSnapshot[64] = {};
    uint32_t mPartsByteNum = 0;
    int32_t mCacheFreeCount = 0;
    bool mbMaterialAnimated = false;

    /// Lock words of a cache entry.
    static constexpr uint32_t CACHE_FREE = 0xbeaf;
    static constexpr uint32_t CACHE_OWNED = 0xee29;
    /// One entry of the draw-command cache.
    struct CacheEntry {
        nDraw::CommandCache* mpCache = nullptr; ///< recorded draws (counted), null empty
        uintptr_t mKeyA = 0;                    ///< the target set they were recorded for
        uint32_t mKeyB = 0;                     ///< parity, kind, view and level bits
        uint32_t mLock = CACHE_FREE;
        int32_t mLastUse = -1;                  ///< render frame of the last claim or replay
        /// Kind 0: the recording held commands the cache leaves out, so every replay is
        /// followed by a direct walk of the primitives.
        uint8_t mbSecondPass = 0;
    };
    CacheEntry mCommandCache[COMMAND_CACHE_NUM];

protected:
    void createModelProperty(ZrPropertyList* list);
    void destroyModel();
    void moveModel();
    bool getModelSphere(ZrVector4* sphere);
    const char* getModelTypeName();
    void updateModelWorldMatrix();
    void bindModel(rModel* model);

private:
    int32_t signedField(int shift, int bits) const {
        return static_cast<int32_t>(mRenderAttr << (32 - shift - bits)) >> (32 - bits);
    }
    void setField(int shift, int bits, uint32_t v) {
        const uint32_t mask = (bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1)) << shift;
        mRenderAttr = (mRenderAttr & ~mask) | ((v << shift) & mask);
    }

    std::unique_ptr<nDraw::Material*[]> mMaterialArray;

public:
    // --- drawing (uModelDraw.cpp, nModelShaderState.h) -----------------------------------
    // A view's draw: the whole-model visibility test, the shader state, then one indexed
    // draw per visible primitive. Every step writes only the calling thread's draw context,
    // apart from the frame stamp that lets one view a frame refresh the materials.

    /// Frustum result: outside; 63 = wholly inside every plane.
    static constexpr int32_t CULL_OUT = -1;
    static constexpr int32_t CULL_IN = 63;
    /// The draw of one view (`draw` may be null: nothing).
    void draw(cDraw* draw) override {
        if (draw)
            drawModel(*draw);
    }
    /// Materials once per render frame, then the per-draw shader state.
    virtual void prepareDraw(cDraw& draw) { prepareModelDraw(draw); }
    /// Per-primitive hooks: 0 skip, 1 draw, 2 draw and bind its material again.
    virtual uint32_t filterPrimitive(cDraw& draw, uint32_t primitive) {
        (void)draw;
        (void)primitive;
        return 1;
    }
    virtual void beforePrimitive(cDraw& draw, uint32_t primitive) {
        (void)draw;
        (void)primitive;
    }
    virtual void onMaterialBound(cDraw& draw, nDraw::Material* material, uint32_t primitive) {
        (void)draw;
        (void)material;
        (void)primitive;
    }
    /// Records the candidate primitives that pass culling against `planeMask`.
    virtual void drawParts(cDraw& draw, rModel* model, nDraw::Material** materials, const ZrVector4& lodPos,
                           int32_t planeMask, int32_t shadow) {
        drawModelParts(draw, model, materials, lodPos, planeMask, shadow);
    }
    /// Bit n of `bits` for the n-th candidate: set when it survives culling.
    virtual void updatePartVisibility(cDraw& draw, uint8_t* bits, rModel* model, int32_t planeMask,
                                      uint32_t lodMask) {
        updateModelPartVisibility(draw, bits, model, planeMask, lodMask);
    }

    /// Frustum and occluder result of the whole model (63 for cull level 0).
    [[nodiscard]] int32_t checkVisible(cDraw& draw) const;
    /// Frustum and occluder result of one primitive within `planeMask`.
    [[nodiscard]] int32_t cullPrimitive(cDraw& draw, const rModel& model, const void* primitive,
                                        int32_t planeMask) const;
    /// The world sphere's centre (w 0), or what the topmost parent reports of its sphere.
    void getLodPosition(ZrVector4* out);
    /// The level-of-detail mask (1 high, 2 middle, 4 low) at `lodPos` for this view.
    [[nodiscard]] uint32_t getLodMask(const cDraw& draw, const ZrVector4& lodPos) const;
    /// Whether a primitive is a candidate: part shown, drawable, of the level, of the pass.
    [[nodiscard]] bool isCandidate(const cDraw& draw, const void* primitive, uint32_t lodMask) const;
    /// Shadow-cast, shadow-view, receive and ambient-mask state; the shadow view's result
    /// (negative: none).
    int32_t applyShadowState(cDraw& draw);
    /// Receive technique, shadow direction, technique, topology and vertex variant of one
    /// primitive.
    void applyPrimitiveState(cDraw& draw, const void* primitive);
    /// The average first or second direction of the scene's drawn shadows this model takes.
    [[nodiscard]] ZrVector4 getShadowDirection() const;
    /// Binds the model's vertex range of `primitive`, its index buffer and the second
    /// stream (null none); stamps the buffers for the frame.
    static void bindPrimitiveStream(cDraw& draw, const rModel& model, const void* primitive,
                                    nDraw::VertexBuffer* second, uint32_t secondOffset);
    /// Prepares the shader and records the primitive's indexed draw at sort key `key`;
    /// false when the shader could not be prepared or the context refused the draw.
    static bool recordPrimitive(cDraw& draw, const void* primitive, uint32_t key);

    /// The cache kind of the context's pass (0-4), or `CACHE_NONE` (`mCacheMode` 0 or none
    /// of the cached passes).
    static constexpr uint32_t CACHE_NONE = 16;
    [[nodiscard]] uint32_t getCacheKind(const cDraw& draw) const;
    /// Replays (recording first when needed) the cache entry of this draw's keys; false when
    /// the caller must walk the primitives itself (no entry left, nothing recorded, a
    /// failed replay).
    bool drawCached(uint32_t kind, cDraw& draw, rModel* model, nDraw::Material** materials, const ZrVector4& lodPos,
                    int32_t planeMask, int32_t shadow);
    /// The base sort key of the model's draws, `mDrawPriority` << 24 | `depth` (depth clamped
    /// to 24 bits); 0 while the context records a command cache: the cached draws keep their
    /// own part of the key and take the model's key of the frame they are replayed in.
    [[nodiscard]] uint32_t getBaseKey(const cDraw& draw, double depth) const;

protected:
    void drawModel(cDraw& draw);
    void prepareModelDraw(cDraw& draw);
    void drawModelParts(cDraw& draw, rModel* model, nDraw::Material** materials, const ZrVector4& lodPos,
                        int32_t planeMask, int32_t shadow);
    void updateModelPartVisibility(cDraw& draw, uint8_t* bits, rModel* model, int32_t planeMask, uint32_t lodMask);
    /// The material a primitive walk has bound: the material, its number and whether its
    /// draws are on (its `begin` answered a pass).
    struct MaterialBinding {
        nDraw::Material* mpBound = nullptr;
        uint32_t mNo = UINT32_MAX;
        bool mbOn = false;
    };
    /// Ends the bound material and binds material `no` of `materials` for primitive
    /// `primitive` when the number differs (or `again`); calls `onMaterialBound` unless
    /// `hooks` is false. True when it bound.
    bool bindPartMaterial(cDraw& draw, nDraw::Material** materials, uint32_t no, uint32_t primitive, bool again,
                          MaterialBinding& binding, bool hooks = true);
    /// Ends `material`'s draws (pass 0).
    static void endMaterial(cDraw& draw, nDraw::Material* material);
    /// The depth resolve of pass 17 before a primitive at `key` (keyed one step lower), for
    /// materials whose id bit is in `mZbufferResolveMaterialBit`; `zWrite` its depth-write state.
    void drawDepthResolve(cDraw& draw, const void* primitive, uint32_t key, bool zWrite);
};
