#include "engine/io/ZrFile.h"
#include "engine/io/ZrRegistry.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string registryReadHostFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeHostFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

/// The value `findValue` gives, or "<missing>".
std::string lookUp(const std::string& text, const char* section, const char* key) {
    char value[ZrRegistry::VALUE_SIZE];
    return ZrRegistry::findValue(text.data(), text.size(), section, key, value) ? std::string(value) : "<missing>";
}

} // namespace

/// A registry on "config.ini" in a fresh folder.
class ZrRegistryTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        mFile = mDir / "config.ini";
        mRegistry.setLocation(ZrRegistry::LOCATION_PATH, mFile.string().c_str(), 0);
    }
    std::string contents() const { return registryReadHostFile(mFile); }

    fs::path mFile;
    ZrRegistry mRegistry;
};

TEST_F(ZrRegistryTest, WritesCreateTheFileTheSectionAndTheKey) {
    // Nothing there yet: every read gives the default, silently.
    {
        ZrLogCapture log;
        EXPECT_STREQ(mRegistry.getString("DISPLAY", "Resolution", "1280x720").getText(), "1280x720");
        EXPECT_EQ(mRegistry.getInt("Window", "MainX", 32), 32);
        EXPECT_TRUE(mRegistry.getBool("DISPLAY", "VSYNC", true));
        EXPECT_TRUE(log.all().empty());
    }

    mRegistry.setInt("Window", "MainX", 40);
    mRegistry.setInt("Window", "MainY", -8);
    mRegistry.setString("DISPLAY", "Resolution", "640x480");
    EXPECT_EQ(contents(), "[Window]\r\nMainX=40\r\nMainY=-8\r\n[DISPLAY]\r\nResolution=640x480\r\n");

    // A new key joins the end of its own section, not the end of the file; a replaced
    // value keeps its line's place.
    mRegistry.setInt("Window", "SubX", 64);
    mRegistry.setInt("Window", "MainX", 1000);
    EXPECT_EQ(contents(), "[Window]\r\nMainX=1000\r\nMainY=-8\r\nSubX=64\r\n[DISPLAY]\r\nResolution=640x480\r\n");

    // Every read sees the latest write; names ignore case and surrounding blanks.
    EXPECT_EQ(mRegistry.getInt("window", " mainx ", 0), 1000);
    EXPECT_EQ(mRegistry.getInt("Window", "MainY", 0), -8);
    EXPECT_STREQ(mRegistry.getString("DISPLAY", "Resolution", "").getText(), "640x480");
    EXPECT_STREQ(mRegistry.getString("DISPLAY", "Missing", "dflt").getText(), "dflt");
    EXPECT_STREQ(mRegistry.getString("NoSuch", "Resolution", "dflt").getText(), "dflt");

    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(mDir), fs::directory_iterator()), 1);
}

TEST_F(ZrRegistryTest, EditsKeepForeignLinesAndLineEnds) {
    writeHostFile(mFile, "; user notes\n[GAME]\nLanguage = jp \n\n[JOYPAD]\nProductName=Pad A");
    mRegistry.setString("JOYPAD", "ProductName", "Pad B");
    mRegistry.setString("GAME", "Subtitles", "ON");
    mRegistry.setString("JOYPAD", "Vibration", "OFF");
    EXPECT_EQ(contents(),
              "; user notes\n[GAME]\nLanguage = jp \nSubtitles=ON\r\n\n[JOYPAD]\nProductName=Pad B\r\nVibration=OFF");
    EXPECT_STREQ(mRegistry.getString("GAME", "Language", "").getText(), "jp");

    // A file without a final line break gets one before a new section.
    mRegistry.setString("ETC", "A", "1");
    EXPECT_NE(contents().find("Vibration=OFF\r\n[ETC]\r\nA=1\r\n"), std::string::npos);
}

