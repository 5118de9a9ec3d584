#pragma once
// The game movie system: the command front end of the game's movie units. The
// root area's movie steps and the movie units themselves play, pause, resume
// and stop a movie and set its volume through it; each command is written into
// the unit (requested command, last command cleared, routine 1) and then given
// to the engine movie unit. The system keeps no state.
//
// Threads: the game thread.

#include "engine/app/cSystem.h"

#include <cstdint>

class uKaldoMovie;

class sKaldoMovie : public cSystem {
    ZR_DTI_DECLARE(sKaldoMovie)

    /// Publishes the instance.
    sKaldoMovie();
    ~sKaldoMovie() override;

    [[nodiscard]] static sKaldoMovie* getInstance() { return spInstance; }

    /// Plays (or resumes) the movie. A null unit is ignored, as by every command here.
    void play(uKaldoMovie* movie);
    /// Pauses the movie (effective while it plays).
    void pause(uKaldoMovie* movie);
    /// Resumes a paused movie; a movie in any other state is left untouched.
    void resume(uKaldoMovie* movie);
    /// Stops the movie (effective while it plays or is paused).
    void stop(uKaldoMovie* movie);
    /// Volume 0..127 of the movie's sound, only when the movie has audio.
    void setVolume(uKaldoMovie* movie, uint32_t volume);

private:
    static void issue(uKaldoMovie* movie, uint8_t command);

    static sKaldoMovie* spInstance;
};
