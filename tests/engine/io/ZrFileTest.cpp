#include "engine/io/ZrFile.h"

#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ZrFileTest : public ZrTempDirTest {
protected:
    void TearDown() override {
        ZrFile::setSectorSizeQuery(nullptr);
        ZrTempDirTest::TearDown();
    }
    /// The engine's form of a path below the test folder ("a\\b").
    std::string path(const std::string& relative = "") const {
        std::string p = ZrFile::fromHostPath(mDir.c_str());
        return relative.empty() ? p : p + "\\" + relative;
    }
    void writeHost(const std::string& relative, const std::string& bytes) const {
        fs::create_directories((mDir / relative).parent_path());
        std::ofstream(mDir / relative, std::ios::binary) << bytes;
    }
    std::string readHost(const std::string& relative) const {
        std::ifstream in(mDir / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string pattern(size_t n) {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
        return s;
    }
};

} // namespace

// --- path check ---------------------------------------------------------------------

TEST(ZrFilePath, CheckPathRejectsDoubledSeparatorsAfterANetworkPrefix) {
    struct Case {
        const char* path;
        bool accepted;
    };
    const Case cases[] = {
        {"data\\stage\\a.arc", true},
        {"\\\\server\\share\\a", true},  // a leading pair alone names a network path
        {"data\\\\a", false},
        {"data//a", false},
        {"data\\/a", false},
        {"data/\\a", false},
        {"\\\\\\server", true},           // the prefix is one pair; the third stands alone
        {"\\\\\\\\server", false},
        {"\\\\server\\\\a", false},
        {"\x83\x5c\\a", true},            // the second byte of a double-byte character is no separator
        {"\x83\x5c\\\\a", false},
        {"", false},
    };
    for (const Case& c : cases) {
        ZrLogCapture log;
        char buffer[ZrFile::CHECK_BUFFER_SIZE];
        const char* result = ZrFile::checkPath(buffer, c.path);
        EXPECT_EQ(result, buffer);
        if (c.accepted) {
            EXPECT_STREQ(result, c.path);
            EXPECT_TRUE(log.all().empty()) << c.path;
        } else {
            EXPECT_STREQ(result, "") << c.path;
            if (c.path[0]) {
                EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
                          std::vector<std::string>{std::string("duplicated backslash: \n\t") + c.path + "\n"});
            }
        }
    }
}

TEST(ZrFilePath, PathLongerThan260CharactersFailsInsteadOfBeingCut) {
    char buffer[ZrFile::CHECK_BUFFER_SIZE];
    const std::string longest = "\\" + std::string(259, 'a');
    EXPECT_EQ(std::string(ZrFile::checkPath(buffer, longest.c_str())), longest);

    ZrLogCapture log;
    const std::string tooLong = longest + "b";
    EXPECT_STREQ(ZrFile::checkPath(buffer, tooLong.c_str()), "");
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"too long path: \n\t" + tooLong + "\n"});
    log.clear();
    ZrFile file;
    EXPECT_FALSE(file.open(tooLong.c_str(), ZrFile::MODE_READ));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "too long path"));
}

// --- normalizePath ---------------------------------------------------------------------

TEST_F(ZrFileTest, NormalizePathResolvesDotsAgainstTheKeptCurrentFolder) {
    ASSERT_TRUE(ZrFile::setCurrentDirectory(path().c_str()));
    EXPECT_EQ(std::string(ZrFile::getCurrentDirectory()), path());
    const std::string cur = path();

    ZrPath p;
    normalizePath(&p, "a\\b\\..\\c.d.e");
    EXPECT_EQ(std::string(p.mFullPath), cur + "\\a\\c.d.e");
    EXPECT_EQ(std::string(p.mFolder), cur + "\\a");
    EXPECT_STREQ(p.mFileName, "c.d.e");
    EXPECT_STREQ(p.mBaseName, "c");
    EXPECT_STREQ(p.mExtension, "d.e");
    EXPECT_STREQ(p.mDrive, "");

    // Written with forward slashes the two dots are not recognised.
    normalizePath(&p, "a/b/../c.d.e");
    EXPECT_EQ(std::string(p.mFolder), cur + "\\a\\b\\..");
    EXPECT_STREQ(p.mBaseName, "c");
}

