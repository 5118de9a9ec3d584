// XML: the engine's event reader against pugixml, libxml2 (SAX) and expat on the
// "xml" workload: a generated 1 MiB document of about 13,000 elements and
// 34,000 attributes with entity escapes and comments, parsed from memory while
// every element name, attribute name and value and every text is read.
#include "engine/io/ZrMemoryStream.h"
#include "engine/io/ZrXmlReader.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <libxml/parser.h>
#include <pugixml.hpp>

#include <malloc.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// A first touch of a fresh page costs about 14 us on these machines: freed
// blocks go back to the system by default (the 1 MiB copy pugixml makes, its
// node pages) and every iteration would mostly measure page faults. Kept
// mapped, the parsers are compared on parsing.
const bool sKeepHeapMapped = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
}();

struct Document {
    std::string mText;
    size_t mElements = 0;
    size_t mAttributes = 0;
};

// Scene-like content: units, parameters and descriptions in sections, values
// with escapes, a comment now and then, indented with tabs as the writer does.
const Document& document() {
    static const Document doc = [] {
        Document d;
        std::mt19937 rng(1);
        auto num = [&](int lo, int hi) { return std::to_string(lo + static_cast<int>(rng() % (hi - lo + 1))); };
        const char* const classes[] = {"cEnemy&amp;Base", "uPlayer", "uShell&lt;Fire&gt;", "rModel", "cCamera"};
        const char* const words[] = {"the", "gate", "&lt;opens&gt;", "slowly", "&amp;", "light", "falls", "on",
                                     "&quot;stone&quot;", "water"};
        std::string& s = d.mText;
        s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<scene version=\"3\" name=\"bench\">\r\n";
        d.mElements = 1;
        d.mAttributes = 2;
        for (int section = 0; s.size() < (1u << 20) - 200; ++section) {
            s += "\t<section id=\"s" + std::to_string(section) + "\" kind=\"area&amp;" + num(0, 9) + "\">\r\n";
            d.mElements += 1;
            d.mAttributes += 2;
            for (int i = 0; i < 48 && s.size() < (1u << 20) - 200; ++i) {
                if (i % 24 == 0) s += "\t\t<!-- section " + std::to_string(section) + ", item " + std::to_string(i) + " -->\r\n";
                const uint32_t kind = rng() % 20;
                if (kind < 12) {
                    s += "\t\t<unit name=\"unit_" + num(0, 99999) + "\" class=\"" + classes[rng() % 5] + "\" pos=\"" +
                         num(-500, 500) + ".25 " + num(-50, 50) + ".5 " + num(-500, 500) + ".0\"/>\r\n";
                    d.mAttributes += 3;
                } else if (kind < 17) {
                    s += "\t\t<desc lang=\"en\">";
                    const int n = 6 + static_cast<int>(rng() % 7);
                    for (int w = 0; w < n; ++w) s += std::string(w ? " " : "") + words[rng() % 10];
                    s += "</desc>\r\n";
                    d.mAttributes += 1;
                } else {
                    s += "\t\t<param key=\"k" + num(0, 999) + "\" value=\"" + num(0, 100000) + "\" type=\"f32\" flags=\"&#x9;" +
                         num(0, 9) + "\"/>\r\n";
                    d.mAttributes += 4;
                }
                d.mElements += 1;
            }
            s += "\t</section>\r\n";
        }
        s += "</scene>\r\n";
        return d;
    }();
    return doc;
}

// What every parser does with what it reads.
struct Visit {
    size_t mSum = 0;
    size_t mElements = 0;
    size_t mAttributes = 0;
    void name(const char* s) { mSum += std::strlen(s); }
    void text(const char* s, size_t n) { mSum += n + (n ? static_cast<unsigned char>(s[0]) : 0); }
};

void report(benchmark::State& state, const Visit& v) {
    const Document& doc = document();
    if (v.mElements != doc.mElements || v.mAttributes != doc.mAttributes) {
        state.SkipWithError("the parser did not see every element and attribute");
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.mText.size()));
    state.counters["elements"] = static_cast<double>(doc.mElements);
    state.counters["attributes"] = static_cast<double>(doc.mAttributes);
}

class cVisitHandler : public ZrXmlReader::Handler {
public:
    void startElement(const char* name, const ZrXmlReader::Attribute* attrs, uint32_t count) override {
        ++mVisit.mElements;
        mVisit.name(name);
        for (uint32_t i = 0; i < count; ++i) {
            mVisit.name(attrs[i].mpName);
            mVisit.name(attrs[i].mpValue);
        }
        mVisit.mAttributes += count;
    }
    void characters(const char* text, uint32_t length) override { mVisit.text(text, length - 1); }
    Visit mVisit;
};

