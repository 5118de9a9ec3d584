#include "engine/core/ZrPropertyList.h"
#include "engine/io/ZrMemoryStream.h"
#include "engine/render/resource/rNulls.h"
#include "engine/render/resource/rVertices.h"
#include "platform/core/ZrLittleEndian.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

/// An "nls" file of `count` entries (entry i's byte j is i + j, with position and rotation
/// floats i + 0.5 and -i), cut to `keep` bytes when given.
std::vector<uint8_t> makeNls(uint32_t count, uint16_t version = rNulls::VERSION, size_t keep = SIZE_MAX) {
    std::vector<uint8_t> out(rNulls::HEADER_SIZE + size_t(count) * 240);
    ZrLittleEndian::put32(out.data(), rNulls::MAGIC);
    ZrLittleEndian::put16(out.data() + 4, version);
    ZrLittleEndian::put16(out.data() + 6, uint16_t(count));
    ZrLittleEndian::put32(out.data() + 8, 7);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* e = out.data() + rNulls::HEADER_SIZE + size_t(i) * 240;
        for (uint32_t j = 0; j < 240; ++j) e[j] = uint8_t(i + j);
        const float position[3] = {i + 0.5f, i + 1.5f, i + 2.5f};
        const float rotation[4] = {-float(i), 0.0f, 0.0f, 1.0f};
        std::memcpy(e + 192, position, 12);
        std::memcpy(e + 224, rotation, 16);
    }
    if (keep < out.size()) out.resize(keep);
    return out;
}

/// A "vts" file with `dataSize` in its header and `data` after it.
std::vector<uint8_t> makeVts(uint32_t dataSize, const std::vector<uint8_t>& data, uint32_t vertexNum = 3,
                             uint32_t version = rVertices::VERSION) {
    std::vector<uint8_t> out(rVertices::HEADER_SIZE);
    ZrLittleEndian::put32(out.data(), rVertices::MAGIC);
    ZrLittleEndian::put32(out.data() + 4, version);
    ZrLittleEndian::put32(out.data() + 8, dataSize);
    ZrLittleEndian::put32(out.data() + 12, vertexNum);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

template <class Resource>
bool loadBytes(Resource& r, std::vector<uint8_t> bytes) {
    ZrMemoryStream stream(bytes.data(), uint32_t(bytes.size()), ZrMemoryStream::MODE_READ);
    return r.load(&stream);
}

template <class Resource>
std::vector<uint8_t> saveBytes(Resource& r, bool* ok) {
    ZrMemoryStream stream(1024, ZrMemoryStream::MODE_WRITE | ZrMemoryStream::MODE_EXPAND, nullptr);
    *ok = r.save(&stream);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(stream.getBuffer());
    return std::vector<uint8_t>(b, b + stream.tell());
}

TEST(rNullsTest, LoadsEntriesAndSavesThemBack) {
    for (uint32_t count : {0u, 1u, 3u}) {
        rNulls nulls;
        ASSERT_TRUE(loadBytes(nulls, makeNls(count))) << count;
        EXPECT_EQ(nulls.NullsCount, count);
        EXPECT_EQ(nulls.mType, 7u);
        for (uint32_t i = 0; i < count; ++i) {
            const rNulls::Null* n = nulls.getNull(i);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->mPosition[0], i + 0.5f);
            EXPECT_EQ(n->mPosition[2], i + 2.5f);
            EXPECT_EQ(n->mRotation[0], -float(i));
            EXPECT_EQ(n->mRotation[3], 1.0f);
            EXPECT_EQ(n->mHead[5], uint8_t(i + 5));
        }
        EXPECT_EQ(nulls.getNull(count), nullptr);
        bool ok = false;
        EXPECT_EQ(saveBytes(nulls, &ok), makeNls(count)) << count;
        EXPECT_TRUE(ok);
    }
}

TEST(rNullsTest, ABadFileLoadsNothingAndPrintsNothing) {
    std::vector<uint8_t> badMagic = makeNls(1);
    badMagic[2] = 'X';
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"version 4", makeNls(1, 4)},
        {"magic", badMagic},
        {"header cut", makeNls(0, 5, 11)},
        {"shorter than its count", makeNls(2, 5, rNulls::HEADER_SIZE + 240 + 239)},
    };
    for (const auto& [what, bytes] : cases) {
        rNulls nulls;
        ASSERT_TRUE(loadBytes(nulls, makeNls(2)));
        ZrLogCapture log;
        EXPECT_FALSE(loadBytes(nulls, bytes)) << what;
        EXPECT_TRUE(log.all().empty()) << what;
        EXPECT_EQ(nulls.NullsCount, 0u) << what;
        EXPECT_EQ(nulls.getNull(0), nullptr) << what;
    }
}

