#pragma once
// The material classes a material file names besides the base: each is the base
// material with its own shader technique. `nDraw::MaterialStd` (and the classes
// derived from it, which draw exactly as it does) also adds the material to the
// deferred-lighting passes: the shadow and light-accumulation features of the
// main and transparent passes, an extra pass into the G-buffer (pass 4, or pass 8
// for transparent draws, pass 5 for pass 15) and, with the tangent buffer, an
// extra pass into pass 11.
//
//   nDraw::Material* m = static_cast<nDraw::Material*>(nDraw::MaterialStd::DTI.newInstance());
//   const uint32_t n = m->begin(draw, 12);   // the draw context replays extra passes 0 .. n - 2
//
// Threads: those of the base class.

#include "engine/render/resource/nDrawMaterial.h"

namespace nDraw {

class MaterialConstant : public Material {
    ZR_DTI_DECLARE(MaterialConstant)
    static constexpr uint32_t TECHNIQUE = 0x56870B6D;
    MaterialConstant() : Material(TECHNIQUE) {}
};

class MaterialStd : public Material {
    ZR_DTI_DECLARE(MaterialStd)
    static constexpr uint32_t TECHNIQUE = 0x25FCFB68;
    MaterialStd() : MaterialStd(TECHNIQUE) {}

    /// The base answer, plus one extra pass for the deferred-lighting features and one for
    /// the tangent buffer; in the no-shadow branches of passes 12 and 13 an undrawn material
    /// is still drawn with technique pass 3.
    uint32_t begin(cDraw& draw, uint32_t pass) override;
    /// Extra pass 1: the tangent buffer (pass 11); any other: the G-buffer pass.
    bool beginExtra(cDraw& draw, uint32_t index) override;
    /// In pass 11 gives function slot 1506 its own function again.
    void endDraw(cDraw& draw, uint32_t index) override;
    /// `n` + 1 with the shadow and light-accumulation slots set when the deferred-lighting
    /// target set, the pass, the branch kind and slot 1371 allow; else `n`, nothing changed.
    uint32_t selectShadowFeatures(cDraw& draw, uint32_t n);

protected:
    explicit MaterialStd(uint32_t technique) : Material(technique) {}
};

class MaterialStdDM : public MaterialStd {
    ZR_DTI_DECLARE(MaterialStdDM)
    static constexpr uint32_t TECHNIQUE = 0xE73FAB70;
    MaterialStdDM() : MaterialStd(TECHNIQUE) {}
};

class MaterialStdPN : public MaterialStd {
    ZR_DTI_DECLARE(MaterialStdPN)
    static constexpr uint32_t TECHNIQUE = 0x9F515B6E;
    MaterialStdPN() : MaterialStd(TECHNIQUE) {}
};

class MaterialStdEst : public MaterialStd {
    ZR_DTI_DECLARE(MaterialStdEst)
    static constexpr uint32_t TECHNIQUE = 0xC111EB6B;
    MaterialStdEst() : MaterialStd(TECHNIQUE) {}
};

} // namespace nDraw
