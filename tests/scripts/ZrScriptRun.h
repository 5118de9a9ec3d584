#pragma once
// Runs a command line through the shell for the script tests, with its
// standard output and error kept apart.

#include <filesystem>
#include <string>

struct ZrScriptResult {
    int mExitCode = -1; ///< the command's exit status; -1 when it did not end normally
    std::string mOut;
    std::string mErr;
};

/// Runs `command` with /bin/sh in `folder` (which receives the output files).
ZrScriptResult zrRunScript(const std::string& command, const std::filesystem::path& folder);
/// Writes `text` to `path` and makes it executable.
void zrWriteExecutable(const std::filesystem::path& path, const std::string& text);
/// The whole content of a file, empty when it cannot be read.
std::string zrReadText(const std::filesystem::path& path);
/// The text single-quoted for the shell.
std::string zrShellQuote(const std::string& text);
