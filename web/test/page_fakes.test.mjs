// The page against fakes of the engine, driver and lines (web/test/fakes): every view's main
// path, its errors and the messages people read. The real engine and simulated modems are in
// page_sim.test.mjs.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { launch, openFakePage, ready, text, waitText, captureDownloads } from './fakes/harness.mjs';

const require = createRequire(import.meta.url);
let browser;
before(async () => {
    browser = await launch();
});
after(async () => {
    await browser?.close();
});

const USB = 'USB serial 0403:6001';
const SIM = 'Simulated modem COM11';

async function page(scenario = {}) {
    const p = await openFakePage(browser, { granted: [USB], ...scenario }, captureDownloads);
    await ready(p);
    return p;
}

async function openMain(p, label = USB) {
    await p.select('#main-port select', await p.$eval('#main-port select', (s, l) =>
        [...s.options].find((o) => o.textContent.startsWith(l)).value, label));
    await p.click('#main-port .port-open');
    await waitText(p, '#main-port .port-state', /Port open/);
}

const alertText = (p) => p.$eval('#alert', (e) => e.dataset.text || '');
const waitAlert = (p, re) => p.waitForFunction((s) => new RegExp(s).test(document.querySelector('#alert').dataset.text || ''), { timeout: 5000 }, re.source);

test('connect, edit and save: each changed setting is marked confirmed and the rest verified', async (t) => {
    const p = await page({ fakeNote: 'save' });
    t.after(() => p.close());
    assert.equal(await p.$eval('#save-setting', (b) => b.disabled), true, 'nothing to save before a modem is read');
    await openMain(p);
    assert.match(await text(p, '#main-port .port-state'), /9600 8N2.*0012-34-56789A/);
    assert.equal(await p.$eval('#f-address', (e) => e.value), '0012-34-56789A');
    await p.$eval('#f-name', (e) => (e.value = ''));
    await p.type('#f-name', 'KITCHEN');
    await p.$eval('#f-pin', (e) => (e.value = ''));
    await p.type('#f-pin', '2468');
    await p.click('#f-role-master');
    await p.click('#save-setting');
    await waitText(p, '#status', /written and verified/);
    assert.match(await text(p, '#status'), /^3 settings written and verified by the read-back/);
    for (const key of ['name', 'pin', 'role']) assert.equal(await text(p, `#f-${key}-mark`), 'confirmed', key);
    assert.equal(await text(p, '#f-baud-mark'), '');
    const written = await p.evaluate((l) => window.__fake.lines[l].written.join(''), USB);
    assert.match(written, /AT\+NAME=KITCHEN\r/);
    assert.equal(await alertText(p), '');
    assert.deepEqual(p.problems, []);
});

test('a setting the read-back does not confirm is marked and named in the alert', async (t) => {
    const p = await page({ failKeys: ['pin'] });
    t.after(() => p.close());
    await openMain(p);
    await p.$eval('#f-pin', (e) => (e.value = '1111'));
    await p.$eval('#f-name', (e) => (e.value = 'DOOR'));
    await p.click('#save-setting');
    await waitAlert(p, /Not confirmed/);
    assert.match(await alertText(p), /Not confirmed by the read-back: Pin Code\./);
    assert.equal(await text(p, '#f-pin-mark'), 'not confirmed');
    assert.equal(await text(p, '#f-name-mark'), 'confirmed');
    assert.equal(await p.$eval('#f-pin', (e) => e.value), '5827', 'the form shows what the modem holds');
});

test('values the engine refuses are marked inline and nothing is sent', async (t) => {
    const p = await page();
    t.after(() => p.close());
    await openMain(p);
    await p.$eval('#f-pin', (e) => (e.value = ''));
    await p.type('#f-pin', '12a');
    assert.equal(await text(p, '#f-pin-error'), 'A PIN code of 4 to 8 digits.');
    assert.equal(await p.$eval('#f-pin', (e) => e.getAttribute('aria-invalid')), 'true');
    assert.equal(await p.$eval('#f-name', (e) => e.maxLength), 31, 'limits come from the schema');
    const before = await p.evaluate((l) => window.__fake.lines[l].written.length, USB);
    await p.click('#save-setting');
    await waitAlert(p, /not accepted/);
    assert.equal(await p.evaluate(() => document.activeElement.id), 'f-pin');
    assert.equal(await p.evaluate((l) => window.__fake.lines[l].written.length, USB), before);
});