TEST(ZrFilePath, NormalizePathOfAbsolutePaths) {
    struct Case {
        const char* in;
        const char* full;
        const char* folder;
        const char* drive;
        const char* base;
        const char* ext;
    };
    const Case cases[] = {
        {"C:\\x\\a\\b\\..\\c.d.e", "C:\\x\\a\\c.d.e", "C:\\x\\a", "C", "c", "d.e"},
        {"C:/x//y/z", "C:\\x\\y\\z", "C:\\x\\y", "C", "z", ""},
        {"\\\\server\\share\\f.txt", "\\\\server\\share\\f.txt", "\\\\server\\share", "\\\\", "f", "txt"},
        {"\\data\\..\\..\\top.bin", "\\top.bin", "", "", "top", "bin"},  // never above the root
        {"/var/x.y", "\\var\\x.y", "\\var", "", "x", "y"},
        {"\\d\\\x83\x5c\\f", "\\d\\\x83\x5c\\f", "\\d\\\x83\x5c", "", "f", ""},
        {"\\d\\.hidden", "\\d\\.hidden", "\\d", "", "", "hidden"},
    };
    for (const Case& c : cases) {
        ZrPath p;
        normalizePath(&p, c.in);
        EXPECT_STREQ(p.mFullPath, c.full) << c.in;
        EXPECT_STREQ(p.mFolder, c.folder) << c.in;
        EXPECT_STREQ(p.mDrive, c.drive) << c.in;
        EXPECT_STREQ(p.mBaseName, c.base) << c.in;
        EXPECT_STREQ(p.mExtension, c.ext) << c.in;
    }

    // A null path leaves the record alone; an over-long result fails and leaves it empty.
    ZrPath p;
    std::strcpy(p.mFullPath, "kept");
    EXPECT_EQ(normalizePath(&p, nullptr), &p);
    EXPECT_STREQ(p.mFullPath, "kept");
    ZrLogCapture log;
    const std::string tooLong = "\\" + std::string(300, 'x');
    normalizePath(&p, tooLong.c_str());
    EXPECT_STREQ(p.mFullPath, "");
    EXPECT_STREQ(p.mFileName, "");
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "too long path"));
}

TEST(ZrFileRecords, TypeRecordNames) {
    EXPECT_STREQ(ZrFile::DTI.getName(), "ZrFile");
    EXPECT_STREQ(ZrFile::FileInfo::DTI.getName(), "ZrFile::FileInfo");
    ZrObject* o = ZrFile::DTI.newInstance();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(static_cast<ZrFile*>(o)->getMode(), ZrFile::MODE_NONE);
    delete o;
}

// --- open, read, write ----------------------------------------------------------------------

TEST_F(ZrFileTest, WriteModesCreateTruncateOrKeep) {
    const std::string f = path("f.bin");
    {
        ZrFile file(f.c_str(), ZrFile::MODE_WRITE);
        ASSERT_EQ(file.getMode(), ZrFile::MODE_WRITE);
        EXPECT_TRUE(file.isWritable());
        EXPECT_FALSE(file.isReadable());
        EXPECT_EQ(std::string(file.getPath()), f);
        EXPECT_EQ(file.write("hello world", 11), 11u);
        EXPECT_EQ(file.tell(), 11u);
    }
    {
        ZrFile file(f.c_str(), ZrFile::MODE_WRITE_OPEN); // not truncated
        EXPECT_EQ(file.getSize(), 11u);
        EXPECT_EQ(file.write("J", 1), 1u);
    }
    EXPECT_EQ(readHost("f.bin"), "Jello world");
    {
        ZrFile file(f.c_str(), ZrFile::MODE_READWRITE_OPEN);
        EXPECT_EQ(file.seek(6, ZrFile::ORIGIN_BEGIN), 6u);
        char buf[5];
        EXPECT_EQ(file.read(buf, 5), 5u);
        EXPECT_EQ(std::string(buf, 5), "world");
        EXPECT_EQ(file.seek(static_cast<uint32_t>(-5), ZrFile::ORIGIN_END), 6u);
        EXPECT_EQ(file.seek(static_cast<uint32_t>(-1), ZrFile::ORIGIN_CURRENT), 5u);
        file.setLength(5);
        EXPECT_EQ(file.tell(), 5u); // the position stays
        EXPECT_EQ(file.getSize(), 5u);
        EXPECT_EQ(file.seek(0, 9), 0u);
    }
    {
        ZrFile file(f.c_str(), ZrFile::MODE_READWRITE); // created anew
        EXPECT_EQ(file.getSize(), 0u);
    }
    EXPECT_EQ(readHost("f.bin"), "");
}

