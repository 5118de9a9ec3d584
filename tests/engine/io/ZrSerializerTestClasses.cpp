#include "tests/engine/io/ZrSerializerTestClasses.h"

#include <cstring>

using P = ZrProperty;

ZR_DTI_DEFINE(cSerItem, ZrObject, 0)
ZR_DTI_DEFINE(cSerItemEx, cSerItem, 0)
ZR_DTI_DEFINE(cSerHolder, ZrObject, 0)

void cSerItem::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mValue", P::TYPE_U32, 0, this, &mValue);
    list->addField("mName", P::TYPE_STRING, 0, this, &mName);
    list->addField("mpOther", P::TYPE_CLASSREF, 0, this, &mpOther);
}

void cSerItemEx::createProperty(ZrPropertyList* list) {
    cSerItem::createProperty(list);
    list->addField("mExtra", P::TYPE_F32, 0, this, &mExtra);
}

namespace {
uint32_t floatCount(void* owner) { return static_cast<uint32_t>(static_cast<cSerHolder*>(owner)->mFloats.size()); }
void floatResize(void* owner, uint32_t count) { static_cast<cSerHolder*>(owner)->mFloats.resize(count); }
float floatGet(void* owner, uint32_t index) { return static_cast<cSerHolder*>(owner)->mFloats[index]; }
void floatSet(void* owner, float value, uint32_t index) {
    auto& v = static_cast<cSerHolder*>(owner)->mFloats;
    if (index < v.size()) v[index] = value;
}
} // namespace

void cSerHolder::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mFlag", P::TYPE_BOOL, 0, this, &mFlag);
    list->addField("mShort", P::TYPE_S16, 0, this, &mShort);
    list->addField("mLong", P::TYPE_U64, 0, this, &mLong);
    list->addField("mFloat", P::TYPE_F32, 0, this, &mFloat);
    list->addField("mDouble", P::TYPE_F64, 0, this, &mDouble);
    list->addField("mColor", P::TYPE_COLOR, 0, this, &mColor);
    list->addField("mVector", P::TYPE_VECTOR3, 0, this, &mVector);
    list->addField("mMatrix33", P::TYPE_MATRIX33, 0, this, mMatrix33);
    list->addField("mInts", P::TYPE_S32, P::ATTR_ARRAY, this, mInts, 3);
    list->addField("mText", P::TYPE_STRING, 0, this, &mText);
    list->addField("mEmbedded", P::TYPE_CLASS, 0, this, &mEmbedded);
    list->addField("mpA", P::TYPE_CLASSREF, 0, this, &mpA);
    list->addField("mpB", P::TYPE_CLASSREF, 0, this, &mpB);
    list->addField("mpLater", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpLater);
    list->addField("mpFull", P::TYPE_CLASSREF, 0, this, &mpFull);
    list->addField("mpNull", P::TYPE_CLASSREF, 0, this, &mpNull);
    ZrProperty floats;
    floats.mName = "mFloats";
    floats.mType = P::TYPE_F32;
    floats.mAttr = P::ATTR_ACCESSOR | P::ATTR_ARRAY;
    floats.mpOwner = this;
    floats.mpGetter = P::fn(&floatGet);
    floats.mpSetter = P::fn(&floatSet);
    floats.mpCountFunction = P::fn(&floatCount);
    floats.mpResize = P::fn(&floatResize);
    list->addCopy(floats);
    list->addField("mSelected", P::TYPE_U32, P::ATTR_SELECT, this, &mSelected);
    list->addField("mNotStored", P::TYPE_U32, P::ATTR_NOSTORE, this, &mNotStored);
    list->addField("mNotBinary", P::TYPE_U32, P::ATTR_NOBINARY, this, &mNotBinary);
    list->addField("mLink", P::TYPE_PROPERTY, 0, this, &mLink);
}

ZR_DTI_DEFINE(cSerCustom, ZrObject, 0)

namespace {
/// Describes a `cSerCustom::Value` as ("rtype", type) and ("path", path).
class cSerTestType : public ZrProperty::CustomType {
public:
    const char* getName() const override { return "sertest"; }
    uint32_t writePairs(const ZrProperty* entry, Pair* pairs) override {
        const auto* v = static_cast<const cSerCustom::Value*>(entry->mpLocation);
        pairs[0] = {"rtype", v->mType.isEmpty() ? "null" : v->mType.getText()};
        pairs[1] = {"path", v->mPath.getText()};
        return 2;
    }
    void readPairs(ZrProperty* entry, const Pair* pairs, uint32_t count) override {
        auto* v = static_cast<cSerCustom::Value*>(entry->mpLocation);
        if (count > 0) v->mType = ZrString(std::strcmp(pairs[0].mpValue, "null") == 0 ? "" : pairs[0].mpValue);
        if (count > 1) v->mPath = ZrString(pairs[1].mpValue);
    }
};
cSerTestType sSerTestType;
struct cSerTestTypeRegistrar {
    cSerTestTypeRegistrar() { ZrProperty::registerCustomType(&sSerTestType); }
} sSerTestTypeRegistrar;
} // namespace

