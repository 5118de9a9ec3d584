#include "engine/core/ZrProperty.h"

#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrString.h"
#include "engine/core/ZrWaveOscillator.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using P = ZrProperty;

// --- a member of any type, in any entry form ------------------------------------
//
// `Backing` is the owner of the generic entries below: a flat buffer whose
// element i lies at i x the type's value size. Field entries point into it;
// accessor entries reach it through the functions that follow.

constexpr unsigned char FILL = 0xAA;

struct Backing {
    alignas(16) unsigned char mFlat[2 * P::VALUE_MAX];
    uint32_t mSize = 0;  ///< value size of the type
    uint32_t mCount = 2; ///< what the count function reports
    int mGets = 0;
    int mSets = 0;

    explicit Backing(uint16_t type) : mSize(P::getValueSize(type)) { std::memset(mFlat, FILL, sizeof(mFlat)); }
    unsigned char* at(uint32_t i) { return mFlat + i * mSize; }
    bool untouched(uint32_t from = 0, uint32_t to = sizeof(mFlat)) const {
        for (uint32_t i = from; i < to; ++i)
            if (mFlat[i] != FILL) return false;
        return true;
    }
};

Backing& own(void* owner) { return *static_cast<Backing*>(owner); }

template <class T>
T scalarGet(void* o) {
    own(o).mGets++;
    T v;
    std::memcpy(&v, own(o).at(0), sizeof(T));
    return v;
}
template <class T>
T scalarGetAt(void* o, uint32_t i) {
    own(o).mGets++;
    T v;
    std::memcpy(&v, own(o).at(i), sizeof(T));
    return v;
}
template <class T>
void scalarSet(void* o, T v) {
    own(o).mSets++;
    std::memcpy(own(o).at(0), &v, sizeof(T));
}
template <class T>
void scalarSetAt(void* o, T v, uint32_t i) {
    own(o).mSets++;
    std::memcpy(own(o).at(i), &v, sizeof(T));
}
// The single getter hands out the member itself, the indexed one a copy in the caller's scratch.
const void* valueGet(void* o, void*) {
    own(o).mGets++;
    return own(o).at(0);
}
const void* valueGetAt(void* o, void* scratch, uint32_t i) {
    own(o).mGets++;
    std::memcpy(scratch, own(o).at(i), own(o).mSize);
    return scratch;
}
void valueSet(void* o, const void* v) {
    own(o).mSets++;
    std::memcpy(own(o).at(0), v, own(o).mSize);
}
void valueSetAt(void* o, const void* v, uint32_t i) {
    own(o).mSets++;
    std::memcpy(own(o).at(i), v, own(o).mSize);
}
uint32_t countOf(void* o) { return own(o).mCount; }

enum Form { FIELD, FIELD_ARRAY, ACCESSOR, ACCESSOR_ARRAY };
constexpr Form FORMS[] = {FIELD, FIELD_ARRAY, ACCESSOR, ACCESSOR_ARRAY};
const char* formName(Form f) {
    static const char* names[] = {"field", "field array", "accessor", "accessor array"};
    return names[f];
}
bool isArrayForm(Form f) { return f == FIELD_ARRAY || f == ACCESSOR_ARRAY; }

template <class T>
void bindScalar(P& e, bool array) {
    e.mpGetter = array ? P::fn(&scalarGetAt<T>) : P::fn(&scalarGet<T>);
    e.mpSetter = array ? P::fn(&scalarSetAt<T>) : P::fn(&scalarSet<T>);
}

/// An entry of `type` over `b`; array forms have two elements and address element 1.
P propertyMakeEntry(uint16_t type, Form form, Backing& b) {
    P e;
    e.mName = "mMember";
    e.mType = type;
    e.mpOwner = &b;
    if (isArrayForm(form)) {
        e.mAttr |= P::ATTR_ARRAY;
        e.mIndex = 1;
    }
    if (form == FIELD || form == FIELD_ARRAY) {
        e.mpLocation = b.mFlat;
        e.mCount = isArrayForm(form) ? 2 : 0;
        return e;
    }
    e.mAttr |= P::ATTR_ACCESSOR;
    if (isArrayForm(form)) e.mpCountFunction = P::fn(&countOf);
    const bool array = isArrayForm(form);
    switch (type) {
    case P::TYPE_BOOL:
    case P::TYPE_U8:
    case P::TYPE_S8: bindScalar<uint8_t>(e, array); break;
    case P::TYPE_U16:
    case P::TYPE_S16: bindScalar<uint16_t>(e, array); break;
    case P::TYPE_U32:
    case P::TYPE_S32: bindScalar<uint32_t>(e, array); break;
    case P::TYPE_U64:
    case P::TYPE_S64: bindScalar<uint64_t>(e, array); break;
    case P::TYPE_F32: bindScalar<float>(e, array); break;
    case P::TYPE_F64: bindScalar<double>(e, array); break;
    default:
        e.mpGetter = array ? P::fn(&valueGetAt) : P::fn(&valueGet);
        e.mpSetter = array ? P::fn(&valueSetAt) : P::fn(&valueSet);
        break;
    }
    return e;
}

/// An entry on `owner` reached through `get` and `set` (or, for events, a handler in `get`).
P functionEntry(uint16_t type, uint16_t attr, void* owner, P::Function get = nullptr, P::Function set = nullptr) {
    P e;
    e.mType = type;
    e.mAttr = attr;
    e.mpOwner = owner;
    e.mpGetter = get;
    e.mpSetter = set;
    return e;
}

/// A field-form array entry of `count` elements at `location`, addressing element `index`.
P fieldArray(uint16_t type, void* location, uint32_t count, uint32_t index = 0) {
    P e;
    e.mType = type;
    e.mAttr = P::ATTR_ARRAY;
    e.mpLocation = location;
    e.mCount = count;
    e.mIndex = index;
    return e;
}

bool isScalar(uint16_t t) { return t >= P::TYPE_BOOL && t <= P::TYPE_F64; }
uint32_t element(Form f) { return isArrayForm(f) ? 1 : 0; }

template <class T>
T load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

const std::vector<std::string> TYPE_NAMES = {
    "undefined", "class", "classref", "bool", "u8", "u16", "u32", "u64", "s8", "s16", "s32", "s64", "f32",
    "f64", "string", "color", "point", "size", "rect", "matrix44", "vector3", "vector4", "quaternion",
    "property", "event", "group", "pagebegin", "pageend", "event32", "array", "propertylist", "groupend",
    "cstring", "time", "float2", "float3", "float4", "float3x3", "float4x3", "float4x4", "easecurve", "line",
    "linesegment", "ray", "Plane", "sphere", "capsule", "aabb", "obb", "cylinder", "triangle", "cone", "torus",
    "ellpsoid", "range", "rangef", "rangeu16", "hermitecurve", "enumlist", "float3x4", "linesegment4", "aabb4",
    "oscillator", "variable", "vector2", "matrix33", "rect3d_xz", "rect3d", "rect3d_collision", "plane_xz",
    "ray_y", "pointf", "sizef", "rectf", "event64"};

uint16_t code(const char* name) { return P::findTypeCode(name); }

std::set<uint16_t> codes(std::initializer_list<const char*> names) {
    std::set<uint16_t> s;
    for (const char* n : names) {
        EXPECT_NE(code(n), 0) << n;
        s.insert(code(n));
    }
    return s;
}

// The value types copied by layout (everything with a value but scalars, objects, strings, entries).
const std::set<uint16_t>& valueTypes() {
    static const std::set<uint16_t> s = [] {
        std::set<uint16_t> r;
        const std::set<uint16_t> other = codes({"class", "classref", "string", "cstring", "property"});
        for (uint16_t t = 0; t < P::TYPE_NUM; ++t)
            if (P::getElementSize(t) != 0 && !isScalar(t) && !other.count(t)) r.insert(t);
        return r;
    }();
    return s;
}

} // namespace

// --- names and sizes --------------------------------------------------------------

TEST(ZrPropertyTypes, NamesAndCodes) {
    ASSERT_EQ(TYPE_NAMES.size(), size_t(P::TYPE_NUM));
    for (uint16_t t = 0; t < P::TYPE_NUM; ++t) {
        EXPECT_EQ(P::getTypeName(t), TYPE_NAMES[t]);
        EXPECT_EQ(P::findTypeCode(TYPE_NAMES[t].c_str()), t) << TYPE_NAMES[t];
    }
    EXPECT_EQ(P::findTypeCode("f32"), 12);
    EXPECT_EQ(P::findTypeCode("custom"), 128);
    EXPECT_EQ(P::findTypeCode("F32"), 0); // case matters
    EXPECT_EQ(P::findTypeCode("plane"), 0);
    EXPECT_EQ(P::findTypeCode("Custom"), 0);
    EXPECT_EQ(P::findTypeCode(""), 0);
    EXPECT_EQ(P::findTypeCode(nullptr), 0);
    EXPECT_STREQ(P::getTypeName(74), "event64");
    EXPECT_STREQ(P::getTypeName(75), "custom");
    EXPECT_STREQ(P::getTypeName(130), "custom");

    P e;
    e.mType = P::TYPE_VECTOR3;
    EXPECT_STREQ(e.getTypeName(), "vector3");
}

