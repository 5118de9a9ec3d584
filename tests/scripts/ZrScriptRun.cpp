#include "tests/scripts/ZrScriptRun.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

std::string zrReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void zrWriteExecutable(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::string zrShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

ZrScriptResult zrRunScript(const std::string& command, const std::filesystem::path& folder) {
    const std::filesystem::path out = folder / "script.out";
    const std::filesystem::path err = folder / "script.err";
    const std::string line = "cd " + zrShellQuote(folder.string()) + " && (" + command + ") >" +
                             zrShellQuote(out.string()) + " 2>" + zrShellQuote(err.string()) + " </dev/null";
    const int status = std::system(line.c_str());
    ZrScriptResult result;
    result.mExitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.mOut = zrReadText(out);
    result.mErr = zrReadText(err);
    return result;
}
