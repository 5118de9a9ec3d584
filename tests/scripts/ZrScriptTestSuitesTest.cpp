// cmake/ZrTestSuites.cmake: the CTest entries it writes from a test program's
// listing, run against stand-in programs that print a listing of our choosing.

#include "tests/scripts/ZrScriptRun.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class ScriptTestSuitesTest : public ZrTempDirTest {
protected:
    /// Writes a stand-in program whose listing is `body` (shell commands) and runs the
    /// script over it with a listing timeout of `timeout` seconds.
    ZrScriptResult listSuites(const std::string& body, int timeout = 60) {
        zrWriteExecutable(mDir / "program", "#!/bin/bash\n" + body);
        std::filesystem::create_directories(mDir / "work");
        return zrRunScript(std::string(ZR_CMAKE_COMMAND) + " -D TEST_EXECUTABLE=" +
                               zrShellQuote((mDir / "program").string()) +
                               " -D TEST_WORKING_DIR=" + zrShellQuote((mDir / "work").string()) +
                               " -D TEST_LIST_TIMEOUT=" + std::to_string(timeout) +
                               " -D CTEST_FILE=" + zrShellQuote(entriesPath().string()) + " -P " +
                               zrShellQuote(std::string(ZR_SOURCE_DIR) + "/cmake/ZrTestSuites.cmake"),
                           mDir);
    }

    std::filesystem::path entriesPath() const { return mDir / "suites.cmake"; }

    /// The two lines the script writes for one suite.
    std::string entry(const std::string& suite) const {
        const std::string program = (mDir / "program").string();
        const std::string work = (mDir / "work").string();
        return "add_test([==[" + suite + "]==] [==[" + program + "]==] [==[--gtest_filter=" + suite + ".*]==])\n" +
               "set_tests_properties([==[" + suite + "]==] PROPERTIES WORKING_DIRECTORY [==[" + work + "]==])\n";
    }
};

TEST_F(ScriptTestSuitesTest, OneEntryPerSuiteWithAnEnabledTest) {
    // A listing as GoogleTest prints it, with gtest_main's own first line, a test
    // program's start-up print, parameterised and typed suites whose notes hold
    // characters CMake lists treat specially, and disabled suites and tests.
    const ZrScriptResult r = listSuites(R"(cat <<'LIST'
Running main() from ./googletest/src/gtest_main.cc
ZR ENGINE 2.0 log: Logs/program
cStringTest.
  Format
  DISABLED_Slow
Shapes/cGjkTest.
  Hits/0  # GetParam() = (1, [2; 3])
  Hits/1  # GetParam() = (4, [5; 6])
Typed/cArrayTest/0.  # TypeParam = std::pair<int; [float]>
  Grows
DISABLED_cOldTest.
  Works
cOnlyDisabledTest.
  DISABLED_A
Prefix/DISABLED_cParamTest.
  Runs/0  # GetParam() = 1
cLastTest.
  Runs
LIST
)");
    ASSERT_EQ(r.mExitCode, 0) << r.mOut << r.mErr;
    EXPECT_EQ(zrReadText(entriesPath()),
              entry("cStringTest") + entry("Shapes/cGjkTest") + entry("Typed/cArrayTest/0") + entry("cLastTest"));
}

TEST_F(ScriptTestSuitesTest, AListingThatFailsLeavesNoEntries) {
    struct Case {
        const char* mName;
        const char* mBody;
        int mTimeout;
        const char* mMessage;
    };
    const Case cases[] = {
        {"exits with an error", "echo 'cStringTest.'\necho '  Format'\nexit 3\n", 60, "failed"},
        {"runs past its timeout", "exec sleep 30\n", 1, "failed"},
        {"lists nothing enabled", "echo 'DISABLED_cOldTest.'\necho '  Works'\n", 60, "lists no enabled test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Entries of an earlier build must not outlive a program that can no longer list.
        std::ofstream(entriesPath()) << "add_test(cStale stale)\n";
        const ZrScriptResult r = listSuites(c.mBody, c.mTimeout);
        EXPECT_NE(r.mExitCode, 0);
        EXPECT_NE((r.mOut + r.mErr).find(c.mMessage), std::string::npos) << r.mOut << r.mErr;
        EXPECT_FALSE(std::filesystem::exists(entriesPath()));
    }
}

} // namespace
