#pragma once

#include "Streams.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// How the bytes of an input are taken: as UTF-8, as Windows-1252 (what
// Excel writes on an Italian PC; Latin-1 is a part of it), or as UTF-8 up to
// the first byte that is not, and as Windows-1252 from that byte on.
enum class Encoding { Detect, Utf8, Windows1252 };

// Another source as it comes, unless it begins with a UTF-16 byte-order
// mark (FF FE or FE FF, what Excel's "Testo Unicode" begins with): then its
// UTF-16 as UTF-8, without the mark, each unpaired surrogate and an odd last
// byte as U+FFFD. What comes out depends on the bytes alone, never on how
// the reads fell; a read error is passed on after the bytes before it.
class Utf16Source : public Source {
public:
    explicit Utf16Source(Source& source);
    std::size_t Read(char* to, std::size_t size, int& error) override;
    // Whether the input is UTF-16: its first bytes read to tell, once.
    bool Utf16();
    std::uint64_t Size() const override { return m_source.Size(); }
    std::string_view Why() const override { return m_source.Why(); }

private:
    enum class Order { Unknown, None, Little, Big };
    // The UTF-16 read so far into m_ready, but for an odd byte or a high
    // surrogate that may still be paired; at the end, those too.
    void Decode(bool end);

    Source& m_source;
    Order m_order = Order::Unknown;
    std::string m_start; // the first bytes, read to look for the mark
    std::size_t m_startAt = 0;
    std::string m_raw; // UTF-16 bytes not yet decoded
    std::string m_ready; // UTF-8 still to give
    std::size_t m_readyAt = 0;
    bool m_eof = false;
    int m_error = 0; // of the read that ended the input
};

// The bytes of another source as UTF-8, always valid, whatever the input
// (after Utf16Source, so a UTF-16 input is UTF-8 to it whatever encoding says):
// - Utf8: valid UTF-8 comes through unchanged; each byte that begins no
//   valid sequence becomes U+FFFD.
// - Windows1252: every byte from 128 up becomes its character in UTF-8
//   (the five that Windows-1252 leaves unassigned, 0x81, 0x8D, 0x8F, 0x90
//   and 0x9D, the C1 controls of the same number, as browsers take them).
// - Detect: as Utf8 up to the first byte that begins no valid sequence
//   (a sequence cut by the end of the input is one), as Windows1252 from it
//   to the end; switched is called once, at that byte. The split does not
//   depend on how the other source hands its bytes out.
// Size is the other source's: the bytes given may be more.
class DecodingSource : public Source {
public:
    DecodingSource(Source& source, Encoding encoding, std::function<void()> switched = {});
    std::size_t Read(char* to, std::size_t size, int& error) override;
    std::uint64_t Size() const override { return m_source.Size(); }
    std::string_view Why() const override { return m_source.Why(); }

private:
    // Decodes the raw bytes held back, then gives as many decoded bytes as
    // fit in size.
    std::size_t DecodeHeld(char* to, std::size_t size);
    void Switch();

    Utf16Source m_utf16;
    Source& m_source; // m_utf16
    Encoding m_encoding;
    std::function<void()> m_switched;
    std::string m_held; // raw bytes still to decode
    std::size_t m_heldAt = 0;
    std::string m_ready; // decoded bytes still to give
    std::size_t m_readyAt = 0;
    bool m_begun = false; // the first read is done: a UTF-16 input is UTF-8 from m_utf16
    std::string m_carry; // the start of a UTF-8 sequence the last read cut
    std::string m_raw; // Windows-1252 as read, before it is decoded
    bool m_eof = false;
};

// The length of the longest start of text that is whole, valid UTF-8 (no
// overlong forms, surrogates or values past U+10FFFF). incomplete is set
// when text ends inside a sequence that is valid so far.
std::size_t ValidUtf8(std::string_view text, bool& incomplete);