TEST_F(ZrFileTest, FailedOpensAreReported) {
    ZrLogCapture log;
    ZrFile file;
    const std::string missing = path("missing.bin");
    EXPECT_FALSE(file.open(missing.c_str(), ZrFile::MODE_READ));
    EXPECT_EQ(file.getMode(), ZrFile::MODE_NONE);
    // One line: the path as the host sees it, the purpose and the system's reason.
    const std::string hostMissing = (mDir / "missing.bin").string();
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"ZrFile: can't open \"" + hostMissing +
                                       "\" for reading: No such file or directory\n"});

    // The caller that reports for itself gets the reason and no line.
    log.clear();
    int error = 0;
    EXPECT_FALSE(file.tryOpen(missing.c_str(), ZrFile::MODE_READ, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(log.all().empty());

    // Paths of the Japanese variant fail silently.
    log.clear();
    EXPECT_FALSE(file.open(path("sound_jpn\\v.bin").c_str(), ZrFile::MODE_READ));
    EXPECT_TRUE(log.all().empty());

    log.clear();
    writeHost("x.bin", "x");
    EXPECT_FALSE(file.open(path("x.bin").c_str(), 30));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"ZrFile: can't open \"" + (mDir / "x.bin").string() +
                                       "\" in mode 30: Invalid argument\n"});

    // A doubled separator fails the open.
    log.clear();
    EXPECT_FALSE(file.open((path() + "\\\\x.bin").c_str(), ZrFile::MODE_READ));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "duplicated backslash"));

    // Reopening closes what the object held.
    ASSERT_TRUE(file.open(path("x.bin").c_str(), ZrFile::MODE_READ));
    EXPECT_FALSE(file.open(missing.c_str(), ZrFile::MODE_READ));
    EXPECT_STREQ(file.getPath(), "");
}

// Writers share with nobody, readers with readers; a refused writer truncates nothing.
TEST_F(ZrFileTest, SharingFollowsTheOpenMode) {
    writeHost("s.bin", "content");
    const std::string f = path("s.bin");
    ZrLogCapture log;
    ZrFile reader1(f.c_str(), ZrFile::MODE_READ);
    ZrFile reader2(f.c_str(), ZrFile::MODE_READ);
    EXPECT_TRUE(reader1.isReadable());
    EXPECT_TRUE(reader2.isReadable());
    ZrFile writer(f.c_str(), ZrFile::MODE_WRITE);
    EXPECT_EQ(writer.getMode(), ZrFile::MODE_NONE);
    EXPECT_EQ(readHost("s.bin"), "content");
    reader1.close();
    reader2.close();
    ASSERT_TRUE(writer.open(f.c_str(), ZrFile::MODE_WRITE_OPEN));
    ZrFile reader3(f.c_str(), ZrFile::MODE_READ);
    EXPECT_EQ(reader3.getMode(), ZrFile::MODE_NONE);
}

// --- sector-aligned reading ----------------------------------------------------------------

