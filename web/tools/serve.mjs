#!/usr/bin/env node
// Serves the page's static folder on 127.0.0.1 and, with --sim, bridges WebSockets to the
// simulated modems' pseudo-terminals so a browser can use them like serial ports.
//
//   node web/tools/serve.mjs --root build/web [--port N] [--sim] [--ports-dir DIR] [--test-devices]
//
// Bridge: GET /sim/ports -> [{port:'COM11'}, ...]; WebSocket /sim/line?port=COM11.
// Client -> server: text {open:{baudRate,parity,stopBits}} | {close:true} |
//   {signals:{break:bool,...}} | {unplug:true}; binary frames are bytes for the device.
// Server -> client: text {opened:true} | {closed:true} | {error:'...', kind:'busy'|'gone'|'other'}
//   | {lost:'...'} | {fault:'FramingError'|'BreakError'}; binary frames are bytes from the device.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import fsp from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { WebSocketServer } from 'ws';

const HOST = '127.0.0.1';
const SPEEDS = [1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600];
const COM_NAME = /^COM[0-9]{1,6}$/;
const LOOP_NAME = /^LOOP([0-9]{3,7})$/;

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.ico': 'image/x-icon',
  '.pdf': 'application/pdf',
  '.txt': 'text/plain; charset=utf-8',
  '.vtl': 'text/plain; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
  '.woff2': 'font/woff2',
  '.webmanifest': 'application/manifest+json',
};

const USAGE = `Usage: node serve.mjs --root DIR [--port N] [--sim] [--ports-dir DIR] [--test-devices]

Serves DIR on http://${HOST}:N/ (default port 8080; 0 picks a free one).
  --sim           offer the simulated modems (run vantorell-sim) at /sim/ports and /sim/line
  --ports-dir DIR where vantorell-sim registers its COM names (default
                  $XDG_RUNTIME_DIR/vantorell/ports, else /tmp/vantorell-UID/ports)
  --test-devices  also offer LOOP<baud> lines that echo bytes at that fixed speed (tests only)
`;

function fail(message) {
  process.stderr.write(`serve.mjs: ${message}\n`);
  process.exit(2);
}

function parseArgs(argv) {
  const options = { root: null, port: 8080, sim: false, portsDir: null, testDevices: false };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) fail(`${arg} needs a value\n${USAGE}`);
      return argv[++i];
    };
    if (arg === '--root') options.root = value();
    else if (arg === '--port') {
      const text = value();
      options.port = Number(text);
      if (!/^[0-9]+$/.test(text) || options.port > 65535) fail(`--port takes 0 to 65535, not "${text}"`);
    } else if (arg === '--sim') options.sim = true;
    else if (arg === '--ports-dir') options.portsDir = value();
    else if (arg === '--test-devices') options.testDevices = true;
    else if (arg === '--help' || arg === '-h') {
      process.stdout.write(USAGE);
      process.exit(0);
    } else fail(`unknown option "${arg}"\n${USAGE}`);
  }
  if (!options.root) fail(`--root is required\n${USAGE}`);
  return options;
}

export function defaultPortsDir() {
  const runtime = process.env.XDG_RUNTIME_DIR;
  if (runtime && path.isAbsolute(runtime)) return path.join(runtime, 'vantorell', 'ports');
  return path.join(os.tmpdir(), `vantorell-${process.getuid()}`, 'ports');
}

async function listPorts(portsDir) {
  let names;
  try {
    names = await fsp.readdir(portsDir);
  } catch {
    return [];
  }
  const ports = [];
  for (const name of names.filter((n) => COM_NAME.test(n))) {
    if (await devicePath(portsDir, name)) ports.push(name);
  }
  ports.sort((a, b) => Number(a.slice(3)) - Number(b.slice(3)));
  return ports.map((port) => ({ port }));
}

// Only a registered COM link to a character device counts, so a name cannot reach other files.
async function devicePath(portsDir, name) {
  if (!COM_NAME.test(name)) return null;
  const link = path.join(portsDir, name);
  try {
    if (!(await fsp.lstat(link)).isSymbolicLink()) return null;
    const target = await fsp.realpath(link);
    if (!(await fsp.stat(target)).isCharacterDevice()) return null;
    return target;
  } catch {
    return null;
  }
}

