#include "engine/core/ZrProperty.h"

#include "engine/core/ZrMath.h"
#include "engine/core/ZrObject.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrString.h"
#include "engine/core/ZrVariable.h"
#include "engine/core/ZrWaveOscillator.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

/// What a type's value is, which decides the operations that reach it.
enum Kind : uint8_t {
    KIND_NONE,     ///< no value: markers, events, arrays, enum lists
    KIND_SCALAR,   ///< bool to f64
    KIND_VALUE,    ///< every other value, copied by its layout
    KIND_OBJECT,   ///< class, classref
    KIND_STRING,   ///< string, cstring
    KIND_PROPERTY, ///< property, propertylist
};

constexpr uint16_t PTR = sizeof(void*);
constexpr uint16_t STRING_SIZE = sizeof(ZrString);
// The in-memory "oscillator": eleven stored words followed by the wave routine, which on
// a 64-bit build is a pointer-sized word of its own; copied whole, routine included.
constexpr uint16_t OSC_SIZE = sizeof(ZrWaveOscillator);
static_assert(std::is_trivially_copyable_v<ZrWaveOscillator>);
constexpr uint16_t PROPERTY_SIZE = sizeof(ZrProperty);

/// One built-in type. `pattern` says, word by word, how the field form stores a value:
/// 'c' copies the word, 'z' writes 0 (the fourth word of a vector part), '-' leaves the
/// member's word alone. Without a pattern the whole value is copied.
struct TypeInfo {
    const char* mName;
    Kind mKind;
    uint8_t mElementSize; ///< as class descriptions record it
    uint16_t mValueSize;  ///< in memory: the distance between array elements
    const char* mpPattern;
};

