#pragma once
// One property entry: the description of one member of an object, as a class's
// `createProperty` adds it to a property list (ZrPropertyList.h), and the
// operations that read and write the member's value through it.
//
// An entry names the member, gives its property type code and attribute bits,
// and says where the value lives: in the field form, `mpLocation` is the value's
// address (the first element of an array member, `mCount` elements); in the
// accessor form (attribute 0x0080) the value is reached through functions called
// on the owner. Entries always come from the property-entry pool; classes fill
// a template on their stack and the list copies it.
//
// The original record packed pointers and counts into 40 bytes of 32-bit words,
// with the location field holding either a data address or a function and the
// count field either a number or a function. Here each of those has a field of
// its own, so no pointer ever sits in a 32-bit slot; entries live only in memory
// and are never written to files as they are.
//
// Reading and writing values:
//
//   ZrProperty* e = list.find("mSpeed");
//   float speed = e->getF32();                 // field or accessor form alike
//   e->setInteger(3);                          // converted to the entry's type
//   e->mIndex = 2; e->setVector4(ZrVector4(1, 0, 0, 1));  // element 2 of an array
//
// Every typed operation checks the entry's type: on an entry of another type a
// setter changes nothing and a getter gives 0, null, "", the zero vector or the
// identity matrix. In the field form the index selects the element of an array
// entry (0x0020) and an index not below the count reaches nothing; a single
// value is always the one at the location.
//
// Accessor functions (`Function`, cast back to these signatures before each call;
// the owner is always the first argument, the index the last and only with 0x0020):
//
//   scalars (bool to f64)   T get(void* owner[, uint32_t index])
//                           void set(void* owner, T value[, uint32_t index])
//                           T is uint8_t for bool, u8, s8; uint16_t; uint32_t;
//                           uint64_t for u64, s64; float; double
//   other values            const void* get(void* owner, void* scratch[, index]) -> the value
//                           void set(void* owner, const void* value[, index])
//   class, classref, custom ZrObject* get(void* owner[, index])
//                           void set(void* owner, ZrObject* object[, index])
//   string                  const char* get(void* owner[, index])
//                           void set(void* owner, const ZrString* value[, index])
//   cstring                 const char* get(void* owner[, index])
//                           void set(void* owner, const char* text[, index])
//   property, propertylist  const ZrProperty* get(void* owner, ZrProperty* scratch[, index])
//                           void set(void* owner, const ZrProperty* entry[, index])
//   count function          uint32_t count(void* owner)
//   resize function         void resize(void* owner, uint32_t count)
//   event handler           void handler(void* owner) ("event")
//                           void handler(void* owner, uint32_t argument) ("event32")
//
// Threads: an entry is used by the thread that built its list; nothing here
// locks. The custom type registry is filled at start-up, before lists are used.

#include "engine/core/ZrRange.h"
#include "engine/core/ZrVector.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class ZrDTI;
class ZrObject;
class ZrString;

class ZrProperty {
public:
    /// A function stored in an accessor or event entry; cast to its real signature
    /// (listed above) by the code that calls it. The owner is passed as the first argument.
    using Function = void (*)();

    /// Any accessor or event function as a `Function`.
    template <class F>
    static Function fn(F function) {
        return reinterpret_cast<Function>(function);
    }
    /// An accessor-form entry reached through `getter(owner)` and `setter(owner, value)`
    /// (the signatures above); a null setter makes it read-only.
    template <class G, class S>
    static ZrProperty accessor(const char* name, uint16_t type, uint16_t attr, void* owner, G getter, S setter) {
        ZrProperty e;
        e.mName = name;
        e.mType = type;
        e.mAttr = attr | ATTR_ACCESSOR;
        e.mpOwner = owner;
        e.mpGetter = fn(getter);
        if constexpr (!std::is_same_v<S, std::nullptr_t>) e.mpSetter = fn(setter);
        return e;
    }

