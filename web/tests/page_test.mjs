// The page in headless Chromium, used as a person uses it: typing key by
// key, pasting, choosing files, Tab and Enter; its downloads against
// rarerada-check; accessibility (axe-core), layouts at 360 and 1280 pixels,
// dark mode and print; no request leaves it, with or without a network.
// usage: node page_test.mjs PAGE RARERADA_CHECK FIXTURES_DIR OUTPUT_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { checks, launchChromium, person } from './person.mjs';

const [pagePath, check, fixtures, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const url = 'file://' + pagePath;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'rarerada-page-'));
fs.mkdirSync(outDir, { recursive: true });

const { expect, failures } = checks();

const browser = await launchChromium(path.join(work, 'profile'),
  ['--disable-quic', '--disable-background-networking', '--disable-component-update', '--disable-sync']);
const page = await browser.newPage();
const requests = [];
page.on('request', (r) => requests.push(r.url()));
page.on('pageerror', (e) => expect(false, 'a script error: ' + e.message));
// A dialog is markup run (an alert from a name or text shown as HTML).
page.on('dialog', (d) => { expect(false, 'a dialog opened: ' + d.message()); d.dismiss(); });
// What the console says while the page loads and gives its first verdict:
// nothing (the engine fetching its own bytes was refused twice a load).
const loadErrors = [];
const onConsole = (m) => { if (m.type() === 'error') loadErrors.push(m.text().slice(0, 120)); };
page.on('console', onConsole);
await page.setViewport({ width: 1280, height: 800 });
await page.goto(url);

const { text, waitText, waitFor, tabTo, clear } = person(page, expect);
const write = (name, bytes) => { const p = path.join(work, name); fs.writeFileSync(p, bytes); return p; };

// Controlla IBAN, typed key by key: while short it counts what is missing.
await tabTo('iban');
await page.keyboard.type('I');
await waitText('#iban-verdict', 'Continua a scrivere', 'the first letter');
page.off('console', onConsole);
expect(loadErrors.length === 0, 'console errors on load: ' + loadErrors.join(' | '));
await page.keyboard.type('T60X05428', { delay: 5 });
await waitText('#iban-verdict', "Mancano 17 caratteri per l'Italia", 'a short IBAN');
expect(!(await text('#iban-verdict')).includes('errato'), 'a short IBAN is not called wrong');
await page.keyboard.type('11101000000123456', { delay: 5 });
await waitText('#iban-verdict', 'corretto: Italia, area SEPA', 'a typed IBAN');
const details = await text('#iban-details');
expect(details.includes('IT60 X054 2811 1010 0000 0123 456') && details.includes('05428') && details.includes('11101')
  && details.includes('000000123456') && details.includes('Italia (IT), area SEPA'), 'the details of a correct IBAN: ' + details);
expect(await page.$eval('#iban', (e) => getComputedStyle(e).outlineStyle !== 'none'), 'focus is visible');
expect(await page.$eval('#iban-verdict', (e) => e.getAttribute('aria-live')) === 'polite', 'the verdict is a live region');

// Pasted as invoices carry it: lower case, no-break spaces, dashes.
await clear('iban');
await page.keyboard.sendCharacter('it60\u00a0x054-2811 1010 0000 0123 456');
await waitText('#iban-verdict', 'corretto', 'a pasted IBAN');
await tabTo('copy-electronic');
await page.keyboard.press('Enter');
await waitText('#copy-electronic', 'Copiato', 'the copy button');

// A swap: the reason, and the likely intended IBAN one Enter away.
await clear('iban');
await page.keyboard.type('IT60X0542811101000000124356');
await waitText('#iban-verdict', 'errato: cifre di controllo errate', 'a swapped IBAN');
const shown = (selector) => page.$eval(selector, (e) => e.getClientRects().length > 0);
expect(!(await shown('#iban-details')) && !(await shown('#iban-copy')), 'a wrong IBAN shows no details of the last correct one');
// A proposal as it reads without what it takes away (struck through), and what it marks.
const proposalsShown = () => page.$$eval('#iban-suggestion-list button', (bs) => bs.map((b) => [
  [...b.querySelector('.proposal').childNodes].filter((n) => n.nodeName !== 'DEL').map((n) => n.textContent).join(''),
  b.querySelector('mark') && b.querySelector('mark').textContent, b.querySelector('del') && b.querySelector('del').textContent,
  b.lastChild.textContent]));
await waitText('#iban-suggestions', 'scambio 24-25', 'the suggestion');
expect(JSON.stringify((await proposalsShown())[0]) === '["IT60X0542811101000000123456","34","43","scambio 24-25"]',
  'the swap marked in the suggestion: ' + JSON.stringify(await proposalsShown()));
await tabTo('suggestion-1');
await page.keyboard.press('Enter');
await waitText('#iban-verdict', 'da confermare', 'the suggestion taken');
expect((await page.$eval('#iban', (e) => e.value)) === 'IT60X0542811101000000123456', 'the suggestion is in the field');

// Five valid IBANs one change away, the real one last: each a proposal with
// its change marked; the one chosen is valid as written, but changed from
// what was typed, to confirm; the typed text one Enter away.
await clear('iban');
await page.keyboard.type('GB29NWBK60161331926818');
await waitText('#iban-verdict', 'errato: cifre di controllo errate', 'a wrong British IBAN');
const proposals = await proposalsShown();
expect(proposals.length === 5 && proposals[4][0] === 'GB29NWBK60161331926819' && proposals[4][1] === '9'
  && proposals[0][0] === 'GB29RWBK60161331926818' && proposals[0][1] === 'R', 'the proposals marked: ' + JSON.stringify(proposals));
await waitText('#iban-suggestions', 'confermala con chi ti ha dato l\'IBAN', 'the proposals said to be proposals');
await tabTo('suggestion-5');
await page.keyboard.press('Enter');
await waitText('#iban-verdict', 'da confermare', 'a proposal chosen');
const chosenSays = await text('#iban-verdict');
expect(!chosenSays.includes('corretto') && chosenSays.includes('cambiato da quello inserito (posizione 22: 9 invece di 8)')
  && chosenSays.includes('Confermalo con chi te l\'ha dato'), 'a proposal chosen says: ' + chosenSays);
