// Serial lines through the browser's Web Serial API. A Line hides the reader/writer locks and
// the receive errors, so the page sees bytes, a lost line, or a LineError that says what to do.

export class LineError extends Error {
  constructor(kind, message) {
    super(message);
    this.name = 'LineError';
    this.kind = kind; // 'busy' | 'denied' | 'gone' | 'unsupported' | 'other'
  }
}

export const LOST_MESSAGE = 'The serial line was lost: was the adapter unplugged? Plug it back in and open the port again.';

// Receive errors end the read stream but not the line: bytes are lost, a new reader goes on.
const RECEIVE_ERRORS = new Set(['FramingError', 'ParityError', 'BreakError', 'BufferOverrunError']);

const onLinux = () => /Linux/.test(navigator.userAgent) && !/Android/.test(navigator.userAgent);

const BUSY_ADVICE = () =>
  'The serial port cannot be opened: another program is probably using it. ' +
  'Close the other program (a terminal, another browser tab or the desktop tool) and try again.' +
  (onLinux()
    ? ' If nothing else uses it, your user may lack access: join the dialout group ' +
      '(or the group that owns the device) and log in again.'
    : '');

const DENIED_ADVICE = () =>
  'The browser did not allow access to the serial port.' +
  (onLinux()
    ? ' On Linux, join the dialout group (or the group that owns the device) and log in again.'
    : ' Allow serial ports for this page in the browser\'s site settings and try again.');

export function serialSupported() {
  return typeof navigator !== 'undefined' && !!navigator.serial;
}

function unsupported() {
  return new LineError(
    'unsupported',
    'This browser has no serial port access. Use a current Chromium, Chrome or Edge, and open the page from https:// or http://localhost.',
  );
}

const lines = new WeakMap(); // SerialPort -> SerialLine, so a port always has one Line

function lineFor(port) {
  let line = lines.get(port);
  if (!line) {
    line = new SerialLine(port);
    lines.set(port, line);
  }
  return line;
}

// Must be called from a click: browsers show the chooser only during a user gesture.
export async function choosePort() {
  if (!serialSupported()) throw unsupported();
  let port;
  try {
    port = await navigator.serial.requestPort();
  } catch (e) {
    if (e?.name === 'NotFoundError' || e?.name === 'AbortError') return null;
    if (e?.name === 'SecurityError' || e?.name === 'NotAllowedError') {
      throw new LineError('denied', 'The browser refused to show the port chooser. Choose the port with a click on the button; if it stays refused, allow serial ports for this page in the browser\'s site settings.');
    }
    throw new LineError('other', `The port chooser failed: ${e?.message ?? e}`);
  }
  return lineFor(port);
}

export async function grantedPorts() {
  if (!serialSupported()) return [];
  try {
    return (await navigator.serial.getPorts()).map(lineFor);
  } catch {
    return [];
  }
}

// Calls back when an adapter is plugged in or out, so a port list can be refreshed. Returns the
// function that stops watching.
export function watchPorts(callback) {
  if (!serialSupported()) return () => {};
  const changed = () => callback();
  navigator.serial.addEventListener('connect', changed);
  navigator.serial.addEventListener('disconnect', changed);
  return () => {
    navigator.serial.removeEventListener('connect', changed);
    navigator.serial.removeEventListener('disconnect', changed);
  };
}

const hex4 = (n) => n.toString(16).padStart(4, '0');

function labelOf(port) {
  let info = {};
  try {
    info = port.getInfo() ?? {};
  } catch {
    // a port without information still works
  }
  if (info.usbVendorId !== undefined) {
    return `USB serial ${hex4(info.usbVendorId)}:${hex4(info.usbProductId ?? 0)}`;
  }
  if (info.bluetoothServiceClassId !== undefined) return 'Bluetooth serial port';
  return 'Serial port';
}

function checkSettings(settings) {
  const { baudRate, parity = 'none', stopBits = 1 } = settings ?? {};
  if (!Number.isInteger(baudRate) || baudRate <= 0) throw new LineError('other', `Not a line speed: ${baudRate}`);
  if (!['none', 'odd', 'even'].includes(parity)) throw new LineError('other', `Not a parity: ${parity}`);
  if (stopBits !== 1 && stopBits !== 2) throw new LineError('other', `Not a number of stop bits: ${stopBits}`);
  return { baudRate, parity, stopBits };
}

function openError(e, port) {
  // A device that was unplugged also fails to open with NetworkError, not only a busy one.
  if (port.connected === false) {
    return new LineError('gone', 'The serial adapter is not plugged in. Plug it back in and choose it again.');
  }
  switch (e?.name) {
    case 'InvalidStateError':
      return new LineError('busy', 'The port is already open in this page. Close it first.');
    case 'NetworkError':
      return new LineError('busy', BUSY_ADVICE());
    case 'SecurityError':
    case 'NotAllowedError':
      return new LineError('denied', DENIED_ADVICE());
    case 'NotFoundError':
      return new LineError('gone', 'The serial port is no longer there. Plug the adapter back in and choose it again.');
    case 'TypeError':
      return new LineError('other', `The port cannot be opened with these settings: ${e.message}`);
    default:
      return new LineError('other', `The port cannot be opened: ${e?.message ?? e}`);
  }
}