TEST_F(ZrFileTest, AsyncModeReadsThroughWholeSectors) {
    const std::string data = pattern(3 * 2048 + 100);
    writeHost("big.bin", data);
    ZrFile file(path("big.bin").c_str(), ZrFile::MODE_READ_ASYNC);
    ASSERT_EQ(file.getMode(), ZrFile::MODE_READ_ASYNC);
    EXPECT_TRUE(file.isAsync());
    EXPECT_EQ(file.getSize(), data.size());

    // 10 bytes across a sector boundary: two sectors through the buffer.
    char small[10];
    EXPECT_EQ(file.seek(2040, ZrFile::ORIGIN_BEGIN), 2040u);
    EXPECT_EQ(file.read(small, 10), 10u);
    EXPECT_EQ(std::string(small, 10), data.substr(2040, 10));
    EXPECT_EQ(file.getRequest().mOffset, 2048u);
    EXPECT_EQ(file.tell(), 2050u);

    // Head, aligned middle and tail, into aligned and unaligned memory.
    for (uint32_t shift : {0u, 1u}) {
        std::vector<char> buf(5000 + shift);
        file.seek(100, ZrFile::ORIGIN_BEGIN);
        EXPECT_EQ(file.read(buf.data() + shift, 5000), 5000u);
        EXPECT_EQ(std::string(buf.data() + shift, 5000), data.substr(100, 5000)) << shift;
    }
    // Reads stop at the size; at the size they return 0.
    std::vector<char> rest(4096);
    file.seek(6000, ZrFile::ORIGIN_BEGIN);
    EXPECT_EQ(file.read(rest.data(), 4096), data.size() - 6000);
    EXPECT_EQ(std::string(rest.data(), data.size() - 6000), data.substr(6000));
    EXPECT_EQ(file.read(rest.data(), 1), 0u);

    // Seeking is arithmetic on the kept position.
    EXPECT_EQ(file.seek(100000, ZrFile::ORIGIN_END), 0u);
    EXPECT_EQ(file.seek(10, ZrFile::ORIGIN_END), data.size() - 10);
    EXPECT_EQ(file.seek(100000, ZrFile::ORIGIN_CURRENT), data.size());
    EXPECT_EQ(file.seek(5, 7), 0u);
}

TEST_F(ZrFileTest, BackgroundReadCompletesOnWait) {
    const std::string data = pattern(8 * 2048);
    writeHost("bg.bin", data);
    ZrFile file(path("bg.bin").c_str(), ZrFile::MODE_READ_ASYNC);
    ASSERT_TRUE(file.isAsync());
    std::vector<char> buf(data.size());
    file.seek(1000, ZrFile::ORIGIN_BEGIN);
    EXPECT_EQ(file.readAsync(buf.data(), 14000), 14000u);
    EXPECT_EQ(file.tell(), 15000u); // the position moves at once
    file.wait();
    EXPECT_FALSE(file.isBusy());
    EXPECT_EQ(std::string(buf.data(), 14000), data.substr(1000, 14000));

    // A pending read is finished before the next read starts, and before a close.
    std::vector<char> again(6 * 2048);
    file.seek(2048, ZrFile::ORIGIN_BEGIN);
    EXPECT_EQ(file.readAsync(again.data(), 6 * 2048), 6u * 2048);
    file.close();
    EXPECT_EQ(std::string(again.data(), again.size()), data.substr(2048, 6 * 2048));
}

TEST_F(ZrFileTest, LargeSectorsFallBackToPlainReading) {
    writeHost("v.bin", "volume");
    ZrFile::setSectorSizeQuery([](const char*, uint32_t* bytes, int*) {
        *bytes = 4096;
        return true;
    });
    ZrFile file(path("v.bin").c_str(), ZrFile::MODE_READ_ASYNC);
    EXPECT_EQ(file.getMode(), ZrFile::MODE_READ);

    // A failed query is reported and keeps the mode.
    ZrFile::setSectorSizeQuery([](const char*, uint32_t*, int* error) {
        *error = 0x15;
        return false;
    });
    ZrLogCapture log;
    ASSERT_TRUE(file.open(path("v.bin").c_str(), ZrFile::MODE_READ_ASYNC));
    EXPECT_EQ(file.getMode(), ZrFile::MODE_READ_ASYNC);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"ZrFile: can't find the sector size for \"" + mDir.string() +
                                       "\": " + ZrFile::getErrorText(0x15) + "\n"});
}

