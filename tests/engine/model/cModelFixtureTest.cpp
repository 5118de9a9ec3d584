#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "tools/model_builder/cModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(cModelFixtureTest, TheMotionBankLoadsAndEveryTrackPlays) {
    std::vector<uint8_t> bytes = rMotionList::write(cModelFixture::makeMotionBank(4));
    rMotionList list;
    list.setPath("fixture\\capsule");
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()),
                          ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(list.load(&stream));
    ASSERT_EQ(list.getMotionNum(), 2u);

    // Motion 0: one track per encoding, each playable at any frame to finite values.
    const rMotionList::Motion* every = list.getMotion(0);
    ASSERT_NE(every, nullptr);
    ASSERT_EQ(every->mTrackNum, MotionTrack::ENCODING_NUM);
    for (uint32_t t = 0; t < every->mTrackNum; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(every->mpTrack[t].mEncoding, t);
        MotionTrackSlot slot;
        bindMotionTrack(slot, &every->mpTrack[t]);
        for (float frame : {0.0f, 7.5f, 2.0f, 29.0f, 100.0f}) {
            float v[4];
            evalMotionTrack(v, slot, frame);
            for (float c : v)
                EXPECT_TRUE(std::isfinite(c));
        }
    }

    // Motion 1: the root moves 3 along z over the 30-frame loop.
    const rMotionList::Motion* walk = list.getMotion(1);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->mLoopFrame, 0);
    MotionTrackSlot root;
    bindMotionTrack(root, &walk->mpTrack[0]);
    float v[4];
    evalMotionTrack(v, root, 15.0f);
    EXPECT_FLOAT_EQ(v[2], 1.5f);
    evalMotionTrack(v, root, 30.0f);
    EXPECT_FLOAT_EQ(v[2], 3.0f);
}

TEST(cModelFixtureTest, TheCapsuleIndicesStayInsideItsVertices) {
    const rModel::Image image = cModelFixture::makeCapsule(4, 8, 6, 1.0f);
    ASSERT_EQ(image.mVertex.size(), image.mVertexNum * 16u);
    EXPECT_EQ(image.mVertexNum, 2u + 8u * 7u);
    EXPECT_EQ(image.mIndex.size() % 3, 0u);
    for (uint16_t i : image.mIndex)
        EXPECT_LT(i, image.mVertexNum);
    EXPECT_EQ(image.mPolygonNum, 8u * 2u + 8u * 6u * 2u);
}
