// Opens the page in Debian's chromium with the engine, driver and lines replaced by the fakes in
// this folder. Files are answered from disk by request interception, so no port is opened.

import fs from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const pageDir = path.resolve(here, '../../page');
export const ORIGIN = 'http://localhost:8917';
const FAKED = new Set(['engine.js', 'driver.js', 'serial.js', 'sim_line.js']);
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

export async function launch() {
    return puppeteer.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--no-first-run'],
    });
}

// scenario: the window.__fake settings (see engine.js, serial.js here).
export async function openFakePage(browser, scenario = {}, beforeLoad = null) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 1000 });
    const problems = [];
    page.on('console', (m) => {
        if (m.type() === 'error') problems.push(m.text());
    });
    page.on('pageerror', (e) => problems.push(String(e)));
    page.problems = problems;
    await page.setRequestInterception(true);
    page.on('request', async (req) => {
        const url = new URL(req.url());
        if (url.origin !== ORIGIN) return req.abort();
        const name = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
        const file = FAKED.has(name) ? path.join(here, name) : path.join(pageDir, name);
        try {
            const body = await fs.readFile(file);
            req.respond({ status: 200, contentType: TYPES[path.extname(file)] || 'application/octet-stream', body });
        } catch {
            req.respond({ status: 404, contentType: 'text/plain', body: 'not found' });
        }
    });
    await page.evaluateOnNewDocument((s) => {
        window.__fake = s;
    }, scenario);
    if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
    await page.goto(`${ORIGIN}/`);
    return page;
}

export async function ready(page) {
    await page.waitForFunction(() => document.body.dataset.ready === 'true' || document.querySelector('#alert').dataset.text);
}

export const text = (page, sel) => page.$eval(sel, (e) => e.textContent);
export const waitText = (page, sel, pattern) =>
    page.waitForFunction(
        (s, p) => new RegExp(p).test(document.querySelector(s)?.textContent ?? ''),
        { timeout: 5000 },
        sel,
        pattern.source ?? pattern,
    );

// Installed before the page's scripts: keeps what the page hands out as downloads (name, bytes)
// in window.__downloads instead of saving files.
export function captureDownloads() {
    window.__downloads = [];
    const make = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
        const entry = { type: blob.type };
        window.__downloads.push(entry);
        blob.arrayBuffer().then((b) => {
            entry.bytes = Array.from(new Uint8Array(b));
            entry.text = new TextDecoder().decode(new Uint8Array(b));
        });
        return make(blob);
    };
    HTMLAnchorElement.prototype.click = function () {
        if (this.download) window.__downloads.at(-1).name = this.download;
    };
}
