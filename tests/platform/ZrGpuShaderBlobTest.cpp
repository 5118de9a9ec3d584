#include "platform/gpu/ZrGpuShaderBlob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

ZrGpuShaderBlob shaderBlobSample() {
    ZrGpuShaderBlob blob;
    blob.mStage = ZrGpuStage::PIXEL;
    blob.mGlsl = "#version 450\nlayout(location = 0) out vec4 SV_TARGET0;\nvoid main() { "
                 "SV_TARGET0 = vec4(1); }\n";
    blob.mFlags = ZrGpuShaderBlob::FLAG_DISCARD | ZrGpuShaderBlob::FLAG_DEPTH_OUTPUT;
    blob.mTargetMask = 0x5; // SV_TARGET0 and SV_TARGET2
    blob.mBindings = {{"cbScene", ZrGpuShaderBlob::Binding::CBUFFER, 1, ZrGpuShaderBlob::NO_SAMPLER},
                      {"tAlbedo", ZrGpuShaderBlob::Binding::TEXTURE, 15, 2},
                      {"s", ZrGpuShaderBlob::Binding::SAMPLER, 2, ZrGpuShaderBlob::NO_SAMPLER}};
    return blob;
}

void shaderBlobPutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    ASSERT_LE(at + 4, bytes.size());
    std::memcpy(&bytes[at], &v, 4);
}

TEST(ZrGpuShaderBlobTest, WhatIsWrittenReadsBackTheSame) {
    const ZrGpuShaderBlob blob = shaderBlobSample();
    const std::vector<uint8_t> bytes = blob.write();
    EXPECT_EQ(bytes.size() % 4, 0u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "ZGSB");
    ZrGpuShaderBlob back;
    std::string error;
    ASSERT_TRUE(ZrGpuShaderBlob::read(bytes.data(), bytes.size(), &back, &error)) << error;
    EXPECT_EQ(back, blob);

    // A chunk of another tag is passed over.
    std::vector<uint8_t> extra = bytes;
    extra[12] = 3; // chunk count
    const uint8_t note[] = {'N', 'O', 'T', 'E', 2, 0, 0, 0, 'h', 'i', 0, 0};
    extra.insert(extra.end(), note, note + sizeof(note));
    ASSERT_TRUE(ZrGpuShaderBlob::read(extra.data(), extra.size(), &back, &error)) << error;
    EXPECT_EQ(back, blob);
}

TEST(ZrGpuShaderBlobTest, EveryCutShortBlobIsRefusedAndLeavesTheOutputAlone) {
    const std::vector<uint8_t> bytes = shaderBlobSample().write();
    ZrGpuShaderBlob out;
    out.mGlsl = "untouched";
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::string error;
        EXPECT_FALSE(ZrGpuShaderBlob::read(bytes.data(), size, &out, &error)) << size;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(out.mGlsl, "untouched");
    EXPECT_FALSE(ZrGpuShaderBlob::read(nullptr, 16, &out, nullptr));
}

struct ShaderBlobBadCase {
    const char* mWhat;
    std::function<void(ZrGpuShaderBlob&)> mEditBlob; ///< a blob the writer writes as it is
    const char* mError;
};

