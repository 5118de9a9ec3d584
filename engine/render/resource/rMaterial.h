#pragma once
// The material resource ("mrl"): the textures and materials of one model's
// material file. `load` reads the whole file into one block, checks every size,
// count and offset in it and requests the textures; `setup` resolves the shader
// object ids of every material record against the shader system and creates the
// material objects. Users find a material by name (the CRC of the name is what
// the file keeps).
//
// File, little-endian 32-bit words:
//   header (28 bytes): "MRL\0", version 34, material count, texture count, shader
//     version (the shader database's), texture table offset, material table offset
//   texture record (76 bytes): resource type id (0: a generated curve), two words
//     the loader fills, then a 64-byte zero-terminated path or the curve words
//   material record (60 bytes): class type id, name CRC, byte size of the entries
//     with their constant data, blend / depth-stencil / rasterizer ids, two flag
//     words, blend factor, a free word, entry offset, animation block offset
//   parameter entry (12 bytes): kind bits, value by kind, parameter object id
// The block stays read-only; what the loader resolves goes into native records
// here (textures by index, materials by pointer), never back into the block.
//
//   rMaterial* r = static_cast<rMaterial*>(sResource::getInstance()->getResource(&rMaterial::DTI, "chr\\pl000", 1));
//   nDraw::Material* m = r->getMaterial("skin");   // the default material when absent
//
// Threads: loaded and set up on the loading thread, then only read.

#include "engine/io/cResource.h"

#include <cstdint>
#include <vector>

namespace nDraw {
class Material;
class Texture;
}

class rMaterial : public cResource {
    ZR_DTI_DECLARE(rMaterial)

    static constexpr uint32_t MAGIC = 0x004C524D; ///< "MRL\0"
    static constexpr uint32_t VERSION = 34;
    static constexpr uint32_t HEADER_SIZE = 28;
    static constexpr uint32_t TEXTURE_SIZE = 76;
    static constexpr uint32_t MATERIAL_SIZE = 60;
    static constexpr uint32_t PARAMETER_SIZE = 12;
    static constexpr uint32_t PATH_BYTES = 64;
    /// The largest file read (a bigger stream fails its load).
    static constexpr uint32_t MAX_FILE_SIZE = 64u << 20;
    /// The widest generated curve texture accepted.
    static constexpr uint32_t MAX_CURVE_WIDTH = 4096;
    /// Mip levels the data of a generated curve covers (more than the widest chain has).
    static constexpr uint32_t MAX_CURVE_LEVELS = 16;
    /// The texture format of a generated curve that carries data (32-bit float).
    static constexpr uint32_t CURVE_FORMAT = 14;
    /// Byte size of a model's material record (its name, zero-terminated, comes first).
    static constexpr uint32_t RECORD_SIZE = 128;

    /// One texture of the file, after loading.
    struct TextureSlot {
        uint32_t mTypeId = 0;
        cResource* mpResource = nullptr;         ///< the loaded resource (counted), or null
        nDraw::Texture* mpGenerated = nullptr;   ///< the generated texture (counted), or null
        std::vector<float> mCurve;               ///< generated curves: the texel values
    };

    rMaterial() { mAttr = ATTR_NATIVE; }
    ~rMaterial() override { clear(); }

    const char* getExtension() override { return "mrl"; }
    /// Reads and checks the whole file and loads the textures. False (the reason printed,
    /// nothing kept) for a bad header, a table or path outside the file, an unknown class
    /// or an unknown curve shape.
    bool load(ZrStream* stream) override;
    /// Creates one material per record. The first failing record prints its reason and
    /// makes this false; the materials made before it are kept.
    bool setup() override;
    /// Releases the textures and the materials and frees the block.
    void clear() override;

    /// The material of one 128-byte model material record (`record`, its name first), or
    /// null when the resource has none of that name. No reference is added.
    [[nodiscard]] virtual nDraw::Material* getMaterial(const uint8_t* record);
    /// The material named `name`, or null when the resource has none of that name. No
    /// reference is added.
    [[nodiscard]] virtual nDraw::Material* findMaterial(const char* name);
    /// The material named `name`, or the shader system's default material.
    [[nodiscard]] nDraw::Material* getMaterialByName(const char* name);
    /// Material `index` (null when not made or out of range).
    [[nodiscard]] nDraw::Material* getMaterialAt(uint32_t index) const {
        return index < mMaterials.size() ? mMaterials[index] : nullptr;
    }
    [[nodiscard]] uint32_t getMaterialNum() const { return static_cast<uint32_t>(mMaterials.size()); }
    [[nodiscard]] uint32_t getTextureNum() const { return static_cast<uint32_t>(mTextures.size()); }
    [[nodiscard]] const TextureSlot* getTextureSlot(uint32_t index) const {
        return index < mTextures.size() ? &mTextures[index] : nullptr;
    }
    /// The texture of texture number `number` (1-based): the loaded resource's texture, else
    /// the generated one, else null.
    [[nodiscard]] nDraw::Texture* getTexture(uint32_t number) const;
    /// The file block as read (empty when nothing is loaded).
    [[nodiscard]] const std::vector<uint8_t>& getData() const { return mData; }

    /// The texel values of a generated curve from its words 3-18 (`curve`): `width` / 2
    /// samples, then the differences of neighbouring samples; shape 5 samples the eight-key
    /// curve of its sixteen 16-bit values. False (nothing made) for a shape above 5.
    static bool makeCurve(const uint32_t curve[16], std::vector<float>& out);

private:
    bool fail(const char* format);
    bool setupMaterial(uint32_t num);

    std::vector<uint8_t> mData;
    std::vector<TextureSlot> mTextures;
    std::vector<nDraw::Material*> mMaterials;
    std::vector<uint32_t> mNameCrc;      ///< per material record
    uint32_t mMaterialTable = 0;         ///< byte offset of the material records
};
