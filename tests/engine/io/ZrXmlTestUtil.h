#pragma once
// Helpers of the XML reader and writer tests: a handler that records every event
// as one line of text, and streams over strings.

#include "engine/io/ZrStream.h"
#include "engine/io/ZrXmlReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

/// Records the events of a parse, one line each:
/// "start name a=1 b=2", "end name", "text <bytes>|<length>", "pi target|data", "decl", "doc", "error msg".
class cXmlRecorder : public ZrXmlReader::Handler {
public:
    void endDocument() override { mEvents.push_back("doc"); }
    void endElement(const char* name) override { mEvents.push_back(std::string("end ") + name); }
    void characters(const char* text, uint32_t length) override {
        mEvents.push_back("text " + std::string(text) + "|" + std::to_string(length));
        mText += text;
    }
    void processingInstruction(const char* target, const char* data) override {
        mEvents.push_back(std::string("pi ") + target + "|" + data);
    }
    void xmlDeclaration() override { mEvents.push_back("decl"); }
    void startElement(const char* name, const ZrXmlReader::Attribute* attributes, uint32_t count) override {
        std::string line = std::string("start ") + name;
        for (uint32_t i = 0; i < count; ++i) line += std::string(" ") + attributes[i].mpName + "=" + attributes[i].mpValue;
        mEvents.push_back(line);
        std::vector<std::pair<std::string, std::string>> attrs;
        for (uint32_t i = 0; i < count; ++i) attrs.emplace_back(attributes[i].mpName, attributes[i].mpValue);
        mAttributes.push_back(attrs);
        if (++mStarts == mFailAtStart) ZrXmlReader::Handler::error("stop");
    }
    void error(const char* message) override {
        mEvents.push_back(std::string("error ") + message);
        ZrXmlReader::Handler::error(message);
    }

    std::vector<std::string> mEvents;
    std::vector<std::vector<std::pair<std::string, std::string>>> mAttributes; ///< per start tag
    std::string mText;      ///< all text delivered, joined
    int mStarts = 0;
    int mFailAtStart = -1;  ///< the start tag (counted from 1) at which the handler reports an error
};

/// Reads a string in pieces of at most `mPiece` bytes (a stream that delivers less than asked).
class cStringReadStream : public ZrStream {
public:
    explicit cStringReadStream(std::string data, uint32_t piece = 0xFFFFFFFF) : mData(std::move(data)), mPiece(piece) {}
    bool isReadable() override { return true; }
    uint32_t read(void* dst, uint32_t count) override {
        const size_t n = std::min<size_t>({count, mPiece, mData.size() - mPos});
        std::memcpy(dst, mData.data() + mPos, n);
        mPos += n;
        ++mReads;
        return static_cast<uint32_t>(n);
    }
    std::string mData;
    uint32_t mPiece;
    size_t mPos = 0;
    int mReads = 0;
};

/// Collects what is written; `mLimit` bytes at most are taken.
class cStringWriteStream : public ZrStream {
public:
    bool isWritable() override { return true; }
    uint32_t write(const void* src, uint32_t count) override {
        const size_t n = std::min<size_t>(count, mLimit - std::min(mLimit, mData.size()));
        mData.append(static_cast<const char*>(src), n);
        mWrites.push_back(count);
        return static_cast<uint32_t>(n);
    }
    void flush() override { ++mFlushes; }
    std::string mData;
    std::vector<uint32_t> mWrites;
    size_t mLimit = static_cast<size_t>(-1);
    int mFlushes = 0;
};

/// Parses a whole string; the events and the result.
inline bool parseXml(const std::string& xml, cXmlRecorder& rec, uint32_t mode = ZrXmlReader::MODE_NONE,
                     uint32_t piece = 0xFFFFFFFF) {
    cStringReadStream in(xml, piece);
    ZrXmlReader reader(&in, mode);
    return reader.parse(&rec);
}
