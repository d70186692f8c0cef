#pragma once

#include "SheetRecords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// One XML part of a workbook parsed by libxml2 in pieces, several at once,
// its events handed on in the document's order: a sheet of a million rows is
// most of its reading time in the parse, which one core cannot keep up with.
//
// The bytes are cut only between two pieces of markup inside the root (never
// in a tag, a comment, a CDATA section, a processing instruction or a
// document type), and each piece is parsed as a document of its own: the
// start tags of the elements open where it begins written before it, their
// end tags after it, and the events of both dropped. So a document gives the
// same events and the same fault as in one parse: a broken piece is a broken
// document, an element left open at the end is too (the last piece gets no
// end tags). A document that is not UTF-8 or has a document type is not cut:
// a declared default or entity applies to every piece.
//
// Where the pieces are cut depends on the bytes alone, never on how the
// reads bring them. Memory holds a few pieces for each parsing thread; a
// piece that finds no place to cut for megabytes (a huge cell, a document
// that is not cut) is parsed with the rest as it comes, one parse, so
// that a part that expands to gigabytes never is in memory whole.
namespace Sheet {

// A thread that takes no signal: the program's handlers (Interrupt.h) and
// its reads and writes stay on the main thread.
std::thread QuietThread(std::function<void()> work);

// The cores this process may run on (its affinity), at least one.
unsigned Cores();

class XmlPieces {
public:
    // Gives up to size bytes of the part into to: how many, 0 at its end,
    // a negative number when its data is damaged.
    using Fill = std::function<std::int64_t(char* to, std::size_t size)>;
    struct Options {
        // A piece is cut at the first place it may be once it holds this
        // many bytes.
        std::size_t pieceBytes = std::size_t(1) << 18;
        // Threads that parse; 0: one fewer than the cores this process may
        // use, at least one and at most MaxParsers.
        unsigned parsers = 0;
        // A piece that grows past this many bytes with no place to cut,
        // and the rest of the part after it, are parsed in one as they
        // come, on the thread that hands the events on.
        std::size_t streamBytes = std::size_t(8) << 20;
        // The shorthand of the Events that More is given (Events::Writes),
        // which the threads that parse then write the events in; nullptr:
        // the events are handed as themselves.
        const Shorthand* shorthand = nullptr;
    };
    static constexpr unsigned MaxParsers = 8;

    // Starts reading fill, on a thread of its own, as a part whose
    // compressed size is compressed (0 when unknown), refused past
    // TooExpanded.
    XmlPieces(Fill fill, std::uint64_t compressed, Options options);
    // Stops the reading and the parsing, wherever they are.
    ~XmlPieces();
    XmlPieces(const XmlPieces&) = delete;
    XmlPieces& operator=(const XmlPieces&) = delete;

    // Hands the events of the next piece to events: true while more may
    // come, false at the part's end or at a fault, which Failed gives:
    // Damaged, Bomb, BadXml or Entities.
    bool More(Events& events);
    Fault Failed() const;

private:
    class Work;
    std::unique_ptr<Work> m_work;
};

} // namespace Sheet
