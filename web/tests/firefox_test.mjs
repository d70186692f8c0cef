// The page's main paths in Debian's Firefox ESR, headless, driven by
// puppeteer-core over WebDriver BiDi as a person uses it: keys, Tab and
// Enter, a file chosen. (The whole of the page's behaviour: page_test.mjs,
// in Chromium.)
// usage: node firefox_test.mjs PAGE FIXTURES_DIR RARERADA_CHECK SHEET_TEST_PY
import puppeteer from 'puppeteer-core';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { checks, person } from './person.mjs';

const [pagePath, fixtures, check, sheetTest] = process.argv.slice(2).map((p) => path.resolve(p));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'rarerada-firefox-'));
const { expect, failures } = checks();

const firefox = execFileSync('sh', ['-c', 'command -v firefox-esr || command -v firefox']).toString().trim();
const browser = await puppeteer.launch({ browser: 'firefox', executablePath: firefox, headless: true,
  userDataDir: path.join(work, 'profile') });
console.log('browser: ' + (await browser.version()));
const page = await browser.newPage();
page.on('pageerror', (e) => expect(false, 'a script error: ' + e.message));
await page.setViewport({ width: 1280, height: 800 });
await page.goto('file://' + pagePath);

const { text, waitText, clear } = person(page, expect);
// Tab (or Shift+Tab, to an element above: Firefox's Tab past the page's
// end leaves it for the browser's own bar) until this element has the focus.
const tabTo = async (id) => {
  const back = await page.evaluate((x) => Boolean(document.activeElement
    && document.activeElement.compareDocumentPosition(document.getElementById(x)) & Node.DOCUMENT_POSITION_PRECEDING), id);
  if (back) await page.keyboard.down('Shift');
  for (let i = 0; i < 80; ++i) {
    if (await page.evaluate((x) => document.activeElement && document.activeElement.id === x, id)) break;
    await page.keyboard.press('Tab');
  }
  if (back) await page.keyboard.up('Shift');
  if (!(await page.evaluate((x) => document.activeElement && document.activeElement.id === x, id))) expect(false, `Tab never reaches #${id}`);
};

// Controlla IBAN: typed, it counts what is missing, then judges; a wrong
// one's proposal chosen is to confirm, the typed text a button away.
await tabTo('iban');
await page.keyboard.type('IT60X05428', { delay: 5 });
await waitText('#iban-verdict', "Mancano 17 caratteri per l'Italia", 'a short IBAN');
await page.keyboard.type('11101000000123456', { delay: 5 });
await waitText('#iban-verdict', 'corretto: Italia, area SEPA', 'a typed IBAN');
await waitText('#iban-details', 'IT60 X054 2811 1010 0000 0123 456', 'the details of a correct IBAN');
await clear('iban');
await page.keyboard.type('GB29NWBK60161331926818');
await waitText('#iban-verdict', 'errato: cifre di controllo errate', 'a wrong IBAN');
expect((await page.$$('#iban-suggestion-list button mark')).length === 5, 'five proposals, each with its change marked');
await tabTo('suggestion-5');
await page.keyboard.press('Enter');
await waitText('#iban-verdict', 'da confermare', 'a proposal chosen');
expect(!(await text('#iban-verdict')).includes('corretto'), 'a proposal chosen is not called correct');
await tabTo('iban-typed');
await page.keyboard.press('Enter');
expect((await page.$eval('#iban', (e) => e.value)) === 'GB29NWBK60161331926818', 'the typed text back');
// Pasted one character short (typed, cut and pasted back): judged at once,
// with its proposal.
await clear('iban');
await page.keyboard.type('IT60 X054 2811 1010 0000 0123 45');
await waitText('#iban-verdict', "Manca 1 carattere per l'Italia", 'a typed IBAN one short');
await page.$eval('#iban', (e) => e.select());
await page.keyboard.down('Control');
await page.keyboard.press('x');
await page.keyboard.press('v');
await page.keyboard.up('Control');
await waitText('#iban-verdict', "errato: lunghezza 26: per l'Italia servono 27", 'a pasted IBAN one short');
await waitText('#iban-suggestions', 'posizione 27: manca 6', 'the proposal of a pasted IBAN one short');
// A wrong CIN that the check digits agree with: its CIN made anew, flagged; chosen, to confirm.
await clear('iban');
await page.keyboard.type('IT64Y0542811101000000123456');
await waitText('#iban-suggestions', 'cambia il CIN, la lettera di controllo del conto', 'the CIN made anew');
await tabTo('suggestion-1');
await page.keyboard.press('Enter');
await waitText('#iban-verdict', 'da confermare', 'the CIN made anew chosen');

