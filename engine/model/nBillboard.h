#pragma once
// Billboard and particle maths shared by effects, particle generators and
// their vertex emitters: rotations re-orthonormalised with one axis locked to
// a world axis (modes 2-8) or turned toward the eye (modes 9-12), a scaled
// matrix aimed at a point, texture-coordinate pairs, integer and colour
// ranges, colour fades, the draw sort word and flags, the frame-table entry of
// a range, and the colour constant of a particle draw. Stateless; only
// `writeColorConstant` takes command memory.
//
// Matrices are row vectors: rows 0-2 the local X, Y and Z axes (their fourth
// floats written 0), row 3 the position (read only). normalize(v) leaves
// vectors shorter than 1.1920929e-7 unchanged; "exactly zero" compares all
// three components with 0.

#include "engine/core/ZrVector.h"

#include <cstddef>
#include <cstdint>

class cDraw;

namespace nBillboard {

/// Modes 2/6 lock X, 3/7 lock Y, 4/8 lock Z; other modes leave `m` unchanged.
void setBillboardAxisMatrix(ZrMatrix44& m, uint32_t mode);
/// Modes 9 (face the eye), 10 (X locked), 11 (Y locked), 12 (Z locked) toward `eye`, with
/// `up`; other modes leave `m` unchanged.
void setBillboardDirMatrix(ZrMatrix44& m, const ZrVector3& eye, const ZrVector3& up, uint32_t mode);
/// Aims row 2 at `target` keeping each row's length (over its four floats).
void setLookAtMatrix(ZrMatrix44& m, const ZrVector3& target, const ZrVector3& up);
/// offset + b + (a - b) t with a = pair `i` (0 or 1) and b the other one, each component
/// wrapped into [-1, 1] (beyond 1 by u - (trunc(u) + 1), below -1 by u + (1 - trunc(u))).
void lerpTexCoord(const float table[2][2], float out[2], uint32_t i, float t, const float offset[2]);
/// The draw word (bits 5-15 priority, 26-29 from flags 0x100, 0x200, 0x1000) and the value
/// word after it.
void setDrawSortWord(uint32_t word[2], uint32_t priority, uint32_t flags, uint32_t value);
/// a + (((b - a) t) >> 8), ends picked by bits 25 (a) and 24 (b) of `flags`; t in 1/256.
[[nodiscard]] int32_t lerpIntRange(const int32_t value[2], uint32_t flags, int32_t t);
/// Without a range (null): (0, 0, 1, 0). Else B + (A - B) t, or A + (B - A) t with flag bit 8.
[[nodiscard]] ZrVector4 lerpColorRange(const ZrVector4* range, uint32_t flags, float t);
/// Fade mode = bits 12-15 of `flags`, k = (int)(f x 256): modes 1, 3, 5, 7 scale alpha (byte
/// 3), modes 2, 4, 6, 8 the three channels, by k >> 8; other modes keep the colour.
[[nodiscard]] uint32_t fadeColor(uint32_t flags, uint32_t color, float f);

/// The fields of a generator's draw record that `copyDrawFlags` writes.
struct DrawFlags {
    uint32_t mFlags = 0;
    uint16_t mValue = 0;
    uint32_t mWord = 0;
};
/// From a parameter record's draw flag word and the 16-bit value after it: the flag word
/// gets the low 16 bits, bits 16 and 17 set and bits 18-21 from bits 24-27; the value is
/// copied and the further word cleared.
void copyDrawFlags(DrawFlags& out, uint32_t paramFlags, uint16_t paramValue);

/// What the frame-table lookup needs of an effect's frame timer; game code implements it
/// over its own timers.
class cBlendFrameTimer {
public:
    virtual ~cBlendFrameTimer() = default;
    /// The frame between `from` and `to` at blend rate `t`, honouring the timer's loop and
    /// reverse flags.
    [[nodiscard]] virtual int32_t getBlendFrame(float from, float to, float t) const = 0;
    /// The number of the frame table the timer plays.
    [[nodiscard]] virtual uint16_t getTableNo() const = 0;
};
/// The 24-byte entry of frame n = the timer's blend frame over the range (ends picked by
/// flag bits 25 and 24 as in `lerpIntRange`) at `t`, in table k = the timer's table number
/// of `data`: 32-byte table descriptors at its start, each beginning with the table's
/// offset from the start. Null without data, or when the descriptor or the entry lies
/// outside the `size` bytes, or n is negative.
[[nodiscard]] const uint8_t* getRangeFrameEntry(const uint8_t* data, size_t size, const float range[2],
                                                uint32_t flags, const cBlendFrameTimer& timer, float t);

/// A particle draw command's hold on its colour constant.
struct ColorConstantCommand {
    uint32_t mContextNo = 0;           ///< entry of the context list; 0 names none
    const float* mpConstant = nullptr; ///< the 16 bytes of the constant, in command memory
    uint8_t mbConstant = 0;            ///< 1 once the constant is written
};
/// Only with bit 1 of `recordFlags`: 16 bytes of the command's context's command memory get
/// the colour's x, y, z and then its fourth value, and the command points at them. Nothing
/// for context number 0 or one past `contextNum`, or when no memory is left.
void writeColorConstant(uint8_t recordFlags, const ZrVector4& color, ColorConstantCommand& command,
                        cDraw* const* contexts, uint32_t contextNum);

} // namespace nBillboard
