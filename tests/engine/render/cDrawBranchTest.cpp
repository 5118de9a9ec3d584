// The draw context's frame binding, its branches and the frame sort: tags written
// by the context's low-level writer and sorted, gathered and executed.

#include "engine/app/sMain.h"
#include "engine/core/ZrLog.h"
#include "engine/render/cDraw.h"
#include "engine/render/scene/nDrawScene.h"
#include "engine/render/sShader2.h"
#include "tests/engine/render/ZrRenderTestFrame.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <random>
#include <set>
#include <vector>

namespace {

using nDraw::Tag;

class cDrawFrameTest : public ZrRenderFrameTest {};

TEST_F(cDrawFrameTest, BindFrameTakesTheShaderTablesAndTheFramesPoolsAndBuffers) {
    start(false);
    sShader2 shaders;
    shaders.setParamTables(16);
    static const uint32_t kLinked[2] = {5, 6};
    shaders.mParamLink[3] = {2u << 20, kLinked};
    std::vector<Tag> tags(64);
    cDraw draw;
    // What a last frame left behind.
    uint8_t stale[16];
    draw.mpVertex = draw.mpVertexEnd = stale;
    draw.mStreamVertexNum = 9;
    draw.mpStreamCmd = &mStream;
    draw.mStreamCmd.mStride[0] = 12;
    draw.mStreamCmd.mOffset[0] = 4096;
    draw.mPendingFlag[6] = 1;

    std::set<const nDraw::VertexBuffer*> vertexBuffers;
    std::set<const nDraw::IndexBuffer*> indexBuffers;
    for (uint32_t frame = 0; frame < 4; ++frame) {
        mRender->kickFrame();
        draw.begin(tags.data(), 64);
        ASSERT_NE(draw.mpParamLink, nullptr);
        EXPECT_EQ(draw.mpParamLink[3].getCount(), 2u);
        EXPECT_EQ(draw.mpParamLink[3].mpHandle, kLinked);
        // The pools' bases are the mapped temporary buffers; no page is taken yet.
        ASSERT_NE(draw.mpVertexBase, nullptr);
        EXPECT_EQ(draw.mpVertexBase, mRender->getTempVertexBase());
        EXPECT_EQ(draw.mpIndexBase, mRender->getTempIndexBase());
        EXPECT_EQ(draw.mpVertex, nullptr);
        EXPECT_EQ(draw.mpVertexEnd, nullptr);
        EXPECT_EQ(draw.mpIndex, nullptr);
        // The stream template: the frame's dynamic buffers and nothing else.
        nDraw::StreamRecord expected;
        expected.mpVertex[0] = mRender->getTempVertexBuffer();
        expected.mpIndex = mRender->getTempIndexBuffer();
        EXPECT_EQ(std::memcmp(&draw.mStreamCmd, &expected, sizeof(expected)), 0);
        EXPECT_EQ(draw.mStreamVertexNum, 0u);
        EXPECT_EQ(draw.mpStreamCmd, nullptr);
        for (uint8_t b : draw.mPendingFlag) EXPECT_EQ(b, 0);
        vertexBuffers.insert(draw.mStreamCmd.mpVertex[0]);
        indexBuffers.insert(draw.mStreamCmd.mpIndex);
        mRender->move();
        mRender->waitFrame();
    }
    // Three rotating pairs: four frames saw each of them.
    EXPECT_EQ(vertexBuffers.size(), 3u);
    EXPECT_EQ(indexBuffers.size(), 3u);

    // A link table that does not match the defaults belongs to no database.
    shaders.mParamLink.resize(4);
    draw.bindFrame();
    EXPECT_EQ(draw.mpParamLink, nullptr);
}

/// A context over a tag buffer of `capacity` tags (and as many for the work half), with
/// tags whose offsets number them in recording order.
class cDrawSortTest : public ::testing::Test {
protected:
    void TearDown() override {
        sMain::setLogicalProcessorOverride(0);
    }
    void begin(cDraw& draw, uint32_t capacity) {
        mBuffer.assign(size_t(capacity) * 2, Tag());
        draw.begin(mBuffer.data(), capacity * 2);
    }
    /// `n` tags with keys `key(i)`; returns them as recorded.
    template <class Key>
    std::vector<Tag> add(cDraw& draw, uint32_t n, Key key) {
        std::vector<Tag> out;
        for (uint32_t i = 0; i < n; ++i) {
            const Tag t{key(i), mNext++};
            EXPECT_TRUE(draw.addTag(t.mKey, t.mOffset));
            out.push_back(t);
        }
        return out;
    }
    /// The tags stably sorted by key.
    static std::vector<Tag> sorted(std::vector<Tag> tags) {
        std::stable_sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) { return a.mKey < b.mKey; });
        return tags;
    }
    static std::vector<Tag> of(const Tag* tags, uint32_t n) { return std::vector<Tag>(tags, tags + n); }
    static bool same(const std::vector<Tag>& a, const std::vector<Tag>& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(),
                          [](const Tag& x, const Tag& y) { return x.mKey == y.mKey && x.mOffset == y.mOffset; });
    }

    std::vector<Tag> mBuffer;
    uint32_t mNext = 0;
};