// Calcola CIN e IBAN, with Tab and Enter only.
await tabTo('tab-cin');
await page.keyboard.press('Enter');
await tabTo('abi');
await page.keyboard.press('Enter');
await waitText('#cin-verdict', 'Da compilare: ABI, CAB e conto.', 'the empty CIN form');
await page.keyboard.type('5428');
await page.keyboard.press('Tab');
await page.keyboard.type('11101');
await page.keyboard.press('Tab');
await page.keyboard.type('123456');
await page.keyboard.press('Enter');
await waitText('#cin-verdict', 'Il CIN è X', 'the CIN');
await waitText('#cin-padded', 'Completati con zeri a sinistra: ABI 05428 e conto 000000123456.', 'the codes padded');
await waitText('#cin-details', 'IT60 X054 2811 1010 0000 0123 456', 'the composed IBAN');

// Controlla BBAN e BIC.
await tabTo('tab-bban');
await page.keyboard.press('Enter');
await tabTo('bban');
await page.keyboard.type('x0542811101000000123456');
await page.keyboard.press('Enter');
await waitText('#bban-verdict', 'corretto', 'a BBAN');
await waitText('#bban-details', 'IT60 X054 2811 1010 0000 0123 456', 'a correct BBAN\'s IBAN');
await tabTo('bic');
await page.keyboard.type('UNCRITM1');
await page.keyboard.press('Enter');
await waitText('#bic-verdict', 'forma corretta: Italia', 'a BIC');

// Controlla un elenco: a file chosen, the options by keys, the rows drawn.
await tabTo('tab-list');
await page.keyboard.press('Enter');
await (await page.$('#file')).uploadFile(path.join(fixtures, 'export.csv'));
await waitText('#file-chosen', 'File scelto: export.csv', 'the file chosen');
await tabTo('column');
await page.keyboard.type('3');
await page.keyboard.press('Tab');
await page.keyboard.type('1');
await tabTo('header');
await page.keyboard.press(' ');
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', '5 righe, 3 corrette, 2 errate', 'the list checked');
// The rows come from the page's store once the run has ended.
const drawn = (n) => page.waitForFunction((k) => document.querySelectorAll('#rows tr:not([aria-hidden])').length === k,
  { timeout: 20000 }, n).catch(() => {});
await drawn(5);
const rows = await page.$$eval('#rows tr:not([aria-hidden])', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
expect(rows.length === 5 && rows[1][0] === '3' && rows[1][1] === 'errato' && rows[1][3] === 'CIN errato: per questo conto è E'
  && rows[1][4] === 'Caffè Università', 'the results table: ' + JSON.stringify(rows));
// Firefox has no save dialog for pages: the download is offered all the same.
expect(await page.$eval('#download', (e) => !e.disabled), 'the download offered');

// A workbook: LibreOffice's .xlsx of a supplier sheet (tests/sheet_test.py
// makes it), read in the worker by workbook.js: the program's rows, with
// the sheet's row numbers.
const sheets = path.join(work, 'sheets');
fs.mkdirSync(sheets);
execFileSync('python3', [sheetTest, '--fixtures', sheets], { stdio: 'inherit' });
await (await page.$('#file')).uploadFile(path.join(sheets, 'fornitori.xlsx'));
await waitText('#file-chosen', 'File scelto: fornitori.xlsx', 'the workbook chosen');
await clear('column');
await page.keyboard.type('1');
await clear('shown');
await page.keyboard.type('2');
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', '4 righe, 2 corrette, 2 errate', 'the workbook checked');
await drawn(4);
const sheetRows = await page.$$eval('#rows tr:not([aria-hidden])',
  (trs) => trs.map((tr) => [...tr.cells].slice(0, 5).map((c) => c.textContent)));
const program = spawnSync(check, ['iban', '--intestazione', '--colonna', '1', '--mostra', '2', '--formato', 'json',
  path.join(sheets, 'fornitori.xlsx')]).stdout.toString().split('\n').filter(Boolean).map((line) => {
  const r = JSON.parse(line);
  return [String(r.riga), r.esito, r.testo, r.esito === 'corretto' ? (r.nota || '') : r.motivo, Object.values(r.campi)[0] ?? ''];
});
expect(program.length === 4 && JSON.stringify(sheetRows) === JSON.stringify(program),
  `the workbook's rows ${JSON.stringify(sheetRows)}, the program's ${JSON.stringify(program)}`);

await browser.close();
fs.rmSync(work, { recursive: true, force: true });
if (failures()) {
  console.error(`${failures()} failures`);
  process.exit(1);
}
console.log('Firefox page test passed');