// --- host mapping -------------------------------------------------------------------------

TEST_F(ZrFileTest, MissingNamesFallBackToAnyCase) {
    writeHost("Data/Stage/File.TXT", "abc");
    ZrFile file(path("data\\STAGE\\file.txt").c_str(), ZrFile::MODE_READ);
    ASSERT_TRUE(file.isReadable());
    char buf[3];
    EXPECT_EQ(file.read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_TRUE(ZrFile::exists(path("DATA\\stage").c_str()));

    // A new file lands in the existing folder whatever the case of its path.
    { ZrFile out(path("DATA\\stage\\new.bin").c_str(), ZrFile::MODE_WRITE); }
    EXPECT_TRUE(fs::exists(mDir / "Data/Stage/new.bin"));
    // An exact name wins over one that differs in case.
    writeHost("Data/Stage/file.txt", "exact");
    ASSERT_TRUE(file.open(path("Data\\Stage\\file.txt").c_str(), ZrFile::MODE_READ));
    EXPECT_EQ(file.getSize(), 5u);
}

TEST_F(ZrFileTest, ShiftJisNamesBecomeUtf8OnTheHost) {
    const std::string sjis = "\x83\x5c\x83\x74\x83\x67"; // "ソフト": the first trail byte is '\'
    const std::string name = sjis + ".txt";
    {
        ZrFile out(path(name).c_str(), ZrFile::MODE_WRITE);
        ASSERT_TRUE(out.isWritable());
        EXPECT_EQ(out.write("x", 1), 1u);
    }
    EXPECT_TRUE(fs::exists(mDir / "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.txt"));
    ZrFile::FileInfo info;
    ASSERT_TRUE(info.find(path(sjis + "*").c_str()));
    EXPECT_EQ(std::string(info.mName.getText()), name);
    EXPECT_STREQ(info.getType(), "txt");
}

// --- file-system operations ------------------------------------------------------------------

TEST_F(ZrFileTest, FolderOperations) {
    ZrLogCapture log;
    const std::string a = path("a");
    EXPECT_TRUE(ZrFile::createDirectory(a.c_str()));
    EXPECT_FALSE(ZrFile::createDirectory(a.c_str())); // exists: false, and nothing printed
    EXPECT_TRUE(log.all().empty());

    EXPECT_FALSE(ZrFile::createDirectory(path("x\\y").c_str())); // the parent is missing
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"ZrFile: can't create the folder \"" + (mDir / "x/y").string() +
                                       "\": No such file or directory\n"});

    log.clear();
    EXPECT_TRUE(ZrFile::createDirectories(path("p\\q\\r\\file.bin").c_str()));
    EXPECT_TRUE(fs::is_directory(mDir / "p/q/r"));
    EXPECT_TRUE(ZrFile::createDirectories(path("p\\q\\r\\file.bin").c_str()));

    // A file in the way: the folder cannot exist, and the result says so, in one line
    // for the level that stopped the walk rather than one for every level below it.
    writeHost("blocker", "");
    EXPECT_TRUE(log.all().empty());
    EXPECT_FALSE(ZrFile::createDirectories(path("blocker\\sub\\deeper\\f.bin").c_str()));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"ZrFile: can't create the folder \"" + (mDir / "blocker/sub").string() +
                                       "\": Not a directory\n"});
    log.clear();

    writeHost("p/q/r/f1.bin", "1");
    writeHost("p/q/f2.txt", "2");
    EXPECT_TRUE(ZrFile::removeTree(path("p").c_str()));
    EXPECT_FALSE(fs::exists(mDir / "p"));
    EXPECT_TRUE(ZrFile::removeTree(path("p").c_str())); // nothing there

    EXPECT_FALSE(ZrFile::removeDirectory(path("none").c_str()));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "ZrFile: can't remove the folder \"" + (mDir / "none").string() +
                                                       "\": No such file or directory\n"));
    EXPECT_FALSE(ZrFile::remove(path("none").c_str()));
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "ZrFile: can't remove \"" + (mDir / "none").string() +
                                                       "\": No such file or directory\n"));
}

