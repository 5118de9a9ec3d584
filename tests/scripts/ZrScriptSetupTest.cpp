// scripts/setup run against stand-ins for dpkg-query, apt-get, sudo and sleep:
// which packages each group asks for, and how a held package lock or another
// apt-get failure ends the script.

#include "tests/scripts/ZrScriptRun.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// dpkg-query: a package counts as installed when its name is a line of installed.txt.
constexpr const char* kSetupStubDpkgQuery = R"SH(#!/bin/bash
pkg="${@: -1}"
if grep -qxF "$pkg" "$STUB_DIR/installed.txt" 2>/dev/null; then printf 'install ok installed'; else exit 1; fi
)SH";
// apt-get: logs its arguments; the lock is held for the first $STUB_LOCKED calls
// (every call when it is "always"), and $STUB_FAIL makes it fail otherwise.
constexpr const char* kSetupStubAptGet = R"SH(#!/bin/bash
echo "$*" >>"$STUB_DIR/apt.log"
calls=$(wc -l <"$STUB_DIR/apt.log")
if [ "${STUB_LOCKED:-0}" = always ] || [ "$calls" -le "${STUB_LOCKED:-0}" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
if [ -n "${STUB_FAIL:-}" ]; then
  echo "Reading package lists..."
  echo "E: Unable to locate package $STUB_FAIL" >&2
  exit 100
fi
)SH";
constexpr const char* kSetupStubSudo = "#!/bin/bash\nexec \"$@\"\n";
// Waiting is simulated: the script's deadline is measured in the shell's SECONDS.
constexpr const char* kSetupStubSleep = "#!/bin/bash\nexit 0\n";

class ScriptSetupTest : public ZrTempDirTest {
protected:
    void SetUp() override {
        ZrTempDirTest::SetUp();
        std::filesystem::create_directories(mDir / "bin");
        zrWriteExecutable(mDir / "bin" / "dpkg-query", kSetupStubDpkgQuery);
        zrWriteExecutable(mDir / "bin" / "apt-get", kSetupStubAptGet);
        zrWriteExecutable(mDir / "bin" / "sudo", kSetupStubSudo);
        zrWriteExecutable(mDir / "bin" / "sleep", kSetupStubSleep);
    }

    void markInstalled(const std::vector<std::string>& packages) {
        std::ofstream out(mDir / "installed.txt", std::ios::app);
        for (const std::string& p : packages) out << p << "\n";
    }

    /// Runs scripts/setup with `args`; `env` holds extra "NAME=value" words.
    ZrScriptResult runSetup(const std::string& args, const std::string& env = "") {
        const std::string path = (mDir / "bin").string() + ":/usr/bin:/bin";
        return zrRunScript("env -i PATH=" + zrShellQuote(path) + " STUB_DIR=" + zrShellQuote(mDir.string()) + " " +
                               env + " bash " + zrShellQuote(std::string(ZR_SOURCE_DIR) + "/scripts/setup") + " " +
                               args,
                           mDir);
    }

    /// apt-get's calls, one argument line each.
    std::vector<std::string> aptCalls() const {
        std::vector<std::string> calls;
        std::istringstream in(zrReadText(mDir / "apt.log"));
        for (std::string line; std::getline(in, line);) calls.push_back(line);
        return calls;
    }

    /// The words of the one install call.
    std::vector<std::string> installedWords() const {
        std::vector<std::string> words;
        for (const std::string& call : aptCalls()) {
            if (call.find(" install ") == std::string::npos) continue;
            std::istringstream in(call);
            for (std::string w; in >> w;) words.push_back(w);
        }
        return words;
    }
};

bool setupHasWord(const std::vector<std::string>& words, const std::string& word) {
    for (const std::string& w : words)
        if (w == word) return true;
    return false;
}