test('failures people must act on are said in the alert region', async (t) => {
    const notFound = 'VANTORELL Modem not found ! No modem answered at any speed: check the cable and power.';
    const cases = [
        { name: 'modem not found: the engine text as it is', scenario: { findError: notFound }, expect: notFound },
        {
            name: 'port held by another program',
            scenario: { openError: { [USB]: { kind: 'busy', message: 'The port is in use: close the other program that holds it.' } } },
            expect: 'The port is in use: close the other program that holds it.',
        },
        {
            name: 'no permission',
            scenario: { openError: { [USB]: { kind: 'denied', message: 'Permission denied: join the dialout group and log in again.' } } },
            expect: 'Permission denied: join the dialout group and log in again.',
        },
    ];
    for (const c of cases) {
        await t.test(c.name, async () => {
            const p = await page(c.scenario);
            try {
                await p.click('#main-port .port-open');
                await waitAlert(p, /./);
                assert.equal(await alertText(p), c.expect);
                assert.equal(await p.$eval('#main-port .port-open', (b) => b.getAttribute('aria-pressed')), 'false');
                assert.equal(await p.evaluate((l) => window.__fake.lines[l].opened, USB), false, 'the line is closed again');
            } finally {
                await p.close();
            }
        });
    }
});

test('a line lost in the middle of a write says so and closes the port', async (t) => {
    const p = await page({ gate: { write: 30 } });
    t.after(() => p.close());
    await openMain(p);
    await p.$eval('#f-name', (e) => (e.value = 'LOST'));
    await p.$eval('#f-pin', (e) => (e.value = '8080'));
    await p.click('#save-setting');
    await waitText(p, '#save-progress', /Now saving ... Device Name/);
    await p.evaluate((l) => window.__fake.unplug(l), USB);
    await waitAlert(p, /lost/);
    assert.match(await alertText(p), /^The line to USB serial 0403:6001 was lost \(The device was unplugged\)\. Plug the adapter back in/);
    assert.equal(await p.$eval('#main-port .port-open', (b) => b.getAttribute('aria-pressed')), 'false');
    assert.equal(await p.$eval('#save-setting', (b) => b.disabled), true);
    assert.equal(await p.$eval('#save-progress', (e) => e.hidden), true);
    await p.waitForFunction(() => window.__fake.ports[0].freed);
    assert.equal(await text(p, '#f-name-mark'), 'not confirmed');
    assert.equal(await text(p, '#f-pin-mark'), 'not sent');
    assert.match(await text(p, '#status'), /The save stopped before it ended: the line was lost/);
});

test('without Web Serial the page names the browsers that have it and keeps simulated modems', async (t) => {
    const p = await page({ serial: false, granted: [], simulated: [SIM] });
    t.after(() => p.close());
    const note = await text(p, '#no-serial');
    assert.match(note, /Chrome, Edge or Opera on a desktop/);
    assert.match(note, /simulated modems listed below still work/);
    assert.equal(await p.$eval('#main-port .choose', (b) => b.hidden), true);
    const groups = await p.$$eval('#main-port optgroup', (g) => g.map((x) => `${x.label}: ${x.textContent}`));
    assert.deepEqual(groups, [`Simulated modems: ${SIM}`]);
    await openMain(p, SIM);
});

test('the chooser: a chosen port is listed and opened; cancelling says so', async (t) => {
    const p = await page({ granted: [], choose: 'USB serial 10c4:ea60' });
    t.after(() => p.close());
    await p.click('#main-port .choose');
    await waitText(p, '#main-port .port-state', /Port open: USB serial 10c4:ea60/);
    await p.click('#main-port .port-open');
    await waitText(p, '#main-port .port-state', /Port closed/);
    await p.evaluate(() => (window.__fake.choose = null));
    await p.click('#main-port .choose');
    await waitText(p, '#status', /No port was chosen/);
});

