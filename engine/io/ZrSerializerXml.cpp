// The XML form of the object serializer.
//
// One root element "class"; inside an object's element one child element per
// saved property, named after its type, values in attributes. Objects held by
// "class" and "classref" properties nest as the property's children; an object
// met more than once in the document carries an "id" (its table index), its
// body is written at its first element that asks for one.
#include "engine/io/ZrSerializer.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrShapeTypes.h"
#include "engine/core/ZrString.h"
#include "engine/core/ZrTime.h"
#include "engine/core/ZrVariable.h"
#include "engine/core/ZrWaveOscillator.h"
#include "engine/io/ZrStream.h"
#include "engine/io/ZrXmlReader.h"
#include "engine/io/ZrXmlWriter.h"

#include <algorithm>
#include <cfloat>
#include <cstdarg>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

using P = ZrProperty;

namespace {

constexpr uint32_t WRITTEN = 0x80000000u;
constexpr uint32_t COUNT_MASK = 0x7FFFFFFFu;
/// Deepest object nesting a document is written with (the XML writer's own limit is 512).
constexpr uint32_t XML_NEST_MAX = 500;
/// The largest object table a load takes, whatever capacity is asked for.
constexpr int32_t XML_TABLE_MAX = 1 << 24;

enum Format : uint8_t { FMT_F, FMT_LF20 };

/// A float of a value's layout written as one attribute.
struct FloatAttr {
    const char* mpName;
    uint8_t mWord;
};

struct FloatType {
    uint16_t mType;
    Format mFormat;
    uint8_t mCount;
    FloatAttr mAttrs[24];
};

#define A(n, w) {n, w}
const FloatType FLOAT_TYPES[] = {
    {P::TYPE_VECTOR3, FMT_F, 3, {A("x", 0), A("y", 1), A("z", 2)}},
    {P::TYPE_FLOAT3, FMT_F, 3, {A("x", 0), A("y", 1), A("z", 2)}},
    {P::TYPE_VECTOR4, FMT_F, 4, {A("x", 0), A("y", 1), A("z", 2), A("w", 3)}},
    {P::TYPE_FLOAT4, FMT_F, 4, {A("x", 0), A("y", 1), A("z", 2), A("w", 3)}},
    {P::TYPE_QUATERNION, FMT_F, 4, {A("x", 0), A("y", 1), A("z", 2), A("w", 3)}},
    {P::TYPE_FLOAT2, FMT_F, 2, {A("x", 0), A("y", 1)}},
    {P::TYPE_VECTOR2, FMT_F, 2, {A("x", 0), A("y", 1)}},
    {P::TYPE_POINTF, FMT_F, 2, {A("x", 0), A("y", 1)}},
    {P::TYPE_SIZEF, FMT_F, 2, {A("w", 0), A("h", 1)}},
    {P::TYPE_RECTF, FMT_F, 4, {A("l", 0), A("t", 1), A("r", 2), A("b", 3)}},
    {P::TYPE_EASECURVE, FMT_F, 2, {A("p1", 0), A("p2", 1)}},
    {P::TYPE_RANGEF, FMT_F, 2, {A("s", 0), A("r", 1)}},
    {P::TYPE_MATRIX44, FMT_F, 16, {A("m00", 0), A("m01", 1), A("m02", 2), A("m03", 3), A("m10", 4), A("m11", 5),
                                   A("m12", 6), A("m13", 7), A("m20", 8), A("m21", 9), A("m22", 10), A("m23", 11),
                                   A("m30", 12), A("m31", 13), A("m32", 14), A("m33", 15)}},
    {P::TYPE_LINE, FMT_LF20, 6, {A("x0", 0), A("y0", 1), A("z0", 2), A("dirx", 4), A("diry", 5), A("dirz", 6)}},
    {P::TYPE_LINESEGMENT, FMT_LF20, 6, {A("x0", 0), A("y0", 1), A("z0", 2), A("x1", 4), A("y1", 5), A("z1", 6)}},
    {P::TYPE_RAY, FMT_LF20, 6, {A("x", 0), A("y", 1), A("z", 2), A("dirx", 4), A("diry", 5), A("dirz", 6)}},
    {P::TYPE_PLANE, FMT_LF20, 4, {A("nx", 0), A("ny", 1), A("nz", 2), A("dist", 3)}},
    {P::TYPE_SPHERE, FMT_LF20, 4, {A("x", 0), A("y", 1), A("z", 2), A("r", 3)}},
    {P::TYPE_CAPSULE, FMT_LF20, 7,
     {A("x0", 0), A("y0", 1), A("z0", 2), A("x1", 4), A("y1", 5), A("z1", 6), A("r", 8)}},
    {P::TYPE_CYLINDER, FMT_LF20, 7,
     {A("x0", 0), A("y0", 1), A("z0", 2), A("x1", 4), A("y1", 5), A("z1", 6), A("r", 8)}},
    {P::TYPE_AABB, FMT_LF20, 6,
     {A("minx", 0), A("miny", 1), A("minz", 2), A("maxx", 4), A("maxy", 5), A("maxz", 6)}},
    {P::TYPE_OBB, FMT_LF20, 19, {A("x", 16), A("y", 17), A("z", 18), A("m00", 0), A("m01", 1), A("m02", 2),
                                 A("m03", 3), A("m10", 4), A("m11", 5), A("m12", 6), A("m13", 7), A("m20", 8),
                                 A("m21", 9), A("m22", 10), A("m23", 11), A("m30", 12), A("m31", 13),
                                 A("m32", 14), A("m33", 15)}},
    {P::TYPE_TRIANGLE, FMT_LF20, 9, {A("x0", 0), A("y0", 1), A("z0", 2), A("x1", 4), A("y1", 5), A("z1", 6),
                                     A("x2", 8), A("y2", 9), A("z2", 10)}},
    {P::TYPE_CONE, FMT_F, 8,
     {A("x0", 0), A("y0", 1), A("z0", 2), A("x1", 4), A("y1", 5), A("z1", 6), A("r0", 3), A("r1", 7)}},
    {P::TYPE_TORUS, FMT_F, 8,
     {A("x", 0), A("y", 1), A("z", 2), A("ax", 4), A("ay", 5), A("az", 6), A("r", 3), A("cr", 7)}},
    {P::TYPE_ELLPSOID, FMT_F, 6, {A("x", 0), A("y", 1), A("z", 2), A("rx", 4), A("ry", 5), A("rz", 6)}},
    {P::TYPE_HERMITECURVE, FMT_F, 16, {A("x0", 0), A("y0", 8), A("x1", 1), A("y1", 9), A("x2", 2), A("y2", 10),
                                       A("x3", 3), A("y3", 11), A("x4", 4), A("y4", 12), A("x5", 5), A("y5", 13),
                                       A("x6", 6), A("y6", 14), A("x7", 7), A("y7", 15)}},
    {P::TYPE_LINESEGMENT4, FMT_LF20, 24,
     {A("x00", 0),  A("x01", 1),  A("x02", 2),  A("x03", 3),  A("y00", 4),  A("y01", 5),  A("y02", 6),  A("y03", 7),
      A("z00", 8),  A("z01", 9),  A("z02", 10), A("z03", 11), A("x10", 12), A("x11", 13), A("x12", 14), A("x13", 15),
      A("y10", 16), A("y11", 17), A("y12", 18), A("y13", 19), A("z10", 20), A("z11", 21), A("z12", 22), A("z13", 23)}},
    {P::TYPE_AABB4, FMT_LF20, 24,
     {A("x00", 0),  A("x01", 1),  A("x02", 2),  A("x03", 3),  A("y00", 4),  A("y01", 5),  A("y02", 6),  A("y03", 7),
      A("z00", 8),  A("z01", 9),  A("z02", 10), A("z03", 11), A("x10", 12), A("x11", 13), A("x12", 14), A("x13", 15),
      A("y10", 16), A("y11", 17), A("y12", 18), A("y13", 19), A("z10", 20), A("z11", 21), A("z12", 22), A("z13", 23)}},
    {P::TYPE_RECT3D, FMT_LF20, 8, {A("normalx", 0), A("normaly", 1), A("normalz", 2), A("centerx", 4),
                                   A("centery", 5), A("centerz", 6), A("sizex", 3), A("sizey", 7)}},
    {P::TYPE_RAY_Y, FMT_LF20, 4, {A("x", 0), A("y", 1), A("z", 2), A("diry", 3)}},
};

/// 32-bit integers of a value's layout written with "%d".
struct IntType {
    uint16_t mType;
    uint8_t mCount;
    const char* mpNames[4];
};
const IntType INT_TYPES[] = {
    {P::TYPE_POINT, 2, {"x", "y"}},
    {P::TYPE_SIZE, 2, {"w", "h"}},
    {P::TYPE_RECT, 4, {"l", "t", "r", "b"}},
    {P::TYPE_RANGE, 2, {"s", "r"}},
};
#undef A

const FloatType* findFloatType(uint16_t type) {
    for (const FloatType& t : FLOAT_TYPES)
        if (t.mType == type) return &t;
    return nullptr;
}
const IntType* findIntType(uint16_t type) {
    for (const IntType& t : INT_TYPES)
        if (t.mType == type) return &t;
    return nullptr;
}

float wordF(const uint8_t* value, uint32_t word) {
    float f;
    std::memcpy(&f, value + word * 4, 4);
    return f;
}
void putF(uint8_t* value, uint32_t word, float f) { std::memcpy(value + word * 4, &f, 4); }

// --- text conversions on loading --------------------------------------------------

int32_t toInt(const char* text) { return static_cast<int32_t>(std::strtol(text, nullptr, 10)); }
double toDouble(const char* text) { return std::strtod(text, nullptr); }
/// A double narrowed to float; values beyond the float range become infinities.
float toFloat(const char* text) {
    const double d = toDouble(text);
    if (d > FLT_MAX) return INFINITY;
    if (d < -FLT_MAX) return -INFINITY;
    return static_cast<float>(d);
}
/// Every character taken as a digit (its code minus '0'), with no sign and no check,
/// in the 32-bit arithmetic of the value.
uint32_t toU32Digits(const char* text) {
    uint32_t v = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        v = v * 10u + static_cast<uint32_t>(*c - '0');
    return v;
}
bool isContainer(const char* name) {
    return std::strcmp(name, "class") == 0 || std::strcmp(name, "classref") == 0 || std::strcmp(name, "array") == 0;
}

// --- saving ------------------------------------------------------------------------

class cXmlSaver {
public:
    cXmlSaver(ZrXmlWriter& out, int32_t mode, int32_t objectMax) : mOut(out), mMode(mode), mObjectMax(objectMax) {}

