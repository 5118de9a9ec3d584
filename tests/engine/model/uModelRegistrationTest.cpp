#include "engine/core/ZrDTI.h"
#include "engine/model/uModel.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

const char* const kModelRegistrations[] = {"Viewport",
                                           "sCamera",
                                           "uCamera",
                                           "uModel",
                                           "uBaseModel",
                                           "uShadow",
                                           "uLightSpaceShadow",
                                           "uStableShadow",
                                           "uUniformShadow",
                                           "uSpotShadow",
                                           "uPointShadow",
                                           "uFilter",
                                           "uDOFFilter",
                                           "uTVNoiseFilter",
                                           "uImagePlaneFilter",
                                           "uCrossFadeFilter",
                                           "uVolumeNoiseFilter",
                                           "uNoiseFogFilter",
                                           "uRadialBlurFilter",
                                           "uMotionBlurFilter",
                                           "uHazeFilter",
                                           "uFishEyeFilter",
                                           "uColorFogFilter",
                                           "uBlurFilter",
                                           "Corrector",
                                           "uColorCorrectFilter",
                                           "uLightScatteringFilter",
                                           "uBloomFilter",
                                           "uToneMapControl",
                                           "uAmbientOcclusionFilter",
                                           "Detector",
                                           "uOutlineFilter",
                                           "uBokehFilter",
                                           "uEdgeAntiAliasingFilter",
                                           "uGodRaysFilter",
                                           "uChromaticAberrationFilter",
                                           "uTangentBlurFilter",
                                           "uToneMapFilter",
                                           "uLevelCorrectFilter",
                                           "uHSVFilter",
                                           "Motion",
                                           "uFog",
                                           "uColorFog",
                                           "uLightScatteringFog",
                                           "cGUIVariable"};

// The record of a class by its name as registered (nested classes under their outer class).
const ZrDTI* registrationFind(const std::string& name) {
    if (name == "Viewport")
        return ZrDTI::findByName("sCamera::Viewport");
    if (name == "Corrector")
        return ZrDTI::findByName("uColorCorrectFilter::Corrector");
    if (name == "Detector")
        return ZrDTI::findByName("uOutlineFilter::Detector");
    if (name == "Motion")
        return ZrDTI::findByName("uModel::Motion");
    return ZrDTI::findByName(name.c_str());
}

} // namespace

TEST(uModelRegistrationTest, The45RecordsExistWithDistinctIdsAndTheirParents) {
    std::set<uint32_t> ids;
    for (const char* name : kModelRegistrations) {
        SCOPED_TRACE(name);
        const ZrDTI* dti = registrationFind(name);
        ASSERT_NE(dti, nullptr);
        EXPECT_EQ(ZrDTI::from(dti->getId()), dti); // the id finds this record, no other
        EXPECT_TRUE(ids.insert(dti->getId()).second);
    }
    EXPECT_EQ(ids.size(), 45u);
    EXPECT_EQ(registrationFind("uBokehFilter")->getParent(), registrationFind("uDOFFilter"));
    EXPECT_EQ(registrationFind("uColorFog")->getParent(), registrationFind("uFog"));
    EXPECT_TRUE(registrationFind("uColorFogFilter")->isHidden());
    EXPECT_TRUE(registrationFind("uLightScatteringFilter")->isHidden());
    EXPECT_FALSE(registrationFind("uBloomFilter")->isHidden());
}

TEST(uModelRegistrationTest, AbstractBasesAreNotCreatedAndConcreteClassesAre) {
    for (const char* name : {"uShadow", "uFilter", "uFog", "uCamera", "cGUIVariable"}) {
        SCOPED_TRACE(name);
        const ZrDTI* dti = registrationFind(name);
        ASSERT_NE(dti, nullptr);
        EXPECT_EQ(dti->newInstance(), nullptr);
        EXPECT_EQ(ZrDTI::from(dti->getId())->newInstance(), nullptr);
    }
    for (const char* name : {"uSpotShadow", "uBokehFilter", "uColorFog", "Corrector", "Motion"}) {
        SCOPED_TRACE(name);
        ZrObject* object = registrationFind(name)->newInstance();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getDTI(), registrationFind(name));
        delete object;
    }
    ZrObject* object = uModel::DTI.newInstance();
    ASSERT_NE(object, nullptr);
    uModel* model = static_cast<uModel*>(object);
    EXPECT_EQ(model->mDrawMode, 0x1827u);
    EXPECT_EQ(model->mBlendNum, 4u);
    EXPECT_EQ(model->KeyFrameNum, 4u);
    EXPECT_FLOAT_EQ(model->mMotionBlurDist, 2000.0f);
    EXPECT_EQ(model->mFootAdjustFilter, 0x3FFFFFFFu);
    EXPECT_EQ(model->mpSelf, model);
    EXPECT_EQ(model->mJointBlock, -1);
    EXPECT_EQ(model->getJointMatrix(0), &model->mWorldMatrix);
    delete object;
}