void xmlOurs(benchmark::State& state) {
    const std::string& text = document().mText;
    Visit last;
    for (auto _ : state) {
        ZrMemoryStream in(const_cast<char*>(text.data()), static_cast<uint32_t>(text.size()), ZrMemoryStream::MODE_READ);
        // Mode 2, as the engine reads its files: ASCII texts pass unconverted.
        ZrXmlReader reader(&in, ZrXmlReader::MODE_TO_SJIS);
        cVisitHandler handler;
        if (!reader.parse(&handler)) state.SkipWithError("parse failed");
        last = handler.mVisit;
        benchmark::DoNotOptimize(last.mSum);
    }
    report(state, last);
}

void visitPugi(const pugi::xml_node& node, Visit& v) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            ++v.mElements;
            v.name(child.name());
            for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
                v.name(a.name());
                v.name(a.value());
                ++v.mAttributes;
            }
            visitPugi(child, v);
        } else if (child.type() == pugi::node_pcdata) {
            const char* t = child.value();
            v.text(t, std::strlen(t));
        }
    }
}

void xmlPugixml(benchmark::State& state) {
    const std::string& text = document().mText;
    Visit last;
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(text.data(), text.size())) state.SkipWithError("parse failed");
        Visit v;
        visitPugi(doc, v);
        last = v;
        benchmark::DoNotOptimize(last.mSum);
    }
    report(state, last);
}

void XMLCALL expatStart(void* user, const XML_Char* name, const XML_Char** attrs) {
    Visit& v = *static_cast<Visit*>(user);
    ++v.mElements;
    v.name(name);
    for (int i = 0; attrs[i]; i += 2) {
        v.name(attrs[i]);
        v.name(attrs[i + 1]);
        ++v.mAttributes;
    }
}
void XMLCALL expatEnd(void*, const XML_Char*) {}
void XMLCALL expatText(void* user, const XML_Char* s, int len) { static_cast<Visit*>(user)->text(s, static_cast<size_t>(len)); }

void xmlExpat(benchmark::State& state) {
    const std::string& text = document().mText;
    Visit last;
    for (auto _ : state) {
        Visit v;
        XML_Parser p = XML_ParserCreate(nullptr);
        XML_SetUserData(p, &v);
        XML_SetElementHandler(p, expatStart, expatEnd);
        XML_SetCharacterDataHandler(p, expatText);
        if (XML_Parse(p, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("parse failed");
        XML_ParserFree(p);
        last = v;
        benchmark::DoNotOptimize(last.mSum);
    }
    report(state, last);
}

void libxml2Start(void* user, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**,
                  int count, int, const xmlChar** attrs) {
    Visit& v = *static_cast<Visit*>(user);
    ++v.mElements;
    v.name(reinterpret_cast<const char*>(localname));
    // Five pointers per attribute: local name, prefix, namespace, value start, value end.
    for (int i = 0; i < count; ++i) {
        v.name(reinterpret_cast<const char*>(attrs[i * 5]));
        v.text(reinterpret_cast<const char*>(attrs[i * 5 + 3]), static_cast<size_t>(attrs[i * 5 + 4] - attrs[i * 5 + 3]));
        ++v.mAttributes;
    }
}
void libxml2Text(void* user, const xmlChar* s, int len) {
    static_cast<Visit*>(user)->text(reinterpret_cast<const char*>(s), static_cast<size_t>(len));
}

void xmlLibxml2(benchmark::State& state) {
    const std::string& text = document().mText;
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof(sax));
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = libxml2Start;
    sax.characters = libxml2Text;
    Visit last;
    for (auto _ : state) {
        Visit v;
        if (xmlSAXUserParseMemory(&sax, &v, text.data(), static_cast<int>(text.size())) != 0)
            state.SkipWithError("parse failed");
        last = v;
        benchmark::DoNotOptimize(last.mSum);
    }
    report(state, last);
}

} // namespace

BENCHMARK(xmlOurs)->Name("xml/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(xmlPugixml)->Name("xml/pugixml")->Unit(benchmark::kMicrosecond);
BENCHMARK(xmlLibxml2)->Name("xml/libxml2_sax")->Unit(benchmark::kMicrosecond);
BENCHMARK(xmlExpat)->Name("xml/expat")->Unit(benchmark::kMicrosecond);
