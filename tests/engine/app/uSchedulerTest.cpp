#include "engine/app/uScheduler.h"
#include "engine/app/uSchedulerEdit.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/core/ZrString.h"
#include "tests/engine/app/cSchedulerFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// An object held by a unit: what object tracks bind.
class cSdlPart : public ZrObject {
    ZR_DTI_DECLARE(cSdlPart)
    void createProperty(ZrPropertyList* list) override {
        list->addField("mValue", ZrProperty::TYPE_F32, 0, this, &mValue);
    }
    float mValue = 0;
};

/// A unit with one member of each kind the value tracks write.
class cSdlTarget : public cUnit {
    ZR_DTI_DECLARE(cSdlTarget)
    ~cSdlTarget() override {
        if (mpRes) mpRes->release();
    }
    void createProperty(ZrPropertyList* list) override {
        using P = ZrProperty;
        cUnit::createProperty(list);
        list->addField("mS32", P::TYPE_S32, 0, this, &mS32);
        list->addField("mS64", P::TYPE_S64, 0, this, &mS64);
        list->addField("mVec", P::TYPE_VECTOR4, 0, this, &mVec);
        list->addField("mF32", P::TYPE_F32, 0, this, &mF32);
        list->addField("mF64", P::TYPE_F64, 0, this, &mF64);
        list->addField("mBool", P::TYPE_BOOL, 0, this, &mBool);
        list->addField("mpLink", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpLink);
        P res;
        list->addCopy(res.initCustom(this, "mpRes", "resource", &mpRes, 0, 0));
        list->addField("mText", P::TYPE_STRING, 0, this, &mText);
        list->addField("mMatrix", P::TYPE_MATRIX44, 0, this, &mMatrix);
        list->addField("mArray", P::TYPE_F32, P::ATTR_ARRAY, this, mArray, 3);
        list->addField("mpPart", P::TYPE_CLASSREF, P::ATTR_REFERENCE, this, &mpPart);
        P event;
        event.mName = "Hit";
        event.mType = P::TYPE_EVENT32;
        event.mAttr = P::ATTR_NOSTORE | P::ATTR_EVENT;
        event.mpOwner = this;
        event.mpGetter = P::fn(&onHit);
        list->addCopy(event);
    }
    static void onHit(void* owner, uint32_t argument) { static_cast<cSdlTarget*>(owner)->mHits.push_back(argument); }

    int32_t mS32 = -1;
    int64_t mS64 = -1;
    ZrVector4 mVec;
    float mF32 = -1;
    double mF64 = -1;
    bool mBool = false;
    ZrObject* mpLink = nullptr;
    cResource* mpRes = nullptr;
    ZrString mText;
    ZrMatrix44 mMatrix;
    float mArray[3] = {};
    cSdlPart mPart;
    ZrObject* mpPart = &mPart;
    std::vector<uint32_t> mHits;
};

/// A unit that cannot be created through its record.
class cSdlAbstract : public cUnit {
    ZR_DTI_DECLARE(cSdlAbstract)
};

/// A main system that lists a system object.
class cSdlMain : public sMain {
    ZR_DTI_DECLARE(cSdlMain)
    void createProperty(ZrPropertyList* list) override {
        sMain::createProperty(list);
        list->addField("mpNothing", ZrProperty::TYPE_CLASSREF, 0, this, &mpNothing);
        list->addField("mpPart", ZrProperty::TYPE_CLASSREF, 0, this, &mpPart);
    }
    ZrObject* mpNothing = nullptr;
    cSdlPart mPart;
    ZrObject* mpPart = &mPart;
};

} // namespace

ZR_DTI_DEFINE(cSdlPart, ZrObject, 0)
ZR_DTI_DEFINE(cSdlTarget, cUnit, 0)
ZR_DTI_DEFINE_ABSTRACT(cSdlAbstract, cUnit, 0)
ZR_DTI_DEFINE(cSdlMain, sMain, 0)