expect((await page.$eval('#iban-verdict strong', (e) => e.className)) === 'warn', 'a proposal chosen is not shown as correct');
await tabTo('iban-typed');
expect((await text('#iban-typed')).includes('GB29NWBK60161331926818'), 'the way back names the typed text');
await page.keyboard.press('Enter');
await waitText('#iban-verdict', 'errato: cifre di controllo errate', 'the typed text back');
expect((await page.$eval('#iban', (e) => e.value)) === 'GB29NWBK60161331926818', 'the typed text back in the field');

// Pasted whole, a text one character short or long is judged at once, with
// its proposal (typed, a short one is still being written: the count above).
for (const [pasted, wanted, offer] of [
  ['IT60 X054 2811 1010 0000 0123 45', "errato: lunghezza 26: per l'Italia servono 27",
    ['IT60X0542811101000000123456', '6', null, 'posizione 27: manca 6']],
  ['IT60 X054 2811 1010 0000 0123 4566', "errato: lunghezza 28: per l'Italia servono 27",
    ['IT60X0542811101000000123456', null, '6', 'posizione 27: 6 in più']],
]) {
  await clear('iban');
  await page.keyboard.sendCharacter(pasted);
  await waitText('#iban-verdict', wanted, 'pasted ' + pasted);
  await waitText('#iban-suggestions', offer[3], 'the suggestion of ' + pasted);
  const offered = await proposalsShown();
  expect(JSON.stringify(offered) === JSON.stringify([offer]), 'the suggestion of a pasted text: ' + JSON.stringify(offered));
}
// The same 26 characters typed: one still to come, no verdict, no proposal.
await clear('iban');
await page.keyboard.type('IT60X054281110100000012345', { delay: 5 });
await waitText('#iban-verdict', "Manca 1 carattere per l'Italia", 'a typed IBAN one short');
expect(!(await text('#iban-verdict')).includes('errato') && !(await shown('#iban-suggestions')),
  'a typed IBAN one short is neither wrong nor offered anything: ' + await text('#iban-verdict'));

// Check digits that agree with a wrong CIN: the IBAN of the account as
// written with its own CIN, flagged as a change of the control letter; once
// chosen, to confirm, never "corretto".
await clear('iban');
await page.keyboard.type('IT64Y0542811101000000123456');
await waitText('#iban-verdict', 'errato: CIN errato: per questo conto è X', 'a wrong CIN that the check digits agree with');
await waitText('#iban-suggestions', 'cambia il CIN, la lettera di controllo del conto', 'the CIN made anew');
const cinOffered = await proposalsShown();
expect(JSON.stringify(cinOffered.map((o) => o.slice(0, 3))) === '[["IT60X0542811101000000123456","0X","4Y"]]',
  'the CIN made anew, marked: ' + JSON.stringify(cinOffered));
expect((await page.$eval('#suggestion-1 span:last-child', (e) => e.className)) === 'warn', 'the CIN made anew is flagged');
await tabTo('suggestion-1');
await page.keyboard.press('Enter');
await waitText('#iban-verdict', 'da confermare', 'the CIN made anew chosen');
const cinChosen = await text('#iban-verdict');
expect(!cinChosen.includes('corretto') && cinChosen.includes('cambia il CIN, la lettera di controllo del conto')
  && (await page.$eval('#iban-verdict strong', (e) => e.className)) === 'warn', 'the CIN made anew chosen says: ' + cinChosen);
expect((await text('#iban-typed')).includes('IT64Y0542811101000000123456'), 'the way back to the typed IBAN');

// A character that belongs in no IBAN, marked where it stands.
await clear('iban');
await page.keyboard.type('IT60X05428111010000001234#6');
await waitText('#iban-verdict', "carattere non ammesso '#' alla posizione 26", 'a stray character');
expect((await page.$eval('#iban-marked mark', (e) => e.textContent)) === '#', 'the stray character marked');
// An IBAN accepted with a warning: correct, in the warning's colour, the engine's words after it.
for (const [typed, words] of [
  ['FI3679823415324729', 'corretto: le cifre di controllo nazionali non tornano: per questa banca possono non valere'],
  ['AO06 0044 0000 6729 5030 1010 2', 'corretto: paese fuori dal registro IBAN di SWIFT: controllate solo lunghezza'],
]) {
  await clear('iban');
  await page.keyboard.type(typed);
  await waitText('#iban-verdict', words, 'a warned IBAN ' + typed);
  expect((await page.$eval('#iban-verdict strong', (e) => e.className)) === 'warn', 'shown as a warning: ' + typed);
}
await clear('iban');
await page.keyboard.type('IT60X0542811101000000123456');
await waitText('#iban-verdict', 'corretto: Italia', 'a correct IBAN again');
expect((await page.$eval('#iban-verdict strong', (e) => e.className)) === 'ok', 'a correct IBAN without a warning');
// Text from a field is shown as text, never as markup.
await clear('iban');
await page.keyboard.type('<img src=x onerror=alert(1)>');
await waitText('#iban-verdict', 'errato', 'markup typed');
expect((await page.$$('#pane-iban img')).length === 0, 'typed markup is not markup');

// Calcola CIN e IBAN, with Tab and Enter only.
await tabTo('tab-cin');
await page.keyboard.press('Enter');
await tabTo('abi');
// Every field still empty named, the account too.
await page.keyboard.press('Enter');
await waitText('#cin-verdict', 'Da compilare: ABI, CAB e conto.', 'the empty CIN form');
await page.keyboard.type('5428');
await page.keyboard.press('Enter');
await waitText('#cin-verdict', 'Da compilare: CAB e conto.', 'the CIN form with its ABI only');
await page.keyboard.press('Tab');
await page.keyboard.type('11101');
await page.keyboard.press('Enter');
await waitText('#cin-verdict', 'Da compilare: conto.', 'the CIN form without its account');
await page.keyboard.press('Tab');
await page.keyboard.type('123456');
await page.keyboard.press('Enter');
// A result, not a verdict; the short codes said completed with zeros, and shown so.
await waitText('#cin-verdict', 'Il CIN è X', 'the CIN');
expect(!(await text('#cin-verdict')).includes('corretto'), 'the CIN labelled as a result: ' + await text('#cin-verdict'));
await waitText('#cin-padded', 'Completati con zeri a sinistra: ABI 05428 e conto 000000123456.', 'the codes padded said');
expect(await shown('#cin-padded'), 'the codes padded said on screen');
const cinDetails = await text('#cin-details');
expect(cinDetails.includes('ABI05428') && cinDetails.includes('CAB11101') && cinDetails.includes('Conto000000123456'),
  'the padded codes shown: ' + cinDetails);
