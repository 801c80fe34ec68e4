// One modem line with its engine port and driver: the page's only way to talk to a modem.

export class Session {
    constructor({ engine, Driver, line, label, onEvent, onTraffic, onLost }) {
        this.engine = engine;
        this.line = line;
        this.label = label;
        this.port = engine.newPort();
        this.driver = new Driver(this.port, line);
        this.found = null;
        this.lostMessage = null;
        this.closed = false;
        this.job = null;
        this.waiters = [];
        // Settles jobs still running when the line is closed, so nothing waits forever.
        this.closing = new Promise((resolve) => (this.closeNow = resolve));
        this.driver.onEvent = (ev) => {
            if (ev.e === 'done') {
                const waiters = this.waiters;
                this.waiters = [];
                for (const w of waiters) w(ev);
            }
            onEvent?.(ev, this);
        };
        this.driver.onTraffic = (dir, bytes, timeMs) => onTraffic?.(this, dir, bytes, timeMs);
        // The driver may watch the line too; chain rather than replace its handler.
        const previous = line.onLost;
        line.onLost = (message) => {
            previous?.call(line, message);
            this.lostMessage = message || 'the device went away';
            onLost?.(this, this.lostMessage);
        };
    }

    get busy() {
        return this.job !== null;
    }

    // Runs one job; resolves with its 'done' event. Never two at once: the engine takes one.
    async run(job) {
        if (this.closed) throw new Error('The port is closed.');
        if (this.job) throw new Error('busy');
        this.job = job.job;
        try {
            const done = await Promise.race([
                this.driver.run(job),
                this.closing.then(() => ({ e: 'done', job: job.job, ok: false, error: 'The port was closed.', result: {} })),
            ]);
            if (job.job === 'find' && done.ok) this.found = done.result;
            return done;
        } finally {
            this.job = null;
        }
    }

    // Resolves with the next 'done' event, for jobs the engine starts itself (pairing).
    nextDone() {
        return new Promise((resolve) => this.waiters.push(resolve));
    }

    cancel() {
        if (this.job) this.port.start({ job: 'cancel' });
    }

    async close() {
        if (this.closed) return;
        this.closed = true;
        this.closeNow();
        this.driver.stop();
        try {
            await this.line.close();
        } catch {
            // A line that is already gone has nothing left to close.
        }
        this.port.free();
    }
}
