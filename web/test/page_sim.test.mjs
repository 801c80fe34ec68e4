// The page end to end: the built engine (build/web), serve.mjs, the navigator.serial stand-in and
// vantorell-sim. What the page wrote is checked on the modem itself with vantorell-cli.
// UPDATE_SCREENS=1 also saves docs/screens/web-*.png.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { startSim, startServer, launchBrowser, tempDir, REPO_DIR, STANDIN_SOURCE } from './support/rig.mjs';
import { captureDownloads } from './fakes/harness.mjs';

const require = createRequire(import.meta.url);
const ROOT = path.resolve(REPO_DIR, process.env.VANTORELL_WEB_ROOT ?? 'build/web');
const CLI = path.resolve(REPO_DIR, process.env.VANTORELL_CLI ?? 'build/debug/cli/vantorell-cli');
const SCREENS = process.env.UPDATE_SCREENS === '1' ? path.join(REPO_DIR, 'docs', 'screens') : null;
const built = fs.existsSync(path.join(ROOT, 'engine.js')) && fs.existsSync(path.join(ROOT, 'index.html'));
const skip = built ? false : `${ROOT} holds no built page: build the web engine first`;
const T = 20000;

// Simulated modems in a ports folder the command line finds through XDG_RUNTIME_DIR.
async function rig(t, { modems = 1, simArgs = [], standin = true } = {}) {
    const runtime = tempDir(t, 'vantorell-run-');
    const portsDir = path.join(runtime, 'vantorell', 'ports');
    const sim = await startSim(t, { modems, args: simArgs, portsDir });
    const server = await startServer(t, { root: ROOT, portsDir });
    const browser = await launchBrowser(t);
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 1000 });
    const consoleErrors = [];
    page.on('console', (m) => m.type() === 'error' && consoleErrors.push(m.text()));
    // The page fetches nothing from elsewhere: every request stays on the server it came from.
    const foreign = [];
    page.on('request', (r) => !r.url().startsWith(server.url) && !r.url().startsWith('data:') && foreign.push(r.url()));
    await page.evaluateOnNewDocument(captureDownloads);
    if (standin) await page.evaluateOnNewDocument(STANDIN_SOURCE);
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.ready === 'true' || document.querySelector('#alert').dataset.text, { timeout: T });
    assert.equal(await alertText(page), '', 'the page starts without an error');
    const cli = (...args) => {
        const r = spawnSync(CLI, args, { env: { ...process.env, XDG_RUNTIME_DIR: runtime }, encoding: 'utf8', timeout: 60000 });
        return { code: r.status, out: r.stdout, err: r.stderr, json: () => r.stdout.trim().split('\n').map((l) => JSON.parse(l)) };
    };
    return { sim, server, page, cli, consoleErrors, foreign };
}

const alertText = (p) => p.$eval('#alert', (e) => e.dataset.text || '');
const text = (p, sel) => p.$eval(sel, (e) => e.textContent);
// On a time-out the error says what the page showed instead, and its last traffic.
async function waitText(p, sel, re, timeout = T) {
    try {
        await p.waitForFunction((s, r) => new RegExp(r).test(document.querySelector(s)?.textContent ?? ''), { timeout }, sel, re.source);
    } catch (err) {
        const seen = await p.evaluate((s) => ({
            text: document.querySelector(s)?.textContent,
            alert: document.querySelector('#alert').dataset.text,
            traffic: document.querySelector('#transcript-log').textContent.split('\n').slice(-25).join('\n'),
        }), sel).catch(() => ({}));
        err.message += `\n${sel} shows: ${seen.text}\nalert: ${seen.alert}\nlast traffic:\n${seen.traffic}`;
        throw err;
    }
}
// Waits for the status to match `re` or for an error, and fails at once with the error's text.
async function waitDone(p, re, timeout = T) {
    await p.waitForFunction((r) => new RegExp(r).test(document.querySelector('#status').textContent) || document.querySelector('#alert').dataset.text, { timeout }, re.source);
    assert.equal(await alertText(p), '', `no error while waiting for ${re}`);
    assert.match(await text(p, '#status'), re);
}
const waitAlert = (p, re, timeout = T) =>
    p.waitForFunction((r) => new RegExp(r).test(document.querySelector('#alert').dataset.text || ''), { timeout }, re.source);

