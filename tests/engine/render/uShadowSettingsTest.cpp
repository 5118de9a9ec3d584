// The small settings of lights and shadows: the limit-range bit of a light's
// flags, and the settings each shadow kind lists.

#include "engine/core/ZrPropertyList.h"
#include "engine/render/light/uLight.h"
#include "engine/render/uPointShadow.h"
#include "engine/render/uSpotShadow.h"
#include "engine/render/uStableShadow.h"

#include <gtest/gtest.h>

namespace {

TEST(uShadowSettingsTest, ALightsLimitRangeIsBitSevenOfItsFlags) {
    uLight light;
    light.mLightFlag = 0x80;
    EXPECT_TRUE(light.getLimitRangeEnable());
    light.mLightFlag = ~0x80u;
    EXPECT_FALSE(light.getLimitRangeEnable());
    light.setLimitRangeEnable(true);
    EXPECT_EQ(light.mLightFlag, 0xFFFFFFFFu);
}

TEST(uShadowSettingsTest, SpotAndPointShadowsListTheirSettingsOthersOnlyTheLightMapping) {
    uSpotShadow spot;
    uPointShadow point;
    uStableShadow stable;
    EXPECT_EQ(spot.mShadowKind, uShadow::SHADOW_SPOT);
    EXPECT_EQ(point.mShadowKind, uShadow::SHADOW_POINT);
    for (uShadow* s : {static_cast<uShadow*>(&spot), static_cast<uShadow*>(&point)}) {
        ZrPropertyList list;
        s->createProperty(&list);
        for (const char* name : {"mMappedToLight", "ShadowMapCacheEnable", "LimitRangeEnable", "NearClipDistance"})
            EXPECT_NE(list.find(name), nullptr) << name;
        list.find("NearClipDistance")->setF32(2.5f);
        EXPECT_EQ(s->getNearClipDistance(), 2.5f);
        list.find("LimitRangeEnable")->setU8(1);
        EXPECT_TRUE(s->getLimitRangeEnable());
        s->setLimitRangeEnable(0x200); // the low byte is kept: 0
        EXPECT_FALSE(s->getLimitRangeEnable());
        list.clear();
    }
    ZrPropertyList list;
    stable.createProperty(&list);
    EXPECT_NE(list.find("mMappedToLight"), nullptr);
    EXPECT_EQ(list.find("ShadowMapCacheEnable"), nullptr);
    EXPECT_EQ(list.find("LimitRangeEnable"), nullptr);
    list.clear();
}

} // namespace
