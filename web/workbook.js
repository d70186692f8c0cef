// A workbook's zip and XML for the engine, in the worker: the engine
// (cli/SheetRecords.cpp, through web/PageParts.cpp) asks for a part by name
// and gets its XML events as bytes; which part is the sheet, what is a cell
// and where it stands, it decides, as the program does. This script only
// moves bytes: the chosen file is read where it is, a slice at a time
// (FileReaderSync), each part inflated as it is read (npm's fflate, its
// streaming Inflate) and parsed as it is inflated (npm's sax, strict), so
// that a sheet of a million rows is never held whole.
//
// fflate reads no zip's directory from a file read in slices (its Unzip
// reads forward from the start and finds the end of a part with no sizes in
// its header by looking for the next header's bytes), so the directory is
// read here: the end record, the ZIP64 one, the entries and each part's
// local header, as the zip format lays them out.
'use strict';

// The events' bytes, as web/PageParts.cpp reads them: a kind, then each
// string as its UTF-8 length (4 bytes, little-endian) and its bytes.
const StartTag = 1;
const EndTag = 2;
const TextPiece = 3;
const Doctype = 4;
// The compressed bytes read from the file at a time: at deflate's most
// (about 1,032 to 1) a slice expands to some 16 MB before the engine can
// stop a zip bomb.
const Slice = 1 << 14;

