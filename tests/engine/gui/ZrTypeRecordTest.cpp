#include "engine/core/ZrDTI.h"
#include "engine/core/ZrObject.h"
#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/uMovie.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A parent whose record is registered after its children's, as link order may have it: the
// children's registrars run first, the parent's last.
class cRecordLateParent : public ZrObject {
    ZR_DTI_DECLARE(cRecordLateParent)
};
class cRecordEarlyChildA : public cRecordLateParent {
    ZR_DTI_DECLARE(cRecordEarlyChildA)
};
class cRecordEarlyChildB : public cRecordLateParent {
    ZR_DTI_DECLARE(cRecordEarlyChildB)
};
ZR_DTI_DEFINE(cRecordEarlyChildA, cRecordLateParent, 0)
ZR_DTI_DEFINE(cRecordEarlyChildB, cRecordLateParent, 0)
ZR_DTI_DEFINE(cRecordLateParent, ZrObject, 0)

TEST(ZrTypeRecordTest, ChildrenRegisteredBeforeTheirParentStayReachable) {
    const ZrDTI* parent = ZrDTI::findByName("cRecordLateParent");
    ASSERT_EQ(parent, &cRecordLateParent::DTI);
    EXPECT_EQ(parent->getParent(), &ZrObject::DTI);
    // Both children hang under the parent, in registration order, and are found through it.
    ASSERT_EQ(parent->getChild(), &cRecordEarlyChildA::DTI);
    EXPECT_EQ(parent->getChild()->getNext(), &cRecordEarlyChildB::DTI);
    EXPECT_EQ(ZrDTI::findByName("cRecordEarlyChildB", parent), &cRecordEarlyChildB::DTI);
    EXPECT_EQ(ZrDTI::findByName("cRecordEarlyChildA", &ZrObject::DTI), &cRecordEarlyChildA::DTI);
    EXPECT_EQ(ZrDTI::from(ZrDTI::makeId("cRecordEarlyChildA")), &cRecordEarlyChildA::DTI);
}

// The records registered with the draw classes: name, parent and whether the record makes
// instances. (The primitive classes, the null material, the external region and the
// occlusion query are registered with their own classes.)
TEST(ZrTypeRecordTest, TheDrawClassesRecordsCarryTheirParents) {
    struct Row {
        const char* mName;
        const char* mParent;
        bool mAbstract;
    };
    const Row rows[] = {
        {"nDraw::Buffer", "nDraw::Resource", false},
        {"nDraw::Scene", "nDraw::Resource", false},
        {"nDraw::IndexBuffer", "nDraw::Buffer", false},
        {"nDraw::VertexBuffer", "nDraw::Buffer", false},
        {"nGUI::Draw", "ZrObject", false},
        {"cGUIMessageAnalyzer", "ZrObject", false},
        {"rGUIMessage", "cResource", false},
        {"cGUIInstMessage", "cGUIInstNull", false},
        {"cGUIInstText", "cGUIInstMessage", false},
        {"cGUIFontFilter", "ZrObject", true},
        {"cGUIFontFilterShadow", "cGUIFontFilter", false},
        {"cGUIFontFilterBorder", "cGUIFontFilter", false},
        {"cGUIFontFilterShading", "cGUIFontFilter", false},
        {"cGUIFontFilterGradationOverlay", "cGUIFontFilter", false},
        {"cGUIFontFilterTextureBlend", "cGUIFontFilter", false},
        {"rSoundBank", "cResource", false},
        {"nDraw::CommandCache", "nDraw::Resource", false},
        {"nDraw::RasterizerState", "nDraw::Resource", false},
        {"nDraw::DepthStencilState", "nDraw::Resource", false},
        {"nDraw::BlendState", "nDraw::Resource", false},
    };
    for (const Row& r : rows) {
        const ZrDTI* dti = ZrDTI::findByName(r.mName);
        ASSERT_NE(dti, nullptr) << r.mName;
        ASSERT_NE(dti->getParent(), nullptr) << r.mName;
        EXPECT_STREQ(dti->getParent()->getName(), r.mParent) << r.mName;
        EXPECT_EQ(dti->getId(), ZrDTI::makeId(r.mName)) << r.mName;
        EXPECT_EQ(ZrDTI::from(dti->getId()), dti) << r.mName;
        EXPECT_EQ(dti->isAbstract(), r.mAbstract) << r.mName;
        ZrObject* made = dti->newInstance();
        EXPECT_EQ(made != nullptr, !r.mAbstract) << r.mName;
        if (made) {
            EXPECT_EQ(made->getDTI(), dti) << r.mName;
            delete made;
        }
    }
    // The abstract font filter's children are the concrete filters a layout names by id.
    uint32_t children = 0;
    for (const ZrDTI* c = cGUIFontFilter::DTI.getChild(); c; c = c->getNext()) ++children;
    EXPECT_EQ(children, 5u);
}

TEST(ZrTypeRecordTest, ANewMovieUnitStartsWithItsSettings) {
    ZrObject* object = uMovie::DTI.newInstance();
    ASSERT_NE(object, nullptr);
    const uMovie* movie = static_cast<uMovie*>(object);
    EXPECT_FALSE(movie->mLoop);
    EXPECT_TRUE(movie->mAudioEnable);
    EXPECT_TRUE(movie->mClear);
    EXPECT_EQ(movie->mStatus, 0);
    EXPECT_EQ(movie->mPresentationMode, 0u);
    EXPECT_EQ(movie->mVolume, 127u);
    EXPECT_EQ(movie->mCategory, 1u);
    EXPECT_EQ(movie->mDrawFrame, -1);
    EXPECT_EQ(movie->mLastFetchTime, -1);
    EXPECT_EQ(movie->mFrameDelay, -1);
    EXPECT_EQ(movie->mVideoWidth + movie->mVideoHeight + movie->mAudioChannels + movie->mAudioSampleRate +
                  movie->mAudioBitsPerSample,
              0u);
    EXPECT_EQ(movie->mVideoFrameRate + movie->mClipDuration + movie->mSeekTime, 0.0f);
    delete object;
}

} // namespace
