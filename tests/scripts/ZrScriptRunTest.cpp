// scripts/run in a copy of the checkout whose setup, build and program are stand-ins:
// the game starts in the build's data folder, where the build wrote the demo data, and a
// build that left no data ends the script with a message instead of a game with nothing
// to read.

#include "tests/scripts/ZrScriptRun.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// scripts/build: records its preset and, unless told not to, writes one file of the set
// as the real build's demo data step does.
constexpr const char* kRunStubBuild = R"SH(#!/bin/bash
echo "$1" >>"$STUB_DIR/build.log"
if [ -z "${STUB_NO_DATA:-}" ]; then
  mkdir -p build/release/data/nativeDX10/rom/system
  : >build/release/data/nativeDX10/rom/system/kaldo_cmn.arc
fi
)SH";
// The program: says where it was started and with what.
constexpr const char* kRunStubProgram = "#!/bin/bash\necho \"program in $PWD with $*\"\n";

class ScriptRunTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        std::filesystem::create_directories(mDir / "scripts");
        std::filesystem::copy_file(std::string(ZR_SOURCE_DIR) + "/scripts/run", mDir / "scripts" / "run");
        zrWriteExecutable(mDir / "scripts" / "setup", "#!/bin/bash\nexit 0\n");
        zrWriteExecutable(mDir / "scripts" / "build", kRunStubBuild);
        std::filesystem::create_directories(mDir / "build" / "release" / "game");
        zrWriteExecutable(mDir / "build" / "release" / "game" / "brannoc", kRunStubProgram);
    }

    /// Runs the copied scripts/run with a display set (no xvfb-run); `env` adds words.
    ZrScriptResult runRun(const std::string& env = "") {
        return zrRunScript("env -i PATH=/usr/bin:/bin DISPLAY=:0 STUB_DIR=" + zrShellQuote(mDir.string()) + " " + env +
                               " bash " + zrShellQuote((mDir / "scripts" / "run").string()) + " -noconsole",
                           mDir);
    }
};

} // namespace

TEST_F(ScriptRunTest, StartsTheGameInTheDataFolder) {
    const ZrScriptResult r = runRun();
    ASSERT_EQ(r.mExitCode, 0) << r.mErr;
    EXPECT_EQ(zrReadText(mDir / "build.log"), "release\n");
    const std::string runDir = std::filesystem::canonical(mDir / "build" / "release" / "data").string();
    EXPECT_NE(r.mOut.find("program in " + runDir + " with -noconsole\n"), std::string::npos) << r.mOut;
    EXPECT_NE(r.mOut.find("run: the game reads the demo data in build/release/data/nativeDX10"), std::string::npos)
        << r.mOut;
}

TEST_F(ScriptRunTest, ABuildWithoutTheDemoDataStopsBeforeTheGame) {
    const ZrScriptResult r = runRun("STUB_NO_DATA=1");
    EXPECT_EQ(r.mExitCode, 1);
    EXPECT_EQ(r.mOut.find("program in"), std::string::npos) << r.mOut;
    EXPECT_NE(r.mErr.find("run: the demo data set is missing from build/release/data/nativeDX10"), std::string::npos)
        << r.mErr;
}
