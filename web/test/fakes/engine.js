// Fake of the page's engine.js: canned answers per job, steered by window.__fake (set before the
// page loads). Served in place of engine.js by the page's fake-mode tests.

const fake = (globalThis.__fake ||= {});
fake.ports ||= [];

const BAUDS = ['1200', '2400', '4800', '9600', '19200', '38400', '57600', '115200', '230400', '460800', '921600'];
const SWITCH = (key) => ({ key, kind: 'switch' });
const SCHEMA = [
    { key: 'name', kind: 'text', max: 31 },
    { key: 'pin', kind: 'text', max: 8 },
    { key: 'bond', kind: 'bond' },
    { key: 'role', kind: 'choice', choices: ['master', 'slave'] },
    { key: 'baud', kind: 'baud', choices: BAUDS, line: true },
    { key: 'parity', kind: 'choice', choices: ['none', 'odd', 'even'], line: true },
    { key: 'stop_bits', kind: 'choice', choices: ['1', '2'], line: true },
    SWITCH('echo'),
    SWITCH('result_codes'),
    SWITCH('discoverable'),
    SWITCH('auto_connect'),
    SWITCH('escape'),
    SWITCH('sleep'),
    SWITCH('flow_control'),
];
export const FACTORY = {
    address: '0000-00-000000', name: 'VANTORELL', pin: '5827', bond: '0000-00-000000', role: 'slave',
    baud: '115200', parity: 'none', stop_bits: '1', echo: 'on', result_codes: 'off',
    discoverable: 'on', auto_connect: 'on', escape: 'off', sleep: 'off', flow_control: 'on',
};
const enc = new TextEncoder();

function check(key, value) {
    if (key === 'name') return value.length >= 1 && value.length <= 31 && /^[\x20-\x7e]*$/.test(value) ? '' : 'A name of 1 to 31 printable characters.';
    if (key === 'pin') return /^[0-9]{4,8}$/.test(value) ? '' : 'A PIN code of 4 to 8 digits.';
    if (key === 'bond') return /^[0-9A-Fa-f]{4}-[0-9A-Fa-f]{2}-[0-9A-Fa-f]{6}$/.test(value) ? '' : 'An address of the form 0000-00-000000.';
    return '';
}

