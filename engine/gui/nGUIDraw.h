#pragma once
// The GUI drawer: one per GUI draw, over one renderer draw context (`cDraw`).
// GUI objects, instances and font filters set the states of their draws
// through it; it turns each request into the context's own state: shader
// parameter slots, constant blocks in the context's command memory, the
// output-merger and rasterizer states, the vertex stream, the technique and
// pass, the scissor rectangle and the draw pass.
//
//   nGUI::Draw gd(context);
//   gd.setDrawType(2);                 // the GUI screen pass (draw pass 23)
//   gd.setShaderPass(1);               // textured
//   gd.setTexture(entry);              // texture and its rectangle block
//   gd.setBlendState(1);
//   gd.setWorldMatrix(world);
//
// Conventions. A parameter slot holds a value and a handle word; a change goes
// through `cDraw::setParam`, so that a context keeping its state log (a
// multi-pass recording) logs the slot's old value first. A constant block is
// a new block of the context's command memory, the slot's declared size (never
// less than what is written) in whole 16-byte rows; its address becomes the
// slot's value, its handle stays, and the context's parameters are marked
// changed. A resource bound to a slot is stamped for the frame being recorded,
// so that its release waits until that frame has been drawn. Where the context
// has no such slot (a smaller shader database) the request changes nothing.
//
// The GUI's shader objects (its blend, sampler and depth-stencil states, and
// its technique) are named by a `Tables` record the GUI system fills from the
// shader database; without one every entry is 0.
//
// Threads: the thread recording into the context.

#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"
#include "engine/gui/rGUI.h"

#include <cstdint>

class cDraw;
namespace nDraw {
class Texture;
class VertexBuffer;
} // namespace nDraw

namespace nGUI {

class Draw : public ZrObject {
    ZR_DTI_DECLARE(Draw)

    /// Entries of the GUI blend table; the "BlendState" index of objects.
    static constexpr uint32_t BLEND_NUM = 21;
    /// Entries of the sampler table.
    static constexpr uint32_t SAMPLER_NUM = 4;
    /// Rows (depth modes) and columns (stencil modes) of the depth-stencil table.
    static constexpr uint32_t DEPTH_NUM = 5;
    /// Bytes per GUI vertex.
    static constexpr uint32_t VERTEX_STRIDE = 24;

    // Parameter slots of the context the drawer writes.
    static constexpr uint32_t SLOT_BLEND_STENCIL_WRITE = 396;
    static constexpr uint32_t SLOT_RASTER_DEFAULT = 444;
    static constexpr uint32_t SLOT_VIEW_MATRIX = 719;
    static constexpr uint32_t SLOT_WORLD_MATRIX = 720;
    static constexpr uint32_t SLOT_COLOR = 721;
    static constexpr uint32_t SLOT_TEXTURE_BLOCK = 724;
    static constexpr uint32_t SLOT_SAMPLER = 727;
    static constexpr uint32_t SLOT_RASTER_SCISSOR = 728;
    static constexpr uint32_t SLOT_BLEND_MODE1 = 732;
    static constexpr uint32_t SLOT_BLEND_KIND3 = 733;
    static constexpr uint32_t SLOT_BLEND_KIND6 = 734;
    static constexpr uint32_t SLOT_TEXTURE = 958;
    static constexpr uint32_t SLOT_FILTER = 2367;
    static constexpr uint32_t SLOT_FILTER_EVEN = 2368;
    static constexpr uint32_t SLOT_FILTER_ODD = 2369;

    /// Bit fields of `mState`.
    static constexpr uint32_t STATE_DRAW_TYPE_SHIFT = 8;
    static constexpr uint32_t STATE_SHADER_PASS_SHIFT = 12;
    static constexpr uint32_t STATE_DEPTH_SHIFT = 16;
    static constexpr uint32_t STATE_STENCIL_SHIFT = 20;
    static constexpr uint32_t STATE_VIEW_SHIFT = 24;
    /// Bits of `mFlag`.
    enum Flag : uint32_t {
        FLAG_BLEND_IN_STENCIL = 0x1, ///< the blend table applies in stencil modes 1 and 4 too
        FLAG_FIXED_STENCIL = 0x4,    ///< depth-stencil column 1, no reference offset
        FLAG_SCISSOR = 0x8,
    };
    /// Bit 4 of `mRenderMode`: the blend table whatever the mode.
    static constexpr uint32_t RENDER_FORCE_TABLE = 0x10;

    /// One entry of the blend table: a blend-state object id (its low 12 bits the slot) and
    /// the clip-enable flag that goes with it.
    struct BlendEntry {
        uint32_t mHandle = 0;
        uint8_t mFlag = 0;
    };
    /// The GUI's shader objects, as object ids of the shader database (low 12 bits: the
    /// parameter slot).
    struct Tables {
        BlendEntry mBlend[BLEND_NUM];
        uint32_t mSampler[SAMPLER_NUM] = {};
        uint32_t mDepthStencil[DEPTH_NUM][DEPTH_NUM] = {}; ///< [depth mode][stencil column]
        uint32_t mTechnique = 0;                             ///< the GUI technique's slot
    };

    /// A drawer over no context; every request changes nothing.
    Draw() = default;
    /// A drawer over `context` with the GUI system's `tables` (null: all 0).
    explicit Draw(cDraw* context, const Tables* tables = nullptr) : mpContext(context), mpTables(tables) {}

