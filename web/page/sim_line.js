// Lines to simulated modems, through the WebSocket bridge of the local server (serve.mjs --sim).
// Same interface as the serial lines, so the page treats both alike.
import { LineError } from './serial.js';

const lines = new Map(); // port name -> SimLine, so a name always has one Line

// [] unless the page is served with simulated modems; never throws.
export async function simulatedPorts() {
  let list;
  try {
    const response = await fetch(new URL('/sim/ports', location.href), { cache: 'no-store' });
    if (!response.ok) return [];
    list = await response.json();
  } catch {
    return [];
  }
  if (!Array.isArray(list)) return [];
  return list
    .map((entry) => entry?.port)
    .filter((name) => typeof name === 'string' && /^COM[0-9]+$/.test(name))
    .map((name) => {
      if (!lines.has(name)) lines.set(name, new SimLine(name));
      return lines.get(name);
    });
}

const UNREACHABLE = 'The simulated modem server cannot be reached. Is serve.mjs still running with --sim? Reload the page once it is.';

export class SimLine {
  #name;
  #ws = null;
  #open = false;
  #settings = null;
  #replies = [];
  #lostReported = false;
  #busy = Promise.resolve();

  onBytes = null;
  onLost = null;

  constructor(name) {
    this.#name = name;
    this.label = `Simulated modem ${name}`;
    this.simulated = true;
  }

  get isOpen() {
    return this.#open;
  }

  get settings() {
    return this.#settings && { ...this.#settings };
  }

  open(settings) {
    return this.#serially(() => this.#openLine(settings));
  }

  // One socket for the line's life in the page: the device is closed and opened again on it.
  reopen(settings) {
    return this.#serially(async () => {
      await this.#closeDevice();
      await this.#openLine(settings);
    });
  }

  close() {
    return this.#serially(async () => {
      await this.#closeDevice();
      this.#dropSocket();
    });
  }

  async write(bytes) {
    if (!this.#open || !this.#ws || this.#ws.readyState !== WebSocket.OPEN) {
      throw new LineError(this.#lostReported ? 'gone' : 'other', this.#lostReported ? 'The simulated modem went away. Start the simulator again and reopen the port.' : 'The port is not open.');
    }
    this.#ws.send(bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
  }

  #serially(fn) {
    const run = this.#busy.then(fn);
    this.#busy = run.catch(() => {});
    return run;
  }

  async #socket() {
    if (this.#ws && this.#ws.readyState === WebSocket.OPEN) return this.#ws;
    this.#dropSocket();
    const url = new URL(`/sim/line?port=${encodeURIComponent(this.#name)}`, location.href);
    url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
    const ws = new WebSocket(url);
    ws.binaryType = 'arraybuffer';
    this.#ws = ws;
    await new Promise((resolve, reject) => {
      ws.onopen = resolve;
      ws.onerror = () => reject(new LineError('gone', `${this.#name} is not offered by the simulated modem server: is the simulator still running? Refresh the port list.`));
    });
    ws.onerror = null;
    ws.onmessage = (ev) => this.#message(ev.data);
    ws.onclose = () => this.#socketClosed(ws);
    return ws;
  }

  async #openLine(settings) {
    if (this.#open) throw new LineError('busy', 'The port is already open. Close it first.');
    const { baudRate, parity = 'none', stopBits = 1 } = settings ?? {};
    const ws = await this.#socket();
    ws.send(JSON.stringify({ open: { baudRate, parity, stopBits } }));
    const reply = await this.#reply();
    if (!reply.opened) {
      throw new LineError(reply.kind ?? 'other', reply.error ?? UNREACHABLE);
    }
    this.#settings = { baudRate, parity, stopBits };
    this.#open = true;
    this.#lostReported = false;
  }

  async #closeDevice() {
    if (!this.#open) return;
    this.#open = false;
    if (this.#ws?.readyState === WebSocket.OPEN) {
      this.#ws.send(JSON.stringify({ close: true }));
      await this.#reply();
    }
  }

  #reply() {
    return new Promise((resolve) => this.#replies.push(resolve));
  }

  #message(data) {
    if (typeof data !== 'string') {
      if (this.#open) this.onBytes?.(new Uint8Array(data));
      return;
    }
    let message;
    try {
      message = JSON.parse(data);
    } catch {
      return;
    }
    if (message.lost) this.#lose(message.lost);
    else if (message.fault) return; // bytes are lost; the line goes on
    else this.#replies.shift()?.(message);
  }

  #socketClosed(ws) {
    if (ws !== this.#ws) return;
    this.#ws = null;
    for (const resolve of this.#replies.splice(0)) resolve({ error: UNREACHABLE, kind: 'gone' });
    this.#lose('The connection to the simulated modem server was lost.');
  }

  #lose(why) {
    if (!this.#open || this.#lostReported) return;
    this.#open = false;
    this.#lostReported = true;
    this.#dropSocket();
    try {
      this.onLost?.(`The serial line was lost: ${why} Start it again and reopen the port.`);
    } catch (e) {
      console.error(e);
    }
  }

  #dropSocket() {
    const ws = this.#ws;
    this.#ws = null;
    if (!ws) return;
    ws.onclose = null;
    ws.onmessage = null;
    ws.onerror = null;
    for (const resolve of this.#replies.splice(0)) resolve({ error: UNREACHABLE, kind: 'gone' });
    if (ws.readyState === WebSocket.OPEN || ws.readyState === WebSocket.CONNECTING) ws.close();
  }
}
