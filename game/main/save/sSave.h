#pragma once
// The save data.
//
// Stands in for the full system, which comes with its own subsystem: the
// class, its type record and the calls the game's main system makes, each
// logged once (engine/core/ZrStandIn.h).

#include "engine/app/cSystem.h"

#include <cstdint>

class sSave : public cSystem {
    ZR_DTI_DECLARE(sSave)

    /// Publishes the instance.
    sSave();
    ~sSave() override;

    /// The one instance, or null.
    [[nodiscard]] static sSave* getInstance() { return spInstance; }

    /// The per-frame step: no work yet.
    void move() override;

    /// Subtitles by the game language: no work yet.
    void setDefaultSubtitles();

    /// English voices by the game language: no work yet.
    void forceEnglishVoice();

private:
    static sSave* spInstance;
};
