// The room defaults: their defaults, the force accessors, the file through the
// serialiser's binary form, and `clear`.

#include "engine/io/ZrMemoryStream.h"
#include "game/data/rRoomDefault.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void expectVector(const ZrVector3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(rRoomDefaultTest, StartsWithShadowGroupZeroOnAndGroupOneOff) {
    rRoomDefault r;
    EXPECT_STREQ(r.getExtension(), "rdf");
    EXPECT_EQ(r.mAttr, cResource::ATTR_NATIVE);
    const cRoomDefaultData& d = r.mData;
    EXPECT_FALSE(d.mPlSetting.mShadowCastOff);
    EXPECT_FALSE(d.mPlSetting.mShadowRecvOff);
    EXPECT_TRUE(d.mPlSetting.mShadowCastOff1);
    EXPECT_TRUE(d.mPlSetting.mShadowRecvOff1);
    EXPECT_FALSE(d.mEnemyShadowCastOff);
    EXPECT_FALSE(d.mEnemyShadowRecvOff);
    EXPECT_TRUE(d.mEnemyShadowCastOff1);
    EXPECT_TRUE(d.mEnemyShadowRecvOff1);
    expectVector(d.mPlSetting.mLightMapScale, 1, 1, 1);
    EXPECT_FLOAT_EQ(d.mLightColorScale3.w, 1.0f);
    EXPECT_FLOAT_EQ(d.mLDR2Curve, 0.01f);
    EXPECT_FLOAT_EQ(d.mLDR2Range, 2.0f);
    // Nothing is written by the resource itself.
    ZrMemoryStream out(64, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    EXPECT_FALSE(r.save(&out));
}

TEST(rRoomDefaultTest, TheForceKeepsVectorDirectionAndPowerTogether) {
    cRoomDefaultData d;
    d.setForceVec(ZrVector3(3, 0, 4));
    EXPECT_FLOAT_EQ(d.getForcePower(), 5.0f);
    expectVector(d.getForceDir(), 0.6f, 0.0f, 0.8f);
    // A zero force keeps its direction.
    d.setForceVec(ZrVector3(0, 0, 0));
    EXPECT_FLOAT_EQ(d.getForcePower(), 0.0f);
    expectVector(d.getForceVec(), 0, 0, 0);
    expectVector(d.getForceDir(), 0.6f, 0.0f, 0.8f);
    // A direction is taken as given.
    d.setForcePower(5.0f);
    d.setForceDir(ZrVector3(2, 0, 0));
    expectVector(d.getForceVec(), 10, 0, 0);
    expectVector(d.getForceDir(), 2, 0, 0);
    // Too short to divide by: the vector is its own direction.
    d.setForceVec(ZrVector3(1e-8f, 0, 0));
    expectVector(d.getForceDir(), 1e-8f, 0, 0);
}

TEST(rRoomDefaultTest, AFileReadsBackAndClearKeepsThePlayerSetting) {
    rRoomDefault written;
    cRoomDefaultData& w = written.mData;
    w.mPlPos = ZrVector3(120, 5, -300);
    w.mPlAngY = 90.0f;
    w.mCmrAngY = 1.5f;
    w.mPlSetting.mShadowCastOff = true;
    w.mPlSetting.mLightMapScale = ZrVector3(2, 3, 4);
    w.mEnemyShadowRecvOff1 = false;
    w.setForceVec(ZrVector3(0, 0, 2));
    w.mPtclColorScale2 = ZrVector4(0.5f, 0.25f, 1, 1);
    w.mLightIntensityScale3 = 3.0f;
    w.mOrbColorScale = ZrVector4(1, 0, 0, 1);
    w.mLDR2Curve = 0.5f;
    ZrMemoryStream out(1024, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    ASSERT_TRUE(written.write(&out));

    rRoomDefault r;
    ZrMemoryStream in(out.getBuffer(), out.tell(), ZrMemoryStream::MODE_READ);
    ASSERT_TRUE(r.load(&in));
    const cRoomDefaultData& d = r.mData;
    expectVector(d.mPlPos, 120, 5, -300);
    EXPECT_FLOAT_EQ(d.mPlAngY, 90.0f);
    EXPECT_FLOAT_EQ(d.mCmrAngY, 1.5f);
    EXPECT_TRUE(d.mPlSetting.mShadowCastOff);
    expectVector(d.mPlSetting.mLightMapScale, 2, 3, 4);
    EXPECT_FALSE(d.mEnemyShadowRecvOff1);
    // The power is read last: the force is the loaded direction times the loaded power.
    expectVector(d.getForceVec(), 0, 0, 2);
    EXPECT_FLOAT_EQ(d.getForcePower(), 2.0f);
    EXPECT_FLOAT_EQ(d.mPtclColorScale2.y, 0.25f);
    EXPECT_FLOAT_EQ(d.mLightIntensityScale3, 3.0f);
    EXPECT_FLOAT_EQ(d.mOrbColorScale.y, 0.0f);
    EXPECT_FLOAT_EQ(d.mLDR2Curve, 0.5f);

    r.clear();
    EXPECT_FLOAT_EQ(d.mPtclColorScale2.y, 1.0f);
    EXPECT_FLOAT_EQ(d.mOrbColorScale.y, 1.0f);
    EXPECT_FLOAT_EQ(d.mLDR2Curve, 0.01f);
    expectVector(d.mPlPos, 0, 0, 0);
    EXPECT_TRUE(d.mPlSetting.mShadowCastOff);
    expectVector(d.mPlSetting.mLightMapScale, 2, 3, 4);
}

TEST(rRoomDefaultTest, BytesOfAnotherFormAreRefused) {
    ZrLogCapture log;
    rRoomDefault written;
    ZrMemoryStream out(1024, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    ASSERT_TRUE(written.write(&out));
    std::vector<uint8_t> bytes(out.getBuffer(), out.getBuffer() + out.tell());
    const std::vector<std::vector<uint8_t>> broken = {
        {},                                                   // empty
        {'P', 'L', 'A', 0, 17, 0, 0, 0},                      // another format
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)), // cut short
    };
    for (const std::vector<uint8_t>& b : broken) {
        rRoomDefault r;
        std::vector<uint8_t> copy = b;
        ZrMemoryStream in(copy.data(), static_cast<uint32_t>(copy.size()), ZrMemoryStream::MODE_READ);
        EXPECT_FALSE(r.load(&in)) << b.size();
        EXPECT_FLOAT_EQ(r.mData.mLDR2Range, 2.0f);
    }
    EXPECT_NE(log.text(ZrLog::CHANNEL_ERROR).find("is not a room default file"), std::string::npos);
}

} // namespace
