#pragma once
// What the benchmarks that time threaded work under a busy machine share: one
// process per processor spinning for ever, as a busy machine's other programs.
// Each benchmark program is one source file; this lives in its unnamed namespace.

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// One spinning process per processor while it is set busy (or, constructed busy,
/// while it lives).
class ZrBenchBusyMachine {
public:
    ZrBenchBusyMachine() = default;
    explicit ZrBenchBusyMachine(bool busy) { set(busy); }
    ZrBenchBusyMachine(const ZrBenchBusyMachine&) = delete;
    ZrBenchBusyMachine& operator=(const ZrBenchBusyMachine&) = delete;
    ~ZrBenchBusyMachine() { stop(); }

    void set(bool busy) {
        if (busy == !mPids.empty()) return;
        if (busy) start();
        else stop();
    }

private:
    void start() {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // The child only spins; it ends with the benchmark, even one that crashes.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (;;) asm volatile("");
            }
            if (pid > 0) mPids.push_back(pid);
        }
        // Let the scheduler spread them before anything is timed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    void stop() {
        for (pid_t pid : mPids) ::kill(pid, SIGKILL);
        for (pid_t pid : mPids) ::waitpid(pid, nullptr, 0);
        mPids.clear();
    }
    std::vector<pid_t> mPids;
};

} // namespace
