// The shader package file: the reader against the one writer, the searches by
// whole key and by low word on a loaded table, the remapping of layout ids, and
// bad files that must fail with their message.

#include "engine/core/ZrLog.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/sShader2.h"
#include "engine/render/shader/ShaderEntry.h"
#include "engine/render/shader/nShaderFile.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "platform/gpu/ZrGpuRecordingDevice.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPackageTestVersion = 0x5EED0001;


/// A database with a constant buffer, a parameter and a layout, bound by a shader system;
/// a package image of three shaders, two of them sharing a low word.
class rShaderPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZrGpuDevice::setCurrent(&mDevice);
        mDb.mVersion = kPackageTestVersion;
        mDb.addObject("PadObject", rShader2::KIND_PARAMETER);
        mBuffer = mDb.addObject("CBMaterial", rShader2::KIND_CONSTANT_BUFFER);
        mParam = mDb.addObject("pTexture", rShader2::KIND_PARAMETER);
        mLayout = mDb.addObject("ILPosition", rShader2::KIND_INPUT_LAYOUT);
        mShaders = std::make_unique<sShader2>();
        mShaders->bindObjects(&mDb);

        using I = rShaderPackage::Image;
        mImage.mVersion = kPackageTestVersion;
        mImage.mBindings = {0x11, 0x22, 0x33, 0x44};
        mImage.mObjects = {mBuffer, mParam};
        // The package was built when the layout had index 7: the name hash finds it again.
        const uint32_t builtLayout = (mShaders->getObjectId(mLayout) & ~0xFFFu) | 7;
        mImage.mLayouts = {{builtLayout, 0, 0xABCDE000u | 9, 0}};
        mImage.mVertex = {I::Stage{{1, 2, 3, 4, 5}, 0xAAA}, I::Stage{{}, 0xBBB}};
        mImage.mPixel = {I::Stage{{6, 7, 8}, 0xCCC}};
        mImage.mGeometry = {I::Stage{{9}, 0xDDD}};
        I::Shader a;
        a.mKeyLow = 0x00012345;
        a.mKeyHigh = 1;
        a.mFlags = 0x201;
        a.mBindingIndex = 1;
        a.mStageCount[0] = 0x01000001; // one constant buffer
        a.mStageCount[1] = 0x00010101; // a sampler and a texture
        a.mObjectNum = 2;
        I::Shader b = a;
        b.mKeyHigh = 2;
        b.mVertex = 1;
        b.mGeometry = 0;
        b.mBindingIndex = 0;
        b.mStageCount[0] = b.mStageCount[1] = 0;
        b.mObjectNum = 0;
        I::Shader c = a;
        c.mKeyLow = 0x00055345; // the same bucket, another low word
        c.mKeyHigh = 3;
        mImage.mShaders = {a, b, c};
    }
    void TearDown() override {
        mPackage.reset();
        mShaders.reset();
        EXPECT_EQ(mDevice.getLiveObjectNum(), 0u);
        ZrGpuDevice::setCurrent(nullptr);
    }

    bool load(const std::vector<uint8_t>& bytes) {
        mPackage = std::make_unique<rShaderPackage>();
        mPackage->setPath("sc\\DX10\\test");
        ZrMemoryStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                              ZrMemoryStream::MODE_READ);
        return mPackage->load(&stream);
    }
    /// Core offset `at` of a written file, as a file offset.
    static size_t core(size_t at) { return rShaderPackage::HEADER_SIZE + at; }
    /// The core offset of table `t` (0 bindings ... 6 nodes) in `bytes`.
    static uint32_t tableAt(const std::vector<uint8_t>& bytes, uint32_t t) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + core(4 * t), 4);
        return v;
    }

    ZrGpuRecordingDevice mDevice;
    rShader2 mDb;
    std::unique_ptr<sShader2> mShaders;
    std::unique_ptr<rShaderPackage> mPackage;
    rShaderPackage::Image mImage;
    uint32_t mBuffer = 0, mParam = 0, mLayout = 0;
};

