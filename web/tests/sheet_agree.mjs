// The page's engine reads workbooks as rarerada-check does: on every
// workbook of tests/sheet_test.py (LibreOffice's .xlsx and .ods of a
// supplier sheet, a second sheet by --foglio, a 10 MB cell, 16,384 columns,
// cells in each form a sheet may hold them, a first cell that begins with a
// byte-order mark,
// and each one refused: damaged, cut short, encrypted, a zip bomb, a chart,
// no sheet, no workbook, an entity declared; a CSV named .xlsx and a
// workbook named .csv) the download's CSV byte for byte, the same status
// and counts, and each refusal told to the page with the program's reason.
// The engine runs under Node with the worker's own
// workbook.js, fflate and sax, reading the file in slices as the worker does.
// usage: node sheet_agree.mjs ENGINE_JS RARERADA_CHECK SHEET_TEST_PY
import { execFileSync, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const [enginePath, check, sheetTest] = process.argv.slice(2).map((p) => path.resolve(p));
const web = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(import.meta.url);
const engine = await require(path.resolve(enginePath))({ print: () => {}, printErr: () => {} });

// The worker's scripts, as build_page.py puts them into its blob.
const worker = { TextDecoder, TextEncoder };
vm.createContext(worker);
for (const name of ['node_modules/fflate/umd/index.js', 'node_modules/sax/lib/sax.js', 'workbook.js'])
  vm.runInContext(fs.readFileSync(path.join(web, name), 'utf8'), worker, { filename: name });
const workbook = vm.runInContext('RarEradaWorkbook', worker);

// The page's settings for the program's words: its controls, one a line.
const settingsOf = (words) => {
  const settings = [`comando ${words[0]}`];
  for (let i = 1; i < words.length; ++i) {
    const word = words[i];
    if (word === '--intestazione') settings.push('intestazione');
    else if (word === '--formato') ++i; // the page's table and its download's CSV, below
    else settings.push(`${word.slice(2)} ${words[++i]}`);
  }
  return settings;
};
// The counts of a summary: lines, correct, wrong, blank.
const countsOf = (summary) => {
  const n = (re) => { const m = summary.match(re); return m ? Number(m[1].replace(/\./g, '')) : 0; };
  return [n(/([\d.]+) rig(?:a|he),/), n(/([\d.]+) corrett/), n(/([\d.]+) errat/), n(/([\d.]+) rig(?:a|he) vuot/)].join(',');
};
// What the engine writes as the download of this file (the program's
// CSV), the counts of the table's run, and what it says (its notices), as
// the worker runs it.
function viaEngine(words, file) {
  const bytes = fs.readFileSync(file);
  const blob = { size: bytes.length, slice: (from, to) => bytes.subarray(from, to) };
  const reader = { readAsArrayBuffer: (b) => b.buffer.slice(b.byteOffset, b.byteOffset + b.length) };
  const run = (format) => {
    let offset = 0;
    engine.readInput = (to, size) => {
      const n = Math.min(size, 1 << 20, bytes.length - offset);
      engine.HEAPU8.set(bytes.subarray(offset, offset + n), to);
      offset += n;
      return n;
    };
    const out = [];
    const notices = [];
    engine.writeOutput = (pointer, length) => out.push(Buffer.from(engine.HEAPU8.subarray(pointer, pointer + length)));
    engine.takeRows = () => {};
    engine.notice = (json) => notices.push(JSON.parse(json));
    engine.book = workbook(engine, blob, reader, () => {});
    const result = JSON.parse(engine.ccall('rr_list', 'string', ['string', 'string'],
      [[...settingsOf(words), `formato ${format}`].join('\n'), file]));
    return { text: Buffer.concat(out).toString(), result, notices };
  };
  const csv = run('csv');
  const rows = run('righe');
  const r = rows.result;
  return { text: csv.text, status: !r.letto ? 2 : r.errate === 0 ? 0 : 1, notices: rows.notices,
    counts: [r.righe, r.corrette, r.errate, r.vuote].join(',') };
}

function viaProgram(words, file, cwd) {
  const csv = words.filter((w, i) => w !== '--formato' && words[i - 1] !== '--formato').concat('--formato', 'csv');
  const run = spawnSync(check, [...csv, file], { cwd, maxBuffer: 1 << 30 });
  // Its last line is the summary.
  const messages = run.stderr.toString().trimEnd().split('\n');
  const summary = messages.pop().replace(/^rarerada-check: /, '');
  return { text: run.stdout.toString(), status: run.status, messages: messages.join('\n'), counts: countsOf(summary) };
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'rarerada-sheets-'));
execFileSync('python3', [sheetTest, '--fixtures', work], { stdio: 'inherit' });
const cases = [
  [['iban', '--intestazione', '--colonna', '1', '--mostra', '2', '--mostra', '3'], 'fornitori.xlsx'],
  [['iban', '--intestazione', '--colonna', '1', '--mostra', '2', '--mostra', '3'], 'fornitori.ods'],
  [['iban', '--intestazione', '--colonna', '1', '--formato', 'json'], 'fornitori.xlsx'],
  [['iban', '--intestazione', '--colonna', '1'], 'foglio.csv'],
  [['iban'], 'testo.xlsx'],
  [['iban', '--foglio', 'Fornitori', '--colonna', '2', '--mostra', '3'], 'due.xlsx'],
  [['iban', '--foglio', 'Fornitori', '--colonna', '2', '--mostra', '3'], 'due.ods'],
  [['iban', '--foglio', 'Clienti'], 'due.xlsx'],
  [['iban', '--foglio', 'Clienti'], 'due.ods'],
  [['iban'], 'cella.xlsx'],
  [['iban', '--colonna', '16384'], 'largo.xlsx'],
  [['iban', '--colonna', '1', '--mostra', '2', '--mostra', '3', '--mostra', '4'], 'forme.xlsx'],
  [['iban', '--colonna', '2', '--mostra', '1'], 'marca.xlsx'],
  [['iban', '--mostra', '2'], 'blocchi.xlsx'],
  ...['grafico.xlsx', 'vuoto.xlsx', 'troncato.xlsx', 'rotto.ods', 'vecchio.xls', 'password.ods', 'bomba.xlsx',
    'archivio.zip', 'entita.xlsx'].map((name) => [['iban'], name]),
];
let failed = 0;
for (const [words, name] of cases) {
  const a = viaEngine(words, path.join(work, name));
  const b = viaProgram(words, name, work);
  for (const key of ['text', 'status', 'counts']) {
    if (a[key] !== b[key]) {
      ++failed;
      console.error(`FAIL: ${words.join(' ')} ${name}: the ${key} differs\n  page:    ${String(a[key]).slice(0, 400)}\n`
        + `  program: ${String(b[key]).slice(0, 400)}`);
    }
  }
  // A workbook refused: the engine says so to the page, with the reason the
  // program gives.
  const refusal = a.notices.find((n) => n.avviso.startsWith('foglio_') || n.avviso === 'lettura_fermata');
  if (b.status === 2 && (!refusal || (refusal.motivo && !b.messages.includes(refusal.motivo)))) {
    ++failed;
    console.error(`FAIL: ${name}: refused by the program ("${b.messages}"), the page told ${JSON.stringify(a.notices)}`);
  }
}
fs.rmSync(work, { recursive: true, force: true });
if (failed) process.exit(1);
console.log(`the page's engine reads ${cases.length} workbooks and files as rarerada-check does: same CSV, status, counts and refusals`);
