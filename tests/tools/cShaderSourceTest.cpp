#include "tools/shader_tool/cShaderSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Binding = ZrGpuShaderBlob::Binding;

ZrGpuShaderBlob sourceReflect(ZrGpuStage stage, const std::string& text) {
    ZrGpuShaderBlob blob;
    std::string error;
    EXPECT_TRUE(cShaderSource::reflect(stage, text, &blob, &error)) << error;
    return blob;
}

TEST(cShaderSourceTest, APixelProgramGivesItsBindingsTargetsAndFlags) {
    const std::string text = R"(#version 450
layout(std140, binding = 3) uniform CBTone { vec4 mScale; };
layout(binding = 1) uniform sampler2D tAlbedo; // sampler sLinear 2
layout(binding = 4) uniform sampler2DArray tShadow;   // no sampler named: its own point
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 SV_TARGET0;
layout(location = 2) out vec4 SV_TARGET2;
void main() {
    vec4 c = texture(tAlbedo, vUv) * mScale;
    if (c.a < 0.5) discard;
    SV_TARGET0 = c;
    SV_TARGET2 = c;
    gl_FragDepth = 0.5;
}
)";
    const ZrGpuShaderBlob blob = sourceReflect(ZrGpuStage::PIXEL, text);
    EXPECT_EQ(blob.mStage, ZrGpuStage::PIXEL);
    EXPECT_EQ(blob.mGlsl, text); // the text travels as it stands
    EXPECT_EQ(blob.mTargetMask, 0x5u);
    EXPECT_EQ(blob.mFlags, ZrGpuShaderBlob::FLAG_DISCARD | ZrGpuShaderBlob::FLAG_DEPTH_OUTPUT);
    const std::vector<Binding> want = {{"CBTone", Binding::CBUFFER, 3, ZrGpuShaderBlob::NO_SAMPLER},
                                       {"sLinear", Binding::SAMPLER, 2, ZrGpuShaderBlob::NO_SAMPLER},
                                       {"tAlbedo", Binding::TEXTURE, 1, 2},
                                       {"tShadow", Binding::TEXTURE, 4, ZrGpuShaderBlob::NO_SAMPLER}};
    EXPECT_EQ(blob.mBindings, want);

    // What is reflected survives the blob's own writer and reader.
    const std::vector<uint8_t> bytes = blob.write();
    ZrGpuShaderBlob back;
    ASSERT_TRUE(ZrGpuShaderBlob::read(bytes.data(), bytes.size(), &back, nullptr));
    EXPECT_EQ(back, blob);
}

TEST(cShaderSourceTest, CommentsAndOtherStagesAddNothing) {
    // In a vertex program outputs are varyings, not targets, and discard means nothing.
    const ZrGpuShaderBlob vs = sourceReflect(ZrGpuStage::VERTEX, R"(#version 450
layout(location = 0) in vec4 POSITION;
layout(location = 3) out vec2 vUv;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = POSITION; vUv = POSITION.zw; }
)");
    EXPECT_EQ(vs.mTargetMask, 0u);
    EXPECT_TRUE(vs.mBindings.empty());

    // Declarations and words inside comments are not read; a preprocessor line is skipped.
    const ZrGpuShaderBlob ps = sourceReflect(ZrGpuStage::PIXEL, R"(#version 450
#define UNUSED uniform float x;
/* layout(binding = 0) uniform sampler2D tOld;
   discard */
// uniform float y; gl_FragDepth
layout(location = 0) out vec4 SV_TARGET0;
void main() { SV_TARGET0 = vec4(1.0); }
)");
    EXPECT_TRUE(ps.mBindings.empty());
    EXPECT_EQ(ps.mFlags, 0u);
    EXPECT_EQ(ps.mTargetMask, 1u);
}

TEST(cShaderSourceTest, OneSamplerServesTwoTextures) {
    const ZrGpuShaderBlob blob = sourceReflect(ZrGpuStage::PIXEL, R"(#version 450
layout(binding = 0) uniform sampler2D tA; // sampler sPoint 1
layout(binding = 1) uniform sampler2D tB; // sampler sPoint 1
void main() {}
)");
    ASSERT_EQ(blob.mBindings.size(), 3u);
    EXPECT_EQ(blob.mBindings[0], (Binding{"sPoint", Binding::SAMPLER, 1, ZrGpuShaderBlob::NO_SAMPLER}));
    EXPECT_EQ(blob.mBindings[2].mSamplerPoint, 1u);
}

TEST(cShaderSourceTest, TextsThatCannotBeReflectedFailWithTheirLine) {
    struct Case {
        const char* mText;
        const char* mReason; ///< a part of the reason
    };
    const std::string longName(256, 'n');
    const std::string longDecl = "layout(binding = 0) uniform sampler2D " + longName + ";\n";
    const Case cases[] = {
        {"", "empty"},
        {"uniform sampler2D tNoPoint;\n", "without a layout"},
        {"layout(std140) uniform CBNoPoint { vec4 a; };\n", "without a binding point"},
        {"layout(binding = 16) uniform sampler2D tHigh;\n", "not a point below 16"},
        {"layout(binding = x) uniform sampler2D tWord;\n", "not a point below 16"},
        {"layout(binding = 0) uniform float gPlain;\n", "plain uniform"},
        {"layout(binding = 0) uniform CBA { vec4 a; };\nlayout(binding = 0) uniform CBB { vec4 b; };\n", "share point 0"},
        {"layout(binding = 0) uniform sampler2D tA; // sampler s 0\n"
         "layout(binding = 1) uniform sampler2D tB; // sampler s 1\n",
         "at two points"},
        {"layout(binding = 0) uniform sampler2D tA; // sampler s\n", "without a point"},
        {"layout(binding = 0) uniform sampler2D tA;\nlayout(binding = 1) uniform sampler2D tA;\n", "declared twice"},
        {"layout(location = 8) out vec4 SV_TARGET8;\n", "above 7"},
        {"/* never closed\nvoid main() {}\n", "not closed"},
        {"void main() { }\n}\n", "closing brace"},
        {"layout(binding = 0\n", "not closed"},
        {longDecl.c_str(), "not a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        ZrGpuShaderBlob blob;
        blob.mGlsl = "kept";
        std::string error;
        EXPECT_FALSE(cShaderSource::reflect(ZrGpuStage::PIXEL, c.mText, &blob, &error));
        EXPECT_NE(error.find(c.mReason), std::string::npos) << error;
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
        EXPECT_EQ(blob.mGlsl, "kept"); // the output is left as it was
    }
    // A zero byte inside the text.
    std::string error;
    ZrGpuShaderBlob blob;
    EXPECT_FALSE(cShaderSource::reflect(ZrGpuStage::PIXEL, std::string("void main() {}\0", 15), &blob, &error));
    EXPECT_NE(error.find("zero byte"), std::string::npos) << error;
}

TEST(cShaderSourceTest, ErrorsNameTheLineTheyAreOn) {
    ZrGpuShaderBlob blob;
    std::string error;
    EXPECT_FALSE(cShaderSource::reflect(ZrGpuStage::PIXEL, "#version 450\n/* two\nlines */\nuniform float f;\n", &blob,
                                        &error));
    EXPECT_EQ(error.rfind("line 4:", 0), 0u) << error;
}

} // namespace
