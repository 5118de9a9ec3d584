// The binary form of the object serializer.
//
// File: a 24-byte header, the class block (class offsets, class records, name
// pool), then the root's object reference with its body. A reference is one
// u32: bit 0 a body follows, bits 1-15 the class index (0x7FFF none), bits
// 16-31 the object index. A body is a u32 size (counting itself) and, per entry
// of its class record, a u32 element count and the values.
#include "engine/io/ZrSerializer.h"

#include "engine/core/ZrLog.h"
#include "engine/core/ZrProperty.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrString.h"
#include "engine/core/ZrWaveOscillator.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrStream.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using P = ZrProperty;

namespace {

constexpr uint32_t NULL_REFERENCE = 0x0000FFFE;
constexpr uint32_t NO_CLASS = 0x7FFF;
constexpr uint32_t HEADER_SIZE = 24;
constexpr uint32_t BUFFER_SIZE = 4096;
constexpr uint32_t REFERENCE_CAPACITY = 4096;
constexpr uint32_t PROPERTY_COUNT_MAX = 0x7FFF;
/// Class blocks larger than this are refused when the stream's size is unknown.
constexpr uint32_t CLASS_BLOCK_MAX = 64u * 1024 * 1024;

/// How a type's values are encoded in the binary form.
enum Encoding : uint8_t {
    ENC_NONE,     ///< no encoding: not written; read back as raw bytes of the recorded size
    ENC_FIXED,    ///< `size` bytes
    ENC_OBJECT,   ///< an object reference, perhaps with a body
    ENC_STRING,   ///< a text and its zero
    ENC_PROPERTY, ///< a reference word, the type byte and the name
    ENC_CUSTOM,   ///< a count byte and that many texts
};

struct EncodingInfo {
    Encoding mKind;
    uint32_t mSize; ///< fixed values: their bytes; others: the fewest bytes a value takes
};

EncodingInfo encodingOf(uint16_t type) {
    switch (type) {
    case P::TYPE_CLASS:
    case P::TYPE_CLASSREF: return {ENC_OBJECT, 4};
    case P::TYPE_BOOL:
    case P::TYPE_U8:
    case P::TYPE_S8: return {ENC_FIXED, 1};
    case P::TYPE_U16:
    case P::TYPE_S16: return {ENC_FIXED, 2};
    case P::TYPE_U32:
    case P::TYPE_S32:
    case P::TYPE_F32:
    case P::TYPE_COLOR:
    case P::TYPE_RANGEU16:
    case P::TYPE_PLANE_XZ: return {ENC_FIXED, 4};
    case P::TYPE_U64:
    case P::TYPE_S64:
    case P::TYPE_F64:
    case P::TYPE_POINT:
    case P::TYPE_SIZE:
    case P::TYPE_TIME:
    case P::TYPE_FLOAT2:
    case P::TYPE_VECTOR2:
    case P::TYPE_EASECURVE:
    case P::TYPE_RANGE:
    case P::TYPE_RANGEF:
    case P::TYPE_VARIABLE:
    case P::TYPE_POINTF:
    case P::TYPE_SIZEF: return {ENC_FIXED, 8};
    case P::TYPE_FLOAT3: return {ENC_FIXED, 12};
    case P::TYPE_RECT:
    case P::TYPE_VECTOR3:
    case P::TYPE_VECTOR4:
    case P::TYPE_FLOAT4:
    case P::TYPE_QUATERNION:
    case P::TYPE_PLANE:
    case P::TYPE_SPHERE:
    case P::TYPE_RAY_Y:
    case P::TYPE_RECTF: return {ENC_FIXED, 16};
    case P::TYPE_LINE:
    case P::TYPE_LINESEGMENT:
    case P::TYPE_RAY:
    case P::TYPE_AABB:
    case P::TYPE_CONE:
    case P::TYPE_TORUS:
    case P::TYPE_ELLPSOID:
    case P::TYPE_RECT3D: return {ENC_FIXED, 32};
    case P::TYPE_CAPSULE:
    case P::TYPE_CYLINDER:
    case P::TYPE_TRIANGLE:
    case P::TYPE_OSCILLATOR:
    case P::TYPE_MATRIX33:
    case P::TYPE_RECT3D_XZ: return {ENC_FIXED, 48};
    case P::TYPE_MATRIX44:
    case P::TYPE_HERMITECURVE: return {ENC_FIXED, 64};
    case P::TYPE_OBB: return {ENC_FIXED, 80};
    case P::TYPE_LINESEGMENT4:
    case P::TYPE_AABB4: return {ENC_FIXED, 96};
    case P::TYPE_RECT3D_COLLISION: return {ENC_FIXED, 160};
    case P::TYPE_STRING:
    case P::TYPE_CSTRING: return {ENC_STRING, 1};
    case P::TYPE_PROPERTY:
    case P::TYPE_PROPERTYLIST: return {ENC_PROPERTY, 6};
    default:
        // Custom codes fit the type byte of a class record.
        if (type >= P::TYPE_CUSTOM && type <= 0xFF) return {ENC_CUSTOM, 1};
        return {ENC_NONE, 0};
    }
}

/// Selected and encodable: the properties a body holds and a class record lists.
bool isWritten(const ZrProperty& p, int32_t mode) {
    return ZrSerializer::isSelected(p, mode, true) && encodingOf(p.mType).mKind != ENC_NONE;
}

uint32_t elementCount(const ZrProperty& p) { return p.isArray() ? p.getCount() : 1; }

/// The 3 x 4 floats of a "matrix33" in a file: (m00, m01, 0, 0), (m10, m11, 0, 0), (tx, ty, 1, 0).
void matrix33ToFile(const ZrMatrix44& m, float out[12]) {
    const float f[12] = {m.m[0][0], m.m[0][1], 0, 0, m.m[1][0], m.m[1][1], 0, 0, m.m[3][0], m.m[3][1], 1, 0};
    std::memcpy(out, f, sizeof(f));
}

ZrMatrix44 matrix33FromFile(const float f[12]) {
    ZrMatrix44 m; // identity
    m.m[0][0] = f[0];
    m.m[0][1] = f[1];
    m.m[1][0] = f[4];
    m.m[1][1] = f[5];
    m.m[3][0] = f[8];
    m.m[3][1] = f[9];
    return m;
}

// --- saving ------------------------------------------------------------------------

class cBinarySaver {
public:
    cBinarySaver(ZrDataWriter& out, ZrObject* root, int32_t mode, const ZrDTI* classOverride, int32_t objectMax)
        : mOut(out), mpRoot(root), mMode(mode), mpOverride(classOverride) {
        mObjects.reserve(static_cast<size_t>(std::clamp<int32_t>(objectMax, 16, int32_t(ZrSerializer::OBJECT_INDEX_MAX))));
    }

