#include "engine/io/ZrXmlWriter.h"

#include "engine/core/ZrAllocator.h"
#include "engine/core/ZrCharset.h"
#include "engine/core/ZrLog.h"
#include "engine/io/ZrStream.h"

namespace {
// Conversion buffers: 4,096 Shift-JIS bytes become at most three UTF-8 bytes each.
constexpr int32_t UTF8_OUT_SIZE = 24577;
constexpr int32_t SJIS_OUT_SIZE = 4097;
} // namespace

ZrXmlWriter::~ZrXmlWriter() { flush(); }

void ZrXmlWriter::flush() {
    flushBuffer();
    if (mpStream) mpStream->flush();
}

void ZrXmlWriter::writeOut(const char* bytes, uint32_t count) {
    if (count == 0) return;
    if (!mpStream || mpStream->write(bytes, count) != count) {
        if (!mbLost) ZrLog::print("[ZrXmlWriter] : the stream did not take all output.\n");
        mbLost = true;
    }
}

void ZrXmlWriter::flushBuffer() {
    if (mCount == 0) return;
    const uint32_t count = mCount;
    mCount = 0;
    if (mMode != ZrXmlReader::MODE_TO_UTF8 && mMode != ZrXmlReader::MODE_TO_SJIS) {
        writeOut(mBuffer, count);
        return;
    }
    const int32_t length = static_cast<int32_t>(count);
    const uint32_t cls = ZrCharset::detect(mBuffer, length);
    int32_t (*fn)(const char*, int32_t, char*, int32_t) = nullptr;
    int32_t size = 0;
    const char* source = mBuffer;
    int32_t sourceLength = length;
    if (mMode == ZrXmlReader::MODE_TO_UTF8 && cls == ZrCharset::CLASS_SJIS) {
        fn = ZrCharset::convertSJISToUTF8;
        size = UTF8_OUT_SIZE;
    } else if (mMode == ZrXmlReader::MODE_TO_SJIS &&
               (cls == ZrCharset::CLASS_UTF8 || cls == ZrCharset::CLASS_UTF8_BOM)) {
        fn = ZrCharset::convertUTF8ToSJIS;
        size = SJIS_OUT_SIZE;
        if (cls == ZrCharset::CLASS_UTF8_BOM) {
            // The mark has no Shift-JIS form.
            source += 3;
            sourceLength -= 3;
        }
    }
    if (!fn) {
        writeOut(mBuffer, count);
        return;
    }
    ZrAllocator* heap = gZrAllocatorTable[ZrAllocator::CATEGORY_TEMPORARY];
    char* converted = static_cast<char*>(heap->allocate(static_cast<uint32_t>(size), 16));
    const int32_t written = converted ? fn(source, sourceLength, converted, size) : -1;
    if (written > 0) {
        writeOut(converted, static_cast<uint32_t>(written - 1));
    } else {
        ZrLog::print("[ZrXmlWriter] : writing buffer without conversion.\n");
        writeOut(mBuffer, count);
    }
    heap->free(converted);
}

void ZrXmlWriter::put(char c) {
    mBuffer[mCount++] = c;
    if (mCount >= FLUSH_MARK) flushBuffer();
}

void ZrXmlWriter::putLiteral(const char* text) {
    while (*text) put(*text++);
}

void ZrXmlWriter::newLine() {
    put('\r');
    put('\n');
}

void ZrXmlWriter::indent(uint32_t depth) {
    for (uint32_t i = 0; i < depth; ++i) put('\t');
}

void ZrXmlWriter::putText(const char* text, bool escape) {
    if (!text) return;
    // In the converting modes multi-byte characters are copied whole: the buffer is
    // flushed before one that would not fit below the mark, so each flush converts
    // complete characters.
    const bool multiByte = (mMode == ZrXmlReader::MODE_TO_UTF8 || mMode == ZrXmlReader::MODE_TO_SJIS) &&
                           !ZrCharset::isAscii(text, -1);
    ZrCharset::Scanner scanner;
    if (multiByte) scanner.setText(text);
    for (int32_t i = 0; text[i] != '\0'; ++i) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        if (multiByte) {
            const bool inside = !scanner.isComplete();
            scanner.step(text, i);
            if (inside) {
                put(static_cast<char>(b));
                continue;
            }
            if (scanner.isCharStart()) {
                if (mCount + scanner.getRemaining() + 1 > FLUSH_MARK) flushBuffer();
                put(static_cast<char>(b));
                continue;
            }
        }
        if (!escape) {
            put(static_cast<char>(b));
        } else if (b < 0x20) {
            static constexpr char HEX[] = "0123456789abcdef";
            putLiteral("&#x");
            if (b >= 0x10) put(HEX[b >> 4]);
            put(HEX[b & 0xF]);
            put(';');
        } else if (b == '"') {
            putLiteral("&quot;");
        } else if (b == '&') {
            putLiteral("&amp;");
        } else if (b == '\'') {
            putLiteral("&apos;");
        } else if (b == '<') {
            putLiteral("&lt;");
        } else if (b == '>') {
            putLiteral("&gt;");
        } else {
            put(static_cast<char>(b));
        }
    }
}

void ZrXmlWriter::writeDeclaration() {
    mDepth = 0;
    mSkipped = 0;
    mCount = 0;
    writeProcessingInstruction("xml", "version=\"1.0\" encoding=\"utf-8\"");
}

void ZrXmlWriter::writeProcessingInstruction(const char* target, const char* data) {
    putLiteral("<?");
    putText(target, true);
    put(' ');
    putText(data, false);
    putLiteral("?>");
    newLine();
}

void ZrXmlWriter::startElement(const char* name) {
    if (mSkipped > 0 || mDepth >= MAX_DEPTH) {
        if (mSkipped++ == 0) ZrLog::print("[ZrXmlWriter] : elements nested deeper than %u are left out.\n", MAX_DEPTH);
        mbLost = true;
        return;
    }
    if (mDepth > 0) {
        Element& parent = mStack[mDepth - 1];
        if (parent.mbOpen) {
            put('>');
            newLine();
            parent.mbOpen = 0;
        }
        if (parent.mChildren < 0xFFFF) ++parent.mChildren;
    }
    indent(mDepth);
    put('<');
    putText(name, true);
    mStack[mDepth++] = Element{name, 1, 0, 0};
}

void ZrXmlWriter::attribute(const char* name, const char* value) {
    if (mSkipped > 0) return; // its element was left out already
    if (mDepth == 0 || !mStack[mDepth - 1].mbOpen) {
        ZrLog::print("[ZrXmlWriter] : attribute %s outside a start tag is left out.\n", name ? name : "");
        mbLost = true;
        return;
    }
    put(' ');
    putText(name, true);
    put('=');
    put('"');
    putText(value, true);
    put('"');
}

void ZrXmlWriter::endElement() {
    if (mSkipped > 0) {
        --mSkipped;
        return;
    }
    if (mDepth == 0) return;
    const Element& e = mStack[mDepth - 1];
    if (e.mChildren > 0) {
        indent(mDepth - 1);
        putLiteral("</");
        putText(e.mpName, true);
        put('>');
    } else {
        putLiteral("/>");
    }
    newLine();
    --mDepth;
}

bool ZrXmlWriter::finish() {
    flush();
    mDepth = 0;
    mSkipped = 0;
    const bool ok = !mbLost;
    mbLost = false;
    return ok;
}
