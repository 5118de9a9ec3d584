#pragma once
// A model whose parts a primitive recorder draws directly (`cPrim::drawModelPrim`,
// `cPrim::beginView` and kin): the renderer reads a part's draw record, its
// material and the model's buffers through this interface, so that it never
// depends on the model module. The model module answers it for its model
// resources.

#include <cstdint>

namespace nDraw {
class IndexBuffer;
class Material;
class Texture;
class VertexBuffer;
} // namespace nDraw

class cPrimModel {
public:
    /// One part as the direct paths read it.
    struct Part {
        uint32_t mMaterialNo = 0; ///< 12-bit material index
        int32_t mSkipWord = 0;    ///< negative: the part is not drawn
        uint8_t mKeyByte = 0;     ///< the draw-key part, above the pass bits
        uint8_t mStride = 0;      ///< vertex stride in bytes
        uint8_t mTopology = 0;    ///< low 6 bits: the primitive type
        uint32_t mVertexOffset = 0;
        uint32_t mInputKey = 0;   ///< input layout key (0: the context's)
        uint32_t mIndexNum = 0;
        uint32_t mIndexStart = 0;
        uint32_t mBaseVertex = 0;
    };

    virtual ~cPrimModel() = default;
    /// Part `index` into `out`; false when the model has no such part.
    virtual bool getPart(uint32_t index, Part* out) const = 0;
    /// The material of part `index` (the model's own), or null.
    [[nodiscard]] virtual nDraw::Material* getPartMaterial(uint32_t index) const = 0;
    /// The model's texture resource, or null.
    [[nodiscard]] virtual nDraw::Texture* getTexture() const = 0;
    [[nodiscard]] virtual nDraw::VertexBuffer* getVertexBuffer() const = 0;
    [[nodiscard]] virtual nDraw::IndexBuffer* getIndexBuffer() const = 0;
};