    bool save(uint16_t tag) {
        const uint32_t headerAt = mOut.tell();
        if (!collect()) return false;

        // Header; the object count is patched once the objects are written.
        const uint32_t n = static_cast<uint32_t>(mClasses.size());
        uint32_t recordBytes = 0;
        for (const ClassRecord& c : mClasses) recordBytes += 8 + 24 * static_cast<uint32_t>(c.mEntries.size());
        const uint32_t poolStart = 4 * n + recordBytes;
        const uint32_t poolBytes = (static_cast<uint32_t>(mPool.size()) + 3) & ~3u;
        mOut.writeU32(ZrSerializer::MAGIC);
        mOut.writeU16(ZrSerializer::VERSION);
        mOut.writeU16(tag);
        mOut.writeU32(0);
        mOut.writeU32(0);
        mOut.writeU32(n);
        mOut.writeU32(poolStart + poolBytes);

        // Class block: offsets, records, the name pool; every offset counts from the block.
        uint32_t offset = 4 * n;
        for (const ClassRecord& c : mClasses) {
            mOut.writeU32(offset);
            offset += 8 + 24 * static_cast<uint32_t>(c.mEntries.size());
        }
        for (const ClassRecord& c : mClasses) {
            mOut.writeU32(c.mId);
            mOut.writeU32(static_cast<uint32_t>(c.mEntries.size()));
            for (const RecordEntry& e : c.mEntries) {
                mOut.writeU32(poolStart + e.mNameOffset);
                mOut.writeU32(e.mTypeWord);
                for (int i = 0; i < 4; ++i) mOut.writeU32(0);
            }
        }
        if (!mPool.empty()) mOut.write(mPool.data(), static_cast<uint32_t>(mPool.size()));
        for (uint32_t i = static_cast<uint32_t>(mPool.size()); i < poolBytes; ++i) mOut.writeU8(0);

        // Objects, numbered anew in the order they are written.
        mObjects.clear();
        mObjectIndex.clear();
        writeReference(mpRoot, true, 0);
        if (mbFailed) return false;

        const uint32_t end = mOut.tell();
        mOut.seek(headerAt + 8, ZrStream::ORIGIN_BEGIN);
        mOut.writeU32(static_cast<uint32_t>(mObjects.size()));
        mOut.seek(end, ZrStream::ORIGIN_BEGIN);
        return true;
    }

private:
    struct RecordEntry {
        uint32_t mNameOffset; ///< in the pool
        uint32_t mTypeWord;
    };
    struct ClassRecord {
        uint32_t mId;
        std::vector<RecordEntry> mEntries;
    };
    struct ObjectEntry {
        ZrObject* mpObject;
        bool mbWritten;
    };

