#include "game/main/services/sKaldoMovie.h"

#include "game/actor/uKaldoMovie.h"

ZR_DTI_DEFINE(sKaldoMovie, cSystem, 0)

sKaldoMovie* sKaldoMovie::spInstance = nullptr;

sKaldoMovie::sKaldoMovie() { spInstance = this; }

sKaldoMovie::~sKaldoMovie() {
    if (spInstance == this) spInstance = nullptr;
}

void sKaldoMovie::issue(uKaldoMovie* movie, uint8_t command) {
    movie->mCommand = command;
    movie->mLastCommand = uKaldoMovie::CMD_NONE;
    // The routine byte sends the unit to its command step.
    movie->mRno = (movie->mRno & ~0xFFu) | 1u;
}

void sKaldoMovie::play(uKaldoMovie* movie) {
    if (!movie) return;
    issue(movie, uKaldoMovie::CMD_PLAY);
    movie->play();
}

void sKaldoMovie::pause(uKaldoMovie* movie) {
    if (!movie) return;
    issue(movie, uKaldoMovie::CMD_PAUSE);
    movie->pause();
}

void sKaldoMovie::resume(uKaldoMovie* movie) {
    if (!movie || movie->mStatus != uMovie::STATUS_PAUSE) return;
    issue(movie, uKaldoMovie::CMD_RESUME);
    movie->play();
}

void sKaldoMovie::stop(uKaldoMovie* movie) {
    if (!movie) return;
    issue(movie, uKaldoMovie::CMD_STOP);
    movie->stop();
}

void sKaldoMovie::setVolume(uKaldoMovie* movie, uint32_t volume) {
    if (!movie || !movie->mAudioEnable) return;
    movie->setVolume(volume);
}
