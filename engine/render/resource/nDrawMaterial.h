#pragma once
// A material: everything a draw needs besides its geometry. The shader
// technique, the blend, rasterizer and depth-stencil states with a blend factor
// and a stencil reference, a table of shader parameters (constant-buffer data,
// samplers, textures, shader functions), up to four playing animation clips
// that change those parameters over time, and the draw flags that go into the
// draw context's state. Drawing a primitive calls `begin`, which selects the
// pass, binds the technique and the states and writes every parameter into the
// draw context's parameter table.
//
//   nDraw::Material* m = new nDraw::Material();
//   m->setParameters(entries, n, data, dataSize, true);
//   m->setAnimation(animation);
//   ...every frame: m->update(1.0f); if (m->begin(draw, pass)) { ...draw... }
//   m->release();
//
// Parameters are named by shader object ids: bits 0-11 the object's index (the
// draw context's slot), bits 12-31 part of its name's hash. Entries keep the
// order they were given in; an index per kind (functions, constant buffers,
// samplers, textures) holds their positions sorted by object index.
//
// Threads: the owner's thread (the game thread, or the job thread updating its
// model); the rendering thread reads only what the draw code copied or stamped.

#include "engine/render/resource/nDrawResource.h"

#include <cstdint>
#include <vector>

class cDraw;

namespace nDraw {

class Animation;
class BlendState;
class CBufferSystem;
class DepthStencilState;
class RasterizerState;
class Texture;

class Material : public Resource {
    ZR_DTI_DECLARE(Material)

    // Fixed parameter ids.
    static constexpr uint32_t ID_MAIN_CBUFFER = 0x7B2C2169;
    static constexpr uint32_t ID_COLOR_CBUFFER = 0x6C80120A;
    static constexpr uint32_t ID_BASE_TEXTURE = 0xCD06F365;
    static constexpr uint32_t ID_DEFAULT_BLEND = 0x4D2C8180;
    /// The draw flags of a new material: default pass 12, clip mode 4, one clip enable,
    /// bit 25, bits 28 and 31.
    static constexpr uint32_t DRAW_FLAGS_DEFAULT = 0xB2002800;
    /// The counts word of a new material: shadow features in pass 17 allowed.
    static constexpr uint32_t COUNTS_DEFAULT = 0x40000000;
    /// Parameters a material holds at most (the 9-bit count field).
    static constexpr uint32_t PARAMETER_MAX = 511;
    static constexpr uint32_t SLOT_NUM = 4;
    /// The technique group word the normal binder sets.
    static constexpr uint32_t TECHNIQUE_GROUP = 0x10FDCB5C;

    enum Kind : uint32_t {
        KIND_FUNCTION = 0,
        KIND_CBUFFER = 1,
        KIND_SAMPLER = 2,
        KIND_TEXTURE = 3,
        KIND_GENERATED = 4,
    };

    /// One parameter: `mWord` bits 0-3 the kind, bits 20-31 the object index (other bits as
    /// the creator wrote them); `mValue` the bound value (kind 1 the 16-byte aligned constant
    /// data, low 4 bits free for flags; kinds 0 and 2 a shader-system object; kind 3 a
    /// texture); `mKey` the slot's data word.
    ///
    /// Given to `setParameters`, a kind-1 entry's `mValue` is instead the byte offset of its
    /// data in the data block handed over with it, or `NO_DATA`.
    struct Parameter {
        uint32_t mWord = 0;
        uintptr_t mValue = 0;
        uint32_t mKey = 0;

        [[nodiscard]] uint32_t getKind() const { return mWord & 0xF; }
        [[nodiscard]] uint32_t getIndex() const { return mWord >> 20; }
    };
    static constexpr uintptr_t NO_DATA = ~uintptr_t(0);

    /// A playing clip: index into the animation (-1 none), a free word, time in frames.
    struct AnimationSlot {
        int16_t mClip = -1;
        uint16_t mWord = 0;
        float mTime = 0;
    };

    Material() : Material(0) {}
    /// The defaults with technique `technique` (0 in the base class).
    explicit Material(uint32_t technique);
    /// Clears the parameters, releases the animation and the constant-buffer system.
    ~Material() override;

