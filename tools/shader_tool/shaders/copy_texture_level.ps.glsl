#version 450
// Copies one level of the source texture: the level in float 0 of the copy's
// constant block, texel for texel. A mip chain draws each level from the one
// above it this way, so that the level being drawn is never read.
layout(std140, binding = 0) uniform CBCopyParam {
    vec4 fCopyParam;
};
layout(binding = 0) uniform sampler2D tCopySource; // sampler sCopySource 0
layout(location = 0) in vec2 vTexcoord;
layout(location = 0) out vec4 SV_TARGET0;

void main() {
    SV_TARGET0 = textureLod(tCopySource, vTexcoord, fCopyParam.x);
}
