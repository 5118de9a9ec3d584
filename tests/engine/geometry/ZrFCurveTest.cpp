#include "engine/geometry/object/ZrFCurve.h"

#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/ZrSerializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using Record = ZrFCurve::KeyRecord;

Record makeKey(int32_t frame, uint32_t mode, float value) {
    Record k;
    k.frame = frame;
    k.interpolation = mode;
    k.value = value;
    return k;
}

float fCurveAt(float t, const Record& k0, const Record& k1, float defaultValue = -5) {
    return ZrFCurve::Key::interpolate(t, &k0, &k1, defaultValue);
}

std::vector<std::pair<std::string, uint16_t>> entries(ZrObject* object) {
    ZrPropertyList list;
    object->createProperty(&list);
    std::vector<std::pair<std::string, uint16_t>> out;
    for (ZrProperty* p = list.getTail(); p; p = p->mpNewer) out.emplace_back(p->mName, p->mType);
    return out;
}

ZrFCurve::Key* keyAt(const ZrFCurve& curve, uint32_t i) { return static_cast<ZrFCurve::Key*>(curve.mKeys.getAt(i)); }

/// A curve of three keys whose every field differs.
void fillCurve(ZrFCurve& curve) {
    curve.mDefaultValue = 2.5f;
    curve.mKeys.append(new ZrFCurve::Key());
    for (uint32_t i = 0; i < 3; ++i) {
        ZrFCurve::Key* k = keyAt(curve, i);
        const float b = static_cast<float>(i) * 10;
        k->frame = static_cast<int32_t>(i) * 30 - 7;
        k->interpolation = i + 2;
        k->value = b + 0.5f;
        k->rtany = b + 1.25f;
        k->ltany = b - 1.5f;
        k->right = b + 2.75f;
        k->left = b - 3;
        k->rtanx = b + 4.5f;
        k->ltanx = b - 5.25f;
    }
}

void expectSameCurve(const ZrFCurve& a, const ZrFCurve& b) {
    EXPECT_EQ(a.mDefaultValue, b.mDefaultValue);
    ASSERT_EQ(a.mKeys.mLength, b.mKeys.mLength);
    for (uint32_t i = 0; i < a.mKeys.mLength; ++i) {
        const ZrFCurve::Key* x = keyAt(a, i);
        const ZrFCurve::Key* y = keyAt(b, i);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(y->getDTI(), &ZrFCurve::Key::DTI);
        EXPECT_EQ(x->frame, y->frame);
        EXPECT_EQ(x->interpolation, y->interpolation);
        const float xs[] = {x->value, x->rtany, x->ltany, x->right, x->left, x->rtanx, x->ltanx};
        const float ys[] = {y->value, y->rtany, y->ltany, y->right, y->left, y->rtanx, y->ltanx};
        for (int f = 0; f < 7; ++f) EXPECT_EQ(xs[f], ys[f]) << "key " << i << " float " << f;
    }
}

}  // namespace

TEST(ZrFCurve, SegmentModes) {
    // Default and hold ignore where in the segment t is.
    EXPECT_EQ(fCurveAt(15, makeKey(10, 0, 1), makeKey(20, 2, 9), 4.5f), 4.5f);
    EXPECT_EQ(fCurveAt(19, makeKey(10, 1, 1), makeKey(20, 2, 9)), 1);
    // Linear: the keys' values fCurveAt their frames, the line between.
    const Record l0 = makeKey(10, 2, 1), l1 = makeKey(20, 2, 9);
    EXPECT_EQ(fCurveAt(10, l0, l1), 1);
    EXPECT_EQ(fCurveAt(20, l0, l1), 9);
    EXPECT_FLOAT_EQ(fCurveAt(12.5f, l0, l1), 3);
    // Unknown modes give 0.
    for (uint32_t mode : {5u, 6u, 0xFFFFFFFFu}) EXPECT_EQ(fCurveAt(15, makeKey(10, mode, 1), l1), 0) << mode;
}

