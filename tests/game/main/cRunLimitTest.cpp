// The bounded run's switches and its frame count (the area side is shown by the
// program walk test, which starts the real program).

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/render/cArea.h"
#include "game/main/cRunLimit.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// An area that only has a name.
class cRunLimitTestArea : public cArea {
    ZR_DTI_DECLARE(cRunLimitTestArea)
    const char* getName() override { return mpName; }
    const char* mpName = "Test";
};
ZR_DTI_DEFINE(cRunLimitTestArea, cArea, 0)

struct RunLimitCase {
    std::vector<const char*> args;
    uint32_t frames;
    const char* until;
    bool ok;
};

TEST(cRunLimitTest, ReadsItsSwitchesAndIgnoresBadValues) {
    const RunLimitCase cases[] = {
        {{"brannoc"}, 0, "", true},
        {{"brannoc", "-noconsole"}, 0, "", true},
        {{"brannoc", "-frames", "600"}, 600, "", true},
        {{"brannoc", "/FRAMES", "7", "-Until", "Room998"}, 7, "Room998", true},
        {{"brannoc", "-until", "aKaldo", "-frames"}, 0, "aKaldo", false},  // no count
        {{"brannoc", "-frames", "0"}, 0, "", false},
        {{"brannoc", "-frames", "12x"}, 0, "", false},
        {{"brannoc", "-frames", "99999999999"}, 0, "", false},
        {{"brannoc", "-until", "-frames", "5"}, 5, "", false},             // no name
        {{"brannoc", "-framesx", "5"}, 0, "", true},                         // another switch
    };
    for (const RunLimitCase& c : cases) {
        ZrLogCapture log;
        cRunLimit limit;
        EXPECT_EQ(limit.parse(static_cast<int32_t>(c.args.size()), c.args.data()), c.ok) << c.args.size();
        EXPECT_EQ(limit.mFrameMax, c.frames) << c.args.back();
        EXPECT_EQ(limit.mUntil, c.until) << c.args.back();
        EXPECT_EQ(limit.isActive(), c.frames != 0 || *c.until) << c.args.back();
    }
}

TEST(cRunLimitTest, EndsOnceAfterItsFramesAndLogsTheWalk) {
    ZrLogCapture log;
    cRunLimit idle;
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(idle.step(nullptr));
    EXPECT_EQ(idle.mFrames, 0u); // without switches nothing is counted or logged

    const char* args[] = {"brannoc", "-frames", "3"};
    cRunLimit limit;
    ASSERT_TRUE(limit.parse(3, args));
    EXPECT_FALSE(limit.step(nullptr));
    EXPECT_FALSE(limit.step(nullptr));
    EXPECT_TRUE(limit.step(nullptr));
    EXPECT_FALSE(limit.step(nullptr)); // once only
    std::string all;
    for (uint32_t channel = 0; channel < ZrLog::CHANNEL_NUM; ++channel) all += log.text(channel);
    EXPECT_NE(all.find("run: areas (none) (frame 1)"), std::string::npos) << all;
    EXPECT_NE(all.find("run: 3 frames run; the program ends"), std::string::npos) << all;
}

TEST(cRunLimitTest, EndsOnceTheAreaIsLiveAndStarted) {
    ZrLogCapture log;
    sUnit units{32, 64};
    sArea areas;
    cRunLimitTestArea root, room;
    root.mpName = "aKaldo";
    room.mpName = "Room998";
    areas.mpArea[0] = &root;
    areas.mAreaPt = 1;
    const char* args[] = {"brannoc", "-until", "Room998"};
    cRunLimit limit;
    ASSERT_TRUE(limit.parse(3, args));
    EXPECT_FALSE(limit.step(&areas));
    // Live but still loading: not yet.
    areas.mpArea[1] = &room;
    areas.mAreaPt = 2;
    EXPECT_FALSE(limit.step(&areas));
    room.mInit = true;
    EXPECT_TRUE(limit.step(&areas));
    // The type record's name counts as well.
    cRunLimit byClass;
    const char* classArgs[] = {"brannoc", "-until", "cRunLimitTestArea"};
    ASSERT_TRUE(byClass.parse(3, classArgs));
    EXPECT_TRUE(byClass.step(&areas));
    areas.mpArea[0] = areas.mpArea[1] = nullptr;
    areas.mAreaPt = 0;

    std::string all;
    for (uint32_t channel = 0; channel < ZrLog::CHANNEL_NUM; ++channel) all += log.text(channel);
    EXPECT_NE(all.find("run: areas aKaldo (frame 1)"), std::string::npos) << all;
    EXPECT_NE(all.find("run: areas aKaldo > Room998 (frame 2)"), std::string::npos) << all;
    EXPECT_EQ(all.find("(frame 3)"), std::string::npos) << all; // no change, no line
    EXPECT_NE(all.find("run: Room998 is live after 3 frames; the program ends"), std::string::npos) << all;
}

} // namespace