TEST(ZrPropertyTypes, ElementSizesAsRecordedAndInMemory) {
    const std::vector<std::pair<uint32_t, std::vector<const char*>>> table = {
        {1, {"bool", "u8", "s8"}},
        {2, {"u16", "s16"}},
        {4, {"class", "classref", "u32", "s32", "f32", "string", "color", "cstring", "rangeu16", "oscillator",
             "variable", "plane_xz"}},
        {8, {"u64", "s64", "f64", "point", "size", "time", "float2", "easecurve", "range", "rangef", "vector2",
             "pointf", "sizef"}},
        {12, {"float3"}},
        {16, {"rect", "vector3", "vector4", "quaternion", "float4", "Plane", "sphere", "ray_y", "rectf"}},
        {32, {"line", "linesegment", "ray", "aabb", "cone", "torus", "ellpsoid", "rect3d"}},
        {36, {"float3x3"}},
        {40, {"property"}},
        {48, {"float4x3", "capsule", "cylinder", "triangle", "float3x4", "matrix33", "rect3d_xz"}},
        {64, {"matrix44", "float4x4", "hermitecurve"}},
        {80, {"obb"}},
        {96, {"linesegment4", "aabb4"}},
        {160, {"rect3d_collision"}},
        {0, {"undefined", "event", "group", "pagebegin", "pageend", "event32", "array", "propertylist", "groupend",
             "enumlist", "event64"}},
    };
    std::set<uint16_t> seen;
    for (const auto& [size, names] : table) {
        for (const char* name : names) {
            const uint16_t t = P::findTypeCode(name);
            EXPECT_EQ(P::getElementSize(t), size) << name;
            EXPECT_TRUE(seen.insert(t).second) << name;
        }
    }
    EXPECT_EQ(seen.size(), size_t(P::TYPE_NUM));
    EXPECT_EQ(P::getElementSize(128), 4u);
    EXPECT_EQ(P::getElementSize(143), 4u);

    // In memory, value types keep their recorded size; pointer-like types take a pointer's.
    for (uint16_t t : valueTypes())
        if (t != code("oscillator") && t != code("variable")) {
            EXPECT_EQ(P::getValueSize(t), P::getElementSize(t)) << P::getTypeName(t);
        }
    for (const char* name : {"classref", "cstring"}) EXPECT_EQ(P::getValueSize(code(name)), sizeof(void*)) << name;
    EXPECT_EQ(P::getValueSize(P::TYPE_STRING), sizeof(ZrString));
    EXPECT_EQ(P::getValueSize(128), sizeof(void*));
    EXPECT_EQ(P::getValueSize(P::TYPE_VARIABLE), 8u);
    // Eleven stored words and the wave routine's pointer.
    EXPECT_EQ(P::getValueSize(P::TYPE_OSCILLATOR), sizeof(ZrWaveOscillator));
    EXPECT_GT(P::getValueSize(P::TYPE_OSCILLATOR), 48u);
    EXPECT_EQ(P::getValueSize(P::TYPE_PROPERTY), sizeof(ZrProperty));
}

// --- scalars ----------------------------------------------------------------------

TEST(ZrPropertyScalars, SetIntegerAndGetIntegerInEveryForm) {
    struct Row {
        const char* type;
        int32_t in;
        uint64_t stored; ///< the member's bytes afterwards (floats as their bit patterns)
        int32_t out;
    };
    const auto f32 = [](float f) { return uint64_t(load<uint32_t>(&f)); };
    const auto f64 = [](double d) { return load<uint64_t>(&d); };
    const Row rows[] = {
        {"bool", 5, 1, 1},
        {"bool", 0, 0, 0},
        {"u8", 0xFF, 0xFF, 255},
        {"u8", 0x1234, 0x34, 0x34},
        {"s8", 0xFF, 0xFF, -1},
        {"s8", -128, 0x80, -128},
        {"u16", 0x12345, 0x2345, 0x2345},
        {"s16", 0xFFFF, 0xFFFF, -1},
        {"s16", 0x18000, 0x8000, -32768},
        {"u32", -1, 0xFFFFFFFF, -1},
        {"s32", 123456, 123456, 123456},
        {"u64", -1, 0xFFFFFFFFFFFFFFFFull, -1},
        {"s64", -5, 0xFFFFFFFFFFFFFFFBull, -5},
        {"f32", -2, f32(-2.0f), -2},
        {"f64", 7, f64(7.0), 7},
    };
    for (const Row& row : rows) {
        for (Form form : FORMS) {
            SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.in) + " " + formName(form));
            const uint16_t t = code(row.type);
            Backing b(t);
            P e = propertyMakeEntry(t, form, b);
            e.setInteger(row.in);
            uint64_t stored = 0;
            std::memcpy(&stored, b.at(element(form)), b.mSize);
            EXPECT_EQ(stored, row.stored);
            EXPECT_TRUE(b.untouched(b.mSize * (element(form) + 1))); // nothing past the element
            EXPECT_EQ(e.getInteger(), row.out);
        }
    }
}

TEST(ZrPropertyScalars, WideningAndTruncation) {
    struct Row {
        const char* type;
        uint64_t stored;
        int32_t integer;
    };
    const float minus27 = -2.7f;
    const double big = 1e12, minus99 = -99.9;
    const Row rows[] = {
        {"s8", 0xFF, -1},          // sign-extended
        {"u8", 0xFF, 255},         // zero-extended
        {"bool", 0x01, 1},
        {"s16", 0x8001, -32767},
        {"u16", 0x8001, 0x8001},
        {"u64", 0x100000005ull, 5}, // the low half
        {"s64", 0xFFFFFFFF80000000ull, INT32_MIN},
        {"f32", load<uint32_t>(&minus27), -2}, // toward zero
        {"f64", load<uint64_t>(&minus99), -99},
        {"f64", load<uint64_t>(&big), INT32_MIN}, // out of range
    };
    for (const Row& row : rows) {
        for (Form form : FORMS) {
            SCOPED_TRACE(std::string(row.type) + " " + formName(form));
            const uint16_t t = code(row.type);
            Backing b(t);
            std::memcpy(b.at(element(form)), &row.stored, b.mSize);
            const P e = propertyMakeEntry(t, form, b);
            EXPECT_EQ(e.getInteger(), row.integer);
        }
    }

    // The typed getters give the stored bits as they are.
    Backing b(P::TYPE_S8);
    b.mFlat[0] = 0xFF;
    const P s8 = propertyMakeEntry(P::TYPE_S8, FIELD, b);
    EXPECT_EQ(s8.getU8(), 0xFF);
    EXPECT_EQ(s8.getInteger(), -1);

    // setFloat: f32 as it is, f64 widened; other types unchanged.
    Backing bf(P::TYPE_F64);
    P f = propertyMakeEntry(P::TYPE_F64, ACCESSOR, bf);
    f.setFloat(0.1f);
    EXPECT_EQ(load<double>(bf.at(0)), double(0.1f));
    Backing bi(P::TYPE_S32);
    P i = propertyMakeEntry(P::TYPE_S32, FIELD, bi);
    i.setFloat(3.0f);
    EXPECT_TRUE(bi.untouched());
}

TEST(ZrPropertyScalars, TypedPairsRoundTrip) {
    for (Form form : FORMS) {
        SCOPED_TRACE(formName(form));
        Backing b8(P::TYPE_U8), b16(P::TYPE_S16), b32(P::TYPE_U32), b64(P::TYPE_S64), bf(P::TYPE_F32),
            bd(P::TYPE_F64);
        P u8 = propertyMakeEntry(P::TYPE_U8, form, b8), s16 = propertyMakeEntry(P::TYPE_S16, form, b16),
          u32 = propertyMakeEntry(P::TYPE_U32, form, b32), s64 = propertyMakeEntry(P::TYPE_S64, form, b64),
          f = propertyMakeEntry(P::TYPE_F32, form, bf), d = propertyMakeEntry(P::TYPE_F64, form, bd);
        u8.setU8(0x9C);
        s16.setU16(0xBEEF);
        u32.setU32(0xDEADBEEF);
        s64.setU64(0x0123456789ABCDEFull);
        f.setF32(1.5f);
        d.setF64(-2.25);
        EXPECT_EQ(u8.getU8(), 0x9C);
        EXPECT_EQ(s16.getU16(), 0xBEEF);
        EXPECT_EQ(u32.getU32(), 0xDEADBEEFu);
        EXPECT_EQ(s64.getU64(), 0x0123456789ABCDEFull);
        EXPECT_EQ(f.getF32(), 1.5f);
        EXPECT_EQ(d.getF64(), -2.25);
        EXPECT_EQ(load<uint64_t>(b64.at(element(form))), 0x0123456789ABCDEFull);
    }
}

