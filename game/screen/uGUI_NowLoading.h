#pragma once
// The now-loading screen unit.
//
// Stands in for the full unit, which comes with the GUI screens: it keeps its
// display parameter and draws nothing.

#include "engine/app/cUnit.h"

class uGUI_NowLoading : public cUnit {
    ZR_DTI_DECLARE(uGUI_NowLoading)

    explicit uGUI_NowLoading(float param = 0.0f);
    ~uGUI_NowLoading() override;

    float mParam = 0.0f; ///< the display parameter it was made with
};
