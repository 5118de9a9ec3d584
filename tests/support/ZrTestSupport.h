#pragma once
// Test support: capture of the engine's debug print, a temporary folder, and
// an assert handler that turns an engine assert into a test failure.

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

/// Captures every line printed on the five `ZrLog` channels while it lives,
/// instead of letting them reach the console. One capture at a time.
///
///   ZrLogCapture log;
///   ZrLog::print("bad %d\n", 3);
///   EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"bad 3\n"});
class ZrLogCapture {
public:
    struct Line {
        uint32_t channel;
        std::string text;
    };

    ZrLogCapture();
    ~ZrLogCapture();
    ZrLogCapture(const ZrLogCapture&) = delete;
    ZrLogCapture& operator=(const ZrLogCapture&) = delete;

    /// Every text in order, with its channel.
    std::vector<Line> all() const;
    /// The texts of one channel, in order.
    std::vector<std::string> lines(uint32_t channel) const;
    /// All texts of one channel joined.
    std::string text(uint32_t channel) const;
    /// True when some text of the channel contains `part`.
    bool contains(uint32_t channel, const std::string& part) const;
    void clear();

private:
    static int32_t capture(const char* text, uint32_t user);
    mutable std::mutex mLock;
    std::vector<Line> mLines;
    ZrLog::Callback mSaved[ZrLog::CHANNEL_NUM];
    uint32_t mSavedUser[ZrLog::CHANNEL_NUM];
};

/// A fresh folder below the system's temporary folder, removed with its contents afterwards.
class ZrTempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path mDir;
};

/// Writes `bytes` to the file `path` (in the engine's form, backslashes) below `root`,
/// creating the folders on the way.
void zrWriteTestFile(const std::filesystem::path& root, const std::string& path, const std::vector<uint8_t>& bytes);

/// An allocator that forwards to the default allocator and remembers what it was asked.
class ZrRecordingAllocator : public ZrAllocator {
public:
    void* allocateEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData) override;
    void free(void* p) override;
    uint32_t getSize(void* p) override;

    int mAllocations = 0;
    int mFrees = 0;
    uint32_t mLastSize = 0;
    uint32_t mLastTag = 0;
    uint32_t mLastAlignment = 0;
    bool mRefuse = false; ///< when set, every allocation fails
};

/// Puts an allocator into one slot of the allocator table while it lives.
class ZrScopedAllocatorSlot {
public:
    ZrScopedAllocatorSlot(uint32_t slot, ZrAllocator* allocator);
    ~ZrScopedAllocatorSlot();
    ZrScopedAllocatorSlot(const ZrScopedAllocatorSlot&) = delete;
    ZrScopedAllocatorSlot& operator=(const ZrScopedAllocatorSlot&) = delete;

private:
    uint32_t mSlot;
    ZrAllocator* mSaved;
};