test('settings file: saved as NAME.vtl exactly as the engine gives it, loaded back into the form', async (t) => {
    const p = await page();
    t.after(() => p.close());
    await openMain(p);
    await p.$eval('#f-name', (e) => (e.value = 'ROOM/7'));
    await p.click('#save-file');
    await p.waitForFunction(() => window.__downloads[0]?.text !== undefined);
    const saved = await p.evaluate(() => window.__downloads[0]);
    assert.equal(saved.name, 'ROOM_7.vtl');
    const expected = await p.evaluate(() => Object.entries(window.__fake.savedSettings).map(([k, v]) => `${k}=${v}`).join('\r\n') + '\r\n');
    assert.equal(saved.text, expected);

    const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'page-vtl-'));
    t.after(() => fs.rm(dir, { recursive: true, force: true }));
    const file = path.join(dir, 'other.vtl');
    await fs.writeFile(file, 'name=GARAGE\r\npin=9999\r\nrole=master\r\n');
    const input = await p.$('#load-file');
    await input.uploadFile(file);
    await waitText(p, '#status', /Loaded other\.vtl/);
    assert.equal(await p.$eval('#f-name', (e) => e.value), 'GARAGE');
    assert.equal(await p.$eval('#f-role-master', (e) => e.checked), true);
    assert.equal(await p.$eval('#f-address', (e) => e.value), '0012-34-56789A', 'a file never changes the address');

    await fs.writeFile(file, 'garbage');
    await input.uploadFile(file);
    await waitAlert(p, /could not be loaded/);
    assert.equal(await alertText(p), 'other.vtl could not be loaded: Not a settings file: no key=value lines.');
});

test('AT Command Test: asks for an open port, sends upper case, shows the answer', async (t) => {
    const p = await page();
    t.after(() => p.close());
    await p.type('#command', 'atb?');
    await p.keyboard.press('Enter');
    await waitAlert(p, /Please\. Port Open/);
    await openMain(p);
    await p.focus('#command');
    await p.keyboard.press('Enter');
    await waitText(p, '#terminal-log', /OK/);
    assert.equal(await text(p, '#terminal-log'), 'OK\n');
    assert.match(await p.evaluate((l) => window.__fake.lines[l].written.at(-1), USB), /^ATB\?\r$/);
});

