#pragma once
// The object serializer: a graph of `ZrObject`s to a stream and back, driven
// by the property lists of their classes. Nothing class-specific is written by
// hand: every property the selection admits is saved, "class" and "classref"
// properties are followed into the objects they hold, each object is written
// once and referred to by its index afterwards.
//
// Two forms share the object model:
//   - binary: magic "BCS\0", version 15; a class block records, per class met,
//     the names and types of the properties saved, so files stay readable
//     when classes gain, lose or reorder properties (ZrSerializer.cpp);
//   - XML: root element "class", one element per property, objects met more
//     than once carry an "id" (ZrSerializerXml.cpp).
//
//   ZrSerializer s;
//   s.setObjectMax(65536);
//   bool ok = s.saveBinary(&stream, 1, root, 0, nullptr);
//   ...
//   ZrSerializer t;
//   t.setObjectMax(65536);
//   ZrObject* loaded = t.loadBinary(&in, 1, nullptr);   // null: refused
//
// A serializer is a short-lived local object for one load or save on one
// thread; the objects being filled must not be used elsewhere meanwhile.
// Scratch tables live only during the call.
//
// Loading treats the stream as outside input: counts, offsets, class and
// object indexes are checked before use, object nesting is limited to
// `NEST_MAX` levels, and a file that breaks its own structure fails the load
// (null) with a printed reason. Objects created before such a failure stay
// attached where they were stored (a given target keeps them); only a root the
// load created itself is deleted again.

#include "engine/core/ZrObject.h"

#include <cstdint>
#include <unordered_map>

class ZrStream;
class ZrProperty;

class ZrSerializer {
public:
    static constexpr uint32_t MAGIC = 0x00534342; ///< "BCS" and a zero byte
    static constexpr uint16_t VERSION = 15;
    /// Most classes one binary file records.
    static constexpr uint32_t CLASS_MAX = 4096;
    /// Bytes of property names one binary file records.
    static constexpr uint32_t NAME_POOL_SIZE = 1024 * 1024;
    /// Object indexes are 16 bits wide in a reference word.
    static constexpr uint32_t OBJECT_INDEX_MAX = 0x10000;
    /// Deepest nesting of object bodies the binary form writes or reads.
    static constexpr uint32_t NEST_MAX = 1024;
    /// Longest text read for one "string" or property name, terminator included.
    static constexpr uint32_t STRING_MAX = 512;
    /// Custom values: texts per value and characters per text (terminator included).
    static constexpr uint32_t CUSTOM_TEXT_NUM = 4;
    static constexpr uint32_t CUSTOM_TEXT_SIZE = 128;
    /// Open object and array elements one XML load follows.
    static constexpr int32_t XML_STACK_MAX = 510;

    ZrSerializer() = default;
    ZrSerializer(const ZrSerializer&) = delete;
    ZrSerializer& operator=(const ZrSerializer&) = delete;

    /// The object capacity: the first size of the save table (which grows), and the fixed
    /// size of the XML form's load table (ids must stay below it).
    void setObjectMax(int32_t count) { mObjectMax = count; }
    int32_t getObjectMax() const { return mObjectMax; }

    /// Writes `root` and everything it holds in the binary form. `tag` is stored in the
    /// header and demanded back by `loadBinary`. `classOverride`, when given, names the
    /// class the root is recorded as. False when the stream is not writable (nothing
    /// written) or the graph exceeds the form's limits (reported; the output is unusable).
    [[nodiscard]] bool saveBinary(ZrStream* stream, uint16_t tag, ZrObject* root, int32_t mode,
                                  const ZrDTI* classOverride);
    /// Reads a binary file: into `target` when given, otherwise into an object created
    /// from the root's class. Null when the stream is unreadable, the header does not
    /// match (magic, version, tag), a class is unknown, or the file is broken. The fourth
    /// argument is not used. The stream is left behind the last byte consumed.
    [[nodiscard]] ZrObject* loadBinary(ZrStream* stream, uint16_t tag, ZrObject* target, void* unused = nullptr);

    /// Writes `root` as an XML document whose root element "class" carries `name`.
    /// `flag` 0 writes with conversion to UTF-8, any other value without. False when the
    /// stream is not writable or output was lost.
    [[nodiscard]] bool saveXml(ZrStream* stream, const char* name, ZrObject* root, int32_t mode, uint32_t flag);
    /// Reads an XML document into `target` (or an object created for the root element).
    /// `flag` 0 converts texts to Shift-JIS. Null when the XML reader fails.
    [[nodiscard]] ZrObject* loadXml(ZrStream* stream, const char* name, ZrObject* target, int32_t mode,
                                    uint32_t flag);

    /// Whether `property` is saved in `mode`: not marked not-stored, (binary form only)
    /// not marked left out of the binary form, and admitted by the mode (0: all but the
    /// selection set, unless also marked always; 1: only the selection set; others: all).
    [[nodiscard]] static bool isSelected(const ZrProperty& property, int32_t mode, bool binary);

    /// Whether values of `type` have an encoding in the serialized forms; properties of
    /// other types (events, groups, pages, the float matrix types) are never written.
    [[nodiscard]] static bool hasEncoding(uint16_t type);

    /// Loading: the objects held by links that name their class and own what they hold (no
    /// reference attribute). Each such object gets one owner, the loaded root none, and no
    /// object may own one of its own owners, so a file cannot make an object hold itself or a
    /// ring its destructors would free twice (whatever link first made the objects).
    class OwnerLedger {
    public:
        void addRoot(const ZrObject* object) {
            if (object) mOwner.emplace(object, nullptr);
        }
        /// Whether `property` may store `object`; records its owner when it does.
        [[nodiscard]] bool take(const ZrProperty& property, const ZrObject* object);

    private:
        /// Owned object to its owner (null for the root). The links form trees: each new one
        /// is checked not to close a ring, so every walk up ends.
        std::unordered_map<const ZrObject*, const ZrObject*> mOwner;
    };

private:
    int32_t mObjectMax = 65536;
};