namespace {

constexpr uint32_t TARGET_LINE = 2;

class uSchedulerTest : public cSchedulerFixture<cSdlMain> {
protected:
    /// A schedule whose track 0 is a target unit on line 2; `fill` adds the other tracks.
    uScheduler* playTarget(cSdlBuilder b, const std::string& path = "sdl\\t") {
        b.mTracks.insert(b.mTracks.begin(), cSdlBuilder::Track{});
        b.mTracks[0].mKind = rScheduler::KIND_UNIT;
        b.mTracks[0].mWord12 = cSdlTarget::DTI.getId();
        b.mTracks[0].mLine = TARGET_LINE;
        b.mTracks[0].mName = "target";
        return play(load(path, b));
    }
    cSdlTarget* target(uScheduler* s) { return static_cast<cSdlTarget*>(s->getTrackUnit(0)); }
};

TEST_F(uSchedulerTest, StartsPausedAtFrameZeroAndListsItsProperties) {
    uScheduler s;
    EXPECT_EQ(s.getFrameF(), 0.0f);
    EXPECT_EQ(s.getPrevFrame(), -1.0f);
    EXPECT_TRUE(s.mPause);
    EXPECT_TRUE(s.mLoop);
    EXPECT_TRUE(s.mMarkerAdjust);
    EXPECT_EQ(s.mSpeed, 1.0f);
    EXPECT_EQ(s.getLength(), 0u);
    s.setFrame(12); // only with a schedule
    EXPECT_EQ(s.getFrame(), 0u);
    s.move(); // nothing without a schedule
    EXPECT_EQ(s.getFrameF(), 0.0f);

    ZrPropertyList list;
    s.createProperty(&list);
    std::vector<std::string> names;
    bool own = false;
    for (ZrProperty* e = list.getTail(); e; e = e->mpNewer) {
        if (std::string(e->mName) == "mpScheduler") own = true;
        if (own) names.push_back(e->mName);
    }
    const std::vector<std::string> expected = {"mpScheduler",   "Frame",        "FrameF",          "mSpeed",
                                               "mPause",        "mLoop",        "mFloorFrame",     "Marker Control",
                                               "mMarkerNo",     "mMarkerFrame", "mMarkerAdjust",   "UnitList",
                                               "mpUnitList",    "mbDemoScheduler", "mbDemoParent", "mbScrScheduler",
                                               "mbScrParent"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(list.find("mpUnitList")->mAttr, 0x00B1);
    EXPECT_EQ(list.find("Marker Control")->mAttr, 0x0006);
    EXPECT_EQ(list.find("mbScrParent")->mAttr, 0x0003);
    EXPECT_EQ(list.find("mFloorFrame")->mAttr, 0x0001);
    EXPECT_EQ(list.find("Frame")->mAttr, 0x0080);

    // The editing variant is the same player with a hidden record.
    EXPECT_TRUE(uSchedulerEdit::DTI.isHidden());
    EXPECT_EQ(uSchedulerEdit::DTI.getParent(), &uScheduler::DTI);
}

TEST_F(uSchedulerTest, FrameAdvancesAndWrapsAtTheEnds) {
    struct Case {
        float mSpeed;
        bool mLoop;
        float mFrom;
        float mFrame;
        float mPrevious;
    };
    // Length 100; the previous frame becomes the frame before the advance unless it wraps
    // forwards with loop on.
    const Case cases[] = {
        {1, true, 99.5f, 0, -1},   {1, false, 99.5f, 100, 99.5f}, {-1, true, 0.5f, 100, 0.5f},
        {-1, false, 0.5f, 0, 0.5f}, {0.5f, true, 10, 10.5f, 10},   {2, false, 100, 100, 100},
    };
    for (const Case& c : cases) {
        uScheduler* s = play(load("len", cSdlBuilder()));
        s->setPause(false);
        s->mSpeed = c.mSpeed;
        s->mLoop = c.mLoop;
        s->setFrameF(c.mFrom);
        s->move();
        EXPECT_FLOAT_EQ(s->getFrameF(), c.mFrame) << c.mSpeed << " " << c.mLoop << " " << c.mFrom;
        EXPECT_FLOAT_EQ(s->getPrevFrame(), c.mPrevious) << c.mSpeed << " " << c.mLoop << " " << c.mFrom;
        s->die();
    }
    // The delta time scales the step; a paused player stays.
    uScheduler* s = play(load("len", cSdlBuilder()));
    s->setPause(false);
    s->mDeltaTime = 2.5f;
    EXPECT_EQ(s->getNextFrame(), 2u);
    s->move();
    EXPECT_FLOAT_EQ(s->getFrameF(), 2.5f);
    EXPECT_EQ(s->getFrame(), 2u);
    s->setPause(true);
    s->move();
    EXPECT_FLOAT_EQ(s->getFrameF(), 2.5f);
    s->setFrame(40);
    EXPECT_EQ(s->getFrame(), 40u);
}

TEST_F(uSchedulerTest, ValueKindsAndModes) {
    struct V4 {
        float v[4];
    };
    cSdlBuilder b;
    using K = rScheduler::Kind;
    // Track 1.. : owner is track 0, the target unit.
    b.property(K::KIND_F32, 0, "mF32", ZrProperty::TYPE_F32).key(10, 3, 1.0f).key(20, 0, 3.0f);
    b.property(K::KIND_S32, 0, "mS32").key(10, 3, 0).key(20, 0, 10);
    b.property(K::KIND_S64, 0, "mS64").key(10, 1, int64_t(1) << 40);
    b.property(K::KIND_F64, 0, "mF64").key(10, 5, 0.0).key(20, 5, 10.0).key(30, 0, 10.0);
    b.property(K::KIND_VECTOR4, 0, "mVec").key(10, 3, V4{{0, 1, 2, 3}}).key(20, 0, V4{{10, 11, 12, 13}});
    b.property(K::KIND_BOOL, 0, "mBool").key(10, 0, uint8_t(3));
    b.property(K::KIND_OBJECT_REF, 0, "mpLink").key(10, 0, uint32_t(0)).key(12, 0, uint32_t(5)).key(30, 0, uint32_t(99));
    b.property(K::KIND_STRING, 0, "mText").ref(10, 0, 0, "hello");
    b.property(K::KIND_MATRIX44, 0, "mMatrix");
    float m0[16] = {}, m1[16] = {};
    for (int i = 0; i < 16; ++i) m1[i] = float(i);
    b.mTracks.back().mKeys = {10 | (3u << 24), 20};
    b.mTracks.back().mValues.resize(128);
    std::memcpy(b.mTracks.back().mValues.data(), m0, 64);
    std::memcpy(b.mTracks.back().mValues.data() + 64, m1, 64);
    uScheduler* s = playTarget(b);
    ASSERT_EQ(s->getTrackCount(), 10u);

    // Before the first key nothing is written.
    s->setFrameF(5);
    s->move();
    cSdlTarget* t = target(s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mF32, -1.0f);
    EXPECT_EQ(t->mS32, -1);
    EXPECT_EQ(t->mpLink, nullptr);

    s->setFrameF(15.5f);
    s->move();
    EXPECT_FLOAT_EQ(t->mF32, 2.1f);          // linear
    EXPECT_EQ(t->mS32, 5);                    // linear in single precision, truncated: 5.5
    EXPECT_EQ(t->mS64, (int64_t(1) << 40) + 5); // offset by whole frames
    // Spline between 0 and 10 with tangents 5 and 5 at t = 0.55.
    const double u = 0.55;
    EXPECT_NEAR(t->mF64, (2 * 0 - 2 * 10 + 5 + 5) * u * u * u + (3 * 10 - 0 - 10 - 5) * u * u + 5 * u + 0, 1e-9);
    EXPECT_FLOAT_EQ(t->mVec.x, 5.5f);
    EXPECT_FLOAT_EQ(t->mVec.w, 8.5f);
    EXPECT_TRUE(t->mBool);
    EXPECT_EQ(t->mpLink, t);                  // track 5's object: the target it writes
    EXPECT_STREQ(t->mText.getText(), "hello");
    EXPECT_FLOAT_EQ(t->mMatrix.m[3][3], 0.55f * 15.0f);
    EXPECT_FLOAT_EQ(t->mMatrix.m[0][1], 0.55f * 1.0f);

    // After the last key its value holds, also for linear and spline keys.
    s->setFrameF(50);
    s->move();
    EXPECT_FLOAT_EQ(t->mF32, 3.0f);
    EXPECT_EQ(t->mS32, 10);
    EXPECT_EQ(t->mS64, (int64_t(1) << 40) + 40);
    EXPECT_DOUBLE_EQ(t->mF64, 10.0);
    EXPECT_FLOAT_EQ(t->mVec.y, 11.0f);
    EXPECT_EQ(t->mpLink, nullptr);            // index 99: beyond the tracks
    EXPECT_FLOAT_EQ(t->mMatrix.m[2][1], 9.0f);
}

TEST_F(uSchedulerTest, TriggerKeysFireOnlyInTheFrameThatPassesThem) {
    cSdlBuilder b;
    b.property(rScheduler::KIND_EVENT, 0, "Hit").key(10, rScheduler::MODE_TRIGGER, uint32_t(7));
    b.property(rScheduler::KIND_S32, 0, "mS32").key(10, rScheduler::MODE_TRIGGER, int32_t(4));
    uScheduler* s = playTarget(b);
    s->setPause(false);
    s->mSpeed = 0.8f;
    s->setFrameF(9.6f);
    s->move(); // evaluates 9.6: before the key
    cSdlTarget* t = target(s);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->mHits.empty());
    s->move(); // 9.6 -> 10.4 passes the key
    EXPECT_EQ(t->mHits, std::vector<uint32_t>{7});
    EXPECT_EQ(t->mS32, 4);
    t->mS32 = 0;
    s->move(); // 10.4 -> 11.2: passed already
    s->move();
    EXPECT_EQ(t->mHits, std::vector<uint32_t>{7});
    EXPECT_EQ(t->mS32, 0);

    // Paused on the key's frame, nothing is written again until the pause is toggled: the
    // next move then evaluates the current frame anew, trigger included.
    s->setPause(true);
    s->setFrame(10);
    s->move();
    EXPECT_EQ(t->mHits.size(), 2u); // the frame was set from outside: evaluated once
    s->move();
    EXPECT_EQ(t->mHits.size(), 2u);
    s->setPause(false);
    EXPECT_FLOAT_EQ(s->getPrevFrame(), 9.0f);
    s->mSpeed = 0;
    s->move();
    EXPECT_EQ(t->mHits.size(), 3u);
}

TEST_F(uSchedulerTest, ModesAboveSplineSetNothingOnIntegersAndStepOnFloats) {
    cSdlBuilder b;
    b.property(rScheduler::KIND_S32, 0, "mS32").key(0, 9, int32_t(4)).key(10, 0, int32_t(8));
    b.property(rScheduler::KIND_F32, 0, "mF32").key(0, 9, 4.0f).key(10, 0, 8.0f);
    b.property(rScheduler::KIND_F32, 0, "mArray", ZrProperty::TYPE_F32, 2).key(0, 0, 6.0f);
    b.property(rScheduler::KIND_F32, 0, "mArray", ZrProperty::TYPE_F32, 3).key(0, 0, 7.0f);
    // Single precision rounds the largest integer up out of range: the processor's answer,
    // INT32_MIN, rather than an undefined conversion.
    b.property(rScheduler::KIND_S64, 0, "mS64").key(0, 3, INT64_MAX).key(10, 0, INT64_MAX);
    b.property(rScheduler::KIND_F32, 0, "mF64").key(0, 3, 0.0f);
    b.property(rScheduler::KIND_S32, 0, "mBool").key(0, 3, INT32_MAX).key(10, 0, INT32_MAX);
    uScheduler* s = playTarget(b);
    s->setFrameF(5);
    s->move();
    cSdlTarget* t = target(s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mS32, -1);
    EXPECT_EQ(t->mF32, 4.0f);
    // An indexed member gets the element of its track; one it lacks is not written.
    EXPECT_EQ(t->mArray[2], 6.0f);
    EXPECT_EQ(t->mArray[0], 0.0f);
    EXPECT_EQ(t->mArray[1], 0.0f);
    EXPECT_EQ(t->mS64, INT64_MIN);
    EXPECT_EQ(t->mF64, 0.0);   // an f32 track writes a double member widened
    EXPECT_TRUE(t->mBool);     // INT32_MIN through setInteger: any non-zero value is true
}

TEST_F(uSchedulerTest, MarkersNumberAndPlaceTheFrame) {
    cSdlBuilder b;
    b.mLength = 300;
    b.mMarker = 1;
    b.add(rScheduler::KIND_FOLDER);
    b.add(rScheduler::KIND_MARKER).mark(0).mark(100).mark(200);
    uScheduler* s = play(load("markers", b));
    s->setFrameF(150.5f);
    EXPECT_EQ(s->getMarkerNo(), 1u);
    EXPECT_FLOAT_EQ(s->getMarkerFrame(), 50.5f);
    s->setFrameF(250);
    EXPECT_EQ(s->getMarkerNo(), 2u);
    s->setMarkerNo(7);
    EXPECT_FLOAT_EQ(s->getFrameF(), 200.0f);
    s->setMarkerNo(1);
    EXPECT_FLOAT_EQ(s->getFrameF(), 100.0f);
    s->setMarkerFrame(500);
    EXPECT_FLOAT_EQ(s->getFrameF(), 199.0f);
    s->setMarkerFrame(-5);
    EXPECT_FLOAT_EQ(s->getFrameF(), 100.0f);
    s->setMarkerNo(2);
    s->setMarkerFrame(500); // after the last marker the length bounds it
    EXPECT_FLOAT_EQ(s->getFrameF(), 299.0f);

    // Without a marker track: number 0 and the frame itself; a marker track without keys
    // gives 0xFFFFFFFF.
    uScheduler* plain = play(load("plain", cSdlBuilder()));
    plain->setFrameF(42.5f);
    EXPECT_EQ(plain->getMarkerNo(), 0u);
    EXPECT_FLOAT_EQ(plain->getMarkerFrame(), 42.5f);
    plain->setMarkerNo(3);
    plain->setMarkerFrame(3);
    EXPECT_FLOAT_EQ(plain->getFrameF(), 42.5f);
    cSdlBuilder empty;
    empty.mMarker = 1;
    empty.add(rScheduler::KIND_FOLDER);
    empty.add(rScheduler::KIND_MARKER);
    EXPECT_EQ(play(load("empty", empty))->getMarkerNo(), 0xFFFFFFFFu);
    uScheduler none;
    EXPECT_EQ(none.getMarkerNo(), 0u);
    EXPECT_EQ(none.getMarkerFrame(), 0.0f);
}

TEST_F(uSchedulerTest, MarkerAdjustAndFloorFrameChooseTheEvaluatedFrame) {
    struct Case {
        bool mFloor;
        bool mAdjust;
        float mFrame;
        float mValue;
    };
    // mF32 = frame (offset mode from key 0 with value 0); a marker at 100.
    const Case cases[] = {
        {false, true, 99.5f, 99.0f}, {false, true, 100.0f, 100.0f}, {false, false, 99.5f, 99.5f},
        {true, false, 10.7f, 10.0f}, {false, true, 10.7f, 10.7f},
    };
    int n = 0;
    for (const Case& c : cases) {
        cSdlBuilder b;
        b.mLength = 200;
        b.mbFloorFrame = c.mFloor;
        b.mMarker = 2;
        b.property(rScheduler::KIND_F32, 0, "mF32").key(0, rScheduler::MODE_OFFSET, 0.0f);
        b.add(rScheduler::KIND_MARKER).mark(100);
        uScheduler* s = playTarget(b, "adjust" + std::to_string(n++));
        s->mMarkerAdjust = c.mAdjust;
        s->setFrameF(c.mFrame);
        s->move();
        EXPECT_EQ(s->mFloorFrame, c.mFloor);
        ASSERT_NE(target(s), nullptr);
        EXPECT_FLOAT_EQ(target(s)->mF32, c.mValue) << c.mFloor << c.mAdjust << c.mFrame;
        s->die();
    }
}

TEST_F(uSchedulerTest, UnitTracksCreateKeepAndReplaceTheirUnits) {
    cSdlBuilder b;
    b.unit(cSdlTarget::DTI.getId(), "b", 3, 1ull << 40);
    b.unit(0x7FFF0001, "nothing", 3);                        // unknown class
    b.unit(cSdlAbstract::DTI.getId(), "abstract", 3);        // cannot be created
    b.unit(cSdlTarget::DTI.getId(), "no line", 60);          // a line the unit system lacks
    uScheduler* s = playTarget(b);
    ASSERT_EQ(s->getUnitTrackCount(), 5u);
    frame();
    cSdlTarget* a = target(s);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getMoveLine(), TARGET_LINE);
    EXPECT_EQ(mUnit->countLineUnits(TARGET_LINE), 1u);
    cUnit* second = s->getTrackUnit(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getMoveLine(), 3u);
    EXPECT_EQ(second->mUnitGroup, 1ull << 40);
    EXPECT_EQ(s->getTrackUnit(2), nullptr);
    EXPECT_EQ(s->getTrackUnit(3), nullptr);
    EXPECT_EQ(s->getTrackUnit(4), nullptr); // no unit left behind off every line
    EXPECT_EQ(s->getTrack(3)->mpDef, nullptr); // disabled
    EXPECT_EQ(s->getTrack(4)->mpDef, nullptr);
    EXPECT_NE(s->getTrack(2)->mpDef, nullptr); // without a class: never creates, stays
    EXPECT_EQ(s->getTrackUnit(5), nullptr);

