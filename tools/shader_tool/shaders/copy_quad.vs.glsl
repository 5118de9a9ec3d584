#version 450
// The quad of a texture copy: four vertices of four floats (x, y in device
// coordinates, then u, v), one element of the engine's vertex format.
layout(location = 0) in vec4 POSITION;
layout(location = 0) out vec2 vTexcoord;
out gl_PerVertex { vec4 gl_Position; };

void main() {
    gl_Position = vec4(POSITION.xy, 0.0, 1.0);
    vTexcoord = POSITION.zw;
}
