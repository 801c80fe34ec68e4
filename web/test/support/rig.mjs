// What the browser tests start: the simulated modems, serve.mjs and headless chromium. Each
// starter registers its own stop with `t.after()` (a test context, or scope() for a suite) so
// nothing outlives a failed test.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const WEB_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const REPO_DIR = path.resolve(WEB_DIR, '..');
export const STANDIN_SOURCE = fs.readFileSync(path.join(WEB_DIR, 'test', 'standin.js'), 'utf8');
const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';

export function simPath() {
  const sim = path.resolve(REPO_DIR, process.env.VANTORELL_SIM ?? 'build/debug/sim/vantorell-sim');
  if (!fs.existsSync(sim)) {
    throw new Error(`${sim} is missing: build it with scripts/build.sh debug, or set VANTORELL_SIM`);
  }
  return sim;
}

export function tempDir(t, prefix = 'vantorell-web-') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// Resolves when `pattern` shows up in the child's output; rejects if it ends or is too slow.
function waitForOutput(child, pattern, what, timeoutMs = 10000) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => done(new Error(`${what} did not start in ${timeoutMs} ms:\n${text}`)), timeoutMs);
    const onData = (chunk) => {
      text += chunk;
      const m = pattern.exec(text);
      if (m) done(null, { match: m, text });
    };
    const onExit = (code) => done(new Error(`${what} ended (${code}) before it was ready:\n${text}`));
    function done(err, value) {
      clearTimeout(timer);
      child.stdout.off('data', onData);
      child.stderr.off('data', onData);
      child.off('exit', onExit);
      err ? reject(err) : resolve(value);
    }
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', onExit);
  });
}

function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const force = setTimeout(() => child.kill('SIGKILL'), 3000);
    child.once('exit', () => {
      clearTimeout(force);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

// Simulated modems in a ports folder of their own. Returns {ports:['COM11',...], portsDir, stop}.
export async function startSim(t, { modems = 1, args = [], portsDir } = {}) {
  portsDir ??= path.join(tempDir(t, 'vantorell-ports-'), 'ports');
  const child = spawn(simPath(), ['--modems', String(modems), '--ports-dir', portsDir, ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const stop = () => stopChild(child);
  t.after(stop);
  const { text } = await waitForOutput(child, /Running until/, 'vantorell-sim');
  const ports = [...text.matchAll(/^\s+(COM\d+)\s/gm)].map((m) => m[1]);
  return { ports, portsDir, stop, child };
}

// serve.mjs on a free port. Returns {url, origin, stop}.
export async function startServer(t, { root = WEB_DIR, sim = true, portsDir, testDevices = false } = {}) {
  const args = [path.join(WEB_DIR, 'tools', 'serve.mjs'), '--root', root, '--port', '0'];
  if (sim) args.push('--sim');
  if (portsDir) args.push('--ports-dir', portsDir);
  if (testDevices) args.push('--test-devices');
  const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const stop = () => stopChild(child);
  t.after(stop);
  const { match } = await waitForOutput(child, /at (http:\/\/127\.0\.0\.1:\d+\/)/, 'serve.mjs');
  const url = match[1];
  return { url, origin: url.replace(/\/$/, ''), stop, child };
}

// Headless chromium from Debian's package; closed with the test.
export async function launchBrowser(t) {
  const profile = tempDir(t, 'vantorell-chromium-');
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profile,
    args: [
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
      '--disable-gpu',
      '--no-first-run',
      '--disable-dev-shm-usage',
    ],
  });
  t.after(() => browser.close().catch(() => {}));
  return browser;
}

// A page with the navigator.serial stand-in in place before any script of the page runs.
export async function newPage(browser, url, { standin = true } = {}) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  if (standin) await page.evaluateOnNewDocument(STANDIN_SOURCE);
  if (url) await page.goto(url, { waitUntil: 'load' });
  page.problems = problems;
  return page;
}

// Everything at once: sim (unless modems is 0), server, browser and a page on `path`.
export async function startRig(t, { modems = 1, simArgs = [], testDevices = false, root, pagePath = 'test/fixtures/blank.html', standin = true } = {}) {
  const sim = modems > 0 ? await startSim(t, { modems, args: simArgs }) : null;
  const portsDir = sim?.portsDir ?? path.join(tempDir(t), 'ports');
  const server = await startServer(t, { root, portsDir, testDevices });
  const browser = await launchBrowser(t);
  const page = await newPage(browser, server.url + pagePath, { standin });
  return { sim, server, browser, page };
}

// For suites: collects stops like a test's after() and runs them, latest first, on close().
export function scope() {
  const stops = [];
  return {
    after(fn) {
      stops.push(fn);
    },
    async close() {
      for (const fn of stops.splice(0).reverse()) await fn();
    },
  };
}

// Runs an expression with no user gesture, as a page script would outside a click
// (page.evaluate counts as one).
export async function evaluateWithoutGesture(page, expression) {
  const cdp = await page.createCDPSession();
  try {
    const { result, exceptionDetails } = await cdp.send('Runtime.evaluate', {
      expression,
      awaitPromise: true,
      returnByValue: true,
      userGesture: false,
    });
    if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
    return result.value;
  } finally {
    await cdp.detach();
  }
}

// Polls a page function until it returns a truthy value (the page's own time, not a sleep
// that stands for an expected delay).
export async function waitInPage(page, fn, arg, timeoutMs = 5000) {
  const handle = await page.waitForFunction(fn, { timeout: timeoutMs, polling: 20 }, arg);
  return handle.jsonValue();
}
