#pragma once
// Builds schedule files ("sdl") for the tests: the header, the track
// definitions, each track's key frames and values, then the data area with
// the names, texts and resource records. Data offsets never come out as 0
// (the data area starts with a spare byte), so 0 always means "absent".

#include "engine/app/rScheduler.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class cSdlBuilder {
public:
    struct Track {
        uint8_t mKind = 0;
        uint8_t mType = 0;       ///< property type code
        uint32_t mLine = 0;      ///< move line or owner track
        std::string mName;
        bool mbName = true;      ///< false: name offset 0
        uint32_t mWord12 = 0;    ///< class id or element index
        uint64_t mGroups = 0;
        std::vector<uint32_t> mKeys;  ///< key-frame words
        std::vector<uint8_t> mValues; ///< raw values (kinds 13 and 14: see mRefs)
        /// Kinds 13 and 14, per key: {class id, path} or {0, text}; an empty string with id 0
        /// writes the value 0.
        std::vector<std::pair<uint32_t, std::string>> mRefs;

        /// A key at `frame` with `mode`, and its value's bytes.
        template <class T>
        Track& key(uint32_t frame, uint32_t mode, T v) {
            mKeys.push_back((frame & 0xFFFFFF) | (mode << 24));
            const size_t at = mValues.size();
            mValues.resize(at + sizeof(T));
            std::memcpy(mValues.data() + at, &v, sizeof(T));
            return *this;
        }
        /// A key without a value (marker track).
        Track& mark(uint32_t frame) {
            mKeys.push_back(frame & 0xFFFFFF);
            return *this;
        }
        /// A kind-13 or kind-14 key.
        Track& ref(uint32_t frame, uint32_t mode, uint32_t id, const std::string& text) {
            mKeys.push_back((frame & 0xFFFFFF) | (mode << 24));
            mRefs.emplace_back(id, text);
            return *this;
        }
    };

    uint32_t mVersion = 22;
    uint32_t mChecksum = 0;
    uint32_t mLength = 100;
    bool mbFloorFrame = false;
    uint32_t mMarker = 0;
    std::vector<Track> mTracks;

    Track& unit(uint32_t classId, const std::string& name, uint32_t line, uint64_t groups = 0) {
        Track& t = add(rScheduler::KIND_UNIT);
        t.mWord12 = classId;
        t.mName = name;
        t.mLine = line;
        t.mGroups = groups;
        return t;
    }
    Track& property(uint8_t kind, uint32_t owner, const std::string& name, uint8_t type = 0, uint32_t element = 0) {
        Track& t = add(kind);
        t.mLine = owner;
        t.mName = name;
        t.mType = type;
        t.mWord12 = element;
        return t;
    }
    Track& add(uint8_t kind) {
        mTracks.emplace_back();
        mTracks.back().mKind = kind;
        return mTracks.back();
    }

    std::vector<uint8_t> build() const {
        std::vector<uint8_t> out(24 + 32 * mTracks.size(), 0);
        put16(out, 0, 'S' | ('D' << 8));
        put16(out, 2, 'L');
        put16(out, 4, mVersion);
        put16(out, 6, static_cast<uint32_t>(mTracks.size()));
        put32(out, 8, mChecksum);
        put32(out, 12, (mLength & 0xFFFFFF) | (mbFloorFrame ? 0x1000000u : 0));
        put32(out, 16, mMarker);
        std::vector<uint32_t> keyAt(mTracks.size()), valueAt(mTracks.size());
        for (size_t i = 0; i < mTracks.size(); ++i) {
            const Track& t = mTracks[i];
            if (t.mKeys.empty()) continue;
            keyAt[i] = static_cast<uint32_t>(out.size());
            for (uint32_t k : t.mKeys) append32(out, k);
            if (!t.mValues.empty() || !t.mRefs.empty()) {
                valueAt[i] = static_cast<uint32_t>(out.size());
                if (t.mRefs.empty()) out.insert(out.end(), t.mValues.begin(), t.mValues.end());
                else out.resize(out.size() + 4 * t.mRefs.size());
            }
        }
        const uint32_t data = static_cast<uint32_t>(out.size());
        put32(out, 20, data);
        out.push_back(0); // spare byte: no data offset is 0
        for (size_t i = 0; i < mTracks.size(); ++i) {
            const Track& t = mTracks[i];
            const uint32_t d = static_cast<uint32_t>(24 + 32 * i);
            out[d] = t.mKind;
            out[d + 1] = t.mType;
            put16(out, d + 2, static_cast<uint32_t>(t.mKeys.size()));
            put32(out, d + 4, t.mLine);
            if (t.mbName) put32(out, d + 8, addText(out, data, t.mName));
            put32(out, d + 12, t.mWord12);
            put32(out, d + 16, static_cast<uint32_t>(t.mGroups));
            put32(out, d + 20, static_cast<uint32_t>(t.mGroups >> 32));
            put32(out, d + 24, keyAt[i]);
            put32(out, d + 28, valueAt[i]);
            for (size_t k = 0; k < t.mRefs.size(); ++k) {
                const auto& [id, text] = t.mRefs[k];
                uint32_t offset = 0;
                if (id != 0) {
                    offset = static_cast<uint32_t>(out.size()) - data;
                    append32(out, id);
                    out.insert(out.end(), text.begin(), text.end());
                    out.push_back(0);
                } else if (!text.empty()) {
                    offset = addText(out, data, text);
                }
                put32(out, valueAt[i] + 4 * k, offset);
            }
        }
        return out;
    }

    static void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    static void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    static void append32(std::vector<uint8_t>& out, uint32_t v) {
        out.resize(out.size() + 4);
        put32(out, out.size() - 4, v);
    }

private:
    static uint32_t addText(std::vector<uint8_t>& out, uint32_t data, const std::string& text) {
        const uint32_t offset = static_cast<uint32_t>(out.size()) - data;
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        return offset;
    }
};
