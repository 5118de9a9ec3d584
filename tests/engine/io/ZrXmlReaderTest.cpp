#include "engine/io/ZrXmlReader.h"

#include "engine/io/ZrMemoryStream.h"
#include "tests/engine/io/ZrXmlTestUtil.h"
#include "tests/support/ZrTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Events = std::vector<std::string>;

// A document with every kind of markup: events in order, comments and skipped
// declarations silent, text only where a start tag is followed by it.
TEST(ZrXmlReader, ReportsEveryEventOfADocument) {
    const std::string xml =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<!DOCTYPE cfg>\r\n"
        "<!-- a comment - with -- dashes -->\r\n"
        "<?style sheet data here?>\r\n"
        "<root id=\"7\" name=\"top\">\r\n"
        "\t<item  a=\"1\"  b = \"x\"/>\r\n"
        "\t<note>hello  world</note> ignored after an end tag\r\n"
        "\t<empty></empty>\r\n"
        "</root>\r\n";
    cXmlRecorder rec;
    ZrLogCapture log;
    ASSERT_TRUE(parseXml(xml, rec));
    const Events expected = {"decl",
                             "pi style|sheet data here",
                             "start root id=7 name=top", // its text is one folded blank: not delivered
                             "start item a=1 b=x",
                             "end item",
                             "start note",
                             "text hello world|12",
                             "end note",
                             "start empty",
                             "end empty",
                             "end root",
                             "doc"};
    EXPECT_EQ(rec.mEvents, expected);
    EXPECT_TRUE(log.all().empty());
}

TEST(ZrXmlReader, FindsAttributesByExactName) {
    const ZrXmlReader::Attribute attrs[] = {{"Name", "upper"}, {"name", "first"}, {"name", "second"}};
    EXPECT_STREQ(ZrXmlReader::findAttribute("name", attrs, 3), "first");
    EXPECT_STREQ(ZrXmlReader::findAttribute("Name", attrs, 3), "upper");
    EXPECT_STREQ(ZrXmlReader::findAttribute("NAME", attrs, 3), "");
    EXPECT_STREQ(ZrXmlReader::findAttribute("name", attrs, 1), "") << "only the first count pairs are searched";
    EXPECT_TRUE(ZrXmlReader::hasAttribute("name", attrs, 3));
    EXPECT_FALSE(ZrXmlReader::hasAttribute("nam", attrs, 3));
    EXPECT_FALSE(ZrXmlReader::hasAttribute("name", attrs, 0));
}

// Entities and references in values; in text '&' is an ordinary character.
TEST(ZrXmlReader, DecodesEntitiesAndReferencesInValuesOnly) {
    struct Case {
        const char* value;
        std::string decoded;
    };
    const Case cases[] = {
        {"&#65;", "A"},          {"&#x41;", "A"},       {"&#X41;", "A"},    {"&#0x41;", "A"},
        {"&#0X4a;", "J"},        {"&#xa;", "\n"},       {"&#x1f;", "\x1f"}, {"&#9;&#10;", "\t\n"},
        {"&lol;", "<"},          {"&lt;", "<"},         {"&gt;", ">"},      {"&quot;", "\""},
        {"&amp;", "&"},          {"&apos;", "'"},       {"&qx;", "\""},     {"a&amp;b&lt;c", "a&b<c"},
        {"&#999;", "\xE7"},      // one byte: 999 modulo 256
        {"", ""},
    };
    for (const Case& c : cases) {
        cXmlRecorder rec;
        ASSERT_TRUE(parseXml(std::string("<e v=\"") + c.value + "\"/>", rec)) << c.value;
        ASSERT_EQ(rec.mAttributes.size(), 1u);
        EXPECT_EQ(rec.mAttributes[0][0].second, c.decoded) << c.value;
    }

    cXmlRecorder rec;
    ASSERT_TRUE(parseXml("<e>fish &amp; chips</e>", rec));
    EXPECT_EQ(rec.mEvents[1], "text fish &amp; chips|17");
}

