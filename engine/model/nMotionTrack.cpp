#include "engine/model/nMotionTrack.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Reciprocals of the quantisation divisors (2^n - 16), applied as multiplications in
// single precision.
constexpr float kMotionRecip16 = 1.0f / 65520.0f;
constexpr float kMotionRecip14 = 1.0f / 16368.0f;
constexpr float kMotionRecip11 = 1.0f / 2032.0f;
constexpr float kMotionRecip9 = 1.0f / 496.0f;
constexpr float kMotionRecip8 = 1.0f / 240.0f;
constexpr float kMotionRecip7 = 1.0f / 112.0f;

const MotionTrackBounds kMotionNoBounds = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};

template <class T>
T motionRead(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

float motionDequant(const MotionTrackBounds& b, int c, uint32_t code, float recip) {
    return b.mBias[c] + b.mScale[c] * (static_cast<float>(static_cast<int32_t>(code) - 8) * recip);
}

// ---- Frame counts of one key --------------------------------------------------------

using MotionKeyFrames = float (*)(const uint8_t* key);

float motionFramesNone(const uint8_t*) { return 0.0f; }
float motionFramesOne(const uint8_t*) { return 1.0f; }
float motionFramesU32At12(const uint8_t* k) { return static_cast<float>(motionRead<uint32_t>(k + 12)); }
float motionFramesU32At4(const uint8_t* k) { return static_cast<float>(motionRead<uint32_t>(k + 4)); }
float motionFramesU16At6(const uint8_t* k) { return static_cast<float>(motionRead<uint16_t>(k + 6)); }
float motionFramesU16At2(const uint8_t* k) { return static_cast<float>(motionRead<uint16_t>(k + 2)); }
float motionFramesByte3(const uint8_t* k) { return static_cast<float>(k[3]); }
float motionFramesByte1(const uint8_t* k) { return static_cast<float>(k[1]); }
float motionFramesByte7(const uint8_t* k) { return static_cast<float>(k[7]); }
float motionFramesTop4(const uint8_t* k) { return static_cast<float>(motionRead<uint32_t>(k) >> 28); }
float motionFramesEnc14(const uint8_t* k) { return static_cast<float>(motionRead<uint16_t>(k + 4) >> 12); }
float motionFramesEnc15(const uint8_t* k) { return static_cast<float>(k[4] >> 4); }

// ---- Raw vector values of one key (quaternions not yet normalised) -------------------

using MotionKeyRaw = void (*)(float* q, const uint8_t* key, const MotionTrackBounds& b);

void motionRawFloat3(float* q, const uint8_t* k, const MotionTrackBounds&) {
    std::memcpy(q, k, 3 * sizeof(float));
    q[3] = 0.0f;
}
void motionRawFloat4(float* q, const uint8_t* k, const MotionTrackBounds&) { std::memcpy(q, k, 4 * sizeof(float)); }
void motionRawU16x3(float* q, const uint8_t* k, const MotionTrackBounds& b) {
    for (int c = 0; c < 3; ++c) q[c] = motionDequant(b, c, motionRead<uint16_t>(k + 2 * c), kMotionRecip16);
    q[3] = 0.0f;
}
void motionRawU8x3(float* q, const uint8_t* k, const MotionTrackBounds& b) {
    for (int c = 0; c < 3; ++c) q[c] = motionDequant(b, c, k[c], kMotionRecip8);
    q[3] = 0.0f;
}
void motionRawSigned14x4(float* q, const uint8_t* k, const MotionTrackBounds&) {
    const uint64_t w = motionRead<uint64_t>(k);
    const int shifts[4] = {42, 28, 14, 0};
    for (int c = 0; c < 4; ++c) {
        // Sign-extend the 14-bit field.
        const int32_t v = static_cast<int32_t>(static_cast<uint32_t>((w >> shifts[c]) & 0x3FFF) << 18) >> 18;
        q[c] = static_cast<float>(v) * (1.0f / 4096.0f);
    }
}
void motionRaw7x4(float* q, const uint8_t* k, const MotionTrackBounds& b) {
    const uint32_t w = motionRead<uint32_t>(k);
    const int shifts[4] = {21, 14, 7, 0};
    for (int c = 0; c < 4; ++c) q[c] = motionDequant(b, c, (w >> shifts[c]) & 0x7F, kMotionRecip7);
}
// One axis and w quantised to 14 bits; the other two axes are the bias.
template <int Axis>
void motionRawAxisW14(float* q, const uint8_t* k, const MotionTrackBounds& b) {
    const uint32_t w = motionRead<uint32_t>(k);
    for (int c = 0; c < 3; ++c) q[c] = b.mBias[c];
    q[Axis] = motionDequant(b, Axis, w & 0x3FFF, kMotionRecip14);
    q[3] = motionDequant(b, 3, (w >> 14) & 0x3FFF, kMotionRecip14);
}
void motionRaw11x4(float* q, const uint8_t* k, const MotionTrackBounds& b) {
    const uint32_t a = motionRead<uint16_t>(k);
    const uint32_t bb = motionRead<uint16_t>(k + 2);
    const uint32_t c = motionRead<uint16_t>(k + 4);
    const uint32_t code[4] = {a & 0x7FF, ((a >> 11) & 0x1F) << 6 | (bb & 0x3F), ((bb >> 6) & 0x3FF) << 1 | (c & 1),
                              (c >> 1) & 0x7FF};
    for (int i = 0; i < 4; ++i) q[i] = motionDequant(b, i, code[i], kMotionRecip11);
}
void motionRaw9x4(float* q, const uint8_t* k, const MotionTrackBounds& b) {
    const uint32_t code[4] = {static_cast<uint32_t>(k[0]) << 1 | (k[1] & 1u),
                              static_cast<uint32_t>((k[1] >> 1) & 0x7F) << 2 | (k[2] & 3u),
                              static_cast<uint32_t>((k[2] >> 2) & 0x3F) << 3 | (k[3] & 7u),
                              static_cast<uint32_t>((k[3] >> 3) & 0x1F) << 4 | (k[4] & 0xFu)};
    for (int i = 0; i < 4; ++i) q[i] = motionDequant(b, i, code[i], kMotionRecip9);
}

enum MotionInterp : uint8_t {
    MOTION_NONE,     ///< no keys: the identity (0, 10) or the constant (1, 2)
    MOTION_LINEAR,   ///< positions and scales, w = 0
    MOTION_NLERP,    ///< quaternions, normalised also at a key
    MOTION_NLERP_RAW ///< quaternions stored whole: a key is returned as stored
};

struct MotionVectorRow {
    uint32_t mKeySize;
    MotionKeyFrames mFrames;
    MotionKeyRaw mRaw;
    MotionInterp mInterp;
    bool mQuantised;
};

const MotionVectorRow kMotionVectorRows[MotionTrack::ENCODING_NUM] = {
    {0, motionFramesNone, nullptr, MOTION_NONE, false},                 // 0: identity
    {0, motionFramesNone, nullptr, MOTION_NONE, false},                 // 1: constant
    {0, motionFramesNone, nullptr, MOTION_NONE, false},                 // 2: constant
    {16, motionFramesU32At12, motionRawFloat3, MOTION_LINEAR, false},   // 3
    {8, motionFramesU16At6, motionRawU16x3, MOTION_LINEAR, true},       // 4
    {4, motionFramesByte3, motionRawU8x3, MOTION_LINEAR, true},         // 5
    {8, motionFramesByte7, motionRawSigned14x4, MOTION_NLERP, false},   // 6
    {4, motionFramesTop4, motionRaw7x4, MOTION_NLERP, true},            // 7
    {12, motionFramesOne, motionRawFloat3, MOTION_LINEAR, false},       // 8
    {16, motionFramesOne, motionRawFloat4, MOTION_NLERP_RAW, false},    // 9
    {0, motionFramesNone, nullptr, MOTION_NONE, false},                 // 10: identity
    {4, motionFramesTop4, motionRawAxisW14<0>, MOTION_NLERP, true},     // 11
    {4, motionFramesTop4, motionRawAxisW14<1>, MOTION_NLERP, true},     // 12
    {4, motionFramesTop4, motionRawAxisW14<2>, MOTION_NLERP, true},     // 13
    {6, motionFramesEnc14, motionRaw11x4, MOTION_NLERP, true},          // 14
    {5, motionFramesEnc15, motionRaw9x4, MOTION_NLERP, true},           // 15
};

// ---- Float keys --------------------------------------------------------------------------

using MotionFloatRaw = float (*)(const uint8_t* key, const MotionFloatTrack& t);

float motionFloatZero(const uint8_t*, const MotionFloatTrack&) { return 0.0f; }
float motionFloatPlain(const uint8_t* k, const MotionFloatTrack&) { return motionRead<float>(k); }
float motionFloatU16(const uint8_t* k, const MotionFloatTrack& t) {
    return t.mConstant + t.mScale * (static_cast<float>(static_cast<int32_t>(motionRead<uint16_t>(k)) - 8) * kMotionRecip16);
}
float motionFloatU8(const uint8_t* k, const MotionFloatTrack& t) {
    return t.mConstant + t.mScale * (static_cast<float>(static_cast<int32_t>(k[0]) - 8) * kMotionRecip8);
}

struct MotionFloatRow {
    uint32_t mKeySize;
    MotionKeyFrames mFrames;
    MotionFloatRaw mRaw;
};

const MotionFloatRow kMotionFloatRows[MotionFloatTrack::ENCODING_NUM] = {
    {0, motionFramesNone, motionFloatZero},    // 0: 0
    {4, motionFramesOne, motionFloatZero},     // 1: one frame a key, value 0
    {0, motionFramesNone, motionFloatZero},    // 2: the constant (answered before the walk)
    {8, motionFramesU32At4, motionFloatPlain}, // 3
    {4, motionFramesU16At2, motionFloatU16},   // 4
    {2, motionFramesByte1, motionFloatU8},     // 5
};

// ---- The walk --------------------------------------------------------------------------

struct MotionWalk {
    const uint8_t* mpKey; ///< the key to decode; null when the track holds no whole key
    float mT;             ///< 0: this key alone; otherwise toward the next key
};

// Finds the key whose segment holds `x`, from the slot's cursor, and leaves the cursor
// there. Only whole keys inside [first, end) are visited; the last of them ends the
// track whatever its stored length.
template <class Slot>
MotionWalk motionWalk(Slot& slot, const uint8_t* first, const uint8_t* end, uint32_t size, MotionKeyFrames frames,
                      float x) {
    if (size == 0 || first == nullptr || end <= first) return {nullptr, 0.0f};
    const size_t count = static_cast<size_t>(end - first) / size;
    if (count == 0) return {nullptr, 0.0f};
    const uint8_t* last = first + (count - 1) * size;

    const uint8_t* key = slot.mpKey;
    float start = slot.mStartFrame;
    if (key < first || key > last || static_cast<size_t>(key - first) % size != 0) {
        key = first; // a cursor of another track
        start = 0.0f;
    }
    // Far back: searching from the first key is cheaper than walking back.
    if (x < start && start - x > x) {
        key = first;
        start = 0.0f;
    }

    float t = 0.0f;
    if (!(x < start)) {
        for (;;) {
            const float length = frames(key);
            if (length == 0.0f || key == last) break; // the last key holds
            if (start + length > x) {
                t = (x - start) / length;
                break;
            }
            key += size;
            start += length;
        }
    } else {
        float length = 0.0f;
        while (x < start && key != first) {
            key -= size;
            length = frames(key);
            start -= length;
        }
        if (!(x < start) && length > 0.0f) t = (x - start) / length;
    }
    slot.mpKey = key;
    slot.mStartFrame = start;
    return {key, t};
}

void motionNormalise(float* q) {
    const float sum = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (!(sum > 0.0f)) { // a zero (or broken) key: the identity rather than NaNs
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    const float inv = 1.0f / std::sqrt(sum);
    for (int c = 0; c < 4; ++c) q[c] *= inv;
}

void motionIdentity(float* out) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
}

} // namespace

