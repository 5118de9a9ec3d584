// The draw context's frame binding, its branches and the frame sort: tags written
// by the context's low-level writer and sorted, gathered and executed.

#include "engine/app/sMain.h"
#include "engine/core/ZrLog.h"
#include "engine/render/cDraw.h"
#include "engine/render/sShader2.h"
#include "tests/engine/render/ZrRenderTestFrame.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

} // namespace
