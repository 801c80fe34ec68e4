// Fake of serial.js: lines that accept everything; window.__fake steers support, the chooser's
// answer, open errors and unplugging.

const fake = (globalThis.__fake ||= {});
fake.lines ||= {};

export class LineError extends Error {
    constructor(kind, message) {
        super(message);
        this.kind = kind;
    }
}

export function makeLine(label, simulated = false) {
    const line = {
        label,
        simulated,
        opened: false,
        written: [],
        onBytes: null,
        onLost: null,
        async open() {
            const err = fake.openError?.[label];
            if (err) throw new LineError(err.kind, err.message);
            line.opened = true;
        },
        async reopen() {
            line.opened = true;
        },
        async write(bytes) {
            line.written.push(new TextDecoder().decode(bytes));
        },
        async close() {
            line.opened = false;
        },
    };
    fake.lines[label] = line;
    return line;
}

fake.unplug = (label) => {
    const line = fake.lines[label];
    line.opened = false;
    line.onLost?.('The device was unplugged.');
};

export function serialSupported() {
    return fake.serial !== false;
}

export async function choosePort() {
    const label = fake.choose;
    if (label === null || label === undefined) return null;
    return fake.lines[label] || makeLine(label);
}

export async function grantedPorts() {
    return (fake.granted || []).map((l) => makeLine(l));
}
