#pragma once
// An editable animation curve: a default value and a list of keys, each key
// holding a frame, an interpolation mode, a value and the tangent data of the
// segment that starts at it. The curve and its keys are property objects, so
// editors and both serialiser forms reach every field by name.
//
// Finding the two keys around a time is the caller's business; a segment is
// then evaluated with `Key::interpolate`, which reads only the key fields
// (`KeyRecord`), so resources that bake curves into arrays of key records
// call it the same way:
//
//   const ZrFCurve::KeyRecord* k0 = ..., * k1 = ...;   // k0->frame <= t < k1->frame
//   float v = ZrFCurve::Key::interpolate(t, k0, k1, curve.mDefaultValue);

#include "engine/core/ZrArray.h"
#include "engine/core/ZrObject.h"

#include <cstdint>

class ZrFCurve : public ZrObject {
    ZR_DTI_DECLARE(ZrFCurve)

    /// How the segment from a key to the next one is evaluated.
    enum Interpolation : uint32_t {
        INTERPOLATION_DEFAULT = 0,  ///< the curve's default value
        INTERPOLATION_HOLD = 1,     ///< the key's own value until the next key
        INTERPOLATION_LINEAR = 2,
        INTERPOLATION_BEZIER = 3,   ///< cubic Bezier through the tangent handles
        INTERPOLATION_HERMITE = 4,  ///< cubic Hermite from `right` to the next key's `left`
    };

    /// The fields of a key, in their stored order (36 bytes).
    struct KeyRecord {
        int32_t frame = 0;
        uint32_t interpolation = INTERPOLATION_LINEAR;
        float value = 0;
        float rtany = 0;  ///< right handle's value offset (Bezier); outgoing slope per frame (Hermite)
        float ltany = 0;  ///< left handle's value offset (Bezier); incoming slope per frame (Hermite)
        float right = 0;  ///< value just right of the key: a Hermite segment's start value
        float left = 0;   ///< value just left of the key: a Hermite segment's end value
        float rtanx = 0;  ///< right handle's frame offset (Bezier)
        float ltanx = 0;  ///< left handle's frame offset (Bezier)
    };

    /// One key as a property object; a new key is at frame 0, linear, all values 0.
    class Key : public ZrObject, public KeyRecord {
        ZR_DTI_DECLARE(Key)

        /// "frame" (s32), "interpolation" (u32), then the floats in their stored order.
        void createProperty(ZrPropertyList* list) override;

        /// The value at frame `t` of the segment from k0 to k1, by k0's mode;
        /// 0 for an unknown mode. A segment of zero length (both keys on one
        /// frame) is a step: k0's end of it up to that frame, k1's after it.
        static float interpolate(float t, const KeyRecord* k0, const KeyRecord* k1, float defaultValue);
    };

    /// A curve of two new keys (both at frame 0, linear, value 0).
    ZrFCurve();
    /// Deletes every key, then gives the key array's storage back.
    ~ZrFCurve() override;
    ZrFCurve(const ZrFCurve&) = delete;
    ZrFCurve& operator=(const ZrFCurve&) = delete;

    /// "mKeys" (class), then "mDefaultValue" (f32).
    void createProperty(ZrPropertyList* list) override;

    /// The value of segments in the default mode.
    float mDefaultValue = 0;
    /// The keys in order (`Key` objects, owned); each key and the next form a segment.
    ZrArray mKeys;
};