TEST_F(cDrawSortTest, MergeSortIsStableForEveryCountAndReturnsWhereItEnded) {
    std::mt19937 rng(7);
    for (const uint32_t count : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 31u, 32u, 33u, 64u, 65u, 1000u, 4097u}) {
        for (const uint32_t keys : {4u, 0xFFFFFFFFu}) {
            std::vector<Tag> tags(count), work(count);
            for (uint32_t i = 0; i < count; ++i) tags[i] = {keys == 4u ? uint32_t(rng() % 4) : uint32_t(rng()), i};
            const std::vector<Tag> expected = sorted(tags);
            Tag* out = cDraw::mergeSortTags(tags.data(), count, work.data());
            ASSERT_TRUE(out == tags.data() || out == work.data());
            EXPECT_TRUE(same(of(out, count), expected)) << count << " tags, keys below " << keys;
        }
    }
    // One tag stays where it is; the pair pass alone ends in the work area; a third
    // pass (up to four tags) comes back.
    Tag tags[5] = {{3, 0}, {1, 1}, {2, 2}, {0, 3}, {0, 4}};
    Tag work[5];
    EXPECT_EQ(cDraw::mergeSortTags(tags, 1, work), tags);
    EXPECT_EQ(cDraw::mergeSortTags(tags, 2, work), work);
    EXPECT_EQ(cDraw::mergeSortTags(tags, 3, work), tags);
    EXPECT_EQ(cDraw::mergeSortTags(tags, 5, work), work);
}

