#pragma once
// Table, flag and random helpers: free functions without state that the
// actors call every frame: range tables keyed by motion frame, difficulty
// threshold tables, curve and name tables, weighted random choices, a
// screen-shape test and a few value utilities. Every bound, clamp and
// tie-break is part of the contract: the tables are the callers' and end as
// stated (range tables with a closing record, curve and weighted tables with
// at least one entry). The random helpers draw from the engine's global
// generator (`gRandom`), each exactly one number per call; the plain ranges
// are `getRandomPlusMinus` and `getRandomRange` of engine/core/ZrRandom.h.
// Game thread.

#include "engine/core/ZrVector.h"

#include <cstdint>

/// One record of a range table, sorted by ascending lower bound and closed by a record whose
/// bound lies above every key asked (the game's tables close with 9999).
struct RangeRecord {
    float mBound = 0.0f;          ///< the key the record's range begins at (inclusive)
    uint32_t mReserved0[3] = {};
    ZrVector3 mVector;            ///< e.g. a per-frame movement
    float mValue = 0.0f;
    uint32_t mReserved1[3] = {};
};
static_assert(sizeof(RangeRecord) == 48, "range records are 48 bytes");

struct CurvePoint {
    float x = 0.0f, y = 0.0f;
};
struct NamedValue {
    const char* mpName = nullptr;
    int32_t mValue = 0;
};
/// An entry of a weighted list; the list ends with a negative weight.
struct WeightedValue {
    int32_t mValue = 0;
    float mWeight = 0.0f;
};

/// The record whose range holds `key` (the first record for keys at or below its bound);
/// null when none of records 0-1000 holds it.
const RangeRecord* findRangeTableEntry(const RangeRecord* table, float key);
/// The record of `key` into `out` (bound, vector with w 0, value), interpolated toward the next
/// record when asked; zeros when no record holds the key. Returns `out`.
RangeRecord* getRangeTableValue(RangeRecord* out, const RangeRecord* table, float key, bool interpolate);
/// y of `x` over `count` points sorted by x: linear with mode 1, else the segment's left y.
float lookupCurveTable(const CurvePoint* points, int32_t count, float x, uint8_t mode);
/// The value of the first entry named exactly `name`, -1 for none.
int32_t findNamedValue(const NamedValue* pairs, int32_t count, const char* name);
/// The row of a threshold table for an enemy difficulty `level` (0-1000): 700 in a secret
/// mission other than 20, clamped to 0-999, one row lower (not below 0) with continue assist.
int32_t getDifficultyTableIndex(const float* thresholds, float level, int32_t count);
/// A value of `list` chosen by weight with one draw of the global generator.
int32_t pickWeightedRandom(const WeightedValue* list);
/// a + (b - a) t, rounded once.
float lerpFloat(float a, float b, float t);
/// True when the renderer's screen is at most 0.63 as high as it is wide.
bool isWideScreen();
/// The class 0-11 of the bit pattern of `x` (1 largest finite ... 11 other NaNs; 0 ordinary).
int32_t getFloatClass(float x);
uint32_t swapEndian(uint32_t v);
int32_t swapEndian(int32_t v);
uint16_t swapEndian(uint16_t v);
int16_t swapEndian(int16_t v);
uint8_t swapEndian(uint8_t v);
int8_t swapEndian(int8_t v);
float swapEndian(float v);
/// Both words 0; returns `words`.
uint32_t* clearWordPair(uint32_t* words);