    void fail(const char* reason) {
        if (!mbFailed) ZrLog::print("ZrSerializer: %s\n", reason);
        mbFailed = true;
    }

    uint32_t classIdOf(const ZrObject* object) const {
        return object == mpRoot && mpOverride ? mpOverride->getId() : object->getDTI()->getId();
    }

    uint32_t classIndexOf(const ZrObject* object) const {
        // The root recorded under an override is class 0 wherever it is referred to.
        if (object == mpRoot && mpOverride) return 0;
        const auto it = mClassIndex.find(classIdOf(object));
        return it == mClassIndex.end() ? NO_CLASS : it->second;
    }

    uint32_t poolName(const char* name) {
        const std::string key(name ? name : "");
        const auto it = mNames.find(key);
        if (it != mNames.end()) return it->second;
        const uint32_t at = static_cast<uint32_t>(mPool.size());
        if (at + key.size() + 1 > ZrSerializer::NAME_POOL_SIZE) {
            fail("more property names than the name pool holds");
            return 0;
        }
        mPool.insert(mPool.end(), key.begin(), key.end());
        mPool.push_back('\0');
        mNames.emplace(key, at);
        return at;
    }

    /// Walks the graph depth first from the root, recording each class at its first object.
    bool collect() {
        std::vector<ZrObject*> stack{mpRoot};
        std::unordered_set<const ZrObject*> seen;
        std::vector<ZrObject*> children;
        while (!stack.empty() && !mbFailed) {
            ZrObject* object = stack.back();
            stack.pop_back();
            if (!object || !seen.insert(object).second) continue;
            if (seen.size() > ZrSerializer::OBJECT_INDEX_MAX) {
                fail("more objects than a file can index");
                break;
            }
            const uint32_t id = classIdOf(object);
            ClassRecord* record = nullptr;
            if (mClassIndex.find(id) == mClassIndex.end()) {
                if (mClasses.size() >= ZrSerializer::CLASS_MAX) {
                    fail("more classes than a file records");
                    break;
                }
                mClassIndex.emplace(id, static_cast<uint32_t>(mClasses.size()));
                mClasses.push_back({id, {}});
                record = &mClasses.back();
            }
            ZrPropertyList list;
            object->createProperty(&list);
            children.clear();
            for (ZrProperty* p = list.getTail(); p; p = p->mpNewer) {
                if (!isWritten(*p, mMode)) continue;
                if (record) {
                    if (record->mEntries.size() >= PROPERTY_COUNT_MAX) {
                        fail("more properties in one class than a record holds");
                        break;
                    }
                    const uint32_t size = P::getElementSize(p->mType) & 0x7FFF;
                    record->mEntries.push_back(
                        {poolName(p->mName), (p->mType & 0xFFu) | ((p->mAttr & 0xFFu) << 8) | (size << 16)});
                }
                if (p->mType != P::TYPE_CLASS && p->mType != P::TYPE_CLASSREF) continue;
                const uint32_t count = elementCount(*p);
                for (uint32_t i = 0; i < count; ++i) {
                    p->mIndex = i;
                    if (ZrObject* child = p->getObject()) children.push_back(child);
                }
            }
            // Pushed in reverse, so the first child is visited first, as a recursive walk would.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
        return !mbFailed;
    }

    /// Stores `value` over the word at logical position `at`, in the buffer or in the stream.
    void patchU32(uint32_t at, uint32_t value) {
        const uint32_t pending = mOut.getPending();
        const uint32_t streamAt = mOut.tell() - pending;
        if (at >= streamAt && uint64_t(at) + 4 <= uint64_t(streamAt) + pending) {
            mOut.putU32(at - streamAt, value);
            return;
        }
        const uint32_t end = mOut.tell();
        mOut.seek(at, ZrStream::ORIGIN_BEGIN);
        mOut.writeU32(value);
        mOut.seek(end, ZrStream::ORIGIN_BEGIN);
    }

    /// The object's index in the table, appending it when new; -1 when the table is full.
    int64_t enterObject(ZrObject* object) {
        const auto it = mObjectIndex.find(object);
        if (it != mObjectIndex.end()) return it->second;
        if (mObjects.size() >= ZrSerializer::OBJECT_INDEX_MAX) return -1;
        const uint32_t index = static_cast<uint32_t>(mObjects.size());
        mObjects.push_back({object, false});
        mObjectIndex.emplace(object, index);
        return index;
    }

    void writeReference(ZrObject* object, bool body, uint32_t depth) {
        if (mbFailed) return;
        if (!object) {
            mOut.writeU32(NULL_REFERENCE);
            return;
        }
        const int64_t index = enterObject(object);
        if (index < 0) {
            fail("more objects than a file can index");
            return;
        }
        if (mObjects[index].mbWritten) body = false;
        if (body && depth >= ZrSerializer::NEST_MAX) {
            fail("objects nested too deeply");
            return;
        }
        mOut.writeU32((uint32_t(index) << 16) | (classIndexOf(object) << 1) | (body ? 1u : 0u));
        if (!body) return;
        mObjects[index].mbWritten = true;

        // The size field counts from its own first byte to the end of the body.
        const uint32_t sizeAt = mOut.tell();
        mOut.writeU32(0);
        ZrPropertyList list;
        object->createProperty(&list);
        for (ZrProperty* p = list.getTail(); p && !mbFailed; p = p->mpNewer) {
            if (!isWritten(*p, mMode)) continue;
            const uint32_t count = elementCount(*p);
            mOut.writeU32(count);
            for (uint32_t i = 0; i < count && !mbFailed; ++i) {
                p->mIndex = i;
                writeValue(*p, depth);
            }
        }
        patchU32(sizeAt, mOut.tell() - sizeAt);
    }

    void writeValue(ZrProperty& p, uint32_t depth) {
        switch (p.mType) {
        case P::TYPE_CLASS:
        case P::TYPE_CLASSREF:
            writeReference(p.getObject(), (p.mAttr & P::ATTR_REFERENCE) == 0, depth + 1);
            return;
        case P::TYPE_BOOL: mOut.writeU8(p.getU8() ? 1 : 0); return;
        case P::TYPE_U8:
        case P::TYPE_S8: mOut.writeU8(p.getU8()); return;
        case P::TYPE_U16:
        case P::TYPE_S16: mOut.writeU16(p.getU16()); return;
        case P::TYPE_U32:
        case P::TYPE_S32: mOut.writeU32(p.getU32()); return;
        case P::TYPE_U64:
        case P::TYPE_S64: mOut.writeU64(p.getU64()); return;
        case P::TYPE_F32: mOut.writeF32(p.getF32()); return;
        case P::TYPE_F64: mOut.writeF64(p.getF64()); return;
        case P::TYPE_STRING:
        case P::TYPE_CSTRING: mOut.writeString(p.getString()); return;
        case P::TYPE_PROPERTY:
        case P::TYPE_PROPERTYLIST: {
            ZrProperty entry;
            uint32_t word = NULL_REFERENCE;
            if (!p.getPropertyEntry(&entry)) entry = ZrProperty();
            // Only an owner already in the table can be named; it is a ZrObject then.
            const auto it = mObjectIndex.find(static_cast<ZrObject*>(entry.mpOwner));
            if (entry.mpOwner && it != mObjectIndex.end())
                word = (it->second << 16) | (classIndexOf(mObjects[it->second].mpObject) << 1);
            // A link no loader can follow is written as no link at all.
            if (word == NULL_REFERENCE || (word >> 1 & 0x7FFF) == NO_CLASS) {
                word = NULL_REFERENCE;
                entry = ZrProperty();
            }
            mOut.writeU32(word);
            mOut.writeU8(static_cast<uint8_t>(entry.mType));
            mOut.writeString(entry.mName ? entry.mName : "");
            return;
        }
        case P::TYPE_OSCILLATOR: {
            ZrWaveOscillator osc;
            if (!p.getValue(&osc)) osc = ZrWaveOscillator();
            uint8_t bytes[ZrWaveOscillator::FILE_SIZE];
            osc.write(bytes);
            mOut.write(bytes, sizeof(bytes));
            return;
        }
        case P::TYPE_MATRIX33: {
            float f[12];
            matrix33ToFile(p.getMatrix44(), f);
            mOut.write(f, sizeof(f));
            return;
        }
        default: break;
        }
        const EncodingInfo enc = encodingOf(p.mType);
        if (enc.mKind == ENC_CUSTOM) {
            P::CustomType* handler = P::getCustomType(p.mType);
            P::CustomType::Pair pairs[P::CustomType::PAIR_MAX] = {};
            const uint32_t count = handler ? std::min(handler->writePairs(&p, pairs), P::CustomType::PAIR_MAX) : 0;
            mOut.writeU8(static_cast<uint8_t>(count));
            for (uint32_t i = 0; i < count; ++i) mOut.writeString(pairs[i].mpValue ? pairs[i].mpValue : "");
            return;
        }
        alignas(16) uint8_t value[P::VALUE_MAX] = {};
        p.getValue(value);
        mOut.write(value, enc.mSize);
    }

    ZrDataWriter& mOut;
    ZrObject* mpRoot;
    int32_t mMode;
    const ZrDTI* mpOverride;
    bool mbFailed = false;
    std::vector<ObjectEntry> mObjects;
    std::unordered_map<const ZrObject*, uint32_t> mObjectIndex;
    std::vector<ClassRecord> mClasses;
    std::unordered_map<uint32_t, uint32_t> mClassIndex;
    std::vector<char> mPool;
    std::map<std::string, uint32_t> mNames;
};

// --- loading -----------------------------------------------------------------------

class cBinaryLoader {
public:
    explicit cBinaryLoader(ZrDataReader& in) : mIn(in) {}

