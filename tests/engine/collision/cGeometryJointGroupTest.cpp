#include "engine/collision/cGeometryJoint.h"
#include "engine/collision/cGeometryJointGroup.h"
#include "engine/collision/cModelLink.h"
#include "engine/collision/cMotionSequenceSupport.h"
#include "engine/core/ZrPropertyList.h"
#include "engine/geometry/object/ZrGeomCapsule.h"
#include "engine/geometry/object/ZrGeomSphere.h"
#include "tests/engine/collision/cCollisionTestUtil.h"
#include "tests/engine/collision/cJointModelRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

using namespace nCollision;

namespace {

// A group of two entries on `model`: a sphere on joint 1 (mode 1) and a swept sphere on
// joint 2 (mode 1), both at the joint's position with radius 0.5.
std::unique_ptr<cGeometryJointGroup> makeGroup(uModel* model) {
    auto g = std::make_unique<cGeometryJointGroup>();
    const uint32_t kinds[] = {ZrGeometry::KIND_SPHERE, ZrGeometry::KIND_SWEPT_SPHERE};
    const int32_t joints[] = {1, 2};
    for (uint32_t i = 0; i < 2; ++i) {
        ZrGeometry* shape = ZrGeometry::createGeometry(kinds[i]);
        if (kinds[i] == ZrGeometry::KIND_SPHERE)
            static_cast<ZrGeomSphere*>(shape)->mSphere = ZrSphere(ZrVector3(0, 0, 0), 0.5f);
        else
            static_cast<ZrGeomCapsule*>(shape)->mCapsule =
                ZrCapsule(ZrVector3(0, 0, 0), ZrVector3(0, 0, 0), 0.5f);
        const int32_t at = g->addGeometry(shape, true);
        delete shape;
        EXPECT_EQ(at, int32_t(i));
        g->setupEntry(i);
        cGeometryJoint* e = g->getJointEntry(i);
        e->mAttachMode = cGeometryJoint::ATTACH_JOINT_POS;
        e->mJointNo[0] = joints[i];
    }
    g->setModel(model);
    return g;
}

const ZrCapsule& sweepOf(const cGeometryJointGroup& g) {
    return static_cast<const ZrGeomCapsule*>(g.getJointEntry(1)->mpAttachGeometry)->mCapsule;
}

// A bank whose motion 0 runs 30 frames and carries bit 2 of page 0 over frames 5 and 6.
rMotionList::Image sequenceBank() {
    rMotionList::Image bank;
    rMotionList::Image::Entry m;
    m.mFrameNum = 30;
    m.mLoopFrame = -1;
    m.mHasSequence = true;
    m.mSequence[0] = {{0x0, 5}, {0x4, 2}, {0x0, 23}};
    bank.mMotion = {m};
    return bank;
}

} // namespace

TEST(cGeometryJointGroupTest, NewGroupMakesGeometryJoints) {
    std::unique_ptr<ZrObject> made(cGeometryJointGroup::DTI.newInstance());
    ASSERT_NE(made, nullptr);
    auto* g = static_cast<cGeometryJointGroup*>(made.get());
    EXPECT_EQ(g->getElementDTI(), &cGeometryJoint::DTI);
    EXPECT_EQ(g->mID, 0xFFFFFFFFu);
    EXPECT_EQ(g->mpMotionSequenceSupport, nullptr);
    ZrGeomSphere s;
    ASSERT_EQ(g->addGeometry(&s, true), 0);
    EXPECT_NE(g->getJointEntry(0), nullptr);
    EXPECT_EQ(g->getFreeObject(0), nullptr);
    EXPECT_EQ(g->getFreeObject(5), nullptr);
}