    bool save(const char* name, ZrObject* root) {
        count(root, true, 0);
        if (mbFailed) return false;
        for (Entry& e : mObjects) e.mWord &= COUNT_MASK;
        mMet.assign(mObjects.size(), false);
        mOut.writeDeclaration();
        mOut.startElement("class");
        mOut.attribute("name", name ? name : "");
        writeObject(root, true);
        mOut.endElement();
        return mOut.finish();
    }

private:
    struct Entry {
        ZrObject* mpObject;
        uint32_t mWord; ///< bit 31 visited (counting) or written; bits 0-30 references
    };

    void fail(const char* reason) {
        if (!mbFailed) ZrLog::print("ZrSerializer: %s\n", reason);
        mbFailed = true;
    }

    /// The object's table index, appending it when new; -1 past the capacity.
    int64_t find(const ZrObject* object, bool add) {
        const auto it = mIndex.find(object);
        if (it != mIndex.end()) return it->second;
        if (!add) return -1;
        if (mObjects.size() >= static_cast<size_t>(std::max(mObjectMax, 0))) {
            fail("more objects than the object capacity");
            return -1;
        }
        mObjects.push_back({const_cast<ZrObject*>(object), 0});
        mIndex.emplace(object, static_cast<uint32_t>(mObjects.size() - 1));
        return static_cast<int64_t>(mObjects.size() - 1);
    }