    // Names and classes find unit tracks; a track without a class never matches.
    EXPECT_EQ(s->findTrack(&cSdlTarget::DTI, "b"), 1);
    EXPECT_EQ(s->findTrack(&cUnit::DTI, "target"), 0);
    EXPECT_EQ(s->findTrack(&cUnit::DTI, "nothing"), -1);
    EXPECT_EQ(s->findTrack(&uScheduler::DTI, "b"), -1);

    // The unit follows the player's draw-enable bit and its line, and keeps its groups.
    s->setFlag(cUnit::BE_DRAW_ENABLE, false);
    mUnit->removeUnit(second);
    mUnit->addUnit(5, second, 0);
    frame();
    EXPECT_FALSE(second->hasFlag(cUnit::BE_DRAW_ENABLE));
    EXPECT_EQ(second->getMoveLine(), 3u);
    EXPECT_EQ(second->mUnitGroup, 1ull << 40);
    EXPECT_EQ(mUnit->countLineUnits(5), 0u);

    // A unit that ends itself is replaced in the next move; the watch lets go of it first.
    a->die();
    cUnitWatchList::get().checkAll(); // the main system's check of the frame
    frame();
    cSdlTarget* replaced = target(s);
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, a);
    EXPECT_TRUE(replaced->isAlive());
    for (int i = 0; i < 3; ++i) frame(); // the old one is deleted meanwhile
    EXPECT_EQ(target(s), replaced);
    EXPECT_EQ(mUnit->countLineUnits(TARGET_LINE), 1u);

    // The unit list property reads the same units.
    ZrPropertyList list;
    s->createProperty(&list);
    ZrProperty* units = list.find("mpUnitList");
    EXPECT_EQ(units->getCount(), 5u);
    units->mIndex = 1;
    EXPECT_EQ(units->getObject(), second);
    units->mIndex = 7;
    EXPECT_EQ(units->getObject(), nullptr);

    // Giving no schedule ends the units and leaves no tracks; moves do nothing then.
    s->setResource(nullptr);
    EXPECT_EQ(s->getTrackCount(), 0u);
    EXPECT_EQ(s->getUnitTrackCount(), 0u);
    EXPECT_EQ(replaced->getState(), uint32_t(cUnit::STATE_DYING));
    EXPECT_EQ(second->getState(), uint32_t(cUnit::STATE_DYING));
    frame();
    frame();
    EXPECT_EQ(mUnit->countLineUnits(TARGET_LINE), 0u);
    EXPECT_EQ(mUnit->countLineUnits(3), 0u);
}

