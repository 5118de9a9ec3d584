#include "engine/app/sApp.h"
#include "engine/io/ZrRegistry.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

Args split(const char* text) {
    Args args;
    sApp::splitCommandLine(text, &args);
    return args;
}

TEST(sAppCommandLineTest, SplitsAtBlanksOutsideQuotes) {
    struct Case {
        const char* text;
        Args expected;
    };
    const Case cases[] = {
        {"game.exe \"a b\" c", {"game.exe", "a b", "c"}},
        // Only the outer quotes go; quotes inside stay.
        {"game.exe \"x\"y\"", {"game.exe", "x\"y"}},
        {"  \tgame.exe   -a\t-b  ", {"game.exe", "-a", "-b"}},
        // A quote in the middle switches the quoted state and stays.
        {"a\"b c\"d e", {"a\"b c\"d", "e"}},
        // A lone quote is shorter than two characters and keeps itself.
        {"\"", {"\""}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.text), c.expected) << c.text;
}

class sAppResponseFileTest : public ZrTempDirTest {};

TEST_F(sAppResponseFileTest, FirstLineOfTheFileStandsBeforeTheRest) {
    const std::string file = (mDir / "args.txt").string();
    std::ofstream(file, std::ios::binary) << "-multidisplay\r\nignored line\r\n";
    EXPECT_EQ(sApp::expandResponseFile(("@" + file + " -noconsole").c_str()), "-multidisplay -noconsole");
    // Quoted name, leading blanks.
    EXPECT_EQ(sApp::expandResponseFile(("  @\"" + file + "\" x").c_str()), "-multidisplay x");
    // A missing or empty file leaves the rest of the line; one that cannot be read says so
    // in one line that names it.
    {
        ZrLogCapture log;
        EXPECT_EQ(sApp::expandResponseFile(("@" + file + ".none -a").c_str()), " -a");
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
                  std::vector<std::string>{"sApp: can't read the response file \"" + file +
                                           ".none\": No such file or directory\n"});
        log.clear();
        EXPECT_EQ(sApp::expandResponseFile("@"), "");
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), std::vector<std::string>{"sApp: \"@\" names no response file\n"});
        log.clear();
        std::ofstream((mDir / "empty.txt").string(), std::ios::binary) << "";
        EXPECT_EQ(sApp::expandResponseFile(("@" + (mDir / "empty.txt").string()).c_str()), "");
        EXPECT_TRUE(log.all().empty());
    }
    EXPECT_EQ(sApp::expandResponseFile("game -x"), "game -x");

    // A real command line starts with the program's path: the argument after it names
    // the file, and the path stays in front. Only that argument does.
    EXPECT_EQ(sApp::expandResponseFile(("/usr/games/brannoc @" + file + " -x").c_str()),
              "/usr/games/brannoc -multidisplay -x");
    EXPECT_EQ(sApp::expandResponseFile(("\"/opt/my games/brannoc\"  @" + file).c_str()),
              "\"/opt/my games/brannoc\" -multidisplay");
    EXPECT_EQ(sApp::expandResponseFile(("brannoc -x @" + file).c_str()), "brannoc -x @" + file);

    // A name with blanks, quoted behind the "@" as the joined arguments give it.
    const std::string spaced = (mDir / "my args.txt").string();
    std::ofstream(spaced, std::ios::binary) << "-a \"b c\"";
    const std::string at = "@" + spaced;
    const char* argv[] = {"brannoc", at.c_str(), "-x"};
    EXPECT_EQ(split(sApp::expandResponseFile(sApp::joinArguments(3, argv).c_str()).c_str()),
              (Args{"brannoc", "-a", "b c", "-x"}));

    // The first line only, however long the rest; a first line beyond 1 MiB is refused.
    const std::string huge = (mDir / "huge.txt").string();
    std::ofstream(huge, std::ios::binary) << "-a\n" << std::string(3u << 20, 'z');
    EXPECT_EQ(sApp::expandResponseFile(("@" + huge).c_str()), "-a");
    std::ofstream(huge, std::ios::binary) << std::string((1u << 20) + 1, 'z');
    {
        ZrLogCapture log;
        EXPECT_EQ(sApp::expandResponseFile(("@" + huge + " -x").c_str()), " -x");
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "longer than 1 MiB")) << log.text(ZrLog::CHANNEL_ERROR);
    }

    // Through the application: the arguments and the switches they hold.
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, (mDir / "config.ini").string().c_str(), 0);
    sApp::setCommandLine(("@" + file + " -NoConsole").c_str());
    {
        sApp app;
        ASSERT_EQ(sApp::getArgc(), 2);
        EXPECT_STREQ(sApp::getArgv()[0], "-multidisplay");
        EXPECT_STREQ(sApp::getArgv()[1], "-NoConsole");
        EXPECT_EQ(sApp::getArgv()[2], nullptr);
        EXPECT_TRUE(app.isMultiDisplay());
        EXPECT_FALSE(app.hasConsole());
    }
    EXPECT_EQ(sApp::getArgc(), 0);

    // With the program's path in front, as a real command line has it.
    sApp::setCommandLine(("/usr/games/brannoc @" + file + " -NoConsole").c_str());
    {
        sApp app;
        ASSERT_EQ(sApp::getArgc(), 3);
        EXPECT_STREQ(sApp::getArgv()[0], "/usr/games/brannoc");
        EXPECT_STREQ(sApp::getArgv()[1], "-multidisplay");
        EXPECT_TRUE(app.isMultiDisplay());
    }
    sApp::setCommandLine(nullptr);
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
}