// Syntax errors: the reader's message, what was being read, "Unknown error." to the
// handler, and a failed parse without further events.
TEST(ZrXmlReader, SyntaxErrorsPrintTheirMessageAndFail) {
    struct Case {
        std::string xml;
        std::vector<std::string> lines; // everything printed
    };
    const Case cases[] = {
        {" <a/>", {"error invalid, first character of file.\n", "error Unknown error.\n"}},
        {"text", {"error invalid, first character of file.\n", "error Unknown error.\n"}},
        // With no attribute counted yet, only the tag is shown.
        {"<a v=\"&#1234;\"/>", {"error invalid digit 4.\n", "error tag  : a\n", "error Unknown error.\n"}},
        // Otherwise also the name of the attribute being read.
        {"<a w=\"1\" v=\"&#x123;\"/>",
         {"error invalid digit 3.\n", "error tag  : a\n", "error attr : v\n", "error Unknown error.\n"}},
        {"<a w=\"1\" v=\"&#1a;\"/>",
         {"error invalid decimal character, after special character(&#).\n", "error tag  : a\n",
          "error attr : v\n", "error Unknown error.\n"}},
        {"<a w=\"1\" v=\"&#xg;\"/>",
         {"error invalid hexadecimal character, after special character(&#).\n", "error tag  : a\n",
          "error attr : v\n", "error Unknown error.\n"}},
        {"<a w=\"1\" v=\"&#y;\"/>",
         {"error invalid numeric character, after special character(&#).\n", "error tag  : a\n",
          "error attr : v\n", "error Unknown error.\n"}},
        {"<a w=\"1\" v=\"x&nbsp;\"/>",
         {"error invalid or not supported, after special character(&).\n", "error tag  : a\n",
          "error attr : v\n", "error Unknown error.\n"}},
        {"<a w=\"1\" v=\"&ab;\"/>",
         {"error invalid or not supported, after special character(&).\n", "error tag  : a\n",
          "error attr : v\n", "error Unknown error.\n"}},
        {"<a/ >", {"error invalid, Nothing tag close character.\n", "error tag  : a\n", "error Unknown error.\n"}},
    };
    for (const Case& c : cases) {
        cXmlRecorder rec;
        ZrLogCapture log;
        EXPECT_FALSE(parseXml(c.xml, rec)) << c.xml;
        EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), c.lines) << c.xml;
        ASSERT_FALSE(rec.mEvents.empty());
        EXPECT_EQ(rec.mEvents.back(), "error Unknown error.") << c.xml;
        EXPECT_EQ(std::count(rec.mEvents.begin(), rec.mEvents.end(), "doc"), 0) << c.xml;
    }
}

TEST(ZrXmlReader, SingleQuotedValueSwallowsTheTag) {
    // The reader waits for a double quote: everything up to it is skipped.
    cXmlRecorder rec;
    ASSERT_TRUE(parseXml("<a v='1' w=\"2\"/><b/>", rec));
    EXPECT_EQ(rec.mEvents, (Events{"start a v=2", "end a", "start b", "end b", "doc"}));
}

TEST(ZrXmlReader, FoldsBlanksOfText) {
    cXmlRecorder rec;
    ASSERT_TRUE(parseXml("<a>  a   b  </a><b> </b><c>x</c><d>\t\r\n</d>", rec));
    EXPECT_EQ(rec.mEvents, (Events{"start a", "text  a b |6", "end a", "start b", "end b", "start c", "text x|2",
                                   "end c", "start d", "end d", "doc"}));
}

// Text longer than a piece goes out cut at spaces, and a run without a space in
// one piece; nothing is lost either way.
TEST(ZrXmlReader, DeliversLongTextInPieces) {
    std::string words;
    for (int i = 0; words.size() < 10000; ++i) words += "word" + std::to_string(i) + " ";
    words.pop_back();
    const std::string solid(9000, 'x');
    for (const std::string& text : {words, solid}) {
        cXmlRecorder rec;
        ASSERT_TRUE(parseXml("<a>" + text + "</a>", rec));
        std::string joined;
        size_t pieces = 0;
        for (const std::string& e : rec.mEvents) {
            if (e.rfind("text ", 0) != 0) continue;
            const std::string piece = e.substr(5, e.rfind('|') - 5);
            EXPECT_LE(piece.size(), 4095u);
            EXPECT_EQ(e.substr(e.rfind('|') + 1), std::to_string(piece.size() + 1)) << "length counts the zero";
            joined += (pieces++ && text == words) ? " " + piece : piece; // the space at each cut is the separator
        }
        EXPECT_GE(pieces, 3u);
        EXPECT_EQ(joined, text);
    }
}

TEST(ZrXmlReader, EmptyInputIsAnEmptyDocument) {
    cXmlRecorder rec;
    EXPECT_TRUE(parseXml("", rec));
    EXPECT_EQ(rec.mEvents, Events{"doc"});
    ZrXmlReader noStream(nullptr, ZrXmlReader::MODE_NONE);
    cXmlRecorder rec2;
    EXPECT_TRUE(noStream.parse(&rec2));
    EXPECT_EQ(rec2.mEvents, Events{"doc"});
}

