#pragma once

#include <libxml/parser.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// An XML document's events as libxml2 gives them in one parse of the whole
// text, with the options the program's workbook reading uses (entities
// replaced, nothing fetched, no size limit): each a line, "S name a=v ...",
// "E name" or "T text", names by their local part, the pieces of a text
// joined. What a parse cut in pieces must give again.
namespace Reference {

enum class XmlVerdict { Read, Broken, Entities };

// Lines of events, as both the oracle and what it checks give them.
struct XmlLines {
    std::vector<std::string> lines;
    void Start(std::string_view name, const std::vector<std::pair<std::string_view, std::string_view>>& attributes)
    {
        std::string line = "S " + std::string(name);
        for (const auto& [key, value] : attributes)
            line += " " + std::string(key) + "=" + std::string(value);
        lines.push_back(line);
    }
    void End(std::string_view name) { lines.push_back("E " + std::string(name)); }
    void Text(std::string_view text)
    {
        if (lines.empty() || lines.back().rfind("T ", 0) != 0)
            lines.push_back("T ");
        lines.back() += text;
    }
};

// XmlLines as the receiver of events that the code checked hands out:
// Events its interface (Start, End, Text), Attributes a range of name and
// value pairs.
template <class Events, class Attributes> class XmlLinesOf : public Events {
public:
    void Start(std::string_view name, Attributes attributes) override
    {
        std::vector<std::pair<std::string_view, std::string_view>> pairs;
        for (const auto& attribute : attributes)
            pairs.emplace_back(attribute.name, attribute.value);
        lines.Start(name, pairs);
    }
    void End(std::string_view name) override { lines.End(name); }
    void Text(std::string_view text) override { lines.Text(text); }
    XmlLines lines;
};

// The same, taking the events in a shorthand (Shorthand its interface) that
// writes each as its line, the line's size then its bytes, and reads them
// back as those lines.
template <class Events, class Shorthand, class Attributes>
class XmlLinesInShorthandOf : public XmlLinesOf<Events, Attributes> {
public:
    const Shorthand* Writes() const override { return &m_shorthand; }
    void Read(std::string_view written) override
    {
        while (!written.empty()) {
            std::uint32_t size;
            std::memcpy(&size, written.data(), sizeof size);
            const std::string_view line = written.substr(sizeof size, size);
            written.remove_prefix(sizeof size + size);
            if (line[0] == 'S')
                this->lines.lines.emplace_back(line);
            else if (line[0] == 'E')
                this->lines.End(line.substr(2));
            else
                this->lines.Text(line.substr(2));
        }
    }

private:
    class Lines : public Shorthand {
    public:
        void Start(std::string_view name, Attributes attributes, std::string& out) const override
        {
            XmlLinesOf<Events, Attributes> one;
            one.Start(name, attributes);
            Put(one.lines.lines.back(), out);
        }
        void End(std::string_view name, std::string& out) const override { Put("E " + std::string(name), out); }
        void Text(std::string_view text, std::string& out) const override { Put("T " + std::string(text), out); }

    private:
        static void Put(const std::string& line, std::string& out)
        {
            const auto size = static_cast<std::uint32_t>(line.size());
            out.append(reinterpret_cast<const char*>(&size), sizeof size).append(line);
        }
    };
    Lines m_shorthand;
};

struct WholeXml {
    XmlLines events;
    XmlVerdict verdict = XmlVerdict::Read;
};

// A document that declares an entity is stopped at the declaration.
inline WholeXml ParseWhole(const std::string& xml)
{
    struct Context {
        WholeXml whole;
        xmlParserCtxtPtr parser = nullptr;
    } context;
    xmlSAXHandler sax = {};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = [](void* c, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
                             int count, int, const xmlChar** a) {
        std::vector<std::pair<std::string_view, std::string_view>> attributes;
        for (int i = 0; i < count; ++i, a += 5)
            attributes.emplace_back(reinterpret_cast<const char*>(a[0]),
                std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3])));
        static_cast<Context*>(c)->whole.events.Start(reinterpret_cast<const char*>(name), attributes);
    };
    sax.endElementNs = [](void* c, const xmlChar* name, const xmlChar*, const xmlChar*) {
        static_cast<Context*>(c)->whole.events.End(reinterpret_cast<const char*>(name));
    };
    sax.characters = [](void* c, const xmlChar* chars, int length) {
        static_cast<Context*>(c)->whole.events.Text(
            std::string_view(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(length)));
    };
    sax.cdataBlock = sax.characters;
    sax.entityDecl = [](void* c, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
        static_cast<Context*>(c)->whole.verdict = XmlVerdict::Entities;
        xmlStopParser(static_cast<Context*>(c)->parser);
    };
    sax.serror = [](void*, xmlErrorPtr) {};
    context.parser = xmlCreatePushParserCtxt(&sax, &context, nullptr, 0, nullptr);
    xmlCtxtUseOptions(context.parser, XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_HUGE);
    const int failed = xmlParseChunk(context.parser, xml.data(), static_cast<int>(xml.size()), 1);
    if (context.parser->myDoc)
        xmlFreeDoc(context.parser->myDoc);
    xmlFreeParserCtxt(context.parser);
    if (context.whole.verdict == XmlVerdict::Read && failed != 0)
        context.whole.verdict = XmlVerdict::Broken;
    return context.whole;
}

} // namespace Reference
