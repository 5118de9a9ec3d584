#pragma once
// The movie unit: plays one movie file with its sound stream. So far only its
// command state: the status word the game's movie commands test and change,
// the audio flag and the stream volume, and the settings and stream
// description a new unit starts with. Decoding and drawing come with the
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

    bool mLoop = false;
    bool mAudioEnable = true;
    bool mClear = true;         ///< clear the target while no frame is shown
    int32_t mDrawFrame = -1;    ///< frames moved into the textures since play; -1 none
    int32_t mStatus = STATUS_NONE;
    uint32_t mPresentationMode = 0; ///< 0: frames at their time stamps; other: each decoded frame in turn
    uint32_t mVolume = 127;     ///< 0..127
    uint32_t mCategory = 1;     ///< passed to the player
    uint32_t mVideoWidth = 0;
    uint32_t mVideoHeight = 0;
    float mVideoFrameRate = 0.0f;
    float mClipDuration = 0.0f;
    uint32_t mAudioChannels = 0;
    uint32_t mAudioSampleRate = 0;
    uint32_t mAudioBitsPerSample = 0;
    int32_t mLastFetchTime = -1; ///< ms when the last frame was fetched; -1 none
    int32_t mFrameDelay = -1;    ///< ms from that fetch until the frame is due; -1 none
    float mSeekTime = 0.0f;
    float mStreamVolume = 1.0f; ///< linear volume of the movie's sound stream
};