    bool isWritten(const ZrProperty& p) const {
        return ZrSerializer::isSelected(p, mMode, false) && ZrSerializer::hasEncoding(p.mType);
    }

    /// The reference count pass.
    void count(ZrObject* object, bool body, uint32_t depth) {
        if (!object || mbFailed) return;
        const int64_t index = find(object, true);
        if (index < 0) return;
        Entry& e = mObjects[index];
        e.mWord = (e.mWord & WRITTEN) | ((e.mWord + 1) & COUNT_MASK);
        if ((e.mWord & WRITTEN) || !body) return;
        if (depth >= XML_NEST_MAX) {
            fail("objects nested too deeply");
            return;
        }
        mObjects[index].mWord |= WRITTEN;
        ZrPropertyList list;
        object->createProperty(&list);
        for (ZrProperty* p = list.getTail(); p && !mbFailed; p = p->mpNewer) {
            if (!isWritten(*p)) continue;
            const bool isObject = p->mType == P::TYPE_CLASS || p->mType == P::TYPE_CLASSREF;
            const bool isProperty = p->mType == P::TYPE_PROPERTY || p->mType == P::TYPE_PROPERTYLIST;
            if (!isObject && !isProperty) continue;
            const uint32_t n = p->isArray() ? p->getCount() : 1;
            for (uint32_t i = 0; i < n && !mbFailed; ++i) {
                p->mIndex = i;
                if (isObject) {
                    count(p->getObject(), (p->mAttr & P::ATTR_REFERENCE) == 0, depth + 1);
                    continue;
                }
                ZrProperty target;
                if (!p->getPropertyEntry(&target) || !target.mpOwner) continue;
                const int64_t t = find(static_cast<ZrObject*>(target.mpOwner), false);
                if (t >= 0) mObjects[t].mWord = (mObjects[t].mWord & WRITTEN) | ((mObjects[t].mWord + 1) & COUNT_MASK);
            }
        }
    }

    void attr(const char* name, const char* value) { mOut.attribute(name, value); }
    void attrf(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(mText, sizeof(mText), format, args);
        va_end(args);
        mOut.attribute(name, mText);
    }

    void writeObject(ZrObject* object, bool body) {
        if (!object) {
            attr("type", "null");
            return;
        }
        attr("type", object->getDTI()->getName());
        const int64_t index = find(object, false);
        if (index < 0) return;
        mMet[index] = true;
        if ((mObjects[index].mWord & COUNT_MASK) > 1) attrf("id", "%u", static_cast<uint32_t>(index));
        if ((mObjects[index].mWord & WRITTEN) || !body) return;
        mObjects[index].mWord |= WRITTEN;
        ZrPropertyList list;
        object->createProperty(&list);
        for (ZrProperty* p = list.getTail(); p; p = p->mpNewer) {
            if (!isWritten(*p)) continue;
            const char* typeName = P::getTypeName(p->mType);
            if (p->isArray()) {
                const uint32_t n = p->getCount();
                mOut.startElement("array");
                attr("name", p->mName ? p->mName : "");
                attr("type", typeName);
                attrf("count", "%d", static_cast<int32_t>(n));
                for (uint32_t i = 0; i < n; ++i) {
                    p->mIndex = i;
                    mOut.startElement(typeName);
                    writeValue(*p);
                    mOut.endElement();
                }
                mOut.endElement();
            } else {
                mOut.startElement(typeName);
                attr("name", p->mName ? p->mName : "");
                writeValue(*p);
                mOut.endElement();
            }
        }
    }