function run(program, args) {
  return new Promise((resolve) => {
    const child = spawn(program, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', (d) => (err += d));
    child.on('error', (e) => resolve(e.message));
    child.on('close', (code) => resolve(code === 0 ? '' : err.trim() || `${program} ended with ${code}`));
  });
}

function validLine(open) {
  if (!open || typeof open !== 'object') return 'open needs {baudRate, parity, stopBits}';
  if (!SPEEDS.includes(open.baudRate)) return `unsupported speed ${open.baudRate}; use one of ${SPEEDS.join(', ')}`;
  if (!['none', 'odd', 'even'].includes(open.parity ?? 'none')) return `unsupported parity ${open.parity}`;
  if (![1, 2].includes(open.stopBits ?? 1)) return `unsupported stop bits ${open.stopBits}`;
  return '';
}

// One pseudo-terminal opened for one socket, through a single descriptor: the simulator counts
// the opens it is notified of, and two opens in a row can reach it as one, after which it would
// think the port closed while we still use it. A `cat` sharing that descriptor does the blocking
// reads and hands the bytes over a pipe; it ends when the line hangs up.
class PtyDevice {
  constructor(devicePathName, onBytes, onGone) {
    this.path = devicePathName;
    this.onBytes = onBytes;
    this.onGone = onGone;
    this.fd = -1;
    this.reader = null;
    this.readerDone = Promise.resolve();
    this.writing = Promise.resolve();
    this.closed = false;
    this.finished = null;
  }

  async open(line) {
    // A pseudo-terminal holds no parity (the kernel refuses the flag), and the simulated modem
    // cannot see it there either: it is taken as agreeing. Speed and stop bits are set.
    const stty = [
      '-F', this.path, String(line.baudRate), 'raw', '-echo', 'cs8', 'clocal', '-crtscts',
      line.stopBits === 2 ? 'cstopb' : '-cstopb',
    ];
    const why = await run('stty', stty);
    if (why) throw Object.assign(new Error(`cannot set the line: ${why}`), { code: /busy/i.test(why) ? 'EBUSY' : undefined });
    this.fd = fs.openSync(this.path, fs.constants.O_RDWR | fs.constants.O_NOCTTY);
    const reader = spawn('cat', [], { stdio: [this.fd, 'pipe', 'ignore'] });
    this.reader = reader;
    this.readerDone = new Promise((resolve) => {
      reader.once('close', resolve);
      reader.once('error', resolve);
    });
    reader.stdout.on('data', (bytes) => this.closed || this.onBytes(bytes));
    reader.once('close', () => this.#gone());
    reader.once('error', () => this.#gone());
  }

  #gone() {
    if (this.closed) return;
    this.close();
    this.onGone();
  }

  write(bytes) {
    this.writing = this.writing.then(
      () =>
        new Promise((resolve) => {
          if (this.closed) return resolve();
          fs.write(this.fd, bytes, (err) => {
            resolve();
            if (err) this.#gone();
          });
        }),
    );
  }

  signals() {}

  // Resolves once the descriptor is closed; the reader has ended and writes under way are done.
  close() {
    if (!this.finished) {
      this.closed = true;
      if (this.reader && this.reader.exitCode === null && this.reader.signalCode === null) this.reader.kill();
      this.finished = Promise.all([this.readerDone, this.writing]).then(() => {
        if (this.fd >= 0) fs.closeSync(this.fd);
        this.fd = -1;
      });
    }
    return this.finished;
  }
}

// A loopback plug fixed at one speed: at that speed bytes come back as sent; at any other the
// receiver sees framing errors and garbled bytes, as a real UART would.
class LoopDevice {
  constructor(speed, onBytes, onGone, onFault) {
    this.speed = speed;
    this.onBytes = onBytes;
    this.onFault = onFault;
    this.line = null;
    this.closed = false;
  }

  async open(line) {
    this.line = line;
  }

  write(bytes) {
    if (this.closed) return;
    setTimeout(() => {
      if (this.closed) return;
      if (this.line.baudRate === this.speed) {
        this.onBytes(Buffer.from(bytes));
      } else {
        this.onFault('FramingError');
        this.onBytes(Buffer.from(Array.from(bytes, (b) => (b ^ 0x5a) | 0x80)));
      }
    }, 2);
  }

  signals(wanted) {
    if (wanted && wanted.break === true && !this.closed) this.onFault('BreakError');
  }

  close() {
    this.closed = true;
    return Promise.resolve();
  }
}

export async function startServer(options) {
  let root;
  try {
    root = fs.realpathSync(path.resolve(options.root));
  } catch {
    throw new Error(`--root ${options.root} does not exist (the page is built into build/web by scripts/build-web.sh)`);
  }
  if (!fs.statSync(root).isDirectory()) throw new Error(`--root ${options.root} is not a folder`);
  const portsDir = path.resolve(options.portsDir ?? defaultPortsDir());
  const held = new Map(); // port name -> socket that has it open
  let origins = [];

  const server = http.createServer((req, res) => {
    handle(req, res).catch((e) => {
      if (!res.headersSent) send(res, 500, `Internal error: ${e.message}\n`);
      else res.destroy();
    });
  });

  function send(res, status, text, type = 'text/plain; charset=utf-8') {
    res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store', 'X-Content-Type-Options': 'nosniff' });
    res.end(text);
  }

  // Pages on other sites resolved to this address (DNS rebinding) name a foreign host.
  function hostAllowed(req) {
    const hostHeader = req.headers.host ?? '';
    return origins.some((o) => o === `http://${hostHeader}`);
  }

  async function handle(req, res) {
    if (!hostAllowed(req)) return send(res, 421, 'This server answers only to its own address.\n');
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.setHeader('Allow', 'GET, HEAD');
      return send(res, 405, 'Only GET and HEAD are served.\n');
    }
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/sim/ports') {
      if (!options.sim) return send(res, 404, 'Simulated modems are not offered (start with --sim).\n');
      return send(res, 200, JSON.stringify(await listPorts(portsDir)), MIME['.json']);
    }
    let relative;
    try {
      relative = decodeURIComponent(url.pathname);
    } catch {
      return send(res, 400, 'Bad path.\n');
    }
    if (relative.includes('\0')) return send(res, 400, 'Bad path.\n');
    let file = path.resolve(root, '.' + path.posix.normalize(relative));
    let real;
    try {
      real = await fsp.realpath(file);
      if ((await fsp.stat(real)).isDirectory()) {
        file = path.join(real, 'index.html');
        real = await fsp.realpath(file);
      }
    } catch {
      return send(res, 404, 'Not found.\n');
    }
    if (real !== root && !real.startsWith(root + path.sep)) return send(res, 404, 'Not found.\n');
    const stat = await fsp.stat(real);
    if (!stat.isFile()) return send(res, 404, 'Not found.\n');
    const type = MIME[path.extname(real).toLowerCase()] ?? 'application/octet-stream';
    res.writeHead(200, {
      'Content-Type': type,
      'Content-Length': stat.size,
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
    });
    if (req.method === 'HEAD') return res.end();
    fs.createReadStream(real).on('error', () => res.destroy()).pipe(res);
  }

  const wss = new WebSocketServer({ noServer: true, maxPayload: 1 << 20 });

  server.on('upgrade', (req, socket, head) => {
    const refuse = (status, text) => {
      socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Type: text/plain\r\n\r\n${text}\n`);
    };
    const url = new URL(req.url, 'http://x');
    if (!options.sim || url.pathname !== '/sim/line') return refuse('404 Not Found', 'No such socket.');
    if (!hostAllowed(req) || !origins.includes(req.headers.origin)) {
      return refuse('403 Forbidden', 'Only pages served here may use the simulated modems.');
    }
    const name = url.searchParams.get('port') ?? '';
    const loop = options.testDevices ? LOOP_NAME.exec(name) : null;
    if (!COM_NAME.test(name) && !loop) return refuse('400 Bad Request', 'Name a port COM<number>.');
    (loop ? Promise.resolve('loop') : devicePath(portsDir, name)).then((device) => {
      if (!device) return refuse('404 Not Found', `${name} is not a simulated modem here.`);
      wss.handleUpgrade(req, socket, head, (ws) => bridge(ws, name, device, loop ? Number(loop[1]) : 0));
    });
  });

  function bridge(ws, name, device, loopSpeed) {
    let dev = null;
    const control = (message) => ws.readyState === ws.OPEN && ws.send(JSON.stringify(message));
    const release = () => {
      const closing = dev ? dev.close() : Promise.resolve();
      dev = null;
      if (held.get(name) === ws) held.delete(name);
      return closing;
    };
    const lost = (text) => {
      release();
      control({ lost: text });
      ws.close(1000, 'lost');
    };
    ws.on('message', async (data, isBinary) => {
      if (isBinary) {
        if (dev) dev.write(Buffer.from(data));
        return;
      }
      let message;
      try {
        message = JSON.parse(String(data));
      } catch {
        return control({ error: 'control messages are JSON text', kind: 'other' });
      }
      if (message.open) {
        const why = validLine(message.open);
        if (why) return control({ error: why, kind: 'other' });
        const owner = held.get(name);
        if (owner && owner !== ws) {
          return control({ error: `${name} is already open in another tab or window: close it there first.`, kind: 'busy' });
        }
        await release();
        held.set(name, ws);
        const line = { baudRate: message.open.baudRate, parity: message.open.parity ?? 'none', stopBits: message.open.stopBits ?? 1 };
        const onBytes = (bytes) => ws.readyState === ws.OPEN && ws.send(bytes, { binary: true });
        const onGone = () => lost(`${name} went away: the simulated modem stopped.`);
        const opened = loopSpeed
          ? new LoopDevice(loopSpeed, onBytes, onGone, (fault) => control({ fault }))
          : new PtyDevice(device, onBytes, onGone);
        try {
          await opened.open(line);
        } catch (e) {
          held.delete(name);
          if (e.code === 'EBUSY') {
            return control({ error: `${name} is in use by another program (the desktop tool or a terminal): close it there first.`, kind: 'busy' });
          }
          if (e.code === 'EACCES' || e.code === 'EPERM') {
            return control({ error: `No permission to open ${name}: run the server as the user who runs the simulator.`, kind: 'denied' });
          }
          const gone = e.code === 'ENOENT' || e.code === 'EIO' || e.code === 'ENXIO';
          return control({ error: `Cannot open ${name}: ${e.message}`, kind: gone ? 'gone' : 'other' });
        }
        if (ws.readyState !== ws.OPEN) return opened.close();
        dev = opened;
        control({ opened: true });
      } else if (message.close) {
        await release();
        control({ closed: true });
      } else if (message.signals) {
        if (dev) dev.signals(message.signals);
      } else if (message.unplug) {
        lost(`${name} was unplugged.`);
      } else {
        control({ error: 'unknown control message', kind: 'other' });
      }
    });
    ws.on('close', release);
    ws.on('error', release);
  }

  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port, HOST, () => {
      const port = server.address().port;
      origins = [`http://${HOST}:${port}`, `http://localhost:${port}`];
      const stop = () =>
        new Promise((done) => {
          for (const ws of wss.clients) ws.terminate();
          server.close(() => done());
          server.closeAllConnections();
        });
      resolve({ url: `${origins[0]}/`, port, stop });
    });
  });
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  const options = parseArgs(process.argv.slice(2));
  startServer(options)
    .then(({ url, stop }) => {
      process.stdout.write(`Serving ${path.resolve(options.root)} at ${url}\n`);
      if (options.sim) {
        const dir = path.resolve(options.portsDir ?? defaultPortsDir());
        process.stdout.write(`Simulated modems from ${dir}\n`);
        listPorts(dir).then((ports) => {
          if (!ports.length) process.stdout.write(`No simulated modem there yet: start vantorell-sim --ports-dir ${dir}\n`);
        });
      }
      const quit = () => stop().then(() => process.exit(0));
      process.on('SIGINT', quit);
      process.on('SIGTERM', quit);
    })
    .catch((e) => fail(e.code === 'EADDRINUSE' ? `port ${options.port} is in use: pick another with --port` : e.message));
}
