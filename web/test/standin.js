// Stand-in for navigator.serial, injected before the page loads in browser tests. Each port is a
// line of serve.mjs's bridge (/sim/line?port=NAME); the rules the real API enforces are kept so
// the page cannot rely on anything a browser would refuse.
//
// Test hooks on window.__standin:
//   choose(name | null, info?)  what the next port chooser "picks" (null: the user cancels)
//   grant(name, info?)          a port granted before (getPorts returns it)
//   unplug(name)                the bridge drops the device: reads fail with NetworkError
//   plug(name, info?)           the device comes back (as a new port object) and is granted
//   fault(name, errorName)      a receive error (FramingError, ParityError, BreakError, ...)
//   log                         calls made on the stand-in, for assertions
(() => {
  if (window.__standin) return;

  const DEFAULT_INFO = { usbVendorId: 0x0403, usbProductId: 0x6001 };
  const RECEIVE_ERRORS = {
    FramingError: 'A framing error has been detected on the device.',
    ParityError: 'A parity error has been detected on the device.',
    BreakError: 'A break condition has been detected.',
    BufferOverrunError: 'A buffer overrun has been detected.',
  };
  const ports = new Map(); // name -> StandinPort
  const granted = new Set();
  const log = [];
  let chosen = null;

  const fail = (name, message) => new DOMException(message, name);

  class StandinPort extends EventTarget {
    #name;
    #info;
    #state = 'closed'; // closed | opening | opened | closing
    #ws = null;
    #readable = null;
    #readController = null;
    #writable = null;
    #writeController = null;
    #pending = []; // bytes that came while no readable stream was taken
    #lost = false;
    #replies = [];
    #options = null;
    onconnect = null;
    ondisconnect = null;

    constructor(name, info) {
      super();
      this.#name = name;
      this.#info = { ...info };
    }

    get __name() {
      return this.#name;
    }

    get connected() {
      return !this.#lost;
    }

    getInfo() {
      return { ...this.#info };
    }

    // A stream errored by a receive error is replaced on the next access; a lost device has none.
    get readable() {
      if (this.#state !== 'opened' || this.#lost) return null;
      if (!this.#readable) this.#makeReadable();
      return this.#readable;
    }

    get writable() {
      if (this.#state !== 'opened' || this.#lost) return null;
      if (!this.#writable) this.#makeWritable();
      return this.#writable;
    }

    async open(options) {
      log.push(['open', this.#name, options]);
      if (!options || options.baudRate === undefined) {
        throw new TypeError("Failed to execute 'open' on 'SerialPort': required member baudRate is undefined.");
      }
      const baudRate = Number(options.baudRate);
      if (!Number.isInteger(baudRate) || baudRate <= 0) {
        throw new TypeError('Requested baud rate must be non-zero.');
      }
      const dataBits = options.dataBits ?? 8;
      const stopBits = options.stopBits ?? 1;
      const parity = options.parity ?? 'none';
      const flowControl = options.flowControl ?? 'none';
      if (![7, 8].includes(dataBits)) throw new TypeError('Requested number of data bits must be 7 or 8.');
      if (![1, 2].includes(stopBits)) throw new TypeError('Requested number of stop bits must be 1 or 2.');
      if (!['none', 'even', 'odd'].includes(parity)) {
        throw new TypeError(`The provided value '${parity}' is not a valid enum value of type ParityType.`);
      }
      if (!['none', 'hardware'].includes(flowControl)) {
        throw new TypeError(`The provided value '${flowControl}' is not a valid enum value of type FlowControlType.`);
      }
      if (this.#state === 'opening') throw fail('InvalidStateError', 'A call to open() is already in progress.');
      if (this.#state !== 'closed') throw fail('InvalidStateError', 'The port is already open.');
      if (this.#lost) throw fail('NetworkError', 'Failed to open serial port.');
      this.#state = 'opening';
      try {
        const ws = new WebSocket(`${location.origin.replace(/^http/, 'ws')}/sim/line?port=${encodeURIComponent(this.#name)}`);
        ws.binaryType = 'arraybuffer';
        this.#ws = ws;
        await new Promise((resolve, reject) => {
          ws.onopen = resolve;
          ws.onerror = () => reject(new Error('socket'));
        });
        ws.onmessage = (ev) => this.#message(ev.data);
        ws.onclose = () => this.#socketClosed();
        ws.send(JSON.stringify({ open: { baudRate, parity, stopBits } }));
        const reply = await this.#reply();
        if (!reply.opened) throw new Error(reply.error ?? 'no reply');
      } catch (e) {
        log.push(['open failed', this.#name, String(e.message)]);
        this.#dropSocket();
        this.#state = 'closed';
        throw fail('NetworkError', 'Failed to open serial port.');
      }
      this.#options = { baudRate, dataBits, stopBits, parity, flowControl };
      this.#pending = [];
      this.#state = 'opened';
    }

    async setSignals(signals) {
      if (!signals || Object.keys(signals).length === 0) {
        throw new TypeError('Signals dictionary is empty.');
      }
      if (this.#state !== 'opened' || this.#lost) throw fail('InvalidStateError', 'The port is closed.');
      log.push(['setSignals', this.#name, signals]);
      this.#ws.send(JSON.stringify({ signals }));
    }

    async getSignals() {
      if (this.#state !== 'opened' || this.#lost) throw fail('InvalidStateError', 'The port is closed.');
      return { dataCarrierDetect: false, clearToSend: true, ringIndicator: false, dataSetReady: true };
    }

    async close() {
      log.push(['close', this.#name]);
      if (this.#state !== 'opened') throw fail('InvalidStateError', 'The port is already closed.');
      // As in the browser: cancelling or aborting a locked stream rejects with a TypeError.
      const cancelled = this.#readable ? this.#readable.cancel() : Promise.resolve();
      const aborted = this.#writable ? this.#writable.abort() : Promise.resolve();
      await Promise.all([cancelled, aborted]);
      this.#state = 'closing';
      if (this.#ws && this.#ws.readyState === WebSocket.OPEN) {
        this.#ws.send(JSON.stringify({ close: true }));
        await Promise.race([this.#reply(), new Promise((r) => setTimeout(r, 2000))]);
      }
      this.#dropSocket();
      this.#readable = null;
      this.#writable = null;
      this.#state = 'closed';
    }

    async forget() {
      granted.delete(this.#name);
      if (this.#state === 'opened') await this.close().catch(() => {});
    }

    __unplug() {
      if (this.#ws && this.#ws.readyState === WebSocket.OPEN) this.#ws.send(JSON.stringify({ unplug: true }));
      else this.#deviceLost('unplugged');
    }

    __fault(name) {
      this.#receiveError(name);
    }

    #reply() {
      return new Promise((resolve) => this.#replies.push(resolve));
    }

    #message(data) {
      if (typeof data !== 'string') {
        const bytes = new Uint8Array(data);
        if (this.#readController) this.#readController.enqueue(bytes);
        else this.#pending.push(bytes);
        return;
      }
      const message = JSON.parse(data);
      if (message.lost) this.#deviceLost(message.lost);
      else if (message.fault) this.#receiveError(message.fault);
      else if (this.#replies.length) this.#replies.shift()(message);
    }

    #receiveError(name) {
      log.push(['fault', this.#name, name]);
      const controller = this.#readController;
      this.#readable = null;
      this.#readController = null;
      if (controller) controller.error(fail(name, RECEIVE_ERRORS[name] ?? 'A receive error occurred.'));
    }

    #socketClosed() {
      if (this.#state === 'opened' && !this.#lost) this.#deviceLost('the bridge went away');
      for (const resolve of this.#replies.splice(0)) resolve({ error: 'socket closed' });
    }

    #deviceLost(why) {
      if (this.#lost) return;
      log.push(['lost', this.#name, why]);
      this.#lost = true;
      granted.delete(this.#name);
      const error = fail('NetworkError', 'The device has been lost.');
      if (this.#readController) this.#readController.error(error);
      if (this.#writeController) this.#writeController.error(error);
      this.#readController = null;
      this.#writeController = null;
      this.#readable = null;
      this.#writable = null;
      this.#dropSocket();
      const ev = new Event('disconnect', { bubbles: true });
      this.dispatchEvent(ev);
      this.ondisconnect?.(ev);
      const atSerial = new Event('disconnect');
      Object.defineProperty(atSerial, 'target', { value: this });
      serial.dispatchEvent(atSerial);
      serial.ondisconnect?.(atSerial);
    }

    #makeReadable() {
      const port = this;
      const stream = new ReadableStream({
        type: 'bytes',
        start(controller) {
          port.#readController = controller;
          for (const bytes of port.#pending.splice(0)) controller.enqueue(bytes);
        },
        cancel() {
          if (port.#readable === stream) {
            port.#readController = null;
            port.#readable = null;
          }
        },
      });
      this.#readable = stream;
    }

    #makeWritable() {
      const port = this;
      const stream = new WritableStream({
        start(controller) {
          port.#writeController = controller;
        },
        write(chunk) {
          let bytes;
          if (chunk instanceof ArrayBuffer) bytes = new Uint8Array(chunk);
          else if (ArrayBuffer.isView(chunk)) bytes = new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.byteLength);
          else throw new TypeError('Chunk is not an ArrayBuffer or ArrayBufferView type.');
          if (port.#lost || !port.#ws || port.#ws.readyState !== WebSocket.OPEN) {
            throw fail('NetworkError', 'The device has been lost.');
          }
          log.push(['write', port.#name, new TextDecoder('latin1').decode(bytes)]);
          port.#ws.send(bytes.slice());
        },
        abort() {
          if (port.#writable === stream) {
            port.#writeController = null;
            port.#writable = null;
          }
        },
        close() {
          if (port.#writable === stream) {
            port.#writeController = null;
            port.#writable = null;
          }
        },
      });
      this.#writable = stream;
    }

    #dropSocket() {
      const ws = this.#ws;
      this.#ws = null;
      if (ws) {
        ws.onclose = null;
        ws.onmessage = null;
        if (ws.readyState === WebSocket.OPEN || ws.readyState === WebSocket.CONNECTING) ws.close();
      }
    }
  }

  function portFor(name, info) {
    let port = ports.get(name);
    if (!port) {
      port = new StandinPort(name, info ?? DEFAULT_INFO);
      ports.set(name, port);
    }
    return port;
  }

  function matches(info, filter) {
    if (filter.usbVendorId !== undefined && filter.usbVendorId !== info.usbVendorId) return false;
    if (filter.usbProductId !== undefined && filter.usbProductId !== info.usbProductId) return false;
    return true;
  }

  class StandinSerial extends EventTarget {
    onconnect = null;
    ondisconnect = null;

    async requestPort(options = {}) {
      log.push(['requestPort', options]);
      const filters = options.filters ?? [];
      for (const filter of filters) {
        if (filter.usbVendorId === undefined && filter.bluetoothServiceClassId === undefined) {
          throw new TypeError("Failed to execute 'requestPort' on 'Serial': A filter must provide a property to filter by.");
        }
      }
      if (!navigator.userActivation.isActive) {
        throw fail('SecurityError', "Failed to execute 'requestPort' on 'Serial': Must be handling a user gesture to show a permission request.");
      }
      if (!chosen) throw fail('NotFoundError', 'No port selected by the user.');
      const port = portFor(chosen.name, chosen.info);
      if (filters.length && !filters.some((f) => matches(port.getInfo(), f))) {
        throw fail('NotFoundError', 'No port selected by the user.');
      }
      granted.add(chosen.name);
      return port;
    }

    async getPorts() {
      return [...granted].map((name) => portFor(name));
    }
  }

  const serial = new StandinSerial();
  Object.defineProperty(Navigator.prototype, 'serial', { configurable: true, get: () => serial });

  window.__standin = {
    choose(name, info) {
      chosen = name ? { name, info: info ?? DEFAULT_INFO } : null;
    },
    grant(name, info) {
      portFor(name, info);
      granted.add(name);
    },
    unplug(name) {
      ports.get(name)?.__unplug();
    },
    plug(name, info) {
      const old = ports.get(name);
      if (old?.connected) return;
      ports.delete(name);
      const port = portFor(name, info ?? old?.getInfo());
      granted.add(name);
      const ev = new Event('connect', { bubbles: true });
      port.dispatchEvent(ev);
      const atSerial = new Event('connect');
      Object.defineProperty(atSerial, 'target', { value: port });
      serial.dispatchEvent(atSerial);
      serial.onconnect?.(atSerial);
    },
    fault(name, errorName) {
      ports.get(name)?.__fault(errorName);
    },
    log,
  };
})();
