#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rChain.h"
#include "engine/model/rChainCol.h"
#include "platform/core/ZrLittleEndian.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

template <class R>
bool chainLoad(R& resource, std::vector<uint8_t> bytes) {
    resource.setPath("chain\\test");
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), ZrMemoryStream::MODE_READ);
    return resource.load(&stream);
}

bool chainLogHas(const ZrLogCapture& log, const std::string& part) {
    for (const ZrLogCapture::Line& l : log.all())
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

// Two chains: a three-node spring chain (joints 4, 5, 6) and a one-node follow chain.
std::vector<rChain::ChainImage> chainTwoChains() {
    std::vector<rChain::ChainImage> chains(2);
    chains[0].mInfo.mKind = rChain::KIND_SPRING;
    chains[0].mInfo.mGravityScale = 0.5f;
    chains[0].mInfo.mTimeScale = 2.0f;
    chains[0].mInfo.mDampScale = 3.0f;
    for (uint16_t j = 4; j <= 6; ++j) {
        rChain::NodeInfo n;
        n.mJointNo = j;
        n.mFlags = j == 4 ? rChain::NODE_ANCHORED : 0;
        n.mMass = 1.5f;
        n.mRadius = 0.25f;
        n.mAngleMin[1] = -0.5f;
        n.mAngleMax[2] = 0.75f;
        n.mCollisionMode = 2;
        n.mBendStiffness = 7.0f;
        if (j > 4) n.mLinkJointNo[n.mLinkNum++] = static_cast<uint8_t>(j - 1);
        if (j < 6) n.mLinkJointNo[n.mLinkNum++] = static_cast<uint8_t>(j + 1);
        chains[0].mNode.push_back(n);
    }
    chains[1].mInfo.mKind = rChain::KIND_FOLLOW;
    rChain::NodeInfo lone;
    lone.mJointNo = 9;
    lone.mFollowWeakness = 0.25f;
    chains[1].mNode.push_back(lone);
    return chains;
}

TEST(rChainTest, LoadsWhatTheWriterLaysOut) {
    rChain chain;
    ASSERT_TRUE(chainLoad(chain, rChain::write(chainTwoChains())));
    ASSERT_EQ(chain.getChainNum(), 2u);
    const rChain::ChainInfo* c0 = chain.getChainInfo(0);
    EXPECT_EQ(c0->mNodeNum, 3u);
    EXPECT_EQ(c0->mKind, rChain::KIND_SPRING);
    EXPECT_FLOAT_EQ(c0->mGravityScale, 0.5f);
    EXPECT_FLOAT_EQ(c0->mTimeScale, 2.0f);
    EXPECT_FLOAT_EQ(c0->mDampScale, 3.0f);
    const rChain::NodeInfo* mid = chain.getNodeInfo(0, 1);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->mJointNo, 5u);
    EXPECT_EQ(mid->mLinkNum, 2u);
    EXPECT_EQ(mid->mLinkJointNo[0], 4u);
    EXPECT_EQ(mid->mLinkJointNo[1], 6u);
    EXPECT_FLOAT_EQ(mid->mMass, 1.5f);
    EXPECT_FLOAT_EQ(mid->mAngleMin[1], -0.5f);
    EXPECT_FLOAT_EQ(mid->mAngleMax[2], 0.75f);
    EXPECT_EQ(mid->mCollisionMode, 2u);
    EXPECT_FLOAT_EQ(mid->mBendStiffness, 7.0f);
    EXPECT_EQ(chain.getNodeInfo(0, 0)->mFlags, rChain::NODE_ANCHORED);
    EXPECT_EQ(chain.getNodeInfo(1, 0)->mJointNo, 9u);
    EXPECT_FLOAT_EQ(chain.getNodeInfo(1, 0)->mFollowWeakness, 0.25f);
    EXPECT_EQ(chain.getNodeInfo(1, 1), nullptr);
    EXPECT_EQ(chain.getChainInfo(2), nullptr);

    // Every object takes a new creation stamp.
    rChain other;
    EXPECT_NE(other.getStamp(), chain.getStamp());
}