TEST(ZrFCurve, BezierSegments) {
    // No handle offsets: x runs f0, f0, f1, f1, symmetric about the middle,
    // where y is the mean of the two values.
    const Record b0 = makeKey(0, 3, 2), b1 = makeKey(10, 3, 6);
    EXPECT_NEAR(fCurveAt(5, b0, b1), 4, 1e-5f);
    EXPECT_NEAR(fCurveAt(0, b0, b1), 2, 1e-4f);
    EXPECT_NEAR(fCurveAt(10, b0, b1), 6, 1e-4f);
    // Handles a third of the way along a straight line reproduce the line.
    Record s0 = makeKey(0, 3, 0), s1 = makeKey(30, 3, 3);
    s0.rtanx = 10;
    s0.rtany = 1;
    s1.ltanx = -10;
    s1.ltany = -1;
    for (float t : {3.0f, 11.0f, 17.5f, 26.0f}) EXPECT_NEAR(fCurveAt(t, s0, s1), t / 10, 1e-4f) << t;
    // A rising handle lifts the curve above the chord near the start.
    s0.rtany = 3;
    EXPECT_GT(fCurveAt(5, s0, s1), 0.5f + 0.1f);
}

TEST(ZrFCurve, HermiteSegments) {
    // Start and end values of zero with flat slopes: zero throughout.
    const Record h0 = makeKey(0, 4, 7), h1 = makeKey(8, 4, 7);
    for (float t : {0.0f, 2.0f, 5.5f, 8.0f}) EXPECT_EQ(fCurveAt(t, h0, h1), 0) << t;
    // From `right` of k0 to `left` of k1 with the slope of the chord: a line.
    Record r0 = makeKey(0, 4, 0), r1 = makeKey(8, 4, 0);
    r0.right = 1;
    r1.left = 5;
    r0.rtany = 0.5f;  // (5 - 1) / 8 per frame
    r1.ltany = 0.5f;
    EXPECT_FLOAT_EQ(fCurveAt(0, r0, r1), 1);
    EXPECT_FLOAT_EQ(fCurveAt(2, r0, r1), 2);
    EXPECT_FLOAT_EQ(fCurveAt(8, r0, r1), 5);
}

TEST(ZrFCurve, KeysOnOneFrameMakeAStep) {
    // A new curve has both keys fCurveAt frame 0: evaluating it must give numbers.
    ZrFCurve curve;
    for (float t : {-1.0f, 0.0f, 3.0f}) {
        const float v = ZrFCurve::Key::interpolate(t, keyAt(curve, 0), keyAt(curve, 1), curve.mDefaultValue);
        EXPECT_EQ(v, 0) << t;
    }
    // In every mode, k0's end of the step up to the frame and k1's after it.
    for (uint32_t mode : {2u, 3u}) {
        const Record k0 = makeKey(4, mode, 1), k1 = makeKey(4, mode, 3);
        EXPECT_EQ(fCurveAt(4, k0, k1), 1) << mode;
        EXPECT_NEAR(fCurveAt(5, k0, k1), 3, 1e-5f) << mode;
        EXPECT_EQ(fCurveAt(2, k0, k1), 1) << mode;
    }
    Record k0 = makeKey(4, 4, 0), k1 = makeKey(4, 4, 0);
    k0.right = 1;
    k1.left = 3;
    k0.rtany = 100;
    EXPECT_EQ(fCurveAt(4, k0, k1), 1);
    EXPECT_EQ(fCurveAt(5, k0, k1), 3);
}

TEST(ZrFCurve, BakedKeyArrays) {
    // Key records without an object around them evaluate the same way.
    const Record baked[3] = {makeKey(0, 2, 0), makeKey(10, 1, 4), makeKey(20, 2, 8)};
    EXPECT_FLOAT_EQ(ZrFCurve::Key::interpolate(5, &baked[0], &baked[1], 0), 2);
    EXPECT_EQ(ZrFCurve::Key::interpolate(15, &baked[1], &baked[2], 0), 4);
    ZrFCurve::Key key;
    key.frame = 10;
    key.interpolation = 2;
    key.value = 4;
    EXPECT_FLOAT_EQ(ZrFCurve::Key::interpolate(5, &baked[0], &key, 0), 2);
}

