#version 450
// Copies the source texture: the texel under the quad's texture coordinate.
layout(binding = 0) uniform sampler2D tCopySource; // sampler sCopySource 0
layout(location = 0) in vec2 vTexcoord;
layout(location = 0) out vec4 SV_TARGET0;

void main() {
    SV_TARGET0 = texture(tCopySource, vTexcoord);
}