    /// Property type codes (`mType`). 75 built-in types; custom types are 128 + the
    /// slot of their handler. Files and editors use the names of `getTypeName`.
    enum Type : uint16_t {
        TYPE_UNDEFINED = 0,
        TYPE_CLASS = 1,      ///< an embedded object; its value is its address
        TYPE_CLASSREF = 2,   ///< a pointer to an object
        TYPE_BOOL = 3,
        TYPE_U8 = 4,
        TYPE_U16 = 5,
        TYPE_U32 = 6,
        TYPE_U64 = 7,
        TYPE_S8 = 8,
        TYPE_S16 = 9,
        TYPE_S32 = 10,
        TYPE_S64 = 11,
        TYPE_F32 = 12,
        TYPE_F64 = 13,
        TYPE_STRING = 14,    ///< a `ZrString`
        TYPE_COLOR = 15,
        TYPE_POINT = 16,
        TYPE_SIZE = 17,
        TYPE_RECT = 18,
        TYPE_MATRIX44 = 19,
        TYPE_VECTOR3 = 20,
        TYPE_VECTOR4 = 21,
        TYPE_QUATERNION = 22,
        TYPE_PROPERTY = 23,  ///< a property entry
        TYPE_EVENT = 24,
        TYPE_GROUP = 25,
        TYPE_PAGEBEGIN = 26,
        TYPE_PAGEEND = 27,
        TYPE_EVENT32 = 28,
        TYPE_ARRAY = 29,
        TYPE_PROPERTYLIST = 30, ///< a `ZrPropertyList`
        TYPE_GROUPEND = 31,
        TYPE_CSTRING = 32,   ///< a pointer to characters the entry does not own
        TYPE_TIME = 33,
        TYPE_FLOAT2 = 34,
        TYPE_FLOAT3 = 35,
        TYPE_FLOAT4 = 36,
        TYPE_FLOAT3X3 = 37,
        TYPE_FLOAT4X3 = 38,
        TYPE_FLOAT4X4 = 39,
        TYPE_EASECURVE = 40,
        TYPE_LINE = 41,
        TYPE_LINESEGMENT = 42,
        TYPE_RAY = 43,
        TYPE_PLANE = 44,
        TYPE_SPHERE = 45,
        TYPE_CAPSULE = 46,
        TYPE_AABB = 47,
        TYPE_OBB = 48,
        TYPE_CYLINDER = 49,
        TYPE_TRIANGLE = 50,
        TYPE_CONE = 51,
        TYPE_TORUS = 52,
        TYPE_ELLPSOID = 53,
        TYPE_RANGE = 54,
        TYPE_RANGEF = 55,
        TYPE_RANGEU16 = 56,
        TYPE_HERMITECURVE = 57,
        TYPE_ENUMLIST = 58,
        TYPE_FLOAT3X4 = 59,
        TYPE_LINESEGMENT4 = 60,
        TYPE_AABB4 = 61,
        TYPE_OSCILLATOR = 62,
        TYPE_VARIABLE = 63,
        TYPE_VECTOR2 = 64,
        TYPE_MATRIX33 = 65,
        TYPE_RECT3D_XZ = 66,
        TYPE_RECT3D = 67,
        TYPE_RECT3D_COLLISION = 68,
        TYPE_PLANE_XZ = 69,
        TYPE_RAY_Y = 70,
        TYPE_POINTF = 71,
        TYPE_SIZEF = 72,
        TYPE_RECTF = 73,
        TYPE_EVENT64 = 74,
        TYPE_NUM = 75,       ///< number of built-in types
        TYPE_CUSTOM = 128,   ///< first custom type code; also the code of an unregistered custom type
    };

