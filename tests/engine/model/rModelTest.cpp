#include "engine/io/ZrMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/render/resource/nDrawMaterial.h"
#include "engine/render/resource/rMaterial.h"
#include "platform/core/ZrLittleEndian.h"
#include "tests/support/ZrTestSupport.h"
#include "tools/model_builder/cModelFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

bool modelLoad(rModel& model, std::vector<uint8_t> bytes) {
    model.setPath("model\\test");
    ZrMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()),
                          ZrMemoryStream::MODE_READ);
    return model.load(&stream);
}

bool modelLogHas(const ZrLogCapture& log, const std::string& part) {
    for (const ZrLogCapture::Line& l : log.all())
        if (l.text.find(part) != std::string::npos)
            return true;
    return false;
}

// Two primitives over one run of indices, materials and envelopes as given.
rModel::Image modelTwoPrimitives() {
    rModel::Image image = cModelFixture::makeCapsule(0, 4, 1, 1.0f);
    rModel::Primitive second = image.mPrimitive[0];
    image.mPrimitive.push_back(second);
    image.mEnvelope.push_back(image.mEnvelope[0]);
    return image;
}

} // namespace

TEST(rModelTest, TheCapsuleLoadsItsJointsTablesAndBuffers) {
    rModel model;
    EXPECT_STREQ(model.getExtension(), "mod");
    EXPECT_EQ(model.mJointNoMap[0], rModel::NO_JOINT); // empty: the map is all 0xFF
    const rModel::Image image = cModelFixture::makeCapsule(4, 8, 6, 2.0f);
    ASSERT_TRUE(modelLoad(model, rModel::write(image)));

    EXPECT_EQ(model.mJointNum, 4u);
    EXPECT_EQ(model.mPrimitiveNum, 1u);
    EXPECT_EQ(model.mMaterialNum, 1u);
    EXPECT_EQ(model.mEnvelopeNum, 4u);
    EXPECT_EQ(model.mIndexNum, image.mIndex.size());
    EXPECT_EQ(model.mVertexNum, image.mVertexNum);
    EXPECT_EQ(model.mVertexDataSize, image.mVertex.size());
    EXPECT_EQ(model.mPartsNum, 1u);
    EXPECT_EQ(model.mpJointInfo[2].mParent, 1u);
    EXPECT_FLOAT_EQ(model.mpJointInfo[3].mOffset[1], 0.5f);
    EXPECT_FLOAT_EQ(model.getLocalMatrix(1)[13], 0.5f);
    EXPECT_FLOAT_EQ(model.getInverseMatrix(2)[13], -1.0f);
    EXPECT_EQ(model.mJointNoMap[3], 3u);
    EXPECT_EQ(model.mJointNoMap[4], rModel::NO_JOINT);
    EXPECT_NE(model.mpVertexBuffer, nullptr);
    EXPECT_NE(model.mpIndexBuffer, nullptr);
    EXPECT_EQ(model.mLODMidDist, 1000);
    EXPECT_EQ(model.mLODLowDist, 3000);

    // With joints: scale = largest max component - smallest min component, offset = min.
    EXPECT_FLOAT_EQ(model.mPosScale, 2.25f - (-0.25f));
    EXPECT_FLOAT_EQ(model.mPosOffset[1], -0.25f);
    EXPECT_EQ(model.mMin[3], 0.0f);

    // The primitive's envelopes are the four records, in file order.
    const rModel::Primitive& prim = model.mpPrimitive[0];
    EXPECT_EQ(prim.mDrawGroup, 1u);
    EXPECT_EQ(prim.mTechnique, 0u); // no shader system: no handle
    ASSERT_EQ(prim.mEnvelopeNum, 4u);
    EXPECT_EQ(model.getEnvelope(prim)[3].mJoint, 3u);

    model.clear();
    EXPECT_EQ(model.mJointNum, 0u);
    EXPECT_EQ(model.mpVertexBuffer, nullptr);
    EXPECT_EQ(model.mJointNoMap[3], rModel::NO_JOINT);
}

