// The browser page's figures (run by bench/web.sh, which picks the binaries):
//   - its files gzipped, per file and in all;
//   - load to ready (body[data-ready="true"]) on localhost, the browser's cache off;
//   - the write of bench/cli.sh (name, PIN code, bond and role, at 115200 bit/s) through the
//     page against vantorell-sim, from the click on Save Setting to the verified result, beside
//     `vantorell-cli write COMn --profile X.vtl` timed in the same run against the same kind of
//     simulated modem.
// Medians of N runs. Usage: node bench/web.mjs [runs]   (VANTORELL_SIM, VANTORELL_CLI,
// VANTORELL_WEB_ROOT choose what is measured; BENCH_SAMPLES=1 prints every sample.)

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { startSim, startServer, launchBrowser, scope, tempDir, REPO_DIR } from '../web/test/support/rig.mjs';

const runs = Number(process.argv[2] ?? 10);
const root = path.resolve(REPO_DIR, process.env.VANTORELL_WEB_ROOT ?? 'build/web');
const cliPath = path.resolve(REPO_DIR, process.env.VANTORELL_CLI ?? 'build/debug/cli/vantorell-cli');
const SIZE_TARGET = 200 * 1024;
const RATIO_TARGET = 1.2;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
const ms = (n) => `${n.toFixed(0)} ms`;

// The two profiles of bench/cli.sh, used in turn so that every write changes the same four settings.
const PROFILES = [
    { name: 'Bench A', pin: '1111', bond: '0012-34-56789A', role: 'master', vtl: 'ATR=0' },
    { name: 'Bench B', pin: '2222', bond: '0098-76-543210', role: 'slave', vtl: 'ATR=1' },
];
const vtlText = (p) =>
    `[INFORMATION]\r\nDEVICE NAME=${p.name}\r\nDEVICE PIN CODE=${p.pin}\r\nDEVICE REMOTE BOND ADDRESS=${p.bond}\r\n` +
    `[MODEM SETTING]\r\n${p.vtl}\r\n`;

function sizes() {
    const rows = fs
        .readdirSync(root)
        .filter((f) => fs.statSync(path.join(root, f)).isFile())
        .map((f) => {
            const bytes = fs.readFileSync(path.join(root, f));
            return { file: f, raw: bytes.length, gz: zlib.gzipSync(bytes, { level: 9 }).length };
        })
        .sort((a, b) => b.gz - a.gz);
    const width = Math.max(...rows.map((r) => r.file.length));
    console.log(`page files (${root}), gzipped -9:`);
    for (const r of rows) console.log(`  ${r.file.padEnd(width)}  ${kb(r.gz).padStart(9)}   (${kb(r.raw)} as served)`);
    const gz = rows.reduce((n, r) => n + r.gz, 0);
    const raw = rows.reduce((n, r) => n + r.raw, 0);
    console.log(`  ${'in all'.padEnd(width)}  ${kb(gz).padStart(9)}   (${kb(raw)} as served; target under ${kb(SIZE_TARGET)})`);
    return gz;
}

