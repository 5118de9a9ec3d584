#pragma once
// Materials as the model code holds them: counted draw resources that a model
// resource takes one reference on per material record and gives back when it
// is cleared. This is the least of the material base: its shader parameters,
// textures, animation and variants are not built yet.
//
//   nDraw::Material* m = nDraw::Material::getDefault();
//   if (m->tryAddRef()) { ...draw with it...; m->release(); }
//
// Threads: references change by interlocked operations on any thread.

#include "engine/render/resource/nDrawResource.h"

#include <cstdint>

namespace nDraw {

class Material : public Resource {
    ZR_DTI_DECLARE(Material)

    Material() = default;
    ~Material() override = default;

    /// The material that stands in for a record no material resource answers: one object
    /// for the whole program, never deleted (its count never reaches 0 from balanced use).
    [[nodiscard]] static Material* getDefault();
    /// A new material of the same class with this one's state (one reference, the caller's);
    /// null when the allocation fails.
    [[nodiscard]] virtual Material* clone() const;
    /// The shader id of the material's entry `entryId` (hash bits 12-31, shader-table index
    /// bits 0-11); 0 when it has none, as here.
    [[nodiscard]] virtual uint32_t getShaderId(uint32_t entryId) const {
        (void)entryId;
        return 0;
    }
    /// The per-frame animation step with the unit's delta time (frames); nothing here.
    virtual void update(float deltaTime) { (void)deltaTime; }
    /// Whether the material has an animation with content; false here.
    [[nodiscard]] virtual bool isAnimated() const { return false; }

    uint8_t mFlag = 0; ///< state flags; a model clears them on a fresh clone
    uint32_t mId = 0;  ///< bits 22-29 the material's id
};

/// The placeholder created when a material name is missing.
class MaterialNull : public Material {
    ZR_DTI_DECLARE(MaterialNull)

    MaterialNull() = default;
};

} // namespace nDraw
