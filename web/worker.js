// The list's work, away from the page: the engine (above this script in the
// same blob) reads the chosen file or pasted text in slices and writes its
// lines, which go to the page in batches (the table's rows) or in pieces of
// the CSV file (the download). The page ends the worker to cancel.
'use strict';
let engine = null;
const ready = Promise.resolve(RarEradaEngine({
  print: () => {},
  printErr: (text) => postMessage({ kind: 'message', text }),
})).then((instance) => { engine = instance; });

// At most this many rows go to the page's table; the counts take them all.
const MaxRows = 2000000;
// The CSV leaves the worker in pieces of this size, each handed over (not
// copied) to the page, which writes it and lets it go: the worker holds
// one piece, never the whole output. (A Blob a piece would leave each in
// the browser's blob store until the page's next garbage collection, which
// a Blob's few bytes in the script's heap do not hasten: saving the results
// of a list of 64 MB took the whole browser 190 MB over its start so, and
// 60 MB as bytes; web/tests/download_memory.mjs.)
const PieceSize = 4 << 20;

onmessage = async (event) => {
  await ready;
  const job = event.data; // { words, name, blob, format: 'json' or 'csv' }
  try {
    run(job);
  } catch (e) {
    // A file changed or removed since it was chosen, memory run out: the
    // page says what happened in its words.
    postMessage({ kind: 'error', name: e && e.name, message: String(e && e.message) });
  }
};

const run = (job) => {
  const reader = new FileReaderSync();
  const size = job.blob.size;
  let offset = 0;
  let sent = 0;
  let batch = [];
  let last = 0;
  const decoder = new TextDecoder();
  const post = (force) => {
    const now = Date.now();
    if (!force && now - last < 100) return;
    last = now;
    postMessage({ kind: 'rows', rows: batch, offset, size });
    batch = [];
  };
  let piece = null;
  let filled = 0;
  const flush = () => {
    if (filled === 0) return;
    const bytes = filled === PieceSize ? piece : piece.slice(0, filled);
    postMessage({ kind: 'piece', bytes, offset, size }, [bytes.buffer]);
    piece = null;
    filled = 0;
  };
  engine.readInput = (to, want) => {
    if (offset >= size) return 0;
    // A slice at a time: a file of gigabytes is never held whole.
    const end = Math.min(size, offset + Math.min(want, 1 << 20));
    const bytes = new Uint8Array(reader.readAsArrayBuffer(job.blob.slice(offset, end)));
    engine.HEAPU8.set(bytes, to);
    offset = end;
    if (job.format !== 'csv') post(false);
    return bytes.length;
  };
  engine.writeOutput = (pointer, length) => {
    const bytes = engine.HEAPU8.subarray(pointer, pointer + length);
    if (job.format === 'csv') {
      for (let at = 0; at < bytes.length;) {
        piece ??= new Uint8Array(PieceSize);
        const n = Math.min(bytes.length - at, PieceSize - filled);
        piece.set(bytes.subarray(at, at + n), filled);
        filled += n;
        at += n;
        if (filled === PieceSize) flush();
      }
      return;
    }
    // Each write ends at a line end: one JSON object a line.
    for (const line of decoder.decode(bytes).split('\n')) {
      if (!line || sent >= MaxRows) continue;
      const r = JSON.parse(line);
      const fields = r.campi ? Object.values(r.campi) : [];
      batch.push([r.riga, r.testo, r.esito, r.esito === 'corretto' ? (r.nota || '') : r.motivo,
        fields.length ? (fields[0] ?? '') : '', r.posizione, Boolean(r.avviso)]);
      ++sent;
    }
  };
  // A workbook (the engine tells it by its bytes) is read by workbook.js.
  engine.book = RarEradaWorkbook(engine, job.blob, reader, (at) => {
    offset = at;
    if (job.format !== 'csv') post(false);
  });
  const result = JSON.parse(engine.ccall('rr_list', 'string', ['string', 'string'], [job.words.join('\n'), job.name]));
  if (job.format === 'csv') flush();
  else post(true);
  postMessage({ kind: 'done', result, truncated: sent >= MaxRows });
};