async function setText(p, sel, value) {
    await p.$eval(sel, (e) => (e.value = ''));
    await p.type(sel, value);
}

async function pickPort(p, scope, label) {
    const sel = `${scope} select`;
    const value = await p.$eval(sel, (s, l) => [...s.options].find((o) => o.textContent.startsWith(l))?.value, label);
    assert.ok(value, `${label} is listed`);
    await p.select(sel, value);
}

async function shot(p, name) {
    if (!SCREENS) return;
    fs.mkdirSync(SCREENS, { recursive: true });
    await p.screenshot({ path: path.join(SCREENS, `web-${name}.png`), fullPage: true });
}

// The modem's settings as the command line reads them; `line` gives its framing when not 8N1.
function readModem(cli, port, ...line) {
    const r = cli('read', port, '--json', ...line);
    assert.equal(r.code, 0, `vantorell-cli read ${port}: ${r.err}`);
    const [answer] = r.json();
    assert.ok(answer.ok && answer.settings, `vantorell-cli read ${port}: ${r.out}`);
    return answer.settings;
}

const plain = (address) => address.replaceAll('-', '');

// What a --verbose simulator prints from now on; waitFor(lines) resolves once all have come.
function logOf(child) {
    let log = '';
    const waiters = new Set();
    child.stdout.on('data', (d) => {
        log += d;
        for (const w of waiters) w();
    });
    const waitFor = (lines) =>
        new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                waiters.delete(check);
                reject(new Error(`the simulator did not log ${lines.filter((l) => !log.includes(l)).join('; ')}:\n${log.slice(-2000)}`));
            }, T);
            function check() {
                if (!lines.every((l) => log.includes(l))) return;
                clearTimeout(timer);
                waiters.delete(check);
                resolve();
            }
            waiters.add(check);
            check();
        });
    return { waitFor };
}

test('found at 9600 8N2 with echo off, written and verified; the saved profile programs a second modem', { skip, timeout: 180000 }, async (t) => {
    const { sim, page: p, cli, consoleErrors, foreign } = await rig(t, { modems: 2, simArgs: ['--baud', '9600', '--stop-bits', '2', '--echo', 'off'] });
    const [first, second] = sim.ports;
    await p.evaluate((name) => window.__standin.choose(name), first);
    await p.click('#main-port .choose');
    // Every speed and framing may be tried before 9600 8N2, each a close and open of the line.
    await waitText(p, '#main-port .port-state', /Port open/, 60000);
    assert.match(await text(p, '#main-port .port-state'), /9600 8N2/);
    const address = await p.$eval('#f-address', (e) => e.value);
    assert.match(address, /^[0-9A-F]{4}-[0-9A-F]{2}-[0-9A-F]{6}$/);
    assert.equal(await p.$eval('#f-echo', (e) => e.checked), false, 'echo off as the modem holds it');
    await shot(p, 'connected');

    await setText(p, '#f-name', 'WEB PAGE');
    await setText(p, '#f-pin', '4321');
    await p.click('#f-role-master');
    await p.click('#save-setting');
    await waitText(p, '#save-progress', /Now saving/);
    await shot(p, 'writing');
    await waitDone(p, /written and verified/);
    assert.equal(await alertText(p), '');
    for (const key of ['name', 'pin', 'role']) assert.equal(await text(p, `#f-${key}-mark`), 'confirmed', key);

    await p.click('#save-file');
    await p.waitForFunction(() => window.__downloads[0]?.bytes);
    const saved = await p.evaluate(() => window.__downloads[0]);
    assert.equal(saved.name, 'WEB PAGE.vtl');
    const dir = tempDir(t, 'vantorell-vtl-');
    const file = path.join(dir, 'saved.vtl');
    fs.writeFileSync(file, Buffer.from(saved.bytes));

    await p.click('#main-port .port-open');
    await waitText(p, '#main-port .port-state', /Port closed/);
    const line9600 = ['--baud', '9600', '--stop-bits', '2'];
    const held = readModem(cli, first, ...line9600);
    assert.equal(held.name, 'WEB PAGE');
    assert.equal(held.pin, '4321');
    assert.equal(held.role, 'master');

    const w = cli('write', second, '--profile', file, ...line9600);
    assert.equal(w.code, 0, `vantorell-cli write: ${w.out}${w.err}`);
    const other = readModem(cli, second, ...line9600);
    assert.deepEqual([other.name, other.pin, other.role], ['WEB PAGE', '4321', 'master']);
    assert.deepEqual(consoleErrors, []);
    assert.deepEqual(foreign, []);
});