TEST(cGeometryJointGroupTest, SetModelBindsEveryEntryAndStartsTheSweepsThere) {
    cJointModelRig rig(4);
    rig.moveTo({0, 0, 0});
    auto g = makeGroup(nullptr);
    EXPECT_EQ(g->getJointEntry(0)->mpModel, nullptr);

    g->setModel(&rig.mUnit);
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(g->getJointEntry(i)->mpModel, &rig.mUnit);
    const auto* sphere = static_cast<const ZrGeomSphere*>(g->getJointEntry(0)->mpAttachGeometry);
    expectVec3(sphere->mSphere.pos(), rig.jointPos(1));
    expectVec3(sweepOf(*g).p0, rig.jointPos(2)); // no sweep across the jump to the model
    expectVec3(sweepOf(*g).p1, rig.jointPos(2));

    // One step of motion sweeps; binding the same model again restarts nothing.
    const ZrVector3 before = rig.jointPos(2);
    rig.moveTo({0, 6, 0});
    g->update();
    expectVec3(sweepOf(*g).p0, before);
    expectVec3(sweepOf(*g).p1, before + ZrVector3(0, 6, 0));
    g->setModel(&rig.mUnit);
    expectVec3(sweepOf(*g).p0, before);
    expectVec3(g->getJointEntry(1)->mBeforeAttachPos0, before);

    // Unbinding: the world shapes become the local ones.
    g->setModel(nullptr);
    EXPECT_EQ(g->getJointEntry(0)->mpModel, nullptr);
    expectVec3(sphere->mSphere.pos(), {0, 0, 0});
}

TEST(cGeometryJointGroupTest, AModelWhoseUnitEndsIsDropped) {
    cJointModelRig rig(4);
    rig.moveTo({0, 0, 0});
    auto g = makeGroup(&rig.mUnit);
    rig.moveTo({10, 0, 0});
    g->update();
    const ZrAABB last = g->getJointEntry(0)->mGeometryAABB;
    const ZrVector3 at = rig.jointPos(1);

    rig.mUnit.die();
    ASSERT_EQ(rig.mUnit.getState(), uint32_t(cUnit::STATE_DYING));
    g->update(); // dropped before the entries update: they keep their last world shapes
    EXPECT_EQ(g->getModel(), nullptr);
    EXPECT_EQ(g->getJointEntry(0)->mpModel, nullptr);
    // The drop already brought the world copies to the local shapes; the boxes follow.
    expectVec3(
        static_cast<const ZrGeomSphere*>(g->getJointEntry(0)->mpAttachGeometry)->mSphere.pos(),
        {0, 0, 0});
    EXPECT_NE(last.minpos.x, g->getJointEntry(0)->mGeometryAABB.minpos.x);
    EXPECT_NEAR(last.minpos.x, at.x - 0.5f, 1e-4f);
    expectVec3(g->getJointEntry(0)->mGeometryAABB.minpos, {-0.5f, -0.5f, -0.5f});
}

TEST(cGeometryJointGroupTest, SwitchEnablesInFramesCarryingOrPassingTheBit) {
    const rMotionList::Image bank = sequenceBank();
    for (const float speed : {1.0f, 4.0f}) {
        SCOPED_TRACE(speed);
        cJointModelRig rig(4, &bank);
        auto g = makeGroup(&rig.mUnit);
        g->mpMotionSequenceSupport = new cMotionSequenceSupport;
        g->mpMotionSequenceSupport->mRule = cMotionSequenceSupport::RULE_ANY;
        g->mpMotionSequenceSupport->mTargetSequenceBit = 0x4;
        ASSERT_TRUE(rig.mUnit.setMotion(0, 0x000, 0.0f, 0.0f, speed, 0));
        int32_t prev = 0;
        int enabledFrames = 0, passedOnly = 0;
        for (int step = 0; step < 12; ++step) {
            rig.mUnit.updateMotion();
            const float frame = rig.mUnit.mMotion[0].mFrame;
            const auto now = static_cast<int32_t>(frame);
            const bool current = (rig.mUnit.mMotion[0].mSequence[0] & 0x4) != 0;
            g->update();
            // Live when the layer's current bits carry bit 2, or when the frames since the last
            // step (both ends included) meet frames 5-6, which carry it.
            const bool passed = std::max(prev, 5) <= std::min(now, 6);
            EXPECT_EQ(g->isEnable(), current || passed) << "frame " << frame;
            EXPECT_EQ((g->mpMotionSequenceSupport->mNowSequenceBit & 0x4) != 0, current || passed)
                << "frame " << frame;
            enabledFrames += g->isEnable() ? 1 : 0;
            passedOnly += g->isEnable() && !current ? 1 : 0;
            prev = now;
            if (frame >= 29.0f)
                break;
        }
        EXPECT_GE(enabledFrames, 2);
        EXPECT_LT(enabledFrames, 5);
        // At speed 4 one step runs from frame 4 to 8: the bit is passed over, and still counts.
        EXPECT_GE(passedOnly, 1);
    }
}

