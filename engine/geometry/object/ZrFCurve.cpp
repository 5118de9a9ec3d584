#include "engine/geometry/object/ZrFCurve.h"

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"

ZR_DTI_DEFINE(ZrFCurve, ZrObject, 0)
ZR_DTI_DEFINE(ZrFCurve::Key, ZrObject, 0)

namespace {

// Cubic bases, one row per control value: (P0, P1, P2, P3) gives the
// coefficients (c3, c2, c1, c0) as P0 row0 + P1 row1 + P2 row2 + P3 row3.
constexpr float kBezierBasis[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
constexpr float kHermiteBasis[4][4] = {{2, -3, 0, 1}, {1, -2, 1, 0}, {-2, 3, 0, 0}, {1, -1, 0, 0}};

struct Cubic {
    float c[4];  ///< c3, c2, c1, c0

    Cubic(const float basis[4][4], float p0, float p1, float p2, float p3) {
        for (int j = 0; j < 4; ++j) c[j] = p0 * basis[0][j] + p1 * basis[1][j] + p2 * basis[2][j] + p3 * basis[3][j];
    }
    float at(float s) const { return ((c[0] * s + c[1]) * s + c[2]) * s + c[3]; }
    /// The same in double precision, rounded to float at the end.
    float atExact(float s) const {
        const double d = s;
        return static_cast<float>(((double(c[0]) * d + c[1]) * d + c[2]) * d + c[3]);
    }
};

/// The Bezier segment's value at frame t: the parameter whose x is t is found
/// by 21 halvings of [0, 1] (x rises with the parameter for sane handles).
float evaluateBezier(float t, const ZrFCurve::KeyRecord* k0, const ZrFCurve::KeyRecord* k1, float f0, float f1) {
    const Cubic x(kBezierBasis, f0, f0 + k0->rtanx, f1 + k1->ltanx, f1);
    const Cubic y(kBezierBasis, k0->value, k0->value + k0->rtany, k1->value + k1->ltany, k1->value);
    float lo = 0, hi = 1, s = 0.5f;
    for (int i = 0; i < 21; ++i) {
        if (t > x.atExact(s))
            lo = s;
        else
            hi = s;
        s = (lo + hi) * 0.5f;
    }
    return y.at(s);
}

}  // namespace

float ZrFCurve::Key::interpolate(float t, const KeyRecord* k0, const KeyRecord* k1, float defaultValue) {
    const float f0 = static_cast<float>(k0->frame), f1 = static_cast<float>(k1->frame);
    // The position in the segment, 0 at k0 and 1 at k1. Two keys on one frame
    // make a step there instead of a division by zero.
    const float span = f1 - f0;
    const float e = span != 0 ? (t - f0) / span : (t > f0 ? 1.0f : 0.0f);
    switch (k0->interpolation) {
    case INTERPOLATION_DEFAULT:
        return defaultValue;
    case INTERPOLATION_HOLD:
        return k0->value;
    case INTERPOLATION_LINEAR:
        return k0->value + (k1->value - k0->value) * e;
    case INTERPOLATION_BEZIER:
        return evaluateBezier(t, k0, k1, f0, f1);
    case INTERPOLATION_HERMITE: {
        // Slopes are per frame; over the segment they scale with its length.
        const Cubic h(kHermiteBasis, k0->right, k0->rtany * span, k1->left, k1->ltany * span);
        return h.at(e);
    }
    default:
        return 0;
    }
}

void ZrFCurve::Key::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("frame", ZrProperty::TYPE_S32, 0, this, &frame);
    list->addField("interpolation", ZrProperty::TYPE_U32, 0, this, &interpolation);
    list->addField("value", ZrProperty::TYPE_F32, 0, this, &value);
    list->addField("rtany", ZrProperty::TYPE_F32, 0, this, &rtany);
    list->addField("ltany", ZrProperty::TYPE_F32, 0, this, &ltany);
    list->addField("right", ZrProperty::TYPE_F32, 0, this, &right);
    list->addField("left", ZrProperty::TYPE_F32, 0, this, &left);
    list->addField("rtanx", ZrProperty::TYPE_F32, 0, this, &rtanx);
    list->addField("ltanx", ZrProperty::TYPE_F32, 0, this, &ltanx);
}

ZrFCurve::ZrFCurve() {
    // The array owns its keys, so a load that replaces them deletes the old ones.
    mKeys.mAutoDelete = true;
    for (int i = 0; i < 2; ++i) {
        Key* key = new Key();
        if (!key) continue;
        if (!mKeys.append(key)) delete key;
    }
}

ZrFCurve::~ZrFCurve() { mKeys.clear(true); }

void ZrFCurve::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mKeys", ZrProperty::TYPE_CLASS, 0, this, &mKeys);
    list->addField("mDefaultValue", ZrProperty::TYPE_F32, 0, this, &mDefaultValue);
}
