// The services read the switches, options and hub words from their owners when
// those exist, and from the services' own table otherwise.

#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/main/save/sSave.h"
#include "game/main/services/nKaldoServiceState.h"

#include <gtest/gtest.h>

namespace {

struct ServiceStateTableReset {
    ServiceStateTableReset() { nKaldoServiceState::reset(); }
    ~ServiceStateTableReset() { nKaldoServiceState::reset(); }
};

} // namespace

TEST(nKaldoServiceStateTest, OwnersWhenTheyExistElseTheTable) {
    using namespace nKaldoServiceState;
    ServiceStateTableReset table;
    values().mDipSw[DIP_BGM_MUTE] = true;
    values().mCtrlVibrationOff = true;
    values().mIsVibration = false;
    values().mSoundRatio[1] = 0.25f;
    values().mGameDifficulty = 4;
    values().mTimeSlowFlag = true;
    EXPECT_TRUE(isDipSw(DIP_BGM_MUTE));
    EXPECT_TRUE(isCtrlVibrationOff());
    EXPECT_FALSE(isVibrationOption());
    EXPECT_EQ(getSoundRatio(1), 0.25f);
    EXPECT_EQ(getGameDifficulty(), 4);
    EXPECT_TRUE(isTimeSlow());

    {
        sDip dip;
        sSave save;
        sMediator hub;
        // The owners' own values win over the table's.
        EXPECT_FALSE(isDipSw(DIP_BGM_MUTE));
        EXPECT_FALSE(isCtrlVibrationOff());
        EXPECT_TRUE(isVibrationOption());
        EXPECT_EQ(getSoundRatio(1), save.mSoundBgmRatio);
        EXPECT_EQ(getGameDifficulty(), hub.mGameDifficulty);
        EXPECT_FALSE(isTimeSlow());

        ASSERT_TRUE(dip.setSwitch(DIP_SE_MUTE, true));
        dip.mData.mCtrl_VibrationOff = true;
        save.mIsVibration = false;
        save.mSoundVoiceRatio = 0.5f;
        hub.mGameDifficulty = 4;
        hub.mTimeSlowFlag = true;
        EXPECT_TRUE(isDipSw(DIP_SE_MUTE));
        EXPECT_TRUE(isCtrlVibrationOff());
        EXPECT_FALSE(isVibrationOption());
        EXPECT_EQ(getSoundRatio(3), 0.5f);
        EXPECT_EQ(getGameDifficulty(), 4);
        EXPECT_TRUE(isTimeSlow());
        EXPECT_EQ(getSoundRatio(4), 1.0f);
    }
    // Gone again: the table answers.
    EXPECT_TRUE(isDipSw(DIP_BGM_MUTE));
    EXPECT_FALSE(isDipSw(DIP_SE_MUTE));
}