TEST_F(cDrawSortTest, BranchesAreCutIntoChunksByTheirSize) {
    struct Case {
        uint32_t mTags;
        std::vector<uint32_t> mChunks;
    };
    const Case cases[] = {
        {0, {}},
        {1, {1}},
        {1023, {1023}},
        {1024, {1024}},
        {2500, {1250, 1250}},
        {7168, {1024, 1024, 1024, 1024, 1024, 1024, 1024}},
        {10000, {1428, 1428, 1428, 1428, 1428, 1428, 1428, 4}},
        {20000, {2857, 2857, 2857, 2857, 2857, 2857, 2857, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTags);
        cDraw draw;
        begin(draw, c.mTags + 8);
        ASSERT_EQ(draw.beginBranch(1, "Chunked"), 0u);
        // Falling keys: every chunk has work to do.
        const std::vector<Tag> tags = add(draw, c.mTags, [&](uint32_t i) { return c.mTags - i; });
        const nDraw::BranchCommand* branch = draw.endBranch();
        ASSERT_NE(branch, nullptr);
        ASSERT_EQ(branch->mTagNum, c.mTags);
        EXPECT_EQ(draw.sortTags(), 1u);

        std::vector<uint32_t> chunks;
        const cDraw::SortChunk* chunk = draw.getSortChunks();
        for (uint32_t i = 0; i < draw.getSortChunkNum(); ++i) {
            chunks.push_back(chunk[i].mNum);
            // The chunk's scratch lies at the same place of the work half.
            EXPECT_EQ(chunk[i].mpWork - draw.mpTagWork, chunk[i].mpTags - mBuffer.data());
        }
        EXPECT_EQ(chunks, c.mChunks);
        EXPECT_TRUE(same(of(branch->mpTags, branch->mTagNum), sorted(tags)));
        EXPECT_EQ(draw.mSortedTagNum, c.mTags + 1);
    }
}

TEST_F(cDrawSortTest, EqualKeysKeepRecordingOrderAcrossChunksOnJobThreads) {
    sMain::setLogicalProcessorOverride(5);
    sMain main;
    ASSERT_EQ(main.getJobThreadNum(), 4u);
    cDraw draw;
    begin(draw, 40000);
    std::mt19937 rng(11);
    // Live tags before, between and after two branches, one nested in the other.
    std::vector<Tag> live = add(draw, 1500, [&](uint32_t) { return uint32_t(rng() % 8) << 27; });
    ASSERT_EQ(draw.beginBranch(1, "Outer"), 0u);
    std::vector<Tag> outer = add(draw, 10000, [&](uint32_t) { return uint32_t(rng() % 16); });
    ASSERT_EQ(draw.beginBranch(1, "Inner"), 0u);
    const std::vector<Tag> inner = add(draw, 2500, [&](uint32_t) { return uint32_t(rng() % 3); });
    const nDraw::BranchCommand* innerBranch = draw.endBranch();
    ASSERT_NE(innerBranch, nullptr);
    outer.push_back(draw.mpTag[draw.mTagNum - 1]); // the inner branch's own tag
    const std::vector<Tag> rest = add(draw, 900, [&](uint32_t) { return uint32_t(rng() % 16); });
    outer.insert(outer.end(), rest.begin(), rest.end());
    const nDraw::BranchCommand* outerBranch = draw.endBranch();
    ASSERT_NE(outerBranch, nullptr);
    live.push_back(draw.mpTag[draw.mTagNum - 1]);
    const std::vector<Tag> after = add(draw, 700, [&](uint32_t) { return uint32_t(rng() % 8) << 27; });
    live.insert(live.end(), after.begin(), after.end());
    // Closed branches fill the top end: the capacity is the boundary plus their tags.
    EXPECT_EQ(draw.mMaxTag + innerBranch->mTagNum + outerBranch->mTagNum, 40000u);

    EXPECT_EQ(draw.sortTags(), uint32_t(live.size()));
    EXPECT_TRUE(same(of(innerBranch->mpTags, innerBranch->mTagNum), sorted(inner)));
    EXPECT_TRUE(same(of(outerBranch->mpTags, outerBranch->mTagNum), sorted(outer)));
    EXPECT_TRUE(same(of(draw.mpTag, draw.mTagNum), sorted(live)));
    EXPECT_EQ(draw.mSortedTagNum, live.size() + inner.size() + outer.size());
    EXPECT_EQ(draw.getSortChunkNum(), 2u + 8u) << "inner 2 chunks, outer 8";
}

TEST_F(cDrawSortTest, BranchesMoveTheirTagsToTheTopAndLeaveACommandWithOneTag) {
    cDraw draw;
    begin(draw, 64);
    add(draw, 3, [](uint32_t i) { return i; });
    draw.mState.mPass = 7 | 40u << 5;
    const uint32_t outerKey = draw.getTagKey();
    nDraw::Scene scene;
    draw.mState.mpTargetSet = &scene;
    ASSERT_EQ(draw.beginBranch(3, "Outer"), 0u);
    EXPECT_EQ(draw.mState.mBranchKind, 3u);
    EXPECT_EQ(draw.mState.mpTargetSet, nullptr);
    add(draw, 5, [](uint32_t i) { return 10 - i; });
    ASSERT_EQ(draw.beginBranch(4, "Inner"), 0u);
    draw.mState.mPass = 2;
    const uint32_t innerKey = draw.getTagKey();
    add(draw, 4, [](uint32_t i) { return i; });
    draw.mState.mPass = 9;

    nDraw::BranchCommand* inner = draw.endBranch();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(nDraw::getCommandKind(inner->mHeader), uint32_t(nDraw::COMMAND_BRANCH));
    EXPECT_STREQ(inner->mpName, "Inner");
    EXPECT_EQ(inner->mTagNum, 4u);
    EXPECT_EQ(inner->mpTags, draw.mpTag + 60);
    EXPECT_EQ(draw.mMaxTag, 60u);
    // The state is the one from before the inner branch: its key tags the branch.
    EXPECT_EQ(draw.mState.mBranchKind, 3u);
    EXPECT_EQ(draw.mpTag[draw.mTagNum - 1].mKey, draw.getTagKey());
    EXPECT_NE(draw.getTagKey(), innerKey);

    nDraw::BranchCommand* outer = draw.endBranch();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->mTagNum, 6u) << "five tags and the inner branch's";
    EXPECT_EQ(outer->mpTags + outer->mTagNum, inner->mpTags) << "the inner branch sits above its parent";
    EXPECT_EQ(draw.mState.mBranchKind, 1u);
    EXPECT_EQ(draw.mState.mpTargetSet, &scene);
    EXPECT_EQ(draw.mpTag[draw.mTagNum - 1].mKey, outerKey);
    EXPECT_EQ(draw.mMaxTag + 4 + 6, 64u);

    // A branch with no tags: a command of count 0, and no chunk.
    ASSERT_EQ(draw.beginBranch(1, "Empty"), 0u);
    nDraw::BranchCommand* empty = draw.endBranch();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->mTagNum, 0u);
    EXPECT_EQ(draw.mMaxTag, 54u);
    EXPECT_EQ(draw.mBranchNum, 3u);
    EXPECT_EQ(draw.mTagNum, 5u);
    EXPECT_EQ(draw.mStackNum, 0u);
    draw.sortTags();
    EXPECT_EQ(draw.getSortChunkNum(), 2u);
    EXPECT_EQ(draw.mSortedTagNum, 5u + 4u + 6u);
    // Without a renderer a command has no place in command memory: the executor skips it.
    EXPECT_EQ(cDraw::getCommandOffset(empty), UINT32_MAX);
}