TEST_F(rShaderPackageTest, AWrittenPackageLoadsIntoTheTableTheSearchesRead) {
    ASSERT_TRUE(load(rShaderPackage::write(mImage)));
    const rShaderPackage& p = *mPackage;
    EXPECT_EQ(p.getShaderNum(), 3u);
    EXPECT_EQ(p.getHeader().mVertexShaderNum, 2u);
    EXPECT_EQ(p.mVersion, kPackageTestVersion);

    // Both keys sharing a low word are found by the whole key; the low word alone answers
    // null for them (bit 31), and answers the unshared key of the same bucket.
    const ShaderEntry* a = p.findShader64(0x00012345, 1);
    const ShaderEntry* b = p.findShader64(0x00012345, 2);
    const ShaderEntry* c = p.findShader64(0x00055345, 3);
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a, b);
    EXPECT_EQ(p.findShader32(0x00012345), nullptr);
    EXPECT_EQ(p.findShader32(0x00055345), c);
    EXPECT_EQ(p.findShader64(0x00012345, 4), nullptr);
    // A bucket whose head is 0 answers null at once.
    EXPECT_EQ(p.getBucketHead(0x346), 0u);
    EXPECT_EQ(p.findShader64(0x00000346, 1), nullptr);
    EXPECT_EQ(p.findShader32(0x00000346), nullptr);
    EXPECT_NE(p.getNode(p.getBucketHead(0x345)).mEntry & rShaderPackage::NODE_SHARED_LOW, 0u);

    // The entry as the executor reads it.
    EXPECT_EQ(a->mFlags, 0x201u);
    ASSERT_NE(a->mpBindings, nullptr);
    EXPECT_EQ(a->mpBindings[0], 0x22u);
    EXPECT_EQ(a->mpBindings[2], 0x44u);
    EXPECT_EQ(a->mStageCount[1], 0x00010101u);
    EXPECT_NE(a->mpShader[0], nullptr);
    EXPECT_NE(a->mpShader[1], nullptr);
    EXPECT_EQ(a->mpShader[2], nullptr) << "geometry number -1";
    EXPECT_EQ(a->mObjectNum, 2u);
    EXPECT_EQ(a->mpObjectList[1], mParam);
    EXPECT_EQ(a->mConstantBufferNum, 1u) << "the leading constant buffers of the object list";
    // A vertex record of size 0 creates no shader; geometry record 0 gives its shader.
    EXPECT_EQ(b->mpShader[0], nullptr);
    EXPECT_NE(b->mpShader[2], nullptr);
    EXPECT_EQ(b->mpObjectList, nullptr);
    EXPECT_EQ(mDevice.getLiveObjectNum(), 3u) << "one vertex, one pixel, one geometry shader";

    // Layout ids: a known name hash takes the current index; an unknown one becomes 0.
    const uint32_t* ids = p.getLayoutIds(0);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids[0], mShaders->getObjectId(mLayout));
    EXPECT_EQ(ids[1], 0u);
    EXPECT_EQ(ids[2], 0u);
    EXPECT_EQ(p.getLayoutIds(1), nullptr);

    mPackage->clear();
    EXPECT_EQ(mDevice.getLiveObjectNum(), 0u);
    EXPECT_EQ(mPackage->findShader64(0x00012345, 1), nullptr);
}

TEST_F(rShaderPackageTest, AGeometryNumberIsIgnoredWithoutGeometryRecords) {
    mImage.mGeometry.clear();
    mImage.mShaders[1].mGeometry = 0;
    ASSERT_TRUE(load(rShaderPackage::write(mImage)));
    EXPECT_EQ(mPackage->findShader64(0x00012345, 2)->mpShader[2], nullptr);
}

