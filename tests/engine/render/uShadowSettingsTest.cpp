// The small settings of lights and shadows: the limit-range bit of a light's
// flags, the settings each shadow kind lists, the shadow system's map cache
// switch, and the light-volume handlers' interface.

#include "engine/core/ZrPropertyList.h"
#include "engine/render/light/cLightVolumeHandler.h"
#include "engine/render/light/uLight.h"
#include "engine/render/light/uPointLight.h"
#include "engine/render/light/uSpotLight.h"
#include "engine/render/scene/sShadow.h"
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
        // The getter gives the byte as stored.
        s->setLimitRangeEnable(0x203);
        EXPECT_EQ(list.find("LimitRangeEnable")->getU8(), 3u);
        // The limit range is not stored with the unit; the others are.
        EXPECT_EQ(list.find("LimitRangeEnable")->mAttr, ZrProperty::ATTR_ACCESSOR | ZrProperty::ATTR_NOSTORE);
        for (const char* name : {"mMappedToLight", "ShadowMapCacheEnable", "NearClipDistance"})
            EXPECT_EQ(list.find(name)->mAttr, ZrProperty::ATTR_ACCESSOR) << name;
        list.clear();
    }
    ZrPropertyList list;
    stable.createProperty(&list);
    EXPECT_NE(list.find("mMappedToLight"), nullptr);
    EXPECT_EQ(list.find("ShadowMapCacheEnable"), nullptr);
    EXPECT_EQ(list.find("LimitRangeEnable"), nullptr);
    list.clear();
}

TEST(uShadowSettingsTest, PointAndSpotLightsListTheLimitRangeBitOtherLightsDoNot) {
    uPointLight point;
    uSpotLight spot;
    for (uLight* light : {static_cast<uLight*>(&point), static_cast<uLight*>(&spot)}) {
        SCOPED_TRACE(light->getDTI()->getName());
        ZrPropertyList list;
        light->createProperty(&list);
        ZrProperty* e = list.find("LimitRangeEnable");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->mType, ZrProperty::TYPE_BOOL);
        EXPECT_EQ(e->mAttr, ZrProperty::ATTR_ACCESSOR | ZrProperty::ATTR_NOSTORE);
        // Bit 7 as 0 or 1, whatever the other bits; the setter touches bit 7 only.
        light->mLightFlag = 0xFFFFFF7Fu;
        EXPECT_EQ(e->getU8(), 0u);
        light->mLightFlag = 0x80;
        EXPECT_EQ(e->getU8(), 1u);
        light->mLightFlag = 0x1234;
        e->setU8(1);
        EXPECT_EQ(light->mLightFlag, 0x12B4u);
        e->setU8(0);
        EXPECT_EQ(light->mLightFlag, 0x1234u);
        list.clear();
    }
    uLight plain;
    ZrPropertyList list;
    plain.createProperty(&list);
    EXPECT_EQ(list.find("LimitRangeEnable"), nullptr);
    list.clear();
}

TEST(uShadowSettingsTest, TheShadowSystemListsItsMapCacheSwitch) {
    sShadow shadows;
    EXPECT_EQ(shadows.getShadowMapCacheEnable(), 0u);
    ZrPropertyList list;
    shadows.createProperty(&list);
    ZrProperty* e = list.find("ShadowMapCacheEnable");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mType, ZrProperty::TYPE_BOOL);
    EXPECT_EQ(e->mAttr, ZrProperty::ATTR_ACCESSOR);
    e->setU8(1);
    EXPECT_EQ(shadows.getShadowMapCacheEnable(), 1u);
    // The setter keeps the low byte; the getter gives it back as stored.
    shadows.setShadowMapCacheEnable(0x102);
    EXPECT_EQ(e->getU8(), 2u);
    list.clear();
}

/// A handler that counts its calls, as the light and shadow handlers implement the interface.
class uShadowSettingsTestHandler : public cLightVolumeHandler {
public:
    explicit uShadowSettingsTestHandler(int* destroyed) : mpDestroyed(destroyed) {}
    ~uShadowSettingsTestHandler() override { ++*mpDestroyed; }
    void update(uLight*) override { ++mUpdateNum; }
    bool isCulled(cDraw*, uLight*) override { return true; }
    void draw(cDraw*, uLight*) override {}
    int mUpdateNum = 0;
    int* mpDestroyed;
};

TEST(uShadowSettingsTest, AHandlerDeletedThroughTheInterfaceRunsItsOwnDestructor) {
    int destroyed = 0;
    cLightVolumeHandler* handler = new uShadowSettingsTestHandler(&destroyed);
    handler->update(nullptr);
    EXPECT_TRUE(handler->isCulled(nullptr, nullptr));
    EXPECT_EQ(static_cast<uShadowSettingsTestHandler*>(handler)->mUpdateNum, 1);
    delete handler;
    EXPECT_EQ(destroyed, 1);
}

} // namespace
