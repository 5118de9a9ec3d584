#include "engine/diagnostics/nAutomation.h"

#include <atomic>
#include <string>
#include <vector>

namespace nAutomation {
namespace {
std::vector<std::string> sArgs;
std::vector<const char*> sArgv;
std::atomic<bool> sbReportMarked{false};
ReportLauncher spLauncher = nullptr;
} // namespace

void startup(int32_t argc, const char* const* argv) {
    sArgs.clear();
    sArgv.clear();
    for (int32_t i = 0; argv && i < argc; ++i) sArgs.emplace_back(argv[i] ? argv[i] : "");
    for (const std::string& s : sArgs) sArgv.push_back(s.c_str());
    sArgv.push_back(nullptr);
}

void shutdown() {
    if (sbReportMarked.exchange(false) && spLauncher) spLauncher(getArgc(), getArgv());
    sArgs.clear();
    sArgv.clear();
}

void markReport() { sbReportMarked.store(true); }

void setReportLauncher(ReportLauncher launcher) { spLauncher = launcher; }

int32_t getArgc() { return static_cast<int32_t>(sArgs.size()); }

const char* const* getArgv() { return sArgv.empty() ? nullptr : sArgv.data(); }

} // namespace nAutomation
