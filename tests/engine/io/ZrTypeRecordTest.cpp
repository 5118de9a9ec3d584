#include "engine/core/ZrArray.h"
#include "engine/io/ZrDataReader.h"
#include "engine/io/ZrDataWriter.h"
#include "engine/io/ZrMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ZrTypeRecordTest, RecordsTravelAsTheirIds) {
    ZrMemoryStream stream;
    {
        ZrDataWriter writer(&stream, 64, 0);
        EXPECT_TRUE(writeTypeRecord(&writer, &ZrArray::DTI));
        EXPECT_TRUE(writeTypeRecord(&writer, nullptr));
        writer.writeU32(0x7ABCDEF1u); // an id no class has
    }
    ASSERT_EQ(stream.tell(), 12u);
    uint32_t words[3];
    std::memcpy(words, stream.getBuffer(), sizeof(words));
    EXPECT_EQ(words[0], ZrArray::DTI.getId());
    EXPECT_EQ(words[1], 0u);

    ZrMemoryStream in(stream.getBuffer(), stream.tell(), ZrMemoryStream::MODE_READ);
    ZrDataReader reader(&in, 64);
    EXPECT_EQ(readTypeRecord(&reader), &ZrArray::DTI);
    EXPECT_EQ(readTypeRecord(&reader), nullptr);
    EXPECT_EQ(readTypeRecord(&reader), nullptr); // unknown id
    EXPECT_EQ(readTypeRecord(&reader), nullptr); // past the end: reads 0
}