class FakePort {
    constructor() {
        this.settings = { ...FACTORY, address: fake.address || '0012-34-56789A', ...(fake.modem || {}) };
        this.queue = []; // steps still to hand out: {actions, events}
        this.out = { actions: [], events: [] };
        this.job = null;
        this.freed = false;
        fake.ports.push(this);
    }
    step(actions = [], events = [], then = null) {
        this.queue.push({ actions, events, then });
    }
    say(text) {
        this.step([{ write: enc.encode(`${text}\r`) }, { fakeReceive: enc.encode('OK\r\n') }]);
    }
    finish(job, ok, result = {}, error = '') {
        this.step([], [{ e: 'done', job, ok, error, result }]);
    }
    start(job) {
        if (job.job === 'cancel') {
            this.queue = [];
            if (this.job) this.finish(this.job, false, {}, 'Cancelled.');
            this.job = null;
            return;
        }
        this.job = job.job;
        const s = this.settings;
        const gate = fake.gate?.[job.job]; // steps to wait before the job's end (slow jobs)
        switch (job.job) {
            case 'find': {
                this.say('AT');
                if (fake.findError) return this.finish('find', false, {}, fake.findError);
                const line = { baudRate: 9600, parity: 'none', stopBits: 2 };
                this.step([], [{ e: 'found', line, framing: '9600 8N2' }]);
                this.say('ATI1');
                this.step([], [{ e: 'settings', settings: { ...s } }]);
                return this.finish('find', true, { line, framing: '9600 8N2', address: s.address, settings: { ...s } });
            }
            case 'read':
                this.say('ATI1');
                this.step([], [{ e: 'settings', settings: { ...s } }]);
                return this.finish('read', true, { settings: { ...s } });
            case 'write':
            case 'reset': {
                const want = job.job === 'reset' ? { ...FACTORY, address: s.address } : job.settings;
                const changed = Object.keys(want).filter((k) => k !== 'address' && want[k] !== s[k]);
                const failed = changed.filter((k) => (fake.failKeys || []).includes(k));
                this.writing = { changed, sent: [] };
                for (const k of changed) {
                    this.step([], [{ e: 'sending', key: k }], () => this.writing.sent.push(k));
                    this.say(`AT+${k.toUpperCase()}=${want[k]}`);
                    for (let i = 0; i < (gate || 0); i++) this.step();
                    if (!failed.includes(k)) s[k] = want[k];
                }
                this.step([], [{ e: 'written' }]);
                this.say('ATI1');
                this.step([], [{ e: 'settings', settings: { ...s } }]);
                return this.finish(job.job, true, {
                    changed, failed, confirmed: [], unconfirmed: [], notSent: [], stopped: '',
                    settings: { ...s }, movedLine: null,
                });
            }
            case 'send':
                this.say(job.text);
                this.step([], [{ e: 'terminal', text: 'OK' }]);
                return this.finish('send', true, { answer: ['OK'] });
            case 'search': {
                this.say('ATF?');
                this.step([], [{ e: 'searchStarted' }]);
                const devices = fake.devices || [
                    { line: '1. 0011-22-334455 N', address: '001122334455' },
                    { line: '2. 00AA-BB-CCDDEE S', address: '00AABBCCDDEE' },
                ];
                for (const d of devices) {
                    for (let i = 0; i < (gate || 0); i++) this.step();
                    this.step([], [{ e: 'device', ...d }]);
                }
                return this.finish('search', true, { devices });
            }
            case 'connect':
                this.say(`ATD=${job.address}`);
                s.bond = job.address;
                return this.finish('connect', true, { linkedTo: job.address });
            case 'pair': {
                this.say(`ATD=${job.peer.replace(/-/g, '')}`);
                s.role = job.role;
                s.bond = job.peer;
                return this.finish('pair', true, {
                    changed: ['role', 'bond'], failed: [], confirmed: [], unconfirmed: [], notSent: [],
                    stopped: '', settings: { ...s }, movedLine: null,
                });
            }
            default:
                return this.finish(job.job, false, {}, `No such job: ${job.job}`);
        }
    }
    received() {}
    tick() {
        const next = this.queue.shift();
        if (!next) return;
        this.out.actions.push(...next.actions);
        this.out.events.push(...next.events);
        next.then?.();
        if (next.events.some((e) => e.e === 'done')) this.job = null;
    }
    lost() {
        this.queue = [];
        if (this.job === 'write') {
            // As the engine reports a save stopped short: the last key sent is unconfirmed.
            const { changed, sent } = this.writing;
            this.finish('write', false, {
                changed, failed: [], confirmed: sent.slice(0, -1), unconfirmed: sent.slice(-1),
                notSent: changed.filter((k) => !sent.includes(k)), stopped: 'the line was lost', movedLine: null,
            }, 'The write stopped short (the line was lost).');
        } else if (this.job) this.finish(this.job, false, {}, 'The line was lost.');
        this.job = null;
    }
    reopened() {}
    take() {
        const out = { ...this.out, busy: !!this.job };
        this.out = { actions: [], events: [] };
        return out;
    }
    free() {
        this.freed = true;
    }
}

export async function loadEngine() {
    if (fake.engineError) throw new Error(fake.engineError);
    return {
        schema: () => SCHEMA.map((s) => ({ ...s })),
        check,
        saveVtl(settings) {
            fake.savedSettings = settings;
            const text = Object.entries(settings).map(([k, v]) => `${k}=${v}`).join('\r\n') + '\r\n';
            return { text, bytes: new TextEncoder().encode(text) };
        },
        loadVtl(file) {
            const text = typeof file === 'string' ? file : new TextDecoder().decode(file);
            if (!text.includes('=')) return { error: 'Not a settings file: no key=value lines.' };
            const settings = { ...FACTORY };
            for (const line of text.split(/\r?\n/)) {
                const m = /^([a-z_]+)=(.*)$/.exec(line);
                if (m) settings[m[1]] = m[2];
            }
            return { settings };
        },
        newPort: () => new FakePort(),
        pair(master, slave) {
            master.start({ job: 'pair', role: 'master', peer: slave.settings.address });
            slave.start({ job: 'pair', role: 'slave', peer: master.settings.address });
        },
    };
}