#define V2 "ccczcccz"
constexpr TypeInfo TYPES[ZrProperty::TYPE_NUM] = {
    {"undefined", KIND_NONE, 0, 0, nullptr},
    {"class", KIND_OBJECT, 4, 0, nullptr},
    {"classref", KIND_OBJECT, 4, PTR, nullptr},
    {"bool", KIND_SCALAR, 1, 1, nullptr},
    {"u8", KIND_SCALAR, 1, 1, nullptr},
    {"u16", KIND_SCALAR, 2, 2, nullptr},
    {"u32", KIND_SCALAR, 4, 4, nullptr},
    {"u64", KIND_SCALAR, 8, 8, nullptr},
    {"s8", KIND_SCALAR, 1, 1, nullptr},
    {"s16", KIND_SCALAR, 2, 2, nullptr},
    {"s32", KIND_SCALAR, 4, 4, nullptr},
    {"s64", KIND_SCALAR, 8, 8, nullptr},
    {"f32", KIND_SCALAR, 4, 4, nullptr},
    {"f64", KIND_SCALAR, 8, 8, nullptr},
    {"string", KIND_STRING, 4, STRING_SIZE, nullptr},
    {"color", KIND_VALUE, 4, 4, nullptr},
    {"point", KIND_VALUE, 8, 8, nullptr},
    {"size", KIND_VALUE, 8, 8, nullptr},
    {"rect", KIND_VALUE, 16, 16, nullptr},
    {"matrix44", KIND_VALUE, 64, 64, nullptr},
    {"vector3", KIND_VALUE, 16, 16, "cccz"},
    {"vector4", KIND_VALUE, 16, 16, nullptr},
    {"quaternion", KIND_VALUE, 16, 16, nullptr},
    {"property", KIND_PROPERTY, 40, PROPERTY_SIZE, nullptr},
    {"event", KIND_NONE, 0, 0, nullptr},
    {"group", KIND_NONE, 0, 0, nullptr},
    {"pagebegin", KIND_NONE, 0, 0, nullptr},
    {"pageend", KIND_NONE, 0, 0, nullptr},
    {"event32", KIND_NONE, 0, 0, nullptr},
    {"array", KIND_NONE, 0, 0, nullptr},
    {"propertylist", KIND_PROPERTY, 0, 0, nullptr},
    {"groupend", KIND_NONE, 0, 0, nullptr},
    {"cstring", KIND_STRING, 4, PTR, nullptr},
    {"time", KIND_VALUE, 8, 8, nullptr},
    {"float2", KIND_VALUE, 8, 8, nullptr},
    {"float3", KIND_VALUE, 12, 12, nullptr},
    {"float4", KIND_VALUE, 16, 16, nullptr},
    {"float3x3", KIND_VALUE, 36, 36, nullptr},
    {"float4x3", KIND_VALUE, 48, 48, nullptr},
    {"float4x4", KIND_VALUE, 64, 64, nullptr},
    {"easecurve", KIND_VALUE, 8, 8, nullptr},
    {"line", KIND_VALUE, 32, 32, V2},
    {"linesegment", KIND_VALUE, 32, 32, V2},
    {"ray", KIND_VALUE, 32, 32, V2},
    {"Plane", KIND_VALUE, 16, 16, nullptr},
    {"sphere", KIND_VALUE, 16, 16, nullptr},
    {"capsule", KIND_VALUE, 48, 48, V2 "c---"},
    {"aabb", KIND_VALUE, 32, 32, V2},
    {"obb", KIND_VALUE, 80, 80, "cccccccccccccccccccz"},
    {"cylinder", KIND_VALUE, 48, 48, V2 "c---"},
    {"triangle", KIND_VALUE, 48, 48, V2 "cccz"},
    {"cone", KIND_VALUE, 32, 32, nullptr},
    {"torus", KIND_VALUE, 32, 32, nullptr},
    {"ellpsoid", KIND_VALUE, 32, 32, V2},
    {"range", KIND_VALUE, 8, 8, nullptr},
    {"rangef", KIND_VALUE, 8, 8, nullptr},
    {"rangeu16", KIND_VALUE, 4, 4, nullptr},
    {"hermitecurve", KIND_VALUE, 64, 64, nullptr},
    {"enumlist", KIND_NONE, 0, 0, nullptr},
    {"float3x4", KIND_VALUE, 48, 48, nullptr},
    {"linesegment4", KIND_VALUE, 96, 96, nullptr},
    {"aabb4", KIND_VALUE, 96, 96, nullptr},
    {"oscillator", KIND_VALUE, 4, OSC_SIZE, nullptr},
    {"variable", KIND_VALUE, 4, sizeof(ZrVariable), nullptr},
    {"vector2", KIND_VALUE, 8, 8, nullptr},
    // The fourth float of each row is unused: left alone in the member.
    {"matrix33", KIND_VALUE, 48, 48, "ccc-ccc-ccc-"},
    // Four corners and the height; the last three words are not part of the value.
    {"rect3d_xz", KIND_VALUE, 48, 48, "ccccccccc---"},
    {"rect3d", KIND_VALUE, 32, 32, nullptr},
    // Four corners, the plane (whole), two edges, the two edge lengths (the two words
    // after them carry nothing), two unit edges.
    {"rect3d_collision", KIND_VALUE, 160, 160, "cccz" "cccz" "cccz" "cccz" "cccc" V2 "cc--" V2},
    {"plane_xz", KIND_VALUE, 4, 4, nullptr},
    {"ray_y", KIND_VALUE, 16, 16, nullptr},
    {"pointf", KIND_VALUE, 8, 8, nullptr},
    {"sizef", KIND_VALUE, 8, 8, nullptr},
    {"rectf", KIND_VALUE, 16, 16, nullptr},
    {"event64", KIND_NONE, 0, 0, nullptr},
};
#undef V2

constexpr bool patternsFit() {
    for (const TypeInfo& t : TYPES) {
        if (t.mValueSize > ZrProperty::VALUE_MAX && t.mKind == KIND_VALUE) return false;
        if (!t.mpPattern) continue;
        uint32_t n = 0;
        while (t.mpPattern[n]) ++n;
        if (n * 4 != t.mValueSize) return false;
    }
    return true;
}
static_assert(patternsFit(), "every store pattern covers its value, and values fit the scratch buffer");

bool isCustom(uint16_t type) { return type >= ZrProperty::TYPE_CUSTOM; }

Kind kindOf(uint16_t type) { return type < ZrProperty::TYPE_NUM ? TYPES[type].mKind : KIND_NONE; }