TEST(cGeometryJointGroupTest, SwitchRulesAndRefusals) {
    struct Case {
        uint32_t rule, now, target;
        bool enabled;
    };
    const Case cases[] = {
        {1, 0x6, 0x6, true}, {1, 0x6, 0x4, false}, {2, 0x6, 0x4, true},  {2, 0x2, 0x4, false},
        {3, 0x6, 0x4, true}, {3, 0x4, 0x4, false}, {4, 0x2, 0x4, true},  {4, 0x6, 0x4, false},
        {0, 0x0, 0x4, true}, {5, 0x0, 0x4, true},  {99, 0x0, 0x4, true},
    };
    for (const Case& c : cases) {
        cMotionSequenceSupport s;
        s.mRule = c.rule;
        s.mNowSequenceBit = c.now;
        s.mTargetSequenceBit = c.target;
        EXPECT_EQ(s.testRule(), c.enabled) << c.rule << " " << c.now << " " << c.target;
    }

    const rMotionList::Image bank = sequenceBank();
    cJointModelRig rig(4, &bank);
    cJointModelRig bare(4); // no motion list
    cMotionSequenceSupport s;
    s.mRule = 0;
    EXPECT_TRUE(s.evaluate(&rig.mUnit)); // rule 0 always enables
    s.mRule = 5;
    EXPECT_TRUE(s.evaluate(&rig.mUnit));
    EXPECT_FALSE(s.evaluate(&bare.mUnit)); // no motion list: never
    s.mMotionListNo = 8;
    EXPECT_FALSE(s.evaluate(&rig.mUnit));
    s.mMotionListNo = 7;
    s.mSequencePageNo = 4;
    EXPECT_FALSE(s.evaluate(&rig.mUnit));
    s.mFlgActive = false; // inactive: always
    s.mNowSequenceBit = 0x55;
    EXPECT_TRUE(s.evaluate(&bare.mUnit));
    EXPECT_EQ(s.mNowSequenceBit, 0u);

    // A group whose switch refuses is disabled by its update.
    auto g = makeGroup(&bare.mUnit);
    g->mpMotionSequenceSupport = new cMotionSequenceSupport;
    g->update();
    EXPECT_FALSE(g->isEnable());
}

TEST(cGeometryJointGroupTest, EnablingTheGroupRestartsTheSweeps) {
    cJointModelRig rig(4);
    rig.moveTo({0, 0, 0});
    auto g = makeGroup(&rig.mUnit);
    g->setEnable(false);
    rig.moveTo({5, 0, 0});
    g->update(); // off: nothing follows
    rig.moveTo({9, 0, 0});
    g->setEnable(false); // no change
    g->setEnable(true);
    const ZrVector3 end = rig.jointPos(2);
    expectVec3(sweepOf(*g).p0, end);
    expectVec3(sweepOf(*g).p1, end);
    g->update();
    expectVec3(sweepOf(*g).p0, end);
    expectVec3(sweepOf(*g).p1, end);
}

