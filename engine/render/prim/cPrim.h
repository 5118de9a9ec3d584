#pragma once
// The primitive recorder of one draw context. Game code records an immediate
// primitive between `sPrimitive::pushTag` and `sPrimitive::popTag`:
//
//   cPrim* prim = sPrimitive::getInstance()->getCPrim(context, pass, priority << 8);
//   prim->setTextures(texture, nullptr, nullptr, nullptr);        // optional
//   auto* v = static_cast<nPrim::Vertex*>(prim->mpBuffer->lock(4 * 32));
//   if (!v) return;                                               // vertex pool exhausted
//   ... four vertices ...
//   prim->mpBuffer->commit();
//   prim->addPrim(nPrim::makeHeader(11, 1, prim->mTexSetId), 0, layer, v, 4, 6);
//
// A recorder is used only by the thread that records its draw context; the
// vertex pool and the texture-set table behind it are shared and locked by
// `sPrimitive`. Result codes: 0 success, 9 tag nesting full, 10 no open tag,
// 12 packet memory full (or a packet of more than 65,534 vertices).

#include "engine/core/ZrVector.h"
#include "engine/render/prim/cPrimObj.h"
#include "engine/render/prim/cPrimTexHandle.h"
#include "engine/render/prim/nPrim.h"

#include <cstdint>

class cDraw;
class cPrimBuffer;
class cPrimModel;
struct ZrSphere;

namespace nDraw {
class Material;
}
class cPrimTagList;

class cPrim : public cPrimObj {
    ZR_DTI_DECLARE(cPrim)

    /// Tags open at once in one recorder.
    static constexpr uint32_t TAG_NUM = 6;
    enum Result : uint32_t {
        RESULT_OK = 0,
        RESULT_TAG_FULL = 9,
        RESULT_NO_TAG = 10,
        RESULT_FULL = 12,
    };
    /// Refusals counted by kind (`getRefusedNum`).
    enum Refusal : uint32_t {
        REFUSED_TAG = 0,     ///< a tag opened on a full nesting
        REFUSED_PACKET = 1,  ///< a packet without a tag, without room or too large
        REFUSED_TEX_SET = 2, ///< a texture set the frame table had no entry left for
        REFUSED_KIND_NUM = 3,
    };
    /// An open tag: its value and the draw context the primitives inside it go to.
    struct Tag {
        uint8_t mValue = 0;
        uint32_t mReserved = 0;
        cDraw* mpContext = nullptr;
    };

    /// Creates the vertex buffer and the tag list (each may be null when its allocation
    /// fails), then `clear`.
    cPrim();
    ~cPrim() override;

    /// The tag list's "mTagSize" (the vertex buffer adds none).
    void createProperty(ZrPropertyList* list) override;

    /// Binds the recorder to `context` for the primitive about to be recorded: the context of
    /// the innermost open tag (none without an open tag), the view and its depth plane; the
    /// current model is forgotten.
    void reset(cDraw* context);
    /// Empties the vertex buffer, the parameter set, the texture-set table and key and the
    /// open tags. Returns 0.
    uint32_t clear();
    /// Opens a tag of `value`: 0, or 9 (nothing changes, counted) when six are open in the
    /// recorder or its list.
    [[nodiscard]] uint32_t pushTag(uint8_t value);
    /// Closes the innermost tag and gives its packet memory back: 0, or 10 when none is open.
    uint32_t popTag();
    /// Appends `count` packets to the innermost tag: 0, 10 without an open tag, 12 when they
    /// do not all fit or one is too large (nothing is added; counted).
    [[nodiscard]] uint32_t addPackets(const nPrim::Packet* packets, uint32_t count);

    /// The id of `key` in the recorder's block in the low word and its index in the high
    /// word; 0 when the block does not hold it.
    [[nodiscard]] uint64_t findState(const nPrim::TexSet& key) const;
    /// Appends `key` and returns its id; a full block first takes a new one. 0 (no textures,
    /// counted) when the frame table has no entry left.
    uint32_t addState(const nPrim::TexSet& key);
    /// The texture set {t0 as a resource, t1, t2, t3} (null: absent) becomes current; its id
    /// goes to `mTexSetId` and is returned.
    uint32_t setTextures(const void* t0, const void* t1, const void* t2, const void* t3);
    /// Copies a 16-word vertex work record, words 11 and 15 (its links) cleared.
    static void copyVertex(uint32_t out[16], const uint32_t in[16]);
    /// The eight parameter-block pointers of `blocks` become the current set.
    void copyBufferSet(const void* const blocks[nPrim::ParamSet::BLOCK_NUM]);