await waitText('#cin-details', 'IT60 X054 2811 1010 0000 0123 456', 'the composed IBAN');
// Fields sized to what they hold, each with its hint.
const cinFields = await page.evaluate(() => ['abi', 'cab', 'conto'].map((id) => {
  const e = document.getElementById(id);
  return [Math.round(e.getBoundingClientRect().width), document.getElementById(e.getAttribute('aria-describedby')).textContent];
}));
expect(cinFields[0][0] < 150 && cinFields[1][0] < 150 && cinFields[2][0] < 260 && cinFields[0][1] === '5 cifre'
  && cinFields[1][1] === '5 cifre' && cinFields[2][1].startsWith('fino a 12'), 'the CIN fields: ' + JSON.stringify(cinFields));
await clear('abi');
await page.keyboard.type('ABCDE');
await page.keyboard.press('Enter');
await waitText('#cin-verdict', "errato: l'ABI deve avere solo cifre: 'ABCDE'", 'a wrong ABI');

// Controlla BBAN e BIC.
await tabTo('tab-bban');
await page.keyboard.press('Enter');
await tabTo('bban');
await page.keyboard.type('x0542811101000000123456');
await page.keyboard.press('Enter');
await waitText('#bban-verdict', 'corretto', 'a BBAN');
// A correct BBAN's codes and its IBAN.
const bbanDetails = await text('#bban-details');
expect(['ABI05428', 'CAB11101', 'Conto000000123456', 'IT60 X054 2811 1010 0000 0123 456', 'IT60X0542811101000000123456']
  .every((w) => bbanDetails.includes(w)), 'the details of a correct BBAN: ' + bbanDetails);
await tabTo('bic');
await page.keyboard.type('UNCRITM1');
await page.keyboard.press('Enter');
// Only a BIC's form is checked, and said so.
await waitText('#bic-verdict', 'forma corretta: Italia', 'a BIC');
expect(await shown('#bic-note') && (await text('#bic-note')).includes('non dice se la banca o la filiale esiste'), 'a BIC\'s note');