TEST(cGeometryJointGroupTest, CopiesOfSlotsEntriesIdsAndSwitch) {
    cJointModelRig rig(4);
    auto src = makeGroup(&rig.mUnit);
    src->getJointEntry(0)->Free2 = 42;
    src->getJointEntry(0)->mpFreeObject = new cTrackedUserObject;
    src->mpFreeObject = new cTrackedUserObject;
    src->setUniqueIDNum(3);
    src->setUniqueID(11, 0);
    src->setUniqueID(33, 2);
    src->setUniqueID(99, 3); // past the count: ignored
    EXPECT_EQ(src->getUniqueID(3), 0u);
    src->mpMotionSequenceSupport = new cMotionSequenceSupport;
    src->mpMotionSequenceSupport->mRule = 3;
    src->mpMotionSequenceSupport->mMotionListNo = 2;
    src->mpMotionSequenceSupport->mTargetSequenceBit = 0x10;
    src->mpMotionSequenceSupport->mTargetBeforeMotionFrame = 7.0f;
    src->mpMotionSequenceSupport->mNowSequenceBit = 0x10;

    // `copy`: default entries of matching number.
    cGeometryJointGroup plain;
    plain.copy(src.get());
    ASSERT_EQ(plain.getEntryNum(), 2u);
    EXPECT_EQ(plain.getJointEntry(0)->mpGeometry, nullptr);
    EXPECT_EQ(plain.getModel(), &rig.mUnit);
    ASSERT_NE(plain.mpFreeObject, nullptr);
    EXPECT_NE(plain.mpFreeObject, src->mpFreeObject);
    EXPECT_EQ(plain.getUniqueIDNum(), 3u);
    EXPECT_EQ(plain.getUniqueID(0), 11u);
    EXPECT_EQ(plain.getUniqueID(2), 33u);
    ASSERT_NE(plain.mpMotionSequenceSupport, nullptr);
    EXPECT_EQ(plain.mpMotionSequenceSupport->mRule, 3u);
    EXPECT_EQ(plain.mpMotionSequenceSupport->mMotionListNo, 2u);
    EXPECT_EQ(plain.mpMotionSequenceSupport->mTargetSequenceBit, 0x10u);
    EXPECT_EQ(plain.mpMotionSequenceSupport->mTargetBeforeMotionFrame, 0.0f); // work values cleared
    EXPECT_EQ(plain.mpMotionSequenceSupport->mNowSequenceBit, 0u);

    // `copyFrom (other, true)`: the entries' contents too.
    cGeometryJointGroup full;
    ASSERT_TRUE(full.copyFrom(src.get(), true, false));
    ASSERT_EQ(full.getEntryNum(), 2u);
    const cGeometryJoint* e0 = full.getJointEntry(0);
    EXPECT_EQ(e0->getGeometryType(), uint32_t(ZrGeometry::KIND_SPHERE));
    EXPECT_EQ(e0->mAttachMode, cGeometryJoint::ATTACH_JOINT_POS);
    EXPECT_EQ(e0->mJointNo[0], 1);
    EXPECT_EQ(e0->Free2, 42u);
    EXPECT_EQ(e0->mpModel, &rig.mUnit);
    ASSERT_NE(full.getFreeObject(0), nullptr);
    EXPECT_NE(full.getFreeObject(0), src->getFreeObject(0));
    EXPECT_EQ(full.getJointEntry(1)->getGeometryType(), uint32_t(ZrGeometry::KIND_SWEPT_SPHERE));

    // A source without a switch leaves ours in place but always enabling; fewer ids reallocate.
    cGeometryJointGroup noSwitch;
    noSwitch.setUniqueIDNum(1);
    full.copy(&noSwitch);
    EXPECT_EQ(full.getEntryNum(), 0u);
    ASSERT_NE(full.mpMotionSequenceSupport, nullptr);
    EXPECT_FALSE(full.mpMotionSequenceSupport->mFlgActive);
    EXPECT_EQ(full.getUniqueIDNum(), 1u);
    EXPECT_EQ(full.getUniqueID(0), 0u);

    // Other classes are refused.
    cCollisionNode node;
    EXPECT_FALSE(full.copyFrom(&node, true, true));
    EXPECT_FALSE(full.copyGroup(&full, true, true, true));
}