// Entries whose names begin with '.' are skipped, so such a folder stays, and says so.
TEST_F(ZrFileTest, RemoveTreeLeavesDotEntriesAndReportsIt) {
    writeHost("t/.keep", "k");
    writeHost("t/plain.bin", "p");
    ZrLogCapture log;
    EXPECT_FALSE(ZrFile::removeTree(path("t").c_str()));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"ZrFile: can't remove the folder \"" + (mDir / "t").string() +
                                       "\": Directory not empty\n"});
    EXPECT_TRUE(fs::exists(mDir / "t/.keep"));
    EXPECT_FALSE(fs::exists(mDir / "t/plain.bin"));
}

TEST_F(ZrFileTest, CopyOverwritesMoveRefusesAnExistingDestination) {
    writeHost("src.bin", "source");
    writeHost("dst.bin", "old destination");
    EXPECT_TRUE(ZrFile::copy(path("src.bin").c_str(), path("dst.bin").c_str()));
    EXPECT_EQ(readHost("dst.bin"), "source");
    EXPECT_FALSE(ZrFile::copy(path("src.bin").c_str(), path("SRC.bin").c_str())); // the same file
    EXPECT_EQ(readHost("src.bin"), "source");

    ZrLogCapture log;
    EXPECT_FALSE(ZrFile::move(path("src.bin").c_str(), path("dst.bin").c_str()));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"ZrFile: can't move \"" + (mDir / "src.bin").string() + "\" to \"" +
                                       (mDir / "dst.bin").string() + "\": File exists\n"});
    EXPECT_TRUE(ZrFile::move(path("src.bin").c_str(), path("moved.bin").c_str()));
    EXPECT_FALSE(ZrFile::exists(path("src.bin").c_str()));
    EXPECT_EQ(readHost("moved.bin"), "source");
}

TEST_F(ZrFileTest, FileInfoListsMatchingEntries) {
    writeHost("l/a.b.c", "12345");
    writeHost("l/B.TXT", "1");
    writeHost("l/noext", "");
    fs::create_directories(mDir / "l/sub.dir");
    ZrFile::FileInfo info;
    EXPECT_FALSE(info.find(nullptr)); // no search open

    std::map<std::string, std::pair<uint32_t, std::string>> seen;
    for (bool found = info.find(path("l\\*").c_str()); found; found = info.find(nullptr))
        seen[info.mName.getText()] = {info.mAttr, info.getType()};
    EXPECT_EQ(seen.size(), 6u); // with "." and ".."
    EXPECT_EQ(seen["a.b.c"], std::make_pair(uint32_t(ZrFile::FileInfo::ATTR_NORMAL), std::string("b.c")));
    EXPECT_EQ(seen["noext"].second, "");
    EXPECT_EQ(seen["sub.dir"], std::make_pair(uint32_t(ZrFile::FileInfo::ATTR_FOLDER), std::string("Folder")));

    std::set<std::string> txt;
    for (bool found = info.find(path("l\\*.txt").c_str()); found; found = info.find(nullptr))
        txt.insert(info.mName.getText());
    EXPECT_EQ(txt, std::set<std::string>{"B.TXT"});

    ASSERT_TRUE(info.find(path("l\\a.?.c").c_str()));
    EXPECT_EQ(info.mSize, 5u);
    EXPECT_NEAR(static_cast<double>(info.mLastWrite), static_cast<double>(std::time(nullptr)), 600.0);
    EXPECT_FALSE(info.find(nullptr));
    EXPECT_FALSE(info.find(path("missing\\*").c_str()));
}

// --- content packages ----------------------------------------------------------------------