bool isEvent(uint16_t type) {
    return type == ZrProperty::TYPE_EVENT || type == ZrProperty::TYPE_EVENT32 || type == ZrProperty::TYPE_EVENT64;
}

ZrProperty::CustomTypeRegistry sCustomTypes;

// A scratch buffer for one value of any type.
struct alignas(16) Scratch {
    unsigned char mBytes[ZrProperty::VALUE_MAX];
};

template <class T>
T loadAt(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

} // namespace

// --- accessor calls --------------------------------------------------------------

template <class R, class... A>
R ZrProperty::callGetter(A... args) const {
    if (!mpGetter) return R{};
    if (isArray()) return reinterpret_cast<R (*)(void*, A..., uint32_t)>(mpGetter)(mpOwner, args..., mIndex);
    return reinterpret_cast<R (*)(void*, A...)>(mpGetter)(mpOwner, args...);
}

template <class... A>
void ZrProperty::callSetter(A... args) const {
    if (!mpSetter) return;
    if (isArray()) reinterpret_cast<void (*)(void*, A..., uint32_t)>(mpSetter)(mpOwner, args..., mIndex);
    else reinterpret_cast<void (*)(void*, A...)>(mpSetter)(mpOwner, args...);
}

void* ZrProperty::fieldElement(size_t stride) const {
    if (!mpLocation) return nullptr;
    // A single value is the one at the location; an array element must be below the count.
    if (!isArray()) return mpLocation;
    if (mIndex >= mCount) return nullptr;
    return static_cast<unsigned char*>(mpLocation) + mIndex * stride;
}

// --- type names and sizes --------------------------------------------------------

const char* ZrProperty::getTypeName(uint16_t type) {
    return type < TYPE_NUM ? TYPES[type].mName : "custom";
}

uint16_t ZrProperty::findTypeCode(const char* name) {
    if (!name) return TYPE_UNDEFINED;
    for (uint16_t type = 0; type < TYPE_NUM; ++type)
        if (std::strcmp(TYPES[type].mName, name) == 0) return type;
    if (std::strcmp(name, "custom") == 0) return TYPE_CUSTOM;
    return TYPE_UNDEFINED;
}

uint32_t ZrProperty::getElementSize(uint16_t type) { return type < TYPE_NUM ? TYPES[type].mElementSize : 4; }

uint32_t ZrProperty::getValueSize(uint16_t type) { return type < TYPE_NUM ? TYPES[type].mValueSize : PTR; }

// --- custom types ----------------------------------------------------------------

void ZrProperty::CustomTypeRegistry::add(CustomType* handler) {
    if (!handler) return;
    for (CustomType*& slot : mpSlots) {
        if (!slot) {
            slot = handler;
            return;
        }
    }
}

