#include "engine/gui/uMovie.h"

ZR_DTI_DEFINE(uMovie, cUnit, 0)

void uMovie::play() {
    if (mStatus == STATUS_READY || mStatus == STATUS_STOP || mStatus == STATUS_END || mStatus == STATUS_PAUSE)
        mStatus = STATUS_PLAY;
}

void uMovie::pause() {
    if (mStatus == STATUS_PLAY) mStatus = STATUS_PAUSE;
}

void uMovie::stop() {
    if (mStatus == STATUS_PLAY || mStatus == STATUS_PAUSE) mStatus = STATUS_STOP;
}

void uMovie::setVolume(uint32_t volume) { mStreamVolume = static_cast<float>(volume) * 0.007874016f; }
