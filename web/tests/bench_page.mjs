// Figures of the page's lists, not a verdict: in Debian's headless Chromium,
// the time from a file chosen to its summary shown for generated lists of
// 1,000,000 and 10,000,000 lines (bench/gen_ibans), beside rarerada-check's
// own on the same files (tab-separated, the fastest of three runs, output to
// /dev/null); the main thread's JavaScript heap after the run of 10,000,000;
// the renderer's memory (proportional set size of the page's renderer
// process, sampled every 100 ms) while the results of that run are saved
// through "Salva con nome" (a stand-in for the dialog that lets each piece
// go, as the browser's file does once written); the time from the page's
// load to its first verdict; the page's size. Also the engine alone under
// Node on the list of 1,000,000 lines.
// usage: node bench_page.mjs PAGE ENGINE_JS RARERADA_CHECK GEN_IBANS   (in web/, after npm ci)
import puppeteer from 'puppeteer-core';
import { execFileSync, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [pagePath, enginePath, check, generator] = process.argv.slice(2).map((p) => path.resolve(p));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'rarerada-bench-'));
const lists = {};
for (const n of [1000000, 10000000]) {
  lists[n] = path.join(work, `list-${n}.txt`);
  fs.writeFileSync(lists[n], execFileSync(generator, [String(n)], { maxBuffer: 1 << 30 }));
}
const seconds = (ms) => `${(ms / 1000).toFixed(3)} s`;
const mb = (n) => `${(n / 1e6).toFixed(1)} MB`;

// rarerada-check on the same file: the fastest of three.
const cli = (file) => {
  let best = Infinity;
  for (let i = 0; i < 3; ++i) {
    const start = process.hrtime.bigint();
    spawnSync('sh', ['-c', `"$0" iban "$1" >/dev/null 2>&1`, check, file]);
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
  }
  return best;
};

// The engine alone, under Node: the run of the page's table on the list.
const require = createRequire(import.meta.url);
const engine = await require(enginePath)({ print: () => {}, printErr: () => {} });
const engineRun = (file) => {
  const data = fs.readFileSync(file);
  let offset = 0;
  engine.readInput = (to, want) => {
    const n = Math.min(want, data.length - offset);
    engine.HEAPU8.set(data.subarray(offset, offset + n), to);
    offset += n;
    return n;
  };
  engine.writeOutput = () => {};
  engine.notice = () => {};
  engine.takeRows = () => {};
  const start = performance.now();
  engine.ccall('rr_list', 'string', ['string', 'string'], ['comando iban\nformato righe', 'bench']);
  return performance.now() - start;
};
engineRun(lists[1000000]); // the engine's code compiled well first
const inNode = Math.min(engineRun(lists[1000000]), engineRun(lists[1000000]));

const chromium = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: path.join(work, 'profile'),
  args: ['--disable-gpu', '--no-first-run', '--enable-precise-memory-info', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
});
// The page's renderer: the browser's process of type renderer.
const renderers = () => fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d)).filter((p) => {
  try {
    const cmd = fs.readFileSync(`/proc/${p}/cmdline`, 'utf8');
    return cmd.includes('--type=renderer') && cmd.includes(path.join(work, 'profile'));
  } catch {
    return false;
  }
});
const rendererPss = () => renderers().reduce((sum, p) => {
  try {
    return sum + Number(/Pss:\s+(\d+)/.exec(fs.readFileSync(`/proc/${p}/smaps_rollup`, 'utf8'))[1]) * 1024;
  } catch {
    return sum;
  }
}, 0);

const page = await browser.newPage();
const url = 'file://' + pagePath;
// Load to the first verdict: an IBAN in the field as soon as the page has
// its elements, the time of the first verdict from the start of the load.
const firstVerdict = [];
for (let i = 0; i < 5; ++i) {
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  firstVerdict.push(await page.evaluate(() => new Promise((resolve) => {
    const field = document.getElementById('iban');
    const attempt = () => {
      field.value = 'IT60X0542811101000000123456';
      field.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste' }));
      if (document.getElementById('iban-verdict').textContent.includes('corretto')) resolve(performance.now());
      else setTimeout(attempt, 1);
    };
    attempt();
  })));
}