TEST(rModelTest, AModelWithoutJointsHasUnitScaleAndAnEmptyMap) {
    rModel model;
    ASSERT_TRUE(modelLoad(model, rModel::write(cModelFixture::makeCapsule(0, 4, 1, 1.0f))));
    EXPECT_EQ(model.mJointNum, 0u);
    EXPECT_FLOAT_EQ(model.mPosScale, 1.0f);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(model.mPosOffset[c], 0.0f);
    for (uint32_t n = 0; n < rModel::JOINT_NO_NUM; ++n)
        ASSERT_EQ(model.mJointNoMap[n], rModel::NO_JOINT);
    EXPECT_EQ(model.mpNormalOffset, nullptr); // point count 0: no block
    EXPECT_EQ(model.mNormalPointNum, 0u);
}

TEST(rModelTest, MagicAndVersionMismatchPrintTheirValues) {
    ZrLogCapture log;
    rModel model;
    rModel::Image image = cModelFixture::makeCapsule(2, 4, 1, 1.0f);
    image.mVersion = 209;
    EXPECT_FALSE(modelLoad(model, rModel::write(image)));
    EXPECT_TRUE(modelLogHas(log, "resource data version is wrong. [this:209 correct:210]"));
    EXPECT_EQ(model.mJointNum, 0u);
    EXPECT_EQ(model.mpPrimitive, nullptr);

    image.mVersion = rModel::VERSION;
    image.mMagic = 0x12345678;
    EXPECT_FALSE(modelLoad(model, rModel::write(image)));
    EXPECT_TRUE(modelLogHas(log, "file magic is broken. [this:305419896 correct:4476749]"));
}

