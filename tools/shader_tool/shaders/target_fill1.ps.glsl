#version 450
// Fills colour target 0 with the quad's colour: the clear of one target.
layout(location = 0) in vec4 vColor;
layout(location = 0) out vec4 SV_TARGET0;

void main() {
    SV_TARGET0 = vColor;
}