TEST(ZrGpuShaderBlobTest, MalformedContentsAreRefusedWithTheirReason) {
    using B = ZrGpuShaderBlob::Binding;
    const std::vector<ShaderBlobBadCase> cases = {
        {"empty text", [](ZrGpuShaderBlob& b) { b.mGlsl.clear(); }, "empty GLSL text"},
        {"zero in the text", [](ZrGpuShaderBlob& b) { b.mGlsl[3] = '\0'; }, "zero byte in the GLSL text"},
        {"unknown flag", [](ZrGpuShaderBlob& b) { b.mFlags = 4; }, "unknown flags"},
        {"ninth target", [](ZrGpuShaderBlob& b) { b.mTargetMask = 0x100; }, "target beyond SV_TARGET7"},
        {"binding type", [](ZrGpuShaderBlob& b) { b.mBindings[0].mType = 4; }, "unknown binding type"},
        {"bind point 16", [](ZrGpuShaderBlob& b) { b.mBindings[1].mBindPoint = 16; }, "bind point out of range"},
        {"sampler point 16", [](ZrGpuShaderBlob& b) { b.mBindings[1].mSamplerPoint = 16; },
         "sampler point out of range"},
        {"sampler point on a buffer", [](ZrGpuShaderBlob& b) { b.mBindings[0].mSamplerPoint = 0; },
         "sampler point out of range"},
        {"empty name", [](ZrGpuShaderBlob& b) { b.mBindings[2].mName.clear(); }, "name length out of range"},
        {"long name", [](ZrGpuShaderBlob& b) { b.mBindings[2].mName.assign(256, 'n'); }, "name length out of range"},
        {"zero in a name", [](ZrGpuShaderBlob& b) { b.mBindings[2].mName = std::string("a\0b", 3); },
         "zero byte in a name"},
        {"513 bindings",
         [](ZrGpuShaderBlob& b) {
             b.mBindings.assign(513, B{"t", B::TEXTURE, 0, 0});
         },
         "too many bindings"},
    };
    for (const ShaderBlobBadCase& c : cases) {
        SCOPED_TRACE(c.mWhat);
        ZrGpuShaderBlob blob = shaderBlobSample();
        c.mEditBlob(blob);
        const std::vector<uint8_t> bytes = blob.write();
        ZrGpuShaderBlob out;
        std::string error;
        EXPECT_FALSE(ZrGpuShaderBlob::read(bytes.data(), bytes.size(), &out, &error));
        EXPECT_EQ(error, c.mError);
    }
    // 512 bindings are the most a blob holds.
    ZrGpuShaderBlob full = shaderBlobSample();
    full.mBindings.assign(512, B{"t", B::TEXTURE, 0, 0});
    const std::vector<uint8_t> bytes = full.write();
    ZrGpuShaderBlob out;
    EXPECT_TRUE(ZrGpuShaderBlob::read(bytes.data(), bytes.size(), &out, nullptr));
}

TEST(ZrGpuShaderBlobTest, HeaderChunkAndCountFaultsAreRefused) {
    const std::vector<uint8_t> good = shaderBlobSample().write();
    // Offsets in the sample: header 0-15, GLSL chunk tag at 16, its size at 20, text from 24.
    const uint32_t glslSize = uint32_t(shaderBlobSample().mGlsl.size());
    const size_t reflAt = 24 + ((glslSize + 3) & ~3u);
    struct Case {
        const char* mWhat;
        size_t mAt;
        uint32_t mWord;
        const char* mError;
    };
    const std::vector<Case> cases = {
        {"magic", 0, 0x43425844, "not a shader blob"},
        {"version", 4, 2, "unknown blob version"},
        {"stage", 8, 3, "unknown stage"},
        {"no chunks", 12, 0, "chunk count out of range"},
        {"17 chunks", 12, 17, "chunk count out of range"},
        {"one chunk counted of two", 12, 1, "bytes left after the chunks"},
        {"chunk size past the end", 20, 0xFFFFFFF0u, "chunk past the end"},
        {"second GLSL tag", reflAt, 0x4C534C47, "two GLSL chunks"},
        {"binding count past the chunk", reflAt + 16, 4, "binding past the reflection"},
        {"binding count huge", reflAt + 16, 0x7FFFFFFF, "too many bindings"},
        {"reflection size short", reflAt + 4, 8, "reflection cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        std::vector<uint8_t> bytes = good;
        shaderBlobPutWord(bytes, c.mAt, c.mWord);
        ZrGpuShaderBlob out;
        std::string error;
        EXPECT_FALSE(ZrGpuShaderBlob::read(bytes.data(), bytes.size(), &out, &error));
        EXPECT_EQ(error, c.mError);
    }
    // Bytes after the last chunk are refused as well.
    std::vector<uint8_t> longer = good;
    longer.resize(longer.size() + 4);
    std::string error;
    ZrGpuShaderBlob out;
    EXPECT_FALSE(ZrGpuShaderBlob::read(longer.data(), longer.size(), &out, &error));
    EXPECT_EQ(error, "bytes left after the chunks");
}

} // namespace