void cSerCustom::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    ZrProperty e;
    e.initCustom(this, "mValue", "sertest", &mValue, 0, 0);
    list->addCopy(e);
    list->addField("mAfter", P::TYPE_U32, 0, this, &mAfter);
}

ZR_DTI_DEFINE(cSerValues, ZrObject, 0)

const uint16_t cSerValues::TYPES[] = {
    P::TYPE_COLOR,     P::TYPE_POINT,        P::TYPE_SIZE,        P::TYPE_RECT,        P::TYPE_MATRIX44,
    P::TYPE_VECTOR3,   P::TYPE_VECTOR4,      P::TYPE_QUATERNION,  P::TYPE_FLOAT2,      P::TYPE_FLOAT3,
    P::TYPE_FLOAT4,    P::TYPE_EASECURVE,    P::TYPE_LINESEGMENT, P::TYPE_RAY,         P::TYPE_PLANE,
    P::TYPE_SPHERE,    P::TYPE_CAPSULE,      P::TYPE_AABB,        P::TYPE_OBB,         P::TYPE_CYLINDER,
    P::TYPE_TRIANGLE,  P::TYPE_CONE,         P::TYPE_TORUS,       P::TYPE_ELLPSOID,    P::TYPE_RANGE,
    P::TYPE_RANGEF,    P::TYPE_RANGEU16,     P::TYPE_HERMITECURVE, P::TYPE_LINESEGMENT4, P::TYPE_AABB4,
    P::TYPE_VECTOR2,   P::TYPE_RECT3D,       P::TYPE_RAY_Y,       P::TYPE_POINTF,      P::TYPE_SIZEF,
    P::TYPE_RECTF,     P::TYPE_PLANE_XZ,
};
const uint32_t cSerValues::TYPE_NUM = sizeof(TYPES) / sizeof(TYPES[0]);

void cSerValues::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    for (uint32_t i = 0; i < TYPE_NUM; ++i) list->addField(P::getTypeName(TYPES[i]), TYPES[i], 0, this, mStore[i]);
}

void cSerValues::fill() {
    ZrPropertyList list;
    createProperty(&list);
    for (uint32_t i = 0; i < TYPE_NUM; ++i) {
        ZrProperty* p = list.findTyped(TYPES[i], P::getTypeName(TYPES[i]));
        alignas(16) uint8_t value[P::VALUE_MAX] = {};
        const uint16_t t = p->mType;
        const bool ints = t == P::TYPE_POINT || t == P::TYPE_SIZE || t == P::TYPE_RECT || t == P::TYPE_RANGE;
        for (uint32_t w = 0; w < P::VALUE_MAX / 4; ++w) {
            const float f = 0.25f * static_cast<float>(w + 1 + i);
            const int32_t n = static_cast<int32_t>(w + 1 + i);
            if (ints) std::memcpy(value + 4 * w, &n, 4);
            else std::memcpy(value + 4 * w, &f, 4);
        }
        if (t == P::TYPE_COLOR || t == P::TYPE_RANGEU16) {
            const uint8_t bytes[4] = {9, 8, 7, 6};
            std::memcpy(value, bytes, 4);
        }
        p->setValue(value);
    }
}

std::vector<std::string> cSerValues::differences(cSerValues& other) {
    ZrPropertyList mine, theirs;
    createProperty(&mine);
    other.createProperty(&theirs);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < TYPE_NUM; ++i) {
        const char* name = P::getTypeName(TYPES[i]);
        alignas(16) uint8_t a[P::VALUE_MAX] = {}, b[P::VALUE_MAX] = {};
        mine.findTyped(TYPES[i], name)->getValue(a);
        theirs.findTyped(TYPES[i], name)->getValue(b);
        if (std::memcmp(a, b, P::getValueSize(TYPES[i])) != 0) names.push_back(name);
    }
    return names;
}

ZR_DTI_DEFINE(cSerSpecial, ZrObject, 0)

void cSerSpecial::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mTime", P::TYPE_TIME, 0, this, &mTime);
    list->addField("mVariable", P::TYPE_VARIABLE, 0, this, &mVariable);
    list->addField("mOsc", P::TYPE_OSCILLATOR, 0, this, &mOsc);
    list->addField("mRectXZ", P::TYPE_RECT3D_XZ, 0, this, &mRectXZ);
    list->addField("mRect", P::TYPE_RECT3D_COLLISION, 0, this, &mRect);
    list->addField("mLine", P::TYPE_LINE, 0, this, mLine);
}

ZR_DTI_DEFINE(cSerLoose, ZrObject, 0)

void cSerLoose::createProperty(ZrPropertyList* list) {
    ZrObject::createProperty(list);
    list->addField("mpRoot", P::TYPE_CLASSREF, 0, this, &mpRoot);
}
