// The XML reader on arbitrary bytes, in every conversion mode and with the input
// delivered in pieces of a size taken from the input: no crash, hang or overrun,
// the result does not depend on the pieces, and every attribute value read
// survives a round trip through the writer and the reader.
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/ZrXmlReader.h"
#include "engine/io/ZrXmlWriter.h"
#include "fuzz/ZrFuzzSupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Delivers its bytes in pieces of at most `mPiece`.
class cPieceStream : public ZrStream {
public:
    cPieceStream(const uint8_t* data, size_t size, uint32_t piece) : mpData(data), mSize(size), mPiece(piece) {}
    bool isReadable() override { return true; }
    uint32_t read(void* dst, uint32_t count) override {
        const size_t n = std::min<size_t>({count, mPiece, mSize - mPos});
        std::memcpy(dst, mpData + mPos, n);
        mPos += n;
        return static_cast<uint32_t>(n);
    }

private:
    const uint8_t* mpData;
    size_t mSize;
    uint32_t mPiece;
    size_t mPos = 0;
};

// Keeps every event as text, and the attribute values.
class cEventLog : public ZrXmlReader::Handler {
public:
    void endDocument() override { mLog += "D"; }
    void endElement(const char* name) override { mLog += std::string("E") + name + '\0'; }
    void characters(const char* text, uint32_t length) override {
        ZR_FUZZ_CHECK(length >= 1 && text[length - 1] == '\0');
        mLog += "T" + std::string(text, length);
    }
    void processingInstruction(const char* target, const char* data) override {
        mLog += std::string("P") + target + '\0' + data + '\0';
    }
    void xmlDeclaration() override { mLog += "X"; }
    void startElement(const char* name, const ZrXmlReader::Attribute* attrs, uint32_t count) override {
        ZR_FUZZ_CHECK(count <= ZrXmlReader::MAX_ATTRIBUTES);
        mLog += std::string("S") + name + '\0';
        for (uint32_t i = 0; i < count; ++i) {
            mLog += std::string(attrs[i].mpName) + '\0' + attrs[i].mpValue + '\0';
            mValues.emplace_back(attrs[i].mpValue);
        }
    }
    void error(const char* message) override {
        mLog += "!";
        ZrXmlReader::Handler::error(message);
    }
    std::string mLog;
    std::vector<std::string> mValues;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrFuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0x100000) return 0;
    // The first byte chooses the mode and the piece size; the rest is the document.
    const uint32_t mode = data[0] % 3;
    const uint32_t piece = 1 + (data[0] >> 2) * 67;
    const uint8_t* doc = data + 1;
    const uint32_t docSize = static_cast<uint32_t>(size - 1);

    // Whole, from the engine's memory stream.
    std::vector<uint8_t> copy(doc, doc + docSize);
    ZrMemoryStream whole(copy.data(), docSize, ZrMemoryStream::MODE_READ);
    ZrXmlReader reader(&whole, mode);
    cEventLog a;
    const bool okWhole = reader.parse(&a);
    ZR_FUZZ_CHECK(okWhole == !a.mbError);

    // In pieces: the same events and result.
    cPieceStream pieces(doc, docSize, piece);
    ZrXmlReader pieceReader(&pieces, mode);
    cEventLog b;
    const bool okPieces = pieceReader.parse(&b);
    ZR_FUZZ_CHECK(okPieces == okWhole);
    ZR_FUZZ_CHECK(a.mLog == b.mLog);

    // Values read without conversion go through the writer and back unchanged.
    if (mode == ZrXmlReader::MODE_NONE && !a.mValues.empty()) {
        ZrMemoryStream out;
        {
            ZrXmlWriter writer(&out, ZrXmlReader::MODE_NONE);
            writer.writeDeclaration();
            writer.startElement("r");
            for (const std::string& v : a.mValues) {
                writer.startElement("v");
                writer.attribute("a", v.c_str());
                writer.endElement();
            }
            writer.endElement();
            ZR_FUZZ_CHECK(writer.finish());
        }
        ZrMemoryStream back(out.getBuffer(), out.tell(), ZrMemoryStream::MODE_READ);
        ZrXmlReader again(&back, ZrXmlReader::MODE_NONE);
        cEventLog c;
        ZR_FUZZ_CHECK(again.parse(&c));
        ZR_FUZZ_CHECK(c.mValues == a.mValues);
    }
    return 0;
}
