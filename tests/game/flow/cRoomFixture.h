#pragma once
// The live chain the room routine and room script tests run in: a game-area
// stand-in at level 1 with the fields the room reaches by name, mission 0 at
// level 2, room 998 at level 3, and a player on line 13 that notes its restarts.

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aRoom.h"
#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/player/uPlayerSolen.h"

#include <gtest/gtest.h>

/// The game-area fields that rooms, routines and actions reach by their property names.
class cRoomTestGame : public cArea {
    ZR_DTI_DECLARE(cRoomTestGame)

    void createProperty(ZrPropertyList* list) override;
    ZrDTI* getParentDTI() override { return &cArea::DTI; }

    ZrVector3 mPlPos;
    float mPlAngY = 0.5f;
    float mCamAngY = 0.5f;
    uint32_t mRoomChgFlg = 0;
    uint32_t mRoomChgNo = 0;
    uint32_t mEnterDoor = 7;
    bool mPlPosSetFlg = false;
    uint32_t mEventWork[4] = {};
    int32_t mRetryRoomNo = -1;
    int32_t mRetryEnterDoor = -1;
    int32_t mRetryPlPosSetFlg = 0;
    int32_t mOrbCountStore = 0;
};

/// A player that notes its restarts.
class cRoomTestPlayer : public uPlayerSolen {
public:
    void restart(const ZrVector3& pos, float angle, int32_t) override {
        mRestartAt = pos;
        mRestartAngle = angle;
        ++mRestarts;
    }
    ZrVector3 mRestartAt;
    float mRestartAngle = 0.0f;
    int mRestarts = 0;
};

class cRoomFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    sUnit mUnits{32, 64};
    sDip mDip;
    sMediator mHub;
    sSave mSave;
    sArea mAreas;
    cRoomTestGame* mGame = nullptr;
    aMission00* mMission = nullptr;
    aRoom* mRoom = nullptr;
    cRoomTestPlayer* mPlayer = nullptr;
};
