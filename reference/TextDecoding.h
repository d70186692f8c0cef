#pragma once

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

} // namespace Textbook