    ZrObject* load(uint16_t tag, ZrObject* target) {
        uint8_t header[HEADER_SIZE];
        if (mIn.read(header, HEADER_SIZE) != HEADER_SIZE) return nullptr;
        const auto word = [&](uint32_t at) {
            uint32_t v;
            std::memcpy(&v, header + at, 4);
            return v;
        };
        const auto half = [&](uint32_t at) {
            uint16_t v;
            std::memcpy(&v, header + at, 2);
            return v;
        };
        // Another magic, version or tag is refused without a message.
        if (word(0) != ZrSerializer::MAGIC || half(4) != ZrSerializer::VERSION || half(6) != tag) return nullptr;
        const uint32_t objectCount = word(8), classCount = word(16), blockSize = word(20);

        ZrStream* stream = mIn.getStream();
        if (stream->isSeekable() && stream->getSize() > 0) mStreamEnd = stream->getSize();
        const uint64_t left = mStreamEnd - std::min<uint64_t>(mStreamEnd, mIn.tell());
        if (objectCount > ZrSerializer::OBJECT_INDEX_MAX || classCount > ZrSerializer::CLASS_MAX ||
            blockSize < 4ull * classCount || blockSize > left || blockSize > CLASS_BLOCK_MAX) {
            fail("broken header");
            return nullptr;
        }
        mBlock.resize(blockSize);
        if (blockSize && mIn.read(mBlock.data(), blockSize) != blockSize) {
            fail("file ends inside the class block");
            return nullptr;
        }
        if (!readClasses(classCount)) return nullptr;

        mObjects.assign(objectCount, nullptr);
        mPos = mIn.tell();
        mLimit = mStreamEnd;
        const Ref root = readReference(target, 0);
        if (mbFailed) {
            // A root made by this load goes again, with whatever its class owns.
            if (!target) delete root.mpObject;
            return nullptr;
        }
        return root.mpObject;
    }

private:
    struct EntryInfo {
        const char* mpName;
        uint8_t mType;
        uint32_t mSize; ///< the recorded element size
    };
    struct ClassInfo {
        ZrDTI* mpDti;
        std::vector<EntryInfo> mEntries;
    };
    enum Status : uint8_t { REF_OBJECT, REF_NULL, REF_NONE };
    struct Ref {
        ZrObject* mpObject;
        Status mStatus; ///< REF_NULL: the file said null; REF_NONE: nothing to store
    };

