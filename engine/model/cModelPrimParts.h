#pragma once
// A model resource as the primitive recorders' direct paths read it: its
// primitives as parts, their materials (the model's own) and its buffers.
// Model particles and 2-D effects hold one beside the model they draw.
//
//   cModelPrimParts parts(model);
//   prim->bindModelState(context, &parts, sphere, 1, 256, extra);
//   prim->drawModelPrim(context, 0, world, colour, 256, header, nullptr, 1.0f, nullptr);

#include "engine/render/prim/cPrimModel.h"

class rModel;

class cModelPrimParts : public cPrimModel {
public:
    /// Reads `model` (not held: it must outlive this object; null has no parts).
    explicit cModelPrimParts(const rModel* model) : mpModel(model) {}

    /// Primitive `index`: its material index, the signed word at +0x08 (flags, sort byte,
    /// stride, topology; negative when the topology byte's bit 7 is set), the sort byte as
    /// the key byte, and the draw range.
    bool getPart(uint32_t index, Part* out) const override;
    [[nodiscard]] nDraw::Material* getPartMaterial(uint32_t index) const override;
    /// Model resources carry no texture resource of their own.
    [[nodiscard]] nDraw::Texture* getTexture() const override { return nullptr; }
    [[nodiscard]] nDraw::VertexBuffer* getVertexBuffer() const override;
    [[nodiscard]] nDraw::IndexBuffer* getIndexBuffer() const override;

private:
    const rModel* mpModel;
};
