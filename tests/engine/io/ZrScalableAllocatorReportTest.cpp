// The scalable allocator's dumps: the dump log on the info channel, to a stream and to a
// time-stamped file, and the comma-separated table.

#include "engine/core/ZrCharset.h"
#include "engine/core/ZrScalableAllocator.h"
#include "engine/io/ZrFile.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using SA = ZrScalableAllocator;

struct Deleter {
    void operator()(ZrAllocator* a) const { delete a; }
};
using ScalablePtr = std::unique_ptr<SA, Deleter>;

std::string scalableAllocatorReportSjis(const std::string& utf8) {
    char out[512];
    const int32_t n = ZrCharset::convertUTF8ToSJIS(utf8.c_str(), int32_t(utf8.size()), out, sizeof(out));
    EXPECT_GT(n, 0);
    return std::string(out);
}

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
    char b[1024];
    va_list args;
    va_start(args, f);
    std::vsnprintf(b, sizeof(b), f, args);
    va_end(args);
    return b;
}

unsigned long long address(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)); }

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string join(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l;
    return all;
}

const std::string kHyphens = std::string(114, '-') + "\n";

// A 16 KB pool in 4 KB chunks with two managers, holding one block of 100 bytes: a chunk header,
// the block, the chunk's fresh rest and the global node after the chunk.
class ZrScalableAllocatorReport : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        mPool.reset(new SA);
        ASSERT_TRUE(mPool->initPool("Dump", ZrAllocator::TYPE_VIRTUAL, 16384, mAttr, SA::ALLOC_POOL_4KB, 2));
        mBlock = static_cast<char*>(mPool->allocateEx(100, 16, SA::DTI.getId(), 5));
        ASSERT_EQ(mBlock, mPool->getMemoryHead() + 96);
    }
    void TearDown() override {
        mPool->free(mBlock);
        mPool.reset();
        ZrTempDirTest::TearDown();
    }

    std::vector<std::string> expectedLog() const {
        const char* head = mPool->getMemoryHead();
        const char* row = "%s: 0x%08llx, %10d, 0x%08llx, %10d, %6d, %10d, 0x%08x, 0x%08x, %s\n";
        return {
            kHyphens,
            "ZrScalableAllocator Dump dumpLog (offset = align_offset)\n",
            " state:  block_adr, block_size,    mem_adr,   mem_size, offset,    call_no,  user_data,   user_tag, "
            "class_name(user_tag_name)\n",
            format(row, "system", address(head), 48, 0ull, 0, 0, 0, 0u, 0u, ""),
            format(row, "  used", address(head + 48), 176, address(head + 96), 100, 48, 0, 5u, SA::DTI.getId(),
                   "ZrScalableAllocator"),
            format(row, "pool_l", address(head + 224), 4096 - 224, 0ull, 0, 0, 0, 0u, 0u, ""),
            format(row, "pool_g", address(head + 4096), 12288, 0ull, 0, 0, 0, 0u, 0u, ""),
            kHyphens,
            // Free 16208, of which the largest piece is 12288: 24% fragmentation; 1% in use.
            scalableAllocatorReportSjis(format("Use %10d/Free %10d/Max Free %10d(断片化率:%2d%%)/Total %10d(使用率:%2d%%)\n", 176, 16208,
                        12288, 24, 16384, 1)),
        };
    }

    uint32_t mAttr = SA::ATTR_DEFAULT;
    ScalablePtr mPool;
    char* mBlock = nullptr;
};

class ZrScalableAllocatorReportStackWalk : public ZrScalableAllocatorReport {
protected:
    void SetUp() override {
        mAttr = SA::ATTR_DEFAULT | SA::ATTR_DEV_STACKWALK_8;
        ZrScalableAllocatorReport::SetUp();
    }
};

// Changes the working folder (the host's and the file layer's) while it lives. Back to the
// folder it found, or to the temporary folder when that one is gone.
class cScopedCurrentPath {
public:
    explicit cScopedCurrentPath(const std::filesystem::path& to) {
        std::error_code error;
        mSaved = std::filesystem::current_path(error);
        EXPECT_TRUE(ZrFile::setCurrentDirectory(to.string().c_str()));
    }
    ~cScopedCurrentPath() {
        std::error_code error;
        const std::filesystem::path back =
            !mSaved.empty() && std::filesystem::exists(mSaved, error) ? mSaved : std::filesystem::temp_directory_path();
        EXPECT_TRUE(ZrFile::setCurrentDirectory(back.string().c_str()));
    }

private:
    std::filesystem::path mSaved;
};

} // namespace

TEST_F(ZrScalableAllocatorReport, DumpLogListsEveryNodeInWalkOrder) {
    ZrLogCapture log;
    mPool->dumpLog();
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), expectedLog());
}

