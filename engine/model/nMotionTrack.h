#pragma once
// Motion key tracks: the packed key arrays that animate one channel (a joint's
// rotation, translation or scale, the root's rotation or translation, or a plain
// float curve), and the slots through which they are played.
//
// A track is a run of keys. Each key holds the value at the start of its segment and
// the segment's length in frames; the next key ends the segment, and a key of length
// 0 ends the track. Encodings 8 and 9 (vector) and 1 (float) carry no length: each
// of their keys spans one frame.
//
// Tracks are read only through a slot: `bindMotionTrack` points a slot at the first
// key, and `evalMotionTrack` walks from the key the slot found last, so playing on a
// little (forward or back) visits one or two keys.
//
//   MotionTrackSlot slot;
//   bindMotionTrack(slot, &track);
//   float out[4];
//   evalMotionTrack(out, slot, 12.5f);  // the track's value at frame 12.5
//
// The keys lie in loaded file data. A track names the bytes its keys may occupy
// (`mpKeys` to `mpKeysEnd`): the walk never reads a key that does not lie whole in
// that range, and the last whole key in it holds like an ending key, so a track
// that lacks its ending key (or an encoding without lengths) stops at its end.
// Keys are tightly packed and read unaligned. Evaluation allocates nothing and
// takes no lock; a slot belongs to one thread at a time.

#include <cstdint>

/// Quantisation bounds of a vector track: a code q of an n-bit field decodes to
/// bias + scale * (q - 8) / (2^n - 16).
struct MotionTrackBounds {
    float mScale[4];
    float mBias[4];
};

/// A vector track: a joint's or the root's rotation, translation or scale.
struct MotionTrack {
    /// Channels (`mChannel`).
    enum : uint8_t {
        CHANNEL_ROTATION = 0,
        CHANNEL_TRANSLATION = 1,
        CHANNEL_SCALE = 2,
        CHANNEL_ROOT_ROTATION = 3,
        CHANNEL_ROOT_TRANSLATION = 4,
    };
    /// The encodings run 0..ENCODING_NUM-1; a track of another encoding plays as the
    /// identity.
    static constexpr uint8_t ENCODING_NUM = 16;

    uint8_t mEncoding = 0;
    uint8_t mChannel = 0;
    uint8_t mJointType = 2; ///< the joint type the track gives its joint (2: unchanged)
    uint8_t mJointNo = 0;
    float mWeight = 1.0f;
    float mConstant[4] = {0.0f, 0.0f, 0.0f, 0.0f}; ///< the whole track for encodings 1 and 2
    const uint8_t* mpKeys = nullptr;    ///< the first key
    const uint8_t* mpKeysEnd = nullptr; ///< the end of the bytes the keys may occupy
    const MotionTrackBounds* mpBounds = nullptr; ///< null: quantised codes decode with scale 0, bias 0
};

/// A float track: a curve of one value.
struct MotionFloatTrack {
    static constexpr uint8_t ENCODING_NUM = 6;

    uint8_t mEncoding = 0;
    float mConstant = 0.0f; ///< the value of encoding 2, the bias of quantised keys
    float mScale = 0.0f;    ///< the scale of quantised keys
    const uint8_t* mpKeys = nullptr;
    const uint8_t* mpKeysEnd = nullptr;
};

/// The cursor through which a vector track is played.
struct MotionTrackSlot {
    const MotionTrack* mpTrack = nullptr; ///< null: no track
    float mStartFrame = 0.0f;             ///< the frame at which the current key's segment starts
    const uint8_t* mpKey = nullptr;       ///< the current key
    float mWeight = 0.0f;                 ///< the track's weight, copied when bound
};

/// The cursor through which a float track is played.
struct MotionFloatTrackSlot {
    const MotionFloatTrack* mpTrack = nullptr;
    float mStartFrame = 0.0f;
    const uint8_t* mpKey = nullptr;
};

/// Points `slot` at the first key of `track` (null unbinds), start frame 0, and copies
/// the track's weight.
void bindMotionTrack(MotionTrackSlot& slot, const MotionTrack* track);

/// The value of the slot's track at `frame` into `out` (x, y, z, w); returns `out`.
/// Positions and scales come with w = 0, rotations as unit quaternions. A slot
/// without a track gives (0, 0, 0, 1).
float* evalMotionTrack(float* out, MotionTrackSlot& slot, float frame);

/// Points `slot` at the first key of `track` (null unbinds), start frame 0.
void bindMotionFloatTrack(MotionFloatTrackSlot& slot, const MotionFloatTrack* track);

/// The value of the slot's track at `frame`; 0 for a slot without a track.
float evalMotionFloatTrack(MotionFloatTrackSlot& slot, float frame);

/// The size in bytes of one key of vector encoding `encoding` (0 for encodings
/// without keys and for unknown ones); the motion-list reader sizes tracks with it.
uint32_t getMotionKeySize(uint8_t encoding);

/// Whether vector encoding `encoding` decodes through a bounds record.
bool isMotionEncodingQuantised(uint8_t encoding);