    /// Attribute bits of `mAttr`. In the 32-bit word that holds a type code in its
    /// low half, the same bits stand in the high half (0x0001 there is 0x10000).
    enum Attr : uint16_t {
        ATTR_READONLY = 0x0001,  ///< shown greyed by the property editor
        ATTR_NOSTORE = 0x0002,   ///< skipped by the serialiser
        ATTR_HEADER = 0x0004,    ///< on group and page headers and some object entries
        ATTR_EVENT = 0x0008,     ///< on event entries
        ATTR_REFERENCE = 0x0010, ///< the serialiser writes the object as a reference
        ATTR_ARRAY = 0x0020,     ///< indexed: an array member
        ATTR_ACCESSOR = 0x0080,  ///< reached through getter and setter functions
        ATTR_SELECT = 0x0100,    ///< serialiser selection set
        ATTR_NOGUI = 0x0200,     ///< left out of the GUI system's member tables
        ATTR_SELECT_ALWAYS = 0x0400, ///< with ATTR_SELECT: written in the serialiser's mode 0 too
        ATTR_SCENE = 0x0800,     ///< on some members of rendering and scene classes
        ATTR_LOAD_OPTION = 0x1000, ///< custom resource entries: passed on as a load option
        ATTR_NOBINARY = 0x2000,  ///< left out by the serialiser's binary form
    };

    /// Handler of a custom property type: describes an entry's value as (name, value)
    /// text pairs and sets it from such pairs. Registered once at start-up.
    class CustomType {
    public:
        /// One name and value text.
        struct Pair {
            const char* mpName;
            const char* mpValue;
        };
        /// The most pairs a value is described by; `writePairs` gets an array of this many.
        static constexpr uint32_t PAIR_MAX = 4;

        virtual ~CustomType() = default;
        /// The custom type's name, as entries and files name it.
        virtual const char* getName() const = 0;
        /// Describes `entry`'s current value in `pairs`; returns the number of pairs used.
        /// The texts must stay valid until the entry's value next changes.
        virtual uint32_t writePairs(const ZrProperty* entry, Pair* pairs) = 0;
        /// Sets `entry`'s value from `count` pairs.
        virtual void readPairs(ZrProperty* entry, const Pair* pairs, uint32_t count) = 0;
    };

    /// The 16 handler slots of custom types. The program uses one global registry,
    /// reached through `registerCustomType`, `findCustomType` and `getCustomType`.
    class CustomTypeRegistry {
    public:
        static constexpr uint32_t SLOT_NUM = 16;

        /// Puts the handler into the first empty slot; nothing when all are taken (or null).
        void add(CustomType* handler);
        /// The slot of the first handler whose name equals `name` (byte-wise), or -1.
        [[nodiscard]] int32_t findSlot(const char* name) const;
        /// The handler in `slot`, or null.
        [[nodiscard]] CustomType* get(uint32_t slot) const { return slot < SLOT_NUM ? mpSlots[slot] : nullptr; }

    private:
        CustomType* mpSlots[SLOT_NUM] = {};
    };

    /// The largest value any accessor copies (a "rect3d_collision"), in bytes.
    static constexpr uint32_t VALUE_MAX = 160;

    const char* mName = "";        ///< member name shown in editors and written to files
    uint16_t mType = 0;            ///< property type code
    uint16_t mAttr = 0;            ///< attribute bits; ATTR_ACCESSOR selects the accessor form
    void* mpOwner = nullptr;       ///< the object the member belongs to
    void* mpLocation = nullptr;    ///< field form: address of the value (first element of arrays)
    Function mpGetter = nullptr;   ///< accessor form: getter; event types: the handler
    uint32_t mCount = 0;           ///< field form: element count of an array; events: the handler's argument
    uint32_t mIndex = 0;           ///< element used by the next read or write of an array member
    Function mpCountFunction = nullptr; ///< accessor form: element count of an array member, or null
    Function mpSetter = nullptr;   ///< accessor form: setter
    Function mpResize = nullptr;   ///< accessor form: sets a new element count
    ZrProperty* mpNewer = nullptr; ///< the entry added after this one in its list (or on the free list)
    ZrProperty* mpOlder = nullptr; ///< the entry added before this one
    /// "classref": the class an object must be of to be stored here by a loader, or null for
    /// any class. The owner's code may rely on it (a tree link holds only tree nodes).
    const ZrDTI* mpClass = nullptr;

    bool isAccessor() const { return (mAttr & ATTR_ACCESSOR) != 0; }
    bool isArray() const { return (mAttr & ATTR_ARRAY) != 0; }

    // --- type names and sizes ------------------------------------------------------

