#version 450
// Fills colour targets 0 to 1 with the quad's colour: the clear of 2 targets.
layout(location = 0) in vec4 vColor;
layout(location = 0) out vec4 SV_TARGET0;
layout(location = 1) out vec4 SV_TARGET1;

void main() {
    SV_TARGET0 = vColor;
    SV_TARGET1 = vColor;
}
