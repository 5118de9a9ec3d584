#version 450
// The quad of a clear or a copy of the bound targets: four vertices of seven
// floats (x, y, z in device coordinates, then the colour r, g, b, a). The
// engine's vertex format merges that run of floats into two elements, so
// POSITION brings x, y, z, r and NORMAL brings g, b, a.
layout(location = 0) in vec4 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 0) out vec4 vColor;
out gl_PerVertex { vec4 gl_Position; };

void main() {
    gl_Position = vec4(POSITION.xyz, 1.0);
    vColor = vec4(POSITION.w, NORMAL);
}
