#pragma once
// The compiled code of a shader on the OpenGL device: a blob of our own that
// carries the GLSL text and the reflection the renderer reads of a program
// (its resource bindings, the targets it writes, whether it discards). The
// shader tool writes blobs with `write`; the device and the tools read them
// with `read`, which checks every size, count and offset against the bytes.
//
// Layout (little-endian 32-bit words):
//   "ZGSB", version 1, stage (ZrGpuStage), chunk count (1 to 16), then each
//   chunk: a four-letter tag, its byte size, its bytes padded to 4.
//   "GLSL": the program's text, without a terminating zero.
//   "REFL": flags (bit 0 discards, bit 1 writes SV_DEPTH), target mask (bit n:
//   writes SV_TARGET n), binding count (up to 512), then each binding: type
//   (`Binding::Type`), bind point (below 16), sampler point (textures: the
//   sampler slot that samples it; NO_SAMPLER for none), name length (1 to 255),
//   the name padded to 4.
// Each of the two chunks comes exactly once; chunks of other tags are skipped.
//
//   ZrGpuShaderBlob blob;
//   blob.mStage = ZrGpuStage::PIXEL;
//   blob.mGlsl = "#version 450\n...";
//   blob.mTargetMask = 1;
//   std::vector<uint8_t> bytes = blob.write();
//   ZrGpuShaderBlob back;
//   std::string error;
//   if (!ZrGpuShaderBlob::read(bytes.data(), bytes.size(), &back, &error)) ...

#include "platform/gpu/ZrGpuDevice.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ZrGpuShaderBlob {
public:
    /// One resource a program binds, by the name it has in the GLSL text.
    struct Binding {
        /// The kinds of the Direct3D 10 shader input types the renderer reads.
        enum Type : uint32_t { CBUFFER = 0, TBUFFER = 1, TEXTURE = 2, SAMPLER = 3 };
        std::string mName;
        uint32_t mType = CBUFFER;
        uint32_t mBindPoint = 0;
        uint32_t mSamplerPoint = 0xFFFFFFFF;

        bool operator==(const Binding&) const = default;
    };

    static constexpr uint32_t VERSION = 1;
    static constexpr uint32_t FLAG_DISCARD = 1;
    static constexpr uint32_t FLAG_DEPTH_OUTPUT = 2;
    static constexpr uint32_t NO_SAMPLER = 0xFFFFFFFF;
    static constexpr uint32_t MAX_BINDINGS = 512;
    static constexpr uint32_t MAX_CHUNKS = 16;
    static constexpr uint32_t MAX_NAME = 255;
    /// The largest blob either side accepts (16 MiB).
    static constexpr size_t MAX_BYTES = 16u << 20;

    ZrGpuStage mStage = ZrGpuStage::VERTEX;
    std::string mGlsl;
    uint32_t mFlags = 0;
    uint32_t mTargetMask = 0;
    std::vector<Binding> mBindings;

    /// The blob's bytes. What `read` would refuse (an empty text, a name too long, too many
    /// bindings ...) is written as it is, so that tests can make bad blobs with it.
    [[nodiscard]] std::vector<uint8_t> write() const;
    /// Reads `size` bytes into `out`; false with the reason in `error` (when given) for
    /// anything malformed, and `out` is then left unchanged.
    [[nodiscard]] static bool read(const void* data, size_t size, ZrGpuShaderBlob* out, std::string* error);

    bool operator==(const ZrGpuShaderBlob&) const = default;
};
