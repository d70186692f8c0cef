// What the page's tests share: their failures counted and said, Debian's
// chromium launched headless, and a person's ways with a page.
import puppeteer from 'puppeteer-core';
import { execFileSync } from 'node:child_process';

// expect(holds, what) says a failure when holds is false; failures() counts
// them so far.
export function checks() {
  let count = 0;
  return {
    expect: (holds, what) => {
      if (!holds) {
        ++count;
        console.error('FAIL: ' + what);
      }
    },
    failures: () => count,
  };
}

// Debian's chromium, found on PATH, headless with a profile of its own and
// args beside the usual; as root (a container) only with its sandbox off,
// which users' runs never need.
export function launchChromium(profile, args = []) {
  const chromium = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--disable-gpu', '--no-first-run', ...args, ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  });
}

// A person's ways with page, each failure told to expect: an element's
// text; waiting for a text in an element or for a state of the page (one
// never reached is a failure, not a hang); Tab until an element has the
// focus; a field emptied as a person empties it.
export function person(page, expect) {
  const text = (selector) => page.$eval(selector, (e) => e.textContent);
  const waitText = async (selector, wanted, what) => {
    try {
      await page.waitForFunction((s, w) => document.querySelector(s).textContent.includes(w), { timeout: 20000 }, selector, wanted);
    } catch {
      expect(false, `${what}: "${wanted}" not in ${selector}, which says "${await text(selector)}"`);
    }
  };
  const waitFor = async (what, fn, timeout = 20000) => {
    try {
      await page.waitForFunction(fn, { timeout });
    } catch {
      expect(false, what);
    }
  };
  const tabTo = async (id) => {
    for (let i = 0; i < 80; ++i) {
      if (await page.evaluate((x) => document.activeElement && document.activeElement.id === x, id)) return;
      await page.keyboard.press('Tab');
    }
    expect(false, `Tab never reaches #${id}`);
  };
  const clear = async (id) => {
    await page.focus('#' + id);
    await page.$eval('#' + id, (e) => e.select());
    await page.keyboard.press('Backspace');
  };
  return { text, waitText, waitFor, tabTo, clear };
}
