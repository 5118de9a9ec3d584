#include "engine/io/ZrFile.h"
#include "engine/io/rArchive.h"
#include "game/actor/uKaldoMovie.h"
#include "game/main/services/sKaldoMovie.h"
#include "game/main/services/sKaldoResource.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// One movie command as the unit sees it afterwards.
struct MovieCommandCase {
    const char* mName;
    void (sKaldoMovie::*mCommand)(uKaldoMovie*);
    int32_t mStatusBefore;
    int32_t mStatusAfter;
    uint8_t mCommandByte;
};

TEST(sKaldoMovieTest, CommandsMarkTheUnitAndDriveTheMovie) {
    sKaldoMovie movies;
    EXPECT_EQ(sKaldoMovie::getInstance(), &movies);
    const MovieCommandCase cases[] = {
        {"play a loaded movie", &sKaldoMovie::play, uMovie::STATUS_READY, uMovie::STATUS_PLAY, uKaldoMovie::CMD_PLAY},
        {"play an ended movie", &sKaldoMovie::play, uMovie::STATUS_END, uMovie::STATUS_PLAY, uKaldoMovie::CMD_PLAY},
        {"play resumes a pause", &sKaldoMovie::play, uMovie::STATUS_PAUSE, uMovie::STATUS_PLAY, uKaldoMovie::CMD_PLAY},
        {"pause while playing", &sKaldoMovie::pause, uMovie::STATUS_PLAY, uMovie::STATUS_PAUSE, uKaldoMovie::CMD_PAUSE},
        {"pause a stopped movie", &sKaldoMovie::pause, uMovie::STATUS_STOP, uMovie::STATUS_STOP, uKaldoMovie::CMD_PAUSE},
        {"resume a pause", &sKaldoMovie::resume, uMovie::STATUS_PAUSE, uMovie::STATUS_PLAY, uKaldoMovie::CMD_RESUME},
        {"stop while paused", &sKaldoMovie::stop, uMovie::STATUS_PAUSE, uMovie::STATUS_STOP, uKaldoMovie::CMD_STOP},
        {"stop a loaded movie", &sKaldoMovie::stop, uMovie::STATUS_READY, uMovie::STATUS_READY, uKaldoMovie::CMD_STOP},
    };
    for (const MovieCommandCase& c : cases) {
        SCOPED_TRACE(c.mName);
        uKaldoMovie movie;
        movie.mStatus = c.mStatusBefore;
        movie.mLastCommand = uKaldoMovie::CMD_PLAY;
        movie.mRno = 0x01020300; // only the routine byte changes
        (movies.*c.mCommand)(&movie);
        EXPECT_EQ(movie.mStatus, c.mStatusAfter);
        EXPECT_EQ(movie.mCommand, c.mCommandByte);
        EXPECT_EQ(movie.mLastCommand, uKaldoMovie::CMD_NONE);
        EXPECT_EQ(movie.mRno, 0x01020301u);
    }
}

TEST(sKaldoMovieTest, ResumeAndVolumeLeaveOtherMoviesUntouched) {
    sKaldoMovie movies;
    // Resume touches only a paused movie, not even its command bytes otherwise.
    for (int32_t status : {uMovie::STATUS_PLAY, uMovie::STATUS_STOP, uMovie::STATUS_READY}) {
        uKaldoMovie movie;
        movie.mStatus = status;
        movie.mCommand = uKaldoMovie::CMD_PAUSE;
        movie.mLastCommand = uKaldoMovie::CMD_PAUSE;
        movies.resume(&movie);
        EXPECT_EQ(movie.mStatus, status);
        EXPECT_EQ(movie.mCommand, uKaldoMovie::CMD_PAUSE);
        EXPECT_EQ(movie.mLastCommand, uKaldoMovie::CMD_PAUSE);
        EXPECT_EQ(movie.mRno, 0u);
    }
    // The volume reaches only a movie with sound, as volume / 127.
    uKaldoMovie silent;
    silent.mAudioEnable = false;
    movies.setVolume(&silent, 64);
    EXPECT_EQ(silent.mStreamVolume, 1.0f);
    uKaldoMovie loud;
    loud.mAudioEnable = true;
    movies.setVolume(&loud, 64);
    EXPECT_FLOAT_EQ(loud.mStreamVolume, 64.0f / 127.0f);
    // A null unit is ignored by every command.
    movies.play(nullptr);
    movies.pause(nullptr);
    movies.resume(nullptr);
    movies.stop(nullptr);
    movies.setVolume(nullptr, 1);
}

class sKaldoResourceTest : public ZrTempDirTest {};

TEST_F(sKaldoResourceTest, TheSamePathTwiceIsOneResourceWithTwoReferences) {
    // An empty archive: magic and version 7, no entries.
    const std::vector<uint8_t> emptyArc = {'A', 'R', 'C', 0, 7, 0, 0, 0};
    zrWriteTestFile(mDir / "nativeDX10", "rom\\room\\st998.arc", emptyArc);
    {
        sKaldoResource system;
        EXPECT_EQ(sKaldoResource::getInstance(), &system);
        EXPECT_EQ(sResource::getInstance(), &system);
        system.setRootDirectory(ZrFile::fromHostPath(mDir.c_str()).c_str());

        cResource* first = system.loadResource(&rArchive::DTI, "rom\\room\\st998", sResource::LOAD_SYNC);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->getState() & cResource::STATE_LOADED);
        cResource* second = system.loadResourceEx(&rArchive::DTI, "rom\\room\\st998", true, sResource::LOAD_SYNC);
        EXPECT_EQ(second, first);
        EXPECT_EQ(first->mRefCount, 2);
        // Only-find on a path nobody loaded gives null instead of loading.
        EXPECT_EQ(system.loadResource(&rArchive::DTI, "rom\\room\\st999", sResource::LOAD_FIND_ONLY), nullptr);
        second->release();
        first->release();
    }
    EXPECT_EQ(sKaldoResource::getInstance(), nullptr);
}

} // namespace