    /// The type's name; "custom" for codes above 74.
    [[nodiscard]] const char* getTypeName() const { return getTypeName(mType); }
    [[nodiscard]] static const char* getTypeName(uint16_t type);
    /// The built-in code named `name` (byte-wise, case-sensitive); 128 for "custom"; 0 otherwise.
    [[nodiscard]] static uint16_t findTypeCode(const char* name);
    /// Bytes per element as class descriptions record it (and binary files write it):
    /// 4 for object, string and custom types and for "oscillator" and "variable".
    [[nodiscard]] uint32_t getElementSize() const { return getElementSize(mType); }
    [[nodiscard]] static uint32_t getElementSize(uint16_t type);
    /// Bytes of one value in memory, the distance between array elements in the field
    /// form: pointer-sized for "classref", "string", "cstring" and custom types, the
    /// in-memory sizes of "oscillator" and "property"; 0 for "class" (its objects' own
    /// size applies) and for types without a value.
    [[nodiscard]] uint32_t getValueSize() const { return getValueSize(mType); }
    [[nodiscard]] static uint32_t getValueSize(uint16_t type);

    // --- custom types --------------------------------------------------------------

    /// Registers a handler into the first empty of the 16 slots; dropped when all are taken.
    static void registerCustomType(CustomType* handler);
    /// The first registered handler named `name`, or null.
    [[nodiscard]] static CustomType* findCustomType(const char* name);
    /// The handler of custom type code 128 to 143, or null (other codes, empty slots).
    [[nodiscard]] static CustomType* getCustomType(uint16_t type);
    /// The global registry behind the three operations above.
    static CustomTypeRegistry& getCustomTypeRegistry();

    /// Fills this template for a custom-typed field: type 128 + the slot of the handler
    /// named `typeName` (128 when none is registered), all unnamed fields zero.
    ZrProperty& initCustom(void* owner, const char* name, const char* typeName, void* location, uint16_t attr,
                           uint32_t count);
    /// As `initCustom`, for a member reached through functions; adds ATTR_ACCESSOR.
    ZrProperty& initCustomAccessor(void* owner, const char* name, const char* typeName, Function getter,
                                   Function setter, uint16_t attr, Function countFunction, Function resize);

    // --- counts, events, objects ---------------------------------------------------

    /// Accessor form: the count function's result (0 without one); field form: `mCount`.
    [[nodiscard]] uint32_t getCount() const;
    /// Accessor form: calls the resize function. Field form: an event's argument is set;
    /// otherwise the count is lowered to `count` when not above it (a field array never grows).
    void setCount(uint32_t count);
    /// Calls the handler of an "event" (no argument) or "event32" (the stored argument).
    void invokeEvent();
    /// The object of a "class", "classref" or custom entry, or null.
    [[nodiscard]] ZrObject* getObject() const;
    /// Stores an object pointer: the setter of a "class", "classref" or custom entry, or the
    /// pointer slot of a field-form "classref" or custom entry. An embedded object is never
    /// written over. No reference counts change.
    void setObject(ZrObject* object);

    // --- scalars -------------------------------------------------------------------

    [[nodiscard]] uint8_t getU8() const;   ///< bool, u8, s8
    void setU8(uint8_t value);
    [[nodiscard]] uint16_t getU16() const; ///< u16, s16
    void setU16(uint16_t value);
    [[nodiscard]] uint32_t getU32() const; ///< u32, s32
    void setU32(uint32_t value);
    [[nodiscard]] uint64_t getU64() const; ///< u64, s64
    void setU64(uint64_t value);
    /// f32; an indexed accessor entry without elements gives 0 without calling the getter.
    [[nodiscard]] float getF32() const;
    void setF32(float value);
    [[nodiscard]] double getF64() const;   ///< f64
    void setF64(double value);