    void fail(const char* reason) {
        if (!mbFailed) ZrLog::print("ZrSerializer: %s\n", reason);
        mbFailed = true;
    }

    uint32_t blockWord(uint32_t at) const {
        uint32_t v;
        std::memcpy(&v, mBlock.data() + at, 4);
        return v;
    }

    bool readClasses(uint32_t count) {
        const uint64_t size = mBlock.size();
        mClasses.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = blockWord(4 * i);
            if (uint64_t(at) + 8 > size) {
                fail("class offset out of range");
                return false;
            }
            const uint32_t id = blockWord(at), propertyWord = blockWord(at + 4);
            const uint32_t properties = propertyWord & 0x7FFF;
            if (uint64_t(at) + 8 + 24ull * properties > size) {
                fail("class record out of range");
                return false;
            }
            ClassInfo& info = mClasses[i];
            info.mEntries.resize(properties);
            for (uint32_t e = 0; e < properties; ++e) {
                const uint32_t entryAt = at + 8 + 24 * e;
                const uint32_t nameAt = blockWord(entryAt), typeWord = blockWord(entryAt + 4);
                if (nameAt >= size || !std::memchr(mBlock.data() + nameAt, 0, size - nameAt)) {
                    fail("property name out of range");
                    return false;
                }
                info.mEntries[e] = {reinterpret_cast<const char*>(mBlock.data() + nameAt),
                                    static_cast<uint8_t>(typeWord & 0xFF), (typeWord >> 16) & 0x7FFF};
            }
            // A class this program does not know ends the load without a message.
            info.mpDti = ZrDTI::from(id);
            if (!info.mpDti) return false;
        }
        return true;
    }