TEST_F(cDrawSortTest, SplitContextsShareTheWorkHalfAndAreGatheredInOrder) {
    sShader2 shaders;
    shaders.setParamTables(8);
    cDraw main;
    begin(main, 64);
    main.mState.mPass = 17;
    ASSERT_TRUE(main.setParam(5, 55, 5));
    cDraw subs[2];
    main.bindFrameSplit(subs, 2);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(subs[i].mpTag, main.mpTagWork + 32 * i);
        EXPECT_EQ(subs[i].mMaxTag, 32u);
        EXPECT_EQ(subs[i].mContextNo, i);
        EXPECT_EQ(subs[i].mState.mPass, 17u);
        EXPECT_EQ(subs[i].getParam(5)->mValue, 55u);
    }
    const std::vector<Tag> first = add(subs[0], 3, [](uint32_t) { return 1u; });
    std::vector<Tag> second = add(subs[1], 2, [](uint32_t) { return 1u; });
    ASSERT_EQ(subs[1].beginBranch(1, "Sub"), 0u);
    const std::vector<Tag> branchTags = add(subs[1], 2, [](uint32_t i) { return 2 - i; });
    nDraw::BranchCommand* branch = subs[1].endBranch();
    ASSERT_NE(branch, nullptr);
    second.push_back(subs[1].mpTag[subs[1].mTagNum - 1]);
    const std::vector<Tag> more = add(subs[1], 2, [](uint32_t) { return 1u; });
    second.insert(second.end(), more.begin(), more.end());
    ASSERT_EQ(second.size(), 5u);

    main.mergeTags(subs, 2);
    std::vector<Tag> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(main.mTagNum, 8u);
    EXPECT_TRUE(same(of(main.mpTag, main.mTagNum), expected)) << "the first context's tags first";
    ASSERT_EQ(main.mBranchNum, 1u);
    EXPECT_EQ(main.mpBranch[0], branch);
    EXPECT_EQ(main.mMaxTag, 62u);
    EXPECT_EQ(branch->mpTags, main.mpTag + 62) << "the branch's tags moved out of the work half";
    EXPECT_TRUE(same(of(branch->mpTags, 2), branchTags));
    EXPECT_EQ(subs[0].mTagNum + subs[1].mTagNum + subs[1].mBranchNum, 0u);

    // Sorted, equal keys in gathering order.
    main.sortTags();
    EXPECT_TRUE(same(of(main.mpTag, main.mTagNum), sorted(expected)));
    EXPECT_TRUE(same(of(branch->mpTags, 2), sorted(branchTags)));
}