// Module.book for engine (the engine's module), reading blob with reader (a
// FileReaderSync); progress(offset) is told how far into the file each
// slice ends.
const RarEradaWorkbook = (engine, blob, reader, progress) => {
  const read = (from, to) => new Uint8Array(reader.readAsArrayBuffer(blob.slice(from, to)));
  const u16 = (b, at) => b[at] | (b[at + 1] << 8);
  const u32 = (b, at) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;
  const u64 = (b, at) => u32(b, at) + u32(b, at + 4) * 2 ** 32;
  const names = new TextDecoder();
  const entries = new Map();

  // 0: read; 1: no directory, or a damaged one (cut short); 2: not a zip.
  const open = () => {
    const size = blob.size;
    const tail = read(Math.max(0, size - 22 - 65535), size);
    let end = -1;
    for (let at = tail.length - 22; at >= 0; --at) {
      if (u32(tail, at) === 0x06054b50) { end = at; break; }
    }
    if (end < 0) return 1;
    let count = u16(tail, end + 10);
    let length = u32(tail, end + 12);
    let offset = u32(tail, end + 16);
    if (count === 0xffff || length === 0xffffffff || offset === 0xffffffff) {
      if (end < 20 || u32(tail, end - 20) !== 0x07064b50) return 1;
      const at = u64(tail, end - 12);
      const record = read(at, at + 56);
      if (record.length < 56 || u32(record, 0) !== 0x06064b50) return 1;
      count = u64(record, 32);
      length = u64(record, 40);
      offset = u64(record, 48);
    }
    const directory = read(offset, offset + length);
    if (directory.length < length) return 1;
    for (let at = 0, k = 0; k < count; ++k) {
      if (at + 46 > directory.length || u32(directory, at) !== 0x02014b50) return 1;
      const nameLength = u16(directory, at + 28);
      const extraLength = u16(directory, at + 30);
      const entry = {
        flags: u16(directory, at + 8),
        method: u16(directory, at + 10),
        compressed: u32(directory, at + 20),
        expanded: u32(directory, at + 24),
        local: u32(directory, at + 42),
      };
      const name = names.decode(directory.subarray(at + 46, at + 46 + nameLength));
      // ZIP64: the sizes and offset past 4 GB in the extra field, in order.
      for (let x = at + 46 + nameLength; x + 4 <= at + 46 + nameLength + extraLength;) {
        const id = u16(directory, x);
        const n = u16(directory, x + 2);
        if (id === 1) {
          let y = x + 4;
          for (const key of ['expanded', 'compressed', 'local']) {
            if (entry[key] === 0xffffffff && y + 8 <= x + 4 + n) { entry[key] = u64(directory, y); y += 8; }
          }
        }
        x += 4 + n;
      }
      entries.set(name, entry);
      at += 46 + nameLength + extraLength + u16(directory, at + 32);
    }
    return 0;
  };

  // The part being read.
  let part = null;
  let expanded = 0;
  const encoder = new TextEncoder();
  let pending = new Uint8Array(1 << 16);
  let filled = 0;
  let given = 0;
  const room = (n) => {
    if (filled + n <= pending.length) return;
    const grown = new Uint8Array(Math.max(pending.length * 2, filled - given + n));
    grown.set(pending.subarray(given, filled));
    pending = grown;
    filled -= given;
    given = 0;
  };
  const putCount = (n) => {
    room(4);
    pending[filled] = n & 0xff;
    pending[filled + 1] = (n >>> 8) & 0xff;
    pending[filled + 2] = (n >>> 16) & 0xff;
    pending[filled + 3] = n >>> 24;
    filled += 4;
  };
  // A short text of ASCII characters (a tag's name, a cell's reference) is
  // copied a character at a time, not by a call of encodeInto each: with
  // the attributes walked without an array, a sheet of 200,000 rows took
  // 6.2 s under Node, 10.0 s before (encodeInto 1.2 s of them).
  const putString = (text) => {
    const length = text.length;
    room(4 + length * 3);
    if (length < 64) {
      let at = filled + 4;
      let i = 0;
      for (; i < length; ++i) {
        const c = text.charCodeAt(i);
        if (c >= 0x80) break;
        pending[at++] = c;
      }
      if (i === length) {
        putCount(length);
        filled += length;
        return;
      }
    }
    const { written } = encoder.encodeInto(text, pending.subarray(filled + 4));
    putCount(written);
    filled += written;
  };
  const putKind = (kind) => {
    room(1);
    pending[filled++] = kind;
  };

  // 0: begun; 1: no such part; 2: protected by a password; 3: unreadable.
  const begin = (name) => {
    part = null;
    filled = 0;
    given = 0;
    expanded = 0;
    const entry = entries.get(name);
    if (!entry) return 1;
    if (entry.flags & 1) return 2;
    if (entry.method !== 0 && entry.method !== 8) return 3;
    const header = read(entry.local, entry.local + 30);
    if (header.length < 30 || u32(header, 0) !== 0x04034b50) return 3;
    const start = entry.local + 30 + u16(header, 26) + u16(header, 28);
    const at = { offset: start, end: start + entry.compressed, fault: 0, done: false, entry };
    // Bytes to text to events: strict XML, the five entities of XML and no
    // other, every text as it is (no trimming).
    const xml = sax.parser(true, { trim: false, normalize: false, lowercase: false, xmlns: false, position: false,
      strictEntities: true });
    const decoder = new TextDecoder('utf-8', { fatal: true });
    xml.onopentag = (tag) => {
      putKind(StartTag);
      putString(tag.name);
      // The count is known once they are written: its place kept for it,
      // from the first byte not yet given (which room may move).
      putCount(0);
      const kept = filled - 4 - given;
      let count = 0;
      const attributes = tag.attributes;
      for (const key in attributes) {
        putString(key);
        putString(attributes[key]);
        ++count;
      }
      const place = given + kept;
      pending[place] = count & 0xff;
      pending[place + 1] = (count >>> 8) & 0xff;
      pending[place + 2] = (count >>> 16) & 0xff;
      pending[place + 3] = count >>> 24;
    };
    xml.onclosetag = (name) => {
      putKind(EndTag);
      putString(name);
    };
    xml.ontext = xml.oncdata = (text) => {
      putKind(TextPiece);
      putString(text);
    };
    xml.ondoctype = (text) => {
      putKind(Doctype);
      putString(text);
    };
    xml.onerror = () => {
      at.fault = -2;
    };
    const parse = (bytes, last) => {
      if (at.fault) return;
      expanded += bytes.length;
      try {
        xml.write(decoder.decode(bytes, { stream: !last }));
        if (last) xml.close();
      } catch {
        at.fault = -2; // not UTF-8
      }
    };
    at.inflate = entry.method === 8 ? new fflate.Inflate((bytes, last) => parse(bytes, last)) : null;
    at.parse = parse;
    part = at;
    return 0;
  };

  // Reads the next slice of the part into the parser.
  const step = () => {
    const to = Math.min(part.end, part.offset + Slice);
    const bytes = read(part.offset, to);
    part.offset = to;
    progress(to);
    const last = to >= part.end;
    if (bytes.length < Slice && !last) {
      part.fault = -1; // the file ends inside the part
      return;
    }
    try {
      if (part.inflate) part.inflate.push(bytes, last);
      else part.parse(bytes, last);
    } catch {
      part.fault = -1; // damaged deflate data, or cut short
    }
    if (last && !part.fault) part.done = true;
  };

  // The next events into the engine's memory at pointer, at most size bytes:
  // how many; 0 at the part's end; -1 its data damaged; -2 its XML broken.
  const more = (pointer, size) => {
    if (!part) return 0;
    while (filled - given < size && !part.done && !part.fault) step();
    if (filled === given && part.fault) return part.fault;
    const n = Math.min(size, filled - given);
    engine.HEAPU8.set(pending.subarray(given, given + n), pointer);
    given += n;
    if (given === filled) filled = given = 0;
    return n;
  };

  return {
    open,
    has: (name) => (entries.has(name) ? 1 : 0),
    begin,
    compressed: () => (part ? part.entry.compressed : 0),
    expanded: () => expanded,
    more,
  };
};
