#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Where a document is cut into pieces of at least pieceBytes bytes, found by
// following it one byte at a time, the whole document at once: in content,
// just before a "<", with an element open, never in a tag or its values, a
// comment, a CDATA section or a processing instruction; nowhere from a
// document type, from a first byte that is not "<" (or UTF-8's byte-order
// mark), from an XML declaration that names an encoding other than UTF-8, or
// from a NUL byte or an end tag too many. What the cutter of the pieces
// (cli/XmlCutter.h) must find, however the bytes are read.
namespace Reference {

struct XmlCut {
    std::size_t at; // in the document
    std::string starts, ends; // the open elements' start tags, their end tags
    bool operator==(const XmlCut&) const = default;
};

inline std::vector<XmlCut> XmlCuts(const std::string& xml, std::size_t pieceBytes)
{
    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    std::vector<XmlCut> cuts;
    std::vector<std::string> open; // start tags
    std::size_t i = 0, piece = 0;
    bool rooted = false;
    const auto at = [&](std::size_t k) { return k < xml.size() ? xml[k] : '\0'; };
    const auto next = [&](std::size_t from, std::string_view what) { return xml.find(what, from); };
    const std::size_t npos = std::string::npos;
    if (xml.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    if (at(i) != '<')
        return cuts;
    while (i < xml.size()) {
        if (xml[i] != '<') {
            ++i;
            continue;
        }
        // A "<" in content: the place of a cut, then the markup it begins.
        if (!open.empty() && i - piece >= pieceBytes) {
            XmlCut cut {i, {}, {}};
            for (const std::string& tag : open)
                cut.starts += tag;
            for (std::size_t k = open.size(); k-- > 0;)
                cut.ends += "</" + open[k].substr(1, open[k].find_first_of(" \t\r\n/>", 1) - 1) + ">";
            cuts.push_back(cut);
            piece = i;
        }
        const std::size_t tag = i;
        const char first = at(i + 1);
        if (first == '/') {
            const std::size_t end = next(i, ">");
            if (end == npos || open.empty())
                return cuts;
            open.pop_back();
            i = end + 1;
        } else if (first == '!') {
            std::size_t end = npos;
            if (xml.compare(i, 4, "<!--") == 0)
                end = next(i + 4, "-->"), end = end == npos ? npos : end + 3;
            else if (xml.compare(i, 9, "<![CDATA[") == 0)
                end = next(i + 9, "]]>"), end = end == npos ? npos : end + 3;
            else
                return cuts; // a document type, or no markup at all
            if (end == npos)
                return cuts;
            i = end;
        } else if (first == '?') {
            std::size_t end = next(i + 2, "?>");
            if (end == npos)
                return cuts;
            end += 2;
            // The XML declaration names the encoding (UTF-8 unless it says).
            const std::string pi = xml.substr(i, end - i);
            if (!rooted && pi.size() > 5 && pi.compare(0, 5, "<?xml") == 0
                && std::string(" \t\r\n").find(pi[5]) != npos) {
                const std::size_t key = pi.find("encoding");
                if (key != npos) {
                    const std::size_t quote = pi.find_first_of("\"'", key);
                    const std::size_t close = quote == npos ? npos : pi.find(pi[quote], quote + 1);
                    if (close == npos)
                        return cuts;
                    std::string name = pi.substr(quote + 1, close - quote - 1);
                    for (char& c : name)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    if (name != "UTF-8" && name != "UTF8")
                        return cuts;
                }
            }
            i = end;
        } else if (first == '\0') {
            return cuts; // past the end too: the rest is not known
        } else {
            // A start tag, its values skipped whole, whichever quote they
            // are in.
            std::size_t k = i + 1;
            while (k < xml.size() && xml[k] != '>') {
                if (xml[k] == '"' || xml[k] == '\'') {
                    k = xml.find(xml[k], k + 1);
                    if (k == npos)
                        return cuts;
                }
                ++k;
            }
            if (k >= xml.size())
                return cuts;
            if (xml[k - 1] != '/')
                open.push_back(xml.substr(tag, k + 1 - tag));
            rooted = true;
            i = k + 1;
        }
    }
    return cuts;
}

// The cuts of a Cutter (cli/XmlCutter.h's interface) that follows xml as
// XmlPieces does, read bytes at a time: the piece's text grows at its end,
// and after a cut goes on as the cut's start tags then the bytes from the
// cut on. followedAll, when given, is left false if a scan ever stopped
// short of the text's end.
template <class Cutter>
std::vector<XmlCut> CutsOf(
    const std::string& xml, std::size_t pieceBytes, std::size_t read, bool* followedAll = nullptr)
{
    Cutter cutter(pieceBytes);
    std::vector<XmlCut> cuts;
    std::string text;
    std::size_t followed = 0, start = 0, from = 0; // from: where the piece's content is in xml
    for (std::size_t given = 0; given < xml.size();) {
        const std::size_t n = std::min(read, xml.size() - given);
        text.append(xml, given, n);
        given += n;
        for (std::size_t at; (at = cutter.Scan(text, followed, start)) != Cutter::None;) {
            const typename Cutter::Cut cut = cutter.CutAt(text);
            from += at - start;
            cuts.push_back({from, cut.starts, cut.ends});
            text = cut.starts + text.substr(at);
            start = followed = cut.starts.size();
        }
        if (followedAll && followed != text.size())
            *followedAll = false;
    }
    return cuts;
}

} // namespace Reference