// Controlla un elenco: a file chosen, the options by keys, results drawn.
await tabTo('tab-list');
await page.keyboard.press('Enter');
const exportCsv = path.join(fixtures, 'export.csv');
await (await page.$('#file')).uploadFile(exportCsv);
await tabTo('column');
await page.keyboard.type('3');
await page.keyboard.press('Tab');
await page.keyboard.type('1');
await tabTo('header');
await page.keyboard.press('Space');
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', '5 righe, 3 corrette, 2 errate', 'the list checked');
// The rows stay in the page's store, which gives the table those it draws.
await waitFor('the rows drawn', () => document.querySelectorAll('#rows tr:not([aria-hidden])').length === 5);
const tableRows = await page.$$eval('#rows tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
expect(tableRows.length === 5 && tableRows[1][0] === '3' && tableRows[1][1] === 'errato' && tableRows[1][3] === 'CIN errato: per questo conto è E'
  && tableRows[1][4] === 'Caffè Università',
  'the results table: ' + JSON.stringify(tableRows));
// What the engine found, in the page's words (no option of the program).
await waitText('#list-messages', 'Campi separati da «;», come dice la prima riga.', 'the delimiter said');
await page.click('#only-errors');
await waitFor('only the wrong rows shown', () => document.querySelectorAll('#rows tr').length === 2);

// The download is what rarerada-check --formato csv writes, of the input
// and options the table shows.
const programCsv = (args, file) => {
  try {
    execFileSync(check, [...args, '--formato', 'csv', file], { stdio: ['ignore', 'pipe', 'ignore'] });
  } catch (e) {
    return e.stdout; // status 1: some are wrong
  }
  return Buffer.alloc(0);
};
const listArgs = ['iban', '--intestazione', '--colonna', '3', '--mostra', '1'];
const expected = programCsv(listArgs, exportCsv);
// Where the browser has "Salva con nome" (Chromium), the results go into
// the file the person names. Headless Chromium closes that dialog at once,
// as a person who changes their mind does; then a stand-in for it keeps
// what is written, and how.
await tabTo('download');
await page.keyboard.press('Enter');
await waitText('#download-status', 'Salvataggio annullato', 'the save dialog closed');
await waitFor('the download offered again', () => !document.getElementById('download').disabled);
const standInDialog = (full = false) => page.evaluate((full) => {
  window.saved = { parts: [], writes: 0, largest: 0, closed: false, aborted: false, keep: true };
  window.showSaveFilePicker = async ({ suggestedName }) => ({
    name: suggestedName,
    createWritable: async () => ({
      // The browser's file takes a copy of the bytes, a moment later, and
      // holds none of them once the write is done: the page lets each go then.
      write: async (bytes) => {
        if (full) throw new DOMException('full', 'QuotaExceededError');
        await new Promise((r) => setTimeout(r, 0));
        const s = window.saved;
        ++s.writes;
        s.largest = Math.max(s.largest, bytes.byteLength);
        if (s.keep) s.parts.push(bytes.slice());
      },
      close: async () => { window.saved.closed = true; },
      abort: async () => { window.saved.aborted = true; },
    }),
  });
}, full);
const savedText = () => page.evaluate(async () => (window.saved.closed
  ? new TextDecoder('utf-8', { ignoreBOM: true }).decode(await new Blob(window.saved.parts).arrayBuffer()) : 'not closed'));
await standInDialog();
await tabTo('download');
await page.keyboard.press('Enter');
await waitText('#download-status', 'Risultati salvati in risultati.csv', 'the results saved');
expect((await savedText()) === expected.toString(), 'the saved CSV is the program\'s');
// A disk that fills: said, and the half-written file given up.
await standInDialog(true);
await tabTo('download');
await page.keyboard.press('Enter');
await waitText('#download-status', 'Scrittura del file non riuscita: il disco è pieno', 'a full disk');
expect(await page.evaluate(() => window.saved.aborted && !window.saved.closed), 'the file of a full disk given up');
// Where it has not (Firefox, Safari), the browser's download.
await page.evaluate(() => { window.showSaveFilePicker = undefined; });
const downloads = path.join(work, 'downloads');
const session = await page.createCDPSession();
await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
const downloaded = path.join(downloads, 'risultati.csv');
const download = async () => {
  fs.rmSync(downloaded, { force: true });
  await tabTo('download');
  await page.keyboard.press('Enter');
  for (let i = 0; i < 100 && !fs.existsSync(downloaded); ++i) await new Promise((r) => setTimeout(r, 100));
  return fs.existsSync(downloaded) ? fs.readFileSync(downloaded) : Buffer.from('no download');
};
expect((await download()).equals(expected), 'the downloaded CSV is the program\'s');
await waitText('#download-status', 'Risultati pronti: il browser li scarica come risultati.csv', 'the download said');

// "Copia come colonna": a line for each row of the sheet, header
// included, to paste beside it. (The clipboard is read back through the
// page's own call to it.)
await page.evaluate(() => {
  window.copied = [];
  navigator.clipboard.writeText = async (t) => { window.copied.push(t); };
});
await tabTo('copy-column');
await page.keyboard.press('Enter');
await waitText('#copy-column', 'Copiato', 'the column copied');
const column = await page.evaluate(() => window.copied[0]);
expect(column === 'Esito\ncorretto\nerrato: CIN errato: per questo conto è E\ncorretto\nerrato: campo vuoto\ncorretto\n',
  'the column to paste: ' + JSON.stringify(column));

// Another file chosen, or an option changed, and not yet checked: the
// table still shows the first file's verdicts, so neither the download nor
// the copy is offered (else they would give the second file's beside the
// first's), and the page says why; the option put back, they are again.
const other = write('altro.csv', '\ufeffFornitore;Indirizzo;IBAN\r\nBianchi;Via Po 2;IT60X0542811101000000123457\r\n');
const offered = () => page.evaluate(() => [!document.getElementById('download').disabled, !document.getElementById('copy-column').disabled]);
await (await page.$('#file')).uploadFile(other);
expect(JSON.stringify(await offered()) === '[false,false]', 'download and copy offered for a file not yet checked');
await waitText('#download-status', 'Il file o le opzioni sono cambiati', 'a file not yet checked');
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', '1 riga, 0 corrette, 1 errata', 'the second file checked');
expect(JSON.stringify(await offered()) === '[true,true]', 'download and copy offered for the file checked');
expect((await download()).equals(programCsv(listArgs, other)), 'the download is of the file shown');
await tabTo('column');
await page.keyboard.press('Backspace');
await page.keyboard.type('2');
expect(JSON.stringify(await offered()) === '[false,false]', 'download and copy offered after an option changed');
await waitText('#download-status', 'Il file o le opzioni sono cambiati', 'an option changed');
await page.keyboard.press('Backspace');
await page.keyboard.type('3');
expect(JSON.stringify(await offered()) === '[true,true]', 'download and copy offered with the option put back');

// A file changed on disk after it was chosen can no longer be read: said,
// whether it happens before the check or before the download.
for (const [when, button, status, wanted] of [
  ['before the check', 'start', '#list-status', 'Controllo interrotto: il file non si può più leggere'],
  ['before the download', 'download', '#download-status', 'Scaricamento non riuscito: il file non si può più leggere'],
]) {
  const changing = write(`cambia-${button}.csv`, fs.readFileSync(exportCsv));
  const anHourAgo = new Date(Date.now() - 3600000); // the change below seen whatever the clock's grain
  fs.utimesSync(changing, anHourAgo, anHourAgo);
  await (await page.$('#file')).uploadFile(changing);
  // The browser looks at a chosen file's size and time when it is first
  // asked, which a person's pause leaves long done: asked here before the
  // change, and the change made whole at once (no moment of an empty file).
  await page.$eval('#file', (e) => e.files[0].size);
  if (button === 'download') {
    await tabTo('start');
    await page.keyboard.press('Enter');
    await waitText('#list-status', '5 righe, 3 corrette, 2 errate', 'the file to change, checked');
  }
  fs.writeFileSync(changing + '.new', 'IT60X0542811101000000123456\n');
  fs.renameSync(changing + '.new', changing);
  await tabTo(button);
  await page.keyboard.press('Enter');
  await waitText(status, wanted, 'a file changed ' + when);
  await waitFor('the run over once the file is unreadable ' + when, () => document.getElementById('cancel').disabled);
}

// A file dropped on the page is taken as one chosen. (Headless Chromium
// does not drag files from disk: the drop comes as the page receives it.)
await page.$eval('#header', (e) => { e.checked = false; });
await clear('column');
await clear('shown');
await page.$eval('#drop', (zone) => {
  const data = new DataTransfer();
  data.items.add(new File(['IT60X0542811101000000123456\nDE89370400440532013000\nFI3679823415324729\n'], 'trascinato.txt'));
  for (const type of ['dragover', 'drop']) zone.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
});
await waitText('#list-status', 'File: trascinato.txt', 'the file dropped');
// The field says which file was dropped, as it says which was chosen.
expect((await page.$eval('#file', (e) => e.files.length && e.files[0].name)) === 'trascinato.txt', 'the file field holds the file dropped');
await waitText('#file-chosen', 'File scelto: trascinato.txt (70 byte)', 'the file dropped named by the field');
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', '3 righe, 3 corrette, 0 errate, 1 con avviso', 'the dropped file checked');
// A line accepted with a warning is correct, in the warning's colour, with the engine's words
// (all the rows shown, then only the wrong ones again).
await page.click('#only-errors');
await page.waitForFunction(() => document.querySelectorAll('#rows tr').length === 3);
const verdictCells = await page.$$eval('#rows tr', (trs) => trs.map((tr) => [tr.cells[1].className, tr.cells[3].textContent]));
expect(verdictCells.length === 3 && verdictCells[0][0] === 'ok' && verdictCells[2][0] === 'warn'
  && verdictCells[2][1].startsWith('le cifre di controllo nazionali non tornano: per questa banca possono non valere'),
  'a warned line shown as a warning: ' + JSON.stringify(verdictCells));
await page.click('#only-errors');
await page.$eval('#header', (e) => { e.checked = true; });

// Cells pasted from a sheet arrive tab-separated.
await page.focus('#paste');
await page.keyboard.sendCharacter('Nome\tIBAN\nRossi\tIT60X0542811101000000123456\nBianchi\tIT60X0542811101000000123457\n');
await clear('column');
await page.keyboard.type('IBAN');
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', '2 righe, 1 corretta, 1 errata', 'pasted cells');
await waitText('#list-messages', 'Campi separati da tabulazioni', 'the tab found');

// The page's own words: a column named that the header has not is said
// with the columns it has, and nothing is judged; the header skipped is
// said in the summary; no word of the program's command line anywhere.
await page.$eval('#only-errors', (e) => { e.checked = false; });
await (await page.$('#file')).uploadFile(exportCsv);
await clear('column');
await page.keyboard.type('Ragione sociale');
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', "Nessuna riga controllata: la colonna «Ragione sociale» non c'è: le colonne sono «Fornitore», «Indirizzo», «IBAN» e «Note».",
  'a column named that is not there');
