#include "engine/io/ZrXmlWriter.h"

#include "engine/core/ZrCharset.h"
#include "engine/io/ZrMemoryStream.h"
#include "tests/engine/io/ZrXmlTestUtil.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ZrXmlWriter, WritesTabIndentedLinesWithCrLf) {
    cStringWriteStream out;
    {
        ZrXmlWriter w(&out, ZrXmlReader::MODE_NONE);
        w.writeDeclaration();
        w.writeProcessingInstruction("note", "raw <data> & more");
        w.startElement("class");
        w.attribute("name", "cRoot");
        w.startElement("leaf");
        w.endElement();
        w.startElement("branch");
        w.attribute("n", "2");
        w.startElement("leaf");
        w.attribute("v", "x");
        w.endElement();
        w.endElement();
        w.endElement();
        w.endElement(); // at depth 0: nothing
        EXPECT_TRUE(w.finish());
        EXPECT_TRUE(out.mData.size() > 0);
    }
    EXPECT_EQ(out.mData,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<?note raw <data> & more?>\r\n"
              "<class name=\"cRoot\">\r\n"
              "\t<leaf/>\r\n"
              "\t<branch n=\"2\">\r\n"
              "\t\t<leaf v=\"x\"/>\r\n"
              "\t</branch>\r\n"
              "</class>\r\n");
    EXPECT_GE(out.mFlushes, 1) << "finish flushes the stream";
}

TEST(ZrXmlWriter, EscapesControlBytesAndMarkup) {
    struct Case {
        std::string value, written;
    };
    const Case cases[] = {
        {"\x1f", "&#x1f;"}, {"\n", "&#xa;"},        {"\x01\x10", "&#x1;&#x10;"}, {"a\tb", "a&#x9;b"},
        {"\"", "&quot;"},   {"&", "&amp;"},         {"'", "&apos;"},             {"<>", "&lt;&gt;"},
        {" ~\x7f", " ~\x7f"}, {"\xE6\x97\xA5", "\xE6\x97\xA5"},
    };
    for (const Case& c : cases) {
        cStringWriteStream out;
        ZrXmlWriter w(&out, ZrXmlReader::MODE_NONE);
        w.startElement("e");
        w.attribute("v", c.value.c_str());
        w.endElement();
        ASSERT_TRUE(w.finish());
        EXPECT_EQ(out.mData, "<e v=\"" + c.written + "\"/>\r\n") << c.value;
    }
    // Names are escaped too.
    cStringWriteStream out;
    ZrXmlWriter w(&out, ZrXmlReader::MODE_NONE);
    w.startElement("a<b");
    w.attribute("c&d", "");
    w.endElement();
    ASSERT_TRUE(w.finish());
    EXPECT_EQ(out.mData, "<a&lt;b c&amp;d=\"\"/>\r\n");
}

// What the writer escapes, the reader decodes: every byte from 1 to 255 survives
// a value's round trip through a memory stream.
TEST(ZrXmlWriter, ValuesRoundTripThroughTheReader) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    ZrMemoryStream out;
    {
        ZrXmlWriter w(&out, ZrXmlReader::MODE_NONE);
        w.writeDeclaration();
        w.startElement("root");
        for (int i = 0; i < 200; ++i) {
            w.startElement("v");
            w.attribute("all", all.c_str());
            w.attribute("i", std::to_string(i).c_str());
            w.endElement();
        }
        w.endElement();
        ASSERT_TRUE(w.finish());
    }
    const uint32_t size = out.tell();
    ASSERT_GT(size, 3u * ZrXmlWriter::BUFFER_SIZE) << "several buffers were written";
    ZrMemoryStream in(out.getBuffer(), size, ZrMemoryStream::MODE_READ);
    ZrXmlReader reader(&in, ZrXmlReader::MODE_NONE);
    cXmlRecorder rec;
    ASSERT_TRUE(reader.parse(&rec));
    ASSERT_EQ(rec.mAttributes.size(), 201u);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(rec.mAttributes[i + 1].size(), 2u);
        EXPECT_EQ(rec.mAttributes[i + 1][0].second, all) << i;
        EXPECT_EQ(rec.mAttributes[i + 1][1].second, std::to_string(i));
    }
}