    void writeFloats(const FloatType& t, const uint8_t* value) {
        for (uint32_t i = 0; i < t.mCount; ++i) {
            const double v = wordF(value, t.mAttrs[i].mWord);
            if (t.mFormat == FMT_F) attrf(t.mAttrs[i].mpName, "%f", v);
            else attrf(t.mAttrs[i].mpName, "%.20lf", v);
        }
    }

    void writeValue(ZrProperty& p) {
        switch (p.mType) {
        case P::TYPE_CLASS:
        case P::TYPE_CLASSREF: writeObject(p.getObject(), (p.mAttr & P::ATTR_REFERENCE) == 0); return;
        case P::TYPE_BOOL: attr("value", p.getU8() ? "true" : "false"); return;
        case P::TYPE_U8: attrf("value", "%u", p.getU8()); return;
        case P::TYPE_U16: attrf("value", "%u", p.getU16()); return;
        case P::TYPE_U32: attrf("value", "%u", p.getU32()); return;
        case P::TYPE_S8: attrf("value", "%d", static_cast<int8_t>(p.getU8())); return;
        case P::TYPE_S16: attrf("value", "%d", static_cast<int16_t>(p.getU16())); return;
        case P::TYPE_S32: attrf("value", "%d", static_cast<int32_t>(p.getU32())); return;
        case P::TYPE_U64: attrf("value", "%" PRIu64, p.getU64()); return;
        case P::TYPE_S64: attrf("value", "%" PRId64, static_cast<int64_t>(p.getU64())); return;
        case P::TYPE_F32: attrf("value", "%f", static_cast<double>(p.getF32())); return;
        case P::TYPE_F64: attrf("value", "%lf", p.getF64()); return;
        case P::TYPE_STRING:
        case P::TYPE_CSTRING: attr("value", p.getString()); return;
        case P::TYPE_PROPERTY:
        case P::TYPE_PROPERTYLIST: writePropertyValue(p); return;
        default: break;
        }
        if (p.mType >= P::TYPE_CUSTOM) {
            P::CustomType* handler = P::getCustomType(p.mType);
            attr("ctype", handler ? handler->getName() : "");
            if (!handler) return;
            P::CustomType::Pair pairs[P::CustomType::PAIR_MAX] = {};
            const uint32_t n = std::min(handler->writePairs(&p, pairs), P::CustomType::PAIR_MAX);
            for (uint32_t i = 0; i < n; ++i)
                attr(pairs[i].mpName ? pairs[i].mpName : "", pairs[i].mpValue ? pairs[i].mpValue : "");
            return;
        }
        alignas(16) uint8_t value[P::VALUE_MAX] = {};
        if (p.mType == P::TYPE_OSCILLATOR) {
            ZrWaveOscillator osc;
            p.getValue(&osc);
            attrf("type", "%d", osc.mWave);
            attrf("default_value", "%.20lf", static_cast<double>(osc.mDefaultValue));
            attrf("amplitude", "%.20lf", static_cast<double>(osc.mAmplitude));
            attrf("frequency", "%.20lf", static_cast<double>(osc.mFrequency));
            attr("enable", osc.mbEnable ? "true" : "false");
            attr("env_mode", osc.mbEnvMode ? "true" : "false");
            attr("trigger_mode", osc.mbTriggerMode ? "true" : "false");
            attrf("env_time", "%.20lf", static_cast<double>(osc.mEnvTime));
            return;
        }
        p.getValue(value);
        if (const FloatType* t = findFloatType(p.mType)) {
            writeFloats(*t, value);
            return;
        }
        if (const IntType* t = findIntType(p.mType)) {
            for (uint32_t i = 0; i < t->mCount; ++i) {
                int32_t v;
                std::memcpy(&v, value + 4 * i, 4);
                attrf(t->mpNames[i], "%d", v);
            }
            return;
        }
        switch (p.mType) {
        case P::TYPE_COLOR:
            attrf("r", "%d", value[0]);
            attrf("g", "%d", value[1]);
            attrf("b", "%d", value[2]);
            attrf("a", "%d", value[3]);
            return;
        case P::TYPE_RANGEU16: {
            uint16_t low, high;
            std::memcpy(&low, value, 2);
            std::memcpy(&high, value + 2, 2);
            attrf("s", "%d", low);
            attrf("r", "%d", high);
            return;
        }
        case P::TYPE_TIME: {
            ZrTime time;
            std::memcpy(&time.mValue, value, 8);
            ZrTime::Local local;
            if (ZrTime::toLocal(time)) local = ZrTime::getLocal();
            attrf("year", "%d", local.year + 1900);
            attrf("month", "%d", local.month + 1);
            attrf("day", "%d", local.day);
            attrf("hour", "%d", local.hour);
            attrf("minute", "%d", local.minute);
            attrf("second", "%d", local.second);
            return;
        }
        case P::TYPE_VARIABLE: {
            ZrVariable v;
            std::memcpy(&v, value, sizeof(v));
            attrf("type", "%d", static_cast<int32_t>(v.mKind));
            if (v.mKind == ZrVariable::KIND_U32) attrf("value", "%u", v.mU32);
            else if (v.mKind == ZrVariable::KIND_S32) attrf("value", "%d", v.mS32);
            else attrf("value", "%.20lf", static_cast<double>(v.mF32));
            return;
        }
        case P::TYPE_MATRIX33: {
            const ZrMatrix44 m = p.getMatrix44();
            attrf("m00", "%f", double(m.m[0][0]));
            attrf("m01", "%f", double(m.m[0][1]));
            attrf("m02", "%f", 0.0);
            attrf("m10", "%f", double(m.m[1][0]));
            attrf("m11", "%f", double(m.m[1][1]));
            attrf("m12", "%f", 0.0);
            attrf("m20", "%f", double(m.m[3][0]));
            attrf("m21", "%f", double(m.m[3][1]));
            attrf("m22", "%f", 1.0);
            return;
        }
        case P::TYPE_RECT3D_XZ: {
            ZrRect3DXZ r;
            std::memcpy(static_cast<void*>(&r), value, sizeof(r));
            const ZrFloat2 c = r.getCenter(), s = r.getSize();
            attrf("centerx", "%.20lf", double(c.x));
            attrf("centery", "%.20lf", double(c.y));
            attrf("sizex", "%.20lf", double(s.x));
            attrf("sizey", "%.20lf", double(s.y));
            attrf("height", "%.20lf", double(r.height));
            return;
        }
        case P::TYPE_RECT3D_COLLISION: {
            ZrRect3DCollision r;
            std::memcpy(static_cast<void*>(&r), value, sizeof(r));
            const ZrVector3 c = ZrRect3DCollision::getCenter(r);
            const ZrFloat2 s = ZrRect3DCollision::getSize(r);
            attrf("normalx", "%.20lf", double(r.plane.x));
            attrf("normaly", "%.20lf", double(r.plane.y));
            attrf("normalz", "%.20lf", double(r.plane.z));
            attrf("centerx", "%.20lf", double(c.x));
            attrf("centery", "%.20lf", double(c.y));
            attrf("centerz", "%.20lf", double(c.z));
            attrf("sizex", "%.20lf", double(s.x));
            attrf("sizey", "%.20lf", double(s.y));
            return;
        }
        case P::TYPE_PLANE_XZ: attrf("dist", "%.20lf", -double(wordF(value, 0))); return;
        default: return;
        }
    }