TEST_F(ZrScalableAllocatorReport, DumpLogToAStream) {
    ZrLogCapture log;
    ZrMemoryStream out;
    ASSERT_TRUE(mPool->dumpLogTo(&out));
    EXPECT_EQ(std::string(out.getBuffer(), out.tell()), join(expectedLog()));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), expectedLog()) << "echoed";

    // A stream that cannot be written gets nothing.
    log.clear();
    char memory[16];
    ZrMemoryStream readOnly(memory, sizeof(memory), ZrMemoryStream::MODE_READ);
    EXPECT_FALSE(mPool->dumpLogTo(&readOnly));
    EXPECT_TRUE(log.all().empty());

    // A stream too small for the log: the dump is not reported as written.
    char small[64];
    ZrMemoryStream full(small, sizeof(small), ZrMemoryStream::MODE_WRITE);
    EXPECT_FALSE(mPool->dumpLogTo(&full));
}

TEST_F(ZrScalableAllocatorReport, DumpLogToATimeStampedFile) {
    ZrLogCapture log;
    {
        cScopedCurrentPath here(mDir);
        ASSERT_TRUE(mPool->dumpLogTo(nullptr));
    }
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(mDir)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_EQ(name.rfind("DumpAllocator_20", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".txt");
    EXPECT_EQ(readFile(files[0]), join(expectedLog()));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), std::vector<std::string>{"output " + name + "\n"}) << "no echo";
}

TEST_F(ZrScalableAllocatorReport, CheckFailureDumpsTheLog) {
    ZrLogCapture log;
    char* fresh = mPool->getMemoryHead() + 224;
    ZrAllocator::poke16(fresh, 0);
    EXPECT_FALSE(mPool->checkMemory(true));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 3u);
    // The log stops before the broken node.
    std::vector<std::string> expected = expectedLog();
    expected.erase(expected.begin() + 5, expected.begin() + 7);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), expected);
    ZrAllocator::poke16(fresh, SA::NODE_MAGIC);

    log.clear();
    EXPECT_TRUE(mPool->checkMemory(true)) << "the magic is back";
    EXPECT_TRUE(log.all().empty());
}

TEST_F(ZrScalableAllocatorReport, CsvTable) {
    ZrLogCapture log;
    void* untagged = mPool->allocateEx(20, 16, 0, 0);
    const std::string path = (mDir / "table.csv").string();
    ASSERT_TRUE(mPool->dumpCsv(path.c_str()));
    const std::string header = scalableAllocatorReportSjis("使用メモリ,確保メモリ,クラス名\n");
    const std::vector<std::string> rows = {header, "176,176,100,ZrScalableAllocator,-,-,-,-\n",
                                           "96,96,20,memAlloc,-,-,-,-\n"};
    EXPECT_EQ(readFile(path), join(rows));

    // Info: the start line, one progress line per node walked (rows echoed as they go), the end line.
    std::vector<std::string> info = log.lines(ZrLog::CHANNEL_INFO);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.front(),
              scalableAllocatorReportSjis("アロケータのCSVダンプを開始します。ダンプの出力には操作はできません。完了までしばらくお待ちください\n"));
    EXPECT_EQ(info.back(), scalableAllocatorReportSjis("アロケータのCSVダンプが完了しました\n"));
    // Chunk 1 (header, block, rest), chunk 2 (header, block, rest), the global node.
    const std::vector<std::string> middle(info.begin() + 1, info.end() - 1);
    EXPECT_EQ(middle, (std::vector<std::string>{header, scalableAllocatorReportSjis("　解析中...[0]\n"), scalableAllocatorReportSjis("　解析中...[1]\n"), rows[1],
                                                scalableAllocatorReportSjis("　解析中...[2]\n"), scalableAllocatorReportSjis("　解析中...[3]\n"),
                                                scalableAllocatorReportSjis("　解析中...[4]\n"), rows[2], scalableAllocatorReportSjis("　解析中...[5]\n"),
                                                scalableAllocatorReportSjis("　解析中...[6]\n")}));
    mPool->free(untagged);
}

TEST_F(ZrScalableAllocatorReport, CsvRefusals) {
    ZrLogCapture log;
    const std::string path = (mDir / "table.csv").string();
    {
        // The temporary heap is never dumped.
        ZrScopedAllocatorSlot slot(ZrAllocator::CATEGORY_TEMPORARY, mPool.get());
        EXPECT_FALSE(mPool->dumpCsv(path.c_str()));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(log.lines(ZrLog::CHANNEL_INFO).empty());
    EXPECT_FALSE(mPool->dumpCsv((mDir / "missing" / "table.csv").string().c_str()));
    EXPECT_TRUE(log.lines(ZrLog::CHANNEL_INFO).empty());
}

TEST_F(ZrScalableAllocatorReportStackWalk, CsvTableWithCallStackColumns) {
    ZrLogCapture log;
    const std::string path = (mDir / "table.csv").string();
    ASSERT_TRUE(mPool->dumpCsv(path.c_str()));
    EXPECT_EQ(readFile(path), scalableAllocatorReportSjis("使用メモリ,実メモリ,確保メモリ,クラス名,関数名,ファイル,行,コールスタック情報\n") +
                                  "176,144,100,ZrScalableAllocator,-,-,-,-\n");
}
