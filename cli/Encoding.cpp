#include "Encoding.h"

#include "Bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Windows-1252 from 0x80 to 0x9F; the rest of its upper half is Latin-1.
constexpr char16_t Upper1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr std::string_view Replacement = "\xEF\xBF\xBD";

// Reads of the slow way: what a read of the fast way below this would be.
constexpr std::size_t SlowRead = 4096;

// How many ASCII bytes text starts with: most lists are ASCII all through,
// and every byte passes here.
std::size_t AsciiPrefix(const unsigned char* p, std::size_t n)
{
    std::size_t i = 0;
#ifdef RARERADA_CLI_SSE2
    // Sixteen bytes a test, and sixty-four while they are all ASCII, as
    // nearly every list is: the 26 MB benchmark list, in the reader's reads,
    // in 0.83 ms, against 1.00 ms sixteen at a time and 1.70 ms eight.
    for (; i + 64 <= n; i += 64) {
        const auto at = [&](std::size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + k)); };
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(at(0), at(16)), _mm_or_si128(at(32), at(48)))) != 0)
            break;
    }
    for (; i + 16 <= n; i += 16) {
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        if (high != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
    }
#endif
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            break;
    }
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// A byte's character in Windows-1252 as UTF-8 (one to three bytes) at to;
// gives the byte after it.
char* PutWindows1252(unsigned char byte, char* to)
{
    if (byte < 0x80) {
        *to++ = static_cast<char>(byte);
        return to;
    }
    const char16_t code = byte < 0xA0 ? Upper1252[byte - 0x80] : byte;
    if (code < 0x800) {
        *to++ = static_cast<char>(0xC0 | (code >> 6));
    } else {
        *to++ = static_cast<char>(0xE0 | (code >> 12));
        *to++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    *to++ = static_cast<char>(0x80 | (code & 0x3F));
    return to;
}

// Windows-1252 bytes decoded to to, which has room for three bytes each;
// gives the bytes written.
std::size_t DecodeWindows1252(const unsigned char* from, std::size_t n, char* to)
{
    char* const start = to;
    for (std::size_t i = 0; i < n;) {
        // ASCII runs copied whole: the bytes to decode are few.
        const std::size_t run = AsciiPrefix(from + i, n - i);
        std::memcpy(to, from + i, run);
        to += run;
        i += run;
        if (i < n)
            to = PutWindows1252(from[i++], to);
    }
    return static_cast<std::size_t>(to - start);
}

} // namespace

std::size_t ValidUtf8(std::string_view text, bool& incomplete)
{
    incomplete = false;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (;;) {
        i += AsciiPrefix(p + i, n - i);
        if (i == n)
            return n;
        const unsigned char b = p[i];
        std::size_t length;
        // The range of the byte after the lead, which rules out overlong
        // forms, surrogates and values past U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k == n) {
                incomplete = true;
                return i;
            }
            const unsigned char c = p[i + k];
            if (k == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80)
                return i;
        }
        i += length;
    }
}

Utf16Source::Utf16Source(Source& source)
    : m_source(source)
{
}

namespace {

void PutUtf8(char32_t code, std::string& to)
{
    if (code < 0x80) {
        to += static_cast<char>(code);
    } else if (code < 0x800) {
        to += static_cast<char>(0xC0 | (code >> 6));
        to += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        to += static_cast<char>(0xE0 | (code >> 12));
        to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        to += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        to += static_cast<char>(0xF0 | (code >> 18));
        to += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        to += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Hands out what is left of pending from at, as much as size takes; once
// all of it is given the string is emptied, to be filled afresh.
std::size_t GiveOut(std::string& pending, std::size_t& at, char* to, std::size_t size)
{
    const std::size_t n = std::min(size, pending.size() - at);
    std::memcpy(to, pending.data() + at, n);
    at += n;
    if (at == pending.size()) {
        pending.clear();
        at = 0;
    }
    return n;
}

} // namespace

void Utf16Source::Decode(bool end)
{
    const auto unit = [this](std::size_t at) {
        const auto a = static_cast<unsigned char>(m_raw[at]), b = static_cast<unsigned char>(m_raw[at + 1]);
        return static_cast<char32_t>(m_order == Order::Little ? a | (b << 8) : (a << 8) | b);
    };
    std::size_t at = 0;
    while (at + 2 <= m_raw.size()) {
        const char32_t u = unit(at);
        if (u >= 0xD800 && u < 0xDC00) {
            if (at + 4 > m_raw.size()) {
                if (!end)
                    break; // its pair may come with the next read
                m_ready += Replacement;
                at += 2;
                continue;
            }
            const char32_t low = unit(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                PutUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), m_ready);
                at += 4;
            } else {
                m_ready += Replacement;
                at += 2;
            }
        } else if (u >= 0xDC00 && u < 0xE000) {
            m_ready += Replacement;
            at += 2;
        } else {
            PutUtf8(u, m_ready);
            at += 2;
        }
    }
    m_raw.erase(0, at);
    if (end && !m_raw.empty()) {
        m_ready += Replacement; // an odd last byte
        m_raw.clear();
    }
}

