// Workbooks in the page, in headless Chromium, chosen in the file field as a
// person chooses them: LibreOffice's .xlsx and .ods of a supplier sheet
// (tests/sheet_test.py makes them) give the rows and verdicts that
// rarerada-check gives, with the sheet's row numbers; so does the workbook
// named .csv, and the CSV named .xlsx is read as the text it is; a zip cut
// short, an encrypted workbook, a zip bomb and a zip that holds no workbook
// are refused with the program's reason, and no row.
// usage: node sheet_page_test.mjs PAGE RARERADA_CHECK SHEET_TEST_PY
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { checks, launchChromium, person } from './person.mjs';

const [pagePath, check, sheetTest] = process.argv.slice(2).map((p) => path.resolve(p));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'rarerada-sheet-page-'));
const sheets = path.join(work, 'sheets');
fs.mkdirSync(sheets);
execFileSync('python3', [sheetTest, '--fixtures', sheets], { stdio: 'inherit' });

const { expect, failures } = checks();

const browser = await launchChromium(path.join(work, 'profile'),
  ['--disable-background-networking', '--disable-component-update', '--disable-sync']);
const page = await browser.newPage();
page.on('pageerror', (e) => expect(false, 'a script error: ' + e.message));
await page.setViewport({ width: 1280, height: 800 });
await page.goto('file://' + pagePath);

const { text, tabTo, clear } = person(page, expect);

// The rows rarerada-check gives for these options, as the table draws them.
const programRows = (args, file) => {
  const run = spawnSync(check, [...args, '--formato', 'json', file], { cwd: sheets });
  const rows = run.stdout.toString().split('\n').filter(Boolean).map((line) => {
    const r = JSON.parse(line);
    const fields = r.campi ? Object.values(r.campi) : [];
    return [String(r.riga), r.esito, r.testo, r.esito === 'corretto' ? (r.nota || '') : r.motivo, fields[0] ?? ''];
  });
  return { rows, status: run.status, messages: run.stderr.toString() };
};
const tableRows = () => page.$$eval('#rows tr', (trs) => trs.map((tr) => [...tr.cells].slice(0, 5).map((c) => c.textContent)));

// The options typed once: column 1, the supplier's name beside it, a header.
await tabTo('tab-list');
await page.keyboard.press('Enter');
await tabTo('column');
await page.keyboard.type('1');
await tabTo('shown');
await page.keyboard.type('2');
await tabTo('header');
await page.keyboard.press('Space');
const args = ['iban', '--intestazione', '--colonna', '1', '--mostra', '2'];

// Chooses the file, presses "Controlla l'elenco" and waits for the run's end.
const runOn = async (name) => {
  await (await page.$('#file')).uploadFile(path.join(sheets, name));
  await page.waitForFunction((n) => document.getElementById('file-chosen').textContent.includes(n), { timeout: 20000 }, name);
  await tabTo('start');
  await page.keyboard.press('Enter');
  try {
    await page.waitForFunction(() => /righe|non valide/.test(document.getElementById('list-status').textContent)
      && document.getElementById('progress').value === 1, { timeout: 60000 });
  } catch {
    expect(false, `${name}: the run never ends: ${await text('#list-status')}`);
  }
  // The rows come from the page's store once the run has ended.
  const lines = /^(\d+) righ?[ae],/.exec(await text('#list-status'));
  await page.waitForFunction((n) => document.querySelectorAll('#rows tr:not([aria-hidden])').length === n, { timeout: 20000 },
    lines ? Number(lines[1]) : 0).catch(() => {});
  return { rows: await tableRows(), messages: await text('#list-messages'), status: await text('#list-status') };
};

for (const name of ['fornitori.xlsx', 'fornitori.ods', 'foglio.csv']) {
  const got = await runOn(name);
  const want = programRows(args, name);
  expect(want.rows.length === 4 && want.rows[0][0] === '2' && want.rows[2][0] === '5',
    `${name}: the program's rows are the sheet's: ${JSON.stringify(want.rows)}`);
  expect(JSON.stringify(got.rows) === JSON.stringify(want.rows),
    `${name}: the page's rows ${JSON.stringify(got.rows)}, the program's ${JSON.stringify(want.rows)}`);
  expect(got.status.includes('4 righe, 2 corrette, 2 errate'), `${name}: the summary: ${got.status}`);
}

// A CSV named .xlsx is text, read as the program reads it.
{
  await clear('shown');
  const got = await runOn('testo.xlsx');
  const want = programRows(['iban', '--intestazione', '--colonna', '1'], 'testo.xlsx');
  expect(JSON.stringify(got.rows) === JSON.stringify(want.rows) && got.status.includes('0 righe'),
    `the CSV named .xlsx: ${JSON.stringify(got.rows)} ${got.status}, the program's ${JSON.stringify(want.rows)}`);
}

// Refused, with the engine's reason (the program's too), and no row drawn.
for (const [name, reason] of [
  ['troncato.xlsx', "il file non è un foglio di calcolo leggibile: l'archivio zip è danneggiato o troncato"],
  ['password.ods', 'il foglio di calcolo è protetto da una password: salvalo senza password'],
  ['bomba.xlsx', 'il foglio di calcolo si espande oltre ogni misura (xl/sharedStrings.xml): sembra una bomba zip, non lo si legge'],
  ['archivio.zip', 'il file è un archivio zip, non un foglio di calcolo .xlsx o .ods'],
]) {
  const got = await runOn(name);
  const want = programRows(args, name);
  expect(want.status === 2 && want.messages.includes(reason), `${name}: the program's refusal: ${want.messages}`);
  expect(got.rows.length === 0 && got.messages.includes(reason),
    `${name}: the page says "${got.messages}" with ${got.rows.length} rows`);
}

await browser.close();
fs.rmSync(work, { recursive: true, force: true });
if (failures()) {
  console.error(`${failures()} failures`);
  process.exit(1);
}
console.log('workbooks in the page: the program\'s rows and verdicts, the bad ones refused with its reasons');