TEST(ZrRegistryText, ReadsOddTextSafely) {
    struct Case {
        const char* what;
        std::string text;
        const char* section;
        const char* key;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"plain", "[S]\r\nk=v\r\n", "S", "k", "v"},
        {"lone carriage returns", "[S]\rk=v\r", "S", "k", "v"},
        {"no final line break", "[S]\nk=v", "S", "k", "v"},
        {"blanks and tabs", "  [ S ]  \n\t k \t=\t v w \t\n", "S", "k", "v w"},
        {"value with '='", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"empty value is missing", "[S]\nk=\n", "S", "k", "<missing>"},
        {"blank value is missing", "[S]\nk=   \n", "S", "k", "<missing>"},
        {"key before any section", "k=v\n[S]\n", "S", "k", "<missing>"},
        {"key of another section", "[T]\nk=v\n[S]\nj=w\n", "S", "k", "<missing>"},
        {"first of repeated sections", "[S]\nj=1\n[T]\n[S]\nk=2\n", "S", "k", "<missing>"},
        {"first of repeated keys", "[S]\nk=1\nk=2\n", "S", "k", "1"},
        {"comment is no key", "[S]\n;k=v\n", "S", "k", "<missing>"},
        {"line without '='", "[S]\nk\n", "S", "k", "<missing>"},
        {"header without ']'", "[S\nk=v\n", "S", "k", "v"},
        {"text after ']'", "[S] tail\nk=v\n", "S", "k", "v"},
        {"empty header", "[]\nk=v\n", "", "k", "v"},
        {"zero byte ends the value", std::string("[S]\nk=ab\0cd\n", 12), "S", "k", "ab"},
        {"zero byte in a name", std::string("[S\0]\nk=v\n", 9), "S", "k", "<missing>"},
        {"truncated header", "[S", "S", "k", "<missing>"},
        {"only a line break", "\n", "S", "k", "<missing>"},
        {"empty text", "", "S", "k", "<missing>"},
        {"case of ASCII names", "[display]\nfullscreen=1\n", "DISPLAY", "FullScreen", "1"},
        // The second byte of a double-byte character is compared exactly, even where it
        // looks like a letter.
        {"double-byte names", "[\x83\x61]\nk=v\n", "\x83\x61", "k", "v"},
        {"double-byte names, other case", "[\x83\x61]\nk=v\n", "\x83\x41", "k", "<missing>"},
    };
    for (const Case& c : cases) EXPECT_EQ(lookUp(c.text, c.section, c.key), c.expected) << c.what;

    // A value is cut to 255 characters.
    const std::string text = "[S]\nk=" + std::string(300, 'x') + "\n";
    EXPECT_EQ(lookUp(text, "S", "k"), std::string(255, 'x'));
    // An overlong name is an ordinary name.
    const std::string longKey(5000, 'k');
    EXPECT_EQ(lookUp("[S]\n" + longKey + "=v\n", "S", longKey.c_str()), "v");
    // Null arguments find nothing.
    char value[ZrRegistry::VALUE_SIZE];
    EXPECT_FALSE(ZrRegistry::findValue(nullptr, 0, "S", "k", value));
    EXPECT_FALSE(ZrRegistry::findValue("[S]\nk=v", 7, nullptr, "k", value));
    EXPECT_FALSE(ZrRegistry::findValue("[S]\nk=v", 7, "S", nullptr, value));
}

TEST(ZrRegistryText, RefusesTextThatWouldChangeTheLines) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const std::vector<Case> refused = {
        {"S", "k", "v\r\n[Other]\r\nx=1"}, {"S", "k", "a\nb"}, {"S\n", "k", "v"},   {"S]", "k", "v"},
        {"S", "k=j", "v"},                 {"S", "k\r", "v"},   {"S", "[k", "v"},   {"S", ";k", "v"},
        {"S", "", "v"},                    {"S", "   ", "v"},   {"", "k", "v"},     {nullptr, "k", "v"},
        {"S", nullptr, "v"},
    };
    const std::string before = "[S]\r\nk=old\r\n";
    for (const Case& c : refused) {
        std::string text = before;
        EXPECT_FALSE(ZrRegistry::editText(text, c.section, c.key, c.value))
            << (c.section ? c.section : "null") << " " << (c.key ? c.key : "null");
        EXPECT_EQ(text, before);
    }
    // A null value stores an empty one, which then reads as missing.
    std::string text = before;
    EXPECT_TRUE(ZrRegistry::editText(text, "S", "k", nullptr));
    EXPECT_EQ(text, "[S]\r\nk=\r\n");
    EXPECT_EQ(lookUp(text, "S", "k"), "<missing>");
}