size_t setupLineCount(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

struct SetupGroupCase {
    const char* mGroups;
    std::vector<std::string> mWanted;
    std::vector<std::string> mUnwanted;
};

TEST_F(ScriptSetupTest, EachGroupAsksForItsOwnPackagesOnly) {
    const std::vector<std::string> bench = {"libbenchmark-dev", "libmimalloc2.0", "libjemalloc2",
                                            "libtcmalloc-minimal4", "libfcl-dev", "libccd-dev", "libeigen3-dev",
                                            "libtbb-dev", "libpugixml-dev"};
    const std::vector<SetupGroupCase> cases = {
        // What scripts/test needs: the build and the tests, no benchmark anchor.
        // libdeflate is the engine's own (archive members), no longer an anchor only.
        {"", {"cmake", "ninja-build", "g++", "ccache", "libgtest-dev", "libsdl2-dev", "libdeflate-dev", "libegl-dev",
              "libgl-dev", "libopengl-dev", "libgl1-mesa-dri", "libegl-mesa0"},
         bench},
        // What scripts/run asks for: a virtual display besides, still no anchor.
        {"run", {"cmake", "libsdl2-dev", "xvfb", "xauth"}, bench},
        {"bench", bench, {"xvfb", "clang"}},
        {"fuzz", {"clang", "libclang-rt-dev"}, {"libbenchmark-dev", "xvfb"}},
    };
    for (const SetupGroupCase& c : cases) {
        SCOPED_TRACE(std::string("groups: '") + c.mGroups + "'");
        std::filesystem::remove(mDir / "apt.log");
        const ZrScriptResult r = runSetup(c.mGroups);
        ASSERT_EQ(r.mExitCode, 0) << r.mErr;
        // The lists are brought up to date first, then everything missing goes in one call,
        // both under the lock timeout.
        const std::vector<std::string> calls = aptCalls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_NE(calls[0].find("update"), std::string::npos) << calls[0];
        EXPECT_NE(calls[0].find("-o DPkg::Lock::Timeout="), std::string::npos) << calls[0];
        EXPECT_NE(calls[1].find("-o DPkg::Lock::Timeout="), std::string::npos) << calls[1];
        const std::vector<std::string> words = installedWords();
        EXPECT_TRUE(setupHasWord(words, "--no-install-recommends"));
        for (const std::string& p : c.mWanted) EXPECT_TRUE(setupHasWord(words, p)) << p;
        for (const std::string& p : c.mUnwanted) EXPECT_FALSE(setupHasWord(words, p)) << p;
        EXPECT_EQ(r.mOut.rfind("setup: installing ", 0), 0u) << r.mOut;
    }
}

TEST_F(ScriptSetupTest, OnlyMissingPackagesAreInstalledAndNothingMissingSaysSo) {
    markInstalled({"cmake", "ninja-build", "g++", "ccache", "pkg-config", "mold", "libgtest-dev", "libgmock-dev",
                   "libbullet-dev", "zlib1g-dev", "libdeflate-dev", "libegl-dev", "libgl-dev", "libopengl-dev",
                   "libgl1-mesa-dri", "libegl-mesa0", "libfreetype-dev", "fonts-dejavu-core"});
    ZrScriptResult r = runSetup("");
    ASSERT_EQ(r.mExitCode, 0) << r.mErr;
    EXPECT_EQ(r.mOut, "setup: installing libsdl2-dev\n");
    const std::vector<std::string> words = installedWords();
    EXPECT_TRUE(setupHasWord(words, "libsdl2-dev"));
    EXPECT_FALSE(setupHasWord(words, "cmake"));

    // With everything there, apt-get is not called at all.
    markInstalled({"libsdl2-dev"});
    std::filesystem::remove(mDir / "apt.log");
    r = runSetup("");
    ASSERT_EQ(r.mExitCode, 0) << r.mErr;
    EXPECT_EQ(r.mOut, "setup: nothing to install\n");
    EXPECT_EQ(r.mErr, "");
    EXPECT_TRUE(aptCalls().empty());
}

TEST_F(ScriptSetupTest, AHeldLockIsWaitedForUntilItIsFreed) {
    // update is refused twice (apt-get does not wait for the lists' lock itself), then runs.
    const ZrScriptResult r = runSetup("", "STUB_LOCKED=2 ZR_SETUP_LOCK_WAIT=60");
    ASSERT_EQ(r.mExitCode, 0) << r.mErr;
    EXPECT_EQ(r.mErr, "");
    const std::vector<std::string> calls = aptCalls();
    ASSERT_EQ(calls.size(), 4u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(calls[i].find("update"), std::string::npos) << calls[i];
    EXPECT_NE(calls[3].find("install"), std::string::npos) << calls[3];
}

TEST_F(ScriptSetupTest, ALockHeldPastTheWaitFailsWithOneLine) {
    const ZrScriptResult r = runSetup("", "STUB_LOCKED=always ZR_SETUP_LOCK_WAIT=0");
    EXPECT_EQ(r.mExitCode, 1);
    EXPECT_EQ(setupLineCount(r.mErr), 1u) << r.mErr;
    EXPECT_NE(r.mErr.find("another package manager still holds the package lock after 0s"), std::string::npos)
        << r.mErr;
    // apt-get's own lines are not repeated.
    EXPECT_EQ(r.mErr.find("E:"), std::string::npos) << r.mErr;
    // Nothing is installed after a refused update.
    EXPECT_EQ(aptCalls().size(), 1u);
}

TEST_F(ScriptSetupTest, OtherFailuresEndWithTheirCause) {
    ZrScriptResult r = runSetup("", "STUB_FAIL=libnothing-dev");
    EXPECT_EQ(r.mExitCode, 1);
    EXPECT_EQ(r.mErr, "setup: apt-get update failed: E: Unable to locate package libnothing-dev\n");

    r = runSetup("", "ZR_SETUP_LOCK_WAIT=soon");
    EXPECT_EQ(r.mExitCode, 2);
    EXPECT_NE(r.mErr.find("ZR_SETUP_LOCK_WAIT"), std::string::npos) << r.mErr;

    r = runSetup("graphics");
    EXPECT_EQ(r.mExitCode, 2);
    EXPECT_EQ(r.mErr, "setup: unknown group graphics\n");
}

} // namespace