// The column to show by its name, as the header writes it or not.
await clear('column');
await page.keyboard.type('IBAN');
await tabTo('shown');
await page.keyboard.type('fornitore');
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', "5 righe, 3 corrette, 2 errate, 0 con avviso; la prima riga è saltata perché è un'intestazione", 'the column to show by its name');
await waitFor('the column shown by its name drawn', () => document.querySelectorAll('#rows tr:not([aria-hidden])').length === 5);
const byName = await page.$$eval('#rows tr', (trs) => trs.map((tr) => tr.cells[4] && tr.cells[4].textContent));
expect(JSON.stringify(byName) === '["Rossi; Figli S.p.A.","Caffè Università","Müller \\"Kaffee\\" GmbH","Ditta Vuota","Société Générale"]'
  && (await text('#results thead')).endsWith('fornitore'), 'the column shown by its name: ' + JSON.stringify(byName));
await standInDialog();
await tabTo('download');
await page.keyboard.press('Enter');
await waitText('#download-status', 'Risultati salvati in risultati.csv', 'the results with a column shown by its name saved');
expect((await savedText()) === programCsv(['iban', '--colonna', 'IBAN', '--mostra', 'fornitore'], exportCsv).toString(),
  'the download of a column shown by its name is the program\'s');
// A number that is no column's, in the words of its field.
await clear('shown');
await page.keyboard.type('0');
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', 'Colonna da mostrare: scrivi il numero della colonna (1 è la prima)', 'a column to show that is none');
await clear('shown');

// In a list of IBANs, an option adds the likely intended ones beside each
// wrong one.
await page.focus('#paste');
await page.keyboard.sendCharacter('IT60X0542811101000000124356\nIT60X0542811101000000123456\n');
await page.$eval('#header', (e) => { e.checked = false; });
await clear('column');
await tabTo('suggest');
await page.keyboard.press('Space');
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', '2 righe, 1 corretta, 1 errata', 'a list with suggestions');
await waitFor('the suggestions drawn', () => document.querySelectorAll('#rows tr:not([aria-hidden])').length === 2);
const suggested = await page.$$eval('#rows tr', (trs) => trs.map((tr) => tr.cells[4].textContent));
expect((await text('#results thead')).endsWith('Forse intendevi') && suggested[0].includes('IT60X0542811101000000123456')
  && suggested[1] === '', 'the suggestions column: ' + JSON.stringify(suggested));
await tabTo('suggest');
await page.keyboard.press('Space');

