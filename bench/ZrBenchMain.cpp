// Main of every benchmark program. Benchmarks are named "<group>/<implementation>"
// with our own implementations called "ours" (or "ours_<kind>" where several of
// ours compete); after the run, each anchor of a
// group is printed as a ratio to ours (anchor time / our time, so above 1.0
// means ours is faster), taken from the medians of the repetitions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            // With repetitions only the median aggregate counts; a single run counts as is.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            std::string base = run.run_name.str();
            const size_t slash = base.find('/');
            if (slash == std::string::npos) continue;
            const std::string group = base.substr(0, slash);
            std::string impl = base.substr(slash + 1);
            const size_t more = impl.find('/');
            if (more != std::string::npos) impl = impl.substr(0, more);
            const double t = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate || mTimes[group].find(impl) == mTimes[group].end())
                mTimes[group][impl] = t;
        }
    }

    void printRatios() const {
        std::printf("\nRatios (anchor time / our time, median; above 1.0 means ours is faster)\n");
        // Implementations named "ours" or "ours_<kind>" are ours; every other one is an anchor.
        // A "floor_<kind>" is a bound that no implementation of a design can pass: it is an
        // anchor of ours, and is itself compared with the other anchors.
        auto isOurs = [](const std::string& impl) { return impl == "ours" || impl.rfind("ours_", 0) == 0; };
        auto isFloor = [](const std::string& impl) { return impl.rfind("floor_", 0) == 0; };
        for (const auto& [group, impls] : mTimes) {
            for (const auto& [mine, ourTime] : impls) {
                if (!(isOurs(mine) || isFloor(mine)) || ourTime <= 0) continue;
                for (const auto& [impl, t] : impls) {
                    if (isOurs(impl) || (isFloor(mine) && isFloor(impl))) continue;
                    std::printf("  %-20s %-12s vs %-16s %6.2fx\n", group.c_str(), mine.c_str(), impl.c_str(),
                                t / ourTime);
                }
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> mTimes;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
