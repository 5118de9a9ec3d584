#pragma once
// What the model draws hand to their shaders, as parameter slots of the draw
// context: each shader state is a slot that takes one of a few variants (the
// default value of the variant's own slot, bound under that slot's key), each
// per-object constant block a fresh block of the frame's command memory bound
// to its slot. Only changes are bound (`sScene::setParamIfChanged`), so a
// model drawn twice in a row records its states once.
//
// The numbering below is this engine's shader interface for models: the
// shader package declares objects at these slots (a package without them
// leaves the slots outside the context's table, and binding them does
// nothing).
//
// Also here: the stepped fractal noise of noise-animated materials and the
// inverse the object-space blocks carry, both plain functions.

#include "engine/core/ZrVector.h"

#include <cstdint>

class cDraw;

namespace nModelShaderState {

// --- shader states: the selector slot, then its variants' slots --------------------------

/// World transform: the world matrix block (`cDraw::SLOT_WORLD`) or a fixed position.
constexpr uint32_t SLOT_TRANSFORM = 3100;
constexpr uint32_t TRANSFORM_WORLD = 3101;
constexpr uint32_t TRANSFORM_FIXED = 3102;
/// Per-object variant: normal, or mirrored for symmetry models.
constexpr uint32_t SLOT_OBJECT = 3103;
constexpr uint32_t OBJECT_NORMAL = 3104;
constexpr uint32_t OBJECT_SYMMETRY = 3105;
/// Two textures of the scene target set: its read-only depth and its main colour target.
constexpr uint32_t SLOT_SCENE_DEPTH = 3106;
constexpr uint32_t SLOT_SCENE_COLOR = 3107;
/// Transparency block: float 0 the model's transparency.
constexpr uint32_t SLOT_TRANSPARENCY = 3108;
/// Dissolve: the state, its per-object block and its texture.
constexpr uint32_t SLOT_DISSOLVE = 3109;
constexpr uint32_t DISSOLVE_OFF = 3110;
constexpr uint32_t DISSOLVE_ON = 3111;
constexpr uint32_t SLOT_DISSOLVE_BLOCK = 3112;
constexpr uint32_t SLOT_DISSOLVE_TEXTURE = 3113;
/// Shadow casting.
constexpr uint32_t SLOT_SHADOW_CAST = 3114;
constexpr uint32_t SHADOW_CAST_NORMAL = 3115;
constexpr uint32_t SHADOW_CAST_ALT = 3116;
constexpr uint32_t SHADOW_CAST_NONE = 3117;
/// The shadow view block (24 words).
constexpr uint32_t SLOT_SHADOW_VIEW = 3118;
constexpr uint32_t SHADOW_VIEW_WORDS = 24;
/// Multi-shadow receiving of groups 0 and 1: normal, alternative, off.
constexpr uint32_t SLOT_RECEIVE0 = 3119;
constexpr uint32_t RECEIVE0_NORMAL = 3120;
constexpr uint32_t RECEIVE0_ALT = 3121;
constexpr uint32_t RECEIVE0_OFF = 3122;
constexpr uint32_t SLOT_RECEIVE1 = 3123;
constexpr uint32_t RECEIVE1_NORMAL = 3124;
constexpr uint32_t RECEIVE1_ALT = 3125;
constexpr uint32_t RECEIVE1_OFF = 3126;
/// Ambient mask block (4 floats).
constexpr uint32_t SLOT_AMBIENT_MASK = 3127;
/// Receive technique of a primitive: variants 0-3 (multi-shadow), four fixed states
/// (bit 0 pass 17, bit 1 shadow group 0 drawn) and the plain state.
constexpr uint32_t SLOT_RECEIVE_TECH = 3128;
constexpr uint32_t RECEIVE_TECH_VARIANT = 3129; ///< + variant (0-3)
constexpr uint32_t RECEIVE_TECH_FIXED = 3133;   ///< + (pass 17 ? 1 : 0) + (group 0 ? 2 : 0)
constexpr uint32_t RECEIVE_TECH_PLAIN = 3137;
/// Receive flags block: group 0 on, group 1 on, receive off (1.0 or 0).
constexpr uint32_t SLOT_RECEIVE_FLAGS = 3138;
/// Shadow direction block: the averaged direction at float 60.
constexpr uint32_t SLOT_SHADOW_DIR = 3139;
constexpr uint32_t SHADOW_DIR_FLOAT = 60;
/// Lighting state: normal, or the alternative of two techniques.
constexpr uint32_t SLOT_LIGHTING = 3140;
constexpr uint32_t LIGHTING_NORMAL = 3141;
constexpr uint32_t LIGHTING_ALT = 3142;
/// Vertex transform by skin-weight kind: none, kind 1, kind 2, kinds 3 and 4, above 4.
constexpr uint32_t SLOT_VERTEX = 3143;
constexpr uint32_t VERTEX_NONE = 3144;
constexpr uint32_t VERTEX_KIND1 = 3145;
constexpr uint32_t VERTEX_KIND2 = 3146;
constexpr uint32_t VERTEX_KIND34 = 3147;
constexpr uint32_t VERTEX_KIND_MANY = 3148;
/// Colour limit: normal or alternative (legacy colour limit).
constexpr uint32_t SLOT_COLOR_LIMIT = 3149;
constexpr uint32_t COLOR_LIMIT_NORMAL = 3150;
constexpr uint32_t COLOR_LIMIT_ALT = 3151;
/// Skinning: two states, each with a 32-joint, a large and a buffer variant.
constexpr uint32_t SLOT_SKIN_A = 3152;
constexpr uint32_t SLOT_SKIN_B = 3153;
constexpr uint32_t SKIN_A_VARIANT = 3154; ///< + variant (0 32 joints, 1 large, 2 buffer)
constexpr uint32_t SKIN_B_VARIANT = 3157; ///< + variant
/// Texture-driven vertices: off, skinned positions from textures, tangents from textures,
/// skinned with the texel stream.
constexpr uint32_t SLOT_TEXTURE_VERTEX = 3160;
constexpr uint32_t TEXTURE_VERTEX_OFF = 3161;
constexpr uint32_t TEXTURE_VERTEX_ON = 3162;
constexpr uint32_t TEXTURE_VERTEX_TANGENT = 3163;
constexpr uint32_t TEXTURE_VERTEX_STREAM = 3164;
/// Joint colours: plain or coloured, and the colour texture.
constexpr uint32_t SLOT_JOINT_COLOR = 3165;
constexpr uint32_t JOINT_COLOR_PLAIN = 3166;
constexpr uint32_t JOINT_COLOR_ON = 3167;
constexpr uint32_t SLOT_JOINT_COLOR_TEXTURE = 3168;
/// Morph block (the four weights first) and the skinned object-space block.
constexpr uint32_t SLOT_MORPH = 3169;
constexpr uint32_t SLOT_SKIN_OBJECT_SPACE = 3170;
/// The three vertex textures of texture-driven vertices.
constexpr uint32_t SLOT_VERTEX_TEXTURE = 3171; ///< + 0 positions, 1 normals, 2 second positions
/// The depth resolve of pass 17: plain, or with depth writes.
constexpr uint32_t SLOT_RESOLVE = 3174;
constexpr uint32_t RESOLVE_PLAIN = 3175;
constexpr uint32_t RESOLVE_ZWRITE = 3176;
/// Sky models: the sky technique state (its sky variant) and the sky block (fog rates).
constexpr uint32_t SLOT_SKY = 3177;
constexpr uint32_t SKY_ON = 3178;
constexpr uint32_t SLOT_SKY_BLOCK = 3179;
/// Symmetry models: the two alternative rasterizer states (their slots hold state objects)
/// taken for materials of cull kind 1 and 2.
constexpr uint32_t SLOT_RASTER_ALT_A = 3180;
constexpr uint32_t SLOT_RASTER_ALT_B = 3181;
/// The normal recalculation of pass 9: the pass state (position pass, the normal pass's
/// three point techniques, the copy into the normal texture) and the copy's source.
constexpr uint32_t SLOT_NORMAL_UPDATE = 3182;
constexpr uint32_t NORMAL_UPDATE_POSITION = 3183;
constexpr uint32_t NORMAL_UPDATE_NORMAL = 3184; ///< + 0, 1, 2: the point techniques
constexpr uint32_t NORMAL_UPDATE_COPY = 3187;
constexpr uint32_t SLOT_NORMAL_COPY_SOURCE = 3188;
/// The last slot of the interface.
constexpr uint32_t SLOT_LAST = 3188;

// --- material constant blocks of the two special material kinds ---------------------------

/// Noise-animated materials: the phases and period, and the 16 values written each draw.
constexpr uint32_t CBUFFER_NOISE_PARAM = 0xceb0f245;
constexpr uint32_t CBUFFER_NOISE_VALUE = 0x65ba7247;
constexpr uint32_t NOISE_PERIOD_FLOAT = 41;
constexpr float NOISE_PERIOD_DEFAULT = 120.0f;
/// Object-space block: offset and scale, then the world matrix and its inverse (28 floats).
constexpr uint32_t OBJECT_SPACE_FLOATS = 28;

// --- the context's pass bits (its branch kind) as models read them ---------------------------

constexpr uint32_t PASS_COLOR = 0x1;
constexpr uint32_t PASS_GROUP0 = 0x4;     ///< shadow group 0
constexpr uint32_t PASS_GROUP0_ALT = 0x8; ///< its variant
constexpr uint32_t PASS_NO_MODELS = 0x20;
constexpr uint32_t PASS_GROUP1 = 0x100;
constexpr uint32_t PASS_GROUP1_ALT = 0x200;
constexpr uint32_t PASS_LIT = 0x813;
constexpr uint32_t PASS_NO_DISSOLVE = 0x208;
constexpr uint32_t PASS_STENCIL_MASK = 0x1000;
/// The draw context's debug flag (bit 12 of its draw flags): failed cache recordings print.
constexpr uint32_t DRAW_DEBUG = 0x1000;

/// Truncates toward zero into [lo, hi]; NaN gives lo (sort keys and depths never wrap).
[[nodiscard]] int32_t clampInt(double v, int32_t lo, int32_t hi);
/// View-space z of world point (x, y, z) in `draw`'s camera (negative in front; 0 without one).
[[nodiscard]] float viewZ(const cDraw& draw, const ZrVector3& p);
/// The largest length of the matrix's first three rows (the scale a sphere takes through it).
[[nodiscard]] float axisScale(const ZrMatrix44& m);
/// Puts sort key `key` above the pass number of the context's pass word.
void setSortKey(cDraw& draw, uint32_t key);

/// Binds `slot` to the default of `variant` under `variant`'s key; nothing when it holds it.
void select(cDraw& draw, uint32_t slot, uint32_t variant);
/// A fresh block of at least `words` words for `slot` (declared size and defaults first),
/// bound to it; null outside the table or when command memory is exhausted.
[[nodiscard]] float* allocBlock(cDraw& draw, uint32_t slot, uint32_t words);
/// Binds texture object `texture` (may be null) to `slot` unless it holds it already.
void bindTexture(cDraw& draw, uint32_t slot, const void* texture);
/// Writes `value` into a fresh transparency block when the current block holds another.
void setTransparency(cDraw& draw, float value);

/// Writes the first three columns of `m`, each as a row of four floats (12 floats).
void writeColumns3(float* out, const ZrMatrix44& m);
/// Writes all four columns of `m`, each as four floats (16 floats).
void writeColumns4(float* out, const ZrMatrix44& m);
/// The general inverse by cofactors; the identity when the determinant is exactly 0.
[[nodiscard]] ZrMatrix44 inverseOrIdentity(const ZrMatrix44& m);

/// The hash noise of three coordinates, in [0, 1).
[[nodiscard]] float noise3(float x, float y, float z);
/// The 16 stepped values of a noise-animated material at frame `frame`: for phase j the
/// value of P and of Q, each four octaves of |noise3| at doubling scale and halving weight.
/// `period` 0 or below (a bad material block) counts as the default period.
void stepNoiseValues(const float phase[8], float period, float frame, float out[16]);

} // namespace nModelShaderState
