#pragma once
// The material resource ("mrl"): the materials that one model file names by
// record. Only the lookup a model resource makes is built here: the material
// object for one of the model's 128-byte material records. The file format and
// the material objects' creation are not built yet, so the base answers null
// for every record and name, and the model falls back to the default material.
//
// Threads: read by a model resource's material binding on the loading thread.

#include "engine/io/cResource.h"

#include <cstdint>

namespace nDraw {
class Material;
}

class rMaterial : public cResource {
    ZR_DTI_DECLARE(rMaterial)

    static constexpr uint32_t RECORD_SIZE = 128;

    rMaterial() { mAttr = ATTR_NATIVE; }

    const char* getExtension() override { return "mrl"; }
    /// The material object of one 128-byte material record (`record`), or null when the
    /// resource has none for it. No reference is added.
    [[nodiscard]] virtual nDraw::Material* getMaterial(const uint8_t* record);
    /// The material named `name`, or null when the resource has none of that name. No
    /// reference is added.
    [[nodiscard]] virtual nDraw::Material* findMaterial(const char* name);
};