TEST(cGeometryJointGroupTest, SetupGivesTheModelAndTheFreeObjectClass) {
    cJointModelRig rig(4);
    cGeometryJointGroup g;
    g.setModel(&rig.mUnit);
    g.mGeometryFreeObjectDTI.setRecord(&cTrackedUserObject::DTI);
    ZrGeomSphere s;
    ASSERT_EQ(g.addGeometry(&s, true), 0);
    EXPECT_EQ(g.getJointEntry(0)->mpModel, nullptr); // not before its setup
    g.setupEntry(0);
    EXPECT_EQ(g.getJointEntry(0)->mpModel, &rig.mUnit);
    ASSERT_NE(g.getFreeObject(0), nullptr);
    EXPECT_EQ(g.getFreeObject(0)->getDTI(), &cTrackedUserObject::DTI);
    g.setupEntry(7); // no entry: nothing
}

TEST(cGeometryJointGroupTest, UniqueIdTableResizes) {
    cGeometryJointGroup g;
    EXPECT_EQ(g.getUniqueID(0), 0u);
    g.setUniqueIDNum(4);
    g.setUniqueID(5, 3);
    EXPECT_EQ(g.getUniqueID(3), 5u);
    g.setUniqueIDNum(4); // same count: kept
    EXPECT_EQ(g.getUniqueID(3), 5u);
    g.setUniqueIDNum(6); // a new table: values not carried over
    EXPECT_EQ(g.getUniqueID(3), 0u);
    // Through the property list, as editors and loaders reach it.
    ZrPropertyList list;
    g.createProperty(&list);
    ZrProperty* p = list.find("UniqueID");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getCount(), 6u);
    p->setCount(2);
    EXPECT_EQ(g.getUniqueIDNum(), 2u);
    p->mIndex = 1;
    p->setU32(77);
    EXPECT_EQ(g.getUniqueID(1), 77u);
    g.setUniqueIDNum(0);
    EXPECT_EQ(g.getUniqueIDNum(), 0u);
}

TEST(cGeometryJointGroupTest, RecordRoundTripsAndBadRecordsAreRefused) {
    cJointModelRig rig(4);
    rig.moveTo({0, 0, 0});
    auto g = makeGroup(&rig.mUnit);
    ZrGeomSphere s;
    s.mSphere = ZrSphere(ZrVector3(1, 1, 1), 2);
    ASSERT_EQ(g->addGeometry(&s, true), 2);
    g->removeGeometry(1, false); // slots [sphere, empty, sphere]
    g->update();
    bool ok = false;
    const std::vector<uint8_t> bytes = storeObject(*g, &ok);
    ASSERT_TRUE(ok);

    cGeometryJointGroup back;
    ASSERT_TRUE(loadObject(back, bytes));
    ASSERT_EQ(back.getEntryNum(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_NE(back.getJointEntry(i), nullptr) << i;
    EXPECT_EQ(back.getJointEntry(1)->mpGeometry, nullptr); // the empty slot: a default entry
    const cGeometryJoint* e2 = back.getJointEntry(2);
    ASSERT_NE(e2->mpAttachGeometry, nullptr);
    expectVec3(static_cast<const ZrGeomSphere*>(e2->mpGeometry)->mSphere.pos(), {1, 1, 1});
    // Written again, the read group (its empty slot now a default entry) reads back the same.
    const std::vector<uint8_t> again = storeObject(back);
    cGeometryJointGroup third;
    ASSERT_TRUE(loadObject(third, again));
    EXPECT_EQ(storeObject(third), again);

    // Short records and a slot count the data cannot hold.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        cGeometryJointGroup shortOne;
        EXPECT_FALSE(loadObject(shortOne, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)))
            << cut;
    }
    std::vector<uint8_t> huge = bytes;
    huge[1] = huge[2] = huge[3] = huge[4] = 0xFF;
    cGeometryJointGroup refused;
    EXPECT_FALSE(loadObject(refused, huge));
}

TEST(cGeometryJointGroupTest, DeletingTheGroupDeletesWhatItOwns) {
    cTrackedUserObject::sDeleted = 0;
    auto* g = static_cast<cGeometryJointGroup*>(cGeometryJointGroup::DTI.newInstance());
    ASSERT_NE(g, nullptr);
    g->mpFreeObject = new cTrackedUserObject;
    g->mpMotionSequenceSupport = new cMotionSequenceSupport;
    g->setUniqueIDNum(8);
    ZrGeomSphere s;
    g->addGeometry(&s, true);
    g->setupEntry(0);
    g->getJointEntry(0)->mpFreeObject = new cTrackedUserObject;
    delete g;
    EXPECT_EQ(cTrackedUserObject::sDeleted, 2);
}

