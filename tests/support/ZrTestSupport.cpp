#include "tests/support/ZrTestSupport.h"

#include "engine/core/ZrAssert.h"

#include <atomic>
#include <fstream>
#include <random>

namespace {
// The capture in force. Other threads may print while a capture ends: a print holds this
// lock from finding the capture to the end of its append, and a capture ends only under
// it, so no print reaches a capture that is gone.
std::mutex sActiveLock;
ZrLogCapture* sActive = nullptr;

void failOnAssert(const char* expression, const char* file, int line, const char* message) {
    ADD_FAILURE_AT(file, line) << "engine assert: " << expression << (message ? " " : "") << (message ? message : "");
}

// Installed before any test runs: engine asserts become test failures instead of ending the process.
struct AssertHook {
    AssertHook() { setAssertHandler(failOnAssert); }
} sAssertHook;
} // namespace

ZrLogCapture::ZrLogCapture() {
    for (uint32_t c = 0; c < ZrLog::CHANNEL_NUM; ++c) {
        mSaved[c] = ZrLog::getCallback(c);
        mSavedUser[c] = ZrLog::getUserWord(c);
    }
    {
        std::lock_guard<std::mutex> active(sActiveLock);
        sActive = this;
    }
    for (uint32_t c = 0; c < ZrLog::CHANNEL_NUM; ++c) ZrLog::setCallback(c, &ZrLogCapture::capture, c);
}

ZrLogCapture::~ZrLogCapture() {
    for (uint32_t c = 0; c < ZrLog::CHANNEL_NUM; ++c) ZrLog::setCallback(c, mSaved[c], mSavedUser[c]);
    std::lock_guard<std::mutex> active(sActiveLock);
    if (sActive == this) sActive = nullptr;
}

int32_t ZrLogCapture::capture(const char* text, uint32_t user) {
    std::lock_guard<std::mutex> active(sActiveLock);
    if (ZrLogCapture* self = sActive) {
        std::lock_guard<std::mutex> guard(self->mLock);
        self->mLines.push_back({user, text});
    }
    return 0;
}

std::vector<ZrLogCapture::Line> ZrLogCapture::all() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mLines;
}

std::vector<std::string> ZrLogCapture::lines(uint32_t channel) const {
    std::lock_guard<std::mutex> guard(mLock);
    std::vector<std::string> out;
    for (const Line& l : mLines)
        if (l.channel == channel) out.push_back(l.text);
    return out;
}

std::string ZrLogCapture::text(uint32_t channel) const {
    std::string out;
    for (const std::string& s : lines(channel)) out += s;
    return out;
}

bool ZrLogCapture::contains(uint32_t channel, const std::string& part) const {
    for (const std::string& s : lines(channel))
        if (s.find(part) != std::string::npos) return true;
    return false;
}

void ZrLogCapture::clear() {
    std::lock_guard<std::mutex> guard(mLock);
    mLines.clear();
}

void ZrTempDirTest::SetUp() {
    std::random_device rd;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("zr_") + info->test_suite_name() + "_" + info->name() + "_" + std::to_string(rd());
    for (char& c : name)
        if (c == '/') c = '_'; // parameterised tests carry slashes in their names
    mDir = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(mDir);
}

void ZrTempDirTest::TearDown() {
    std::error_code ec;
    std::filesystem::remove_all(mDir, ec);
}

void* ZrRecordingAllocator::allocateEx(uint32_t size, uint32_t alignment, uint32_t tag, uint32_t userData) {
    ++mAllocations;
    mLastSize = size;
    mLastTag = tag;
    mLastAlignment = alignment;
    return mRefuse ? nullptr : ZrAllocator::getDefault()->allocateEx(size, alignment, tag, userData);
}

void ZrRecordingAllocator::free(void* p) {
    if (p) ++mFrees;
    ZrAllocator::getDefault()->free(p);
}

uint32_t ZrRecordingAllocator::getSize(void* p) { return ZrAllocator::getDefault()->getSize(p); }

ZrScopedAllocatorSlot::ZrScopedAllocatorSlot(uint32_t slot, ZrAllocator* allocator)
    : mSlot(slot), mSaved(gZrAllocatorTable[slot]) {
    gZrAllocatorTable[slot] = allocator;
}

ZrScopedAllocatorSlot::~ZrScopedAllocatorSlot() { gZrAllocatorTable[mSlot] = mSaved; }

void zrWriteTestFile(const std::filesystem::path& root, const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string host = path;
    for (char& c : host) {
        if (c == '\\') c = '/';
    }
    const std::filesystem::path p = root / host;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
