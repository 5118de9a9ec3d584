#pragma once
// The game area, below the root: it lives while the player is inside the game
// proper, with every mission area below it. It loads the game's common archive
// and the sound streams all missions share, opens the common message window 2 of
// the save's language, chooses the first area below itself
// from the hub's mission number, and holds the room-change request that room
// events, scripts and missions write and the live room carries out.
//
//   auto* game = static_cast<aGame*>(sArea::getInstance()->mpArea[1]);
//   game->mRoomChgNo = 101; game->mRoomChgFlg = 1;   // ask the room to change
//
// Threads: the game thread, from the area manager's frame step; the request
// fields are plain values written and read there.

#include "engine/core/ZrVector.h"
#include "engine/render/cArea.h"
#include "game/main/flow/cFlowRef.h"

#include <cstdint>

class cResource;
class cUnit;

class aGame : public cArea {
    ZR_DTI_DECLARE(aGame)

    static constexpr uint32_t SCENARIO_NUM = 3;
    /// The message window of the common messages.
    static constexpr uint32_t COMMON_WINDOW = 2;

    aGame();
    /// Closes the common message window; stops the stage music, the current scenario's demo voices and the battle music,
    /// then releases every held resource.
    ~aGame() override;

    /// `cArea`'s properties, then the room-change request and the event work.
    void createProperty(ZrPropertyList* list) override;
    /// Kills every unit, waits two frames, then the common archive and the shared streams;
    /// true once the stage music has been requested.
    bool load() override;
    /// Binds the player to pad 0, the frame-rate requests, the second system sound bank,
    /// the common message window, and the first area below by the hub's mission number
    /// when none is live there.
    void start() override;
    /// Every frame: the hub's debug overlays (score, heaps, pad, frame rate), each only
    /// while its debug switch is on.
    void move() override;
    ZrDTI* getParentDTI() override;
    const char* getName() override { return "Game"; }

    /// The area `start` asks for with nothing live below: -1 `aMissionSelect`, 0
    /// `aMission00`, 1 `aMissionBeginDemo`, any other `aMissionSelect`.
    [[nodiscard]] static const char* getFirstAreaName(int32_t missionNo);
    /// The font texture of the common messages: "language\Japan\comon_NOMIP_BM_HQ" for
    /// Japanese (0), "language\moji00_u16_NOMIP_BM_HQ" for every other language.
    [[nodiscard]] static const char* getCommonFontPath(int32_t language);
    /// The common message file of a language 0-5 ("language\America\comon_msg" for 1);
    /// null for any other number.
    [[nodiscard]] static const char* getCommonMessagePath(int32_t language);

    // The room-change request and the event work (properties).
    cUnit* mpFreeCam = nullptr;
    ZrVector3 mPlPos;
    float mPlAngY = 0.0f;
    float mCamAngY = 0.0f;
    /// The stage number, two further words of the stage and the weather; the hub reads them.
    int32_t mStageValue[4] = {};
    int32_t mSurvivalStage = 0;  ///< 101 once every stage of the survival mode is cleared
    bool mSecondChar = false;    ///< the second member of a two-character campaign plays
    uint32_t mRoomChgFlg = 0;
    uint32_t mRoomChgNo = 0;
    uint32_t mEnterDoor = 255;
    uint32_t mEventWork[4] = {};
    bool mPlPosSetFlg = false;

    // The stored return request.
    int32_t mRetryRoomNo = 0;
    uint32_t mRetryEnterDoor = 0;
    uint8_t mRetryPlPosSetFlg = 0;
    int32_t mOrbCountStore = 0; ///< the hub's orb count when a secret objective began

    cFlowRef mCommonArc;                  ///< "rom\system\game_cmn"
    cResource* mpSystemSeBank = nullptr;  ///< "sound\se\system\system01"
    cFlowRef mBattleBgm;                  ///< "sound\bgm\battle\battle"
    cFlowRef mDemoVoice[SCENARIO_NUM];    ///< by scenario: "sound\demo\Demo", "_k", "_vm"
    cFlowRef mStageBgm;                   ///< "sound\bgm\stage\stage"
    uint8_t mLoadStep = 0;
    int32_t mCountdown = 2;

private:
    /// With a message system and a save: window 2 on the common messages of the save's
    /// language with their font, typing interval 8, glyphs of 28 x 28 and layout flags
    /// 0x5000. Without the font the window stays closed; a missing file is reported.
    void openCommonWindow();
};