// Every prefix of a document: only those that end between complete markup at the
// top level succeed; all others fail with a message, none crashes.
TEST(ZrXmlReader, TruncatedDocumentsFail) {
    const std::string head = "<?xml version=\"1.0\"?>\r\n";
    const std::string body = "<a x=\"1&amp;2\" y=\"&#x41;\">\r\n\t<b/>\r\n\t<!-- c -->\r\n\t<c>t</c>\r\n</a>";
    const std::string xml = head + body + "\r\n";
    for (size_t n = 1; n <= xml.size(); ++n) {
        // After the declaration's "?>" and its line end, or after the root's end tag.
        const bool expected = (n >= head.size() - 2 && n <= head.size()) || n >= head.size() + body.size();
        cXmlRecorder rec;
        ZrLogCapture log;
        const bool ok = parseXml(xml.substr(0, n), rec);
        EXPECT_EQ(ok, expected) << n;
        if (!ok) {
            EXPECT_FALSE(log.lines(ZrLog::CHANNEL_ERROR).empty()) << n;
            EXPECT_EQ(rec.mEvents.back(), "error Unknown error.") << n;
        }
    }
}

TEST(ZrXmlReader, HandlerErrorStopsTheParse) {
    cXmlRecorder rec;
    rec.mFailAtStart = 2;
    ZrLogCapture log;
    EXPECT_FALSE(parseXml("<a><b/><c/></a>", rec));
    // The empty element's end still belongs to the byte that started it.
    EXPECT_EQ(rec.mEvents, (Events{"start a", "start b", "end b", "error Unknown error."}));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR), (std::vector<std::string>{"error stop\n", "error Unknown error.\n"}));

    // Set on the very last byte: the document still fails.
    cXmlRecorder last;
    last.mFailAtStart = 1;
    ZrLogCapture log2;
    EXPECT_FALSE(parseXml("<a/>", last));
    EXPECT_EQ(last.mEvents, (Events{"start a", "end a", "error Unknown error."}));
}

// References stay readable wherever the stream's pieces end: one document read at
// once and in pieces of every small size gives the same events.
TEST(ZrXmlReader, PieceBoundariesDoNotChangeTheResult) {
    std::string xml = "<list>\r\n";
    for (int i = 0; i < 700; ++i)
        xml += "\t<i n=\"" + std::to_string(i) + "\" v=\"" + std::string(static_cast<size_t>(i % 37), '.') +
               "&#x41;&#66;&amp;&#0x43;\">t" + std::to_string(i) + "</i>\r\n";
    xml += "\t<long v=\"" + std::string(5000, '-') + "&#x44;\"/>\r\n</list>\r\n";
    ASSERT_GT(xml.size(), 3u * 8192);

    cXmlRecorder whole;
    ASSERT_TRUE(parseXml(xml, whole));
    ASSERT_EQ(whole.mAttributes.size(), 702u);
    EXPECT_EQ(whole.mAttributes[6][1].second, ".....AB&C");
    EXPECT_EQ(whole.mAttributes[701][0].second, std::string(5000, '-') + "D");
    for (uint32_t piece : {1u, 2u, 3u, 7u, 61u, 1000u, 2047u, 4095u}) {
        cXmlRecorder rec;
        ASSERT_TRUE(parseXml(xml, rec, ZrXmlReader::MODE_NONE, piece)) << piece;
        EXPECT_EQ(rec.mEvents, whole.mEvents) << piece;
    }
    // Through the engine's memory stream as well.
    ZrMemoryStream in(xml.data(), static_cast<uint32_t>(xml.size()), ZrMemoryStream::MODE_READ);
    ZrXmlReader reader(&in, ZrXmlReader::MODE_NONE);
    cXmlRecorder rec;
    ASSERT_TRUE(reader.parse(&rec));
    EXPECT_EQ(rec.mEvents, whole.mEvents);
}

// A reference that straddles the end of a 4,096-byte piece, inside a value that
// began too far back for the top-up at its start: it is still read whole.
TEST(ZrXmlReader, ReferenceAcrossAPieceEndIsReadWhole) {
    const std::string head = "<a v=\"";
    for (size_t refStart = 4088; refStart <= 4097; ++refStart) {
        for (const std::string ref : {"&#x44;", "&#68;", "&#0x44;", "&amp;"}) {
            const std::string dashes(refStart - head.size(), '-');
            cXmlRecorder rec;
            ASSERT_TRUE(parseXml(head + dashes + ref + "x\"/>", rec)) << refStart << ref;
            EXPECT_EQ(rec.mAttributes[0][0].second, dashes + (ref == "&amp;" ? "&" : "D") + "x") << refStart << ref;
        }
    }
}

