// Every byte sent and received, with its time, shown as text or hex and savable as a file.

const MAX_SHOWN = 5000; // rows kept on screen; the saved file always has every row

export function escapeBytes(bytes) {
    let s = '';
    for (const b of bytes) {
        if (b === 13) s += '\\r';
        else if (b === 10) s += '\\n';
        else if (b === 92) s += '\\\\';
        else if (b >= 32 && b < 127) s += String.fromCharCode(b);
        else s += `\\x${b.toString(16).padStart(2, '0').toUpperCase()}`;
    }
    return s;
}

export function hexBytes(bytes) {
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0').toUpperCase()).join(' ');
}

export class Transcript {
    constructor(pre) {
        this.pre = pre;
        this.rows = []; // {source, dir, bytes, time}
        this.mode = 'text';
        this.start = null;
        this.startedAt = null;
    }

    add(source, dir, bytes, timeMs) {
        const time = Number.isFinite(timeMs) ? timeMs : performance.now();
        if (this.start === null) {
            this.start = time;
            this.startedAt = new Date();
        }
        const row = { source, dir, bytes: Uint8Array.from(bytes), time };
        this.rows.push(row);
        this.pre.append(`${this.format(row)}\n`);
        if (this.pre.childNodes.length > MAX_SHOWN) this.pre.firstChild.remove();
        this.pre.scrollTop = this.pre.scrollHeight;
    }

    format(row, mode = this.mode) {
        const secs = ((row.time - this.start) / 1000).toFixed(3).padStart(9);
        const body = mode === 'hex' ? hexBytes(row.bytes) : escapeBytes(row.bytes);
        return `${secs} s  ${row.source}  ${row.dir} ${body}`;
    }

    setMode(mode) {
        this.mode = mode;
        this.pre.replaceChildren(...this.rows.slice(-MAX_SHOWN).map((r) => `${this.format(r)}\n`));
    }

    clear() {
        this.rows = [];
        this.start = null;
        this.pre.replaceChildren();
    }

    text(mode = this.mode) {
        const head = [
            '# Vantorell AT transcript',
            `# started ${this.startedAt ? this.startedAt.toISOString() : '-'}; times in seconds from the first byte`,
            '# > sent to the modem, < received from it',
            '',
        ];
        return head.concat(this.rows.map((r) => this.format(r, mode))).join('\n') + '\n';
    }
}