    /// The resource group, then "Common": "BaseColor", "UVOffset", "UVScale", "StencilRef",
    /// "ID", "mAnimationSpeed".
    void createProperty(ZrPropertyList* list) override;

    /// A new material of the same class with the same flags, states, blend factor, ID,
    /// option bits, parameters (references taken again) and animation; null when the
    /// class's heap is exhausted.
    virtual Material* clone() const;
    /// Evaluates the playing clips and advances their time by `delta` frames.
    virtual void update(float delta);
    /// The material that stands in for a record no material resource answers: one object
    /// for the whole program, never deleted (its count never reaches 0 from balanced use).
    [[nodiscard]] static Material* getDefault();
    /// The shader id of entry `entryId`: the object bound to function parameter `entryId`
    /// (hash bits 12-31, shader-table index bits 0-11); 0 when it has none.
    [[nodiscard]] virtual uint32_t getShaderId(uint32_t entryId) const { return getFunction(entryId); }
    /// Whether the material has an animation with at least one clip.
    [[nodiscard]] virtual bool isAnimated() const;
    virtual void setBaseColor(const float color[4]);
    /// Words 0-3 of the colour buffer; (1, 1, 1, 1) without it.
    [[nodiscard]] virtual const float* getBaseColor() const;
    virtual bool setBaseTexture(Texture* texture) { return setTexture(ID_BASE_TEXTURE, texture); }
    [[nodiscard]] virtual Texture* getBaseTexture() const;
    /// Selects the pass and binds the material: the number of passes of the draws that
    /// follow (0 not drawn, 1 one pass, n: n - 1 extra passes through `beginExtra`).
    virtual uint32_t begin(cDraw& draw, uint32_t pass);
    /// Prepares extra pass `index`; whether it is recorded (never in the base class).
    virtual bool beginExtra(cDraw& draw, uint32_t index);
    /// Closes extra pass `index` after its draws (nothing in the base class).
    virtual void endDraw(cDraw& draw, uint32_t index);
    /// Called when the parameter table has been replaced (nothing in the base class).
    virtual void onParametersChanged() {}
    /// Kind 2: replaces the sampler object of parameter `id`; false when absent.
    virtual bool setSampler(uint32_t id, uint32_t samplerId);
    /// Writes into constant buffer `id` at the key's word offset: one word, one float,
    /// 1-4 words by the key's count (a block of four for count field 3), or the key's rows
    /// (4 words apart) of the key's word count each. Nothing without the buffer or data.
    virtual void setConstantWord(uint32_t id, uint32_t key, uint32_t value);
    virtual void setConstantFloat(uint32_t id, uint32_t key, float value);
    virtual void setConstantVector(uint32_t id, uint32_t key, const float* value);
    virtual void setConstantRows(uint32_t id, uint32_t key, const float* rows);
    /// Kind 3: replaces the texture of parameter `id` (null allowed); false when absent.
    virtual bool setTexture(uint32_t id, Texture* texture);

    // --- parameters ----------------------------------------------------------------------

    /// Replaces the table with `n` entries and a copy of `dataSize` bytes of constant data
    /// that kind-1 entries name by offset (see `Parameter`). Entries beyond `PARAMETER_MAX`,
    /// and kind-1 offsets whose buffer does not lie in the data, are refused, counted and
    /// logged. Kinds 2 and 3 take references. With `buildIndex` the per-kind index is made.
    void setParameters(const Parameter* entries, uint32_t n, const void* data, uint32_t dataSize, bool buildIndex);
    /// Releases the objects of kinds 2 and 3 (stamped first when drawn this frame) and
    /// empties the table and the index.
    void clearParameters();
    [[nodiscard]] Parameter* findParameter(uint32_t kind, uint32_t id);
    [[nodiscard]] const Parameter* findParameter(uint32_t kind, uint32_t id) const;
    /// The 16-byte aligned data of kind-1 parameter `id`, or null.
    [[nodiscard]] uint32_t* getCBuffer(uint32_t id) const;
    /// The object id bound to kind-0 parameter `id` (data word bits 12-31 with the object's
    /// index), 0 when absent.
    [[nodiscard]] uint32_t getFunction(uint32_t id) const;
    /// Kind 0: binds the shader system's object of `objectId`; false when absent.
    bool setFunction(uint32_t id, uint32_t objectId);
    /// The non-null textures of kind 3 in index order, at most `capacity`; their number.
    uint32_t getTextures(Texture** out, uint32_t capacity) const;
    [[nodiscard]] uint32_t getParameterNum() const { return mCounts & 0x1FF; }
    [[nodiscard]] const Parameter* getParameters() const { return mParams.data(); }
    [[nodiscard]] uint32_t getIndexNum(uint32_t kind) const { return kind < 4 ? mIndexNum[kind] : 0; }
    /// Entries refused by `setParameters` since construction.
    [[nodiscard]] uint32_t getRefusedNum() const { return mRefusedNum; }