bool Utf16Source::Utf16()
{
    if (m_order == Order::Unknown) {
        // Two bytes tell: a read may bring one.
        char two[2];
        while (m_start.size() < 2) {
            int e = 0;
            const std::size_t n = m_source.Read(two, 2 - m_start.size(), e);
            if (n == 0) {
                m_eof = true;
                m_error = e;
                break;
            }
            m_start.append(two, n);
        }
        const bool little = m_start == "\xFF\xFE", big = m_start == "\xFE\xFF";
        m_order = little ? Order::Little : big ? Order::Big : Order::None;
        if (little || big)
            m_start.clear();
    }
    return m_order == Order::Little || m_order == Order::Big;
}

std::size_t Utf16Source::Read(char* to, std::size_t size, int& error)
{
    for (;;) {
        if (m_readyAt < m_ready.size())
            return GiveOut(m_ready, m_readyAt, to, size);
        if (m_order == Order::None) {
            if (m_startAt < m_start.size())
                return GiveOut(m_start, m_startAt, to, size);
            if (m_eof) {
                if (m_error != 0)
                    error = m_error;
                return 0;
            }
            return m_source.Read(to, size, error);
        }
        if (m_order == Order::Unknown) {
            Utf16();
            continue;
        }
        if (m_eof) {
            if (m_error != 0)
                error = m_error;
            return 0;
        }
        const std::size_t kept = m_raw.size(), want = std::max<std::size_t>(size, 4096);
        m_raw.resize(kept + want);
        int e = 0;
        const std::size_t n = m_source.Read(m_raw.data() + kept, want, e);
        m_raw.resize(kept + n);
        if (n == 0) {
            m_eof = true;
            m_error = e;
        }
        Decode(m_eof);
        if (m_eof && m_ready.empty()) {
            if (m_error != 0)
                error = m_error;
            return 0;
        }
    }
}

DecodingSource::DecodingSource(Source& source, Encoding encoding, std::function<void()> switched)
    : m_utf16(source)
    , m_source(m_utf16)
    , m_encoding(encoding)
    , m_switched(std::move(switched))
{
}

void DecodingSource::Switch()
{
    m_encoding = Encoding::Windows1252;
    if (m_switched)
        m_switched();
}

std::size_t DecodingSource::DecodeHeld(char* to, std::size_t size)
{
    // Decoded into m_ready first: a character may not fit in what is asked.
    while (m_heldAt < m_held.size()) {
        const std::string_view rest = std::string_view(m_held).substr(m_heldAt);
        if (m_encoding == Encoding::Windows1252) {
            const std::size_t at = m_ready.size();
            m_ready.resize(at + 3 * rest.size());
            m_ready.resize(at
                + DecodeWindows1252(
                    reinterpret_cast<const unsigned char*>(rest.data()), rest.size(), m_ready.data() + at));
            m_heldAt = m_held.size();
            break;
        }
        bool incomplete = false;
        const std::size_t valid = ValidUtf8(rest, incomplete);
        m_ready.append(rest.substr(0, valid));
        m_heldAt += valid;
        if (valid == rest.size())
            break;
        if (incomplete && !m_eof) {
            m_carry.assign(rest.substr(valid));
            m_heldAt = m_held.size();
            break;
        }
        if (m_encoding == Encoding::Detect) {
            Switch();
        } else {
            m_ready += Replacement;
            ++m_heldAt;
        }
    }
    m_held.clear();
    m_heldAt = 0;
    return GiveOut(m_ready, m_readyAt, to, size);
}

std::size_t DecodingSource::Read(char* to, std::size_t size, int& error)
{
    if (!m_begun) {
        m_begun = true;
        if (m_utf16.Utf16())
            m_encoding = Encoding::Utf8;
    }
    for (;;) {
        if (m_readyAt < m_ready.size() || m_heldAt < m_held.size()) {
            if (const std::size_t n = DecodeHeld(to, size); n > 0)
                return n;
            continue;
        }
        if (m_eof)
            return 0;
        // The fast way: UTF-8 read straight into to and only looked at.
        if (m_encoding != Encoding::Windows1252 && size >= 64) {
            const std::size_t k = m_carry.size();
            std::memcpy(to, m_carry.data(), k);
            m_carry.clear();
            const std::size_t n = m_source.Read(to + k, size - k, error);
            if (n == 0) {
                m_eof = true;
                m_held.assign(to, k); // a sequence the end cut: not UTF-8
                continue;
            }
            bool incomplete = false;
            const std::size_t valid = ValidUtf8(std::string_view(to, k + n), incomplete);
            if (incomplete)
                m_carry.assign(to + valid, k + n - valid);
            else if (valid < k + n)
                m_held.assign(to + valid, k + n - valid);
            if (valid > 0)
                return valid;
            continue;
        }
        // Windows-1252 decoded straight into to, read where it leaves room
        // for three bytes each.
        if (m_encoding == Encoding::Windows1252 && size >= 64 && m_carry.empty()) {
            if (m_raw.size() < size / 3)
                m_raw.resize(size / 3);
            const std::size_t n = m_source.Read(m_raw.data(), size / 3, error);
            if (n == 0) {
                m_eof = true;
                continue;
            }
            return DecodeWindows1252(reinterpret_cast<const unsigned char*>(m_raw.data()), n, to);
        }
        // The slow way: raw bytes held, then decoded.
        const std::size_t want = std::max(size, SlowRead);
        m_held.resize(m_carry.size() + want);
        std::memcpy(m_held.data(), m_carry.data(), m_carry.size());
        const std::size_t n = m_source.Read(m_held.data() + m_carry.size(), want, error);
        m_held.resize(m_carry.size() + n);
        m_carry.clear();
        m_heldAt = 0;
        if (n == 0)
            m_eof = true;
    }
}