TEST(rModelTest, DrawGroupsChangeWithMaterialTechniqueOffsetTopologyAndStride) {
    struct Case {
        const char* name;
        std::function<void(rModel::Primitive&)> change;
        uint16_t secondGroup;
    };
    const Case cases[] = {
        {"same", [](rModel::Primitive&) {}, 1},
        {"sort byte", [](rModel::Primitive& p) { p.mSortByte = 7; }, 1},
        {"part number", [](rModel::Primitive& p) { p.mPartWord |= 3; }, 1},
        {"material", [](rModel::Primitive& p) { p.mPartWord |= 1u << 12; }, 2},
        {"technique", [](rModel::Primitive& p) { p.mTechnique ^= 0x1000; }, 2},
        {"vertex offset", [](rModel::Primitive& p) { p.mVertexOffset = 16; }, 2},
        {"topology", [](rModel::Primitive& p) { p.mTopology = 5; }, 2},
        {"topology's high bit", [](rModel::Primitive& p) { p.mTopology |= 0x80; }, 1},
        {"stride", [](rModel::Primitive& p) { p.mStride = 32; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rModel::Image image = modelTwoPrimitives();
        image.mMaterial.push_back({});
        c.change(image.mPrimitive[1]);
        rModel model;
        ASSERT_TRUE(modelLoad(model, rModel::write(image)));
        EXPECT_EQ(model.mpPrimitive[0].mDrawGroup, 1u);
        EXPECT_EQ(model.mpPrimitive[1].mDrawGroup, c.secondGroup);
        EXPECT_EQ(model.mpPrimitive[1].mEnvelopeIndex, 1u);
    }
}

namespace {

// A material resource that answers one fresh material per record, or null for record 2.
class rModelTestMaterials : public rMaterial {
public:
    nDraw::Material* getMaterial(const uint8_t* record) override {
        if (record[0] == 2)
            return nullptr;
        mMade.push_back(new nDraw::Material());
        return mMade.back();
    }
    std::vector<nDraw::Material*> mMade;
};

} // namespace

TEST(rModelTest, MaterialsBindInlineUpToFourAndAllocatedAbove) {
    for (uint32_t count : {4u, 5u}) {
        SCOPED_TRACE(count);
        rModel::Image image = cModelFixture::makeCapsule(1, 4, 1, 1.0f);
        image.mMaterial.assign(count, {});
        for (uint32_t i = 0; i < count; ++i)
            image.mMaterial[i][0] = static_cast<uint8_t>(i);
        rModel model;
        ASSERT_TRUE(modelLoad(model, rModel::write(image)));
        rModelTestMaterials holder; // without a resource system the model's release leaves it alone
        rModelTestMaterials* materials = &holder;
        ASSERT_TRUE(model.bindMaterials(materials));
        EXPECT_EQ(model.mppMaterial == model.mMaterialInline, count <= 4);
        EXPECT_EQ(model.getMaterialResource(), materials);
        // Record 2 has no material: the default stands in, with a reference taken.
        EXPECT_EQ(model.getMaterial(2), nDraw::Material::getDefault());
        const int32_t defaultRefs = nDraw::Material::getDefault()->getRefCount();
        ASSERT_EQ(materials->mMade.size(), count - 1);
        nDraw::Material* first = model.getMaterial(0);
        EXPECT_EQ(first, materials->mMade[0]);
        EXPECT_EQ(first->getRefCount(), 2); // its own and the model's
        EXPECT_EQ(model.getMaterial(count), nullptr);
        ASSERT_TRUE(first->tryAddRef()); // kept past the clear to see the model's reference go
        model.clear();
        EXPECT_EQ(first->getRefCount(), 2);
        EXPECT_EQ(nDraw::Material::getDefault()->getRefCount(), defaultRefs - 1);
        EXPECT_EQ(model.mppMaterial, nullptr);
        first->release();
        for (nDraw::Material* m : materials->mMade)
            m->release();
    }
}

TEST(rModelTest, WithoutAMaterialResourceEveryRecordTakesTheDefault) {
    rModel::Image image = cModelFixture::makeCapsule(1, 4, 1, 1.0f);
    image.mMaterial.assign(3, {});
    rModel model;
    ASSERT_TRUE(modelLoad(model, rModel::write(image)));
    ASSERT_TRUE(model.bindMaterials(nullptr));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(model.getMaterial(i), nDraw::Material::getDefault());
}

TEST(rModelTest, FindPrimitiveByPartAnswersTheFirstMatchOrZero) {
    rModel::Image image = modelTwoPrimitives();
    image.mPrimitive.push_back(image.mPrimitive[0]);
    image.mEnvelope.push_back(image.mEnvelope[0]);
    image.mPrimitive[1].mPartWord |= 5;
    image.mPrimitive[2].mPartWord |= 5;
    rModel model;
    ASSERT_TRUE(modelLoad(model, rModel::write(image)));
    EXPECT_EQ(model.findPrimitiveByPart(5), 1u);
    EXPECT_EQ(model.findPrimitiveByPart(0), 0u);
    EXPECT_EQ(model.findPrimitiveByPart(9), 0u); // none: the same answer as a match at 0
}

TEST(rModelTest, TheNormalRecalculationBlockLoadsAtItsOffsetOrAfterTheIndices) {
    for (bool offset : {false, true}) {
        SCOPED_TRACE(offset);
        rModel::Image image = modelTwoPrimitives();
        image.mNormalPointNum = 40;
        image.mNormalWidth = 64;
        image.mNormalHeight = 2;
        image.mNormalOffset = {0, 128};
        image.mNormalInput.assign(24, 1);
        image.mVertexToTexel.assign(8, 2);
        image.mNormalBlockOffset = offset;
        rModel model;
        ASSERT_TRUE(modelLoad(model, rModel::write(image)));
        EXPECT_EQ(model.mNormalPointNum, 40u);
        EXPECT_EQ(model.getNormalUpdateWidth(), 64u);
        EXPECT_EQ(model.getNormalUpdateHeight(), 2u);
        ASSERT_NE(model.mpNormalOffset, nullptr);
        EXPECT_EQ(model.mpNormalOffset[1], 128u);
        EXPECT_NE(model.mpNormalInput, nullptr);
        EXPECT_NE(model.mpVertexToTexel, nullptr);
    }
}

TEST(rModelTest, BadFilesAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::function<void(rModel::Image&)> image;        // change before writing
        std::function<void(std::vector<uint8_t>&)> bytes; // change after writing
        const char* message;
    };
    const auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        ZrLittleEndian::put32(b.data() + at, v);
    };
    const Case cases[] = {
        {"parent past the joints", [](rModel::Image& i) { i.mJoint[2].mParent = 9; }, nullptr,
         "parent lies past"},
        {"parent loop", [](rModel::Image& i) { i.mJoint[0].mParent = 3; }, nullptr, "form a loop"},
        {"self parent", [](rModel::Image& i) { i.mJoint[1].mParent = 1; }, nullptr, "form a loop"},
        {"map past the joints", [](rModel::Image& i) { i.mJointNoMap[200] = 4; }, nullptr,
         "joint-number map"},
        {"envelope joint", [](rModel::Image& i) { i.mEnvelope[1].mJoint = 4; }, nullptr,
         "envelope names a joint"},
        {"material index", [](rModel::Image& i) { i.mPrimitive[0].mPartWord |= 1u << 12; }, nullptr,
         "names a material"},
        {"indices past the data", [](rModel::Image& i) { i.mPrimitive[0].mIndexStart = 1; },
         nullptr, "past the index data"},
        {"envelope run too long", [](rModel::Image& i) { i.mPrimitive[0].mEnvelopeNum = 5; },
         nullptr, "envelope runs"},
        {"truncated", nullptr, [](std::vector<uint8_t>& b) { b.erase(b.end() - 100, b.end()); },
         "outside the file"},
        {"joint offset backwards", nullptr, [&](std::vector<uint8_t>& b) { put32(b, 0x24, 0x40); },
         "joint data"},
        {"joint offset far", nullptr, [&](std::vector<uint8_t>& b) { put32(b, 0x24, 0xFFFFFFF0u); },
         "joint data"},
        {"tables out of order", nullptr, [&](std::vector<uint8_t>& b) { put32(b, 0x2C, 0x84); },
         "material records"},
        {"huge envelope count", nullptr,
         [&](std::vector<uint8_t>& b) { put32(b, 0x80, 0x10000000u); }, "envelope count"},
        {"huge part count", nullptr, [&](std::vector<uint8_t>& b) { put32(b, 0x20, 0xFFFFFFF0u); },
         "part records"},
        {"huge index count", nullptr, [&](std::vector<uint8_t>& b) { put32(b, 0x10, 0x80000000u); },
         "index data"},
        {"header only", nullptr,
         [](std::vector<uint8_t>& b) { b.erase(b.begin() + 0x40, b.end()); },
         "header is cut short"},
        {"normal block cut",
         [](rModel::Image& i) {
             i.mNormalPointNum = 4;
             i.mNormalInput.assign(64, 0);
         },
         [](std::vector<uint8_t>& b) { b.erase(b.end() - 10, b.end()); }, "normal-recalculation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rModel::Image image = cModelFixture::makeCapsule(4, 4, 1, 1.0f);
        if (c.image)
            c.image(image);
        std::vector<uint8_t> bytes = rModel::write(image);
        if (c.bytes)
            c.bytes(bytes);
        ZrLogCapture log;
        rModel model;
        EXPECT_FALSE(modelLoad(model, bytes));
        EXPECT_TRUE(modelLogHas(log, c.message));
        EXPECT_EQ(model.mJointNum, 0u);
        EXPECT_EQ(model.mPrimitiveNum, 0u);
        EXPECT_EQ(model.mpVertexBuffer, nullptr);
    }
}

TEST(rModelTest, MoreThan255JointsAreRefused) {
    rModel::Image image = cModelFixture::makeCapsule(255, 4, 1, 1.0f);
    rModel model;
    EXPECT_TRUE(modelLoad(model, rModel::write(image)));
    image.mJoint.push_back(image.mJoint.back());
    image.mJoint.back().mParent = 254;
    ZrLogCapture log;
    EXPECT_FALSE(modelLoad(model, rModel::write(image)));
    EXPECT_TRUE(modelLogHas(log, "more than 255 joints"));
}