    void writePropertyValue(ZrProperty& p) {
        ZrProperty target;
        if (!p.getPropertyEntry(&target)) target = ZrProperty();
        // Only an object already in the document under an id can be found again by a loader.
        const int64_t index = target.mpOwner ? find(static_cast<ZrObject*>(target.mpOwner), false) : -1;
        if (index >= 0 && mMet[index] && (mObjects[index].mWord & COUNT_MASK) > 1) {
            attr("classname", mObjects[index].mpObject->getDTI()->getName());
            attrf("classid", "%d", static_cast<int32_t>(index));
        } else {
            // A link no loader can follow is written as no link at all.
            target = ZrProperty();
            attr("classname", "null");
            attr("classid", "0");
        }
        attrf("ptype", "%d", target.mType);
        attr("pname", target.mName ? target.mName : "");
        attrf("index", "%d", static_cast<int32_t>(target.mIndex));
    }

    ZrXmlWriter& mOut;
    int32_t mMode;
    int32_t mObjectMax;
    bool mbFailed = false;
    std::vector<Entry> mObjects;
    std::unordered_map<const ZrObject*, uint32_t> mIndex;
    std::vector<bool> mMet; ///< the object has had an element in the document
    char mText[512]; ///< room for any double in "%lf"
};

// --- loading -----------------------------------------------------------------------

class cXmlLoader : public ZrXmlReader::Handler {
public:
    cXmlLoader(ZrObject* target, int32_t mode, int32_t objectMax, uint64_t sizeLimit)
        : mpTarget(target), mMode(mode), mSizeLimit(sizeLimit),
          mStack(new Frame[ZrSerializer::XML_STACK_MAX]) {
        mCapacity = std::clamp(objectMax, 0, XML_TABLE_MAX);
    }

    ZrObject* getRoot() const { return mpRoot; }

    void startElement(const char* name, const ZrXmlReader::Attribute* attrs, uint32_t count) override {
        mpAttrs = attrs;
        mAttrCount = count;
        if (mDepth < 0) {
            startRoot(name);
            return;
        }
        const bool container = isContainer(name);
        Frame& top = mStack[mDepth];
        if (!top.mbActive) {
            if (container) push(nullptr, false);
            return;
        }
        ZrProperty* p = nullptr;
        if (top.mpArray) {
            p = top.mpArray;
            p->mIndex = static_cast<uint32_t>(top.mCounter++);
        } else {
            p = findProperty(top.mList, name);
        }
        if (!p) {
            if (container) push(nullptr, false);
            return;
        }
        if (std::strcmp(name, "array") == 0) {
            startArray(*p);
            return;
        }
        if (p->mType == P::TYPE_CLASS || p->mType == P::TYPE_CLASSREF) {
            // Objects come only as container elements, so that every push has its pop.
            if (std::strcmp(name, "class") == 0 || std::strcmp(name, "classref") == 0) startObject(*p);
            else if (container) push(nullptr, false);
            return;
        }
        if (container) {
            push(nullptr, false);
            return;
        }
        readValue(*p);
    }

