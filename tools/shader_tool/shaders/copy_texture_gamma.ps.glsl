#version 450
// Copies the source texture raised to a power: the presentation's gamma
// correction where the output has no gamma ramp (a window). Float 0 of the
// copy's constant block is the exponent, 1 / Gamma; alpha is copied as it is.
layout(std140, binding = 0) uniform CBCopyParam {
    vec4 fCopyParam;
};
layout(binding = 0) uniform sampler2D tCopySource; // sampler sCopySource 0
layout(location = 0) in vec2 vTexcoord;
layout(location = 0) out vec4 SV_TARGET0;

void main() {
    vec4 texel = texture(tCopySource, vTexcoord);
    SV_TARGET0 = vec4(pow(max(texel.rgb, vec3(0.0)), vec3(fCopyParam.x)), texel.a);
}