// A file chosen, and "Controlla l'elenco" pressed with Enter, as a person
// who has opened the pane a moment before: from just before the file is
// handed to the page to the summary shown, both by the page's clock.
await page.goto(url);
if (process.env.BENCH_STAGES) console.log(`page loaded: renderer ${mb(rendererPss())}`);
await page.click('#tab-list');
await new Promise((r) => setTimeout(r, 1500)); // the person finds the file
if (process.env.BENCH_STAGES) console.log(`list pane open: renderer ${mb(rendererPss())}`);
const listRun = async (file) => {
  await page.evaluate(() => {
    window.bench = { chosen: performance.now() };
    new MutationObserver((_, observer) => {
      if (/^\d[\d.]* righe,/.test(document.getElementById('list-status').textContent)) {
        window.bench.shown = performance.now();
        observer.disconnect();
      }
    }).observe(document.getElementById('list-status'), { childList: true, characterData: true, subtree: true });
  });
  await (await page.$('#file')).uploadFile(file);
  await page.focus('#start');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.bench.shown, { timeout: 600000, polling: 50 });
  const { chosen, shown } = await page.evaluate(() => window.bench);
  if (process.env.BENCH_STAGES) console.log(`after a run of ${path.basename(file)}: renderer ${mb(rendererPss())}`);
  await page.waitForFunction(() => document.getElementById('cancel').disabled);
  return shown - chosen;
};
const rows = [];
for (const n of [1000000, 10000000]) {
  const times = [];
  for (let i = 0; i < 3; ++i) {
    times.push(await listRun(lists[n]));
    await new Promise((r) => setTimeout(r, 1000)); // the next spare worker made ready
  }
  const status = await page.$eval('#list-status', (e) => e.textContent);
  rows.push([n, Math.min(...times), cli(lists[n]), status]);
}
// The main thread's heap once the run of 10,000,000 is shown, collected.
const session = await page.createCDPSession();
await session.send('HeapProfiler.collectGarbage');
const heap = (await session.send('Runtime.getHeapUsage')).usedSize;

// The results of that run saved, each piece let go as it is written.
await page.evaluate(() => {
  window.saved = { bytes: 0, closed: false };
  window.showSaveFilePicker = async ({ suggestedName }) => ({
    name: suggestedName,
    createWritable: async () => ({
      write: async (bytes) => { window.saved.bytes += bytes.byteLength; },
      close: async () => { window.saved.closed = true; },
      abort: async () => {},
    }),
  });
});
const before = rendererPss();
let most = before;
await page.click('#download');
const saveStart = performance.now();
const parts = {};
while (!(await page.evaluate(() => window.saved.closed))) {
  most = Math.max(most, rendererPss());
  if (process.env.BENCH_STAGES) {
    const heaps = [['page', page]].concat(page.workers().map((w, i) => [`worker ${i}`, w]));
    for (const [name, target] of heaps) {
      try {
        const u = await target.client.send('Runtime.getHeapUsage');
        parts[name] = Math.max(parts[name] ?? 0, u.usedSize + (u.backingStorageSize || 0));
      } catch {
        // ended meanwhile
      }
    }
  }
  await new Promise((r) => setTimeout(r, 100));
}
const saveTime = performance.now() - saveStart;
if (process.env.BENCH_STAGES) console.log('heaps while saving:', Object.entries(parts).map(([k, v]) => `${k} ${mb(v)}`).join(', '));
const saved = await page.evaluate(() => window.saved.bytes);
await browser.close();
fs.rmSync(work, { recursive: true, force: true });

const size = fs.statSync(pagePath).size;
console.log(`page: ${size} bytes (${(size / 1024).toFixed(0)} KiB)`);
console.log(`load to first verdict: ${firstVerdict.map((t) => `${t.toFixed(0)} ms`).join(', ')}`);
console.log(`engine under Node, 1,000,000 lines: ${seconds(inNode)}`);
for (const [n, page, program, status] of rows) {
  console.log(`${n} lines: file chosen to summary shown ${seconds(page)} (fastest of 3), rarerada-check ${seconds(program)}, `
    + `${(page / program).toFixed(1)}x; ${status}`);
}
console.log(`main thread's heap after the run of 10,000,000 lines: ${mb(heap)}`);
console.log(`saving its results (${mb(saved)} of CSV, ${seconds(saveTime)}): renderer ${mb(before)} before, ${mb(most)} at most`);