TEST(rNullsTest, PropertiesAndAttributes) {
    rNulls nulls;
    EXPECT_EQ(nulls.mAttr, 0x12u);
    EXPECT_STREQ(nulls.getExtension(), "nls");
    ZrPropertyList list;
    nulls.createProperty(&list);
    const ZrProperty* count = list.find("NullsCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->mType, ZrProperty::TYPE_U32);
    ASSERT_NE(list.find("mType"), nullptr);
}

TEST(rVerticesTest, LoadsTheDataWholeAndSavesItBack) {
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    rVertices vertices;
    // Bytes after the data are allowed: the header's size counts.
    std::vector<uint8_t> file = makeVts(uint32_t(data.size()), data, 3);
    file.push_back(0xEE);
    ASSERT_TRUE(loadBytes(vertices, file));
    ASSERT_EQ(vertices.getDataSize(), data.size());
    EXPECT_EQ(std::vector<uint8_t>(vertices.getData(), vertices.getData() + data.size()), data);
    EXPECT_EQ(vertices.getVertexNum(), 3u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vertices.getData()) % 16, 0u);
    bool ok = false;
    EXPECT_EQ(saveBytes(vertices, &ok), makeVts(uint32_t(data.size()), data, 3));
    EXPECT_TRUE(ok);

    ZrPropertyList list;
    vertices.createProperty(&list);
    const ZrProperty* size = list.find("mResourceSize");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->getU32(), data.size() + sizeof(rVertices));
    ASSERT_NE(list.find("mVertexNum"), nullptr);
    EXPECT_EQ(list.find("mVertexNum")->getU32(), 3u);
}

TEST(rVerticesTest, ABadFileFailsAndLeavesTheSetEmpty) {
    const std::vector<uint8_t> data(8, 0xAB);
    std::vector<uint8_t> badMagic = makeVts(8, data);
    badMagic[0] = 'X';
    std::vector<uint8_t> cut = makeVts(8, data);
    cut.resize(12);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"16 bytes with size 0", makeVts(0, {})},
        {"size past the end", makeVts(9, data)},
        {"size near 4 GiB", makeVts(0xFFFFFFF8u, data)},
        {"header cut", cut},
        {"magic", badMagic},
        {"version", makeVts(8, data, 3, 0x20080810)},
    };
    for (const auto& [what, bytes] : cases) {
        rVertices vertices;
        ASSERT_TRUE(loadBytes(vertices, makeVts(8, data)));
        ZrLogCapture log;
        EXPECT_FALSE(loadBytes(vertices, bytes)) << what;
        EXPECT_TRUE(log.all().empty()) << what;
        EXPECT_EQ(vertices.getData(), nullptr) << what;
        EXPECT_EQ(vertices.getDataSize(), 0u) << what;
        EXPECT_EQ(vertices.getVertexNum(), 0u) << what;
        EXPECT_EQ(vertices.mAttr, rVertices::DEFAULT_ATTR) << what;
    }
    // An empty file says why.
    rVertices vertices;
    vertices.setPath("stage\\v");
    ZrLogCapture log;
    EXPECT_FALSE(loadBytes(vertices, {}));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"リソースファイルのサイズが合いません、バージョンによって更新されている可能性が"
                                       "あります。 rVertices stage\\v.vts\n"});
}

TEST(rVerticesTest, AllocDataOfNothingChangesNothing) {
    rVertices vertices;
    ASSERT_TRUE(vertices.allocData(32));
    const uint8_t* held = vertices.getData();
    EXPECT_FALSE(vertices.allocData(0));
    EXPECT_EQ(vertices.getData(), held);
    EXPECT_EQ(vertices.getDataSize(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(held, held + 32), std::vector<uint8_t>(32, 0));
    bool ok = true;
    vertices.clear();
    saveBytes(vertices, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(vertices.mAttr, 0x16u);
}

} // namespace