TEST_F(ZrRegistryTest, RefusedWritesLeaveTheFileAlone) {
    mRegistry.setString("S", "k", "v");
    const std::string before = contents();
    mRegistry.setString("S", "k", "v\r\n[Window]\r\nMainX=9999");
    mRegistry.setString("S", "a=b", "v");
    EXPECT_EQ(contents(), before);
}

TEST_F(ZrRegistryTest, ConvertsNumbersAndSwitches) {
    writeHostFile(mFile, "[N]\n"
                         "mixed=12abc\nsigned=  -7\nplus=+5\nletters=abc\nhuge=99999999999\nnegHuge=-99999999999\n"
                         "[B]\n"
                         "on1=ON\non2=On\ntrue1=TRUE\noff1=OFF\nfalse1=False\nzero=0\nnum=12\nneg=-1\nyes=yes\n"
                         "empty=\n");
    struct IntCase {
        const char* key;
        int32_t expected;
    };
    for (const IntCase& c : std::vector<IntCase>{{"mixed", 12},
                                                 {"signed", -7},
                                                 {"plus", 5},
                                                 {"letters", 0},
                                                 {"huge", INT32_MAX},
                                                 {"negHuge", INT32_MIN},
                                                 {"missing", 77}})
        EXPECT_EQ(mRegistry.getInt("N", c.key, 77), c.expected) << c.key;

    struct BoolCase {
        const char* key;
        bool fallback;
        bool expected;
    };
    for (const BoolCase& c : std::vector<BoolCase>{{"on1", false, true},
                                                   {"on2", false, true},
                                                   {"true1", false, true},
                                                   {"off1", true, false},
                                                   {"false1", true, false},
                                                   {"zero", true, false},
                                                   {"num", false, true},
                                                   {"neg", false, true},
                                                   {"yes", true, false},
                                                   {"empty", true, true},
                                                   {"empty", false, false},
                                                   {"missing", true, true}})
        EXPECT_EQ(mRegistry.getBool("B", c.key, c.fallback), c.expected) << c.key << " " << c.fallback;

    // A 300-character value arrives as its first 255.
    mRegistry.setString("T", "long", std::string(300, 'q').c_str());
    EXPECT_EQ(std::string(mRegistry.getString("T", "long", "").getText()), std::string(255, 'q'));
    EXPECT_NE(contents().find(std::string(300, 'q')), std::string::npos) << "the whole value is stored";
}

TEST_F(ZrRegistryTest, OversizedFileIsNeitherReadNorRewritten) {
    std::string big = "[S]\r\nk=v\r\n";
    big.resize(ZrRegistry::MAX_FILE_SIZE + 1, ' ');
    writeHostFile(mFile, big);
    ZrLogCapture log;
    EXPECT_STREQ(mRegistry.getString("S", "k", "dflt").getText(), "dflt");
    mRegistry.setString("S", "k", "new");
    mRegistry.setInt("S", "n", 1);
    EXPECT_EQ(contents(), big);
    // Said once, with the reason, for every read and write that meets it.
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"ZrRegistry: \"" + mFile.string() +
                                       "\" is larger than 1 MiB; it is neither read nor written\n"});

    // At the limit exactly, the file is still the settings file.
    big.resize(ZrRegistry::MAX_FILE_SIZE);
    writeHostFile(mFile, big);
    EXPECT_STREQ(mRegistry.getString("S", "k", "dflt").getText(), "v");
}