    // Checked reads: a value not there in full fails the load.
    bool get(void* out, uint32_t size) {
        if (mbFailed) return false;
        if (mPos + size > mLimit) {
            std::memset(out, 0, size);
            fail("value runs past its object");
            return false;
        }
        if (mIn.read(out, size) == size) {
            mPos += size;
            return true;
        }
        std::memset(out, 0, size);
        fail("unexpected end of data");
        return false;
    }
    uint32_t getU32() {
        uint32_t v = 0;
        get(&v, 4);
        return v;
    }
    uint8_t getU8() {
        uint8_t v = 0;
        get(&v, 1);
        return v;
    }
    /// Reads a whole zero-terminated text, keeping at most `size` - 1 characters.
    bool getText(char* buffer, uint32_t size) {
        uint32_t n = 0;
        for (;;) {
            char c;
            if (!get(&c, 1)) {
                buffer[0] = '\0';
                return false;
            }
            if (c == '\0') break;
            if (n + 1 < size) buffer[n++] = c;
        }
        buffer[n] = '\0';
        return true;
    }
    void skipBytes(uint32_t count) {
        if (mbFailed || count == 0) return;
        const uint64_t end = mPos + count;
        if (end > mLimit) {
            fail("value runs past its object");
            return;
        }
        mIn.skip(count);
        mPos = end;
        if (mIn.tell() != end) fail("unexpected end of data");
    }

    /// Reads a body's size field at the current position and checks that the body fits
    /// inside the enclosing one. Returns the body's end, or 0 after a failure.
    uint64_t openBody() {
        const uint64_t at = mPos;
        const uint32_t size = getU32();
        if (mbFailed) return 0;
        if (size < 4 || at + size > mLimit) {
            fail("object size out of range");
            return 0;
        }
        return at + size;
    }

    void skipBody() {
        const uint64_t end = openBody();
        if (end) skipBytes(static_cast<uint32_t>(end - mPos));
    }

    void skipValue(const EntryInfo& entry) {
        const EncodingInfo enc = encodingOf(entry.mType);
        switch (enc.mKind) {
        case ENC_OBJECT: {
            const uint32_t word = getU32();
            if ((word & 1) && ((word >> 1) & 0x7FFF) != NO_CLASS) skipBody();
            return;
        }
        case ENC_STRING: getText(mText, sizeof(mText)); return;
        case ENC_PROPERTY:
            getU32();
            getU8();
            getText(mText, sizeof(mText));
            return;
        case ENC_CUSTOM: {
            const uint32_t count = getU8();
            for (uint32_t i = 0; i < count && !mbFailed; ++i) getText(mText, sizeof(mText));
            return;
        }
        case ENC_FIXED: skipBytes(enc.mSize); return;
        case ENC_NONE: skipBytes(entry.mSize); return;
        }
    }

    /// `expected`: the class the member takes, or null for any; an object of another class is
    /// refused before it is made, so the member never holds what its owner cannot use.
    Ref readReference(ZrObject* fill, uint32_t depth, const ZrDTI* expected = nullptr) {
        const uint32_t word = getU32();
        if (mbFailed) return {nullptr, REF_NONE};
        const uint32_t classIndex = (word >> 1) & 0x7FFF, index = word >> 16;
        const bool body = (word & 1) != 0;
        if (classIndex == NO_CLASS) return {nullptr, REF_NULL};
        if (classIndex >= mClasses.size()) {
            fail("class index out of range");
            return {nullptr, REF_NONE};
        }
        if (index >= mObjects.size()) {
            if (body) skipBody();
            return {nullptr, REF_NONE};
        }
        const ClassInfo& info = mClasses[classIndex];
        if (expected && !info.mpDti->isKindOf(expected)) {
            ZrLog::print("Miss match dti type. %s\n", info.mpDti->getName());
            if (body) skipBody();
            return {nullptr, REF_NONE};
        }
        ZrObject* object = fill;
        if (fill) mObjects[index] = fill;
        else object = mObjects[index];
        if (!object) {
            const ZrDTI* dti = info.mpDti;
            object = dti->isCreatableFromFiles() ? dti->newInstance() : nullptr;
            mObjects[index] = object;
            if (!object) {
                ZrLog::print("Instance create failed %s\n", dti->getName());
                // A class the file has no business creating (a system, a thread) fails the whole
                // load; an abstract one, or a refusing allocator, leaves only this value unset.
                if (!dti->isAbstract()) mbFailed = mbFailed || !dti->isCreatableFromFiles();
                if (mbFailed) return {nullptr, REF_NONE};
                if (body) skipBody();
                return {nullptr, REF_NONE};
            }
        }
        if (!object->isKindOf(info.mpDti)) {
            ZrLog::print("Miss match dti type. %s\n", info.mpDti->getName());
            if (body) skipBody();
            return {nullptr, REF_NONE};
        }
        // The root has no owner link: no link of the file may take it.
        if (depth == 0) mLedger.addRoot(object);
        if (body) readBody(object, info, depth + 1);
        return {object, REF_OBJECT};
    }

