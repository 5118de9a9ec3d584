#include "engine/core/ZrLog.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int32_t sink(const char*, uint32_t) { return 7; }

} // namespace

TEST(ZrLog, PrintsReachTheirChannels) {
    ZrLogCapture log;
    ZrLog::print("error %d\n", 1);
    ZrLog::printInfo("info %s\n", "x");
    ASSERT_EQ(log.all().size(), 2u);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"error 1\n"});
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_INFO), std::vector<std::string>{"info x\n"});
}

TEST(ZrLog, NullCallbackRestoresTheDefaultWithUserWordZero) {
    for (uint32_t channel = 0; channel < ZrLog::CHANNEL_NUM; ++channel) {
        ZrLog::Callback saved = ZrLog::getCallback(channel);
        uint32_t savedUser = ZrLog::getUserWord(channel);

        ZrLog::setCallback(channel, sink, 99);
        EXPECT_EQ(ZrLog::getCallback(channel), sink);
        EXPECT_EQ(ZrLog::getUserWord(channel), 99u);

        ZrLog::setCallback(channel, nullptr, 55);
        EXPECT_EQ(ZrLog::getCallback(channel), ZrLog::getDefaultCallback(channel)) << "channel " << channel;
        EXPECT_EQ(ZrLog::getUserWord(channel), 0u);

        ZrLog::setCallback(channel, saved, savedUser);
    }
    // Channels 1 and 3 share the red routine; the others each have their own.
    EXPECT_EQ(ZrLog::getDefaultCallback(1), ZrLog::getDefaultCallback(3));
    EXPECT_NE(ZrLog::getDefaultCallback(0), ZrLog::getDefaultCallback(4));
    EXPECT_EQ(ZrLog::getDefaultCallback(ZrLog::CHANNEL_NUM), nullptr);
}

TEST(ZrLog, PrintReturnsTheCallbacksResult) {
    ZrLog::Callback saved = ZrLog::getCallback(ZrLog::CHANNEL_ERROR);
    uint32_t savedUser = ZrLog::getUserWord(ZrLog::CHANNEL_ERROR);
    ZrLog::setErrorCallback(sink, 1);
    EXPECT_EQ(ZrLog::print("x"), 7);
    ZrLog::setCallback(ZrLog::CHANNEL_ERROR, saved, savedUser);
}

TEST(ZrLog, LongTextIsCutTo1023Characters) {
    ZrLogCapture log;
    const std::string text(2000, 'a');
    ZrLog::print("%s", text.c_str());
    ASSERT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR)[0], text.substr(0, 1023));
}

TEST(ZrLogDeathTest, FatalPrintsOnChannel3AndExitsWithOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ZrLog::setFatalCallback(
                [](const char* text, uint32_t) -> int32_t {
                    std::fprintf(stderr, "[fatal]%s", text);
                    return 0;
                },
                0);
            ZrLog::fatal("ERR02 : %s\n", "broken");
        },
        ::testing::ExitedWithCode(1), "\\[fatal\\]ERR02 : broken");
}

// ---------------------------------------------------------------------------

class ZrLogOutputTest : public ZrTempDirTest {
protected:
    ZrLogOpenInfo info() const {
        ZrLogOpenInfo i;
        i.exePath = "/opt/game/bin/game.release.exe";
        i.currentDir = mDir.string();
        i.userName = "tester";
        i.args = {"/opt/game/bin/game.release.exe"};
        i.localTime.tm_year = 2026 - 1900;
        i.localTime.tm_mon = 0; // January
        i.localTime.tm_mday = 5;
        i.localTime.tm_hour = 7;
        i.localTime.tm_min = 8;
        i.localTime.tm_sec = 9;
        return i;
    }
    std::filesystem::path expectedFile() const { return mDir / "Logs" / "game_release_exe" / "log_20260105_070809.txt"; }
};