TEST_F(uSchedulerTest, EndingThePlayerEndsItsUnitsUnlessToldNot) {
    cSdlBuilder b;
    uScheduler* s = playTarget(b);
    frame();
    cUnit* a = target(s);
    ASSERT_NE(a, nullptr);
    s->die();
    EXPECT_EQ(s->getState(), uint32_t(cUnit::STATE_DYING));
    EXPECT_EQ(s->getTrackCount(), 0u);
    EXPECT_EQ(a->getState(), uint32_t(cUnit::STATE_DYING));

    // With the fix bit the player stays and keeps its tracks.
    uScheduler* fixed = playTarget(b, "sdl\\fixed");
    fixed->setFlag(cUnit::BE_FIX, true);
    fixed->die();
    EXPECT_EQ(fixed->getTrackCount(), 1u);

    // Without the kill-units flag, destroying the player leaves its units running; a
    // rebuild ends them all the same.
    uScheduler* keep = playTarget(b, "sdl\\keep");
    keep->mbKillUnits = false;
    keep->move();
    cUnit* kept = target(keep);
    ASSERT_NE(kept, nullptr);
    keep->rebuildTracks();
    EXPECT_EQ(kept->getState(), uint32_t(cUnit::STATE_DYING));
    keep->move();
    kept = target(keep);
    ASSERT_NE(kept, nullptr);
    mUnit->removeUnit(keep);
    delete keep;
    EXPECT_TRUE(kept->isAlive());
}