    void endElement(const char* name) override {
        if (!isContainer(name) || mDepth < 0) return;
        Frame& f = mStack[mDepth];
        f.mList.clear();
        f.mCounter = 0;
        f.mpArray = nullptr;
        --mDepth;
        if (mDepth < 0) mbRootDone = true;
    }

private:
    struct Frame {
        ZrProperty* mpArray = nullptr; ///< the indexed property whose values follow
        ZrPropertyList mList;          ///< the properties of the frame's object
        int32_t mCounter = 0;
        bool mbActive = false;
    };

    const char* attrText(const char* name) const { return ZrXmlReader::findAttribute(name, mpAttrs, mAttrCount); }
    bool hasAttr(const char* name) const { return ZrXmlReader::hasAttribute(name, mpAttrs, mAttrCount); }
    float attrF(const char* name) const { return toFloat(attrText(name)); }
    int32_t attrI(const char* name) const { return toInt(attrText(name)); }
    bool attrTrue(const char* name) const { return std::strcmp(attrText(name), "true") == 0; }

    /// The table slot an "id" attribute names, or -1 (absent, negative or beyond the table).
    int64_t idSlot(const char* name) const {
        if (!hasAttr(name)) return -1;
        const int64_t id = std::strtoll(attrText(name), nullptr, 10);
        return id >= 0 && id < mCapacity ? id : -1;
    }

    void push(ZrObject* object, bool active, ZrProperty* array = nullptr) {
        if (mDepth + 1 >= ZrSerializer::XML_STACK_MAX) {
            error("Nesting too deep.");
            return;
        }
        Frame& f = mStack[++mDepth];
        f.mList.clear();
        f.mpArray = array;
        f.mCounter = 0;
        f.mbActive = active;
        if (object && active) object->createProperty(&f.mList);
    }

    void startRoot(const char* name) {
        if (std::strcmp(name, "class") != 0 || mbRootDone) {
            error("Invalid format.");
            return;
        }
        const char* type = attrText("type");
        ZrObject* object = nullptr;
        if (mpTarget) {
            const ZrDTI* dti = ZrDTI::findByName(type);
            if (!dti || !mpTarget->isKindOf(dti)) {
                ZrLog::print("Missmatch root type. %s : %s\n", mpTarget->getDTI()->getName(), type);
                mpTarget = nullptr;
                push(nullptr, false);
                return;
            }
            object = mpTarget;
            const int64_t slot = idSlot("id");
            if (slot >= 0) mObjects[slot] = object;
        } else {
            object = create(type);
            mbRootCreated = object != nullptr;
        }
        mpRoot = object;
        // The root has no owner link: no link of the document may take it.
        mLedger.addRoot(object);
        push(object, object != nullptr);
    }

    /// The object an element names: the table's at its "id", else a new one of its "type".
    ZrObject* create(const char* type) {
        const int64_t slot = idSlot("id");
        const ZrDTI* dti = ZrDTI::findByName(type);
        if (slot >= 0 && mObjects.count(slot)) {
            // An id that names an object of another class is not taken for this one.
            if (dti && mObjects[slot]->isKindOf(dti)) return mObjects[slot];
        } else if (dti && dti->isCreatableFromFiles()) {
            if (ZrObject* object = dti->newInstance()) {
                if (slot >= 0) mObjects[slot] = object;
                return object;
            }
        }
        ZrLog::print("Instance create failed %s\n", type);
        // A class the document has no business creating (a system, a thread) fails the whole load;
        // an abstract one leaves only its element out.
        if (dti && !dti->isAbstract() && !dti->isCreatableFromFiles()) mbError = true;
        return nullptr;
    }

    ZrProperty* findProperty(const ZrPropertyList& list, const char* element) const {
        const char* name = attrText("name");
        ZrProperty* p = nullptr;
        if (std::strcmp(element, "array") == 0) {
            p = list.findTyped(P::findTypeCode(attrText("type")), name);
        } else if (std::strcmp(element, "custom") == 0) {
            // Custom entries carry 128 plus their handler's slot.
            for (ZrProperty* e = list.getHead(); e && !p; e = e->mpOlder)
                if (e->mType >= P::TYPE_CUSTOM && e->mName && std::strcmp(e->mName, name) == 0) p = e;
        } else {
            const uint16_t code = P::findTypeCode(element);
            if (code != P::TYPE_UNDEFINED) p = list.findTyped(code, name);
        }
        if (!p) return nullptr;
        const bool select = (p->mAttr & P::ATTR_SELECT) != 0;
        if (mMode == 1 && !select) return nullptr;
        if (mMode == 0 && select && !(p->mAttr & P::ATTR_SELECT_ALWAYS)) return nullptr;
        if (mMode == 2 && (p->mAttr & P::ATTR_REFERENCE)) return nullptr;
        return p;
    }

