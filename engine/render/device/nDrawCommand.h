#pragma once
// The draw command stream: what the recorders write into a frame's command
// memory and the executor (sRender::execute) reads.
//
// A list of commands is an array of tags. A tag is 8 bytes, {sort key, offset of
// the command from the start of the frame's command memory}: the recorder sorts
// by the key, the executor never reads it and walks tags strictly in array
// order. A branch command refers to a further tag array, walked in place, so
// lists nest (at most 255 levels above the top).
//
// Every command starts with a header word: bits 0-14 the recorder's serial, bit
// 15 the command cache's skip flag, bits 16-19 the kind, bits 20-31 the undo
// depth. The executor reads only the kind; kinds 8-15 are skipped.
//
// Draw commands point at four records that many commands share and that the
// executor compares by identity before it looks inside: targets, output merger,
// shader, vertex streams. Records and commands are read only, and stay valid
// until the recorder reuses their buffer two flips later.

#include "engine/render/sRender.h"

#include <cstdint>

struct ShaderEntry;

namespace nDraw {

class BlendState;
class DepthStencilState;
class IndexBuffer;
class Query;
class RasterizerState;
class RenderTargetView;
class DepthStencilView;
class Texture;
class VertexBuffer;

/// One entry of a command list: 8 bytes.
struct Tag {
    uint32_t mKey = 0;    ///< sort key: pass (bits 27-31) above the sort depth
    uint32_t mOffset = 0; ///< the command's byte offset in the frame's command memory
};
static_assert(sizeof(Tag) == 8, "tags stay 8 bytes");

/// Command kinds (bits 16-19 of the header).
enum CommandKind : uint32_t {
    COMMAND_DRAW = 0,
    COMMAND_DRAW_INDEXED = 1,
    COMMAND_DRAW_INSTANCED = 2,
    COMMAND_DRAW_INDEXED_INSTANCED = 3,
    COMMAND_CLEAR = 4,
    COMMAND_COPY = 5,
    COMMAND_BRANCH = 6,
    COMMAND_QUERY = 7,
};

/// The header word of a command of `kind`.
constexpr uint32_t makeCommandHeader(uint32_t kind, uint32_t serial = 0, uint32_t undoDepth = 0) {
    return (serial & 0x7FFF) | (kind & 0xF) << 16 | undoDepth << 20;
}
constexpr uint32_t getCommandKind(uint32_t header) { return (header >> 16) & 0xF; }

/// Targets: colour views [4], depth view, flags (bits 0-2 colour target count, bit 9 use
/// the half-size viewport and scissor), viewports, scissors and the target's size.
struct TargetRecord {
    static constexpr uint32_t FLAG_COUNT_MASK = 0x7;
    static constexpr uint32_t FLAG_HALF_SIZE = 0x200;

    RenderTargetView* mpColor[4] = {};
    DepthStencilView* mpDepth = nullptr;
    uint32_t mFlags = 0;
    sRender::Rect mViewport[4] = {};
    uint32_t mViewportNum = 1; ///< at most 4
    sRender::Rect mHalfViewport;
    sRender::Rect mScissor;
    sRender::Rect mHalfScissor;
    uint16_t mWidth = 0;
    uint16_t mHeight = 0;
};

/// Blend factor (bytes, 0-255), stencil word (bits 0-7 reference, bit 8 the second
/// rasterizer variant) and the three state objects.
struct OutputMergerRecord {
    uint8_t mBlendFactor[4] = {};
    uint32_t mStencil = 0;
    BlendState* mpBlend = nullptr;
    DepthStencilState* mpDepthStencil = nullptr;
    RasterizerState* mpRasterizer = nullptr;
};

/// Shader flags (bits 8-9 keep the pixel shader with no colour written; bits 21-28 the
/// topology code: 1 line list, 2 line strip, 3 triangle list, 4 triangle strip, else
/// points), the technique word, the pass, and its parameter values: first one 16-byte
/// aligned constant data pointer per constant buffer of the pass, then the sampler and
/// texture objects its binding words refer to.
struct ShaderRecord {
    uint32_t mFlags = 0;
    uint32_t mTechnique = 0;
    const ShaderEntry* mpShader = nullptr;
    const void* const* mpValue = nullptr;

    static constexpr uint32_t topologyFlags(uint32_t code) { return code << 21; }
};

/// Vertex buffers [4] (null allowed), strides, byte offsets and the 16-bit index buffer.
struct StreamRecord {
    VertexBuffer* mpVertex[4] = {};
    uint8_t mStride[4] = {};
    uint32_t mOffset[4] = {};
    uint32_t mStreamFlags = 0; ///< one flag byte per stream (the recorder's; not read here)
    IndexBuffer* mpIndex = nullptr;
    uint32_t mChanged = 0;     ///< the recorder's changed flag (not read here)
};

/// Kinds 0-3. The words after the pointers: draw: count, start vertex; indexed: count,
/// start index, base vertex; instanced: vertices per instance, start vertex, instances,
/// start instance; indexed instanced: indices per instance, start index, base vertex,
/// instances, start instance.
struct DrawCommand {
    uint32_t mHeader = 0;
    const TargetRecord* mpTarget = nullptr;
    const OutputMergerRecord* mpOutputMerger = nullptr;
    const ShaderRecord* mpShader = nullptr;
    const StreamRecord* mpStream = nullptr;
    uint32_t mArg[5] = {};
};

/// Kind 4: flags (bits 0-3 colour targets, bit 4 depth, bit 5 stencil), values, and the
/// viewport-filling quad drawn instead when the clear does not cover its target.
struct ClearCommand {
    static constexpr uint32_t FLAG_DEPTH = 0x10;
    static constexpr uint32_t FLAG_STENCIL = 0x20;

    uint32_t mHeader = makeCommandHeader(COMMAND_CLEAR);
    uint32_t mFlags = 0;
    float mDepth = 1.0f;
    uint32_t mStencil = 0;
    float mColor[4] = {};
    const DrawCommand* mpFallback = nullptr;
};

/// Kind 5: a copy from a bound target (slot 0-3 colour, 4 and above depth) of the draw's
/// target record into a texture.
struct CopyCommand {
    uint32_t mHeader = makeCommandHeader(COMMAND_COPY);
    Texture* mpDest = nullptr;
    uint32_t mDestSubresource = 0;
    uint32_t mSourceSlot = 0;
    int32_t mRect[4] = {}; ///< left, top, right, bottom in the target
    uint32_t mDestX = 0;
    uint32_t mDestY = 0;
    const DrawCommand* mpDraw = nullptr;
};

/// Kind 6: a nested tag list.
struct BranchCommand {
    uint32_t mHeader = makeCommandHeader(COMMAND_BRANCH);
    const char* mpName = nullptr;
    const Tag* mpTags = nullptr;
    uint32_t mTagNum = 0;
};

/// Kind 7: begins (0) or ends (other) a query; a null query does nothing.
struct QueryCommand {
    uint32_t mHeader = makeCommandHeader(COMMAND_QUERY);
    uint32_t mEnd = 0;
    Query* mpQuery = nullptr;
};

} // namespace nDraw