TEST_F(ZrLogOutputTest, FileIsWrittenWithoutDebuggerOrWithTheLogSwitch) {
    struct Case {
        bool debugger;
        std::vector<std::string> extra;
        bool opens;
    };
    const Case cases[] = {
        {false, {}, true},          {false, {"--log"}, true}, {true, {}, false},
        {true, {"--LOG"}, true},    {true, {"/Log"}, true},   {true, {"-log"}, false},
        {true, {"--logfile"}, false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(mDir / "Logs");
        ZrLogOpenInfo i = info();
        i.debuggerAttached = c.debugger;
        i.args.insert(i.args.end(), c.extra.begin(), c.extra.end());
        ZrLogOutput out;
        const std::string which = std::string(c.debugger ? "debugger" : "none") + (c.extra.empty() ? "" : " " + c.extra[0]);
        EXPECT_EQ(out.open(i), c.opens) << which;
        EXPECT_EQ(out.isOpen(), c.opens) << which;
        EXPECT_EQ(std::filesystem::exists(expectedFile()), c.opens) << which;
    }
}

TEST_F(ZrLogOutputTest, FileNameFolderAndHeader) {
    EXPECT_EQ(ZrLogOutput::makeTag("/x/game.release.exe"), "game_release_exe");
    EXPECT_EQ(ZrLogOutput::makeTag("C:\\x\\a.b"), "a_b");
    EXPECT_EQ(ZrLogOutput::makeTag("plain"), "plain");

    ZrLogOutput out;
    ASSERT_TRUE(out.open(info()));
    EXPECT_EQ(std::filesystem::path(out.getPath()), expectedFile());
    out.write("first line\n", 0);
    out.write("second line\n", 3);
    out.closeFile();
    out.write("after close\n", 0); // standard output only
    EXPECT_EQ(readFile(expectedFile()), "System information:\n"
                                        "   User name: tester\n"
                                        "   Launch path: /opt/game/bin/\n"
                                        "   Time: 20260105 07:08:09\n\n\n\n"
                                        "first line\n"
                                        "second line\n");
}

TEST_F(ZrLogOutputTest, SecondStartInTheSameSecondTruncatesTheFile) {
    {
        ZrLogOutput out;
        ASSERT_TRUE(out.open(info()));
        out.write("from the first start\n", 0);
    }
    ZrLogOutput out;
    ASSERT_TRUE(out.open(info()));
    out.closeFile();
    const std::string text = readFile(expectedFile());
    EXPECT_EQ(text.find("from the first start"), std::string::npos);
    EXPECT_EQ(text.rfind("System information:\n", 0), 0u);
}

TEST_F(ZrLogOutputTest, UnwritableFolderGivesNoFile) {
    ZrLogOpenInfo i = info();
    i.currentDir = (mDir / "missing" / "deeper").string();
    ZrLogOutput out;
    EXPECT_FALSE(out.open(i));
    EXPECT_FALSE(out.isOpen());
    out.write("still printed\n", 0);
}

// ---------------------------------------------------------------------------

TEST(ZrStackFrameInfo, TextsAreCutToTheirFields) {
    ZrStackFrameInfo f;
    f.set(0x1234);
    EXPECT_EQ(f.mAddress, 0x1234u);
    EXPECT_FALSE(f.isResolved());
    f.setFile(std::string(400, 'f').c_str());
    f.setSymbol(std::string(400, 's').c_str());
    f.setModule(std::string(400, 'm').c_str());
    EXPECT_EQ(std::string(f.getFile()), std::string(259, 'f'));
    EXPECT_EQ(std::string(f.getSymbol()), std::string(127, 's'));
    EXPECT_EQ(std::string(f.getModule()), std::string(259, 'm'));
    f.setSymbol(nullptr);
    EXPECT_STREQ(f.getSymbol(), "");
    f.setResolved(true);
    EXPECT_TRUE(f.isResolved());
    f.set(0x99);
    EXPECT_FALSE(f.isResolved());
    EXPECT_STREQ(f.getFile(), "");
}

TEST(ZrStackStart, OnlyFourSlots) {
    ZrStackStart s;
    s.set(2, 77);
    s.set(4, 88);
    s.set(100, 99);
    EXPECT_EQ(s.get(2), 77u);
    EXPECT_EQ(s.get(4), 0u);
    EXPECT_EQ(s.get(3), 0u);
}

namespace {
std::vector<int> sServiceCalls;
void recordService(int start) { sServiceCalls.push_back(start); }
bool resolveAll(ZrStackFrameInfo* frames, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        frames[i].setSymbol("resolved");
        frames[i].setResolved(true);
    }
    return true;
}
} // namespace

TEST(ZrStackSymbols, NestedUseStartsAndStopsTheServiceOnce) {
    sServiceCalls.clear();
    // Without a service nothing happens and nothing is counted.
    setStackSymbolService(nullptr);
    acquireStackSymbols();
    releaseStackSymbols();

    setStackSymbolService(recordService);
    acquireStackSymbols();
    acquireStackSymbols();
    releaseStackSymbols();
    EXPECT_EQ(sServiceCalls, std::vector<int>{1});
    releaseStackSymbols();
    EXPECT_EQ(sServiceCalls, (std::vector<int>{1, 0}));

    ZrStackCaptureRoutine capture = getStackCaptureRoutine();
    ASSERT_NE(capture, nullptr);
    void* frames[8] = {};
    uint32_t hash = 0;
    uint16_t n = capture(0, 8, frames, &hash);
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 8);
    EXPECT_NE(frames[0], nullptr);

    ZrStackFrameInfo info[2];
    EXPECT_FALSE(resolveStackFrames(info, 2)) << "no resolver installed";
    setStackSymbolResolver(resolveAll);
    EXPECT_TRUE(resolveStackFrames(info, 2));
    EXPECT_STREQ(info[1].getSymbol(), "resolved");
    setStackSymbolResolver(nullptr);
    setStackSymbolService(nullptr);
}