    void startArray(ZrProperty& p) {
        const int64_t n = std::strtoll(attrText("count"), nullptr, 10);
        // A count no document of this size can fill is refused rather than made room for.
        if (!p.isArray() || n < 0 || static_cast<uint64_t>(n) > mSizeLimit) {
            push(nullptr, false);
            return;
        }
        p.setCount(static_cast<uint32_t>(n));
        push(nullptr, true, &p);
    }

    void startObject(ZrProperty& p) {
        if (p.mType == P::TYPE_CLASS) {
            ZrObject* object = p.getObject();
            const int64_t slot = idSlot("id");
            if (object && slot >= 0) mObjects[slot] = object;
            push(object, object != nullptr);
            return;
        }
        const char* type = attrText("type");
        if (std::strcmp(type, "null") == 0) {
            p.setObject(nullptr);
            push(nullptr, false);
            return;
        }
        ZrObject* current = p.getObject();
        const ZrDTI* dti = ZrDTI::findByName(type);
        // A member that names its class takes nothing else; the element is skipped whole.
        if (p.mpClass && !(dti && dti->isKindOf(p.mpClass))) {
            ZrLog::print("Miss match dti type. %s\n", type);
            push(nullptr, false);
            return;
        }
        ZrObject* object = nullptr;
        if (current && dti && current->isKindOf(dti)) {
            object = current;
            const int64_t slot = idSlot("id");
            if (slot >= 0) mObjects[slot] = object;
        } else {
            object = create(type);
        }
        if (object && !mLedger.take(p, object)) {
            // The link stays as it was and the element is skipped whole.
            push(nullptr, false);
            return;
        }
        if (object) p.setObject(object);
        push(object, object != nullptr);
    }

    void readValue(ZrProperty& p) {
        switch (p.mType) {
        case P::TYPE_BOOL: p.setU8(attrTrue("value") ? 1 : 0); return;
        case P::TYPE_U8:
        case P::TYPE_S8: p.setU8(static_cast<uint8_t>(attrI("value"))); return;
        case P::TYPE_U16:
        case P::TYPE_S16: p.setU16(static_cast<uint16_t>(attrI("value"))); return;
        case P::TYPE_S32: p.setU32(static_cast<uint32_t>(attrI("value"))); return;
        case P::TYPE_U32: p.setU32(toU32Digits(attrText("value"))); return;
        case P::TYPE_U64: p.setU64(std::strtoull(attrText("value"), nullptr, 10)); return;
        case P::TYPE_S64: p.setU64(static_cast<uint64_t>(std::strtoll(attrText("value"), nullptr, 10))); return;
        case P::TYPE_F32: p.setF32(attrF("value")); return;
        case P::TYPE_F64: p.setF64(toDouble(attrText("value"))); return;
        case P::TYPE_STRING: p.setString(ZrString(attrText("value"))); return;
        case P::TYPE_CSTRING:
            // A field-form "cstring" points at characters of unknown room: only a setter takes a text.
            if (p.isAccessor()) p.setCString(ZrString(attrText("value")));
            return;
        case P::TYPE_PROPERTY:
        case P::TYPE_PROPERTYLIST: readPropertyValue(p); return;
        default: break;
        }
        if (p.mType >= P::TYPE_CUSTOM) {
            P::CustomType* handler = P::findCustomType(attrText("ctype"));
            if (!handler || handler != P::getCustomType(p.mType)) return;
            const P::CustomType::Pair pairs[2] = {{"rtype", attrText("rtype")}, {"path", attrText("path")}};
            handler->readPairs(&p, pairs, 2);
            return;
        }
        alignas(16) uint8_t value[P::VALUE_MAX] = {};
        // Words a type leaves out of its attributes keep the member's value.
        p.getValue(value);
        if (const FloatType* t = findFloatType(p.mType)) {
            for (uint32_t i = 0; i < t->mCount; ++i) putF(value, t->mAttrs[i].mWord, attrF(t->mAttrs[i].mpName));
            if (p.mType == P::TYPE_LINE) {
                // A line's direction is kept normalised.
                const float x = wordF(value, 4), y = wordF(value, 5), z = wordF(value, 6);
                const float length = std::sqrt(x * x + y * y + z * z);
                if (length > 0) {
                    putF(value, 4, x / length);
                    putF(value, 5, y / length);
                    putF(value, 6, z / length);
                }
            }
            p.setValue(value);
            return;
        }
        if (const IntType* t = findIntType(p.mType)) {
            for (uint32_t i = 0; i < t->mCount; ++i) {
                const int32_t v = attrI(t->mpNames[i]);
                std::memcpy(value + 4 * i, &v, 4);
            }
            p.setValue(value);
            return;
        }
        switch (p.mType) {
        case P::TYPE_COLOR: {
            const uint8_t rgba[4] = {static_cast<uint8_t>(attrI("r")), static_cast<uint8_t>(attrI("g")),
                                     static_cast<uint8_t>(attrI("b")), static_cast<uint8_t>(attrI("a"))};
            p.setValue(rgba);
            return;
        }
        case P::TYPE_RANGEU16: {
            const uint16_t pair[2] = {static_cast<uint16_t>(attrI("s")), static_cast<uint16_t>(attrI("r"))};
            p.setValue(pair);
            return;
        }
        case P::TYPE_TIME: {
            ZrTime time;
            time.set(attrI("year"), attrI("month"), attrI("day"), attrI("hour"), attrI("minute"), attrI("second"));
            p.setValue(&time.mValue);
            return;
        }
        case P::TYPE_VARIABLE: {
            ZrVariable v;
            v.mKind = static_cast<uint32_t>(attrI("type"));
            if (v.mKind == ZrVariable::KIND_U32) v.mU32 = static_cast<uint32_t>(std::strtoul(attrText("value"), nullptr, 10));
            else if (v.mKind == ZrVariable::KIND_S32) v.mS32 = attrI("value");
            else v.mF32 = attrF("value");
            p.setValue(&v);
            return;
        }
        case P::TYPE_MATRIX33: {
            ZrMatrix44 m;
            m.m[0][0] = attrF("m00");
            m.m[0][1] = attrF("m01");
            m.m[1][0] = attrF("m10");
            m.m[1][1] = attrF("m11");
            m.m[3][0] = attrF("m20");
            m.m[3][1] = attrF("m21");
            p.setMatrix44(m);
            return;
        }
        case P::TYPE_OSCILLATOR: {
            ZrWaveOscillator osc(attrI("type"), attrF("default_value"), attrF("amplitude"), attrF("frequency"));
            osc.mbEnable = attrTrue("enable");
            osc.mbEnvMode = attrTrue("env_mode");
            osc.setTriggerMode(attrTrue("trigger_mode"));
            osc.mEnvTime = attrF("env_time");
            p.setValue(&osc);
            return;
        }
        case P::TYPE_RECT3D_XZ: {
            const ZrRect3DXZ r(ZrFloat2{attrF("centerx"), attrF("centery")}, ZrFloat2{attrF("sizex"), attrF("sizey")},
                               attrF("height"));
            p.setValue(&r);
            return;
        }
        case P::TYPE_RECT3D_COLLISION: {
            const ZrRect3DCollision r(ZrVector3(attrF("normalx"), attrF("normaly"), attrF("normalz")),
                                      ZrVector3(attrF("centerx"), attrF("centery"), attrF("centerz")),
                                      ZrFloat2{attrF("sizex"), attrF("sizey")});
            p.setValue(&r);
            return;
        }
        case P::TYPE_PLANE_XZ: {
            const float h = -attrF("dist");
            p.setValue(&h);
            return;
        }
        default: return;
        }
    }