    /// The sort key of a primitive of `layer` from the recorder's pass and priority.
    [[nodiscard]] uint32_t makeKey(uint32_t layer) const {
        return nPrim::makeKey(mPass, layer, mPriority);
    }
    /// Word 4 of a packet with `feature`: for features that use parameter blocks, the copy of
    /// the current set (made in the context's command memory when the set changed), else 0.
    uint32_t getParamSetWord(uint32_t feature);
    /// Records one primitive whose `vertexNum` vertices the recorder's buffer handed out at
    /// `vertices`: its key from `layer`, its parameter set copy, and the packet. The result
    /// of `addPackets` (12 also for vertices outside the vertex pool).
    [[nodiscard]] uint32_t addPrim(uint32_t header, uint32_t feature, uint32_t layer, const void* vertices,
                                   uint32_t vertexNum, uint32_t indexNum);

    /// Stable descending merge sort of the innermost tag's sort entries in place, with
    /// `scratch` (as many entries) as work space.
    void sortTag(nPrim::SortEntry* scratch);
    /// The innermost tag's sort entries and packet count; null and 0 without one.
    [[nodiscard]] nPrim::SortEntry* getTagEntries() const;
    [[nodiscard]] uint32_t getTagPacketNum() const;
    /// The innermost tag's value and context; 0 and null without one.
    [[nodiscard]] uint8_t getTagValue() const { return mTagDepth ? mTags[mTagDepth - 1].mValue : 0; }
    [[nodiscard]] cDraw* getContext() const { return mTagDepth ? mTags[mTagDepth - 1].mpContext : nullptr; }
    [[nodiscard]] uint32_t getRefusedNum(Refusal kind) const { return kind < REFUSED_KIND_NUM ? mRefused[kind] : 0; }

    cPrimTagList* mpTagList = nullptr;
    cPrimBuffer* mpBuffer = nullptr;
    Tag mTags[TAG_NUM];
    uint32_t mTagDepth = 0;
    float mDepthPlane[4] = {};       ///< the negated third column of the view: view depth for `primDepthLayer`
    void* mpModel = nullptr;         ///< model the direct paths draw
    nPrim::TexSet mTexKey;           ///< the key `setTextures` built last
    uint32_t mPass = 0;              ///< 0-31, set by `sPrimitive::getCPrim`
    uint32_t mPriority = 0;          ///< the caller's key shifted right by 8
    int32_t mMaterialIndex = -1;     ///< the direct paths' cached material, -1 none
    uint32_t mTexSetId = 0;          ///< the current texture set, 0 none
    uint32_t mDirectValue = 0;
    int32_t mDirectLevel = 0;
    nPrim::ParamSet mParamSet;       ///< the current parameter blocks; callers set them
    uint32_t mParamSetCopy = 0;      ///< word 4 of the last copy of the set, 0 none
    uint8_t mbParamSetChanged = 0;   ///< set by callers that change a block pointer
    float mView[16] = {};            ///< the bound context's view matrix
    cPrimTexHandle mTexTable;        ///< this recorder's block of the frame's texture-set table
    uint32_t mLightExtra[3] = {};    ///< enable, value 1, value 2
    uint32_t mNo = 0;                ///< the recorder's (and its draw context's) number

    // --- direct drawing of model parts (prim/cPrimModelParts.cpp) ---------------------------
    // A part of a loaded model (`mpModel`, a `cPrimModel`) drawn straight into the bound draw
    // context with its own world matrix, colour and lighting, outside packets and sorting.
    // Depth-only branches (branch kind bit 3 or 9) draw depth alone.
    //
    //   prim->bindModelState(context, &model, sphere, 1, 256, extra);
    //   prim->drawModelPrim(context, 0, world, colour, 256, header, nullptr, 1.0f, nullptr);

    /// The camera of an effect element: eye, up and target (four floats each), near, far
    /// and the vertical field of view in degrees.
    struct ViewCamera {
        float mEye[4] = {};
        float mUp[4] = {0, 1, 0, 0};
        float mTarget[4] = {0, 0, -1, 0};
        float mNear = 0.1f;
        float mFar = 1000.0f;
        float mFovY = 45.0f;
    };
    /// Texture-animation values a part record carries: 0 to 3 pairs.
    struct PartRecord {
        uint32_t mAnimNum = 0;
        float mAnim[3][2] = {};
    };
    /// Parameter slots the direct paths bind.
    static constexpr uint32_t SLOT_MODEL_TEXTURE = 879;
    static constexpr uint32_t SLOT_LIGHT_EXTRA = 665;
    static constexpr uint32_t SLOT_LEVEL = 666;
    static constexpr int32_t LEVEL_MAX = 0x7FFF0000;