TEST(ZrPropertyScalars, IndexedF32AccessorAsksTheCountFirst) {
    Backing b(P::TYPE_F32);
    const float value = 4.5f;
    std::memcpy(b.at(1), &value, 4);
    P e = propertyMakeEntry(P::TYPE_F32, ACCESSOR_ARRAY, b);
    EXPECT_EQ(e.getF32(), 4.5f);
    EXPECT_EQ(b.mGets, 1);

    b.mCount = 0; // no elements: the getter is not called
    EXPECT_EQ(e.getF32(), 0.0f);
    EXPECT_EQ(b.mGets, 1);
    e.mpCountFunction = nullptr; // no count function: likewise
    EXPECT_EQ(e.getF32(), 0.0f);
    EXPECT_EQ(b.mGets, 1);
}

TEST(ZrPropertyScalars, FieldArrayIndexAtOrPastTheCountReachesNothing) {
    Backing b(P::TYPE_U32);
    P e = propertyMakeEntry(P::TYPE_U32, FIELD_ARRAY, b);
    for (uint32_t index : {2u, 3u, 0xFFFFFFFFu}) {
        e.mIndex = index;
        e.setU32(7);
        e.setInteger(7);
        EXPECT_EQ(e.getU32(), 0u);
        EXPECT_EQ(e.getInteger(), 0);
    }
    EXPECT_TRUE(b.untouched());

    // A single value is the one at the location, whatever the index says.
    P single = propertyMakeEntry(P::TYPE_U32, FIELD, b);
    single.mIndex = 1;
    single.setU32(9);
    EXPECT_EQ(load<uint32_t>(b.at(0)), 9u);
    EXPECT_TRUE(b.untouched(4));

    // No location: nothing.
    P none = propertyMakeEntry(P::TYPE_U32, FIELD, b);
    none.mpLocation = nullptr;
    none.setU32(1);
    EXPECT_EQ(none.getU32(), 0u);
}

// --- every operation refuses other types -------------------------------------------

TEST(ZrPropertyTypes, OperationsLeaveOtherTypesAlone) {
    struct Writer {
        const char* name;
        std::function<void(P&)> write;
        std::set<uint16_t> accepts;
    };
    static const float value[40] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    static const P entry;
    static const ZrString text("x");
    const std::set<uint16_t> scalars = codes({"bool", "u8", "s8", "u16", "s16", "u32", "s32", "u64", "s64", "f32",
                                              "f64"});
    const std::vector<Writer> writers = {
        {"setU8", [](P& e) { e.setU8(1); }, codes({"bool", "u8", "s8"})},
        {"setU16", [](P& e) { e.setU16(1); }, codes({"u16", "s16"})},
        {"setU32", [](P& e) { e.setU32(1); }, codes({"u32", "s32"})},
        {"setU64", [](P& e) { e.setU64(1); }, codes({"u64", "s64"})},
        {"setF32", [](P& e) { e.setF32(1); }, codes({"f32"})},
        {"setF64", [](P& e) { e.setF64(1); }, codes({"f64"})},
        {"setInteger", [](P& e) { e.setInteger(1); }, scalars},
        {"setFloat", [](P& e) { e.setFloat(1); }, codes({"f32", "f64"})},
        {"setValue", [](P& e) { e.setValue(value); }, valueTypes()},
        {"setVector4", [](P& e) { e.setVector4(ZrVector4(1, 2, 3, 4)); },
         codes({"color", "vector3", "vector4", "float4", "sphere", "float2", "vector2", "easecurve", "float3",
                "range", "rangef", "rangeu16"})},
        {"setMatrix44", [](P& e) { e.setMatrix44(ZrMatrix44()); },
         codes({"matrix44", "float4x4", "hermitecurve", "float3x3", "float4x3", "float3x4", "matrix33"})},
        {"setString", [](P& e) { e.setString(text); }, codes({"string"})},
        {"setCString", [](P& e) { e.setCString(text); }, {}},
        {"setObject", [](P& e) { e.setObject(nullptr); }, codes({"classref"})},
        {"setPropertyEntry", [](P& e) { e.setPropertyEntry(entry); }, codes({"property", "propertylist"})},
    };
    std::vector<uint16_t> types;
    for (uint16_t t = 0; t < P::TYPE_NUM; ++t) types.push_back(t);
    types.push_back(P::TYPE_CUSTOM);
    for (const Writer& w : writers) {
        for (uint16_t t : types) {
            if (w.accepts.count(t) || (t == P::TYPE_CUSTOM && std::string(w.name) == "setObject")) continue;
            SCOPED_TRACE(std::string(w.name) + " on " + P::getTypeName(t));
            Backing b(t);
            P e = propertyMakeEntry(t, FIELD, b);
            w.write(e);
            EXPECT_TRUE(b.untouched());
        }
    }

    // Getters give zero on other types, although the member holds non-zero bytes.
    for (uint16_t t : types) {
        SCOPED_TRACE(P::getTypeName(t));
        Backing b(t);
        const P e = propertyMakeEntry(t, FIELD, b);
        if (!codes({"bool", "u8", "s8"}).count(t)) { EXPECT_EQ(e.getU8(), 0); }
        if (!codes({"u16", "s16"}).count(t)) { EXPECT_EQ(e.getU16(), 0); }
        if (!codes({"u32", "s32"}).count(t)) { EXPECT_EQ(e.getU32(), 0u); }
        if (!codes({"u64", "s64"}).count(t)) { EXPECT_EQ(e.getU64(), 0u); }
        if (t != P::TYPE_F32) { EXPECT_EQ(e.getF32(), 0.0f); }
        if (t != P::TYPE_F64) { EXPECT_EQ(e.getF64(), 0.0); }
        if (!scalars.count(t)) { EXPECT_EQ(e.getInteger(), 0); }
        unsigned char out[P::VALUE_MAX] = {};
        if (!valueTypes().count(t)) { EXPECT_FALSE(e.getValue(out)); }
        if (!codes({"string", "cstring"}).count(t)) { EXPECT_STREQ(e.getString(), ""); }
        if (!codes({"class", "classref"}).count(t) && t != P::TYPE_CUSTOM) { EXPECT_EQ(e.getObject(), nullptr); }
        P got;
        if (!codes({"property", "propertylist"}).count(t)) { EXPECT_FALSE(e.getPropertyEntry(&got)); }
    }
}

// --- values by layout ---------------------------------------------------------------

TEST(ZrPropertyValues, FieldWritesFollowTheLayout) {
    // Words written as 0 (the fourth word of each vector part) and words left alone.
    struct Layout {
        std::vector<uint32_t> zero, keep;
    };
    const std::vector<std::pair<const char*, Layout>> special = {
        {"vector3", {{3}, {}}},
        {"line", {{3, 7}, {}}},
        {"linesegment", {{3, 7}, {}}},
        {"ray", {{3, 7}, {}}},
        {"aabb", {{3, 7}, {}}},
        {"ellpsoid", {{3, 7}, {}}},
        {"capsule", {{3, 7}, {9, 10, 11}}},
        {"cylinder", {{3, 7}, {9, 10, 11}}},
        {"triangle", {{3, 7, 11}, {}}},
        {"obb", {{19}, {}}},
        {"matrix33", {{}, {3, 7, 11}}},
        {"rect3d_xz", {{}, {9, 10, 11}}},
        {"rect3d_collision", {{3, 7, 11, 15, 23, 27, 35, 39}, {30, 31}}},
    };
    for (uint16_t t : valueTypes()) {
        Layout layout;
        for (const auto& [name, l] : special)
            if (code(name) == t) layout = l;
        for (Form form : FORMS) {
            SCOPED_TRACE(std::string(P::getTypeName(t)) + " " + formName(form));
            Backing b(t);
            const uint32_t size = b.mSize;
            unsigned char in[P::VALUE_MAX];
            for (uint32_t i = 0; i < size; ++i) in[i] = static_cast<unsigned char>(i + 1);
            P e = propertyMakeEntry(t, form, b);
            e.setValue(in);

            const unsigned char* member = b.at(element(form));
            const bool field = form == FIELD || form == FIELD_ARRAY;
            for (uint32_t word = 0; word < size / 4; ++word) {
                uint32_t expect = load<uint32_t>(in + word * 4);
                if (field && std::count(layout.zero.begin(), layout.zero.end(), word)) expect = 0;
                if (field && std::count(layout.keep.begin(), layout.keep.end(), word)) expect = 0xAAAAAAAA;
                EXPECT_EQ(load<uint32_t>(member + word * 4), expect) << "word " << word;
            }
            // Nothing before or after the element.
            EXPECT_TRUE(b.untouched(0, size * element(form)));
            EXPECT_TRUE(b.untouched(size * (element(form) + 1)));

            unsigned char out[P::VALUE_MAX];
            ASSERT_TRUE(e.getValue(out));
            EXPECT_EQ(std::memcmp(out, member, size), 0);
        }
    }
}

