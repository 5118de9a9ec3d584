#include "engine/io/ZrMemoryStream.h"
#include "game/data/rAttributeSe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void push32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

/// A table file: entries of (bank path, numbers), all with `attributes` numbers.
std::vector<uint8_t> aseFile(uint32_t attributes, const std::vector<std::pair<std::string, std::vector<int32_t>>>& entries) {
    std::vector<uint8_t> b;
    push32(b, rAttributeSe::MAGIC);
    push32(b, uint32_t(entries.size()));
    push32(b, attributes);
    for (const auto& [path, numbers] : entries) {
        b.push_back(uint8_t(path.size()));
        b.insert(b.end(), path.begin(), path.end());
        for (int32_t n : numbers) push32(b, uint32_t(n));
    }
    return b;
}

bool loadBytes(rAttributeSe& table, std::vector<uint8_t> bytes) {
    ZrMemoryStream s(bytes.data(), uint32_t(bytes.size()), ZrMemoryStream::MODE_READ);
    return table.load(&s);
}

} // namespace

TEST(rAttributeSeTest, EntriesGiveNumbersByAttribute) {
    rAttributeSe table;
    ASSERT_TRUE(loadBytes(table, aseFile(3, {{"sound\\se\\common\\foot", {4, 5, -1}}, {"", {7, 8, 9}}})));
    ASSERT_EQ(table.getEntryNum(), 2u);
    EXPECT_STREQ(table.mEntries[0].mPath, "sound\\se\\common\\foot");
    EXPECT_EQ(table.getRequestNo(0, 1), 5);
    EXPECT_EQ(table.getRequestNo(0, 2), -1);
    EXPECT_EQ(table.getRequestNo(1, 0), 7);
    // Outside the table or its attributes: number 0, no bank.
    EXPECT_EQ(table.getRequestNo(2, 0), 0);
    EXPECT_EQ(table.getRequestNo(0, 3), 0);
    EXPECT_EQ(table.getRequest(2), nullptr);
    EXPECT_EQ(table.getRequest(1), nullptr); // no resource system: no bank requested
}

TEST(rAttributeSeTest, DamagedFilesAreRefusedAndLeaveAnEmptyTable) {
    const std::vector<uint8_t> good = aseFile(2, {{"a", {1, 2}}, {"bc", {3, 4}}});
    std::vector<std::vector<uint8_t>> bad;
    for (size_t cut : {size_t(0), size_t(3), size_t(11), size_t(12), size_t(13), good.size() - 1})
        bad.emplace_back(good.begin(), good.begin() + cut); // every truncation point kind
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    bad.push_back(magic);
    std::vector<uint8_t> count = good;
    count[4] = 0xFF;
    count[5] = 0xFF; // 65535 entries
    bad.push_back(count);
    std::vector<uint8_t> attributes = good;
    attributes[11] = 0x80; // a huge attribute count
    bad.push_back(attributes);
    bad.push_back(aseFile(1, {{std::string(rAttributeSe::PATH_SIZE, 'p'), {1}}})); // path too long
    bad.push_back(aseFile(1, {{std::string("a\0b", 3), {1}}}));
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        rAttributeSe table;
        ASSERT_TRUE(loadBytes(table, good));
        EXPECT_FALSE(loadBytes(table, bad[i]));
        EXPECT_EQ(table.getEntryNum(), 0u);
        EXPECT_EQ(table.getRequestNo(0, 0), 0);
    }
}
