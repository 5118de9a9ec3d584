#pragma once
// Turns the GLSL text of one program into the OpenGL device's shader blob
// (`ZrGpuShaderBlob`): the text as it stands plus the reflection the renderer
// reads of it, found by scanning the declarations:
//
//   layout(std140, binding = 1) uniform CBCopy { vec4 mScale; };   // constant buffer "CBCopy", point 1
//   layout(binding = 0) uniform sampler2D tCopySource; // sampler sCopySource 0
//                          // texture "tCopySource", point 0, sampled by sampler "sCopySource" at point 0
//   layout(location = 2) out vec4 oColor2;   // pixel programs: writes target 2
//   discard;                                 // pixel programs: the discard flag
//   gl_FragDepth = ...;                      // pixel programs: writes depth
//
// Names are those of the shader objects the bindings read (the renderer finds
// the objects by name). A texture's sampler is named in a line comment on the
// same line ("// sampler <name> <point>"), since GLSL has no separate sampler
// objects; a texture without one is sampled through the sampler at its own
// point. Comments are otherwise ignored, as are declarations inside functions
// and preprocessor lines (a resource declared through a macro is not seen).
//
// The text is outside input: a uniform without a binding point, a point of 16
// or more, a name longer than 255 characters, two resources of one kind at one
// point, or more than 512 bindings fail with the reason; nothing is read past
// the text.

#include "platform/gpu/ZrGpuShaderBlob.h"

#include <string>

class cShaderSource {
public:
    /// The blob of `text` as a program of `stage`; false with the reason in `error` (when
    /// given) and `out` unchanged when the declarations cannot be reflected.
    [[nodiscard]] static bool reflect(ZrGpuStage stage, const std::string& text, ZrGpuShaderBlob* out,
                                      std::string* error);
};
