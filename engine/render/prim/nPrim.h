#pragma once
// The records every primitive recorder shares with the batch renderer: the
// 40-byte packet, its header, feature word and sort key, the 8-byte sort
// entry, the 32-byte vertex, the texture-set entry and the parameter set; and
// `nPrim::PrimVertex`, the editable description of one vertex.
//
// Packets live in the primitive system's packet memory and are addressed by
// byte offsets into it; a packet's vertices are addressed by their offset in
// the frame's primitive vertex pool, and its parameter set copy by its offset
// in the frame's command memory. So packets stay ten 32-bit words on a 64-bit
// build, and sort entries two.
//
//   packet word: 0 header  1 features  2 sort key  3 recorder  4 set copy
//                5 vertex  6 (0)       7 vertices 8 indices   9 (unused)
//   sort key:    pass 27-31 | layer 12-26 | priority 0-11 (sorted descending)

#include "engine/core/ZrColor.h"
#include "engine/core/ZrObject.h"
#include "engine/core/ZrVector.h"

#include <cstdint>

namespace nPrim {

/// One primitive: what a recorder appends and the batch renderer reads.
struct Packet {
    uint32_t mHeader = 0;    ///< bits 0-4 type, 5-15 blend mode, 16-25 texture set, 26-29 carried, 30-31 zero once stored
    uint32_t mFeature = 0;   ///< shader variants and parameter blocks
    uint32_t mKey = 0;       ///< the sort key (see `makeKey`)
    uint32_t mBuffer = 0;    ///< number of the recorder whose vertex block holds the vertices
    uint32_t mParamSet = 0;  ///< `PARAM_SET_NONE`, or 1 + the command-memory offset of the parameter set copy
    uint32_t mVertex = 0;    ///< byte offset of the first vertex in the primitive vertex pool
    uint32_t mReserved = 0;  ///< 0; not read
    uint32_t mVertexNum = 0; ///< consecutive 32-byte vertices from `mVertex`
    uint32_t mIndexNum = 0;  ///< indices of the triangle-list form (a quad: 6); not read
    uint32_t mUnused = 0;
};
static_assert(sizeof(Packet) == 40, "packets are ten words");

/// A packet's place in the sort: its offset in packet memory and a copy of its key.
struct SortEntry {
    uint32_t mPacket = 0; ///< byte offset in the packet memory, `PACKET_NONE` for none
    uint32_t mKey = 0;
};
static_assert(sizeof(SortEntry) == 8, "sort entries are two words");

/// The vertex every primitive type uses; bytes 16-31 are read as the type's input layout says.
struct Vertex {
    float x = 0, y = 0, z = 0;
    uint32_t mColor = 0;   ///< 8 bits a channel, alpha in the top byte
    int16_t u = 0, v = 0;  ///< texture coordinates x 4096
    uint16_t mExtra[2] = {};
    uint32_t mExtra2[2] = {};
};
static_assert(sizeof(Vertex) == 32, "primitive vertices are 32 bytes");

constexpr uint32_t PACKET_NONE = 0xFFFFFFFFu;
/// Word 4 of a packet without a parameter set copy (a copy's word is its offset + 1).
constexpr uint32_t PARAM_SET_NONE = 0;
constexpr uint32_t VERTEX_SIZE = 32;
/// The most vertices one packet (and one batch) may hold: 16-bit indices with 0xFFFF the cut.
constexpr uint32_t PACKET_VERTEX_MAX = 65534;
/// Header bits that must be equal for two packets to share a batch.
constexpr uint32_t HEADER_BATCH_MASK = 0x03FFFFFFu;
/// Header bits a stored packet never has.
constexpr uint32_t HEADER_CLEARED = 0xC0000000u;
/// Feature bits that ask for the parameter set (blocks 1, 0, 2, 3, 4, the set itself, 6, 6, 7).
constexpr uint32_t FEATURE_PARAM_MASK = 0xF08900A0u;
/// Entries of the blend table: modes 0-16 and the second bank 17-33.
constexpr uint32_t BLEND_MODE_NUM = 34;
/// The static default header: blend mode 1, nothing else; the default feature word is 0.
constexpr uint32_t DEFAULT_HEADER = 1u << 5;
constexpr uint32_t DEFAULT_FEATURE = 0;
/// The layer a depth maps to at most, and the largest a key can hold.
constexpr int32_t LAYER_DEPTH_MAX = 32765;
constexpr uint32_t LAYER_MAX = 32766;

[[nodiscard]] constexpr uint32_t getType(uint32_t header) { return header & 0x1F; }
[[nodiscard]] constexpr uint32_t getBlendMode(uint32_t header) { return (header >> 5) & 0x7FF; }
[[nodiscard]] constexpr uint32_t getTexSetId(uint32_t header) { return (header >> 16) & 0x3FF; }
[[nodiscard]] constexpr uint32_t makeHeader(uint32_t type, uint32_t blendMode, uint32_t texSet) {
    return (type & 0x1F) | (blendMode & 0x7FF) << 5 | (texSet & 0x3FF) << 16;
}
/// (pass << 15 | layer) << 12 | priority: the pass's 5 bits, the layer's 15, the priority's 12.
[[nodiscard]] constexpr uint32_t makeKey(uint32_t pass, uint32_t layer, uint32_t priority) {
    return ((pass & 0x1F) << 15 | (layer & 0x7FFF)) << 12 | (priority & 0xFFF);
}
[[nodiscard]] constexpr uint32_t getKeyPass(uint32_t key) { return key >> 27; }
[[nodiscard]] constexpr uint32_t getKeyLayer(uint32_t key) { return (key >> 12) & 0x7FFF; }

/// Texture-set flags: t0 a texture resource, t0 a texture object, t1, t2, t3 present.
enum TexSetFlag : uint32_t {
    TEX_RESOURCE = 0x01,
    TEX_OBJECT = 0x02,
    TEX_1 = 0x04,
    TEX_2 = 0x08,
    TEX_3 = 0x10,
};

/// An entry of the frame's texture-set table. t0 is an `rTexture` (flag `TEX_RESOURCE`) or
/// an `nDraw::Texture` (flag `TEX_OBJECT`); t1-t3 are `rTexture`s. Entry 0 is all zero.
struct TexSet {
    uint32_t mFlags = 0;
    const void* mpTex[4] = {};
    bool operator==(const TexSet& o) const {
        return mFlags == o.mFlags && mpTex[0] == o.mpTex[0] && mpTex[1] == o.mpTex[1] && mpTex[2] == o.mpTex[2] &&
               mpTex[3] == o.mpTex[3];
    }
};

/// The caller-owned parameter blocks 0-7 a packet's features ask for.
struct ParamSet {
    static constexpr uint32_t BLOCK_NUM = 8;
    const void* mpBlock[BLOCK_NUM] = {};
};

/// The view depth of `p` under the plane row `r` (a, b, c, d) times `scale`, truncated toward
/// zero and clamped above to `LAYER_DEPTH_MAX`; a point behind the plane gives a negative layer.
[[nodiscard]] int32_t primDepthLayer(const ZrVector3& p, const float r[4], float scale);

/// An editable description of one vertex for tools and property-driven data. Only the
/// components whose bit is set in the mask are listed as properties.
class PrimVertex : public ZrObject {
    ZR_DTI_DECLARE(PrimVertex)

    /// Component bits of the mask.
    enum Component : uint32_t {
        COMP_POS = 0x01,
        COMP_COLOR = 0x02,
        COMP_SCALE = 0x04,
        COMP_HDR_INTENSITY = 0x08,
        COMP_BINORMAL = 0x10,
        COMP_TEXCOORD = 0x20,
        COMP_NORMAL = 0x40,
        COMP_TANGENT = 0x80,
    };

    /// Every component listed (what the type record makes).
    PrimVertex() = default;
    explicit PrimVertex(uint32_t mask) : mMask(mask) {}
    ~PrimVertex() override = default;

    void createProperty(ZrPropertyList* list) override;

    ZrVector3 mPos;
    ZrColor mColor;
    float mScale = 1.0f;
    uint32_t mHdrIntensity = 256;
    uint32_t mBinormal = 0;
    uint32_t mReserved = 0;
    float mTexCoordU = 0;
    float mTexCoordV = 0;
    ZrVector3 mNormal;
    ZrVector3 mTangent;
    uint32_t mMask = 0xFFFFFFFFu;
};

} // namespace nPrim
