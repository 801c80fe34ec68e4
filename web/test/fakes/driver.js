// Fake of driver.js: ticks the (fake) engine port every 10 ms while a line is attached and hands
// its actions to the line and its events to the page.

export class Driver {
    constructor(port, line) {
        this.port = port;
        this.line = line;
        this.onEvent = null;
        this.onTraffic = null;
        this.resolve = null;
        this.timer = setInterval(() => this.pump(), 10);
        line.onLost = () => this.port.lost();
    }
    async pump() {
        this.port.tick(performance.now());
        const { actions, events } = this.port.take();
        for (const a of actions) {
            if (a.write) {
                await this.line.write(a.write);
                this.onTraffic?.('>', a.write, performance.now());
            } else if (a.fakeReceive) {
                this.onTraffic?.('<', a.fakeReceive, performance.now());
            }
        }
        for (const ev of events) {
            this.onEvent?.(ev);
            if (ev.e === 'done' && this.resolve) {
                const r = this.resolve;
                this.resolve = null;
                r(ev);
            }
        }
    }
    run(job) {
        return new Promise((resolve) => {
            this.resolve = resolve;
            if (!this.line.opened) {
                this.line.open({ baudRate: 9600, parity: 'none', stopBits: 1 }).then(
                    () => this.port.start(job),
                    (err) => {
                        this.resolve = null;
                        resolve({ e: 'done', job: job.job, ok: false, error: err.message, result: {} });
                    },
                );
            } else this.port.start(job);
        });
    }
    stop() {
        clearInterval(this.timer);
    }
}