    // --- constants ---------------------------------------------------------------------

    /// Writes `value` (the key's word count, a block of 4 for count field 3) into the main
    /// constant buffer; `setConstantScalar` one word.
    void setConstant(uint32_t key, const float* value) { setConstantVector(ID_MAIN_CBUFFER, key, value); }
    void setConstantScalar(uint32_t key, float value) { setConstantFloat(ID_MAIN_CBUFFER, key, value); }
    /// The words at the key's offset in the main buffer, or a shared zero vector.
    [[nodiscard]] const float* getConstant(uint32_t key) const;
    [[nodiscard]] const float* getConstantVector(uint32_t key) const { return getConstant(key); }
    void setUVOffset(float u, float v);
    void setUVScale(float u, float v);
    /// (u, v) of the colour buffer's words, or a shared zero pair without it.
    void getUVOffset(float out[2]) const;
    void getUVScale(float out[2]) const;

    // --- states ------------------------------------------------------------------------

    void setBlendState(uint32_t blendId, const float factor[4]);
    void setRasterizerState(uint32_t id);
    void setDepthStencilState(uint32_t id, uint8_t stencilRef);
    /// The blend factor packed into R, G, B, A bytes (above 1 gives 255, else x 255 truncated).
    [[nodiscard]] uint32_t packBlendFactor() const;

    // --- animation ---------------------------------------------------------------------

    /// Takes a reference on `animation` (or none), builds the constant-buffer system of
    /// its clips' buffers and restarts the slots.
    void setAnimation(Animation* animation);
    [[nodiscard]] Animation* getAnimation() const { return mpAnimation; }
    /// Empties the slots and fills them, in clip order, with the clips that start
    /// automatically, at most four.
    void resetAnimationSlots();
    /// Sets slot `slot` (0-3) playing `clip` from time 0; nothing for another slot.
    void setAnimationSlot(uint32_t slot, int32_t clip);
    [[nodiscard]] const AnimationSlot& getAnimationSlot(uint32_t slot) const { return mSlots[slot & 3]; }
    [[nodiscard]] bool hasAnimatedCBuffers() const;
    /// Evaluates every playing slot at its time and advances it by speed x `delta`.
    void evaluateAnimation(float delta);
    /// Copies the data of every constant buffer a playing clip writes into the
    /// constant-buffer system's current copy.
    void storeAnimatedCBuffers();

    // --- drawing -------------------------------------------------------------------------

    /// Writes every parameter into the draw context's slot of its object index and sets
    /// bits 0 and 1 of the context's shader flags.
    void bindParameters(cDraw& draw) const;
    /// The normal binder: technique, states, draw-state fields and parameters, technique
    /// pass `techniquePass`.
    void apply(cDraw& draw, uint32_t techniquePass);
    /// Stamps the material for the frame being recorded.
    void stamp();
    /// True when the material was used in the frame being recorded.
    [[nodiscard]] bool isUsedThisFrame() const;

