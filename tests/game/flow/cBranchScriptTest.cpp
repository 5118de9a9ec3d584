#include "game/enemy/cBranchScript.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// Actions: 0x01 n records n; 0x02 waits. Condition: 0x10 v is v (0 or 1). Anything else
/// is outside this script's format.
class cBranchScriptProbe : public cBranchScript {
public:
    std::vector<int> mLog;

protected:
    Step action(const uint8_t*& pos) override {
        if (pos[0] == 0x01) {
            mLog.push_back(pos[1]);
            pos += 2;
            return Step::NEXT;
        }
        if (pos[0] == 0x02) {
            ++pos;
            return Step::WAIT;
        }
        return Step::BAD;
    }
    int32_t condition(const uint8_t*& pos) override {
        if (pos[0] != 0x10) return -1;
        const int32_t v = pos[1];
        pos += 2;
        return v;
    }
    bool skipAction(const uint8_t*& pos) override {
        if (pos[0] == 0x01) pos += 2;
        else if (pos[0] == 0x02) pos += 1;
        else return false;
        return true;
    }
    bool skipCondition(const uint8_t*& pos) override {
        if (pos[0] != 0x10) return false;
        pos += 2;
        return true;
    }
};

struct BranchCase {
    const char* name;
    std::vector<uint8_t> script;
    std::vector<int> log;
};

TEST(cBranchScript, BlocksAndConditionsRunTheRightBranches) {
    const BranchCase cases[] = {
        {"if true", {0xF0, 0x10, 1, 0x01, 5, 0xF8, 0x01, 6, 0xFF}, {5, 6}},
        {"if false", {0xF0, 0x10, 0, 0x01, 5, 0xF8, 0x01, 6, 0xFF}, {6}},
        {"if not", {0xF1, 0x10, 0, 0x01, 5, 0xF8, 0xFF}, {5}},
        {"else taken", {0xF0, 0x10, 0, 0x01, 5, 0xF7, 0x01, 6, 0xF8, 0x01, 7, 0xFF}, {6, 7}},
        {"else skipped", {0xF0, 0x10, 1, 0x01, 5, 0xF7, 0x01, 6, 0xF8, 0x01, 7, 0xFF}, {5, 7}},
        {"and", {0xF0, 0x10, 1, 0xF2, 0x10, 0, 0x01, 5, 0xF8, 0xFF}, {}},
        {"and not", {0xF0, 0x10, 1, 0xF3, 0x10, 0, 0x01, 5, 0xF8, 0xFF}, {5}},
        {"or", {0xF0, 0x10, 0, 0xF4, 0x10, 1, 0x01, 5, 0xF8, 0xFF}, {5}},
        {"or not", {0xF0, 0x10, 0, 0xF5, 0x10, 1, 0x01, 5, 0xF8, 0xFF}, {}},
        {"left to right", {0xF0, 0x10, 0, 0xF4, 0x10, 1, 0xF2, 0x10, 0, 0x01, 5, 0xFB, 0xFF}, {}},
        {"nested skip", {0xF0, 0x10, 0, 0xF0, 0x10, 1, 0x01, 5, 0xF8, 0x01, 6, 0xF8, 0x01, 7, 0xFF}, {7}},
        {"inner else skipped", {0xF0, 0x10, 0, 0xF6, 0x01, 5, 0xF7, 0x01, 6, 0xF8, 0xF7, 0x01, 8, 0xF8, 0xFF}, {8}},
        {"break", {0xF6, 0xF0, 0x10, 1, 0x01, 5, 0xF9, 0x01, 6, 0xF8, 0x01, 7, 0xFF}, {5, 7}},
        {"no-ops", {0xFC, 0xFD, 0xFE, 0xFA, 0x01, 1, 0xFB, 0xFF}, {1}},
    };
    for (const BranchCase& c : cases) {
        cBranchScriptProbe s;
        EXPECT_FALSE(s.runData(c.script.data())) << c.name;
        EXPECT_EQ(s.mLog, c.log) << c.name;
        EXPECT_EQ(s.getDepth(), 0) << c.name;
    }
}

TEST(cBranchScript, AWaitingActionResumesWhereItStopped) {
    const uint8_t script[] = {0x01, 1, 0xF0, 0x10, 1, 0x02, 0x01, 2, 0xF8, 0x01, 3, 0xFF};
    cBranchScriptProbe s;
    EXPECT_TRUE(s.runData(script));
    EXPECT_EQ(s.mLog, (std::vector<int>{1}));
    EXPECT_EQ(s.getDepth(), 1);
    EXPECT_FALSE(s.run());
    EXPECT_EQ(s.mLog, (std::vector<int>{1, 2, 3}));
    // At the end byte, a further run ends again without doing anything.
    EXPECT_FALSE(s.run());
    EXPECT_EQ(s.mLog.size(), 3u);
}

TEST(cBranchScript, NullAndForeignCodesEndTheRun) {
    cBranchScriptProbe s;
    EXPECT_FALSE(s.runData(nullptr));

    // A code outside the format, as an action, a condition or while skipping: one line each.
    const std::vector<std::vector<uint8_t>> bad = {
        {0x01, 1, 0x7F, 0x01, 2, 0xFF},
        {0xF0, 0x33, 0x01, 2, 0xF8, 0xFF},
        {0xF0, 0x10, 0, 0x7E, 0xF8, 0xFF},
        {0xF2, 0x10, 1, 0xFF},
    };
    for (const auto& script : bad) {
        ZrLogCapture log;
        cBranchScriptProbe p;
        EXPECT_FALSE(p.runData(script.data()));
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "outside the script format"));
        EXPECT_EQ(p.getData(), nullptr);
        EXPECT_FALSE(p.run()); // ended: a later run does nothing and says nothing
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
    }
}

} // namespace
