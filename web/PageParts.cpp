#include "PageParts.h"

#include <emscripten/emscripten.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Module.book, set by the worker (workbook.js), each answer a number; the
// codes are the ones workbook.js names.
EM_JS(int, JsBookOpen, (), { return Module.book.open(); });
EM_JS(int, JsBookHas, (const char* name), { return Module.book.has(UTF8ToString(name)); });
EM_JS(int, JsBookBegin, (const char* name), { return Module.book.begin(UTF8ToString(name)); });
EM_JS(double, JsBookCompressed, (), { return Module.book.compressed(); });
EM_JS(double, JsBookExpanded, (), { return Module.book.expanded(); });
EM_JS(int, JsBookMore, (char* to, int size), { return Module.book.more(to, size); });

// The events' bytes as workbook.js writes them: a kind byte, then each
// string as its length (4 bytes, little-endian) and its UTF-8 bytes.
enum : unsigned char { StartTag = 1, EndTag = 2, TextPiece = 3, Doctype = 4 };

class PageParts : public Sheet::Parts {
public:
    PageParts()
    {
        const int opened = JsBookOpen();
        m_opened = opened == 0 ? Sheet::Fault::None : opened == 1 ? Sheet::Fault::Truncated : Sheet::Fault::NotZip;
    }

    Sheet::Fault Opened() const override { return m_opened; }
    bool Has(const std::string& name) override { return JsBookHas(name.c_str()) != 0; }

    Sheet::Fault Begin(const std::string& name, Sheet::Events& events) override
    {
        m_events = &events;
        m_have = 0;
        m_failed = Sheet::Fault::None;
        m_ended = true;
        switch (JsBookBegin(name.c_str())) {
        case 0:
            break;
        case 1:
            return Sheet::Fault::Missing;
        case 2:
            return Sheet::Fault::Encrypted;
        default:
            return Sheet::Fault::Unreadable;
        }
        m_ended = false;
        m_compressed = static_cast<std::uint64_t>(JsBookCompressed());
        return Sheet::Fault::None;
    }

    bool More() override
    {
        if (m_ended)
            return false;
        if (m_have == m_buffer.size())
            m_buffer.resize(m_buffer.size() * 2); // an event longer than the buffer
        const int n = JsBookMore(m_buffer.data() + m_have, static_cast<int>(m_buffer.size() - m_have));
        if (n < 0)
            return Fail(n == -1 ? Sheet::Fault::Damaged : Sheet::Fault::BadXml);
        if (Sheet::TooExpanded(static_cast<std::uint64_t>(JsBookExpanded()), m_compressed))
            return Fail(Sheet::Fault::Bomb);
        if (n == 0) {
            m_ended = true;
            return m_have == 0 ? false : Fail(Sheet::Fault::BadXml);
        }
        m_have += static_cast<std::size_t>(n);
        const std::size_t used = Deliver();
        if (m_failed != Sheet::Fault::None)
            return false;
        std::memmove(m_buffer.data(), m_buffer.data() + used, m_have - used);
        m_have -= used;
        return true;
    }

    Sheet::Fault Failed() const override { return m_failed; }

private:
    bool Fail(Sheet::Fault fault)
    {
        m_failed = fault;
        m_ended = true;
        return false;
    }

    // The string at at, if whole within the bytes held; moves at past it.
    bool String(std::size_t& at, std::string_view& text) const
    {
        if (m_have - at < 4)
            return false;
        std::uint32_t length;
        std::memcpy(&length, m_buffer.data() + at, 4);
        if (m_have - at - 4 < length)
            return false;
        text = std::string_view(m_buffer.data() + at + 4, length);
        at += 4 + length;
        return true;
    }

    // Hands on every whole event held; how many bytes they took.
    std::size_t Deliver()
    {
        std::size_t done = 0;
        while (done < m_have) {
            std::size_t at = done + 1;
            std::string_view name, text;
            switch (static_cast<unsigned char>(m_buffer[done])) {
            case StartTag: {
                if (!String(at, name) || m_have - at < 4)
                    return done;
                std::uint32_t count;
                std::memcpy(&count, m_buffer.data() + at, 4);
                at += 4;
                m_attributes.clear();
                for (std::uint32_t i = 0; i < count; ++i) {
                    Sheet::Attribute a;
                    if (!String(at, a.name) || !String(at, a.value))
                        return done;
                    m_attributes.push_back(a);
                }
                m_events->Start(name, m_attributes);
                break;
            }
            case EndTag:
                if (!String(at, name))
                    return done;
                m_events->End(name);
                break;
            case TextPiece:
                if (!String(at, text))
                    return done;
                m_events->Text(text);
                break;
            case Doctype:
                if (!String(at, text))
                    return done;
                // An office file declares no entity, and a declared one
                // could expand without end.
                if (text.find("ENTITY") != std::string_view::npos) {
                    Fail(Sheet::Fault::Entities);
                    return done;
                }
                break;
            default:
                Fail(Sheet::Fault::BadXml);
                return done;
            }
            done = at;
        }
        return done;
    }

    Sheet::Fault m_opened = Sheet::Fault::None, m_failed = Sheet::Fault::None;
    Sheet::Events* m_events = nullptr;
    std::vector<char> m_buffer = std::vector<char>(1 << 18);
    std::vector<Sheet::Attribute> m_attributes;
    std::size_t m_have = 0;
    std::uint64_t m_compressed = 0;
    bool m_ended = true;
};

} // namespace

std::unique_ptr<Sheet::Parts> OpenPageParts(Source&)
{
    return std::make_unique<PageParts>();
}
