// The executor: what device calls a recorded command list becomes.

#include "ZrRenderTestFrame.h"

#include "engine/render/resource/nDrawQuery.h"
#include "engine/render/shader/nDrawTexture.h"

#include <random>

namespace {

using nDraw::COMMAND_DRAW;
using nDraw::COMMAND_DRAW_INDEXED;

class sRenderExecuteTest : public ZrRenderFrameTest {};

TEST_F(sRenderExecuteTest, AnEmptyListIssuesOnlyClearState) {
    start(false);
    EXPECT_EQ(frame([] {}), std::vector<std::string>{"clearState"});
}

TEST_F(sRenderExecuteTest, IndexedStripsOneIndexApartMergeIntoOneDraw) {
    start(false);
    struct Case {
        const char* mName;
        bool mStrip;
        uint32_t mSecondStart; ///< the first draw is 6 indices from 0
        std::vector<std::string> mDraws;
    };
    const Case cases[] = {
        // One index between the ranges: the strip's cut index, drawn by the merged call.
        {"gap of one", true, 7, {"drawIndexed 13 0 5"}},
        {"adjacent", true, 6, {"drawIndexed 6 0 5", "drawIndexed 6 6 5"}},
        {"gap of two", true, 8, {"drawIndexed 6 0 5", "drawIndexed 6 8 5"}},
        // A list would gain a triangle from the index between: never merged.
        {"list", false, 7, {"drawIndexed 6 0 5", "drawIndexed 6 7 5"}},
    };
    for (const Case& c : cases) {
        const nDraw::ShaderRecord* shader = c.mStrip ? &mStrip : &mList;
        const auto log = frame([&] {
            record(drawOf(COMMAND_DRAW_INDEXED, shader, {6, 0, 5}));
            record(drawOf(COMMAND_DRAW_INDEXED, shader, {6, c.mSecondStart, 5}));
        });
        // The merged draw is still pending at the end of the list and must be issued.
        EXPECT_EQ(only(log, "drawIndexed"), c.mDraws) << c.mName;
    }
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
}

TEST_F(sRenderExecuteTest, AMergeStopsAtADifferentRecordOrBaseVertex) {
    start(false);
    nDraw::StreamRecord other = mStream;
    const auto log = frame([&] {
        record(drawOf(COMMAND_DRAW_INDEXED, &mStrip, {4, 0, 0}));
        record(drawOf(COMMAND_DRAW_INDEXED, &mStrip, {4, 5, 0}));  // merges
        record(drawOf(COMMAND_DRAW_INDEXED, &mStrip, {4, 10, 1})); // other base vertex
        nDraw::DrawCommand d = drawOf(COMMAND_DRAW_INDEXED, &mStrip, {4, 15, 1});
        d.mpStream = &other;                                        // other record
        record(d);
        record(drawOf(COMMAND_DRAW, &mList, {3, 0}));               // another kind ends it too
    });
    EXPECT_EQ(only(log, "drawIndexed"),
              (std::vector<std::string>{"drawIndexed 9 0 0", "drawIndexed 4 10 1", "drawIndexed 4 15 1"}));
    EXPECT_EQ(only(log, "draw"), std::vector<std::string>{"draw 3 0"});
    // Each change of stream record binds the vertex buffers again; the index buffer, the
    // same device buffer throughout, is bound once.
    EXPECT_EQ(only(log, "setVertexBuffers").size(), 3u);
    EXPECT_EQ(only(log, "setIndexBuffer").size(), 1u);
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

TEST_F(sRenderExecuteTest, SharedRecordsAreAppliedOnceInOrder) {
    start(false);
    const auto log = frame([&] {
        record(drawOf(COMMAND_DRAW, &mList, {3, 0}));
        record(drawOf(COMMAND_DRAW, &mList, {3, 3}));
    });
    const std::string vs = "setShader vs #" + std::to_string(mVertexShader->mGpuId);
    const std::string ps = "setShader ps #" + std::to_string(mPixelShader->mGpuId);
    const std::string layout = "setInputLayout #" + std::to_string(mLayout->mGpuId);
    const std::vector<std::string> expected = {
        "clearState",
        // Targets: textures of both stages unbound, then the targets, the viewport, the scissor.
        "setShaderResources ps 0 null null null null null null null null null null null null null null null null",
        "setShaderResources vs 0 null null null null null null null null null null null null null null null null",
        "setRenderTargets 0 depth null",
        "setRenderTargets 1 #" + std::to_string(mColor->mpView->mGpuId) + " depth #" +
            std::to_string(mDepth->mpView->mGpuId),
        "setViewports 1 0,0 64x32",
        "setScissorRects 1 0,0-64,32",
        // Output merger.
        "setBlendState #" + std::to_string(mBlend->mpState->mGpuId) + " 0 0 0 0 0xffffffff",
        "setDepthStencilState #" + std::to_string(mDepthState->mpState->mGpuId) + " 0",
        "setRasterizerState #" + std::to_string(mRaster->mpState[0]->mGpuId),
        // Streams.
        "setIndexBuffer #" + std::to_string(mIndices->getDeviceBuffer()->mGpuId) + " R16_UINT 0",
        "setVertexBuffers 0 #" + std::to_string(mVertices->getDeviceBuffer()->mGpuId) + "/8/0 null/0/0 null/0/0 null/0/0",
        // Shader.
        "setTopology 4",
        layout,
        vs,
        ps,
        "draw 3 0",
        "draw 3 3",
    };
    EXPECT_EQ(log, expected);
}

TEST_F(sRenderExecuteTest, EqualStateObjectsAreNotSentAgain) {
    start(false);
    auto* sameDepth = new nDraw::DepthStencilState(ZrGpuDepthStencilDesc());
    auto* sameRaster = new nDraw::RasterizerState(ZrGpuRasterizerDesc(), ZrGpuRasterizerDesc());
    mResources = {sameDepth, sameRaster};
    ASSERT_EQ(sameDepth->mCRC, mDepthState->mCRC);
    nDraw::OutputMergerRecord equal = mOutputMerger;
    equal.mpBlend = nullptr;
    equal.mpDepthStencil = sameDepth;
    equal.mpRasterizer = sameRaster;
    nDraw::OutputMergerRecord variant = equal;
    variant.mStencil = 0x100 | 7; // second rasterizer variant, stencil reference 7
    const auto log = frame([&] {
        record(drawOf(COMMAND_DRAW, &mList, {3, 0}));
        nDraw::DrawCommand d = drawOf(COMMAND_DRAW, &mList, {3, 0});
        d.mpOutputMerger = &equal;
        record(d);
        d.mpOutputMerger = &variant;
        record(d);
    });
    EXPECT_EQ(only(log, "setBlendState").size(), 1u);
    EXPECT_EQ(only(log, "setDepthStencilState"),
              (std::vector<std::string>{"setDepthStencilState #" + std::to_string(mDepthState->mpState->mGpuId) + " 0",
                                        "setDepthStencilState #" + std::to_string(sameDepth->mpState->mGpuId) + " 7"}));
    EXPECT_EQ(only(log, "setRasterizerState"),
              (std::vector<std::string>{"setRasterizerState #" + std::to_string(mRaster->mpState[0]->mGpuId),
                                        "setRasterizerState #" + std::to_string(sameRaster->mpState[1]->mGpuId)}));
}

TEST_F(sRenderExecuteTest, AClearCoveringItsTargetClearsAndAPartialOneDrawsItsQuad) {
    start(false);
    nDraw::TargetRecord partial = mTarget;
    partial.mViewport[0] = {0, 0, WIDTH, HEIGHT - 1};
    nDraw::ClearCommand clear;
    clear.mFlags = 0x1 | nDraw::ClearCommand::FLAG_DEPTH | nDraw::ClearCommand::FLAG_STENCIL;
    clear.mDepth = 1.0f;
    clear.mStencil = 0x1FF; // the low byte is used
    clear.mColor[0] = 0.5f;
    clear.mColor[3] = 1.0f;

    const auto full = frame([&] {
        nDraw::ClearCommand c = clear;
        c.mpFallback = record(drawOf(COMMAND_DRAW, &mList, {4, 0}), false);
        record(c);
    });
    EXPECT_EQ(only(full, "clearRenderTargetView"),
              std::vector<std::string>{"clearRenderTargetView #" + std::to_string(mColor->mpView->mGpuId) + " 0.5 0 0 1"});
    EXPECT_EQ(only(full, "clearDepthStencilView"),
              std::vector<std::string>{"clearDepthStencilView #" + std::to_string(mDepth->mpView->mGpuId) + " 3 1 255"});
    EXPECT_TRUE(only(full, "draw").empty());
    EXPECT_TRUE(only(full, "setRenderTargets").empty()) << "a covering clear leaves the bound targets";

    const auto part = frame([&] {
        nDraw::ClearCommand c = clear;
        nDraw::DrawCommand quad = drawOf(COMMAND_DRAW, &mList, {4, 0});
        quad.mpTarget = &partial;
        c.mpFallback = record(quad, false);
        record(c);
    });
    EXPECT_EQ(only(part, "draw"), std::vector<std::string>{"draw 4 0"});
    EXPECT_TRUE(only(part, "clearRenderTargetView").empty());
    EXPECT_TRUE(only(part, "clearDepthStencilView").empty());
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

TEST_F(sRenderExecuteTest, RepeatedCopiesAreDoneOnceAndMultisampledSourcesResolve) {
    start(false);
    auto* dest = (new nDraw::Texture())->initTexture2D(WIDTH, HEIGHT, 1, 1, 7, 0, 0, nullptr);
    ASSERT_NE(dest->getDeviceTexture(), nullptr);
    mResources.push_back(dest);
    nDraw::CopyCommand copy;
    copy.mpDest = dest;
    copy.mRect[2] = 16;
    copy.mRect[3] = 8;
    copy.mDestX = 4;

    const auto three = frame([&] {
        copy.mpDraw = record(drawOf(COMMAND_DRAW, &mList, {3, 0}), false);
        record(copy);
        record(copy); // the same: skipped
        record(copy); // after a skipped one: done again
    });
    const std::string once = "copySubresourceRegion #" + std::to_string(dest->getDeviceTexture()->mGpuId) +
                             " 0 at 4,0,0 from #" + std::to_string(mTextures[0]->mGpuId) + " 0 box 0,0,0-16,8,1";
    EXPECT_EQ(only(three, "copySubresourceRegion"), (std::vector<std::string>{once, once}));

    nDraw::RenderTargetView* msaa = makeTargetView(true);
    mResources.push_back(msaa);
    nDraw::TargetRecord multisampled = mTarget;
    multisampled.mpColor[0] = msaa;
    const auto resolved = frame([&] {
        nDraw::DrawCommand d = drawOf(COMMAND_DRAW, &mList, {3, 0});
        d.mpTarget = &multisampled;
        copy.mpDraw = record(d, false);
        record(copy);
    });
    EXPECT_TRUE(only(resolved, "copySubresourceRegion").empty());
    EXPECT_EQ(only(resolved, "resolveSubresource"),
              std::vector<std::string>{"resolveSubresource #" + std::to_string(dest->getDeviceTexture()->mGpuId) +
                                       " 0 from #" + std::to_string(mTextures.back()->mGpuId) + " 0 R8G8B8A8_UNORM"});
    EXPECT_EQ(mDevice.getErrorNum(), 0u) << mDevice.getErrors().front();
}

TEST_F(sRenderExecuteTest, ADepthOnlyPassUnbindsThePixelShaderUnlessAskedToKeepIt) {
    start(false);
    ZrGpuBlendDesc noColor;
    for (uint8_t& m : noColor.mWriteMask) m = 0;
    auto* blend = new nDraw::BlendState(noColor);
    mResources.push_back(blend);
    nDraw::OutputMergerRecord depthOnly = mOutputMerger;
    depthOnly.mpBlend = blend;
    nDraw::ShaderRecord keep = mList;
    keep.mFlags |= 0x100;
    const auto log = frame([&] {
        nDraw::DrawCommand d = drawOf(COMMAND_DRAW, &mList, {3, 0});
        record(d);
        d.mpOutputMerger = &depthOnly;
        d.mpShader = &keep;
        record(d); // kept: no call
        d.mpShader = &mStrip;
        record(d); // no colour written: unbound
    });
    const std::string ps = "setShader ps #" + std::to_string(mPixelShader->mGpuId);
    EXPECT_EQ(only(log, "setShader"),
              (std::vector<std::string>{"setShader vs #" + std::to_string(mVertexShader->mGpuId), ps,
                                        "setShader ps null"}));
}

TEST_F(sRenderExecuteTest, BranchesAreWalkedInPlaceAndQueriesBracketTheirDraws) {
    start(false);
    auto* query = new nDraw::Query();
    mResources.push_back(query);
    const auto log = frame([&] {
        // A branch of two draws, itself holding a branch of one, between two top-level draws.
        auto* inner = static_cast<nDraw::Tag*>(mRender->allocCommandMemory(sizeof(nDraw::Tag)));
        inner[0] = {0, mRender->getCommandOffset(record(drawOf(COMMAND_DRAW, &mList, {3, 30}), false))};
        auto* tags = static_cast<nDraw::Tag*>(mRender->allocCommandMemory(3 * sizeof(nDraw::Tag)));
        tags[0] = {0, mRender->getCommandOffset(record(drawOf(COMMAND_DRAW, &mList, {3, 10}), false))};
        nDraw::BranchCommand nested;
        nested.mpTags = inner;
        nested.mTagNum = 1;
        tags[1] = {0, mRender->getCommandOffset(record(nested, false))};
        tags[2] = {0, mRender->getCommandOffset(record(drawOf(COMMAND_DRAW, &mList, {3, 20}), false))};
        nDraw::QueryCommand begin;
        begin.mpQuery = query;
        record(begin);
        record(drawOf(COMMAND_DRAW, &mList, {3, 0}));
        nDraw::BranchCommand branch;
        branch.mpName = "Common";
        branch.mpTags = tags;
        branch.mTagNum = 3;
        record(branch);
        nDraw::QueryCommand end = begin;
        end.mEnd = 1;
        record(end);
        nDraw::QueryCommand none;
        record(none); // no query: nothing
        nDraw::DrawCommand unknown = drawOf(COMMAND_DRAW, &mList, {3, 99});
        unknown.mHeader = nDraw::makeCommandHeader(10);
        record(unknown); // kinds 8-15 are skipped
        record(drawOf(COMMAND_DRAW, &mList, {3, 40}));
    });
    std::vector<std::string> order;
    for (const std::string& line : log) {
        if (line.rfind("draw ", 0) == 0 || line.find("Query") != std::string::npos) order.push_back(line);
    }
    const std::string q = "#" + std::to_string(query->mpQuery[0]->mGpuId);
    EXPECT_EQ(order, (std::vector<std::string>{"beginQuery " + q, "draw 3 0", "draw 3 10", "draw 3 30", "draw 3 20",
                                               "endQuery " + q, "draw 3 40"}));
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

TEST_F(sRenderExecuteTest, ConstantDataIsUploadedOncePerPointerAndBound) {
    start(false);
    ZrGpuBufferDesc cb;
    cb.mByteWidth = 4096;
    cb.mBindFlags = BIND_CONSTANT_BUFFER;
    ZrGpuBuffer* buffer = nullptr;
    ASSERT_EQ(mDevice.createBuffer(cb, nullptr, &buffer), ZrGpuDevice::OK);
    mRender->setConstantBuffer(9, buffer);
    // The pass reads constant buffer 9 in slot 2 of the vertex stage.
    const uint32_t ids[1] = {9};
    const uint32_t words[1] = {9u << 10 | 2u << 26};
    ShaderEntry entry = mEntry;
    entry.mpConstantBufferIds = ids;
    entry.mConstantBufferNum = 1;
    entry.mpBindings = words;
    entry.mStageCount[0] = 1 | 1u << 24;
    alignas(16) static uint8_t data[2][4096];
    const void* first[1] = {data[0] + 3}; // the low 4 bits are ignored
    const void* second[1] = {data[1]};
    nDraw::ShaderRecord a = mList, b = mList, c = mList;
    a.mpShader = b.mpShader = c.mpShader = &entry;
    a.mpValue = first;
    b.mpValue = first;
    c.mpValue = second;
    const auto log = frame([&] {
        record(drawOf(COMMAND_DRAW, &a, {3, 0}));
        record(drawOf(COMMAND_DRAW, &b, {3, 0})); // same data: no upload
        record(drawOf(COMMAND_DRAW, &c, {3, 0}));
    });
    const std::string id = "#" + std::to_string(buffer->mGpuId);
    EXPECT_EQ(only(log, "updateSubresource"), (std::vector<std::string>{"updateSubresource " + id + " 0 pitch 4096 0",
                                                                        "updateSubresource " + id + " 0 pitch 4096 0"}));
    EXPECT_EQ(only(log, "setConstantBuffers"), std::vector<std::string>{"setConstantBuffers vs 2 " + id});
    mRender->setConstantBuffer(9, nullptr);
    mDevice.release(buffer);
    EXPECT_EQ(mDevice.getErrorNum(), 0u);
}

TEST_F(sRenderExecuteTest, SeededMixesOfCommandsPassEveryDeviceCheck) {
    // Several draw contexts' worth of records, mixed at random: every call must pass the
    // recording device's checks, on both inline and parallel renderers.
    for (const bool parallel : {false, true}) {
        start(parallel);
        auto* dest = (new nDraw::Texture())->initTexture2D(WIDTH, HEIGHT, 1, 1, 7, 0, 0, nullptr);
        nDraw::RenderTargetView* second = makeTargetView(false);
        nDraw::RenderTargetView* msaa = makeTargetView(true);
        auto* query = new nDraw::Query();
        mResources = {dest, second, msaa, query};
        nDraw::TargetRecord targets[3] = {mTarget, mTarget, mTarget};
        targets[1].mpColor[0] = second;
        targets[1].mViewport[0] = {-5, 2, 90, 20};
        targets[1].mFlags |= nDraw::TargetRecord::FLAG_HALF_SIZE;
        targets[1].mHalfViewport = {0, 0, 32, 16};
        targets[2].mpColor[0] = msaa;
        targets[2].mpDepth = nullptr;
        nDraw::OutputMergerRecord mergers[2] = {mOutputMerger, mOutputMerger};
        mergers[1].mStencil = 0x1AB;
        const nDraw::ShaderRecord* shaders[2] = {&mStrip, &mList};
        std::mt19937 random(1234 + parallel);
        for (int f = 0; f < 4; ++f) {
            auto scene = [&] {
                nDraw::Tag* branchTags = nullptr;
                uint32_t branchNum = 0;
                for (int i = 0; i < 300; ++i) {
                    nDraw::DrawCommand d = drawOf(COMMAND_DRAW, shaders[random() % 2], {});
                    d.mpTarget = &targets[random() % 3];
                    d.mpOutputMerger = &mergers[random() % 2];
                    const uint32_t start = random() % 512;
                    switch (random() % 7) {
                    case 0: d.mArg[0] = 3; d.mArg[1] = start; break;
                    case 1:
                    case 2:
                        d.mHeader = nDraw::makeCommandHeader(COMMAND_DRAW_INDEXED);
                        d.mArg[0] = 1 + random() % 100;
                        d.mArg[1] = start;
                        d.mArg[2] = random() % 3;
                        break;
                    case 3: {
                        nDraw::ClearCommand c;
                        c.mFlags = random() % 64;
                        c.mpFallback = record(d, false);
                        d.mArg[0] = 4;
                        record(c);
                        continue;
                    }
                    case 4: {
                        nDraw::CopyCommand c;
                        c.mpDest = dest;
                        c.mSourceSlot = random() % 2 ? 0 : 4;
                        c.mRect[2] = 1 + random() % WIDTH;
                        c.mRect[3] = 1 + random() % HEIGHT;
                        d.mpTarget = &targets[0];
                        c.mpDraw = record(d, false);
                        record(c);
                        continue;
                    }
                    case 5: {
                        // Draws gathered into a branch, closed now and then.
                        if (!branchTags) {
                            branchTags = static_cast<nDraw::Tag*>(mRender->allocCommandMemory(64 * sizeof(nDraw::Tag)));
                            branchNum = 0;
                        }
                        d.mArg[0] = 3;
                        branchTags[branchNum++] = {0, mRender->getCommandOffset(record(d, false))};
                        if (branchNum == 64 || random() % 4 == 0) {
                            nDraw::BranchCommand b;
                            b.mpTags = branchTags;
                            b.mTagNum = branchNum;
                            record(b);
                            branchTags = nullptr;
                        }
                        continue;
                    }
                    default: {
                        nDraw::QueryCommand q;
                        q.mpQuery = query;
                        record(q);
                        d.mArg[0] = 3;
                        record(d);
                        q.mEnd = 1;
                        record(q);
                        continue;
                    }
                    }
                    record(d);
                }
                if (branchTags) {
                    nDraw::BranchCommand b;
                    b.mpTags = branchTags;
                    b.mTagNum = branchNum;
                    record(b);
                }
            };
            frame(scene);
        }
        mRender->flushFrame();
        EXPECT_EQ(mDevice.getErrorNum(), 0u) << (mDevice.getErrors().empty() ? "" : mDevice.getErrors().front());
        destroyObjects();
        mRender.reset();
    }
}

} // namespace