TEST(cGeometryJointGroupTest, PropertyListOrder) {
    cGeometryJointGroup g;
    ZrPropertyList list;
    g.createProperty(&list);
    using P = ZrProperty;
    constexpr uint16_t N = P::ATTR_NOSTORE, H = P::ATTR_HEADER;
    const ZrPropertyRow head[] = {
        {"mpMotionSequenceSupport", P::TYPE_CLASSREF, H},
        {"mpFreeObject", P::TYPE_CLASSREF, H},
        {"DetailProperty", P::TYPE_PAGEBEGIN, N},
        {"ID ", P::TYPE_U32, P::ATTR_READONLY},
        {"FreeInfo", P::TYPE_PAGEBEGIN, N | H},
        {"FreeFlag", P::TYPE_GROUP, N | H},
        {"Free0", P::TYPE_U32, 0},
        {"Free1", P::TYPE_U32, 0},
        {"Free2", P::TYPE_U32, 0},
        {"Free3", P::TYPE_U32, 0},
        {"", P::TYPE_GROUPEND, N},
        {"", P::TYPE_PAGEEND, N},
        {"UniqueIDTable", P::TYPE_PAGEBEGIN, N},
        {"UniqueID", P::TYPE_U32, P::ATTR_ACCESSOR | P::ATTR_ARRAY},
        {"", P::TYPE_PAGEEND, N},
        {"mGeometryFreeObjectDTI", P::TYPE_CLASS, 0},
    };
    expectPropertyRun(list, 0, head);
    expectPropertyRun(list, std::size(head), kCollisionNodeRows);
    const ZrPropertyRow tail[] = {
        {"ListUI", P::TYPE_PAGEBEGIN, N},
        {"", P::TYPE_PAGEEND, N},
        {"", P::TYPE_PAGEEND, N},
    };
    expectPropertyRun(list, std::size(head) + std::size(kCollisionNodeRows), tail);
    EXPECT_EQ(list.getCount(), std::size(head) + std::size(kCollisionNodeRows) + std::size(tail));

    cMotionSequenceSupport s;
    ZrPropertyList sw;
    s.createProperty(&sw);
    const ZrPropertyRow rows[] = {
        {"mFlgActive", P::TYPE_BOOL, 0},
        {"SequenceSyncSetting", P::TYPE_GROUP, N | H},
        {"Rule", P::TYPE_U32, 0},
        {"MotionListNo", P::TYPE_U32, 0},
        {"SequencePageNo", P::TYPE_U32, 0},
        {"mTargetSequenceBit[Hex]", P::TYPE_U32, 0},
        {"", P::TYPE_GROUPEND, N},
        {"mTargetSequenceBit[Bit]", P::TYPE_U32, N},
        {"WorkParam", P::TYPE_PAGEBEGIN, N},
        {"mNowSequenceBit", P::TYPE_U32, N},
        {"mTargetBeforeMotionNo", P::TYPE_U32, N},
        {"mTargetBeforeMotionFrame", P::TYPE_F32, N},
        {"", P::TYPE_PAGEEND, N},
    };
    expectPropertyEntries(sw, rows);
}

TEST(cGeometryJointGroupTest, WithoutTheModelCodeAModelCountsAsAbsent) {
    cJointModelRig rig(4);
    rig.moveTo({4, 0, 0});
    auto g = makeGroup(&rig.mUnit);
    const cModelLink* link = cModelLink::get();
    ASSERT_NE(link, nullptr); // this program links the model code
    cModelLink::set(nullptr);
    cGeometryJoint* e = g->getJointEntry(0);
    expectVec3(e->getWorldSphere().pos(), {0, 0, 0}); // the local shape
    EXPECT_FLOAT_EQ(e->getScale(), 1.0f);
    g->update(); // a model that cannot be read is not alive: dropped
    EXPECT_EQ(g->getModel(), nullptr);
    cModelLink::set(link);
}