// Mode 1 writes Shift-JIS texts as UTF-8, mode 2 UTF-8 as Shift-JIS; long output
// goes out in pieces that never split a character, so every piece converts.
TEST(ZrXmlWriter, ConvertsOutputByModeWithoutSplittingCharacters) {
    const std::string sjis = "\x93\xFA\x96\x7B\x8C\xEA\xB1"; // 日本語 and a half-width katakana
    const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xEF\xBD\xB1";
    struct Case {
        uint32_t mode;
        std::string in, out;
    };
    const Case cases[] = {{ZrXmlReader::MODE_TO_UTF8, sjis, utf8}, {ZrXmlReader::MODE_TO_SJIS, utf8, sjis}};
    for (const Case& c : cases) {
        for (size_t pad = 0; pad < 5; ++pad) {
            cStringWriteStream out;
            std::string expected;
            {
                ZrXmlWriter w(&out, c.mode);
                w.startElement("r");
                expected = "<r>\r\n";
                const std::string padding(pad, 'p');
                for (int i = 0; i < 1000; ++i) {
                    w.startElement("t");
                    w.attribute(padding.c_str(), c.in.c_str());
                    w.endElement();
                    expected += "\t<t " + padding + "=\"" + c.out + "\"/>\r\n";
                }
                w.endElement();
                expected += "</r>\r\n";
                ZrLogCapture log;
                ASSERT_TRUE(w.finish());
                EXPECT_TRUE(log.all().empty()) << "every piece converted";
            }
            EXPECT_GT(out.mWrites.size(), 3u);
            EXPECT_EQ(out.mData, expected) << c.mode << " " << pad;
        }
    }
    // A buffer that is neither (here Shift-JIS beside a character beyond both) goes out unconverted.
    cStringWriteStream out;
    ZrXmlWriter w(&out, ZrXmlReader::MODE_TO_UTF8);
    w.startElement("m");
    w.attribute("a", sjis.c_str());
    w.attribute("b", "\xF0\x9F\x98\x80");
    w.endElement();
    ASSERT_TRUE(w.finish());
    EXPECT_EQ(out.mData, "<m a=\"" + sjis + "\" b=\"\xF0\x9F\x98\x80\"/>\r\n");
}

// Misuse and lost output: nesting deeper than the stack, an attribute with no open
// start tag, a stream that stops taking bytes. The output stays well-formed and
// `finish` reports the loss.
TEST(ZrXmlWriter, ReportsLostOutput) {
    cStringWriteStream out;
    {
        ZrLogCapture log;
        ZrXmlWriter w(&out, ZrXmlReader::MODE_NONE);
        const uint32_t depth = ZrXmlWriter::MAX_DEPTH + 3;
        for (uint32_t i = 0; i < depth; ++i) {
            w.startElement("d");
            w.attribute("i", std::to_string(i).c_str());
        }
        for (uint32_t i = 0; i < depth; ++i) w.endElement();
        EXPECT_FALSE(w.finish());
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
                  std::vector<std::string>{"[ZrXmlWriter] : elements nested deeper than 512 are left out.\n"});
    }
    cXmlRecorder rec;
    ASSERT_TRUE(parseXml(out.mData, rec));
    EXPECT_EQ(rec.mStarts, 512);
    EXPECT_EQ(rec.mAttributes.back(), (std::vector<std::pair<std::string, std::string>>{{"i", "511"}}));

    cStringWriteStream out2;
    {
        ZrLogCapture log;
        ZrXmlWriter w(&out2, ZrXmlReader::MODE_NONE);
        w.attribute("early", "1");
        w.startElement("a");
        w.startElement("b");
        w.endElement();
        w.attribute("late", "2");
        w.endElement();
        EXPECT_FALSE(w.finish());
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
                  (std::vector<std::string>{"[ZrXmlWriter] : attribute early outside a start tag is left out.\n",
                                            "[ZrXmlWriter] : attribute late outside a start tag is left out.\n"}));
    }
    EXPECT_EQ(out2.mData, "<a>\r\n\t<b/>\r\n</a>\r\n");

    cStringWriteStream full;
    full.mLimit = 10;
    ZrLogCapture log;
    ZrXmlWriter w(&full, ZrXmlReader::MODE_NONE);
    w.writeDeclaration();
    EXPECT_FALSE(w.finish());
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{"[ZrXmlWriter] : the stream did not take all output.\n"});
}

TEST(ZrXmlWriter, DeclarationStartsAnew) {
    cStringWriteStream out;
    ZrXmlWriter w(&out, ZrXmlReader::MODE_NONE);
    w.startElement("dropped");
    w.writeDeclaration(); // the unflushed element and the stack are forgotten
    w.startElement("kept");
    w.endElement();
    EXPECT_TRUE(w.finish());
    EXPECT_EQ(out.mData, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<kept/>\r\n");
}

TEST(ZrXmlWriter, ManyChildrenKeepTheEndTag) {
    // The child count is 16 bits: it saturates instead of wrapping back to "no children".
    cStringWriteStream out;
    ZrXmlWriter w(&out, ZrXmlReader::MODE_NONE);
    w.startElement("r");
    for (int i = 0; i < 65536; ++i) {
        w.startElement("c");
        w.endElement();
    }
    w.endElement();
    ASSERT_TRUE(w.finish());
    EXPECT_EQ(out.mData.substr(out.mData.size() - 13), "\t<c/>\r\n</r>\r\n");
}