// Large and deep input: values far longer than the token buffer, nesting far
// deeper than anything real, the most attributes an element may have.
TEST(ZrXmlReader, LargeAndDeepInput) {
    const std::string big(1 << 20, 'v');
    cXmlRecorder rec;
    ASSERT_TRUE(parseXml("<a big=\"" + big + "\" small=\"s\"/>", rec));
    EXPECT_EQ(rec.mAttributes[0][0].second, big);
    EXPECT_EQ(rec.mAttributes[0][1].second, "s");

    const int depth = 100000;
    std::string deep;
    for (int i = 0; i < depth; ++i) deep += "<d>";
    std::string closing;
    for (int i = 0; i < depth; ++i) closing += "</d>";
    cXmlRecorder nested;
    EXPECT_TRUE(parseXml(deep + closing, nested));
    EXPECT_EQ(nested.mStarts, depth);
    cXmlRecorder open;
    ZrLogCapture log;
    EXPECT_FALSE(parseXml(deep + closing.substr(4), open)) << "an element left open at the end";
    EXPECT_TRUE(log.contains(ZrLog::CHANNEL_ERROR, "error unexpected end of file.\n"));

    std::string many = "<a";
    for (uint32_t i = 0; i < ZrXmlReader::MAX_ATTRIBUTES; ++i) many += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    cXmlRecorder full;
    ASSERT_TRUE(parseXml(many + "/>", full));
    ASSERT_EQ(full.mAttributes[0].size(), ZrXmlReader::MAX_ATTRIBUTES);
    EXPECT_EQ(full.mAttributes[0][511], std::make_pair(std::string("a511"), std::string("511")));
    cXmlRecorder tooMany;
    ZrLogCapture log2;
    EXPECT_FALSE(parseXml(many + " extra=\"1\"/>", tooMany));
    EXPECT_TRUE(log2.contains(ZrLog::CHANNEL_ERROR, "error too many attributes, more than 512.\n"));
    EXPECT_EQ(tooMany.mStarts, 0);
}

// Mode 2 turns UTF-8 attribute texts into Shift-JIS, mode 1 Shift-JIS into UTF-8;
// ASCII, texts of the other encoding and element names stay as they are.
TEST(ZrXmlReader, ConvertsAttributeTextsByMode) {
    const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
    const std::string sjis = "\x93\xFA\x96\x7B";
    struct Case {
        uint32_t mode;
        std::string in, out;
    };
    const Case cases[] = {
        {ZrXmlReader::MODE_TO_SJIS, utf8, sjis},
        {ZrXmlReader::MODE_TO_SJIS, "\xEF\xBB\xBF" + utf8, sjis},
        {ZrXmlReader::MODE_TO_SJIS, sjis, sjis},
        {ZrXmlReader::MODE_TO_UTF8, sjis, utf8},
        {ZrXmlReader::MODE_TO_UTF8, utf8, utf8},
        {ZrXmlReader::MODE_NONE, utf8, utf8},
        {ZrXmlReader::MODE_TO_SJIS, "plain", "plain"},
    };
    for (const Case& c : cases) {
        cXmlRecorder rec;
        ASSERT_TRUE(parseXml("<" + c.in + " " + c.in + "=\"" + c.in + "\"/>", rec, c.mode));
        EXPECT_EQ(rec.mAttributes[0][0].first, c.out);
        EXPECT_EQ(rec.mAttributes[0][0].second, c.out);
        EXPECT_EQ(rec.mEvents[0].substr(6, c.in.size()), c.in) << "the element name is not converted";
    }
}

TEST(ZrXmlReader, TokenBufferGrowsByItsStrategy) {
    using Array = ZrXmlReader::managed_dynamic_array<unsigned char, ZrAllocator::CATEGORY_TEMPORARY>;
    Array doubling(4, Array::STRATEGY_DOUBLE);
    for (unsigned char i = 0; i < 5; ++i) ASSERT_TRUE(doubling.push(i));
    EXPECT_EQ(doubling.capacity(), 8u);
    ASSERT_TRUE(doubling.append(reinterpret_cast<const unsigned char*>("0123456789"), 10));
    EXPECT_EQ(doubling.capacity(), 16u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(doubling.data()), 15), std::string("\0\1\2\3\4", 5) + "0123456789");

    Array fixed(4, Array::STRATEGY_FIXED);
    EXPECT_TRUE(fixed.append(reinterpret_cast<const unsigned char*>("abcd"), 4));
    EXPECT_FALSE(fixed.push('e'));
    EXPECT_EQ(fixed.size(), 4u);

    Array odd(0, 7);
    ZrLogCapture log;
    EXPECT_FALSE(odd.push('x'));
    EXPECT_EQ(log.lines(ZrLog::CHANNEL_ERROR),
              std::vector<std::string>{
                  "ZrXmlReader::managed_dynamic_array<unsigned char,5>::expandBuffer: unknown strategy type[7].\n"});
}