    void readBody(ZrObject* object, const ClassInfo& info, uint32_t depth) {
        if (depth > ZrSerializer::NEST_MAX) {
            fail("objects nested too deeply");
            return;
        }
        const uint64_t end = openBody();
        if (!end) return;
        const uint64_t outerLimit = mLimit;
        mLimit = end;

        ZrPropertyList list;
        object->createProperty(&list);
        for (const EntryInfo& entry : info.mEntries) {
            const uint32_t count = getU32();
            if (mbFailed) break;
            // Every value takes at least a few bytes: a count the body cannot hold is broken.
            const EncodingInfo enc = encodingOf(entry.mType);
            const uint64_t least = enc.mKind == ENC_NONE ? entry.mSize : enc.mSize;
            if (uint64_t(count) * least > end - mPos) {
                fail("element count out of range");
                break;
            }
            // Values of no size (an unknown type recorded with size 0) take no bytes at all.
            if (least == 0) continue;
            ZrProperty* live = list.findTyped(entry.mType, entry.mpName);
            if (live && live->isAccessor() && live->isArray()) live->setCount(count);
            for (uint32_t i = 0; i < count && !mbFailed; ++i) {
                if (!live) {
                    skipValue(entry);
                    continue;
                }
                live->mIndex = i;
                // A field array never grows: elements past its end are read and dropped.
                if (!live->isAccessor() && live->isArray() && i >= live->mCount) skipValue(entry);
                else readValue(*live, entry, depth);
            }
        }
        // Reads never pass the body's end (the limit), so only a short body is left to skip.
        if (!mbFailed && mPos < end) skipBytes(static_cast<uint32_t>(end - mPos));
        mLimit = outerLimit;
    }

    void readValue(ZrProperty& p, const EntryInfo& entry, uint32_t depth) {
        switch (p.mType) {
        case P::TYPE_CLASS: {
            ZrObject* current = p.getObject();
            // An embedded member has no place for a new object; a setter takes one.
            if (!current && !p.isAccessor()) {
                skipValue(entry);
                return;
            }
            const Ref r = readReference(current, depth);
            if (p.isAccessor() && r.mStatus != REF_NONE && r.mpObject != current) p.setObject(r.mpObject);
            return;
        }
        case P::TYPE_CLASSREF: {
            const Ref r = readReference(p.getObject(), depth, p.mpClass);
            if (r.mStatus != REF_NONE && mLedger.take(p, r.mpObject)) p.setObject(r.mpObject);
            return;
        }
        // A bool holds 0 or 1 whatever byte the file has.
        case P::TYPE_BOOL: p.setU8(getU8() ? 1 : 0); return;
        case P::TYPE_U8:
        case P::TYPE_S8: p.setU8(getU8()); return;
        case P::TYPE_U16:
        case P::TYPE_S16: {
            uint16_t v = 0;
            if (get(&v, 2)) p.setU16(v);
            return;
        }
        case P::TYPE_U32:
        case P::TYPE_S32: {
            uint32_t v = 0;
            if (get(&v, 4)) p.setU32(v);
            return;
        }
        case P::TYPE_U64:
        case P::TYPE_S64: {
            uint64_t v = 0;
            if (get(&v, 8)) p.setU64(v);
            return;
        }
        case P::TYPE_F32: {
            float v = 0;
            if (get(&v, 4)) p.setF32(v);
            return;
        }
        case P::TYPE_F64: {
            double v = 0;
            if (get(&v, 8)) p.setF64(v);
            return;
        }
        case P::TYPE_STRING:
            if (getText(mText, sizeof(mText))) p.setString(ZrString(mText));
            return;
        case P::TYPE_CSTRING:
            // A field-form "cstring" points at characters of unknown room: only a setter takes a text.
            if (getText(mText, sizeof(mText)) && p.isAccessor()) p.setCString(ZrString(mText));
            return;
        case P::TYPE_PROPERTY:
        case P::TYPE_PROPERTYLIST: readPropertyValue(p); return;
        case P::TYPE_OSCILLATOR: {
            uint8_t bytes[ZrWaveOscillator::FILE_SIZE];
            if (!get(bytes, sizeof(bytes))) return;
            ZrWaveOscillator osc;
            osc.read(bytes);
            p.setValue(&osc);
            return;
        }
        case P::TYPE_MATRIX33: {
            float f[12];
            if (get(f, sizeof(f))) p.setMatrix44(matrix33FromFile(f));
            return;
        }
        default: break;
        }
        const EncodingInfo enc = encodingOf(p.mType);
        if (enc.mKind == ENC_CUSTOM) {
            readCustomValue(p);
        } else if (enc.mKind == ENC_FIXED) {
            alignas(16) uint8_t value[P::VALUE_MAX] = {};
            if (get(value, enc.mSize)) p.setValue(value);
        } else {
            skipValue(entry);
        }
    }