TEST(rChainTest, BadFilesAreRefusedWithAReason) {
    using ZrLittleEndian::put16;
    using ZrLittleEndian::put32;
    const std::vector<uint8_t> good = rChain::write(chainTwoChains());
    // Node 1 of chain 0 starts at block offset 64 + 92.
    const size_t node1 = rChain::HEADER_SIZE + 2 * rChain::CHAIN_INFO_SIZE + rChain::NODE_INFO_SIZE;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"header cut", [](std::vector<uint8_t>& b) { b.resize(12); }, "the header is cut short"},
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "マジックが一致しません。"},
        {"version", [](std::vector<uint8_t>& b) { put32(b.data() + 4, 0x80617); }, "バージョンが一致しません。"},
        {"data past the file", [](std::vector<uint8_t>& b) { b.pop_back(); }, "the data block runs past"},
        {"256 chains", [](std::vector<uint8_t>& b) { put32(b.data() + 12, 256); }, "more than 255 chains"},
        {"chain records past the block", [](std::vector<uint8_t>& b) { put32(b.data() + 8, 40); },
         "the chain records run past"},
        {"node run before the block", [](std::vector<uint8_t>& b) { put32(b.data() + 16 + 4, 0xFFFFFF00u); },
         "node records lie outside"},
        {"node run past the block", [](std::vector<uint8_t>& b) { b[16] = 200; }, "node records lie outside"},
        {"five links", [&](std::vector<uint8_t>& b) { b[node1 + 6] = 5; }, "more than four links"},
        {"joint 300", [&](std::vector<uint8_t>& b) { put16(b.data() + node1 + 4, 300); }, "past 255"},
        {"link to a joint no node carries", [&](std::vector<uint8_t>& b) { b[node1 + 64] = 7; },
         "no other node of its chain carries"},
        {"link to its own joint", [&](std::vector<uint8_t>& b) { b[node1 + 64] = 5; },
         "no other node of its chain carries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        ZrLogCapture log;
        rChain chain;
        EXPECT_FALSE(chainLoad(chain, bytes));
        EXPECT_EQ(chain.getChainNum(), 0u);
        EXPECT_TRUE(chainLogHas(log, c.message));
    }
}

TEST(rChainTest, AnEmptyChainListLoads) {
    rChain chain;
    ASSERT_TRUE(chainLoad(chain, rChain::write({})));
    EXPECT_EQ(chain.getChainNum(), 0u);
}

std::vector<rChainCol::ColInfo> chainShapes() {
    std::vector<rChainCol::ColInfo> e(2);
    e[0].mFlags = rChainCol::FLAG_ATTACHED;
    e[0].mJointNo = 3;
    e[0].mType = rChainCol::SHAPE_CAPSULE;
    e[0].mJointNo2 = 8;
    e[0].mPos0[1] = 1.0f;
    e[0].mPos1[1] = 4.0f;
    e[0].mRadius = 0.5f;
    e[0].mId = 77;
    e[1].mType = rChainCol::SHAPE_ROTATED_BOX;
    e[1].mPos1[0] = 2.0f;
    e[1].mAngle[2] = 1.25f;
    return e;
}

TEST(rChainColTest, LoadsWhatTheWriterLaysOut) {
    rChainCol col;
    ASSERT_TRUE(chainLoad(col, rChainCol::write(chainShapes())));
    ASSERT_EQ(col.getColInfoNum(), 2u);
    const rChainCol::ColInfo* a = col.getColInfo(0);
    EXPECT_EQ(a->mFlags, rChainCol::FLAG_ATTACHED);
    EXPECT_EQ(a->mJointNo, 3u);
    EXPECT_EQ(a->mJointNo2, 8u);
    EXPECT_TRUE(a->hasSecondJoint());
    EXPECT_EQ(a->mType, rChainCol::SHAPE_CAPSULE);
    EXPECT_FLOAT_EQ(a->mPos1[1], 4.0f);
    EXPECT_FLOAT_EQ(a->mRadius, 0.5f);
    EXPECT_EQ(a->mId, 77u);
    const rChainCol::ColInfo* b = col.getColInfo(1);
    EXPECT_FALSE(b->hasSecondJoint()); // 0xfff: none
    EXPECT_FLOAT_EQ(b->mAngle[2], 1.25f);
    EXPECT_EQ(col.getColInfo(2), nullptr);

    rChainCol empty;
    EXPECT_TRUE(chainLoad(empty, rChainCol::write({})));
    EXPECT_EQ(empty.getColInfoNum(), 0u);
}

TEST(rChainColTest, BadFilesAreRefused) {
    using ZrLittleEndian::put32;
    const std::vector<uint8_t> good = rChainCol::write(chainShapes());
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"header cut", [](std::vector<uint8_t>& b) { b.resize(15); }, "the header is cut short"},
        {"magic", [](std::vector<uint8_t>& b) { b[1] = 'X'; }, "the magic does not match"},
        {"version", [](std::vector<uint8_t>& b) { put32(b.data() + 4, 1); }, "the version does not match"},
        {"data size too small", [](std::vector<uint8_t>& b) { put32(b.data() + 12, 127); }, "does not hold"},
        {"entries past the file", [](std::vector<uint8_t>& b) { b.pop_back(); }, "past the end"},
        {"huge count", [](std::vector<uint8_t>& b) { put32(b.data() + 8, 0x03FFFFFFu); put32(b.data() + 12, 0xFFFFFFFFu); },
         "past the end"},
        {"shape type 4", [](std::vector<uint8_t>& b) { b[16 + 64 + 8] = 4; }, "unknown shape type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        ZrLogCapture log;
        rChainCol col;
        EXPECT_FALSE(chainLoad(col, bytes));
        EXPECT_EQ(col.getColInfoNum(), 0u);
        EXPECT_TRUE(chainLogHas(log, c.message));
    }
}

} // namespace