// A list of ABI, CAB and account checked and completed with CIN and IBAN,
// as "Calcola CIN e IBAN" does for one.
await clear('paste');
await page.keyboard.sendCharacter('ABI;CAB;Conto\n05428;11101;000000123456\n5428;11101;123456\nABCDE;11101;123456\n');
await page.$eval('#header', (e) => { e.checked = true; });
await clear('column');
await page.keyboard.type('1');
await tabTo('command');
await page.keyboard.type('ABI');
expect((await page.$eval('#command', (e) => e.value)) === 'cin', 'the list of coordinates chosen by keys');
expect(!(await shown('#suggest')), 'suggestions offered for IBANs only');
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', '3 righe, 2 corrette, 1 errata', 'a list of coordinates');
await waitFor('the coordinates drawn', () => document.querySelectorAll('#rows tr:not([aria-hidden])').length === 3);
const completed = await page.$$eval('#rows tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
expect(JSON.stringify(completed[0].slice(4)) === '["X","IT60X0542811101000000123456"]'
  && JSON.stringify(completed[1].slice(4)) === '["X","IT60X0542811101000000123456"]' && completed[2][1] === 'errato'
  && completed[2][4] === '' && (await text('#results thead')).endsWith('CINIBAN'), 'the coordinates completed: ' + JSON.stringify(completed));
await tabTo('command');
await page.keyboard.type('IBAN');
expect((await page.$eval('#command', (e) => e.value)) === 'iban', 'back to a list of IBANs');

// At 1280 pixels every column shows, a long reason and all (whole in its title).
await clear('paste');
await page.keyboard.sendCharacter('Nome;IBAN\nRossi;FI3679823415324729\nBianchi;IT60X0542811101000000123457\n');
await clear('column');
await page.keyboard.type('2');
await tabTo('shown');
await page.keyboard.type('1');
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', '2 righe, 1 corretta, 1 errata, 1 con avviso', 'a list with a long reason');
await waitFor('the long reason drawn', () => document.querySelectorAll('#rows tr:not([aria-hidden])').length === 2);
const edges = await page.$eval('#table-box', (box) => {
  const cells = [...box.querySelectorAll('#rows tr')].map((tr) => tr.cells[tr.cells.length - 1]);
  return { box: box.getBoundingClientRect().right, last: Math.max(...cells.map((c) => c.getBoundingClientRect().right)),
    title: box.querySelector('#rows tr').cells[3].title };
});
expect(edges.last <= edges.box + 0.5 && edges.title.startsWith('le cifre di controllo nazionali non tornano'),
  'at 1280 pixels the last column shows: ' + JSON.stringify(edges));
await clear('shown');
await clear('column');

// Lists that behave. A short list drawn while the table's box was still
// small (two rows above): every row judged is on screen.
const ibanLines = (n) => Array.from({ length: n }, (_, i) => (i % 3 === 2 ? 'IT60 X054 2811 1010 0000 0123 457' : 'IT60 X054 2811 1010 0000 0123 456')).join('\n') + '\n';
const drawnRows = () => page.$$eval('#rows tr:not([aria-hidden])', (trs) => trs.map((tr) => tr.cells[0].textContent));
await page.$eval('#header', (e) => { e.checked = false; });
await page.$eval('#only-errors', (e) => { e.checked = false; });
await clear('column');
const fifteen = write('quindici.txt', ibanLines(15));
await (await page.$('#file')).uploadFile(fifteen);
await waitText('#file-chosen', 'File scelto: quindici.txt (510 byte)', 'the file chosen named by the field');
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', '15 righe, 10 corrette, 5 errate', 'a list of 15 rows');
await waitFor('the 15 rows drawn', () => document.querySelectorAll('#rows tr:not([aria-hidden])').length >= 12);
await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
const fifteenShown = await drawnRows();
expect(fifteenShown.length === 15 && fifteenShown[14] === '15', 'a list of 15 rows shows ' + JSON.stringify(fifteenShown));
// At 360 pixels each row's verdict shows without scrolling sideways.
await page.setViewport({ width: 360, height: 740 });
const offBox = await page.$eval('#table-box', (box) => {
  const edge = box.getBoundingClientRect().right;
  return [...box.querySelectorAll('#rows tr:not([aria-hidden])')].filter((tr) => tr.cells[1].getBoundingClientRect().right > edge + 0.5).length;
});
expect(offBox === 0, `at 360 pixels ${offBox} rows have their verdict off the box`);
await page.setViewport({ width: 1280, height: 800 });

// A list of 200 on paper: every row, with the file's name, the date and
// the summary (the print style as the browser's print applies it).
const twoHundred = write('fornitori-200.txt', ibanLines(200));
await (await page.$('#file')).uploadFile(twoHundred);
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', '200 righe, 134 corrette, 66 errate', 'a list of 200 rows');
await page.emulateMediaType('print');
await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
await waitFor('the 200 rows on paper', () => document.querySelectorAll('#rows tr:not([aria-hidden])').length === 200);
const printed = await drawnRows();
expect(printed.length === 200 && printed[199] === '200' && (await page.$$('#rows tr[aria-hidden]')).length === 0,
  `a list of 200 rows prints ${printed.length} rows`);
const today = new Date();
const dated = `${String(today.getDate()).padStart(2, '0')}/${String(today.getMonth() + 1).padStart(2, '0')}/${today.getFullYear()}`;
const head = await text('#print-head');
expect(head.includes('fornitori-200.txt') && head.includes(dated) && head.includes('200 righe, 134 corrette, 66 errate')
  && (await page.$eval('#print-head', (e) => getComputedStyle(e).display)) !== 'none', 'the printed heading: ' + head);
await page.emulateMediaType('screen');
await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
expect((await drawnRows()).length < 80, 'on screen again only the rows in view are drawn');

// A new run starts at its top, and the results come into view.
await page.$eval('#table-box', (box) => { box.scrollTop = box.scrollHeight; });
await waitFor('the list scrolled to its end', () => [...document.querySelectorAll('#rows tr:not([aria-hidden])')].some((tr) => tr.cells[0].textContent === '200'));
await page.evaluate(() => window.scrollTo(0, 0));
await tabTo('start');
await page.keyboard.press('Enter');
await waitText('#list-status', '200 righe, 134 corrette, 66 errate', 'the list of 200 rows again');
await waitFor('the list of 200 rows drawn again', () => document.querySelector('#rows tr:not([aria-hidden])'));
const again = await page.evaluate(() => {
  const box = document.getElementById('table-box');
  const first = document.querySelector('#rows tr:not([aria-hidden])');
  return { scrollTop: box.scrollTop, first: first && first.cells[0].textContent, boxTop: box.getBoundingClientRect().top,
    statusTop: document.getElementById('list-status').getBoundingClientRect().top, height: window.innerHeight };
});
expect(again.scrollTop === 0 && again.first === '1', 'a new run starts at its top: ' + JSON.stringify(again));
expect(again.statusTop >= 0 && again.boxTop < again.height - 100, 'the results in view: ' + JSON.stringify(again));

// Bad input: an empty file, a binary file, a line of 200 KB.
await page.$eval('#header', (e) => { e.checked = false; });
await clear('column');
await clear('shown');
for (const [file, wanted] of [
  [write('vuoto.txt', ''), "L'elenco è vuoto"],
  [write('binario.bin', Buffer.from(Array.from({ length: 5000 }, (_, i) => (i * 37) % 256))), 'righe'],
  [write('lunga.txt', 'I'.repeat(200000) + '\nIT60X0542811101000000123456\n'), '2 righe, 1 corretta, 1 errata'],
]) {
  await (await page.$('#file')).uploadFile(file);
  await page.click('#start');
  await waitText('#list-status', wanted, 'bad input ' + path.basename(file));
  // Said once the run is over too (no summary of "0 righe" over it).
  await waitFor('the bad input checked ' + path.basename(file), () => document.getElementById('cancel').disabled);
  expect((await text('#list-status')).includes(wanted), `after the run of ${path.basename(file)} the status says "${await text('#list-status')}"`);
}
// The rows come from the store after the status: waited for, not read at once.
await waitFor('the long line\'s reason', () => document.getElementById('rows').textContent.includes('riga troppo lunga (oltre 64 KiB)'));
// A line of 100 MB is refused as too long, and the lines around it judged.
const hundred = path.join(work, 'cento.txt');
fs.writeFileSync(hundred, 'IT60X0542811101000000123456\n');
fs.appendFileSync(hundred, Buffer.alloc(100 << 20, 'I'));
fs.appendFileSync(hundred, '\nIT60X0542811101000000123457\n');
await (await page.$('#file')).uploadFile(hundred);
await page.click('#start');
await waitText('#list-status', '3 righe, 1 corretta, 2 errate', 'a line of 100 MB');
await waitFor('the line of 100 MB drawn', () => document.querySelectorAll('#rows tr:not([aria-hidden])').length === 3);
const around = await page.$$eval('#rows tr', (trs) => trs.map((tr) => [tr.cells[0].textContent, tr.cells[3].textContent]));
expect(JSON.stringify(around) === '[["1","Italia, area SEPA"],["2","riga troppo lunga (oltre 64 KiB)"],["3","cifre di controllo errate"]]',
  'the lines around one of 100 MB: ' + JSON.stringify(around));
fs.rmSync(hundred);
// A file's name is shown as text, never as markup; two files chosen one
// after the other at once: the second is checked.
const marked = write('<img src=x onerror=alert(1)>.txt', 'IT60X0542811101000000123456\n');
await (await page.$('#file')).uploadFile(fifteen);
await (await page.$('#file')).uploadFile(marked);
await waitText('#file-chosen', 'File scelto: <img src=x onerror=alert(1)>.txt (28 byte)', 'a file name with markup');
await page.click('#start');
await waitText('#list-status', '1 riga, 1 corretta, 0 errate', 'the second of two files chosen at once');
expect((await page.$$('#pane-list img')).length === 0, 'a file name with markup is not markup');

// A file of 2 GB (sparse: no disk taken) is read in slices, never whole:
// the page answers and shows its progress, and the cancel ends it.
const huge = path.join(work, 'enorme.bin');
fs.closeSync(fs.openSync(huge, 'w'));
fs.truncateSync(huge, 2 * 1024 * 1024 * 1024);
await (await page.$('#file')).uploadFile(huge);
await page.click('#start');
await waitFor('the progress of a file of 2 GB', () => document.getElementById('progress').value > 0.01, 120000);
// A frame drawn while the run still goes: the page was not held until its end.
await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
expect(!(await page.$eval('#cancel', (e) => e.disabled)), 'the page answers while a file of 2 GB is read');
await page.click('#cancel');
await waitText('#list-status', 'Annullato', 'the cancel of a file of 2 GB');

// A large list: worked in the background, drawn only where it shows,
// cancelled with what it found kept.
const big = path.join(work, 'grande.txt');
fs.writeFileSync(big, 'IT60X0542811101000000123456\nIT60X0542811101000000123457\n'.repeat(1500000));
await (await page.$('#file')).uploadFile(big);
await page.click('#start');
await waitFor('the progress of a large list', () => document.getElementById('progress').value > 0.05, 60000);
await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
expect(!(await page.$eval('#cancel', (e) => e.disabled)), 'the page answers while a large list is checked');
expect((await page.$$('#rows tr')).length < 80, 'only the rows on screen are drawn');
await page.click('#cancel');
await waitText('#list-status', 'Annullato: restano le', 'the cancel');
// Counts as Italian writes them.
expect(/restano le \d{1,3}(\.\d{3})+ righe/.test(await text('#list-status')), 'the count kept: ' + await text('#list-status'));
const kept = await page.$$eval('#rows tr td', (tds) => tds.length);
expect(kept > 0, 'the rows found before the cancel stay');

// "Controlla l'elenco" pressed again during a run, another file chosen:
// the run starts again on the file and options of now, and says so; the
// first run's rows are gone from the table.
await (await page.$('#file')).uploadFile(big);
await page.click('#start');
await waitFor('the progress of a run to start again', () => document.getElementById('progress').value > 0.02, 60000);
await (await page.$('#file')).uploadFile(other);
const restartSaid = page.waitForFunction(() => document.getElementById('list-status').textContent
  .includes('Controllo ricominciato da capo con il file e le opzioni di adesso'), { polling: 'mutation', timeout: 20000 });
await tabTo('start');
await page.keyboard.press('Enter');
expect(await restartSaid.then(() => true, () => false), 'the restart said');
// With no column given, the engine chose it from the header: said in the
// page's words, its field named.
await waitText('#list-status', '1 riga, 0 corrette, 1 errata', 'the run started again on the second file');
await waitText('#list-messages', 'Controllata la colonna «IBAN» (la 3ª), scelta dal nome nell\'intestazione. Per un\'altra, scrivila in «Colonna».',
  'the column chosen by the engine said');
await waitFor('only the second file\'s rows shown', () => document.querySelectorAll('#rows tr').length === 1
  && document.getElementById('rows').textContent.includes('IT60X0542811101000000123457'));

// The download of a large list is written a piece at a time as the
// engine makes it: neither the worker nor the page holds it whole (the
// figures of a list of 2 GB: web/tests/download_memory.mjs).
await (await page.$('#file')).uploadFile(big);
await page.click('#start');
await waitText('#list-status', '3.000.000 righe', 'the large list checked');
// The rows are asked of the store as the table scrolls: to its middle and
// to its end (past what a browser draws as one element).
await waitText('#list-status', 'la tabella mostra le prime 2.000.000 righe', 'the rows kept said');
// The rows in view once the box is scrolled to where (0 its top, 1 its
// end), as soon as they are the ones wanted says.
const scrolledTo = async (where, wanted) => {
  await page.$eval('#table-box', (box, w) => { box.scrollTop = w * (box.scrollHeight - box.clientHeight); }, where);
  const inView = () => {
    const box = document.getElementById('table-box');
    const edge = box.getBoundingClientRect();
    return [...box.querySelectorAll('#rows tr:not([aria-hidden])')].filter((tr) => {
      const r = tr.getBoundingClientRect();
      return r.top >= edge.top && r.bottom <= edge.bottom;
    }).map((tr) => Number(tr.cells[0].textContent.replace(/\./g, '')));
  };
  await page.waitForFunction(`(${wanted})((${inView})())`, { timeout: 20000 }).catch(() => {});
  return page.evaluate(inView);
};
const middle = await scrolledTo(0.5, (rows) => rows.length > 5 && Math.abs(rows[0] - 1000000) < 1000);
expect(middle.length > 5 && Math.abs(middle[0] - 1000000) < 1000, 'the middle of a large list: ' + JSON.stringify(middle.slice(0, 3)));
const end = await scrolledTo(1, (rows) => rows.length > 5 && rows[rows.length - 1] === 2000000);
expect(end.length > 5 && end[end.length - 1] === 2000000, 'the end of a large list: ' + JSON.stringify(end.slice(-3)));
await standInDialog();
await page.evaluate(() => { window.saved.keep = false; });
// The workers with the engine (the download's, and a spare one waiting for
// the next run); not the store of the rows shown.
const workerHeld = async () => {
  let most = 0;
  for (const w of page.workers()) {
    try {
      if (!(await w.evaluate(() => typeof RarEradaEngine !== 'undefined'))) continue;
      const u = await w.client.send('Runtime.getHeapUsage');
      most = Math.max(most, u.usedSize + (u.backingStorageSize || 0));
    } catch {
      // a worker just ended
    }
  }
  return most;
};
const pageHeap = () => page.evaluate(() => performance.memory.usedJSHeapSize);
const before = await pageHeap();
await page.click('#download');
let inWorker = 0;
let inPage = 0;
for (let i = 0; i < 2400 && !(await text('#download-status')).includes('Risultati salvati'); ++i) {
  inWorker = Math.max(inWorker, await workerHeld());
  inPage = Math.max(inPage, (await pageHeap()) - before);
  await new Promise((r) => setTimeout(r, 50));
}
const written = await page.evaluate(() => window.saved);
expect(written.closed && written.writes > 20 && written.largest <= 4 << 20,
  `the large download in pieces of at most 4 MiB: ${JSON.stringify(written)}`);
const mib = (n) => `${(n / 1048576).toFixed(1)} MiB`;
console.log(`the download of ${mib(fs.statSync(big).size)}: ${written.writes} pieces, at most ${mib(inWorker)} in its worker, ${mib(inPage)} more in the page`);
expect(inWorker < 64 << 20 && inPage < 32 << 20, `the large download held ${mib(inWorker)} in its worker, ${mib(inPage)} more in the page`);

// Nothing of the program's command line reached the page.
const listWords = await page.$eval('#pane-list', (e) => e.innerText);
expect(!/rarerada-check|--[a-z]/.test(listWords), 'the program\'s words on the page: '
  + (listWords.match(/.{0,60}(rarerada-check|--[a-z]).{0,60}/) || [''])[0]);

// Accessibility on every pane, light and dark; layouts at two widths.
for (const scheme of ['light', 'dark']) {
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
  for (const tab of ['tab-iban', 'tab-cin', 'tab-bban', 'tab-list']) {
    await page.click('#' + tab);
    if (!(await page.evaluate(() => typeof axe !== 'undefined'))) await page.addScriptTag({ content: axeSource });
    const result = await page.evaluate(() => axe.run(document).then((r) => r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)));
    expect(result.length === 0, `axe on ${tab} (${scheme}): ${result.join(', ')}`);
    for (const [width, height] of [[360, 740], [1280, 800]]) {
      await page.setViewport({ width, height });
      const over = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
      expect(over <= 0, `${tab} at ${width} pixels overflows sideways by ${over}`);
      await page.screenshot({ path: path.join(outDir, `${tab}-${width}-${scheme}.png`), fullPage: true });
    }
  }
}
await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
expect((await page.$eval('html', (e) => getComputedStyle(e).backgroundColor)) === 'rgb(22, 22, 22)', 'dark mode');
await page.click('#tab-iban');
await page.emulateMediaType('print');
expect((await page.$eval('nav', (e) => getComputedStyle(e).display)) === 'none', 'print leaves the tabs out');
expect((await page.$eval('#iban-verdict', (e) => getComputedStyle(e).display)) !== 'none', 'print keeps the result');
await page.emulateMediaType('screen');