    /// Builds the element's look-at and perspective (aspect 1) matrices, saves the context's
    /// view, projection and viewport, stores `value`; lights the model outside depth-only
    /// branches. The direct-path level becomes 0.
    void beginView(cDraw* context, cPrimModel* model, const ZrSphere& sphere, uint32_t groupMask,
                   const ViewCamera& camera, uint32_t value);
    /// Brings back the camera and viewport `beginView` saved.
    void endView(cDraw* context);
    /// The model state of the parts that follow: lighting (with `extra`: enable, two values)
    /// outside depth-only branches, and the level (clamped to +-0x7FFF0000).
    void bindModelState(cDraw* context, cPrimModel* model, const ZrSphere& sphere, uint32_t groupMask, int32_t level,
                        const uint32_t extra[3]);
    /// The scene's approximate and direct lights for `sphere`; `model` becomes current.
    void applyDirectLighting(cDraw* context, cPrimModel* model, const ZrSphere& sphere, uint32_t groupMask);
    /// Draws part `part` of the current model: depth alone in depth-only branches, else fully
    /// shaded with colour `color` (R, G, B, A), `header` (header word, feature word),
    /// `override` (null none) and `record` (null: no texture animation). Returns 0.
    uint32_t drawModelPrim(cDraw* context, uint32_t part, const ZrMatrix44& world, const uint8_t color[4],
                           int32_t level, const uint32_t header[2], const void* override, float scale,
                           const PartRecord* record);
    /// The depth-only draw of a part; true when a draw was recorded.
    bool drawModelDepth(cDraw* context, uint32_t part, const ZrMatrix44& world);
    /// The shaded draw of a part; true when a draw was recorded.
    bool drawModelShaded(cDraw* context, uint32_t part, const ZrMatrix44& world, const uint8_t color[4],
                         int32_t level, const uint32_t header[2], const void* override, float scale,
                         const PartRecord* record);

    /// One part an effect element draws: the part, its world matrix, colour and intensity
    /// (x / 256), its layer (`LAYER_COMPUTED`: from the view depth), whether depth and
    /// stencil are cleared first, and its texture-animation pairs (null none).
    static constexpr int32_t LAYER_COMPUTED = 32767;
    struct EffectPart {
        uint32_t mPart = 0;
        ZrMatrix44 mWorld;
        uint8_t mColor[4] = {255, 255, 255, 255};
        int32_t mIntensity = 256;
        int32_t mLayer = LAYER_COMPUTED;
        bool mbClear = false;
        const PartRecord* mpRecord = nullptr;
    };
    /// Draws `part` with the element's own camera over `rect` (left, top, right, bottom),
    /// the direct-path value as its lighting-extra selection.
    void drawEffectView(cDraw* context, const int32_t rect[4], const EffectPart& part);
    /// The 2-D effects' part draw: world block, colour block, texture-animation pairs, the
    /// part's stream, a layer key, the optional depth and stencil clear, parameter 2013 from
    /// 2014-2017 for a lighting-extra value of 1-4, then the indexed draw. True when drawn.
    bool drawEffectPart(cDraw* context, const EffectPart& part, uint32_t lightExtra);

    ZrMatrix44 mLookAt;
    ZrMatrix44 mPerspective;
    ZrMatrix44 mSavedView;
    ZrMatrix44 mSavedProj;
    int32_t mSavedViewport[4] = {};

private:
    /// `model` becomes the current model: its texture the context's model texture, the
    /// cached material forgotten. Nothing when it is current already.
    void setCurrentModel(cDraw* context, cPrimModel* model);
    /// The part's material, world block, input, topology and stream; the material, or null
    /// when the part is skipped or has nothing to draw.
    nDraw::Material* beginModelPart(cDraw* context, uint32_t part, const ZrMatrix44& world, void* out);
    /// Prepares the shader, records the part's indexed draw and closes the material.
    bool recordModelPart(cDraw* context, nDraw::Material* material, const void* part);

private:
    /// Counts a refusal of `kind` and prints the first one.
    void refuse(Refusal kind, uint32_t n = 1);

    uint32_t mRefused[REFUSED_KIND_NUM] = {};
};