test('the profile loaded in the page is what the command line wrote', { skip, timeout: 120000 }, async (t) => {
    const { sim, page: p, cli } = await rig(t);
    const dir = tempDir(t, 'vantorell-vtl-');
    const set = cli('set', sim.ports[0], 'name=FROM CLI', 'pin=7777');
    assert.equal(set.code, 0, set.err);
    await pickPort(p, '#main-port', `Simulated modem ${sim.ports[0]}`);
    await p.click('#main-port .port-open');
    await waitText(p, '#main-port .port-state', /Port open/);
    assert.equal(await p.$eval('#f-name', (e) => e.value), 'FROM CLI');
    await p.click('#save-file');
    await p.waitForFunction(() => window.__downloads[0]?.bytes);
    const file = path.join(dir, 'FROM CLI.vtl');
    fs.writeFileSync(file, Buffer.from(await p.evaluate(() => window.__downloads[0].bytes)));
    await setText(p, '#f-name', 'CHANGED');
    await (await p.$('#load-file')).uploadFile(file);
    await waitText(p, '#status', /Loaded FROM CLI\.vtl/);
    assert.equal(await p.$eval('#f-name', (e) => e.value), 'FROM CLI');
    assert.equal(await p.$eval('#f-pin', (e) => e.value), '7777');
});

// A paired master with auto-connect links to its slave at once, and a linked modem answers no
// commands: the link is seen in the simulator's log, then the modems are put back into command
// mode (as their command pins would) and each is read.
test('pairing two simulated modems bonds each to the other, and they link', { skip, timeout: 180000 }, async (t) => {
    const { sim, page: p, cli } = await rig(t, { modems: 2, standin: false, simArgs: ['--verbose', '--connect-time', '300'] });
    const simLog = logOf(sim.child);
    const [a, b] = sim.ports;
    await p.click('#tab-pairing');
    await pickPort(p, '#side-master', `Simulated modem ${a}`);
    await p.click('#side-master .port-open');
    await pickPort(p, '#side-slave', `Simulated modem ${b}`);
    await p.click('#side-slave .port-open');
    await waitText(p, '#side-master .port-state', /Port open/);
    await waitText(p, '#side-slave .port-state', /Port open/);
    const addrA = await text(p, '#side-master .addr');
    const addrB = await text(p, '#side-slave .addr');
    await p.click('#pairing');
    await waitDone(p, /MODEM PAIRING OK ! /, 60000);
    assert.match(await text(p, '#side-master .side-result'), new RegExp(`Bonded Address ${addrB}`));
    assert.match(await text(p, '#side-slave .side-result'), new RegExp(`Bonded Address ${addrA}`));
    await p.click('#side-master .port-open');
    await p.click('#side-slave .port-open');
    await waitText(p, '#side-slave .port-state', /Port closed/);

    await simLog.waitFor([`${a}: link up with ${addrB}`, `${b}: link up with ${addrA}`]);
    sim.child.kill('SIGUSR1');
    await simLog.waitFor([`${a}: command mode, link kept`, `${b}: command mode, link kept`]);
    const ma = readModem(cli, a);
    const mb = readModem(cli, b);
    assert.deepEqual([ma.role, ma.bond, ma.auto_connect, mb.role, mb.bond], ['master', plain(addrB), true, 'slave', plain(addrA)]);
});

