// The program itself, started as a user would on the demo data set, without a
// display: a scripted pad taps Start, and the bounded run ends once room 998 is
// live. The log the program writes shows the walk of its areas.

#include "platform/input/ZrPlatformPadScript.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

std::string walkQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

class nProgramWalkTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        // The start folder: the demo data as the build wrote it, settings and logs beside it.
        std::filesystem::create_directory_symlink(std::filesystem::path(ZR_DEMO_DATA_DIR) / "nativeDX10",
                                                  mDir / "nativeDX10");
        std::filesystem::create_directories(mDir / "home");
    }

    /// Runs the program in the start folder with `padScript` (none when empty) and the
    /// arguments `args`; its exit code, and the text of the log file it wrote in `mLog`.
    int run(const std::string& padScript, const std::string& args) {
        const std::string home = walkQuote((mDir / "home").string());
        std::string env = "env -i PATH=/usr/bin:/bin SDL_VIDEODRIVER=offscreen HOME=" + home + " XDG_RUNTIME_DIR=" +
                          home + " XDG_CONFIG_HOME=" + home + " XDG_DATA_HOME=" + home;
        if (!padScript.empty()) env += std::string(" ") + ZrPlatformPadScript::ENV_NAME + "=" + walkQuote(padScript);
        const std::string line = "cd " + walkQuote(mDir.string()) + " && " + env + " " + walkQuote(ZR_PROGRAM_PATH) +
                                 " -noconsole " + args + " >program.out 2>program.err </dev/null";
        const int status = std::system(line.c_str());
        mLog.clear();
        const std::filesystem::path logs = mDir / "Logs" / "brannoc";
        if (std::filesystem::is_directory(logs)) {
            for (const auto& entry : std::filesystem::directory_iterator(logs)) {
                std::ifstream in(entry.path(), std::ios::binary);
                std::ostringstream text;
                text << in.rdbuf();
                mLog += text.str();
            }
        }
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// The "run: areas" lines of the log, without their frame numbers.
    std::vector<std::string> walk() const {
        std::vector<std::string> chains;
        std::istringstream in(mLog);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("run: areas ", 0) != 0) continue;
            chains.push_back(line.substr(11, line.find(" (frame") - 11));
        }
        return chains;
    }

    std::string mLog;
};

TEST_F(nProgramWalkTest, StartOnTheScriptedPadTakesTheProgramIntoRoom998) {
    // Start tapped every 20 frames; at most 1200 frames.
    ASSERT_EQ(run("0:none 2:start 4:none repeat:20", "-frames 1200 -until Room998"), 0) << mLog;
    const std::vector<std::string> expected = {
        "aKaldo > aInit", "aKaldo > Advertise", "aKaldo > Title", "aKaldo > Game", "aKaldo > Game > Mission00",
        "aKaldo > Game > Mission00 > Room998"};
    EXPECT_EQ(walk(), expected) << mLog;
    EXPECT_NE(mLog.find("run: Room998 is live after "), std::string::npos) << mLog;
    // The root's debug message window and the game area's common one found their files.
    EXPECT_EQ(mLog.find("aKaldo: can't load"), std::string::npos) << mLog;
    EXPECT_EQ(mLog.find("Game: can't load font"), std::string::npos) << mLog;
    EXPECT_EQ(mLog.find("Game: can't load language"), std::string::npos) << mLog;
    // The program gave back every resource on its way out.
    EXPECT_EQ(mLog.find("Resource leak"), std::string::npos) << mLog;
}

TEST_F(nProgramWalkTest, WithoutAPadTheTitleWaitsAndTheFrameLimitEndsTheRun) {
    ASSERT_EQ(run("", "-frames 90 -until Room998"), 0) << mLog;
    const std::vector<std::string> chains = walk();
    ASSERT_FALSE(chains.empty()) << mLog;
    EXPECT_EQ(chains.back(), "aKaldo > Title") << mLog;
    EXPECT_NE(mLog.find("run: 90 frames run without Room998; the program ends"), std::string::npos) << mLog;
    EXPECT_EQ(mLog.find("Resource leak"), std::string::npos) << mLog;
}

} // namespace