export class SerialLine {
  #port;
  #open = false;
  #settings = null;
  #reader = null;
  #readLoop = null;
  #stopping = false;
  #lostReported = false;
  #writing = Promise.resolve();
  #writer = null;
  #busy = Promise.resolve(); // open/reopen/close one after another

  onBytes = null;
  onLost = null;

  constructor(port) {
    this.#port = port;
    this.label = labelOf(port);
    this.simulated = false;
    navigator.serial?.addEventListener?.('disconnect', (ev) => {
      if (ev.target === port || ev.port === port) this.#lose();
    });
  }

  get isOpen() {
    return this.#open;
  }

  get settings() {
    return this.#settings && { ...this.#settings };
  }

  open(settings) {
    return this.#serially(() => this.#openPort(checkSettings(settings)));
  }

  reopen(settings) {
    const wanted = checkSettings(settings);
    return this.#serially(async () => {
      await this.#shutdown();
      await this.#openPort(wanted);
    });
  }

  close() {
    return this.#serially(() => this.#shutdown());
  }

  write(bytes) {
    const job = this.#writing.then(async () => {
      if (!this.#open) {
        throw new LineError(this.#lostReported ? 'gone' : 'other', this.#lostReported ? LOST_MESSAGE : 'The serial port is not open.');
      }
      const writable = this.#port.writable;
      if (!writable) {
        this.#lose();
        throw new LineError('gone', LOST_MESSAGE);
      }
      const writer = writable.getWriter();
      this.#writer = writer;
      try {
        await writer.write(bytes);
      } catch (e) {
        if (e?.name === 'NetworkError' || !this.#port.writable) {
          this.#lose();
          throw new LineError('gone', LOST_MESSAGE);
        }
        throw new LineError('other', `Writing to the serial port failed: ${e?.message ?? e}`);
      } finally {
        this.#writer = null;
        writer.releaseLock();
      }
    });
    this.#writing = job.catch(() => {});
    return job;
  }

  #serially(fn) {
    const run = this.#busy.then(fn);
    this.#busy = run.catch(() => {});
    return run;
  }

  async #openPort(settings) {
    if (this.#open) throw new LineError('busy', 'The port is already open. Close it first.');
    try {
      await this.#port.open({ ...settings, dataBits: 8, flowControl: 'none', bufferSize: 4096 });
    } catch (e) {
      throw openError(e, this.#port);
    }
    // The desktop tool holds DTR low and RTS high; some adapters reset the module on DTR.
    try {
      await this.#port.setSignals({ dataTerminalReady: false, requestToSend: true });
    } catch {
      // not every adapter has the lines
    }
    this.#settings = settings;
    this.#open = true;
    this.#stopping = false;
    this.#lostReported = false;
    this.#readLoop = this.#read();
  }

  async #read() {
    let failures = 0;
    while (this.#open && !this.#stopping) {
      const readable = this.#port.readable;
      if (!readable) break;
      const reader = readable.getReader();
      this.#reader = reader;
      try {
        for (;;) {
          const { value, done } = await reader.read();
          if (done) break;
          if (value?.length) {
            failures = 0;
            this.onBytes?.(value);
          }
        }
      } catch (e) {
        if (e?.name === 'NetworkError') break;
        // Anything not known to be harmless counts; a line that keeps failing is treated as lost.
        if (!RECEIVE_ERRORS.has(e?.name) && ++failures >= 3) break;
      } finally {
        reader.releaseLock();
        this.#reader = null;
      }
    }
    if (this.#open && !this.#stopping) this.#lose();
  }

  // Reported once; the port is then closed quietly so nothing stays locked or open.
  #lose() {
    if (!this.#open || this.#stopping || this.#lostReported) return;
    this.#lostReported = true;
    this.#serially(() => this.#shutdown());
    try {
      this.onLost?.(LOST_MESSAGE);
    } catch (e) {
      console.error(e);
    }
  }

  async #shutdown() {
    if (!this.#open) return;
    this.#stopping = true;
    try {
      await this.#reader?.cancel();
    } catch {
      // the stream may already have failed
    }
    await this.#readLoop;
    // A write the adapter never completes (a stuck driver) must not keep the port open.
    const settled = await Promise.race([this.#writing.then(() => true), new Promise((r) => setTimeout(r, 2000, false))]);
    if (!settled) await this.#writer?.abort().catch(() => {});
    await this.#writing;
    this.#open = false;
    this.#readLoop = null;
    try {
      await this.#port.close();
    } catch {
      // already closed by the browser after a loss
    }
  }
}