test('transcript: text and hex views with times, saved as a text file', async (t) => {
    const p = await page();
    t.after(() => p.close());
    await openMain(p);
    const first = (await text(p, '#transcript-log')).split('\n')[0];
    assert.match(first, /^\s+0\.000 s {2}USB serial 0403:6001 {2}> AT\\r$/);
    await p.click('input[name="transcript-mode"][value="hex"]');
    assert.match(await text(p, '#transcript-log'), /> 41 54 0D\n\s+[0-9.]+ s {2}USB serial 0403:6001 {2}< 4F 4B 0D 0A/);
    await p.click('#save-transcript');
    await p.waitForFunction(() => window.__downloads[0]?.text !== undefined);
    const saved = await p.evaluate(() => window.__downloads[0]);
    assert.equal(saved.name, 'vantorell-transcript.txt');
    assert.match(saved.text, /^# Vantorell AT transcript\n/);
    assert.match(saved.text, /> 41 54 0D\n/);
});

test('transcript: received pieces are gathered into one row per line, a pause starts a new row', async (t) => {
    const p = await page();
    t.after(() => p.close());
    const rows = await p.evaluate(async () => {
        const { Transcript } = await import('./transcript.js');
        const pre = document.createElement('pre');
        const tr = new Transcript(pre);
        const b = (s) => new TextEncoder().encode(s);
        tr.add('A', '>', b('ATI1\r'), 0);
        for (const [piece, at] of [['AT', 5], ['I1\r', 6], ['\nVan', 8], ['torell\r\nOK\r\nRea', 9], ['dy.', 300], ['\r\n', 301]]) tr.add('A', '<', b(piece), at);
        tr.add('B', '<', b('AT'), 302);
        tr.add('A', '<', b('\r\n'), 303);
        tr.setMode('text');
        return pre.textContent.split('\n').slice(0, -1).map((r) => r.replace(/^ +[0-9.]+ s {2}/, ''));
    });
    assert.deepEqual(rows, [
        'A  > ATI1\\r',
        'A  < ATI1\\r\\n',
        'A  < Vantorell\\r\\n',
        'A  < OK\\r\\n',
        'A  < Rea',
        'A  < dy.\\r\\n',
        'B  < AT',
        'A  < \\r\\n',
    ]);
});

test('Factory Reset asks first; Cancel leaves the modem alone', async (t) => {
    const p = await page({ modem: { name: 'CUSTOM' } });
    t.after(() => p.close());
    await openMain(p);
    await p.click('#factory-reset');
    assert.equal(await p.$eval('#reset-dialog', (d) => d.open), true);
    await p.keyboard.press('Escape');
    assert.equal(await p.$eval('#reset-dialog', (d) => d.open), false);
    assert.equal(await p.$eval('#f-name', (e) => e.value), 'CUSTOM');
    await p.click('#factory-reset');
    await p.click('#reset-confirm');
    await waitText(p, '#status', /written and verified/);
    assert.equal(await p.$eval('#f-name', (e) => e.value), 'VANTORELL');
    assert.equal(await text(p, '#f-name-mark'), 'confirmed');
});

test('search lists devices; Connect needs a choice and reports the window text', async (t) => {
    const p = await page({ gate: { search: 20 } });
    t.after(() => p.close());
    await p.click('#tab-connection');
    assert.equal(await p.$eval('#search', (b) => b.disabled), true);
    await openMain(p);
    await p.click('#search');
    await p.waitForSelector('#device-list li');
    assert.equal(await p.$eval('#cancel-search', (b) => b.disabled), false);
    await p.waitForFunction(() => document.querySelectorAll('#device-list li').length === 2);
    await waitText(p, '#status', /2 devices found/);
    assert.equal(await p.$eval('#connect', (b) => b.disabled), true);
    await p.click('#device-list li:nth-child(2) input');
    await p.click('#connect');
    await waitText(p, '#status', /CONNECT MODEM \.\.\.!/);
    assert.match(await p.evaluate((l) => window.__fake.lines[l].written.at(-1), USB), /ATD=00AABBCCDDEE/);
});

test('Cancel Search stops a running search', async (t) => {
    const p = await page({ gate: { search: 500 } });
    t.after(() => p.close());
    await p.click('#tab-connection');
    await openMain(p);
    await p.click('#search');
    await waitText(p, '#status', /Searching/);
    await p.click('#cancel-search');
    await waitAlert(p, /Cancelled/);
    assert.equal(await p.$eval('#search', (b) => b.disabled), false);
});

test('pairing two modems: each side found, then both programmed', async (t) => {
    const p = await page({ granted: [USB, 'USB serial 10c4:ea60'] });
    t.after(() => p.close());
    await p.click('#tab-pairing');
    const pick = async (side, label) => {
        const sel = `#side-${side} select`;
        await p.select(sel, await p.$eval(sel, (s, l) => [...s.options].find((o) => o.textContent === l).value, label));
        await p.click(`#side-${side} .port-open`);
    };
    await pick('master', USB);
    await waitText(p, '#side-master .port-state', /Port open/);
    assert.equal(await p.$eval('#pairing', (b) => b.disabled), true, 'needs both sides');
    await pick('slave', USB);
    await waitAlert(p, /already open on the Master Role side/);
    await pick('slave', 'USB serial 10c4:ea60');
    await waitText(p, '#side-slave .port-state', /Port open/);
    assert.equal(await text(p, '#side-master .addr'), '0012-34-56789A');
    await p.click('#pairing');
    await waitText(p, '#status', /MODEM PAIRING OK ! /);
    assert.match(await text(p, '#side-master .side-result'), /Device Mode Master, Bonded Address 0012-34-56789A/);
    assert.match(await text(p, '#side-slave .side-result'), /Device Mode Slave/);
});

test('an engine that fails to load is reported, not left spinning', async (t) => {
    const p = await openFakePage(browser, { engineError: 'vantorell-engine.wasm: 404' });
    t.after(() => p.close());
    await waitAlert(p, /could not be loaded/);
    assert.match(await alertText(p), /^The modem engine could not be loaded \(vantorell-engine\.wasm: 404\)/);
});

test('keyboard: tabs move with the arrow keys; every control can be reached and has a name', async (t) => {
    const p = await page({ simulated: [SIM] });
    t.after(() => p.close());
    await p.focus('#tab-settings');
    await p.keyboard.press('ArrowRight');
    assert.equal(await p.evaluate(() => document.activeElement.id), 'tab-pairing');
    assert.equal(await p.$eval('#panel-pairing', (e) => e.hidden), false);
    await p.keyboard.press('End');
    assert.equal(await p.evaluate(() => document.activeElement.id), 'tab-connection');
    await p.keyboard.press('Home');
    const axe = await fs.readFile(require.resolve('axe-core/axe.min.js'), 'utf8');
    await p.evaluate(axe);
    await openMain(p);
    const found = await p.evaluate(async () => {
        const r = await window.axe.run(document, { resultTypes: ['violations'] });
        return r.violations.filter((v) => ['serious', 'critical'].includes(v.impact)).map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
    });
    assert.deepEqual(found, []);
});