int32_t ZrProperty::CustomTypeRegistry::findSlot(const char* name) const {
    if (!name) return -1;
    for (uint32_t i = 0; i < SLOT_NUM; ++i) {
        const char* own = mpSlots[i] ? mpSlots[i]->getName() : nullptr;
        if (own && std::strcmp(own, name) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

ZrProperty::CustomTypeRegistry& ZrProperty::getCustomTypeRegistry() { return sCustomTypes; }

void ZrProperty::registerCustomType(CustomType* handler) { sCustomTypes.add(handler); }

ZrProperty::CustomType* ZrProperty::findCustomType(const char* name) {
    const int32_t slot = sCustomTypes.findSlot(name);
    return slot < 0 ? nullptr : sCustomTypes.get(static_cast<uint32_t>(slot));
}

ZrProperty::CustomType* ZrProperty::getCustomType(uint16_t type) {
    if (type < TYPE_CUSTOM || type >= TYPE_CUSTOM + CustomTypeRegistry::SLOT_NUM) return nullptr;
    return sCustomTypes.get(type - TYPE_CUSTOM);
}

ZrProperty& ZrProperty::initCustom(void* owner, const char* name, const char* typeName, void* location,
                                   uint16_t attr, uint32_t count) {
    *this = ZrProperty();
    mName = name ? name : "";
    mAttr = attr;
    mpOwner = owner;
    mpLocation = location;
    mCount = count;
    const int32_t slot = sCustomTypes.findSlot(typeName);
    mType = static_cast<uint16_t>(TYPE_CUSTOM + (slot < 0 ? 0 : slot));
    return *this;
}

ZrProperty& ZrProperty::initCustomAccessor(void* owner, const char* name, const char* typeName, Function getter,
                                           Function setter, uint16_t attr, Function countFunction,
                                           Function resize) {
    initCustom(owner, name, typeName, nullptr, static_cast<uint16_t>(attr | ATTR_ACCESSOR), 0);
    mpGetter = getter;
    mpSetter = setter;
    mpCountFunction = countFunction;
    mpResize = resize;
    return *this;
}

// --- counts, events, objects -----------------------------------------------------

uint32_t ZrProperty::getCount() const {
    if (isAccessor())
        return mpCountFunction ? reinterpret_cast<uint32_t (*)(void*)>(mpCountFunction)(mpOwner) : 0;
    return mCount;
}

void ZrProperty::setCount(uint32_t count) {
    if (isAccessor()) {
        if (mpResize) reinterpret_cast<void (*)(void*, uint32_t)>(mpResize)(mpOwner, count);
    } else if (isEvent(mType)) {
        mCount = count;
    } else if (count <= mCount) {
        mCount = count; // a field array never grows
    }
}

void ZrProperty::invokeEvent() {
    if (!mpGetter) return;
    if (mType == TYPE_EVENT) reinterpret_cast<void (*)(void*)>(mpGetter)(mpOwner);
    else if (mType == TYPE_EVENT32) reinterpret_cast<void (*)(void*, uint32_t)>(mpGetter)(mpOwner, mCount);
}

ZrObject* ZrProperty::getObject() const {
    if (kindOf(mType) != KIND_OBJECT && !isCustom(mType)) return nullptr;
    if (isAccessor()) {
        // An indexed getter is only asked while the member has elements.
        if (isArray() && getCount() == 0) return nullptr;
        return callGetter<ZrObject*>();
    }
    if (!mpLocation) return nullptr;
    if (mType == TYPE_CLASS) {
        if (!isArray()) return static_cast<ZrObject*>(mpLocation);
        if (mCount == 0) return nullptr;
        // Elements lie at the stride of their class, read from the first element's record.
        const uint32_t stride = static_cast<ZrObject*>(mpLocation)->getDTI()->getSize();
        if (stride == 0) return nullptr;
        return static_cast<ZrObject*>(fieldElement(stride));
    }
    const void* slot = fieldElement(PTR);
    return slot ? loadAt<ZrObject*>(slot) : nullptr;
}

void ZrProperty::setObject(ZrObject* object) {
    if (kindOf(mType) != KIND_OBJECT && !isCustom(mType)) return;
    if (isAccessor()) {
        callSetter<ZrObject*>(object);
        return;
    }
    if (mType == TYPE_CLASS) return; // an embedded object is not a pointer
    if (void* slot = fieldElement(PTR)) std::memcpy(slot, &object, sizeof(object));
}

// --- scalars ---------------------------------------------------------------------

template <class T>
T ZrProperty::getScalar(uint16_t a, uint16_t b, uint16_t c) const {
    if (mType != a && mType != b && mType != c) return T{};
    if (isAccessor()) return callGetter<T>();
    const void* p = fieldElement(sizeof(T));
    return p ? loadAt<T>(p) : T{};
}

template <class T>
void ZrProperty::setScalar(uint16_t a, uint16_t b, uint16_t c, T value) {
    if (mType != a && mType != b && mType != c) return;
    if (isAccessor()) {
        callSetter<T>(value);
        return;
    }
    if (void* p = fieldElement(sizeof(T))) std::memcpy(p, &value, sizeof(T));
}

uint8_t ZrProperty::getU8() const { return getScalar<uint8_t>(TYPE_BOOL, TYPE_U8, TYPE_S8); }
void ZrProperty::setU8(uint8_t value) { setScalar<uint8_t>(TYPE_BOOL, TYPE_U8, TYPE_S8, value); }
uint16_t ZrProperty::getU16() const { return getScalar<uint16_t>(TYPE_U16, TYPE_S16, TYPE_S16); }
void ZrProperty::setU16(uint16_t value) { setScalar<uint16_t>(TYPE_U16, TYPE_S16, TYPE_S16, value); }
uint32_t ZrProperty::getU32() const { return getScalar<uint32_t>(TYPE_U32, TYPE_S32, TYPE_S32); }
void ZrProperty::setU32(uint32_t value) { setScalar<uint32_t>(TYPE_U32, TYPE_S32, TYPE_S32, value); }
uint64_t ZrProperty::getU64() const { return getScalar<uint64_t>(TYPE_U64, TYPE_S64, TYPE_S64); }
void ZrProperty::setU64(uint64_t value) { setScalar<uint64_t>(TYPE_U64, TYPE_S64, TYPE_S64, value); }
void ZrProperty::setF32(float value) { setScalar<float>(TYPE_F32, TYPE_F32, TYPE_F32, value); }
double ZrProperty::getF64() const { return getScalar<double>(TYPE_F64, TYPE_F64, TYPE_F64); }
void ZrProperty::setF64(double value) { setScalar<double>(TYPE_F64, TYPE_F64, TYPE_F64, value); }

float ZrProperty::getF32() const {
    // An indexed getter is only asked while the member has elements.
    if (mType == TYPE_F32 && isAccessor() && isArray() && getCount() == 0) return 0.0f;
    return getScalar<float>(TYPE_F32, TYPE_F32, TYPE_F32);
}

int32_t ZrProperty::getInteger() const {
    switch (mType) {
    case TYPE_BOOL:
    case TYPE_U8: return getU8();
    case TYPE_S8: return static_cast<int8_t>(getU8());
    case TYPE_U16: return getU16();
    case TYPE_S16: return static_cast<int16_t>(getU16());
    case TYPE_U32:
    case TYPE_S32: return static_cast<int32_t>(getU32());
    case TYPE_U64:
    case TYPE_S64: return static_cast<int32_t>(static_cast<uint32_t>(getU64()));
    case TYPE_F32: return ZrMath::truncToInt(getF32());
    case TYPE_F64: return ZrMath::truncToInt(getF64());
    default: return 0;
    }
}

void ZrProperty::setInteger(int32_t value) {
    switch (mType) {
    case TYPE_BOOL: setU8(value != 0 ? 1 : 0); break;
    case TYPE_U8:
    case TYPE_S8: setU8(static_cast<uint8_t>(value)); break;
    case TYPE_U16:
    case TYPE_S16: setU16(static_cast<uint16_t>(value)); break;
    case TYPE_U32:
    case TYPE_S32: setU32(static_cast<uint32_t>(value)); break;
    case TYPE_U64:
    case TYPE_S64: setU64(static_cast<uint64_t>(static_cast<int64_t>(value))); break;
    case TYPE_F32: setF32(static_cast<float>(value)); break;
    case TYPE_F64: setF64(static_cast<double>(value)); break;
    default: break;
    }
}

void ZrProperty::setFloat(float value) {
    if (mType == TYPE_F32) setF32(value);
    else if (mType == TYPE_F64) setF64(static_cast<double>(value));
}

// --- other values ----------------------------------------------------------------

bool ZrProperty::getValue(void* out) const {
    if (kindOf(mType) != KIND_VALUE) return false;
    const uint32_t size = TYPES[mType].mValueSize;
    const void* value;
    Scratch scratch;
    if (isAccessor()) value = callGetter<const void*>(static_cast<void*>(scratch.mBytes));
    else value = fieldElement(size);
    if (!value) return false;
    std::memcpy(out, value, size);
    return true;
}

void ZrProperty::setValue(const void* value) {
    if (kindOf(mType) != KIND_VALUE) return;
    if (isAccessor()) {
        callSetter<const void*>(value);
        return;
    }
    const TypeInfo& info = TYPES[mType];
    auto* dst = static_cast<unsigned char*>(fieldElement(info.mValueSize));
    if (!dst) return;
    if (!info.mpPattern) {
        std::memcpy(dst, value, info.mValueSize);
        return;
    }
    const auto* src = static_cast<const unsigned char*>(value);
    for (uint32_t word = 0; info.mpPattern[word]; ++word) {
        if (info.mpPattern[word] == 'c') std::memcpy(dst + word * 4, src + word * 4, 4);
        else if (info.mpPattern[word] == 'z') std::memset(dst + word * 4, 0, 4);
    }
}

ZrVector4 ZrProperty::getVector4() const {
    Scratch s;
    if (!getValue(s.mBytes)) return ZrVector4();
    const auto f = [&](int i) { return loadAt<float>(s.mBytes + i * 4); };
    const auto i32 = [&](int i) { return loadAt<int32_t>(s.mBytes + i * 4); };
    switch (mType) {
    case TYPE_COLOR: {
        constexpr float scale = 1.0f / 255.0f;
        return {s.mBytes[0] * scale, s.mBytes[1] * scale, s.mBytes[2] * scale, s.mBytes[3] * scale};
    }
    case TYPE_VECTOR3:
    case TYPE_FLOAT3: return {f(0), f(1), f(2), 0.0f};
    case TYPE_VECTOR4:
    case TYPE_FLOAT4:
    case TYPE_SPHERE: return {f(0), f(1), f(2), f(3)};
    case TYPE_FLOAT2:
    case TYPE_VECTOR2:
    case TYPE_EASECURVE: return {f(0), f(1), 0.0f, 0.0f};
    case TYPE_RANGE: {
        // The end in 64 bits: minimum + length may pass the 32-bit range.
        const int64_t minimum = i32(0);
        return {static_cast<float>(minimum), static_cast<float>(minimum + i32(1)), 0.0f, 0.0f};
    }
    case TYPE_RANGEF: return {f(0), f(0) + f(1), 0.0f, 0.0f};
    case TYPE_RANGEU16: {
        const uint32_t minimum = loadAt<uint16_t>(s.mBytes), length = loadAt<uint16_t>(s.mBytes + 2);
        return {static_cast<float>(minimum), static_cast<float>(minimum + length), 0.0f, 0.0f};
    }
    default: return ZrVector4();
    }
}

ZrRangeU16 makeRangeU16(uint16_t first, uint16_t second) {
    const uint16_t minimum = std::min(first, second);
    return {minimum, static_cast<uint16_t>(std::max(first, second) - minimum)};
}

void ZrProperty::setVector4(const ZrVector4& v) {
    switch (mType) {
    case TYPE_COLOR: {
        // Components above 1 saturate; below 0 (and NaN) give 0 rather than a wrapped byte.
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i) {
            const float c = v[i];
            bytes[i] = c > 1.0f ? 255 : c > 0.0f ? static_cast<uint8_t>(c * 255.0f) : 0;
        }
        setValue(bytes);
        break;
    }
    case TYPE_VECTOR3: {
        const float value[4] = {v.x, v.y, v.z, 0.0f};
        setValue(value);
        break;
    }
    case TYPE_VECTOR4:
    case TYPE_FLOAT4:
    case TYPE_SPHERE: {
        const float value[4] = {v.x, v.y, v.z, v.w};
        setValue(value);
        break;
    }
    case TYPE_FLOAT2:
    case TYPE_VECTOR2:
    case TYPE_EASECURVE: {
        const float value[2] = {v.x, v.y};
        setValue(value);
        break;
    }
    case TYPE_FLOAT3: {
        const float value[3] = {v.x, v.y, v.z};
        setValue(value);
        break;
    }
    case TYPE_RANGE: {
        const int32_t a = ZrMath::truncToInt(v.x), b = ZrMath::truncToInt(v.y);
        // The length wraps like the 32-bit subtraction it is, without overflowing.
        const int32_t value[2] = {std::min(a, b), static_cast<int32_t>(static_cast<uint32_t>(std::max(a, b)) -
                                                                       static_cast<uint32_t>(std::min(a, b)))};
        setValue(value);
        break;
    }
    case TYPE_RANGEF: {
        const float value[2] = {std::min(v.x, v.y), std::max(v.x, v.y) - std::min(v.x, v.y)};
        setValue(value);
        break;
    }
    case TYPE_RANGEU16: {
        // Bounds outside 0..65535 are held at the nearest end instead of wrapping.
        const auto toU16 = [](float f) {
            return static_cast<uint16_t>(std::clamp<int64_t>(ZrMath::truncToInt(f), 0, 0xFFFF));
        };
        const ZrRangeU16 value = makeRangeU16(toU16(v.x), toU16(v.y));
        setValue(&value);
        break;
    }
    default: break;
    }
}

ZrMatrix44 ZrProperty::getMatrix44() const {
    Scratch s;
    ZrMatrix44 m;
    if (!getValue(s.mBytes)) return m;
    const auto f = [&](int i) { return loadAt<float>(s.mBytes + i * 4); };
    switch (mType) {
    case TYPE_MATRIX44:
    case TYPE_FLOAT4X4:
    case TYPE_HERMITECURVE:
        for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = f(i);
        break;
    case TYPE_FLOAT3X3:
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m.m[r][c] = f(r * 3 + c);
        break;
    case TYPE_FLOAT4X3:
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) m.m[r][c] = f(r * 3 + c);
        break;
    case TYPE_FLOAT3X4:
        for (int i = 0; i < 12; ++i) m.m[i / 4][i % 4] = f(i);
        break;
    case TYPE_MATRIX33:
        // A 2-D transform: its 2x2 part, and its translation in row 3.
        m.m[0][0] = f(0);
        m.m[0][1] = f(1);
        m.m[1][0] = f(4);
        m.m[1][1] = f(5);
        m.m[3][0] = f(8);
        m.m[3][1] = f(9);
        break;
    default: break;
    }
    return m;
}

void ZrProperty::setMatrix44(const ZrMatrix44& m) {
    float f[16] = {};
    switch (mType) {
    case TYPE_MATRIX44:
    case TYPE_FLOAT4X4:
    case TYPE_HERMITECURVE:
        for (int i = 0; i < 16; ++i) f[i] = m.m[i / 4][i % 4];
        break;
    case TYPE_FLOAT3X3:
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) f[r * 3 + c] = m.m[r][c];
        break;
    case TYPE_FLOAT4X3:
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) f[r * 3 + c] = m.m[r][c];
        break;
    case TYPE_FLOAT3X4:
        for (int i = 0; i < 12; ++i) f[i] = m.m[i / 4][i % 4];
        break;
    case TYPE_MATRIX33:
        // Rows (m00, m01, 0), (m10, m11, 0), (tx, ty, 1); the fourth words stay 0 for a setter.
        f[0] = m.m[0][0];
        f[1] = m.m[0][1];
        f[4] = m.m[1][0];
        f[5] = m.m[1][1];
        f[8] = m.m[3][0];
        f[9] = m.m[3][1];
        f[10] = 1.0f;
        break;
    default: return;
    }
    setValue(f);
}