TEST_F(cDrawSortTest, FullTablesRefuseCountAndPrintOnce) {
    ZrLogCapture log;
    // The tag array: a fifth tag of four is refused; a branch whose own tag finds no place
    // is dropped with its tags.
    cDraw small;
    begin(small, 4);
    add(small, 3, [](uint32_t) { return 0u; });
    ASSERT_EQ(small.beginBranch(1, "NoRoom"), 0u);
    EXPECT_TRUE(small.addTag(0, 99));
    EXPECT_FALSE(small.addTag(0, 100));
    EXPECT_EQ(small.endBranch(), nullptr);
    EXPECT_EQ(small.mTagNum, 3u);
    EXPECT_EQ(small.mMaxTag, 4u);
    EXPECT_EQ(small.mBranchNum, 0u);
    EXPECT_EQ(small.getTagOverflowNum(), 2u);

    // The branch table: the 257th branch of a frame is refused.
    cDraw many;
    begin(many, 1024);
    for (uint32_t i = 0; i < cDraw::BRANCH_NUM; ++i) {
        ASSERT_EQ(many.beginBranch(1, "Branch"), 0u);
        ASSERT_NE(many.endBranch(), nullptr);
    }
    ASSERT_EQ(many.beginBranch(1, "OneTooMany"), 0u);
    add(many, 2, [](uint32_t) { return 0u; });
    EXPECT_EQ(many.endBranch(), nullptr);
    EXPECT_EQ(many.mBranchNum, cDraw::BRANCH_NUM);
    EXPECT_EQ(many.mTagNum, cDraw::BRANCH_NUM) << "the refused branch's tags are dropped";
    EXPECT_EQ(many.getBranchOverflowNum(), 1u);

    // The stack: a branch opened on a full stack is refused, and its close pops nothing.
    cDraw deep;
    begin(deep, 16);
    for (uint32_t i = 0; i < cDraw::STACK_NUM; ++i) ASSERT_EQ(deep.beginBranch(1, "Level"), 0u);
    EXPECT_EQ(deep.beginBranch(1, "Sixth"), 1u);
    EXPECT_EQ(deep.endBranch(), nullptr);
    EXPECT_EQ(deep.mStackNum, cDraw::STACK_NUM);
    for (uint32_t i = 0; i < cDraw::STACK_NUM; ++i) EXPECT_NE(deep.endBranch(), nullptr);
    // A close with no branch open, or over a plain push, is refused.
    EXPECT_EQ(deep.endBranch(), nullptr);
    ASSERT_TRUE(deep.pushState(false));
    EXPECT_EQ(deep.endBranch(), nullptr);
    EXPECT_EQ(deep.mStackNum, 1u);
    EXPECT_EQ(deep.getStackFaultNum(), 3u);

    // Gathering into a full context: the tags that do not fit are counted, and a branch
    // that does not fit is emptied rather than left pointing into the work half.
    cDraw main;
    begin(main, 16);
    add(main, 6, [](uint32_t) { return 0u; });
    cDraw subs[2];
    main.bindFrameSplit(subs, 2); // 8 tags each, more than the 10 the main context has left
    add(subs[0], 6, [](uint32_t) { return 0u; });
    ASSERT_EQ(subs[1].beginBranch(1, "Late"), 0u);
    add(subs[1], 3, [](uint32_t) { return 0u; });
    nDraw::BranchCommand* late = subs[1].endBranch();
    ASSERT_NE(late, nullptr);
    add(subs[1], 2, [](uint32_t) { return 0u; });
    main.mergeTags(subs, 2);
    EXPECT_EQ(main.mTagNum, 15u);
    EXPECT_EQ(main.mBranchNum, 0u);
    EXPECT_EQ(late->mTagNum, 0u);
    EXPECT_EQ(late->mpTags, nullptr);
    EXPECT_EQ(main.getTagOverflowNum(), 0u);
    EXPECT_EQ(main.getBranchOverflowNum(), 1u);
    cDraw fuller[1];
    main.bindFrameSplit(fuller, 1);
    add(fuller[0], 3, [](uint32_t) { return 0u; });
    main.mergeTags(fuller, 1);
    EXPECT_EQ(main.mTagNum, 16u);
    EXPECT_EQ(main.getTagOverflowNum(), 2u);

    // One line for each kind of refusal of each context: tags (small), branches (many),
    // the stack (deep), branches and tags (main).
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 5u);
}

