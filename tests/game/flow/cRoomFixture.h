#pragma once
// The live chain the room routine and room script tests run in: a game-area
// stand-in at level 1 with the fields the room reaches by name, mission 0 at
// level 2, room 998 at level 3, and a player on line 13 that notes its restarts.

#include "engine/app/sArea.h"
#include "engine/app/sUnit.h"
#include "engine/core/ZrPropertyList.h"
#include "game/main/flow/aMission00.h"
#include "game/main/flow/aRoom.h"
#include "game/main/flow/cRoomScript.h"
#include "game/main/save/sSave.h"
#include "game/main/sDip.h"
#include "game/main/sMediator.h"
#include "game/player/uPlayerSolen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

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

/// A room whose name table is given by the test.
class cNamedRoom : public aRoom {
public:
    const char* getScriptString(int32_t index) override {
        return index >= 0 && index < static_cast<int32_t>(mNames.size()) ? mNames[index] : nullptr;
    }
    std::vector<const char*> mNames;
};

/// Runs script bytes in the fixture's room followed by "room flag 9 on" and the end byte,
/// so that an action reading the wrong number of operand bytes shows as a missing flag.
class cRoomScriptRunFixture : public cRoomFixture {
protected:
    static constexpr uint8_t SYNC_FLAG = 9;
    /// Whether the run stopped (retry or pause) and whether it reached the flag.
    struct ScriptRun {
        bool stopped;
        bool synced;
    };
    ScriptRun runScript(std::vector<uint8_t> bytes) {
        bytes.insert(bytes.end(), {0x01, 1, SYNC_FLAG, 0xFF});
        mScript = std::move(bytes);
        mRoom->clearEventFlag(SYNC_FLAG);
        const bool stopped = mRunner.runData(mScript.data());
        return {stopped, mRoom->isEventFlag(SYNC_FLAG)};
    }
    /// Runs the held script on from where it stood.
    ScriptRun again() {
        const bool stopped = mRunner.run();
        return {stopped, mRoom->isEventFlag(SYNC_FLAG)};
    }
    /// Puts a room with a name table of the test's in the room's place (level 3).
    cNamedRoom* useNamedRoom() {
        delete mAreas.mpArea[3];
        auto* named = new cNamedRoom();
        named->mAreaPt = 3;
        mAreas.mpArea[3] = mRoom = named;
        return named;
    }
    cRoomScript mRunner;
    std::vector<uint8_t> mScript;
};