uint32_t getMotionKeySize(uint8_t encoding) {
    return encoding < MotionTrack::ENCODING_NUM ? kMotionVectorRows[encoding].mKeySize : 0;
}

bool isMotionEncodingQuantised(uint8_t encoding) {
    return encoding < MotionTrack::ENCODING_NUM && kMotionVectorRows[encoding].mQuantised;
}

void bindMotionTrack(MotionTrackSlot& slot, const MotionTrack* track) {
    slot.mpTrack = track;
    slot.mStartFrame = 0.0f;
    slot.mpKey = track ? track->mpKeys : nullptr;
    slot.mWeight = track ? track->mWeight : 0.0f;
}

float* evalMotionTrack(float* out, MotionTrackSlot& slot, float frame) {
    const MotionTrack* track = slot.mpTrack;
    if (!track || track->mEncoding >= MotionTrack::ENCODING_NUM) {
        motionIdentity(out);
        return out;
    }
    const MotionVectorRow& row = kMotionVectorRows[track->mEncoding];
    if (row.mInterp == MOTION_NONE) {
        if (track->mEncoding == 1 || track->mEncoding == 2) {
            std::memcpy(out, track->mConstant, sizeof(track->mConstant));
        } else {
            motionIdentity(out);
        }
        return out;
    }
    const MotionWalk walk = motionWalk(slot, track->mpKeys, track->mpKeysEnd, row.mKeySize, row.mFrames, frame);
    if (!walk.mpKey) {
        motionIdentity(out);
        return out;
    }
    const MotionTrackBounds& bounds = track->mpBounds ? *track->mpBounds : kMotionNoBounds;
    if (walk.mT == 0.0f) {
        row.mRaw(out, walk.mpKey, bounds);
        if (row.mInterp == MOTION_NLERP) motionNormalise(out);
        return out;
    }
    float a[4];
    float b[4];
    row.mRaw(a, walk.mpKey, bounds);
    row.mRaw(b, walk.mpKey + row.mKeySize, bounds);
    const float t = walk.mT;
    if (row.mInterp == MOTION_LINEAR) {
        for (int c = 0; c < 3; ++c) out[c] = a[c] + (b[c] - a[c]) * t;
        out[3] = 0.0f;
        return out;
    }
    // Quaternions: take the shorter way round, then renormalise the blend.
    if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] < 0.0f) {
        for (float& v : b) v = -v;
    }
    for (int c = 0; c < 4; ++c) out[c] = a[c] + (b[c] - a[c]) * t;
    motionNormalise(out);
    return out;
}

void bindMotionFloatTrack(MotionFloatTrackSlot& slot, const MotionFloatTrack* track) {
    slot.mpTrack = track;
    slot.mStartFrame = 0.0f;
    slot.mpKey = track ? track->mpKeys : nullptr;
}

float evalMotionFloatTrack(MotionFloatTrackSlot& slot, float frame) {
    const MotionFloatTrack* track = slot.mpTrack;
    if (!track || track->mEncoding >= MotionFloatTrack::ENCODING_NUM) return 0.0f;
    if (track->mEncoding == 2) return track->mConstant;
    const MotionFloatRow& row = kMotionFloatRows[track->mEncoding];
    const MotionWalk walk = motionWalk(slot, track->mpKeys, track->mpKeysEnd, row.mKeySize, row.mFrames, frame);
    if (!walk.mpKey) return 0.0f;
    const float a = row.mRaw(walk.mpKey, *track);
    if (walk.mT == 0.0f) return a;
    const float b = row.mRaw(walk.mpKey + row.mKeySize, *track);
    return (1.0f - walk.mT) * a + walk.mT * b;
}
