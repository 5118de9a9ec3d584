#include "platform/automation/ZrPlatformAutomation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kit = ZrPlatformAutomation;

Kit::Command next(Kit& kit, std::string* name = nullptr) {
    std::string ignored;
    return kit.getNextCommand(name ? name : &ignored);
}

TEST(ZrPlatformAutomationTest, CommandsComeInFileOrder) {
    const std::string text =
        "# comment\r\n"
        "\n"
        "  get_all_options  \r\n"
        "set_option int Jobs = 4\n"
        "set_option real Gamma = 1.25\n"
        "set_option enum Resolution = 1280 x 720\n"
        "set_option bool VSync = true\n"
        "get_current_options\n"
        "set_option bool VSync = 0\n"
        "get_benchmarks\n"
        "run_benchmark bench one\n"
        "run";
    Kit kit;
    kit.startFromText(text.data(), text.size(), nullptr);
    EXPECT_TRUE(kit.isRunning());
    EXPECT_EQ(kit.getBadLineNum(), 0u);
    EXPECT_EQ(next(kit), Kit::COMMAND_GET_ALL_OPTIONS);
    Kit::Value v;
    EXPECT_FALSE(kit.getNextOption(&v)); // not a set-options command

    // A run of option lines is one command.
    EXPECT_EQ(next(kit), Kit::COMMAND_SET_OPTIONS);
    ASSERT_TRUE(kit.getNextOption(&v));
    EXPECT_EQ(v.mType, Kit::TYPE_INT);
    EXPECT_EQ(v.mName, "Jobs");
    EXPECT_EQ(v.mInt, 4);
    ASSERT_TRUE(kit.getNextOption(&v));
    EXPECT_EQ(v.mReal, 1.25);
    ASSERT_TRUE(kit.getNextOption(&v));
    EXPECT_EQ(v.mName, "Resolution");
    EXPECT_EQ(v.mEnum, "1280 x 720");
    ASSERT_TRUE(kit.getNextOption(&v));
    EXPECT_TRUE(v.mBool);
    EXPECT_FALSE(kit.getNextOption(&v));

    EXPECT_EQ(next(kit), Kit::COMMAND_GET_CURRENT_OPTIONS);
    EXPECT_EQ(next(kit), Kit::COMMAND_SET_OPTIONS);
    ASSERT_TRUE(kit.getNextOption(&v));
    EXPECT_FALSE(v.mBool);
    EXPECT_EQ(next(kit), Kit::COMMAND_GET_BENCHMARKS);
    std::string name;
    EXPECT_EQ(next(kit, &name), Kit::COMMAND_RUN_BENCHMARK);
    EXPECT_EQ(name, "bench one");
    EXPECT_EQ(next(kit), Kit::COMMAND_RUN);
    // Used up: Exit, and from then on nothing runs.
    EXPECT_EQ(next(kit), Kit::COMMAND_EXIT);
    EXPECT_FALSE(kit.isRunning());
    EXPECT_EQ(next(kit), Kit::COMMAND_EXIT);
}

TEST(ZrPlatformAutomationTest, BadLinesAreReportedAndSkipped) {
    const std::string text = std::string("run now\n"               // argument where none belongs
                                         "run_benchmark\n"          // no name
                                         "set_option int Jobs = x\n" // not a number
                                         "set_option int Jobs = 99999999999\n"
                                         "set_option real G = nan\n"
                                         "set_option bool V = maybe\n"
                                         "set_option colour C = 1\n"
                                         "set_option int = 3\n"
                                         "launch\n") +
                             std::string(2000, 'x') + "\n" + std::string("ex\0it\n", 6) + "exit\nrun\n";
    Kit kit;
    kit.startFromText(text.data(), text.size(), nullptr);
    EXPECT_EQ(kit.getBadLineNum(), 11u);
    ASSERT_EQ(kit.getReport().size(), 11u);
    EXPECT_EQ(kit.getReport()[0], "error: line 1: takes no argument");
    EXPECT_EQ(kit.getReport()[9], "error: line 10: longer than the longest command");
    // The good line after them still counts; Exit stops the kit at once.
    EXPECT_EQ(next(kit), Kit::COMMAND_EXIT);
    EXPECT_FALSE(kit.isRunning());
    EXPECT_EQ(next(kit), Kit::COMMAND_EXIT);
}

TEST(ZrPlatformAutomationTest, ReportsAndStartFailures) {
    Kit kit;
    EXPECT_FALSE(kit.start("/nonexistent/folder/commands.txt"));
    EXPECT_FALSE(kit.start(""));
    EXPECT_FALSE(kit.start(nullptr));
    EXPECT_FALSE(kit.isRunning());
    EXPECT_EQ(next(kit), Kit::COMMAND_EXIT);

    kit.startFromText("run\n", 4, nullptr);
    kit.addOption({Kit::TYPE_INT, "Jobs", "", 1, 8});
    kit.addOption({Kit::TYPE_ENUM, "Quality", "HIGH", 0, 0});
    Kit::Value v;
    v.mType = Kit::TYPE_REAL;
    v.mName = "Gamma";
    v.mReal = 1.5;
    kit.addOptionValue(v);
    kit.addBenchmark("bench1");
    kit.sendError("Benchmark jump failed.");
    kit.benchmarkStart();
    kit.benchmarkFrame(2.5);
    kit.addResultValue("AvgFPS", 30.0);
    kit.benchmarkEnd();
    const std::vector<std::string> expected = {"option int Jobs 1 8", "option enum Quality = HIGH",
                                               "current real Gamma = 1.5", "benchmark bench1",
                                               "error: Benchmark jump failed.", "benchmark_start",
                                               "frame 2.5", "result AvgFPS = 30", "benchmark_end"};
    EXPECT_EQ(kit.getReport(), expected);
}

} // namespace