TEST_F(ZrRegistryTest, AReadOnlyFileIsKeptAndSaidOnce) {
    writeHostFile(mFile, "[S]\r\nk=v\r\n");
    // The mode bits decide, not the access check alone: the superuser may write any file,
    // and the tests may run as the superuser.
    fs::permissions(mFile, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ZrLogCapture log;
    mRegistry.setString("S", "k", "changed");
    mRegistry.setInt("Window", "MainX", 5);
    EXPECT_EQ(contents(), "[S]\r\nk=v\r\n");
    EXPECT_EQ(fs::status(mFile).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"ZrRegistry: \"" + mFile.string() +
                                       "\" is read-only; it is kept as it is and settings are not saved\n"});
    // Still read as usual.
    EXPECT_STREQ(mRegistry.getString("S", "k", "").getText(), "v");

    // Made writable again, it is written, and a replaced file keeps the owner's choice of
    // permissions rather than the default ones.
    fs::permissions(mFile, fs::perms::owner_read | fs::perms::owner_write);
    mRegistry.setString("S", "k", "changed");
    EXPECT_EQ(contents(), "[S]\r\nk=changed\r\n");
    EXPECT_EQ(fs::status(mFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
}

TEST_F(ZrRegistryTest, AnUnreadableFileIsSaidOnceWithTheHostPathAndTheReason) {
    // A link to itself cannot be opened, whoever runs the test.
    fs::create_symlink(mFile.filename(), mFile);
    ZrLogCapture log;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(mRegistry.getInt("Window", "MainX", 32), 32);
    mRegistry.setInt("Window", "MainX", 40);
    EXPECT_TRUE(fs::is_symlink(mFile));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"ZrRegistry: can't read \"" + mFile.string() +
                                       "\": Too many levels of symbolic links; the defaults stand and it is not "
                                       "written\n"});

    // Once readable the file works again, and a new trouble is said again.
    fs::remove(mFile);
    mRegistry.setInt("Window", "MainX", 40);
    EXPECT_EQ(mRegistry.getInt("Window", "MainX", 32), 40);
    fs::remove(mFile);
    fs::create_symlink(mFile.filename(), mFile);
    EXPECT_EQ(mRegistry.getInt("Window", "MainX", 32), 32);
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 2u);
}

TEST_F(ZrRegistryTest, WritesOfTwoThreadsAreAllKept) {
    // The application stores the window's place on one thread while another saves the
    // settings: each write reads, edits and replaces the whole file.
    constexpr int kKeys = 40;
    ZrLogCapture log;
    auto writer = [this](const char* section) {
        for (int i = 0; i < kKeys; ++i) mRegistry.setInt(section, ("k" + std::to_string(i)).c_str(), i);
    };
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    a.join();
    b.join();
    for (const char* section : {"A", "B"}) {
        for (int i = 0; i < kKeys; ++i) EXPECT_EQ(mRegistry.getInt(section, ("k" + std::to_string(i)).c_str(), -1), i);
    }
    EXPECT_TRUE(log.all().empty());
}

TEST_F(ZrRegistryTest, WriteGoesBesideThenReplacesTheFile) {
    mRegistry.setString("S", "k", "v1");
    const std::string before = contents();

    // When the file beside cannot be made, the old file stays whole: a write never
    // truncates the settings file in place.
    fs::create_directory(mDir / "config.in~");
    {
        ZrLogCapture log;
        mRegistry.setString("S", "k", "v2");
        mRegistry.setString("S", "k", "v3");
        // One line for both writes, without a second one from the file layer.
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
                  std::vector<std::string>{"ZrRegistry: can't write \"" + mFile.string() + "\": Is a directory\n"});
    }
    EXPECT_EQ(contents(), before);
    fs::remove(mDir / "config.in~");

    // The new file replaces the old one rather than being written into it: a reader that
    // still holds the old file sees the old text whole.
    std::ifstream oldReader(mFile, std::ios::binary);
    mRegistry.setString("S", "k", "v2");
    std::stringstream held;
    held << oldReader.rdbuf();
    EXPECT_EQ(held.str(), before);
    EXPECT_EQ(contents(), "[S]\r\nk=v2\r\n");
    EXPECT_FALSE(fs::exists(mDir / "config.in~"));
}