// --- property entries ------------------------------------------------------------

bool ZrProperty::getPropertyEntry(ZrProperty* out) const {
    if (kindOf(mType) != KIND_PROPERTY) return false;
    const ZrProperty* entry = nullptr;
    ZrProperty scratch;
    if (isAccessor()) entry = callGetter<const ZrProperty*>(&scratch);
    else if (mType == TYPE_PROPERTY) entry = static_cast<const ZrProperty*>(fieldElement(PROPERTY_SIZE));
    else if (mpLocation) entry = static_cast<const ZrPropertyList*>(mpLocation)->getAt(mIndex);
    if (!entry) return false;
    *out = *entry;
    return true;
}

void ZrProperty::setPropertyEntry(const ZrProperty& entry) {
    if (kindOf(mType) != KIND_PROPERTY) return;
    if (isAccessor()) {
        callSetter<const ZrProperty*>(&entry);
        return;
    }
    if (mType == TYPE_PROPERTY) {
        if (void* p = fieldElement(PROPERTY_SIZE)) *static_cast<ZrProperty*>(p) = entry;
        return;
    }
    if (!mpLocation) return;
    auto* list = static_cast<ZrPropertyList*>(mpLocation);
    ZrProperty* target = list->getAt(mIndex);
    if (!target) {
        list->addCopy(entry);
        return;
    }
    // The entry at that position takes the contents but stays where it is in the list.
    ZrProperty* const newer = target->mpNewer;
    ZrProperty* const older = target->mpOlder;
    *target = entry;
    target->mpNewer = newer;
    target->mpOlder = older;
}