TEST_F(rShaderPackageTest, BadFilesFailWithTheirMessage) {
    const std::vector<uint8_t> good = rShaderPackage::write(mImage);
    const std::string sizeMessage = "リソースファイルのサイズが合いません";
    struct Case {
        const char* mName;
        std::function<void(std::vector<uint8_t>&)> mChange;
        std::string mMessage;
    };
    const uint32_t nodes = tableAt(good, 6), vertex = tableAt(good, 3);
    const std::vector<Case> cases = {
        {"short header", [](std::vector<uint8_t>& b) { b.resize(20); }, sizeMessage},
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "マジックが一致しません。"},
        {"shader version", [](std::vector<uint8_t>& b) { nShaderFile::put32(b, 4, 1); }, "shader versionが"},
        {"header size", [](std::vector<uint8_t>& b) { b[8] = 35; }, "バージョンが一致しません。"},
        {"stream longer than core and body", [](std::vector<uint8_t>& b) { b.push_back(0); }, sizeMessage},
        {"core smaller than the header",
         [](std::vector<uint8_t>& b) {
             nShaderFile::put32(b, 28, static_cast<uint32_t>(b.size() - 8));
             nShaderFile::put32(b, 32, 8);
         },
         "the core size is smaller"},
        {"a core of the header alone and no body",
         [](std::vector<uint8_t>& b) {
             b.resize(rShaderPackage::HEADER_SIZE);
             nShaderFile::put32(b, 28, 0);
             nShaderFile::put32(b, 32, rShaderPackage::HEADER_SIZE);
         },
         "entries lie past"},
        {"entries past the core", [](std::vector<uint8_t>& b) { b[10] = 0xFF; b[11] = 0x7F; }, "entries lie past"},
        {"table offset past the core", [](std::vector<uint8_t>& b) { nShaderFile::put32(b, core(4), 0x7FFFFFF0); },
         "table offset"},
        {"bucket head past the nodes", [](std::vector<uint8_t>& b) { nShaderFile::put32(b, core(0x1c + 4 * 7), 4); },
         "bucket head"},
        {"next node past the nodes", [&](std::vector<uint8_t>& b) { nShaderFile::put32(b, core(nodes + 16 + 8), 9); },
         "node number"},
        {"a chain that loops", [&](std::vector<uint8_t>& b) { nShaderFile::put32(b, core(nodes + 48 + 8), 1); },
         "loops"},
        {"a node in another key's bucket (found by fuzzing)",
         [&](std::vector<uint8_t>& b) {
             nShaderFile::put32(b, core(nodes + 16), nShaderFile::get32(b.data() + core(nodes + 16)) + 1);
         },
         "another key's bucket"},
        {"entry number past the entries",
         [&](std::vector<uint8_t>& b) { nShaderFile::put32(b, core(nodes + 16 + 12), 3); }, "entry number"},
        {"binding words past their table",
         [](std::vector<uint8_t>& b) { nShaderFile::put32(b, core(rShaderPackage::ENTRY_OFFSET + 4), 0x10000000); },
         "binding words"},
        {"object list past its table",
         [](std::vector<uint8_t>& b) { nShaderFile::put32(b, core(rShaderPackage::ENTRY_OFFSET + 40), 0xFFFFFFFF); },
         "object list"},
        {"vertex record number",
         [](std::vector<uint8_t>& b) { nShaderFile::put32(b, core(rShaderPackage::ENTRY_OFFSET + 20), 2); },
         "record number"},
        {"layout record number",
         [](std::vector<uint8_t>& b) { nShaderFile::put32(b, core(rShaderPackage::ENTRY_OFFSET + 32), 1); },
         "record number"},
        {"byte code past the body", [&](std::vector<uint8_t>& b) { nShaderFile::put32(b, core(vertex + 8), 40); },
         "byte code"},
        {"a layout record without its vertex record", [](std::vector<uint8_t>& b) { b[18] = 3; },
         "layout record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> bytes = good;
        c.mChange(bytes);
        ZrLogCapture log;
        EXPECT_FALSE(load(bytes));
        EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, c.mMessage)) << log.text(ZrLog::CHANNEL_ERROR);
        EXPECT_EQ(mPackage->getShaderNum(), 0u);
        EXPECT_EQ(mDevice.getLiveObjectNum(), 0u);
    }
}

} // namespace
