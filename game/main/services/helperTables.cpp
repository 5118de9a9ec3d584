#include "game/main/services/helperTables.h"

#include "engine/core/ZrRandom.h"
#include "engine/render/sRender.h"
#include "game/main/sMediator.h"

#include <cstring>

namespace {

// Records 0 to 1000 are examined at most (the bounds of 0 to 1001 read).
constexpr int32_t kRangeSearchMax = 1000;

int32_t findRangeIndex(const RangeRecord* table, float key) {
    if (key <= table[0].mBound) return 0;
    for (int32_t i = 0;; ++i) {
        if (table[i].mBound <= key && key < table[i + 1].mBound) return i;
        if (i >= kRangeSearchMax) return -1;
    }
}

} // namespace

const RangeRecord* findRangeTableEntry(const RangeRecord* table, float key) {
    const int32_t i = findRangeIndex(table, key);
    return i < 0 ? nullptr : &table[i];
}

RangeRecord* getRangeTableValue(RangeRecord* out, const RangeRecord* table, float key, bool interpolate) {
    out->mBound = 0.0f;
    out->mVector = ZrVector3(0, 0, 0, 0);
    out->mValue = 0.0f;
    const int32_t i = findRangeIndex(table, key);
    if (i < 0) return out;
    const RangeRecord& r = table[i];
    if (key <= table[0].mBound || !interpolate) {
        out->mBound = r.mBound;
        out->mVector = ZrVector3(r.mVector.x, r.mVector.y, r.mVector.z, 0);
        out->mValue = r.mValue;
        return out;
    }
    const RangeRecord& n = table[i + 1];
    const float t = (key - r.mBound) / (n.mBound - r.mBound);
    const float u = 1.0f - t;
    out->mBound = key;
    out->mVector = ZrVector3(r.mVector.x * u + n.mVector.x * t, r.mVector.y * u + n.mVector.y * t,
                             r.mVector.z * u + n.mVector.z * t, 0);
    out->mValue = r.mValue * u + n.mValue * t;
    return out;
}

float lookupCurveTable(const CurvePoint* p, int32_t count, float x, uint8_t mode) {
    if (x <= p[0].x) return p[0].y;
    if (x >= p[count - 1].x) return p[count - 1].y;
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (p[i].x <= x && x <= p[i + 1].x) {
            if (mode != 1) return p[i].y;
            const float t = (x - p[i].x) / (p[i + 1].x - p[i].x);
            return p[i].y * (1.0f - t) + p[i + 1].y * t;
        }
    }
    return 0.0f; // an unsorted table or a NaN
}

int32_t findNamedValue(const NamedValue* pairs, int32_t count, const char* name) {
    for (int32_t i = 0; i < count; ++i)
        if (pairs[i].mpName && name && std::strcmp(pairs[i].mpName, name) == 0) return pairs[i].mValue;
    return -1;
}

int32_t getDifficultyTableIndex(const float* thresholds, float level, int32_t count) {
    const sMediator* hub = sMediator::getInstance();
    if (hub && hub->mSecretMissionFlag && hub->mMissionNo != 20) level = 700.0f;
    else if (level <= 0.0f) level = 0.0f;
    else if (level >= 1000.0f) level = 999.0f;
    int32_t row = 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (thresholds[i] <= level && level < thresholds[i + 1]) {
            row = i;
            break;
        }
    }
    if (hub && hub->isContinueAssist() && row > 0) --row;
    return row;
}

int32_t pickWeightedRandom(const WeightedValue* list) {
    int32_t n = 0;
    float total = 0.0f;
    while (list[n].mWeight >= 0.0f) total += list[n++].mWeight;
    const float r = ZrRandom::toUnitFloat(gRandom.rand()) * total;
    float c = 0.0f;
    for (int32_t j = 0; j + 1 < n; ++j) {
        if (c <= r && r < c + list[j].mWeight) return list[j].mValue;
        c += list[j].mWeight;
    }
    return n > 0 ? list[n - 1].mValue : 0;
}

float lerpFloat(float a, float b, float t) { return float(double(a) + (double(b) - double(a)) * double(t)); }

bool isWideScreen() {
    const sRender* r = sRender::getInstance();
    if (!r || r->mScreenSize.mWidth <= 0) return false;
    return float(r->mScreenSize.mHeight) / float(r->mScreenSize.mWidth) <= 0.63f;
}

int32_t getFloatClass(float x) {
    uint32_t b;
    std::memcpy(&b, &x, 4);
    switch (b) {
    case 0x7F7FFFFFu: return 1;
    case 0x00800000u: return 2;
    case 0x007FFFFFu: return 3;
    case 0x00000001u: return 4;
    case 0x7F800000u: return 5;
    case 0xFF800000u: return 6;
    case 0x7FC00000u: return 7;
    case 0xFFC00000u: return 8;
    case 0x7FFFFFFFu: return 9;
    case 0xFFFFFFFFu: return 10;
    default: break;
    }
    return ((b & 0x7F800000u) == 0x7F800000u && (b & 0x007FFFFFu)) ? 11 : 0;
}

uint32_t swapEndian(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }
int32_t swapEndian(int32_t v) { return int32_t(swapEndian(uint32_t(v))); }
uint16_t swapEndian(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
int16_t swapEndian(int16_t v) { return int16_t(swapEndian(uint16_t(v))); }
uint8_t swapEndian(uint8_t v) { return v; }
int8_t swapEndian(int8_t v) { return v; }
float swapEndian(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    b = swapEndian(b);
    float out;
    std::memcpy(&out, &b, 4);
    return out;
}

uint32_t* clearWordPair(uint32_t* words) {
    words[0] = words[1] = 0;
    return words;
}
