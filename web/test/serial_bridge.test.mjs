// serve.mjs: what it serves, and who may reach the simulated modems through it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { test } from 'node:test';
import WebSocket from 'ws';
import { WEB_DIR, startServer, startSim, tempDir } from './support/rig.mjs';

// Raw requests: fetch would normalise the paths and fix the Host header this test varies.
function request(url, { method = 'GET', path: rawPath = '/', headers = {} } = {}) {
  const { hostname, port } = new URL(url);
  return new Promise((resolve, reject) => {
    const req = http.request({ hostname, port, method, path: rawPath, headers }, (res) => {
      let body = '';
      res.on('data', (d) => (body += d));
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body }));
    });
    req.on('error', reject);
    req.end();
  });
}

function site(t) {
  const dir = tempDir(t);
  const root = path.join(dir, 'root');
  fs.mkdirSync(path.join(root, 'empty'), { recursive: true });
  fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>x</title>');
  fs.writeFileSync(path.join(root, 'app.js'), 'export {};');
  fs.writeFileSync(path.join(root, 'vantorell-engine.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  fs.writeFileSync(path.join(dir, 'secret.txt'), 'outside');
  fs.symlinkSync(path.join(dir, 'secret.txt'), path.join(root, 'link.txt'));
  return root;
}

test('static files: types, index, and nothing outside the root or listed', async (t) => {
  const server = await startServer(t, { root: site(t), sim: false });
  const cases = [
    { path: '/', status: 200, type: /^text\/html/ },
    { path: '/app.js', status: 200, type: /^text\/javascript/ },
    { path: '/vantorell-engine.wasm', status: 200, type: /^application\/wasm$/ },
    { path: '/empty/', status: 404 },
    { path: '/missing.js', status: 404 },
    { path: '/../secret.txt', status: 404 },
    { path: '/%2e%2e/secret.txt', status: 404 },
    { path: '/empty/..%2f..%2fsecret.txt', status: 404 },
    { path: '/link.txt', status: 404 },
    { path: '/app.js%00.html', status: 400 },
    { path: '/sim/ports', status: 404 },
  ];
  for (const c of cases) {
    const res = await request(server.url, { path: c.path });
    assert.equal(res.status, c.status, c.path);
    if (c.type) assert.match(res.type, c.type, c.path);
    assert.doesNotMatch(res.body, /outside/, c.path);
  }
  assert.equal((await request(server.url, { method: 'POST', path: '/app.js' })).status, 405);
  const { port } = new URL(server.url);
  assert.equal((await request(server.url, { headers: { Host: `localhost:${port}` } })).status, 200);
  assert.equal((await request(server.url, { headers: { Host: `attacker.example:${port}` } })).status, 421);
});

// Resolves with what the upgrade got: 'open', or the HTTP status it was refused with.
function upgrade(url, { port, origin }) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`${url.replace('http', 'ws')}sim/line?port=${encodeURIComponent(port)}`, origin ? { origin } : {});
    ws.on('open', () => {
      ws.close();
      resolve('open');
    });
    ws.on('unexpected-response', (req, res) => {
      res.resume();
      resolve(res.statusCode);
    });
    ws.on('error', reject);
  });
}

test('the modem bridge answers only its own pages, and only for registered modems', async (t) => {
  const sim = await startSim(t, { modems: 1 });
  const server = await startServer(t, { portsDir: sim.portsDir });
  const own = server.origin;
  const [com] = sim.ports;
  fs.writeFileSync(path.join(sim.portsDir, 'COM77'), 'a file, not a device');
  fs.symlinkSync('/etc/passwd', path.join(sim.portsDir, 'COM78'));
  const cases = [
    { port: com, origin: own, result: 'open' },
    { port: com, origin: own.replace('127.0.0.1', 'localhost'), result: 'open' },
    { port: com, origin: 'http://attacker.example', result: 403 },
    { port: com, origin: undefined, result: 403 },
    { port: 'COM99', origin: own, result: 404 },
    { port: 'COM77', origin: own, result: 404 },
    { port: 'COM78', origin: own, result: 404 },
    { port: `../${com}`, origin: own, result: 400 },
    { port: 'LOOP9600', origin: own, result: 400 },
  ];
  for (const c of cases) {
    assert.equal(await upgrade(server.url, c), c.result, `${c.port} from ${c.origin}`);
  }
  const listed = await (await fetch(server.url + 'sim/ports')).json();
  assert.deepEqual(listed, sim.ports.map((port) => ({ port })));
});

test('bad command lines are refused with a message', () => {
  const serve = path.join(WEB_DIR, 'tools', 'serve.mjs');
  const cases = [
    { args: [], says: /--root is required/ },
    { args: ['--root', WEB_DIR, '--port', 'eighty'], says: /--port takes/ },
    { args: ['--root', WEB_DIR, '--frobnicate'], says: /unknown option/ },
    { args: ['--root', path.join(WEB_DIR, 'no-such-folder'), '--port', '0'], says: /does not exist.*build-web/ },
  ];
  for (const c of cases) {
    const run = spawnSync(process.execPath, [serve, ...c.args], { encoding: 'utf8', timeout: 10000 });
    assert.equal(run.status, 2, c.args.join(' '));
    assert.match(run.stderr, c.says);
  }
});