TEST(ZrPropertyValues, FieldArrayIndexAtTheCountWritesNothing) {
    for (uint16_t t : valueTypes()) {
        SCOPED_TRACE(P::getTypeName(t));
        Backing b(t);
        P e = propertyMakeEntry(t, FIELD_ARRAY, b);
        e.mIndex = 2;
        unsigned char in[P::VALUE_MAX] = {};
        e.setValue(in);
        e.setVector4(ZrVector4(1, 2, 3, 4));
        e.setMatrix44(ZrMatrix44());
        EXPECT_TRUE(b.untouched());
        EXPECT_FALSE(e.getValue(in));
    }
}

TEST(ZrPropertyValues, Vector4Conversions) {
    struct Row {
        const char* type;
        ZrVector4 set;
        std::vector<uint32_t> stored; ///< the member's words afterwards (0xAAAAAAAA: untouched)
        ZrVector4 get;
    };
    const auto w = [](float f) { return load<uint32_t>(&f); };
    const uint32_t KEEP = 0xAAAAAAAA;
    const Row rows[] = {
        // Components above 1 saturate; bytes in red, green, blue, alpha order.
        {"color", {2.0f, 0.5f, 0.0f, 1.0f}, {0xFF007FFF}, {1.0f, 127 / 255.0f, 0.0f, 1.0f}},
        {"color", {-0.5f, 0.2f, 0.4f, NAN}, {0x00663300}, {0.0f, 0.2f, 0.4f, 0.0f}}, // below 0 and NaN: 0
        {"vector3", {1, 2, 3, 4}, {w(1), w(2), w(3), 0}, {1, 2, 3, 0}},
        {"float3", {1, 2, 3, 4}, {w(1), w(2), w(3), KEEP}, {1, 2, 3, 0}},
        {"vector4", {1, 2, 3, 4}, {w(1), w(2), w(3), w(4)}, {1, 2, 3, 4}},
        {"float4", {1, 2, 3, 4}, {w(1), w(2), w(3), w(4)}, {1, 2, 3, 4}},
        {"sphere", {1, 2, 3, 4}, {w(1), w(2), w(3), w(4)}, {1, 2, 3, 4}},
        {"float2", {1, 2, 3, 4}, {w(1), w(2), KEEP}, {1, 2, 0, 0}},
        {"vector2", {1, 2, 3, 4}, {w(1), w(2), KEEP}, {1, 2, 0, 0}},
        {"easecurve", {1, 2, 3, 4}, {w(1), w(2), KEEP}, {1, 2, 0, 0}},
        // Ranges: minimum the smaller bound, length the difference.
        {"range", {5.9f, 2.2f, 0, 0}, {2, 3}, {2, 5, 0, 0}},
        {"range", {-1.5f, 4.0f, 0, 0}, {uint32_t(-1), 5}, {-1, 4, 0, 0}},
        {"rangef", {1.5f, 0.5f, 0, 0}, {w(0.5f), w(1.0f)}, {0.5f, 1.5f, 0, 0}},
        {"rangeu16", {20, 7, 0, 0}, {7 | (13 << 16)}, {7, 20, 0, 0}},
        {"rangeu16", {-3, 70000, 0, 0}, {0 | (0xFFFFu << 16)}, {0, 65535, 0, 0}},
    };
    for (const Row& row : rows) {
        for (Form form : {FIELD, FIELD_ARRAY}) {
            SCOPED_TRACE(std::string(row.type) + " " + formName(form));
            const uint16_t t = code(row.type);
            Backing b(t);
            P e = propertyMakeEntry(t, form, b);
            e.setVector4(row.set);
            const unsigned char* member = b.at(element(form));
            for (size_t i = 0; i < row.stored.size(); ++i)
                EXPECT_EQ(load<uint32_t>(member + i * 4), row.stored[i]) << "word " << i;
            const ZrVector4 got = e.getVector4();
            for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], row.get[i]) << "component " << i;
        }
    }

    // Reading stored values.
    Backing b(P::TYPE_RANGEU16);
    const uint16_t range[2] = {10, 5};
    std::memcpy(b.at(0), range, 4);
    EXPECT_EQ(propertyMakeEntry(P::TYPE_RANGEU16, FIELD, b).getVector4(), ZrVector4(10, 15, 0, 0));
    Backing c(P::TYPE_COLOR);
    const unsigned char rgba[4] = {255, 0, 51, 102};
    std::memcpy(c.at(0), rgba, 4);
    const ZrVector4 colour = propertyMakeEntry(P::TYPE_COLOR, ACCESSOR, c).getVector4();
    EXPECT_FLOAT_EQ(colour.x, 1.0f);
    EXPECT_FLOAT_EQ(colour.y, 0.0f);
    EXPECT_FLOAT_EQ(colour.z, 0.2f);
    EXPECT_FLOAT_EQ(colour.w, 0.4f);

    // Other types: the zero vector.
    Backing q(P::TYPE_QUATERNION);
    EXPECT_EQ(propertyMakeEntry(P::TYPE_QUATERNION, FIELD, q).getVector4(), ZrVector4());
}

