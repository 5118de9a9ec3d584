#pragma once
// The engine's XML writer: elements with attributes, one element per line,
// indented with tabs, every line ended by carriage return and line feed. There
// is no text content: every piece of data goes into attributes.
//
//   ZrXmlWriter out(&stream, ZrXmlReader::MODE_TO_UTF8);
//   out.writeDeclaration();                 // <?xml version="1.0" encoding="utf-8"?>
//   out.startElement("class");
//   out.attribute("name", "cFoo");          // <class name="cFoo">
//   out.startElement("item");               //  \t<item/>
//   out.endElement();
//   out.endElement();                       // </class>
//   bool ok = out.finish();
//
// Names and values are escaped: control bytes 0x00-0x1F become "&#x<hex>;"
// (lower case, no leading zero), and " & ' < > their named entities. Output is
// buffered (about 3,500 bytes per stream write) and converted per buffer in
// modes 1 and 2 (see `ZrXmlReader::Mode`); a flush never splits a multi-byte
// character. Names passed to `startElement` must stay valid until the matching
// `endElement`.
//
// Threads: built on the stack around one stream and used by one thread.

#include "engine/io/ZrXmlReader.h"

#include <cstdint>

class ZrStream;

class ZrXmlWriter {
public:
    /// Deepest nesting; deeper elements are left out (reported, and `finish` fails).
    static constexpr uint32_t MAX_DEPTH = 512;
    static constexpr uint32_t BUFFER_SIZE = 4096;
    /// The buffer goes to the stream once it holds this many bytes.
    static constexpr uint32_t FLUSH_MARK = 3500;

    /// `stream` is not owned; `mode` is one of `ZrXmlReader::Mode`.
    ZrXmlWriter(ZrStream* stream, uint32_t mode) : mpStream(stream), mMode(mode) {}
    /// Flushes first.
    virtual ~ZrXmlWriter();
    ZrXmlWriter(const ZrXmlWriter&) = delete;
    ZrXmlWriter& operator=(const ZrXmlWriter&) = delete;

    /// Writes the buffered bytes (converted by the mode), then flushes the stream.
    virtual void flush();

    /// Starts the document anew: empties the element stack and the buffer, then writes
    /// `<?xml version="1.0" encoding="utf-8"?>` (UTF-8 is named whatever the mode).
    void writeDeclaration();
    /// "<?", the target escaped, a space, the data as it is, "?>" and a line end.
    void writeProcessingInstruction(const char* target, const char* data);
    /// Opens an element below the current one; `name` must outlive the element.
    void startElement(const char* name);
    /// Adds an attribute to the element whose start tag is still open; refused (and
    /// reported) when there is none, that is before the first element or after a child.
    void attribute(const char* name, const char* value);
    /// Closes the current element: "/>" without children, else an end tag indented like
    /// its start tag. Nothing at depth 0.
    void endElement();
    /// Flushes and forgets any open elements. False when some output was lost: a stream
    /// that took fewer bytes than given, an element too deep or an attribute refused.
    [[nodiscard]] bool finish();

private:
    struct Element {
        const char* mpName;   ///< the caller's text, not copied
        uint8_t mbOpen;       ///< the start tag still takes attributes
        uint8_t mReserved;
        uint16_t mChildren;   ///< saturates at 0xFFFF
    };

    void put(char c);
    void putLiteral(const char* text);
    void newLine();
    void indent(uint32_t depth);
    /// Copies a text, escaping it when `escape` is set, never splitting a multi-byte character at a flush.
    void putText(const char* text, bool escape);
    /// The buffer to the stream, converted by the mode.
    void flushBuffer();
    void writeOut(const char* bytes, uint32_t count);

    ZrStream* mpStream;
    Element mStack[MAX_DEPTH] = {};
    uint32_t mDepth = 0;
    uint32_t mSkipped = 0;   ///< elements open beyond the deepest level
    char mBuffer[BUFFER_SIZE];
    uint32_t mCount = 0;
    uint32_t mMode;
    bool mbLost = false;     ///< some output did not reach the stream
};
