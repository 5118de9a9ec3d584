#pragma once
// Test files of the vibration list: the builder the list and resource tests share.

#include "engine/app/cVibrationList.h"
#include "engine/app/rVibration.h"
#include "engine/core/ZrVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Builds the bytes of a vibration list: entries first, records appended after them.
class VibFileBuilder {
public:
    explicit VibFileBuilder(uint32_t entries) : mCount(entries), mData(entries * cVibrationList::ENTRY_SIZE) {}

    /// A pad record of kind 1 on entry `entry`; levels 0 to 1, durations in list units.
    void setPad(uint32_t entry, float leftStart, float leftEnd, uint32_t leftDuration, float rightStart,
                float rightEnd, uint32_t rightDuration, uint32_t flags = 0, float nearDist = 0, float farDist = 0) {
        const uint32_t at = append(cVibrationList::PAD_RECORD_SIZE);
        u32(at, flags);
        f32(at + 8, nearDist);
        f32(at + 12, farDist);
        f32(at + 16, leftStart);
        f32(at + 20, leftEnd);
        u32(at + 24, leftDuration);
        f32(at + 32, rightStart);
        f32(at + 36, rightEnd);
        u32(at + 40, rightDuration);
        u32(entry * cVibrationList::ENTRY_SIZE, at << 8 | 1);
    }
    void setCamera(uint32_t entry, ZrVector3 amplitude, float targetFactor, uint32_t period, uint32_t duration,
                   uint32_t fadeTime, uint32_t flags = 0, float nearDist = 0, float farDist = 0) {
        const uint32_t at = append(cVibrationList::CAMERA_RECORD_SIZE);
        u32(at, flags);
        f32(at + 8, nearDist);
        f32(at + 12, farDist);
        f32(at + 16, amplitude.x);
        f32(at + 20, amplitude.y);
        f32(at + 24, amplitude.z);
        f32(at + 28, targetFactor);
        u32(at + 32, period);
        u32(at + 36, duration);
        u32(at + 40, fadeTime);
        u32(entry * cVibrationList::ENTRY_SIZE + 4, at << 8 | 1);
    }
    std::vector<uint8_t> bytes(uint16_t rate = 60) const {
        std::vector<uint8_t> out(cVibrationList::HEADER_SIZE);
        put(out, 0, cVibrationList::MAGIC);
        put(out, 4, cVibrationList::VERSION);
        put(out, 8, static_cast<uint32_t>(mData.size()));
        put(out, 12, static_cast<uint32_t>(rate) | mCount << 16);
        out.insert(out.end(), mData.begin(), mData.end());
        return out;
    }
    cVibrationList load(uint16_t rate = 60) const {
        cVibrationList list;
        const std::vector<uint8_t> b = bytes(rate);
        EXPECT_TRUE(list.load(b.data(), static_cast<uint32_t>(b.size()), "rVibration", "test", "vib"));
        return list;
    }

    /// Loads the bytes into `resource`'s list: a resource the test made itself.
    void loadInto(rVibration& resource, uint16_t rate = 60) const {
        const std::vector<uint8_t> b = bytes(rate);
        EXPECT_TRUE(resource.mList.load(b.data(), static_cast<uint32_t>(b.size()), "rVibration", "test", "vib"));
    }

    static void put(std::vector<uint8_t>& v, uint32_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }

private:
    uint32_t append(uint32_t size) {
        const uint32_t at = static_cast<uint32_t>(mData.size());
        mData.resize(at + size);
        return at;
    }
    void u32(uint32_t at, uint32_t v) { put(mData, at, v); }
    void f32(uint32_t at, float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        put(mData, at, v);
    }

    uint32_t mCount;
    std::vector<uint8_t> mData;
};
