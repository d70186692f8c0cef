// A run of the list's check, away from the page: the engine (above this
// script in the same blob) reads the chosen file or pasted text in large
// slices and judges it. Its rows leave in columns, a batch at a time, for
// the page's store (store.js), which keeps them and gives the page those
// it draws; the CSV file of the download leaves in pieces for the page to
// write. Each worker does one run and ends: the page ends it to cancel.
'use strict';
let engine = null;
// The engine's notices reach the page as codes with their data
// (Module.notice), which the page words: nothing of standard error.
const ready = Promise.resolve(RarEradaEngine({
  print: () => {},
  printErr: () => {},
})).then((instance) => { engine = instance; warmUp(); });

// The browser compiles the engine's code quickly first, and well only for
// the calls after a function has run a while: a run is one call of the
// engine, which would be judged all along by its first code (a list of
// 1,000,000 IBANs in 1.04 s, against 0.41 s once warm, in Chromium). So a
// small list is judged first, both ways, as the worker waits for its run.
const warmUp = () => {
  const sample = new TextEncoder().encode('IT60X0542811101000000123456\nIT60X0542811101000000123457\n'.repeat(8192));
  for (const format of ['righe', 'csv']) {
    let offset = 0;
    engine.readInput = (into, want) => {
      const n = Math.min(want, sample.length - offset);
      engine.HEAPU8.set(sample.subarray(offset, offset + n), into);
      offset += n;
      return n;
    };
    engine.writeOutput = () => {};
    engine.takeRows = () => {};
    engine.notice = () => {};
    engine.ccall('rr_list', 'string', ['string', 'string'], [`comando iban\nformato ${format}`, '']);
  }
};

// The CSV leaves the worker in pieces of this size, each handed over (not
// copied) to the page, which writes it and lets it go: the worker holds
// one piece, never the whole output. (A Blob a piece would leave each in
// the browser's blob store until the page's next garbage collection, which
// a Blob's few bytes in the script's heap do not hasten: saving the results
// of a list of 64 MB took the whole browser 190 MB over its start so, and
// 60 MB as bytes; web/tests/download_memory.mjs.)
const PieceSize = 4 << 20;
// The input is read this much at a time, and given to the engine as it
// asks: a read of the file costs about a millisecond however small (read
// as the engine asks, 64 KiB at a time, it was 0.39 s of the 1.04 s of a
// list of 1,000,000 lines), and each slice read is garbage once given (or,
// in the download, a piece's memory: hence a piece's size), so larger ones
// only grow the worker (16 MiB: no faster; web/tests/bench_page.mjs).
const SliceSize = PieceSize;

onmessage = async (event) => {
  await ready;
  const job = event.data; // { settings, name, blob, format: 'righe' or 'csv', port (righe) }
  const to = job.port || self;
  try {
    run(job, to);
  } catch (e) {
    // A file changed or removed since it was chosen, memory run out: the
    // page says what happened in its words.
    to.postMessage({ kind: 'error', name: e && e.name, message: String(e && e.message) });
  }
};

// The next bytes of the input, at most want of them, from offset: a slice
// of the chosen file or of the pasted text.
const readSlice = (reader, blob, offset, want) => new Uint8Array(reader.readAsArrayBuffer(blob.slice(offset, offset + want)));

// A text column of a batch: its UTF-8 bytes and the end of each row's
// text, copied out of the engine's memory (where the next batch goes).
const texts = (u32, at) => ({
  bytes: engine.HEAPU8.slice(u32[at], u32[at] + u32[at + 1]),
  ends: new Uint32Array(engine.HEAPU8.buffer, u32[at + 2], u32[at + 3]).slice(),
});

const run = (job, to) => {
  const reader = new FileReaderSync();
  const size = job.blob.size;
  let offset = 0;
  let last = 0;
  const progress = (force) => {
    const now = Date.now();
    if (!force && now - last < 100) return;
    last = now;
    to.postMessage({ kind: 'progress', offset, size });
  };
  let piece = null;
  let filled = 0;
  const flush = () => {
    if (filled === 0) return;
    const bytes = filled === PieceSize ? piece : piece.slice(0, filled);
    to.postMessage({ kind: 'piece', bytes, offset, size }, [bytes.buffer]);
    piece = null;
    filled = 0;
  };
  // The slice read and not yet given to the engine, which asks for less.
  let slice = new Uint8Array(0);
  let at = 0;
  // The memory of the slices given to the engine becomes the download's
  // pieces, which leave the worker handed over: the slices read were
  // otherwise the worker's garbage until its next collection, which a run
  // (one long call of the engine) leaves for late (saving the results of
  // 10,000,000 lines: the worker's heap at most 16 MB, against 95 MB).
  const spent = [];
  engine.readInput = (into, want) => {
    if (at === slice.length) {
      if (job.format === 'csv' && slice.length === PieceSize && spent.length < 2) spent.push(slice);
      slice = new Uint8Array(0);
      if (offset >= size) return 0;
      slice = readSlice(reader, job.blob, offset, Math.min(SliceSize, size - offset));
      at = 0;
      offset += slice.length;
      progress(false);
    }
    const n = Math.min(want, slice.length - at);
    engine.HEAPU8.set(slice.subarray(at, at + n), into);
    at += n;
    return n;
  };
  engine.writeOutput = (pointer, length) => {
    const bytes = engine.HEAPU8.subarray(pointer, pointer + length);
    for (let at = 0; at < bytes.length;) {
      piece ??= spent.pop() || new Uint8Array(PieceSize);
      const n = Math.min(bytes.length - at, PieceSize - filled);
      piece.set(bytes.subarray(at, at + n), filled);
      filled += n;
      at += n;
      if (filled === PieceSize) flush();
    }
  };
  // A workbook (the engine tells it by its bytes) is read by workbook.js.
  engine.book = RarEradaWorkbook(engine, job.blob, reader, (at) => {
    offset = at;
    progress(false);
  });
  engine.takeRows = (where, count) => {
    const u32 = new Uint32Array(engine.HEAPU8.buffer, where, count).slice();
    const n = u32[0];
    const batch = {
      kind: 'rows',
      lines: new Uint32Array(engine.HEAPU8.buffer, u32[1], n).slice(),
      flags: engine.HEAPU8.slice(u32[2], u32[2] + n),
      notes: new Uint32Array(engine.HEAPU8.buffer, u32[3], n).slice(),
      newNotes: texts(u32, 4),
      text: texts(u32, 8),
      shown: texts(u32, 12),
      cin: texts(u32, 16),
      iban: texts(u32, 20),
      proposals: texts(u32, 24),
    };
    const moved = [batch.lines, batch.flags, batch.notes];
    for (const t of [batch.newNotes, batch.text, batch.shown, batch.cin, batch.iban, batch.proposals]) moved.push(t.bytes, t.ends);
    to.postMessage(batch, moved.map((a) => a.buffer));
  };
  // What the run says as it goes (the delimiter found, a header seen), for
  // the table's run; the download's run has said it already.
  engine.notice = (json) => { if (job.format !== 'csv') to.postMessage({ kind: 'notice', notice: JSON.parse(json) }); };
  const settings = job.settings.join('\n');
  const result = JSON.parse(engine.ccall('rr_list', 'string', ['string', 'string'], [settings, job.name]));
  if (job.format === 'csv') flush();
  progress(true);
  to.postMessage({ kind: 'done', result });
};
