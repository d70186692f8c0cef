// The rows of the list shown, kept away from the page: the run's worker
// (worker.js) sends them here in columns, a batch at a time, through the
// port the page gives; the page asks for the rows it draws, of all the rows
// or of the wrong ones only, and for the column it copies. A row is kept
// as the batch brought it (typed arrays, about 40 bytes a row of an IBAN
// list), never as objects. What else the run says comes to the page
// through here too, after the rows before it. The page ends the store when
// its rows are no longer shown.
'use strict';
const decoder = new TextDecoder();
// The batches: { start, n, lines, flags, notes, text, shown, cin, iban,
// proposals, wrong (the batch's wrong rows, by their place in it), wrongStart }.
const batches = [];
let rows = 0;
let wrong = 0;
const notes = [];
const Correct = 1;

const take = (b) => {
  const { bytes, ends } = b.newNotes;
  for (let i = 0, from = 0; i < ends.length; from = ends[i++]) notes.push(decoder.decode(bytes.subarray(from, ends[i])));
  const n = b.lines.length;
  if (n === 0) return;
  const bad = [];
  for (let i = 0; i < n; ++i) if (!(b.flags[i] & Correct)) bad.push(i);
  batches.push({ ...b, start: rows, n, wrong: Uint32Array.from(bad), wrongStart: wrong });
  rows += n;
  wrong += bad.length;
};

// The batch that holds the row at place p of the view (its index in all
// rows, or among the wrong ones), and the row's place in the batch.
const find = (p, onlyWrong) => {
  let lo = 0;
  let hi = batches.length - 1;
  const startOf = (b) => (onlyWrong ? b.wrongStart : b.start);
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (startOf(batches[mid]) <= p) lo = mid;
    else hi = mid - 1;
  }
  const b = batches[lo];
  return [b, onlyWrong ? b.wrong[p - b.wrongStart] : p - b.start];
};
const cell = (t, i) => (t.ends.length ? decoder.decode(t.bytes.subarray(i ? t.ends[i - 1] : 0, t.ends[i])) : '');

// Rows first to first + count of the view, as columns: line numbers and
// flags as typed arrays, notes by their number (with the words of those
// used), each text column joined, with where each row's text ends.
const view = (first, count, onlyWrong) => {
  const total = onlyWrong ? wrong : rows;
  const last = Math.min(total, first + count);
  const n = Math.max(0, last - first);
  const out = { first, total, lines: new Uint32Array(n), flags: new Uint8Array(n), notes: new Uint32Array(n), words: {} };
  const columns = ['text', 'shown', 'cin', 'iban', 'proposals'];
  const parts = Object.fromEntries(columns.map((c) => [c, []]));
  for (let k = 0; k < n; ++k) {
    const [b, i] = find(first + k, onlyWrong);
    out.lines[k] = b.lines[i];
    out.flags[k] = b.flags[i];
    out.notes[k] = b.notes[i];
    out.words[b.notes[i]] = notes[b.notes[i]];
    for (const c of columns) parts[c].push(cell(b[c], i));
  }
  for (const c of columns) {
    const ends = new Uint32Array(n);
    let at = 0;
    parts[c].forEach((s, k) => { at += s.length; ends[k] = at; });
    out[c] = { text: parts[c].join(''), ends };
  }
  return out;
};

// One line a row of the sheet, its verdict and reason, to paste beside it
// as a new column; the header's row says "Esito".
const column = (header) => {
  let lastLine = 0;
  for (const b of batches) lastLine = Math.max(lastLine, b.lines[b.n - 1]);
  const lines = new Array(lastLine).fill('');
  if (header && lastLine > 0) lines[0] = 'Esito';
  for (const b of batches) {
    for (let i = 0; i < b.n; ++i) {
      lines[b.lines[i] - 1] = b.flags[i] & Correct ? 'corretto' : `errato: ${notes[b.notes[i]]}`;
    }
  }
  return lines.join('\n') + '\n';
};

onmessage = ({ data }) => {
  if (data.kind === 'port') {
    // The run: its rows kept, anything else passed on once the rows before it are.
    data.port.onmessage = ({ data: m }) => {
      if (m.kind === 'rows') {
        take(m);
        postMessage({ kind: 'count', rows, wrong });
      } else {
        postMessage({ ...m, rows, wrong });
      }
    };
  } else if (data.kind === 'view') {
    postMessage({ kind: 'view', id: data.id, onlyWrong: data.onlyWrong, ...view(data.first, data.count, data.onlyWrong) });
  } else if (data.kind === 'column') {
    postMessage({ kind: 'column', id: data.id, text: column(data.header) });
  }
};