    uint32_t mTechnique = 0;
    /// Bits 0-7 stencil reference, 8-21 draw-state fields, 22 alternative blend, 23-24
    /// transparency layer, 25 restricted pass 12/13, 26-30 default pass, 31 fog kind.
    uint32_t mDrawFlags = DRAW_FLAGS_DEFAULT;
    /// Bits 0-8 parameter count, 18-21 generated textures, 22-29 ID, 30 pass-17 shadows.
    uint32_t mCounts = COUNTS_DEFAULT;
    /// Bit 0 tangent-buffer pass, bit 1 extra function variants.
    uint32_t mOptions = 0;
    float mAnimationSpeed = 1.0f;
    BlendState* mpBlendState = nullptr;
    RasterizerState* mpRasterizerState = nullptr;
    DepthStencilState* mpDepthStencilState = nullptr;
    uint32_t mBlendId = ID_DEFAULT_BLEND;
    float mBlendFactor[4] = {0, 0, 0, 1};
    AnimationSlot mSlots[SLOT_NUM];
    Animation* mpAnimation = nullptr;
    CBufferSystem* mpCBufferSystem = nullptr;
    /// Animated constant buffers go into the frame's command memory at each `begin`.
    uint8_t mUpload = 1;
    /// State flags; a model clears them on a fresh clone.
    uint8_t mFlag = 0;

protected:
    /// The draw-state fields of the draw flags mapped into the bits of the draw context's
    /// shader flags (bits 3-6 clip mode, 11-18 clip reference, 19 and 20 clip enables).
    [[nodiscard]] uint32_t getDrawStateBits() const;
    /// Copies the draw-state fields into the context's shader flags when they differ.
    void applyDrawState(cDraw& draw) const;
    /// Binds the animated constant buffers of the playing clips (step 6 of `apply`).
    void bindAnimatedCBuffers(cDraw& draw) const;
    /// Releases `old` (stamped first when drawn this frame).
    void dropReference(Resource* old) const;
    // Draw-context slot helpers of the binders: a slot's value (0 outside the table); a
    // value and data word bound only when they differ; function slot `slot` given object
    // `object`'s default; whether a slot holds object `object`'s default; a stamp for the
    // frame being recorded.
    static uintptr_t getSlot(const cDraw& draw, uint32_t slot);
    static void putSlot(cDraw& draw, uint32_t slot, uintptr_t value, uint32_t key);
    static void putFunction(cDraw& draw, uint32_t slot, uint32_t object, uint32_t key);
    static bool holdsObject(const cDraw& draw, uint32_t slot, uint32_t object);
    static void stampForFrame(Resource* resource);
    /// The group word of the dedicated binders.
    static constexpr uint32_t BINDER_GROUP = 0x53E9BB5D;
    /// Stamps the material and sets a binder's technique, technique pass and group word.
    void setBinderTechnique(cDraw& draw, uint32_t technique, uint32_t techniquePass);
    /// Sets the context's output-merger states, marking them changed when they differ.
    void setOutputStates(cDraw& draw, uintptr_t blend, uint32_t factor, uintptr_t depthStencil, uint32_t ref,
                         RasterizerState* raster);
    /// Under a draw scale below 1: passes 12 and 13 go to 17 (thin-surface function selected
    /// in slot 1500) or 13; pass 17 goes to 13 unless that function is selected.
    void remapMainPass(cDraw& draw, uint32_t pass);
    // The dedicated binders chosen by the branch kind (0x20, 0x1000, 0x208, 0x104): true
    // when the draw is recorded.
    bool bindMask(cDraw& draw, uint32_t pass);
    bool bindStencilMask(cDraw& draw, uint32_t pass);
    bool bindDepth(cDraw& draw, uint32_t pass);
    bool bindVelocity(cDraw& draw, uint32_t pass);

public:
    /// The per-frame upload of the material's shader parameters (its animated constant
    /// buffers); a model runs it once per render frame, before the frame's first draw.
    virtual void updateParams() { storeAnimatedCBuffers(); }
    /// Stamps `resource` (null: nothing) as used by the frame being recorded.
    static void stampUsed(Resource* resource) { stampForFrame(resource); }

private:
    void buildIndex();
    [[nodiscard]] uint32_t* cbufferWords(uint32_t id, uint32_t key, uint32_t words) const;
    void evaluateSlot(AnimationSlot& slot, float delta);

    std::vector<Parameter> mParams;
    /// Constant data of kind-1 entries, 16-byte aligned; from the class's allocator.
    uint8_t* mpData = nullptr;
    uint32_t mDataSize = 0;
    std::vector<uint16_t> mIndex; ///< the four kind arrays in one allocation
    uint16_t* mpIndex[4] = {};
    uint32_t mIndexNum[4] = {};
    uint32_t mRefusedNum = 0;
};

/// The placeholder created when a material name is missing: a material without
/// parameters, drawn with the defaults.
class MaterialNull : public Material {
    ZR_DTI_DECLARE(MaterialNull)

    MaterialNull() = default;
};

} // namespace nDraw