    void readPropertyValue(ZrProperty& p) {
        if (std::strcmp(attrText("classname"), "null") == 0) return;
        const int64_t slot = idSlot("classid");
        if (slot < 0 || !mObjects.count(slot)) return;
        ZrPropertyList list;
        mObjects[slot]->createProperty(&list);
        ZrProperty* found = list.findTyped(static_cast<uint16_t>(attrI("ptype")), attrText("pname"));
        if (!found) return;
        ZrProperty entry = *found;
        if (hasAttr("index")) entry.mIndex = static_cast<uint32_t>(attrI("index"));
        // The copy must not keep the links of a list that is about to go.
        entry.mpNewer = nullptr;
        entry.mpOlder = nullptr;
        p.setPropertyEntry(entry);
    }

public:
    bool isRootCreated() const { return mbRootCreated; }

private:
    ZrObject* mpTarget;
    ZrObject* mpRoot = nullptr;
    int32_t mMode;
    uint64_t mSizeLimit;
    std::unique_ptr<Frame[]> mStack;
    int32_t mDepth = -1;
    bool mbRootDone = false;
    bool mbRootCreated = false;
    // The object table: ids below the capacity, held sparsely since most are never used.
    int32_t mCapacity = 0;
    std::unordered_map<int64_t, ZrObject*> mObjects;
    ZrSerializer::OwnerLedger mLedger;
    const ZrXmlReader::Attribute* mpAttrs = nullptr;
    uint32_t mAttrCount = 0;
};

} // namespace

bool ZrSerializer::saveXml(ZrStream* stream, const char* name, ZrObject* root, int32_t mode, uint32_t flag) {
    if (!stream || !stream->isWritable()) return false;
    ZrXmlWriter out(stream, flag == 0 ? ZrXmlReader::MODE_TO_UTF8 : ZrXmlReader::MODE_NONE);
    cXmlSaver saver(out, mode, mObjectMax);
    return saver.save(name, root);
}

ZrObject* ZrSerializer::loadXml(ZrStream* stream, const char*, ZrObject* target, int32_t mode, uint32_t flag) {
    if (!stream || !stream->isReadable()) return nullptr;
    // Element counts are bounded by what the document can hold.
    uint64_t sizeLimit = UINT32_MAX;
    if (stream->isSeekable() && stream->getSize() > 0) sizeLimit = stream->getSize();
    cXmlLoader loader(target, mode, mObjectMax, sizeLimit);
    ZrXmlReader reader(stream, flag == 0 ? ZrXmlReader::MODE_TO_SJIS : ZrXmlReader::MODE_NONE);
    if (!reader.parse(&loader)) {
        if (loader.isRootCreated()) delete loader.getRoot();
        return nullptr;
    }
    return loader.getRoot();
}