TEST_F(ZrRegistryTest, SetLocationFormsThePath) {
    const std::string saved = ZrFile::getCurrentDirectory();
    ASSERT_TRUE(ZrFile::setCurrentDirectory(mDir.string().c_str()));
    const std::string cur = ZrFile::getCurrentDirectory();

    // A fresh registry: "config.ini" in the current folder.
    ZrRegistry fresh;
    EXPECT_EQ(std::string(fresh.getPath()), cur + "\\config.ini");
    EXPECT_EQ(fresh.getLocation(), ZrRegistry::LOCATION_INI);

    // Location 0 with a folder: the folder is created, the file is still in the INI form.
    fresh.setLocation(ZrRegistry::LOCATION_XML, "cfg", ZrRegistry::BASE_CURRENT);
    EXPECT_EQ(std::string(fresh.getPath()), cur + "\\cfg\\config.xml");
    EXPECT_TRUE(fs::is_directory(mDir / "cfg"));
    fresh.setInt("Window", "MainX", 5);
    EXPECT_EQ(registryReadHostFile(mDir / "cfg" / "config.xml"), "[Window]\r\nMainX=5\r\n");

    fresh.setLocation(ZrRegistry::LOCATION_INI, nullptr, ZrRegistry::BASE_CURRENT);
    EXPECT_EQ(std::string(fresh.getPath()), cur + "\\config.ini");

    // A negative location and an unknown one keep the path.
    fresh.setLocation(-1, "elsewhere", ZrRegistry::BASE_CURRENT);
    EXPECT_EQ(fresh.getLocation(), -1);
    EXPECT_EQ(std::string(fresh.getPath()), cur + "\\config.ini");
    fresh.setLocation(7, "elsewhere", ZrRegistry::BASE_CURRENT);
    EXPECT_EQ(fresh.getLocation(), 7);
    EXPECT_EQ(std::string(fresh.getPath()), cur + "\\config.ini");

    // The local application-data folder ($XDG_CONFIG_HOME) as the base.
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string keptXdg = savedXdg ? savedXdg : "";
    const fs::path appData = mDir / "appdata";
    fs::create_directory(appData);
    setenv("XDG_CONFIG_HOME", appData.string().c_str(), 1);
    fresh.setLocation(ZrRegistry::LOCATION_INI, "Product", ZrRegistry::BASE_LOCAL_APP_DATA);
    EXPECT_EQ(std::string(fresh.getPath()), std::string(ZrFile::getLocalAppDataPath()) + "\\Product\\config.ini");
    EXPECT_TRUE(fs::is_directory(appData / "Product"));
    if (savedXdg)
        setenv("XDG_CONFIG_HOME", keptXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");

    ASSERT_TRUE(ZrFile::setCurrentDirectory(saved.c_str()));
}

TEST_F(ZrRegistryTest, PathsThatDoNotFitAreRefused) {
    // Cutting a path short would name another file: the registry keeps none instead.
    const std::string tooLong = (mDir / std::string(300, 'p')).string();
    ZrLogCapture log;
    mRegistry.setLocation(ZrRegistry::LOCATION_PATH, tooLong.c_str(), 0);
    EXPECT_STREQ(mRegistry.getPath(), "");
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "too long path"));
    mRegistry.setString("S", "k", "v");
    EXPECT_EQ(mRegistry.getInt("S", "k", 3), 3);
    EXPECT_EQ(std::distance(fs::directory_iterator(mDir), fs::directory_iterator()), 0);

    mRegistry.setLocation(ZrRegistry::LOCATION_XML, std::string(300, 'f').c_str(), ZrRegistry::BASE_CURRENT);
    EXPECT_STREQ(mRegistry.getPath(), "");
    mRegistry.setLocation(ZrRegistry::LOCATION_PATH, nullptr, 0);
    EXPECT_STREQ(mRegistry.getPath(), "");
}

TEST(ZrRegistryGlobal, PointsAtTheStartingFolderAndCarriesTheBuildTags) {
    const std::string path = gZrRegistry.getPath();
    ASSERT_GE(path.size(), 11u);
    EXPECT_EQ(path.substr(path.size() - 11), "\\config.ini");
    EXPECT_EQ(gZrRegistry.getLocation(), ZrRegistry::LOCATION_INI);
    EXPECT_STREQ(ZrRegistry::DTI.getName(), "ZrRegistry");
    EXPECT_STREQ(ZrRegistry::getPlatformName(), "Win32");
    EXPECT_STREQ(ZrRegistry::getBuildConfigName(), "ROMRelease");
}
