// Every byte sent and received, with its time, shown as text or hex and savable as a file.

const MAX_SHOWN = 5000; // rows kept on screen; the saved file always has every row
const JOIN_GAP_MS = 100; // a pause this long in a received line starts a new row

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
        this.open = null; // the received row still waiting for its line's end
        this.scrolling = false;
    }

    // Received bytes come in pieces as the line delivers them; they are gathered into one row
    // per line the modem sent (up to its LF), unless the modem paused in between.
    add(source, dir, bytes, timeMs) {
        const time = Number.isFinite(timeMs) ? timeMs : performance.now();
        if (this.start === null) {
            this.start = time;
            this.startedAt = new Date();
        }
        if (dir !== '<') {
            this.open = null;
            this.push({ source, dir, bytes: Uint8Array.from(bytes), time });
            return;
        }
        const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
        let from = 0;
        while (from < data.length) {
            const lf = data.indexOf(10, from);
            const to = lf < 0 ? data.length : lf + 1;
            const piece = data.subarray(from, to);
            const last = this.rows[this.rows.length - 1];
            if (this.open && this.open === last && last.source === source && time - last.lastTime < JOIN_GAP_MS) {
                const joined = new Uint8Array(last.bytes.length + piece.length);
                joined.set(last.bytes);
                joined.set(piece, last.bytes.length);
                last.bytes = joined;
                last.lastTime = time;
                if (last.node) last.node.textContent = `${this.format(last)}\n`;
            } else {
                this.open = this.push({ source, dir, bytes: Uint8Array.from(piece), time, lastTime: time });
            }
            if (lf >= 0) this.open = null;
            from = to;
        }
    }

    push(row) {
        this.rows.push(row);
        row.node = this.rowNode(row);
        this.pre.append(row.node);
        if (this.pre.childNodes.length > MAX_SHOWN) this.pre.firstChild.remove();
        this.scrollSoon();
        return row;
    }

    // A block of its own per row: a new row then lays out alone, where one long run of text
    // would be laid out again whole.
    rowNode(row) {
        const span = document.createElement('span');
        span.className = 'row';
        span.textContent = `${this.format(row)}\n`;
        return span;
    }

    // Reading the height lays the whole log out again: once a frame, not once a piece, or every
    // byte a modem sends costs more the longer the log grows.
    scrollSoon() {
        if (this.scrolling) return;
        this.scrolling = true;
        requestAnimationFrame(() => {
            this.scrolling = false;
            this.pre.scrollTop = this.pre.scrollHeight;
        });
    }

    format(row, mode = this.mode) {
        const secs = ((row.time - this.start) / 1000).toFixed(3).padStart(9);
        const body = mode === 'hex' ? hexBytes(row.bytes) : escapeBytes(row.bytes);
        return `${secs} s  ${row.source}  ${row.dir} ${body}`;
    }

    setMode(mode) {
        this.mode = mode;
        this.pre.replaceChildren(...this.rows.slice(-MAX_SHOWN).map((r) => (r.node = this.rowNode(r))));
    }

    clear() {
        this.rows = [];
        this.open = null;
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