    /// bool, u8, u16 zero-extended; s8, s16 sign-extended; u32, s32 as they are; u64, s64
    /// their low half; f32, f64 truncated toward zero (INT32_MIN when out of range); else 0.
    [[nodiscard]] int32_t getInteger() const;
    /// Stores `value` converted to the entry's integer or floating type (bool: 1 for any
    /// non-zero value; narrower types: the low bits; 64-bit types: sign-extended).
    void setInteger(int32_t value);
    /// f32 stores the value, f64 stores it widened; other types are left alone.
    void setFloat(float value);

    // --- other values --------------------------------------------------------------

    /// Copies the value of any other value type (color to rect3d_collision, `getValueSize`
    /// bytes, in the type's own layout) into `out`. False, `out` untouched, for other types.
    bool getValue(void* out) const;
    /// Stores such a value. In the field form the fourth word of each vector part of the
    /// layout is written as 0, and words the layout leaves unused are not touched.
    void setValue(const void* value);

    /// "color" (bytes / 255), "vector3", "float3" (w 0), "vector4", "float4", "sphere",
    /// "float2", "vector2", "easecurve" (x, y, 0, 0), "range", "rangef", "rangeu16"
    /// (minimum, minimum + length, 0, 0); the zero vector for other types.
    [[nodiscard]] ZrVector4 getVector4() const;
    /// The inverse of `getVector4`; colour components are clamped to 0..1 and scaled by 255,
    /// ranges are ordered (minimum the smaller, length the difference).
    void setVector4(const ZrVector4& value);
    /// The matrix types as 4x4 row-major matrices (missing rows and columns from the
    /// identity; "matrix33" with its translation in row 3); the identity for other types.
    [[nodiscard]] ZrMatrix44 getMatrix44() const;
    /// The inverse of `getMatrix44` for the matrix types and "hermitecurve".
    void setMatrix44(const ZrMatrix44& value);

    /// "property": the entry at the element; "propertylist": the list's entry at
    /// position `mIndex` from the oldest. False, `out` untouched, when there is none.
    bool getPropertyEntry(ZrProperty* out) const;
    /// "property": copies the whole entry to the element. "propertylist": an index not
    /// below the list's count appends a copy; otherwise the entry at that position takes
    /// all fields of `entry` but keeps its own links.
    void setPropertyEntry(const ZrProperty& entry);

    /// "string", "cstring": the characters; never null in the field form (empty string,
    /// null reference, null pointer all give ""); the accessor form gives the getter's result.
    [[nodiscard]] const char* getString() const;
    /// "string": shares `value`'s block (nothing when already the same block).
    void setString(const ZrString& value);
    /// "cstring" in the accessor form: passes `value`'s characters to the setter. A field
    /// form "cstring" points at characters it does not own and is never written.
    void setCString(const ZrString& value);

    /// Copies `source`'s value into this entry when both have the same type code and
    /// this entry can be written; returns `source`'s type code either way. "classref"
    /// and types without a value are not copied; an embedded "class" is not written over.
    uint16_t copyValue(const ZrProperty& source);

    // --- names ---------------------------------------------------------------------

    /// The display form of a member or class name, a pointer into `name`: `mPos` -> `Pos`,
    /// `mpParent` -> `Parent`, `cUnit` -> `Unit`, `sUnit::MoveLine` -> `MoveLine`.
    [[nodiscard]] static const char* displayName(const char* name);

private:
    /// The field-form address of the current element at `stride` bytes per element,
    /// or null (no location, or an array index not below the count).
    [[nodiscard]] void* fieldElement(size_t stride) const;
    /// A scalar of one of the types `a`, `b`, `c` through the getter or from the field.
    template <class T>
    [[nodiscard]] T getScalar(uint16_t a, uint16_t b, uint16_t c) const;
    template <class T>
    void setScalar(uint16_t a, uint16_t b, uint16_t c, T value);
    /// Calls the getter (with the index when indexed); `R{}` when there is none.
    template <class R, class... A>
    R callGetter(A... args) const;
    /// Calls the setter (with the index when indexed); nothing when there is none.
    template <class... A>
    void callSetter(A... args) const;
};

/// A "rangeu16" value: the minimum is the smaller of the two bounds, the length their difference.
[[nodiscard]] ZrRangeU16 makeRangeU16(uint16_t first, uint16_t second);