TEST(sAppCommandLineTest, JoinedArgumentsSplitBackIntoThemselves) {
    const Args cases[] = {
        {"/usr/games/brannoc", "-x"},
        {"/opt/my games/brannoc", "a b", "", "c\td"},
        {"brannoc", "@opts.txt", "-x"},
        {},
    };
    for (const Args& args : cases) {
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        EXPECT_EQ(split(sApp::joinArguments(int32_t(argv.size()), argv.data()).c_str()), args)
            << sApp::joinArguments(int32_t(argv.size()), argv.data());
    }
}

TEST(sAppCommandLineTest, AWindowOffEveryDisplayGoesToThePrimaryOne) {
    // Display 0 (the primary one) right of a second display that lies left of the origin.
    const int32_t displays[2][4] = {{100, 50, 1920, 1080}, {-1280, 0, 1280, 1024}};
    struct Case {
        int32_t x, y;
        bool moved;
        const char* what;
    };
    const Case cases[] = {
        {200, 100, false, "on the primary display"},
        {-1000, 500, false, "on the second display"},
        {-600, -200, false, "one corner on a display"},
        {5000, 4000, true, "right of and below everything"},
        {2020, 50, true, "touching the right edge only"},
        {-1280 - 640, 0, true, "touching the left edge only"},
        {40, 2147483647, true, "at the 32-bit limit: the far edge must not wrap"},
        {2147483647 - 100, 60, true, "near the 32-bit limit"},
        {-2147483647 - 1, 60, true, "at the negative limit"},
    };
    for (const Case& c : cases) {
        int32_t x = c.x, y = c.y;
        EXPECT_EQ(sApp::placeOnDisplay(&x, &y, 640, 480, displays, 2), c.moved) << c.what;
        EXPECT_EQ(x, c.moved ? 132 : c.x) << c.what;
        EXPECT_EQ(y, c.moved ? 82 : c.y) << c.what;
    }
    // No display known: the place stays.
    int32_t x = 5000, y = 4000;
    EXPECT_FALSE(sApp::placeOnDisplay(&x, &y, 640, 480, displays, 0));
    EXPECT_EQ(x, 5000);
}

TEST(sAppCommandLineTest, SwitchesMatchInsideArgumentsWithoutCase) {
    struct Case {
        const char* line;
        bool noConsole;
        bool multiDisplay;
    };
    const Case cases[] = {
        {"game -noconsole", true, false},
        {"game xx-NOCONSOLEyy", true, false},
        {"game /NoConsole", true, false},
        {"game noconsole", false, false},
        {"game \"a /multiDisplay\"", false, true},
        {"game -multi", false, false},
    };
    for (const Case& c : cases) {
        sApp::setCommandLine(c.line);
        {
            sApp app;
            EXPECT_EQ(sApp::hasSwitch("noconsole"), c.noConsole) << c.line;
            EXPECT_EQ(app.isMultiDisplay(), c.multiDisplay) << c.line;
        }
    }
    sApp::setCommandLine(nullptr);
}