namespace {
std::map<std::string, std::string> sPackage;
std::map<int32_t, std::pair<std::string, uint32_t>> sOpen;
int32_t sWaits = 0;
int32_t sNextHandle = 0;

ZrFilePackageHooks packageHooks() {
    ZrFilePackageHooks h{};
    h.mIsPackagePath = [](const char* p) { return std::strncmp(p, "dlc\\", 4) == 0; };
    h.mOpen = [](const char* p) -> int32_t {
        if (!sPackage.count(p)) return -1;
        sOpen[sNextHandle] = {p, 0};
        return sNextHandle++;
    };
    h.mSize = [](int32_t h) { return static_cast<uint32_t>(sPackage[sOpen[h].first].size()); };
    h.mRead = [](int32_t h, void* dst, uint32_t n) {
        auto& [name, pos] = sOpen[h];
        const std::string& data = sPackage[name];
        n = std::min<uint32_t>(n, static_cast<uint32_t>(data.size()) - pos);
        std::memcpy(dst, data.data() + pos, n);
        pos += n;
        return n;
    };
    h.mSeek = [](int32_t h, uint32_t offset, uint32_t origin) {
        auto& [name, pos] = sOpen[h];
        if (origin == 1) pos = offset;
        return pos;
    };
    h.mClose = [](int32_t h) { sOpen.erase(h); };
    h.mReadBackground = [](int32_t h, void* dst, uint32_t n) { return packageHooks().mRead(h, dst, n); };
    h.mWait = [](int32_t) { ++sWaits; };
    return h;
}

class ZrFilePackage : public ::testing::Test {
protected:
    void SetUp() override {
        sPackage = {{"dlc\\pack.bin", "package entry bytes"}};
        sOpen.clear();
        sWaits = 0;
        zrSetFilePackageHooks(packageHooks());
    }
    void TearDown() override { zrSetFilePackageHooks(ZrFilePackageHooks{}); }
};
} // namespace

TEST_F(ZrFilePackage, EntriesAreServedReadOnlyThroughTheHooks) {
    ZrFile::setSectorSizeQuery([](const char*, uint32_t* bytes, int*) {
        *bytes = 512;
        return true;
    });
    ZrFile file("dlc\\pack.bin", ZrFile::MODE_READ_ASYNC);
    ZrFile::setSectorSizeQuery(nullptr);
    ASSERT_TRUE(file.isPackageEntry());
    EXPECT_EQ(file.getSize(), 19u);
    char buf[32] = {};
    EXPECT_EQ(file.read(buf, 7), 7u);
    EXPECT_EQ(std::string(buf, 7), "package");
    EXPECT_EQ(file.readAsync(buf, 100), 12u); // cut to what is left
    EXPECT_EQ(sWaits, 1);
    EXPECT_EQ(std::string(buf, 12), " entry bytes");
    EXPECT_EQ(file.read(buf, 1), 0u);
    EXPECT_EQ(file.seek(8, ZrFile::ORIGIN_BEGIN), 8u);
    EXPECT_EQ(file.tell(), 8u);
    EXPECT_EQ(file.read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "entry");

    ZrLogCapture log;
    EXPECT_EQ(file.write("x", 1), 0u);
    file.setLength(1);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              (std::vector<std::string>{"ZrFile: \"dlc\\pack.bin\" is DLC.\n",
                                        "ZrFile: can't set length for file \"dlc\\pack.bin\".\n"}));
    file.close();
    EXPECT_TRUE(sOpen.empty());

    // Writing modes are refused silently; plain reading works too.
    log.clear();
    EXPECT_FALSE(file.open("dlc\\pack.bin", ZrFile::MODE_WRITE));
    EXPECT_TRUE(log.all().empty());
    ASSERT_TRUE(file.open("dlc\\pack.bin", ZrFile::MODE_READ));
    EXPECT_EQ(file.read(buf, 32), 19u);
    EXPECT_FALSE(file.open("dlc\\missing.bin", ZrFile::MODE_READ));
}
