#pragma once
// A shader cache file ("sch"): one compiled shader for one shader key, with the
// description of the key it was built for (`ShaderKeyDesc`). The shader system
// loads one on demand when dynamic shader loading is on.
//
// File (little-endian): "SCH\0", major 53, minor 36 (16 bits each), the key's
// low and high word, a word not read, four layout ids, the layout word, a word
// not read, six 12-byte stage records (vertex, pixel, geometry, three more:
// byte-code size in bits 10-31 of the first word, identity hash, file offset
// of the byte code), the five words of the version digest, then from byte 136
// the key description (56 + 8 x entries bytes, then 8 zero bytes).
//
// `load` checks every size, count and offset against the file, remaps the ids
// for the database in use, verifies the description and its version digest,
// and keeps the file's bytes unchanged and read only: the byte code is reached
// through `getCode`, the remapped values are kept beside the bytes. `write` is
// the one writer of the layout.

#include "engine/io/cResource.h"
#include "engine/render/shader/ShaderKeyDesc.h"

#include <cstdint>
#include <vector>

class rShaderCache : public cResource {
    ZR_DTI_DECLARE(rShaderCache)

    static constexpr uint32_t MAGIC = 0x00484353; // "SCH\0"
    static constexpr uint16_t MAJOR = 53;
    static constexpr uint16_t MINOR = 36;
    static constexpr uint32_t STAGE_NUM = 6;
    /// File offsets of the parts.
    static constexpr uint32_t STAGE_OFFSET = 44;
    static constexpr uint32_t DIGEST_OFFSET = 116;
    static constexpr uint32_t DESC_OFFSET = 136;

    struct Stage {
        uint32_t mSize = 0;   ///< bytes of byte code, 0: no program
        uint32_t mHash = 0;   ///< identity of the program
        uint32_t mOffset = 0; ///< file offset of the byte code
    };

    /// What `write` lays out.
    struct Image {
        struct Code {
            std::vector<uint8_t> mCode;
            uint32_t mHash = 0;
        };
        uint16_t mMajor = MAJOR, mMinor = MINOR;
        uint32_t mKeyLow = 0, mKeyHigh = 0;
        uint32_t mLayout[4] = {};
        uint32_t mLayoutWord = 0;
        Code mStage[STAGE_NUM];
        uint32_t mDigest[5] = {};
        /// Entries' values as the file holds them (constant buffers: offsets from the
        /// description's start, for example into `mTail`).
        ShaderKeyDesc mDesc;
        /// Words written after the description's closing zeros (constant-buffer contents).
        std::vector<uint32_t> mTail;
    };

    /// A binary file: found below the native folder.
    rShaderCache() { mAttr = ATTR_NATIVE; }

    const char* getExtension() override { return "sch"; }

    /// Reads a cache file; false (messages printed, nothing kept) for a bad one.
    bool load(ZrStream* stream) override;
    void clear() override;
    [[nodiscard]] static std::vector<uint8_t> write(const Image& image);

    /// Rewrites the description's ids for the database in use and verifies it; false with
    /// the reason printed. Constant-buffer offsets become the addresses of their contents
    /// in this file's bytes (0 stays 0).
    [[nodiscard]] bool remapKeyDesc(ShaderKeyDesc& desc) const;

    /// The file's bytes (empty when nothing is loaded).
    [[nodiscard]] const std::vector<uint8_t>& getData() const { return mData; }
    [[nodiscard]] const Stage& getStage(uint32_t s) const { return mStage[s % STAGE_NUM]; }
    /// The byte code of stage `s`, or null when it has none.
    [[nodiscard]] const uint8_t* getCode(uint32_t s) const;
    /// The four layout ids remapped (0: no stream) and the layout word.
    [[nodiscard]] const uint32_t* getLayout() const { return mLayout; }
    [[nodiscard]] uint32_t getLayoutWord() const { return mLayoutWord; }
    [[nodiscard]] uint32_t getKeyLow() const { return mKeyLow; }
    [[nodiscard]] uint32_t getKeyHigh() const { return mKeyHigh; }
    [[nodiscard]] const ShaderKeyDesc& getKeyDesc() const { return mDesc; }

private:
    std::vector<uint8_t> mData;
    Stage mStage[STAGE_NUM];
    uint32_t mLayout[4] = {};
    uint32_t mLayoutWord = 0;
    uint32_t mKeyLow = 0, mKeyHigh = 0;
    ShaderKeyDesc mDesc;
};