    void readPropertyValue(ZrProperty& p) {
        const uint32_t word = getU32();
        const uint8_t type = getU8();
        if (!getText(mText, sizeof(mText))) return;
        const uint32_t classIndex = (word >> 1) & 0x7FFF, index = word >> 16;
        if (classIndex == NO_CLASS || index >= mObjects.size() || !mObjects[index]) return;
        ZrPropertyList targetList;
        mObjects[index]->createProperty(&targetList);
        const ZrProperty* found = targetList.findTyped(type, mText);
        if (!found) return;
        // The copy must not keep the links of a list that is about to go.
        ZrProperty entry = *found;
        entry.mpNewer = nullptr;
        entry.mpOlder = nullptr;
        p.setPropertyEntry(entry);
    }

    void readCustomValue(ZrProperty& p) {
        const uint32_t count = getU8();
        const uint32_t kept = std::min(count, ZrSerializer::CUSTOM_TEXT_NUM);
        for (uint32_t i = 0; i < count && !mbFailed; ++i) {
            if (i < kept) getText(mCustom[i], ZrSerializer::CUSTOM_TEXT_SIZE);
            else getText(mText, sizeof(mText));
        }
        if (mbFailed) return;
        P::CustomType* handler = P::getCustomType(p.mType);
        if (!handler) return;
        P::CustomType::Pair pairs[ZrSerializer::CUSTOM_TEXT_NUM];
        for (uint32_t i = 0; i < kept; ++i) pairs[i] = {"", mCustom[i]};
        handler->readPairs(&p, pairs, kept);
    }

    ZrDataReader& mIn;
    bool mbFailed = false;
    std::vector<uint8_t> mBlock;
    std::vector<ClassInfo> mClasses;
    std::vector<ZrObject*> mObjects;
    ZrSerializer::OwnerLedger mLedger;
    uint64_t mStreamEnd = UINT64_MAX; ///< the stream's size when it has one
    uint64_t mLimit = UINT64_MAX;     ///< end of the body being read
    uint64_t mPos = 0;                ///< the reader's position, counted here
    char mText[ZrSerializer::STRING_MAX];
    char mCustom[ZrSerializer::CUSTOM_TEXT_NUM][ZrSerializer::CUSTOM_TEXT_SIZE];
};

} // namespace

bool ZrSerializer::isSelected(const ZrProperty& property, int32_t mode, bool binary) {
    if (property.mAttr & P::ATTR_NOSTORE) return false;
    if (binary && (property.mAttr & P::ATTR_NOBINARY)) return false;
    const bool select = (property.mAttr & P::ATTR_SELECT) != 0;
    if (mode == 0) return !select || (property.mAttr & P::ATTR_SELECT_ALWAYS) != 0;
    if (mode == 1) return select;
    return true;
}

bool ZrSerializer::hasEncoding(uint16_t type) { return encodingOf(type).mKind != ENC_NONE; }

bool ZrSerializer::OwnerLedger::take(const ZrProperty& property, const ZrObject* object) {
    if (!object || !property.mpClass || (property.mAttr & ZrProperty::ATTR_REFERENCE)) return true;
    const auto* owner = static_cast<const ZrObject*>(property.mpOwner);
    // The new owner must not be the object or be owned by it, however far up.
    bool ring = owner == object;
    for (auto up = mOwner.find(owner); !ring && up != mOwner.end() && up->second; up = mOwner.find(up->second))
        ring = up->second == object;
    if (!ring && mOwner.emplace(object, owner).second) return true;
    ZrLog::print("ZrSerializer: %s already has an owner\n", property.mName);
    return false;
}

bool ZrSerializer::saveBinary(ZrStream* stream, uint16_t tag, ZrObject* root, int32_t mode,
                              const ZrDTI* classOverride) {
    if (!stream || !stream->isWritable()) return false;
    ZrDataWriter out(stream, BUFFER_SIZE, REFERENCE_CAPACITY);
    cBinarySaver saver(out, root, mode, classOverride, mObjectMax);
    return saver.save(tag);
}

ZrObject* ZrSerializer::loadBinary(ZrStream* stream, uint16_t tag, ZrObject* target, void*) {
    if (!stream || !stream->isReadable()) return nullptr;
    ZrDataReader in(stream, BUFFER_SIZE);
    cBinaryLoader loader(in);
    return loader.load(tag, target);
}