// Time from the start of navigation to the page saying it is ready, in the page's own clock.
async function loadToReady(browser, url) {
    const times = [];
    for (let i = 0; i < runs; i++) {
        const page = await browser.newPage();
        await page.setCacheEnabled(false);
        await page.evaluateOnNewDocument(() => {
            new MutationObserver((_, obs) => {
                if (document.body?.dataset.ready === 'true') {
                    window.__readyAt = performance.now();
                    obs.disconnect();
                }
            }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-ready'] });
        });
        await page.goto(url, { waitUntil: 'load' });
        await page.waitForFunction(() => window.__readyAt !== undefined, { timeout: 20000 });
        times.push(await page.evaluate(() => window.__readyAt));
        await page.close();
    }
    return times;
}

// One write through the page: the four fields set, then the time from the click to the result.
async function pageWrite(page, p, done = /4 settings written and verified/) {
    await page.evaluate((p) => {
        for (const key of ['name', 'pin', 'bond']) {
            const input = document.querySelector(`#f-${key}`);
            input.value = p[key];
            input.dispatchEvent(new Event('input', { bubbles: true }));
        }
        document.querySelector(`#f-role-${p.role}`).click();
    }, p);
    return page.evaluate(
        (doneSource) =>
            new Promise((resolve, reject) => {
                const status = document.querySelector('#status');
                const alert = document.querySelector('#alert');
                const start = performance.now();
                const timer = setTimeout(() => reject(new Error(`no result: ${status.textContent} ${alert.dataset.text}`)), 20000);
                new MutationObserver((_, obs) => {
                    if (alert.dataset.text) {
                        obs.disconnect();
                        clearTimeout(timer);
                        reject(new Error(`the page's write failed: ${alert.dataset.text}`));
                    } else if (new RegExp(doneSource).test(status.textContent)) {
                        obs.disconnect();
                        clearTimeout(timer);
                        resolve(performance.now() - start);
                    }
                }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
                document.querySelector('#save-setting').click();
            }),
        done.source,
    );
}

function cliWrite(env, port, file, check = true) {
    const t0 = process.hrtime.bigint();
    const r = spawnSync(cliPath, ['write', port, '--profile', file], { env, encoding: 'utf8' });
    const took = Number(process.hrtime.bigint() - t0) / 1e6;
    if (r.status !== 0 || (check && !/changed: bond, name, pin, role/.test(r.stdout))) {
        throw new Error(`vantorell-cli write ${port} --profile ${file}: ${r.stdout}${r.stderr}`);
    }
    return took;
}

const s = scope();
try {
    if (!fs.existsSync(path.join(root, 'engine.js'))) throw new Error(`${root} holds no built page: run scripts/build-web.sh`);
    if (!fs.existsSync(cliPath)) throw new Error(`${cliPath} is missing: build it, or set VANTORELL_CLI`);
    const gz = sizes();

    const runtime = tempDir(s, 'vantorell-bench-');
    const portsDir = path.join(runtime, 'vantorell', 'ports');
    const env = { ...process.env, XDG_RUNTIME_DIR: runtime };
    const files = PROFILES.map((p, i) => {
        const file = path.join(runtime, `${'ab'[i]}.vtl`);
        fs.writeFileSync(file, vtlText(p));
        return file;
    });
    // Two modems alike: one for the page, one for the command line.
    const sim = await startSim(s, { modems: 2, portsDir });
    const [pagePort, cliPort] = sim.ports;
    const server = await startServer(s, { root, portsDir });
    const browser = await launchBrowser(s);

    const ready = await loadToReady(browser, server.url);

    const page = await browser.newPage();
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.ready === 'true', { timeout: 20000 });
    const option = await page.$eval('#main-port select', (sel, l) => [...sel.options].find((o) => o.textContent.startsWith(l))?.value, `Simulated modem ${pagePort}`);
    if (!option) throw new Error(`the page does not list ${pagePort}`);
    await page.select('#main-port select', option);
    await page.click('#main-port .port-open');
    await page.waitForFunction(() => /Port open/.test(document.querySelector('#main-port .port-state').textContent), { timeout: 20000 });

    // A known start for both modems (profile B), then A and B in turn.
    await pageWrite(page, PROFILES[1], /written and verified|Nothing differed/);
    cliWrite(env, cliPort, files[1], false);
    const pageTimes = [];
    const cliTimes = [];
    for (let i = 0; i < runs; i++) {
        const k = i % 2 === 0 ? 0 : 1;
        pageTimes.push(await pageWrite(page, PROFILES[k]));
        cliTimes.push(cliWrite(env, cliPort, files[k]));
    }
    await page.click('#main-port .port-open');

    if (process.env.BENCH_SAMPLES) console.log({ ready, pageTimes, cliTimes });
    const r = median(ready);
    const pw = median(pageTimes);
    const cw = median(cliTimes);
    const ratio = pw / cw;
    console.log('');
    console.log(`runs: ${runs} (medians); vantorell-cli and vantorell-sim: ${path.relative(REPO_DIR, cliPath)}, ${path.relative(REPO_DIR, process.env.VANTORELL_SIM ?? 'build/debug/sim/vantorell-sim')}`);
    console.log('| figure                                      | median   | range              | target     |');
    console.log('|---------------------------------------------|----------|--------------------|------------|');
    const row = (what, m, xs, target) =>
        console.log(`| ${what.padEnd(43)} | ${m.padEnd(8)} | ${xs.padEnd(18)} | ${target.padEnd(10)} |`);
    row('page files gzipped, in all', kb(gz), '', `< ${kb(SIZE_TARGET)}`);
    row('load to ready (localhost, no cache)', ms(r), `${ms(Math.min(...ready))} .. ${ms(Math.max(...ready))}`, '');
    row('write through the page (click to verified)', ms(pw), `${ms(Math.min(...pageTimes))} .. ${ms(Math.max(...pageTimes))}`, '');
    row('vantorell-cli write (process start to exit)', ms(cw), `${ms(Math.min(...cliTimes))} .. ${ms(Math.max(...cliTimes))}`, '');
    row('page write / cli write', `${ratio.toFixed(2)} x`, '', `<= ${RATIO_TARGET} x`);
    process.exitCode = gz < SIZE_TARGET && ratio <= RATIO_TARGET ? 0 : 1;
} catch (err) {
    console.error(`bench/web.mjs: ${err.message}`);
    process.exitCode = 2;
} finally {
    await s.close();
}
