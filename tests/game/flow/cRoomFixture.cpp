#include "tests/game/flow/cRoomFixture.h"

ZR_DTI_DEFINE(cRoomTestGame, cArea, 0)

void cRoomTestGame::createProperty(ZrPropertyList* list) {
    cArea::createProperty(list);
    using P = ZrProperty;
    list->addField("mPlPos", P::TYPE_VECTOR3, 0, this, &mPlPos);
    list->addField("mPlAngY", P::TYPE_F32, 0, this, &mPlAngY);
    list->addField("mCamAngY", P::TYPE_F32, 0, this, &mCamAngY);
    list->addField("mRoomChgFlg", P::TYPE_U32, 0, this, &mRoomChgFlg);
    list->addField("mRoomChgNo", P::TYPE_U32, 0, this, &mRoomChgNo);
    list->addField("mEnterDoor", P::TYPE_U32, 0, this, &mEnterDoor);
    list->addField("mPlPosSetFlg", P::TYPE_BOOL, 0, this, &mPlPosSetFlg);
    list->addField("mEventWork", P::TYPE_U32, 0, this, mEventWork, 4);
    list->addField("mRetryRoomNo", P::TYPE_S32, 0, this, &mRetryRoomNo);
    list->addField("mRetryEnterDoor", P::TYPE_S32, 0, this, &mRetryEnterDoor);
    list->addField("mRetryPlPosSetFlg", P::TYPE_S32, 0, this, &mRetryPlPosSetFlg);
    list->addField("mOrbCountStore", P::TYPE_S32, 0, this, &mOrbCountStore);
}

void cRoomFixture::SetUp() {
    mGame = new cRoomTestGame();
    mMission = new aMission00();
    mRoom = static_cast<aRoom*>(ZrDTI::findByName("aRoom998")->newInstance());
    mAreas.mpArea[1] = mGame;
    mAreas.mpArea[2] = mMission;
    mAreas.mpArea[3] = mRoom;
    mMission->mAreaPt = 2;
    mRoom->mAreaPt = 3;
    mAreas.mAreaPt = 4;
    mPlayer = new cRoomTestPlayer();
    ASSERT_TRUE(mUnits.addUnit(13, mPlayer, 0));
    mHub.setPlayer(mPlayer);
    aRoom::Status = 0;
}

void cRoomFixture::TearDown() {
    mHub.setPlayer(nullptr);
    for (uint32_t i = 3; i >= 1; --i) {
        delete mAreas.mpArea[i];
        mAreas.mpArea[i] = nullptr;
    }
    mAreas.mAreaPt = 0;
    aRoom::Status = 0;
    aRoom::mFadeInNo = aRoom::mFadeOutNo = aRoom::mFadeDemoInNo = aRoom::mFadeDemoOutNo = 0;
}
