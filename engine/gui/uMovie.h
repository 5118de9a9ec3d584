#pragma once
// The movie unit: plays one movie file with its sound stream. So far only its
// command state: the status word the game's movie commands test and change,
// the audio flag and the stream volume. Decoding and drawing come with the
// movie player.
//
//   uMovie* m = ...;                 // status 3 once its movie has loaded
//   m->play();                       // 3, 8 or 11 start it, 6 resumes it: 4
//   m->pause();                      // 4 becomes 6
//   m->stop();                       // 4 or 6 become 8
//
// Threads: the game thread.

#include "engine/app/cUnit.h"

#include <cstdint>

class uMovie : public cUnit {
    ZR_DTI_DECLARE(uMovie)

    /// Values of `mStatus` the commands read and write.
    enum Status : int32_t {
        STATUS_NONE = 0,
        STATUS_READY = 3,   ///< loaded, not started
        STATUS_PLAY = 4,
        STATUS_PAUSE = 6,
        STATUS_STOP = 8,
        STATUS_END = 11,    ///< played to its end
    };

    /// Starts a loaded, stopped or ended movie, or resumes a paused one; nothing otherwise.
    void play();
    /// Pauses a playing movie; nothing otherwise.
    void pause();
    /// Stops a playing or paused movie; nothing otherwise.
    void stop();
    /// Volume 0..127: the sound stream gets volume / 127.
    void setVolume(uint32_t volume);

    int32_t mStatus = STATUS_NONE;
    bool mAudioEnable = false;
    float mStreamVolume = 1.0f; ///< linear volume of the movie's sound stream
};
