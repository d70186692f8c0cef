// The page's engine and rarerada-check agree on the command-line fixtures
// and on a generated mix of 100,000 lines, each read a piece at a time: the
// download is the program's CSV byte for byte, and the table's rows (the
// columns the engine gives the page) are its JSON lines: the same line,
// text, verdict, warning, reason or note, field shown, CIN and IBAN, and
// suggestions, and the same counts.
// The engine's one-IBAN answers against the textbook's of reference/ (not
// only against the native build, which shares every fault of bankcodes/ and
// cli/ with it): the verdict of each text and, for a correct one, the SEPA
// area said in words.
// usage: node agree.mjs ENGINE_JS RARERADA_CHECK GEN_IBANS FIXTURES_DIR REFERENCE_ANSWERS
import { execFileSync, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [enginePath, check, generator, fixtures, answers] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const engine = await require(path.resolve(enginePath))({ print: () => {}, printErr: () => {} });

// The engine on this file with these settings (the page's options, one a
// line), read a piece at a time as the page reads it: the CSV it writes,
// or the rows it gives in columns as one object a row; and its counts.
function viaEngine(settings, file) {
  const fd = fs.openSync(file, 'r');
  const out = [];
  const rows = [];
  const notes = [];
  const decoder = new TextDecoder();
  engine.readInput = (to, size) => fs.readSync(fd, engine.HEAPU8, to, Math.min(size, 65536), null);
  engine.writeOutput = (pointer, length) => out.push(Buffer.from(engine.HEAPU8.subarray(pointer, pointer + length)));
  engine.notice = () => {};
  engine.takeRows = (where, count) => {
    const u32 = new Uint32Array(engine.HEAPU8.buffer, where, count).slice();
    const texts = (at) => {
      const bytes = engine.HEAPU8.subarray(u32[at], u32[at] + u32[at + 1]);
      const ends = new Uint32Array(engine.HEAPU8.buffer, u32[at + 2], u32[at + 3]);
      return Array.from(ends, (end, i) => decoder.decode(bytes.subarray(i ? ends[i - 1] : 0, end)));
    };
    notes.push(...texts(4));
    const [text, shown, cin, iban, proposals] = [8, 12, 16, 20, 24].map(texts);
    const lines = new Uint32Array(engine.HEAPU8.buffer, u32[1], u32[0]);
    lines.forEach((line, i) => {
      const flags = engine.HEAPU8[u32[2] + i];
      rows.push({ line, text: text[i], correct: (flags & 1) === 1, warned: (flags & 2) === 2,
        note: notes[engine.HEAPU32[u32[3] / 4 + i]], shown: shown[i] ?? '', cin: cin[i] ?? '', iban: iban[i] ?? '',
        proposals: proposals[i] ?? '' });
    });
  };
  const result = JSON.parse(engine.ccall('rr_list', 'string', ['string', 'string'], [settings.join('\n'), path.basename(file)]));
  fs.closeSync(fd);
  return { text: Buffer.concat(out), rows, result };
}
function viaProgram(words, file) {
  const run = spawnSync(check, [...words, file], { maxBuffer: 1 << 30 });
  const summary = run.stderr.toString().trim().split('\n').pop();
  return { text: run.stdout, status: run.status, summary };
}
// The counts of the program's summary: lines, correct, wrong, warned, and
// the blank lines skipped.
const countsOf = (summary) => {
  const n = (re) => { const m = summary.match(re); return m ? Number(m[1].replace(/\./g, '')) : 0; };
  return [n(/([\d.]+) rig(?:a|he),/), n(/([\d.]+) corrett/), n(/([\d.]+) errat/), n(/([\d.]+) con avviso/), n(/([\d.]+) rig(?:a|he) vuot/)];
};
// The page's settings and the program's words for the same options.
const cases = [
  [['comando iban'], ['iban'], 'registry.txt'],
  [['comando iban', 'suggerisci'], ['iban', '--suggerisci'], 'registry.txt'],
  [['comando bic'], ['bic'], 'bic.txt'],
  [['comando bban'], ['bban'], 'bban.txt'],
  [['comando cin'], ['cin', '--iban'], 'cin.txt'],
  [['comando cin', 'colonna 2'], ['cin', '--iban', '--column', '2'], 'coordinate.csv'],
  [['comando iban', 'intestazione', 'colonna 3', 'mostra 1'], ['iban', '--intestazione', '--column', '3', '--mostra', '1'], 'export.csv'],
  [['comando iban', 'colonna IBAN'], ['iban', '--colonna', 'IBAN'], 'export.csv'],
  [['comando iban', 'colonna 2', 'separatore ;', 'codifica windows-1252'], ['iban', '--column', '2', '--separatore', ';', '--codifica', 'windows-1252'], 'fornitori.csv'],
].map(([settings, words, name]) => [settings, words, path.join(fixtures, name)]);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'rarerada-agree-'));
const mix = path.join(work, 'mix.txt');
fs.writeFileSync(mix, execFileSync(generator, ['100000'], { maxBuffer: 1 << 30 }));
cases.push([['comando iban'], ['iban'], mix], [['comando iban', 'suggerisci'], ['iban', '--suggerisci'], mix]);
let failed = 0;
const fail = (what) => { ++failed; console.error('FAIL: ' + what); };
for (const [settings, words, file] of cases) {
  const what = `${words.join(' ')} ${path.basename(file)}`;
  // The download: the program's CSV, byte for byte.
  const a = viaEngine([...settings, 'formato csv'], file);
  const b = viaProgram([...words, '--formato', 'csv'], file);
  if (!a.text.equals(b.text)) {
    const lines = [a.text.toString().split('\n'), b.text.toString().split('\n')];
    let at = lines[0].findIndex((line, i) => line !== lines[1][i]);
    if (at < 0) at = lines[0].length; // the engine's lines are a start of the program's
    fail(`${what} --formato csv, first different line ${at + 1}:\n  page:    ${lines[0][at]}\n  program: ${lines[1][at]}`);
  }
  // The table: each row as the program's JSON line has it.
  const r = viaEngine([...settings, 'formato righe'], file);
  const expected = viaProgram([...words, '--formato', 'json'], file);
  const json = expected.text.toString().split('\n').filter(Boolean).map((line) => JSON.parse(line));
  const counts = [r.result.righe, r.result.corrette, r.result.errate, r.result.avvisi, r.result.vuote];
  if (JSON.stringify(counts) !== JSON.stringify(countsOf(expected.summary))) {
    fail(`${what}: counts ${counts} against the program's "${expected.summary}"`);
  }
  if (r.rows.length !== json.length) fail(`${what}: ${r.rows.length} rows against ${json.length} lines`);
  const differs = r.rows.findIndex((row, i) => {
    const j = json[i];
    const fields = j.campi ? Object.values(j.campi) : [];
    const suggested = j.suggerimenti ?? [];
    return !j || row.line !== j.riga || row.text !== j.testo || row.correct !== (j.esito === 'corretto')
      || row.warned !== Boolean(j.avviso) || row.note !== (row.correct ? j.nota ?? '' : j.motivo)
      || row.shown !== (fields.length ? fields[0] ?? '' : '') || row.cin !== (j.cin ?? '') || row.iban !== (j.iban ?? '')
      || !suggested.every((s) => row.proposals.includes(s.testo)) || (suggested.length > 0) !== row.proposals.includes('forse intendevi');
  });
  if (differs >= 0) fail(`${what}: row ${differs + 1}: page ${JSON.stringify(r.rows[differs])}\n  program: ${JSON.stringify(json[differs])}`);
}
fs.rmSync(work, { recursive: true });
const textbook = execFileSync(answers).toString().trim().split('\n').map((line) => line.split('\t'));
for (const [text, verdict, sepa] of textbook) {
  const r = JSON.parse(engine.ccall('rr_iban', 'string', ['string'], [text]));
  const area = verdict === 'corretto' ? (sepa === '1' ? 'area SEPA' : "fuori dall'area SEPA") : undefined;
  if (r.esito !== verdict || r.area !== area || (area && r.nota !== `${r.nome_paese}, ${area}`)) {
    ++failed;
    console.error(`FAIL: rr_iban "${text}": ${r.esito}, ${r.area}, ${r.nota}; the textbook: ${verdict}, ${area}`);
  }
}
if (failed) process.exit(1);
console.log(`the page's engine and rarerada-check agree on ${cases.length} runs, and the engine and the textbook ` +
  `on ${textbook.length} IBANs`);
