// The modem engine, compiled to WebAssembly: the same tables, parsers, settings schema and
// settings-file codec as the window and the command line. The page drives a port with bytes,
// time and the reopens it carries out; everything else it learns from the events.

const MODULE = './vantorell-engine.mjs';

class EnginePort {
  constructor(engine, id) {
    this.engine = engine;
    this.id = id;
  }

  received(bytes) {
    if (!bytes || bytes.length === 0) return;
    const m = this.engine.module;
    const at = m._malloc(bytes.length);
    m.HEAPU8.set(bytes, at);
    m._vt_received(this.id, at, bytes.length);
    m._free(at);
  }

  tick(nowMs) {
    this.engine.module._vt_tick(this.id, nowMs);
  }

  lost(why = '') {
    this.engine.withText(why, (p) => this.engine.module._vt_lost(this.id, p));
  }

  reopened(error = '') {
    this.engine.withText(error, (p) => this.engine.module._vt_reopened(this.id, p));
  }

  // {job:'find'|'read'|'write'|'reset'|'send'|'search'|'connect'|'cancel', settings?, text?, address?}
  start(job) {
    let argument = '';
    if (job.job === 'write') argument = JSON.stringify(stringsOnly(job.settings ?? {}));
    else if (job.job === 'send') argument = String(job.text ?? '');
    else if (job.job === 'connect') argument = String(job.address ?? '');
    this.engine.withText(job.job, (j) =>
      this.engine.withText(argument, (a) => this.engine.module._vt_start(this.id, j, a)));
  }

  // {actions:[{write:Uint8Array}|{reopen:{baudRate,parity,stopBits}}], events:[...], busy}
  take() {
    const m = this.engine.module;
    const taken = JSON.parse(m.UTF8ToString(m._vt_take(this.id)));
    taken.actions = taken.actions.map((a) => (a.write ? { write: Uint8Array.from(a.write) } : a));
    return taken;
  }

  free() {
    this.engine.module._vt_port_free(this.id);
  }
}

function stringsOnly(settings) {
  const out = {};
  for (const [key, value] of Object.entries(settings)) out[key] = String(value);
  return out;
}

class Engine {
  constructor(module) {
    this.module = module;
    this.schemaRows = JSON.parse(module.UTF8ToString(module._vt_schema()));
  }

  withText(text, use) {
    const m = this.module;
    const size = m.lengthBytesUTF8(text) + 1;
    const at = m._malloc(size);
    m.stringToUTF8(text, at, size);
    try {
      return use(at);
    } finally {
      m._free(at);
    }
  }

  schema() {
    return this.schemaRows.map((row) => ({ ...row, choices: row.choices && [...row.choices] }));
  }

  // '' when the engine would send the value; otherwise what the setting accepts.
  check(key, value) {
    return this.withText(key, (k) =>
      this.withText(String(value), (v) => this.module.UTF8ToString(this.module._vt_check(k, v))));
  }

  // {bytes: Uint8Array} of a settings file (saved as they are), or {error}.
  saveVtl(settings) {
    const answer = this.withText(JSON.stringify(stringsOnly(settings)), (p) =>
      JSON.parse(this.module.UTF8ToString(this.module._vt_save_vtl(p))));
    if (answer.bytes) {
      const bytes = Uint8Array.from(answer.bytes);
      return { bytes, text: new TextDecoder('utf-8').decode(bytes) };
    }
    return answer;
  }

  // {settings} from a settings file's bytes (a Uint8Array, or text); a missing key gives its
  // default, as the window loads a file.
  loadVtl(file) {
    const bytes = typeof file === 'string' ? new TextEncoder().encode(file) : file;
    const m = this.module;
    const at = m._malloc(Math.max(1, bytes.length));
    m.HEAPU8.set(bytes, at);
    try {
      return JSON.parse(m.UTF8ToString(m._vt_load_vtl(at, bytes.length)));
    } finally {
      m._free(at);
    }
  }

  newPort() {
    return new EnginePort(this, this.module._vt_port_new());
  }

  pair(masterPort, slavePort) {
    this.module._vt_pair(masterPort.id, slavePort.id);
  }
}

// Loads the module beside this file; under Node (tests) the .wasm bytes are handed over, as
// Node's fetch takes no file addresses.
export async function loadEngine(options = {}) {
  const { default: loadVantorellEngine } = await import(options.moduleUrl ?? MODULE);
  const settings = {};
  if (options.wasmBinary) settings.wasmBinary = options.wasmBinary;
  return new Engine(await loadVantorellEngine(settings));
}