// --- strings ---------------------------------------------------------------------

const char* ZrProperty::getString() const {
    if (kindOf(mType) != KIND_STRING) return "";
    if (isAccessor()) return callGetter<const char*>();
    if (mType == TYPE_STRING) {
        const void* p = fieldElement(STRING_SIZE);
        return p ? static_cast<const ZrString*>(p)->getText() : "";
    }
    const void* p = fieldElement(PTR);
    const char* text = p ? loadAt<const char*>(p) : nullptr;
    return text ? text : "";
}

void ZrProperty::setString(const ZrString& value) {
    if (mType != TYPE_STRING) return;
    if (isAccessor()) {
        callSetter<const ZrString*>(&value);
        return;
    }
    // Assignment keeps the block when it is the same one, else releases the old and shares the new.
    if (void* p = fieldElement(STRING_SIZE)) *static_cast<ZrString*>(p) = value;
}

void ZrProperty::setCString(const ZrString& value) {
    if (mType != TYPE_CSTRING || !isAccessor()) return;
    callSetter<const char*>(value.getText());
}

// --- copying ---------------------------------------------------------------------

uint16_t ZrProperty::copyValue(const ZrProperty& source) {
    if ((isAccessor() && !mpSetter) || mType != source.mType) return source.mType;
    if (isCustom(mType)) {
        // The value travels as the handler's text pairs.
        if (CustomType* handler = getCustomType(mType)) {
            CustomType::Pair pairs[CustomType::PAIR_MAX] = {};
            const uint32_t count = std::min(handler->writePairs(&source, pairs), CustomType::PAIR_MAX);
            handler->readPairs(this, pairs, count);
        }
        return source.mType;
    }
    switch (mType) {
    case TYPE_BOOL:
    case TYPE_U8:
    case TYPE_S8: setU8(source.getU8()); break;
    case TYPE_U16:
    case TYPE_S16: setU16(source.getU16()); break;
    case TYPE_U32:
    case TYPE_S32: setU32(source.getU32()); break;
    case TYPE_U64:
    case TYPE_S64: setU64(source.getU64()); break;
    case TYPE_F32: setF32(source.getF32()); break;
    case TYPE_F64: setF64(source.getF64()); break;
    case TYPE_CLASS:
        // Only a setter takes the source's object; an embedded object is not written over.
        if (isAccessor()) setObject(source.getObject());
        break;
    case TYPE_STRING:
    case TYPE_CSTRING: {
        const ZrString text(source.getString());
        if (mType == TYPE_STRING) setString(text);
        else setCString(text);
        break;
    }
    case TYPE_PROPERTY: {
        ZrProperty entry;
        if (source.getPropertyEntry(&entry)) setPropertyEntry(entry);
        break;
    }
    case TYPE_FLOAT3X3:
    case TYPE_FLOAT4X3:
    case TYPE_FLOAT3X4:
    case TYPE_FLOAT4X4:
    case TYPE_MATRIX33:
    case TYPE_MATRIX44: setMatrix44(source.getMatrix44()); break;
    default:
        if (kindOf(mType) == KIND_VALUE) {
            Scratch value;
            if (source.getValue(value.mBytes)) setValue(value.mBytes);
        }
        break;
    }
    return source.mType;
}

// --- names -----------------------------------------------------------------------

const char* ZrProperty::displayName(const char* name) {
    if (!name || !name[0] || !name[1]) return name;
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (lower(name[0]) && upper(name[1])) {
        // Class prefixes: a nested class shows its own name, after the last colon.
        if (std::strchr("cnrstu", name[0])) {
            if (const char* colon = std::strrchr(name, ':')) return colon + 1;
        }
        return name + 1;
    }
    if (name[0] == 'm' && name[1] == 'p' && upper(name[2])) return name + 2;
    return name;
}