TEST(ZrPropertyValues, Matrix44Conversions) {
    ZrMatrix44 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = float(r * 4 + c + 1);
    const auto id = [](int r, int c) { return r == c ? 1.0f : 0.0f; };
    struct Row {
        const char* type;
        std::function<float(int, int)> expect; ///< the matrix read back after storing `m`
        std::vector<float> stored;             ///< the member's first floats afterwards
    };
    const Row rows[] = {
        {"matrix44", [&](int r, int c) { return m.m[r][c]; }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"float4x4", [&](int r, int c) { return m.m[r][c]; }, {1, 2, 3, 4}},
        {"hermitecurve", [&](int r, int c) { return m.m[r][c]; }, {1, 2, 3, 4}},
        {"float3x3", [&](int r, int c) { return r < 3 && c < 3 ? m.m[r][c] : id(r, c); }, {1, 2, 3, 5, 6, 7, 9, 10, 11}},
        {"float4x3", [&](int r, int c) { return c < 3 ? m.m[r][c] : id(r, c); },
         {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}},
        {"float3x4", [&](int r, int c) { return r < 3 ? m.m[r][c] : id(r, c); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        // 2x2 part and translation: rows (m00, m01, 0), (m10, m11, 0), (m30, m31, 1).
        {"matrix33",
         [&](int r, int c) { return (r < 2 && c < 2) || (r == 3 && c < 2) ? m.m[r][c] : id(r, c); },
         {1, 2, 0, NAN, 5, 6, 0, NAN, 13, 14, 1, NAN}},
    };
    for (const Row& row : rows) {
        for (Form form : FORMS) {
            SCOPED_TRACE(std::string(row.type) + " " + formName(form));
            const uint16_t t = code(row.type);
            Backing b(t);
            P e = propertyMakeEntry(t, form, b);
            e.setMatrix44(m);
            const ZrMatrix44 got = e.getMatrix44();
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) EXPECT_EQ(got.m[r][c], row.expect(r, c)) << r << "," << c;
            const unsigned char* member = b.at(element(form));
            const bool field = form == FIELD || form == FIELD_ARRAY;
            for (size_t i = 0; i < row.stored.size(); ++i) {
                if (std::isnan(row.stored[i])) {
                    // The unused fourth word: left alone in a field, 0 for a setter.
                    EXPECT_EQ(load<uint32_t>(member + i * 4), field ? 0xAAAAAAAAu : 0u) << "word " << i;
                } else {
                    EXPECT_EQ(load<float>(member + i * 4), row.stored[i]) << "word " << i;
                }
            }
        }
    }

    // Other types: the identity, and nothing stored.
    Backing b(P::TYPE_VECTOR4);
    P e = propertyMakeEntry(P::TYPE_VECTOR4, FIELD, b);
    e.setMatrix44(m);
    EXPECT_TRUE(b.untouched());
    EXPECT_EQ(e.getMatrix44(), ZrMatrix44::identity());
}

TEST(ZrPropertyValues, MakeRangeU16) {
    EXPECT_EQ(makeRangeU16(30, 10), (ZrRangeU16{10, 20}));
    EXPECT_EQ(makeRangeU16(10, 30), (ZrRangeU16{10, 20}));
    EXPECT_EQ(makeRangeU16(0, 65535), (ZrRangeU16{0, 65535}));
    EXPECT_EQ(makeRangeU16(7, 7), (ZrRangeU16{7, 0}));
}

// --- strings ------------------------------------------------------------------------

namespace {
struct cLabelOwner {
    ZrString mLabel;
    const char* mpText = nullptr;
    const char* mpReturn = "shown";
    static const char* get(void* o) { return static_cast<cLabelOwner*>(o)->mpReturn; }
    static void setString(void* o, const ZrString* v) { static_cast<cLabelOwner*>(o)->mLabel = *v; }
    static void setText(void* o, const char* text) { static_cast<cLabelOwner*>(o)->mpText = text; }
};
} // namespace

TEST(ZrPropertyStrings, FieldStringSharesBlocks) {
    ZrString members[2];
    P e = fieldArray(P::TYPE_STRING, members, 2, 1);
    EXPECT_STREQ(e.getString(), ""); // an empty handle

    const ZrString a("alpha");
    e.setString(a);
    EXPECT_EQ(members[1].getBlock(), a.getBlock());
    EXPECT_EQ(a.getRefCount(), 2);
    e.setString(a); // the same block: no change of count
    EXPECT_EQ(a.getRefCount(), 2);

    const ZrString b("beta");
    e.setString(b); // the old one is released
    EXPECT_EQ(a.getRefCount(), 1);
    EXPECT_EQ(b.getRefCount(), 2);
    EXPECT_STREQ(e.getString(), "beta");
    EXPECT_TRUE(members[0].isEmpty());

    e.mpLocation = nullptr;
    EXPECT_STREQ(e.getString(), "");
}

TEST(ZrPropertyStrings, CStringAndAccessorForms) {
    const char* texts[2] = {"one", nullptr};
    P c = fieldArray(P::TYPE_CSTRING, texts, 2);
    EXPECT_STREQ(c.getString(), "one");
    c.mIndex = 1;
    EXPECT_STREQ(c.getString(), ""); // a null pointer reads as empty, never null
    c.setCString(ZrString("two"));   // the field does not own its characters: not written
    EXPECT_EQ(texts[1], nullptr);

    // Accessor form: the getter's result as it is; setters receive the handle or the characters.
    cLabelOwner owner;
    P s = functionEntry(P::TYPE_STRING, P::ATTR_ACCESSOR, &owner, P::fn(&cLabelOwner::get), P::fn(&cLabelOwner::setString));
    const ZrString label("label");
    s.setString(label);
    EXPECT_EQ(owner.mLabel.getBlock(), label.getBlock());
    EXPECT_STREQ(s.getString(), "shown");
    owner.mpReturn = nullptr;
    EXPECT_EQ(s.getString(), nullptr);

    P t = s;
    t.mType = P::TYPE_CSTRING;
    t.mpSetter = P::fn(&cLabelOwner::setText);
    t.setCString(ZrString()); // an empty handle passes ""
    ASSERT_NE(owner.mpText, nullptr);
    EXPECT_STREQ(owner.mpText, "");
    t.setCString(label);
    EXPECT_EQ(owner.mpText, label.getText());
    t.setString(label); // the wrong pair for a "cstring": nothing
    EXPECT_EQ(owner.mpText, label.getText());
}

// --- objects --------------------------------------------------------------------------

class cPropItem : public ZrObject {
    ZR_DTI_DECLARE(cPropItem)
    int32_t mValue = 0;
    char mPad[20] = {}; // a size unlike a pointer's, so a wrong stride shows
};
ZR_DTI_DEFINE(cPropItem, ZrObject, 0)

namespace {
struct cItemOwner {
    cPropItem mItems[3];
    uint32_t mCount = 3;
    int mGets = 0;
    ZrObject* mpSet = nullptr;
    uint32_t mSetIndex = ~0u;
    static ZrObject* getAt(void* o, uint32_t i) {
        auto* self = static_cast<cItemOwner*>(o);
        self->mGets++;
        return &self->mItems[i];
    }
    static ZrObject* get(void* o) { return &static_cast<cItemOwner*>(o)->mItems[1]; }
    static void set(void* o, ZrObject* obj) { static_cast<cItemOwner*>(o)->mpSet = obj; }
    static void setAt(void* o, ZrObject* obj, uint32_t i) {
        static_cast<cItemOwner*>(o)->mpSet = obj;
        static_cast<cItemOwner*>(o)->mSetIndex = i;
    }
    static uint32_t count(void* o) { return static_cast<cItemOwner*>(o)->mCount; }
};
} // namespace

TEST(ZrPropertyObjects, FieldForms) {
    cPropItem items[3];
    ASSERT_EQ(items[0].getDTI()->getSize(), sizeof(cPropItem));

    // Embedded objects, one after the other at their class's size.
    P arr = fieldArray(P::TYPE_CLASS, items, 3);
    for (uint32_t i = 0; i < 3; ++i) {
        arr.mIndex = i;
        EXPECT_EQ(arr.getObject(), &items[i]);
    }
    arr.mIndex = 3;
    EXPECT_EQ(arr.getObject(), nullptr);
    arr.mCount = 0; // no elements: null for every index
    for (uint32_t i = 0; i < 3; ++i) {
        arr.mIndex = i;
        EXPECT_EQ(arr.getObject(), nullptr);
    }
    arr.mpLocation = nullptr;
    arr.mCount = 3;
    EXPECT_EQ(arr.getObject(), nullptr);

    P single;
    single.mType = P::TYPE_CLASS;
    single.mpLocation = &items[2];
    EXPECT_EQ(single.getObject(), &items[2]);
    single.setObject(&items[0]); // an embedded object is never written over
    EXPECT_EQ(items[2].getDTI(), &cPropItem::DTI);

    // References: the pointer stored at the element.
    cPropItem* refs[2] = {&items[1], nullptr};
    P ref;
    ref.mType = P::TYPE_CLASSREF;
    ref.mpLocation = refs;
    EXPECT_EQ(ref.getObject(), &items[1]);
    ref.mAttr = P::ATTR_ARRAY;
    ref.mCount = 2;
    ref.mIndex = 1;
    EXPECT_EQ(ref.getObject(), nullptr);
    ref.setObject(&items[2]);
    EXPECT_EQ(refs[1], &items[2]);
    EXPECT_EQ(ref.getObject(), &items[2]);
    ref.mpLocation = nullptr;
    EXPECT_EQ(ref.getObject(), nullptr);

    // A custom member (a resource reference) holds a pointer as well.
    P custom;
    custom.mType = P::TYPE_CUSTOM;
    custom.mpLocation = refs;
    EXPECT_EQ(custom.getObject(), &items[1]);
}

TEST(ZrPropertyObjects, AccessorForms) {
    cItemOwner owner;
    P e = functionEntry(P::TYPE_CLASS, P::ATTR_ACCESSOR | P::ATTR_ARRAY, &owner, P::fn(&cItemOwner::getAt), P::fn(&cItemOwner::setAt));
    e.mpCountFunction = P::fn(&cItemOwner::count);
    e.mIndex = 2;
    EXPECT_EQ(e.getObject(), &owner.mItems[2]);
    EXPECT_EQ(owner.mGets, 1);
    owner.mCount = 0; // no elements: the getter is not asked
    EXPECT_EQ(e.getObject(), nullptr);
    e.mpCountFunction = nullptr;
    EXPECT_EQ(e.getObject(), nullptr);
    EXPECT_EQ(owner.mGets, 1);
    e.setObject(&owner.mItems[0]);
    EXPECT_EQ(owner.mpSet, &owner.mItems[0]);
    EXPECT_EQ(owner.mSetIndex, 2u);

    P single = functionEntry(P::TYPE_CLASSREF, P::ATTR_ACCESSOR, &owner, P::fn(&cItemOwner::get), P::fn(&cItemOwner::set));
    EXPECT_EQ(single.getObject(), &owner.mItems[1]);
    single.setObject(nullptr);
    EXPECT_EQ(owner.mpSet, nullptr);
}

// --- counts and events ---------------------------------------------------------------

namespace {
struct cEventOwner {
    int mCalls = 0;
    uint32_t mArgument = 0;
    uint32_t mResized = ~0u;
    static void fire(void* o) { static_cast<cEventOwner*>(o)->mCalls++; }
    static void fire32(void* o, uint32_t arg) {
        static_cast<cEventOwner*>(o)->mCalls++;
        static_cast<cEventOwner*>(o)->mArgument = arg;
    }
    static uint32_t count(void*) { return 6; }
    static void resize(void* o, uint32_t n) { static_cast<cEventOwner*>(o)->mResized = n; }
};
} // namespace

TEST(ZrPropertyCounts, FieldArraysNeverGrow) {
    float values[5] = {};
    P e = fieldArray(P::TYPE_F32, values, 5);
    e.setCount(7);
    EXPECT_EQ(e.getCount(), 5u);
    e.setCount(3);
    EXPECT_EQ(e.getCount(), 3u);
    e.setCount(0);
    EXPECT_EQ(e.getCount(), 0u);

    cEventOwner owner;
    P acc = functionEntry(P::TYPE_F32, P::ATTR_ACCESSOR | P::ATTR_ARRAY, &owner);
    acc.mCount = 99; // not a count in the accessor form
    EXPECT_EQ(acc.getCount(), 0u);
    acc.setCount(4); // no resize function: nothing
    acc.mpCountFunction = P::fn(&cEventOwner::count);
    acc.mpResize = P::fn(&cEventOwner::resize);
    EXPECT_EQ(acc.getCount(), 6u);
    acc.setCount(10);
    EXPECT_EQ(owner.mResized, 10u);
}

TEST(ZrPropertyCounts, Events) {
    cEventOwner owner;
    P e = functionEntry(P::TYPE_EVENT, P::ATTR_NOSTORE | P::ATTR_EVENT, &owner, P::fn(&cEventOwner::fire));
    e.setCount(9); // an event's argument, set whatever it was
    EXPECT_EQ(e.mCount, 9u);
    e.invokeEvent();
    EXPECT_EQ(owner.mCalls, 1);

    P e32 = e;
    e32.mType = P::TYPE_EVENT32;
    e32.mpGetter = P::fn(&cEventOwner::fire32);
    e32.setCount(42);
    e32.invokeEvent();
    EXPECT_EQ(owner.mCalls, 2);
    EXPECT_EQ(owner.mArgument, 42u);

    // Other types fire nothing.
    for (uint16_t t : {uint16_t(P::TYPE_EVENT64), uint16_t(P::TYPE_U32), uint16_t(P::TYPE_GROUP)}) {
        P other = e32;
        other.mType = t;
        other.invokeEvent();
    }
    EXPECT_EQ(owner.mCalls, 2);
}

// --- property entries as values --------------------------------------------------------

namespace {
std::vector<std::string> propertyNamesOf(const ZrPropertyList& list) {
    std::vector<std::string> names;
    const ZrProperty* last = nullptr;
    for (const ZrProperty* e = list.getTail(); e; e = e->mpNewer) {
        EXPECT_EQ(e->mpOlder, last);
        names.push_back(e->mName);
        last = e;
    }
    EXPECT_EQ(last, list.getHead());
    return names;
}

P named(const char* name, uint16_t type) {
    P e;
    e.mName = name;
    e.mType = type;
    return e;
}
} // namespace

TEST(ZrPropertyEntries, PropertyField) {
    P entries[2];
    P e = fieldArray(P::TYPE_PROPERTY, entries, 2, 1);
    P record = named("mSpeed", P::TYPE_F32);
    record.mIndex = 7;
    e.setPropertyEntry(record);
    EXPECT_STREQ(entries[1].mName, "mSpeed");
    EXPECT_EQ(entries[1].mIndex, 7u);
    EXPECT_STREQ(entries[0].mName, "");
    P out;
    ASSERT_TRUE(e.getPropertyEntry(&out));
    EXPECT_STREQ(out.mName, "mSpeed");
    EXPECT_EQ(out.mType, P::TYPE_F32);
}

TEST(ZrPropertyEntries, PropertyListAppendsOrReplaces) {
    ZrPropertyList list;
    list.addCopy(named("a", P::TYPE_U32));
    list.addCopy(named("b", P::TYPE_U32));
    P e;
    e.mType = P::TYPE_PROPERTYLIST;
    e.mpLocation = &list;

    // An index equal to the count appends.
    e.mIndex = 2;
    e.setPropertyEntry(named("c", P::TYPE_F32));
    EXPECT_EQ(propertyNamesOf(list), (std::vector<std::string>{"a", "b", "c"}));

    // A smaller index replaces the contents; the entry stays in its place.
    ZrProperty* first = list.getAt(0);
    P record = named("x", P::TYPE_VECTOR3);
    record.mpNewer = &record; // the record's links are not taken
    record.mpOlder = &record;
    e.mIndex = 0;
    e.setPropertyEntry(record);
    EXPECT_EQ(list.getAt(0), first);
    EXPECT_EQ(first->mType, P::TYPE_VECTOR3);
    EXPECT_EQ(propertyNamesOf(list), (std::vector<std::string>{"x", "b", "c"}));

    P out;
    e.mIndex = 2;
    ASSERT_TRUE(e.getPropertyEntry(&out));
    EXPECT_STREQ(out.mName, "c");
    e.mIndex = 3;
    EXPECT_FALSE(e.getPropertyEntry(&out));
}

// --- custom types -------------------------------------------------------------------------

namespace {
cPropItem gHandleItems[3];

/// A custom type whose member is a pointer to one of `gHandleItems`, described by its number.
class cHandleType : public P::CustomType {
public:
    const char* getName() const override { return "handle"; }
    uint32_t writePairs(const P* entry, Pair* pairs) override {
        const ZrObject* item = entry->getObject();
        mText = "none";
        for (int i = 0; i < 3; ++i)
            if (item == &gHandleItems[i]) mText = std::to_string(i);
        pairs[0] = {"item", mText.c_str()};
        return 1;
    }
    void readPairs(P* entry, const Pair* pairs, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) {
            if (std::strcmp(pairs[i].mpName, "item") != 0) continue;
            const std::string v = pairs[i].mpValue;
            entry->setObject(v == "none" ? nullptr : &gHandleItems[std::stoi(v)]);
        }
    }
    std::string mText;
};

class cNamedType : public P::CustomType {
public:
    explicit cNamedType(std::string name) : mName(std::move(name)) {}
    const char* getName() const override { return mName.c_str(); }
    uint32_t writePairs(const P*, Pair*) override { return 0; }
    void readPairs(P*, const Pair*, uint32_t) override {}
    std::string mName;
};

cHandleType& handleType() {
    static cHandleType handler;
    static const bool registered = (P::registerCustomType(&handler), true);
    (void)registered;
    return handler;
}

uint16_t handleCode() {
    return static_cast<uint16_t>(P::TYPE_CUSTOM + P::getCustomTypeRegistry().findSlot(handleType().getName()));
}
} // namespace