TEST_F(uSchedulerTest, SystemAndObjectTracksBindWhatTheyName) {
    cSdlBuilder b;
    using K = rScheduler::Kind;
    b.add(K::KIND_SYSTEM).mWord12 = cSdlPart::DTI.getId();                    // 1: the main system's part
    b.property(K::KIND_F32, 1, "mValue").key(0, 0, 3.0f);                     // 2
    b.property(K::KIND_OBJECT, 0, "mpPart", ZrProperty::TYPE_CLASSREF);      // 3: the target's part
    b.property(K::KIND_F32, 3, "mValue").key(0, 0, 4.0f);                     // 4
    b.property(K::KIND_F32, 0, "mMissing").key(0, 0, 5.0f);                   // 5: no such member
    b.add(K::KIND_SYSTEM).mWord12 = cSdlTarget::DTI.getId();                  // 6: the main lists none
    b.property(K::KIND_F32, 40, "mValue").key(0, 0, 6.0f);                    // 7: owner beyond the tracks
    uScheduler* s = playTarget(b);
    s->move();
    cSdlMain* main = static_cast<cSdlMain*>(mMain.get());
    cSdlTarget* t = target(s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(s->getTrackObject(1), &main->mPart);
    EXPECT_EQ(main->mPart.mValue, 3.0f);
    EXPECT_EQ(s->getTrackObject(3), &t->mPart);
    EXPECT_EQ(t->mPart.mValue, 4.0f);
    EXPECT_EQ(s->getTrack(5)->mpDef, nullptr);
    EXPECT_EQ(s->getTrack(6)->mpDef, nullptr);
    EXPECT_NE(s->getTrack(7)->mpDef, nullptr);

    // The object track follows its property: a new part is bound in the next move.
    cSdlPart other;
    t->mpPart = &other;
    s->setFrameF(1);
    s->move();
    EXPECT_EQ(s->getTrackObject(3), &other);
    EXPECT_EQ(other.mValue, 4.0f);
    t->mpPart = &t->mPart; // the unit's destructor must not meet the local
}

TEST_F(uSchedulerTest, ResourceKeysHoldTheirOwnReferenceInAField) {
    rScheduler* a = load("res\\a", cSdlBuilder());
    rScheduler* c = load("res\\c", cSdlBuilder());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    cSdlBuilder b;
    b.property(rScheduler::KIND_RESOURCE, 0, "mpRes")
        .ref(0, 0, rScheduler::DTI.getId(), "res\\a")
        .ref(10, 0, rScheduler::DTI.getId(), "res\\c")
        .ref(20, 0, 0, "");
    uScheduler* s = playTarget(b);
    s->move();
    cSdlTarget* t = target(s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mpRes, a);
    EXPECT_EQ(a->mRefCount, 3); // ours, the schedule's, the field's
    s->setFrameF(12);
    s->move();
    EXPECT_EQ(t->mpRes, c);
    EXPECT_EQ(a->mRefCount, 2);
    EXPECT_EQ(c->mRefCount, 3);
    s->setFrameF(25);
    s->move();
    EXPECT_EQ(t->mpRes, nullptr);
    EXPECT_EQ(c->mRefCount, 2);
    a->release();
    c->release();
}

TEST_F(uSchedulerTest, SchedulePathsAndParentsDecideTheModes) {
    uScheduler* demo = play(load("demo\\d", cSdlBuilder()));
    EXPECT_TRUE(demo->mbDemoScheduler);
    EXPECT_FALSE(demo->mbScrScheduler);
    uScheduler* scr = play(load("ui\\scr\\st01", cSdlBuilder()));
    EXPECT_FALSE(scr->mbDemoScheduler);
    EXPECT_TRUE(scr->mbScrScheduler);

    // A player created by a cut-scene player inherits its mode as a parent flag, and then
    // is a cut-scene player whatever its own schedule's path.
    cSdlBuilder b;
    b.unit(uScheduler::DTI.getId(), "child", 4);
    uScheduler* parent = play(load("demo\\parent", b));
    parent->move();
    uScheduler* child = static_cast<uScheduler*>(parent->getTrackUnit(0));
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->mbDemoParent);
    EXPECT_FALSE(child->mbScrParent);
    child->setResource(load("plain", cSdlBuilder()));
    child->getResource()->release();
    EXPECT_TRUE(child->mbDemoScheduler);

    // Through the property: the setter takes its own reference.
    rScheduler* r = load("demo\\prop", cSdlBuilder());
    uScheduler viaProperty;
    ZrPropertyList list;
    viaProperty.createProperty(&list);
    list.find("mpScheduler")->setObject(r);
    EXPECT_EQ(viaProperty.getResource(), r);
    EXPECT_EQ(r->mRefCount, 2);
    list.find("mpScheduler")->setObject(nullptr);
    EXPECT_EQ(r->mRefCount, 1);
    r->release();
}

TEST_F(uSchedulerTest, ClearingTheUnitSystemDeletesNestedPlayersSafely) {
    // The child player runs on a line before its parent's, so the unit system meets it first.
    cSdlBuilder inner;
    inner.unit(cSdlTarget::DTI.getId(), "leaf", 6);
    rScheduler* leaf = load("nested\\inner", inner);
    cSdlBuilder outer;
    outer.unit(uScheduler::DTI.getId(), "child", 0);
    uScheduler* parent = new uScheduler;
    mUnit->addUnit(5, parent, 0);
    parent->setResource(load("nested\\outer", outer));
    parent->getResource()->release();
    parent->move();
    auto* child = static_cast<uScheduler*>(parent->getTrackUnit(0));
    ASSERT_NE(child, nullptr);
    child->setResource(leaf);
    leaf->release();
    child->move();
    ASSERT_NE(child->getTrackUnit(0), nullptr);
    mUnit->clear(); // no player may reach a unit deleted before it
    EXPECT_EQ(mUnit->countLineUnits(0), 0u);
    EXPECT_EQ(mUnit->countLineUnits(5), 0u);
    EXPECT_EQ(mUnit->countLineUnits(6), 0u);
}

} // namespace
