#version 450
// Fills colour targets 0 to 3 with the quad's colour: the clear of 4 targets.
layout(location = 0) in vec4 vColor;
layout(location = 0) out vec4 SV_TARGET0;
layout(location = 1) out vec4 SV_TARGET1;
layout(location = 2) out vec4 SV_TARGET2;
layout(location = 3) out vec4 SV_TARGET3;

void main() {
    SV_TARGET0 = vColor;
    SV_TARGET1 = vColor;
    SV_TARGET2 = vColor;
    SV_TARGET3 = vColor;
}