TEST(ZrPropertyCustom, RegistryKeepsSixteenSlots) {
    P::CustomTypeRegistry registry;
    std::vector<std::unique_ptr<cNamedType>> handlers;
    for (int i = 0; i < 17; ++i) handlers.push_back(std::make_unique<cNamedType>("t" + std::to_string(i)));
    handlers.push_back(std::make_unique<cNamedType>("t3")); // a second handler of the same name
    registry.add(nullptr);
    for (auto& h : handlers) registry.add(h.get());
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(registry.get(i), handlers[i].get());
    EXPECT_EQ(registry.get(16), nullptr);
    EXPECT_EQ(registry.findSlot("t16"), -1); // the seventeenth was dropped
    EXPECT_EQ(registry.findSlot("t3"), 3);
    EXPECT_EQ(registry.findSlot("T3"), -1);
    EXPECT_EQ(registry.findSlot(nullptr), -1);
}

TEST(ZrPropertyCustom, LookupsAndTemplates) {
    cHandleType& handler = handleType();
    const uint16_t type = handleCode();
    ASSERT_GE(type, P::TYPE_CUSTOM);
    EXPECT_EQ(P::findCustomType("handle"), &handler);
    EXPECT_EQ(P::findCustomType("Handle"), nullptr);
    EXPECT_EQ(P::getCustomType(type), &handler);
    EXPECT_EQ(P::getCustomType(127), nullptr);
    EXPECT_EQ(P::getCustomType(144), nullptr);
    EXPECT_EQ(P::getCustomType(P::TYPE_U32), nullptr);
    EXPECT_STREQ(P::getTypeName(type), "custom");

    int owner = 0;
    cPropItem* member = nullptr;
    P e;
    e.mIndex = 5;
    e.mCount = 9;
    e.mpSetter = P::fn(&cEventOwner::fire);
    e.initCustom(&owner, "mpItem", "handle", &member, P::ATTR_READONLY, 0);
    EXPECT_STREQ(e.mName, "mpItem");
    EXPECT_EQ(e.mType, type);
    EXPECT_EQ(e.mAttr, P::ATTR_READONLY);
    EXPECT_EQ(e.mpOwner, &owner);
    EXPECT_EQ(e.mpLocation, &member);
    EXPECT_EQ(e.mCount, 0u);
    EXPECT_EQ(e.mIndex, 0u);
    EXPECT_EQ(e.mpSetter, nullptr);

    P unknown;
    unknown.initCustom(&owner, "mpOther", "no such type", &member, 0, 0);
    EXPECT_EQ(unknown.mType, P::TYPE_CUSTOM);

    P acc;
    acc.initCustomAccessor(&owner, "mpItem", "handle", P::fn(&cItemOwner::get), P::fn(&cItemOwner::set),
                           P::ATTR_ARRAY, P::fn(&cItemOwner::count), P::fn(&cEventOwner::resize));
    EXPECT_EQ(acc.mType, type);
    EXPECT_EQ(acc.mAttr, P::ATTR_ARRAY | P::ATTR_ACCESSOR);
    EXPECT_EQ(acc.mpGetter, P::fn(&cItemOwner::get));
    EXPECT_EQ(acc.mpSetter, P::fn(&cItemOwner::set));
    EXPECT_EQ(acc.mpCountFunction, P::fn(&cItemOwner::count));
    EXPECT_EQ(acc.mpResize, P::fn(&cEventOwner::resize));
    EXPECT_EQ(acc.mpLocation, nullptr);
}