// Nothing but the page itself (and its own blobs) was asked for; with the
// network off it works all the same.
const foreign = requests.filter((u) => !u.startsWith('file://') && !u.startsWith('blob:') && !u.startsWith('data:'));
expect(foreign.length === 0, 'requests that leave the page: ' + foreign.join(' '));
expect((await page.evaluate(() => document.cookie)) === '' && (await page.evaluate(() => localStorage.length)) === 0, 'nothing stored');
await browser.close();

// With the network off: every name unresolvable and every connection to a
// proxy that is not there.
const offline = await launchChromium(path.join(work, 'offline'),
  ['--disable-background-networking', '--proxy-server=127.0.0.1:9', '--host-resolver-rules=MAP * ~NOTFOUND']);
const cut = await offline.newPage();
await cut.goto(url);
await cut.type('#iban', 'DE89 3704 0044 0532 0130 00');
try {
  await cut.waitForFunction(() => document.querySelector('#iban-verdict').textContent.includes('corretto: Germania'), { timeout: 20000 });
} catch {
  expect(false, 'the page without a network');
}
// A browser without Uint8Array.fromBase64 (older than this one): the
// engine's bytes read by the page's own loop, the same verdict.
const older = await offline.newPage();
older.on('pageerror', (e) => expect(false, 'a script error without fromBase64: ' + e.message));
await older.evaluateOnNewDocument(() => { delete Uint8Array.fromBase64; });
await older.goto(url);
await older.type('#iban', 'DE89 3704 0044 0532 0130 00');
try {
  await older.waitForFunction(() => document.querySelector('#iban-verdict').textContent.includes('corretto: Germania'), { timeout: 20000 });
} catch {
  expect(false, 'the page in a browser without Uint8Array.fromBase64');
}
await older.close();
await offline.close();
fs.rmSync(work, { recursive: true, force: true });
if (failures()) {
  console.error(`${failures()} failures`);
  process.exit(1);
}
console.log('page test passed; screenshots in ' + outDir);