TEST(ZrFCurve, NewCurvesAndTheirRecords) {
    ZrDTI* curveRecord = ZrDTI::findByName("ZrFCurve");
    ZrDTI* keyRecord = ZrDTI::findByName("ZrFCurve::Key");
    ASSERT_EQ(curveRecord, &ZrFCurve::DTI);
    ASSERT_EQ(keyRecord, &ZrFCurve::Key::DTI);
    ZrObject* object = curveRecord->newInstance();
    ASSERT_NE(object, nullptr);
    auto* curve = static_cast<ZrFCurve*>(object);
    EXPECT_EQ(curve->mDefaultValue, 0);
    ASSERT_EQ(curve->mKeys.mLength, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const ZrFCurve::Key* k = keyAt(*curve, i);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->frame, 0);
        EXPECT_EQ(k->interpolation, ZrFCurve::INTERPOLATION_LINEAR);
        EXPECT_EQ(k->value, 0);
        EXPECT_EQ(k->ltanx, 0);
    }
    delete object;  // the keys go with it
    ZrObject* key = keyRecord->newInstance();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(static_cast<ZrFCurve::Key*>(key)->interpolation, ZrFCurve::INTERPOLATION_LINEAR);
    delete key;
}

TEST(ZrFCurve, PropertyLists) {
    using E = std::vector<std::pair<std::string, uint16_t>>;
    ZrFCurve::Key key;
    const E keyEntries = entries(&key);
    const E wantKey = {{"frame", ZrProperty::TYPE_S32},  {"interpolation", ZrProperty::TYPE_U32},
                       {"value", ZrProperty::TYPE_F32},  {"rtany", ZrProperty::TYPE_F32},
                       {"ltany", ZrProperty::TYPE_F32},  {"right", ZrProperty::TYPE_F32},
                       {"left", ZrProperty::TYPE_F32},   {"rtanx", ZrProperty::TYPE_F32},
                       {"ltanx", ZrProperty::TYPE_F32}};
    EXPECT_EQ(keyEntries, wantKey);
    ZrFCurve curve;
    EXPECT_EQ(entries(&curve), (E{{"mKeys", ZrProperty::TYPE_CLASS}, {"mDefaultValue", ZrProperty::TYPE_F32}}));
}

TEST(ZrFCurve, BinaryRoundTrip) {
    ZrFCurve curve;
    fillCurve(curve);
    ZrMemoryStream out;
    ZrSerializer saver;
    ASSERT_TRUE(saver.saveBinary(&out, 1, &curve, 0, nullptr));
    std::vector<char> bytes(out.getBuffer(), out.getBuffer() + out.tell());
    // Into a curve made from the file's class...
    {
        ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
        ZrSerializer loader;
        ZrObject* loaded = loader.loadBinary(&in, 1, nullptr);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->getDTI(), &ZrFCurve::DTI);
        expectSameCurve(curve, *static_cast<ZrFCurve*>(loaded));
        delete loaded;
    }
    // ...and into an existing curve, whose own two keys are replaced.
    ZrMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    ZrSerializer loader;
    ZrFCurve target;
    ASSERT_EQ(loader.loadBinary(&in, 1, &target), &target);
    expectSameCurve(curve, target);
}

TEST(ZrFCurve, XmlRoundTrip) {
    ZrFCurve curve;
    fillCurve(curve);
    ZrMemoryStream out;
    ZrSerializer saver;
    ASSERT_TRUE(saver.saveXml(&out, "ZrFCurve", &curve, 0, 1));
    std::string text(out.getBuffer(), out.tell());
    EXPECT_NE(text.find("ZrFCurve::Key"), std::string::npos);
    ZrMemoryStream in(text.data(), static_cast<uint32_t>(text.size()), ZrMemoryStream::MODE_READ);
    ZrSerializer loader;
    ZrFCurve target;
    ASSERT_EQ(loader.loadXml(&in, "", &target, 0, 1), &target);
    expectSameCurve(curve, target);
}
