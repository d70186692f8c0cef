#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iconv.h>
#include <string>

// Text decoding the way the C library does it (iconv), for the list
// checker's decoding source to be compared with. Windows-1252's five
// unassigned bytes (iconv refuses them) are taken as the C1 controls of the
// same number.
namespace Textbook {

// The start of text that iconv reads as UTF-8 without complaint: its length.
inline std::size_t Utf8Prefix(const std::string& text)
{
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    char* in = const_cast<char*>(text.data());
    std::size_t left = text.size();
    std::string out(4 * text.size() + 4, '\0');
    char* to = out.data();
    std::size_t room = out.size();
    iconv(cd, &in, &left, &to, &room);
    iconv_close(cd);
    return text.size() - left;
}

inline std::string FromWindows1252(const std::string& text)
{
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
    for (const char c : text) {
        char byte = c;
        char* in = &byte;
        std::size_t left = 1;
        char buffer[8];
        char* to = buffer;
        std::size_t room = sizeof buffer;
        if (iconv(cd, &in, &left, &to, &room) == static_cast<std::size_t>(-1)) {
            const auto b = static_cast<unsigned char>(c); // unassigned: U+0080 + (b - 0x80)
            out += static_cast<char>(0xC2);
            out += static_cast<char>(b);
        } else {
            out.append(buffer, static_cast<std::size_t>(to - buffer));
        }
    }
    iconv_close(cd);
    return out;
}

// As UTF-8, each byte that starts no valid sequence made U+FFFD.
inline std::string RepairedUtf8(const std::string& text)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t valid = Utf8Prefix(text.substr(at));
        out += text.substr(at, valid);
        at += valid;
        if (at < text.size()) {
            out += "\xEF\xBF\xBD";
            ++at;
        }
    }
    return out;
}

// UTF-8 up to its first byte that is not, Windows-1252 from there.
inline std::string DetectedText(const std::string& text)
{
    const std::size_t valid = Utf8Prefix(text);
    return text.substr(0, valid) + FromWindows1252(text.substr(valid));
}

// Whether text begins with a UTF-16 byte-order mark: FF FE (little end
// first) or FE FF.
inline bool HasUtf16Mark(const std::string& text)
{
    return text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
}

// Text that begins with a UTF-16 byte-order mark, as UTF-8 without the mark:
// each code unit, or surrogate pair, as iconv converts it; a unit iconv
// refuses (an unpaired surrogate) and an odd last byte as U+FFFD.
inline std::string FromUtf16(const std::string& text)
{
    const bool little = text[0] == '\xFF';
    iconv_t cd = iconv_open("UTF-8", little ? "UTF-16LE" : "UTF-16BE");
    std::string out;
    std::size_t at = 2;
    while (at < text.size()) {
        bool done = false;
        for (const std::size_t width : {std::size_t(2), std::size_t(4)}) {
            if (at + width > text.size())
                break;
            std::string unit = text.substr(at, width);
            char* in = unit.data();
            std::size_t left = width;
            char buffer[16];
            char* to = buffer;
            std::size_t room = sizeof buffer;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const std::size_t r = iconv(cd, &in, &left, &to, &room);
            if (r != static_cast<std::size_t>(-1) && left == 0) {
                out.append(buffer, static_cast<std::size_t>(to - buffer));
                at += width;
                done = true;
                break;
            }
            // A high surrogate wants its pair: only then try four bytes.
            if (errno != EINVAL)
                break;
        }
        if (!done) {
            out += "\xEF\xBF\xBD";
            at = std::min(at + 2, text.size());
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace Textbook