TEST_F(cDrawSortTest, BranchesBeyondTheChunkTableAreSortedWhole) {
    ZrLogCapture log;
    // 37 branches of 7,169 tags would take 8 chunks each (296): 31 get them, 6 do not.
    constexpr uint32_t kBranches = 37;
    constexpr uint32_t kTags = 7 * 1024 + 1;
    cDraw draw;
    begin(draw, kBranches * (kTags + 1));
    std::vector<std::vector<Tag>> recorded;
    std::vector<nDraw::BranchCommand*> branches;
    for (uint32_t b = 0; b < kBranches; ++b) {
        ASSERT_EQ(draw.beginBranch(1, "Big"), 0u);
        recorded.push_back(add(draw, kTags, [&](uint32_t i) { return (i * 7919u + b) % 97u; }));
        branches.push_back(draw.endBranch());
        ASSERT_NE(branches.back(), nullptr);
    }
    draw.sortTags();
    EXPECT_EQ(draw.getSortChunkNum(), 31u * 8u + 6u);
    EXPECT_EQ(draw.getChunkOverflowNum(), 6u);
    for (uint32_t b = 0; b < kBranches; ++b) {
        EXPECT_TRUE(same(of(branches[b]->mpTags, kTags), sorted(recorded[b]))) << b;
    }
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR).size(), 1u);
}