// A search makes the modem a master with auto-connect off; Connect bonds it to the chosen device
// and switches auto-connect on, so it links: the simulator logs the link.
test('search lists the modems around; Connect bonds to the chosen one and links', { skip, timeout: 180000 }, async (t) => {
    const { sim, page: p } = await rig(t, { modems: 2, standin: false, simArgs: ['--search-time', '800', '--connect-time', '300', '--verbose'] });
    const simLog = logOf(sim.child);
    await pickPort(p, '#main-port', `Simulated modem ${sim.ports[0]}`);
    await p.click('#main-port .port-open');
    await waitText(p, '#main-port .port-state', /Port open/);
    await p.click('#tab-connection');
    await p.click('#search');
    await waitDone(p, /Search ended/, 60000);
    const rows = await p.$$eval('#device-list li', (l) => l.map((x) => x.textContent));
    assert.ok(rows.length >= 1, `devices listed: ${rows}`);
    const chosen = await p.$eval('#device-list li input:not([disabled])', (i) => i.closest('li').textContent);
    const [address] = chosen.match(/[0-9A-F]{4}-[0-9A-F]{2}-[0-9A-F]{6}/) ?? [];
    assert.ok(address, `an address in "${chosen}"`);
    await p.click('#device-list li input:not([disabled])');
    await p.click('#connect');
    await waitDone(p, /CONNECT MODEM \.\.\.!/, 60000);
    await simLog.waitFor([`${sim.ports[0]}: link up with ${address}`]);
});

// A slow modem (150 ms to each answer) keeps the write going long enough to unplug it midway.
test('a modem unplugged mid-write: the page says the line was lost', { skip, timeout: 120000 }, async (t) => {
    const { sim, page: p } = await rig(t, { simArgs: ['--latency', '150'] });
    await p.evaluate((name) => window.__standin.choose(name), sim.ports[0]);
    await p.click('#main-port .choose');
    await waitText(p, '#main-port .port-state', /Port open/);
    await setText(p, '#f-name', 'NEVER');
    await setText(p, '#f-pin', '1357');
    await p.click('#save-setting');
    await waitText(p, '#save-progress', /Now saving/);
    await sim.stop();
    await waitAlert(p, /lost/i);
    await waitText(p, '#main-port .port-state', /Port closed/);
    assert.equal(await p.$eval('#save-setting', (b) => b.disabled), true);
});

test('a port with no modem at any speed: the engine says so and the port is closed again', { skip, timeout: 120000 }, async (t) => {
    const { sim, page: p } = await rig(t, { simArgs: ['--fault', 'silent'] });
    await pickPort(p, '#main-port', `Simulated modem ${sim.ports[0]}`);
    await p.click('#main-port .port-open');
    await waitAlert(p, /./, 60000);
    assert.match(await alertText(p), /not found|no modem|did not answer/i);
    await waitText(p, '#main-port .port-state', /Port closed/);
    await shot(p, 'error');
});

// Presses Tab until the element matching `sel` has the focus; fails if it is never reached.
async function tabTo(p, sel, max = 80) {
    for (let i = 0; i < max; i++) {
        if (await p.evaluate((s) => document.activeElement?.matches(s), sel)) return;
        await p.keyboard.press('Tab');
    }
    assert.fail(`${sel} is not reachable with Tab`);
}

test('keyboard only: connect, edit, save; focus always visible; axe finds nothing serious', { skip, timeout: 180000 }, async (t) => {
    const { sim, page: p } = await rig(t, { standin: false });
    await tabTo(p, '#main-port select');
    await tabTo(p, '#main-port .port-open');
    await p.keyboard.press('Enter');
    await waitText(p, '#main-port .port-state', /Port open/);
    await tabTo(p, '#f-name');
    const outline = await p.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    assert.notEqual(outline, 'none', 'the focused field shows it');
    await p.keyboard.down('Control');
    await p.keyboard.press('a');
    await p.keyboard.up('Control');
    await p.keyboard.type('KEYS ONLY');
    await tabTo(p, '#save-setting');
    await p.keyboard.press('Space');
    await waitDone(p, /written and verified/);
    assert.equal(await text(p, '#f-name-mark'), 'confirmed');

    await p.evaluate(fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8'));
    const serious = await p.evaluate(async () => {
        const r = await window.axe.run(document, { resultTypes: ['violations'] });
        return r.violations.filter((v) => ['serious', 'critical'].includes(v.impact)).map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
    });
    assert.deepEqual(serious, []);
    assert.ok(sim.ports.length);
});