    /// Blend state of table entry `index` (0-20; 21 and above act as 0), or the
    /// stencil-write blend in stencil modes 1 and 4; also the clip state of the entry.
    void setBlendState(uint32_t index);
    /// The colour (bytes r, g, b, a) as four floats / 255 in a new block of slot 721.
    void setColor(const uint8_t color[4]);
    /// Depth mode 1-4 with the depth-stencil state of the table and the stencil reference;
    /// 0 and 5 or more change nothing.
    void setDepthState(uint32_t mode);
    /// Draw type 1-4 selects draw pass 12, 23, 17 or 22: true. False for the current type
    /// (nothing changes) and for any other type (stored, pass unchanged).
    bool setDrawType(uint32_t type);
    /// Sampler table entry `index` (0 above 3) into slot 727; slot 2367 the filter that
    /// goes with `flag` 1 and the index.
    void setSamplerState(uint32_t index, uint32_t flag);
    /// On only for exactly 1: the scissor-enabled rasterizer state, else the default one.
    void setScissorEnable(uint32_t on);
    /// Maps `rect` (left, top, right, bottom in GUI units) to the viewport's pixels, clips
    /// it there and makes it the context's scissor rectangle; keeps `rect` as the current one.
    void setScissorRect(const int32_t rect[4]);
    /// Shader pass index 0-5: the GUI technique with pass 0, 1, 2, 3, 3, 0. Indexes above 5
    /// name no pass and change nothing.
    void setShaderPass(uint32_t index);
    /// Binds the entry's texture and points slot 724 at the entry's constant block; nothing
    /// for the current entry or null.
    void setTexture(const rGUI::Texture* entry);
    /// Binds a texture directly, with 1 / width and 1 / height in a new block of slot 724;
    /// nothing for the current view or null.
    void setTextureView(nDraw::Texture* view);
    /// Makes `buffer` at `offset` with stride 24 the context's vertex stream 0.
    void setVertexBuffer(nDraw::VertexBuffer* buffer, uint32_t offset);
    /// The view matrix for view mode `mode` (0-15) in a new block of slot 719; nothing when
    /// both `mode` and the stored mode are 0.
    void setViewMatrix(const ZrMatrix44& matrix, uint32_t mode);
    /// The world matrix in a new block of slot 720.
    void setWorldMatrix(const ZrMatrix44& matrix);
    /// As `setWorldMatrix`, with `mZOffset` added to the z translation.
    void setWorldMatrixZOffset(const ZrMatrix44& matrix);

    [[nodiscard]] uint32_t getDrawType() const { return (mState >> STATE_DRAW_TYPE_SHIFT) & 0xF; }
    [[nodiscard]] uint32_t getShaderPass() const { return (mState >> STATE_SHADER_PASS_SHIFT) & 0xF; }
    [[nodiscard]] uint32_t getDepthMode() const { return (mState >> STATE_DEPTH_SHIFT) & 0xF; }
    [[nodiscard]] uint32_t getStencilMode() const { return (mState >> STATE_STENCIL_SHIFT) & 0xF; }
    [[nodiscard]] uint32_t getViewMode() const { return (mState >> STATE_VIEW_SHIFT) & 0xF; }

    cDraw* mpContext = nullptr;
    /// Bits 8-11 draw type, 12-15 shader pass index, 16-19 depth mode, 20-23 stencil
    /// mode, 24-27 view-matrix mode.
    uint32_t mState = 0;
    uint32_t mFlag = 0;                         ///< `Flag` bits
    const rGUI::Texture* mpTexture = nullptr;   ///< the current texture entry
    nDraw::Texture* mpTextureView = nullptr;    ///< the current texture view
    uint32_t mDrawPass = 0;
    uint8_t mStencilRef = 0;
    uint8_t mStencilRefOffset = 0;
    float mZOffset = 0.0f;
    /// Bits 0-3 the render mode, bit 4 `RENDER_FORCE_TABLE`.
    uint32_t mRenderMode = 0;
    uint8_t mRenderKind[16] = {};               ///< render kind per mode
    float mScissorOffsetX = 0.0f;
    float mScissorOffsetY = 0.0f;
    float mScissorScaleX = 1.0f;
    float mScissorScaleY = 1.0f;
    int32_t mScissorRect[4] = {};               ///< left, top, right, bottom in GUI units
    const Tables* mpTables = nullptr;

private:
    /// The context's output-state word keeps its low 12 bits and gets the changed mark.
    void markOutputChanged();
    /// Binds `value` and `handle` into `slot`; the handles-changed mark only when the
    /// handle differs. False (nothing) for a slot the context does not have.
    bool bindSlot(uint32_t slot, uintptr_t value, uint32_t handle);
    /// A new constant block of `slot` (at least `words` words) bound under the slot's
    /// handle; null when the slot is missing or command memory is exhausted.
    float* newBlock(uint32_t slot, uint32_t words);
    /// Binds a texture to slot 958 under the parameter's handle, stamped.
    void bindTexture(nDraw::Texture* texture);
    /// The value of slot `slot` of the context (0 outside its table).
    [[nodiscard]] uintptr_t slotValue(uint32_t slot) const;
};

} // namespace nGUI