TEST_F(cDrawFrameTest, TheFrameIsSortedByKeyWithEachBranchInItsPlace) {
    start(false);
    const std::vector<std::string> log = frame([&] {
        // The renderer's own context, begun by `move`, sorted at the frame's end.
        cDraw* draw = mRender->getDraw();
        auto drawOfVertices = [&](uint32_t vertices, uint32_t pass, uint32_t depth) {
            nDraw::DrawCommand* c = record(drawOf(nDraw::COMMAND_DRAW, &mList, {vertices, 0}), false);
            ASSERT_NE(c, nullptr);
            draw->mState.mPass = pass | depth << 5;
            ASSERT_TRUE(draw->addTag(draw->getTagKey(), cDraw::getCommandOffset(c)));
        };
        drawOfVertices(40, 20, 0);
        draw->mState.mPass = 12 | 3u << 5; // the branch's place: pass 12, depth 3
        ASSERT_EQ(draw->beginBranch(1, "Scene"), 0u);
        // Inside, out of order; 3 and 30 share a key and keep their order.
        drawOfVertices(6, 20, 0);
        drawOfVertices(4, 12, 9);
        drawOfVertices(3, 12, 5);
        drawOfVertices(1, 2, 100);
        drawOfVertices(5, 12, 10);
        drawOfVertices(30, 12, 5);
        drawOfVertices(2, 12, 1);
        ASSERT_NE(draw->endBranch(), nullptr);
        drawOfVertices(50, 2, 0);
        drawOfVertices(31, 12, 3); // the branch's key, recorded after it
    });
    std::vector<std::string> counts;
    for (const std::string& line : only(log, "draw")) counts.push_back(line.substr(5, line.find(' ', 5) - 5));
    EXPECT_EQ(counts, (std::vector<std::string>{"50", "1", "2", "3", "30", "4", "5", "6", "31", "40"}));
}

/// Records five draws into one split context as a job: draw k of context c has
/// 100 c + k vertices and sort depth k; the last two in a branch, which takes the
/// key of the state it was opened in (depth 3).
struct cDrawSplitRecorder {
    cDraw* mpContexts = nullptr;
    nDraw::DrawCommand mTemplate;
    void record(sMain::Word no) {
        cDraw& draw = mpContexts[no];
        for (uint32_t k = 1; k <= 5; ++k) {
            if (k == 4) draw.beginBranch(1, "Split");
            auto* c = static_cast<nDraw::DrawCommand*>(draw.reserveCommand(sizeof(nDraw::DrawCommand)));
            if (!c) return;
            new (c) nDraw::DrawCommand(mTemplate);
            c->mArg[0] = 100 * uint32_t(no) + k;
            draw.mState.mPass = 12 | k << 5;
            draw.addTag(draw.getTagKey(), cDraw::getCommandOffset(c));
        }
        draw.endBranch();
    }
};

TEST_F(cDrawFrameTest, ContextsRecordedOnJobThreadsAreGatheredAndSortedInContextOrder) {
    sMain::setLogicalProcessorOverride(5);
    sMain main;
    sMain::setLogicalProcessorOverride(0);
    start(false);
    static_assert(sizeof(nDraw::DrawCommand) % 16 == 0, "commands are reserved in 16-byte steps");
    cDraw contexts[4];
    cDrawSplitRecorder recorder;
    recorder.mpContexts = contexts;
    recorder.mTemplate = drawOf(nDraw::COMMAND_DRAW, &mList, {0, 0});
    const std::vector<std::string> log = frame([&] {
        cDraw* draw = mRender->getDraw();
        draw->bindFrameSplit(contexts, 4);
        for (uint32_t i = 0; i < 4; ++i) main.addJob(&recorder, sMain::method<&cDrawSplitRecorder::record>(), i);
        main.executeJob(sMain::JOB_CALL_ARG_ALT);
        draw->mergeTags(contexts, 4);
        EXPECT_EQ(draw->mTagNum, 16u) << "three draws and a branch from each context";
        EXPECT_EQ(draw->mBranchNum, 4u);
    });
    // Depth by depth, the contexts in order; at depth 3 each context's draw, then its
    // branch, recorded after it.
    std::vector<uint32_t> expected;
    for (uint32_t k = 1; k <= 2; ++k) {
        for (uint32_t c = 0; c < 4; ++c) expected.push_back(100 * c + k);
    }
    for (uint32_t c = 0; c < 4; ++c) {
        for (uint32_t k = 3; k <= 5; ++k) expected.push_back(100 * c + k);
    }
    std::vector<uint32_t> counts;
    for (const std::string& line : only(log, "draw")) counts.push_back(uint32_t(std::stoul(line.substr(5))));
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

} // namespace
