#pragma once
// The root of the live areas: it stays at position 0 for as long as the game
// runs. Its load brings in what every later area needs (the common archive,
// the loading screen of the language, the common shader packages, the
// identifier and front stream requests), its start hands the system sound set-up to the game sound system,
// opens the debug message window 11 ("id\message\msg_debug") with its unit, and
// asks for the start area `aInit` when nothing else is live yet.
//
//   if (auto* root = static_cast<aKaldo*>(sArea::getInstance()->mpArea[0]))
//       root->requestSystemSe(3);                    // a cursor sound
//
// Threads: the game thread, from the area manager's frame step.

#include "engine/render/cArea.h"
#include "game/main/flow/cFlowRef.h"

#include <cstdint>

class cResource;
class uMessage;

class aKaldo : public cArea {
    ZR_DTI_DECLARE(aKaldo)

    aKaldo() = default;
    /// Releases every held resource, closes the debug message window and lets its unit die.
    ~aKaldo() override;

    /// One load row a call: the common archive, the loading screen, the common shader
    /// archives with their packages (handed to the shader system as common packages 0 to 3,
    /// stopping at the first slot without an archive), the two stream requests; true once,
    /// after the last; then the now-loading screen is killed.
    bool load() override;
    /// The frame-rate requests, the system sound set-up, the debug message window, and
    /// `aInit` when alone.
    void start() override;

    /// Plays system sound `number` of the system sound bank; nothing before the start
    /// step or for a number of 64 or more (taken unsigned).
    void requestSystemSe(int32_t number);
    /// The system sound bank, null before the start step.
    [[nodiscard]] cResource* getSystemSeBank() const { return mpSystemSeBank; }

    uint8_t mLoadStep = 0;    ///< the load row
    uint8_t mShaderIndex = 0; ///< the common shader package under way
    cFlowRef mCommonArc;      ///< "rom\system\kaldo_cmn"
    cFlowRef mLoadingArc;     ///< the now-loading screen of the language
    /// The common shader archives "sa\DX10\common0" to 3; a slot whose file does not exist
    /// is never requested. Each is given back once its package is with the shader system.
    cFlowRef mShaderArc[4];
    char mShaderArcPath[4][32] = {}; ///< their paths (the requests keep pointers to them)
    bool mbSoundSetUp = false; ///< set by the start step; system sounds play from then on
    cResource* mpSystemSeBank = nullptr;
    cResource* mpReverb = nullptr;
    /// The debug message window's unit (move line 26, keep-alive flag set); null before the
    /// start step or without a message system.
    uMessage* mpDebugMessage = nullptr;
    cFlowRef mIdStream;       ///< "sound\bgm\id\id_pc"
    cFlowRef mFrontStream;    ///< "sound\sep_for\sep_for"

private:
    /// With a message system: window 11 on "id\message\msg_debug" (message file and font
    /// texture; a missing file is reported and leaves the window closed or without its
    /// font), and the debug unit on it.
    void openDebugWindow();
};