TEST(sAppCommandLineTest, LanguageNumbers) {
    struct Case {
        uint16_t id;
        int32_t language;
    };
    const Case cases[] = {
        {0x0411, 0},  {0x0409, 1},  {0x0809, 21}, {0x040C, 2},  {0x040A, 3},  {0x080A, 23}, {0x0C0A, 3},
        {0x0407, 4},  {0x0410, 5},  {0x0412, 6},  {0x0404, 7},  {0x0804, 8},  {0x0C04, 8},  {0x0416, 20},
        {0x0816, 9},  {0x0419, 10}, {0x0415, 11}, {0x0413, 12}, {0x040B, 13}, {0x041D, 14}, {0x0406, 15},
        {0x0414, 16}, {0x0405, 17}, {0x040E, 18}, {0x041B, 19}, {0x041F, 22}, {0x0408, 24}, {0, 24},
    };
    for (const Case& c : cases) EXPECT_EQ(sApp::languageFromId(c.id), c.language) << std::hex << c.id;

    EXPECT_EQ(sApp::languageFromId(sApp::languageIdFromLocale("en_GB.UTF-8")), 21);
    EXPECT_EQ(sApp::languageFromId(sApp::languageIdFromLocale("en_US.UTF-8")), 1);
    EXPECT_EQ(sApp::languageFromId(sApp::languageIdFromLocale("zh_TW.UTF-8")), 7);
    EXPECT_EQ(sApp::languageFromId(sApp::languageIdFromLocale("zh_CN")), 8);
    EXPECT_EQ(sApp::languageFromId(sApp::languageIdFromLocale("pt_BR")), 20);
    EXPECT_EQ(sApp::languageFromId(sApp::languageIdFromLocale("pt_PT")), 9);
    EXPECT_EQ(sApp::languageFromId(sApp::languageIdFromLocale("es_MX")), 23);
    EXPECT_EQ(sApp::languageFromId(sApp::languageIdFromLocale("ja_JP.eucJP")), 0);
    EXPECT_EQ(sApp::languageFromId(sApp::languageIdFromLocale("C")), 24);
    EXPECT_EQ(sApp::languageFromId(sApp::languageIdFromLocale(nullptr)), 24);
}

TEST(sAppCommandLineTest, ResolutionText) {
    struct Case {
        const char* text;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {"1280x720", 1280, 720}, {"800", 800, 720},         {"100 by 100", 640, 480},
        {"1920_1080", 1920, 1080}, {"10000x10000", 8192, 8192}, {"", 1280, 720},
        {"x", 1280, 720},        {"99999999999x1", 8192, 480},
    };
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        sApp::parseResolution(c.text, &w, &h);
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
    }
}

class sAppConsoleRectTest : public ZrTempDirTest {};

TEST_F(sAppConsoleRectTest, OffScreenOrEmptyRectanglesFallBack) {
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, (mDir / "config.ini").string().c_str(), 0);
    struct Case {
        int32_t x, y, w, h;
        int32_t expected[4];
    };
    const Case cases[] = {
        {10, 20, 300, 400, {10, 20, 300, 400}},
        {10, 20, 0, 400, {0, 0, 1024, 192}},
        {10, 20, 300, 0, {0, 0, 1024, 192}},
        {-500, 20, 300, 400, {0, 0, 1024, 192}},
        {-300, -400, 300, 400, {-300, -400, 300, 400}},
        {0, -2147483647, 10, -10, {0, 0, 1024, 192}},
    };
    for (const Case& c : cases) {
        gZrRegistry.setInt("Window", "ConsoleX", c.x);
        gZrRegistry.setInt("Window", "ConsoleY", c.y);
        gZrRegistry.setInt("Window", "ConsoleW", c.w);
        gZrRegistry.setInt("Window", "ConsoleH", c.h);
        int32_t rect[4] = {};
        sApp::readConsoleRect(rect);
        EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), std::vector<int32_t>(c.expected, c.expected + 4));
    }
    gZrRegistry.setLocation(ZrRegistry::LOCATION_PATH, "config.ini", 0);
}

} // namespace