TEST(ZrPropertyCustom, CopyGoesThroughThePairs) {
    handleType();
    cPropItem* from = &gHandleItems[2];
    cPropItem* to = nullptr;
    P source, target;
    source.initCustom(nullptr, "mpItem", "handle", &from, 0, 0);
    target.initCustom(nullptr, "mpItem", "handle", &to, 0, 0);
    EXPECT_EQ(target.copyValue(source), handleCode());
    EXPECT_EQ(to, &gHandleItems[2]);
    from = nullptr;
    target.copyValue(source);
    EXPECT_EQ(to, nullptr);

    // A custom code whose slot is empty has no handler: nothing is copied.
    from = &gHandleItems[0];
    source.mType = target.mType = 143;
    ASSERT_EQ(P::getCustomType(143), nullptr);
    EXPECT_EQ(target.copyValue(source), 143);
    EXPECT_EQ(to, nullptr);
}

// --- copying between objects -----------------------------------------------------------------

namespace {
/// An object with members of many types, in the field form and the accessor form.
class cPropFixture : public ZrObject {
    ZR_DTI_DECLARE(cPropFixture)

    // Field-form members.
    bool mFlag = false;
    uint8_t mByte = 0;
    int8_t mSByte = 0;
    uint16_t mShort = 0;
    int16_t mSShort = 0;
    uint32_t mWord = 0;
    int32_t mSWord = 0;
    uint64_t mLong = 0;
    int64_t mSLong = 0;
    float mReal = 0;
    double mDouble = 0;
    ZrString mText;
    const char* mpName = nullptr;
    uint8_t mColor[4] = {};
    ZrVector3 mPos;
    ZrQuaternion mRot;
    ZrMatrix44 mWorld;
    float mTable[3] = {};
    float mCapsule[12] = {};
    uint16_t mSpan[2] = {};
    float mBasis[9] = {};
    float mXform[12] = {};
    ZrProperty mLink;
    ZrWaveOscillator mWave;
    cPropItem mChild;
    cPropItem* mpRef = nullptr;

    // Accessor-form members.
    float mSpeed = 0;
    ZrVector3 mScale;
    float mWeights[4] = {};
    ZrString mLabel;
    bool mEnabled = false;
    int64_t mLimit = 0;
    float mFrame[12] = {};
    cPropItem* mpTarget = nullptr;

    static cPropFixture& self(void* o) { return *static_cast<cPropFixture*>(o); }
    static float getSpeed(void* o) { return self(o).mSpeed; }
    static void setSpeed(void* o, float v) { self(o).mSpeed = v; }
    static const void* getScale(void* o, void*) { return &self(o).mScale; }
    static void setScale(void* o, const void* v) { std::memcpy(&self(o).mScale, v, sizeof(ZrVector3)); }
    static float getWeight(void* o, uint32_t i) { return self(o).mWeights[i]; }
    static void setWeight(void* o, float v, uint32_t i) { self(o).mWeights[i] = v; }
    static uint32_t weightCount(void*) { return 4; }
    static const char* getLabel(void* o) { return self(o).mLabel.getText(); }
    static void setLabel(void* o, const ZrString* v) { self(o).mLabel = *v; }
    static uint8_t getEnabled(void* o) { return self(o).mEnabled ? 1 : 0; }
    static void setEnabled(void* o, uint8_t v) { self(o).mEnabled = v != 0; }
    static uint64_t getLimit(void* o) { return static_cast<uint64_t>(self(o).mLimit); }
    static void setLimit(void* o, uint64_t v) { self(o).mLimit = static_cast<int64_t>(v); }
    static const void* getFrame(void* o, void* scratch) {
        std::memcpy(scratch, self(o).mFrame, sizeof(mFrame));
        return scratch;
    }
    static void setFrame(void* o, const void* v) { std::memcpy(self(o).mFrame, v, sizeof(mFrame)); }
    static ZrObject* getTarget(void* o) { return self(o).mpTarget; }
    static void setTarget(void* o, ZrObject* v) { self(o).mpTarget = static_cast<cPropItem*>(v); }

    void field(ZrPropertyList* list, const char* name, uint16_t type, void* location, uint32_t count = 0) {
        P e;
        e.mName = name;
        e.mType = type;
        e.mpOwner = this;
        e.mpLocation = location;
        if (count) {
            e.mAttr = P::ATTR_ARRAY;
            e.mCount = count;
        }
        list->addCopy(e);
    }
    void accessor(ZrPropertyList* list, const char* name, uint16_t type, P::Function get, P::Function set,
                  P::Function count = nullptr) {
        P e = functionEntry(type, P::ATTR_ACCESSOR | (count ? P::ATTR_ARRAY : 0), this, get, set);
        e.mName = name;
        e.mpCountFunction = count;
        list->addCopy(e);
    }

    void createProperty(ZrPropertyList* list) override {
        ZrObject::createProperty(list);
        field(list, "mFlag", P::TYPE_BOOL, &mFlag);
        field(list, "mByte", P::TYPE_U8, &mByte);
        field(list, "mSByte", P::TYPE_S8, &mSByte);
        field(list, "mShort", P::TYPE_U16, &mShort);
        field(list, "mSShort", P::TYPE_S16, &mSShort);
        field(list, "mWord", P::TYPE_U32, &mWord);
        field(list, "mSWord", P::TYPE_S32, &mSWord);
        field(list, "mLong", P::TYPE_U64, &mLong);
        field(list, "mSLong", P::TYPE_S64, &mSLong);
        field(list, "mReal", P::TYPE_F32, &mReal);
        field(list, "mDouble", P::TYPE_F64, &mDouble);
        field(list, "mText", P::TYPE_STRING, &mText);
        field(list, "mpName", P::TYPE_CSTRING, &mpName);
        field(list, "mColor", P::TYPE_COLOR, mColor);
        field(list, "mPos", P::TYPE_VECTOR3, &mPos);
        field(list, "mRot", P::TYPE_QUATERNION, &mRot);
        field(list, "mWorld", P::TYPE_MATRIX44, &mWorld);
        field(list, "mTable", P::TYPE_F32, mTable, 3);
        field(list, "mCapsule", P::TYPE_CAPSULE, mCapsule);
        field(list, "mSpan", P::TYPE_RANGEU16, mSpan);
        field(list, "mBasis", P::TYPE_FLOAT3X3, mBasis);
        field(list, "mXform", P::TYPE_MATRIX33, mXform);
        field(list, "mLink", P::TYPE_PROPERTY, &mLink);
        field(list, "mWave", P::TYPE_OSCILLATOR, &mWave);
        field(list, "mChild", P::TYPE_CLASS, &mChild);
        field(list, "mpRef", P::TYPE_CLASSREF, &mpRef);
        accessor(list, "Speed", P::TYPE_F32, P::fn(&getSpeed), P::fn(&setSpeed));
        accessor(list, "Scale", P::TYPE_VECTOR3, P::fn(&getScale), P::fn(&setScale));
        accessor(list, "Weight", P::TYPE_F32, P::fn(&getWeight), P::fn(&setWeight), P::fn(&weightCount));
        accessor(list, "Label", P::TYPE_STRING, P::fn(&getLabel), P::fn(&setLabel));
        accessor(list, "Enabled", P::TYPE_BOOL, P::fn(&getEnabled), P::fn(&setEnabled));
        accessor(list, "Limit", P::TYPE_S64, P::fn(&getLimit), P::fn(&setLimit));
        accessor(list, "Frame", P::TYPE_FLOAT4X3, P::fn(&getFrame), P::fn(&setFrame));
        accessor(list, "Target", P::TYPE_CLASS, P::fn(&getTarget), P::fn(&setTarget));
        accessor(list, "SpeedShown", P::TYPE_F32, P::fn(&getSpeed), nullptr); // read through a getter only
    }

    /// Fills every member with values that differ from the defaults.
    void fill() {
        mFlag = true;
        mByte = 200;
        mSByte = -100;
        mShort = 60000;
        mSShort = -30000;
        mWord = 4000000000u;
        mSWord = -2000000000;
        mLong = 0xFEDCBA9876543210ull;
        mSLong = -1234567890123ll;
        mReal = 3.25f;
        mDouble = -1e100;
        mText = ZrString("text");
        static const char* const NAME = "name";
        mpName = NAME;
        for (int i = 0; i < 4; ++i) mColor[i] = static_cast<uint8_t>(10 + i);
        mPos = ZrVector3(1, 2, 3);
        mRot = ZrQuaternion(0.5f, 0.5f, 0.5f, 0.5f);
        for (int i = 0; i < 16; ++i) mWorld.m[i / 4][i % 4] = float(i * 3);
        for (int i = 0; i < 3; ++i) mTable[i] = float(i) + 0.5f;
        for (int i = 0; i < 12; ++i) mCapsule[i] = (i % 4 == 3 || i > 8) ? 0.0f : float(i);
        mSpan[0] = 4;
        mSpan[1] = 9;
        for (int i = 0; i < 9; ++i) mBasis[i] = float(i) - 4.0f;
        const float xform[12] = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 1, 0};
        std::memcpy(mXform, xform, sizeof(xform));
        mLink.mName = "linked";
        mLink.mType = P::TYPE_U32;
        mWave = ZrWaveOscillator(ZrWaveOscillator::WAVE_TRIANGLE, 10.0f, 2.0f, 1.0f);
        mChild.mValue = 77;
        mpRef = &gHandleItems[0];
        mSpeed = 12.5f;
        mScale = ZrVector3(2, 2, 2);
        for (int i = 0; i < 4; ++i) mWeights[i] = float(i) * 0.25f;
        mLabel = ZrString("label");
        mEnabled = true;
        mLimit = -42;
        for (int i = 0; i < 12; ++i) mFrame[i] = float(100 + i);
        mpTarget = &gHandleItems[1];
    }
};
} // namespace
ZR_DTI_DEFINE(cPropFixture, ZrObject, 0)

TEST(ZrPropertyCopy, EveryMemberOfOneObjectIntoAnother) {
    cPropFixture a, b;
    a.fill();
    ZrPropertyList from, to;
    a.createProperty(&from);
    b.createProperty(&to);
    for (ZrProperty* src = from.getTail(); src; src = src->mpNewer) {
        ZrProperty* dst = to.find(src->mName);
        ASSERT_NE(dst, nullptr);
        const uint32_t count = src->isArray() ? src->getCount() : 1;
        for (uint32_t i = 0; i < count; ++i) {
            src->mIndex = dst->mIndex = i;
            EXPECT_EQ(dst->copyValue(*src), src->mType) << src->mName;
        }
    }

    // Values arrived, in both forms.
    EXPECT_EQ(b.mFlag, a.mFlag);
    EXPECT_EQ(b.mByte, a.mByte);
    EXPECT_EQ(b.mSByte, a.mSByte);
    EXPECT_EQ(b.mShort, a.mShort);
    EXPECT_EQ(b.mSShort, a.mSShort);
    EXPECT_EQ(b.mWord, a.mWord);
    EXPECT_EQ(b.mSWord, a.mSWord);
    EXPECT_EQ(b.mLong, a.mLong);
    EXPECT_EQ(b.mSLong, a.mSLong);
    EXPECT_EQ(b.mReal, a.mReal);
    EXPECT_EQ(b.mDouble, a.mDouble);
    EXPECT_STREQ(b.mText.getText(), "text");
    EXPECT_NE(b.mText.getBlock(), a.mText.getBlock()); // a string of its own, made from the text
    EXPECT_EQ(std::memcmp(b.mColor, a.mColor, 4), 0);
    EXPECT_EQ(b.mPos, a.mPos);
    EXPECT_EQ(b.mRot, a.mRot);
    EXPECT_EQ(b.mWorld, a.mWorld);
    EXPECT_EQ(std::memcmp(b.mTable, a.mTable, sizeof(a.mTable)), 0);
    EXPECT_EQ(std::memcmp(b.mCapsule, a.mCapsule, sizeof(a.mCapsule)), 0);
    EXPECT_EQ(std::memcmp(b.mSpan, a.mSpan, sizeof(a.mSpan)), 0);
    EXPECT_EQ(std::memcmp(b.mBasis, a.mBasis, sizeof(a.mBasis)), 0);
    EXPECT_EQ(std::memcmp(b.mXform, a.mXform, sizeof(a.mXform)), 0);
    EXPECT_STREQ(b.mLink.mName, "linked");
    EXPECT_EQ(b.mLink.mType, P::TYPE_U32);
    // The oscillator arrives whole, its wave routine with it: both step alike.
    EXPECT_EQ(b.mWave.mWave, ZrWaveOscillator::WAVE_TRIANGLE);
    a.mWave.step(30.0f);
    b.mWave.step(30.0f);
    EXPECT_EQ(b.mWave.mValue, a.mWave.mValue);
    EXPECT_FLOAT_EQ(b.mWave.mValue, 8.0f);
    EXPECT_EQ(b.mSpeed, a.mSpeed);
    EXPECT_EQ(b.mScale, a.mScale);
    EXPECT_EQ(std::memcmp(b.mWeights, a.mWeights, sizeof(a.mWeights)), 0);
    EXPECT_STREQ(b.mLabel.getText(), "label");
    EXPECT_EQ(b.mEnabled, a.mEnabled);
    EXPECT_EQ(b.mLimit, a.mLimit);
    EXPECT_EQ(std::memcmp(b.mFrame, a.mFrame, sizeof(a.mFrame)), 0);
    EXPECT_EQ(b.mpTarget, a.mpTarget); // a class setter takes the source's object

    // Not copied: a field-form cstring (not owned), a reference, an embedded object.
    EXPECT_EQ(b.mpName, nullptr);
    EXPECT_EQ(b.mpRef, nullptr);
    EXPECT_EQ(b.mChild.mValue, 0);
    EXPECT_EQ(b.mChild.getDTI(), &cPropItem::DTI);
}

TEST(ZrPropertyCopy, RefusedCopies) {
    cPropFixture a, b;
    a.fill();
    ZrPropertyList from, to;
    a.createProperty(&from);
    b.createProperty(&to);

    // Different type codes: u32 into s32 copies nothing and gives the source's code.
    EXPECT_EQ(to.find("mSWord")->copyValue(*from.find("mWord")), P::TYPE_U32);
    EXPECT_EQ(b.mSWord, 0);
    EXPECT_EQ(to.find("mWord")->copyValue(*from.find("mSWord")), P::TYPE_S32);
    EXPECT_EQ(b.mWord, 0u);

    // An accessor entry without a setter cannot be written.
    EXPECT_EQ(to.find("SpeedShown")->copyValue(*from.find("Speed")), P::TYPE_F32);
    EXPECT_EQ(b.mSpeed, 0.0f);

    // Entries without a value.
    P group = named("Group", P::TYPE_GROUP), other = named("Group", P::TYPE_GROUP);
    EXPECT_EQ(group.copyValue(other), P::TYPE_GROUP);
}

// --- display names ----------------------------------------------------------------------

TEST(ZrPropertyNames, DisplayName) {
    const std::pair<const char*, const char*> rows[] = {
        {"mPos", "Pos"},
        {"mpParent", "Parent"},
        {"mbFlag", "mbFlag"}, // two lowercase letters: no prefix
        {"cUnit", "Unit"},
        {"sUnit::MoveLine", "MoveLine"},
        {"uPlayer::cPeripheral", "cPeripheral"},
        {"nProfile::SpecChecker", "SpecChecker"},
        {"mUnit::Inner", "Unit::Inner"}, // 'm' is no class prefix: colons do not count
        {"value", "value"},
        {"Debug", "Debug"},
        {"mp", "mp"},     // two characters: unchanged
        {"mpx", "mpx"},
        {"mP", "P"},      // a lowercase letter followed by an uppercase one and nothing else
        {"m", "m"},
        {"", ""},
        {"mp3Rate", "mp3Rate"},
        {"x1", "x1"},
    };
    for (const auto& [in, out] : rows) {
        const char* shown = P::displayName(in);
        EXPECT_STREQ(shown, out) << in;
        EXPECT_TRUE(shown >= in && shown <= in + std::strlen(in)) << "points into the same text: " << in;
    }
    EXPECT_EQ(P::displayName(nullptr), nullptr);
}
