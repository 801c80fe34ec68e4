// Pumps one engine port over one line: the line's bytes and the time go in, the engine's
// writes and reopens are carried out in order, one after another, and its events come out.
// A reopen is confirmed to the engine only once the line is open again; until then the engine
// lets no time pass, so a slow close and open costs the modem no patience.

const TICK_MS = 10;

export class Driver {
  constructor(port, line) {
    this.port = port;
    this.line = line;
    this.onEvent = null;
    this.onTraffic = null;
    this.queue = [];
    this.working = false;
    this.waiting = [];
    this.stopped = false;
    this.down = false;
    line.onBytes = (bytes) => {
      if (this.stopped) return;
      this.onTraffic?.('<', bytes, performance.now());
      this.port.received(bytes);
      this.pump();
    };
    line.onLost = (message) => {
      if (this.stopped) return;
      this.port.lost(message ?? '');
      this.pump();
    };
    this.timer = setInterval(() => this.tick(), TICK_MS);
  }

  tick() {
    if (this.stopped) return;
    this.port.tick(performance.now());
    this.pump();
  }

  // Starts the job; resolves with its 'done' event.
  run(job) {
    if (this.stopped) return Promise.resolve({ e: 'done', job: job.job, ok: false, error: 'The port is closed.', result: {} });
    const done = new Promise((resolve) => this.waiting.push(resolve));
    this.port.tick(performance.now());
    this.port.start(job);
    this.pump();
    return done;
  }

  stop() {
    this.stopped = true;
    clearInterval(this.timer);
  }

  pump() {
    const { actions, events } = this.port.take();
    this.queue.push(...actions);
    for (const ev of events) {
      try {
        this.onEvent?.(ev);
      } finally {
        if (ev.e === 'done') this.waiting.shift()?.(ev);
      }
    }
    if (!this.working && this.queue.length > 0) this.work();
  }

  async work() {
    this.working = true;
    try {
      while (this.queue.length > 0 && !this.stopped) {
        const action = this.queue.shift();
        if (action.write) {
          // After a reopen that failed the port is closed: the engine passes that try over.
          if (this.down) continue;
          this.onTraffic?.('>', action.write, performance.now());
          try {
            await this.line.write(action.write);
          } catch (e) {
            this.port.lost(e?.message ?? String(e));
          }
        } else if (action.reopen) {
          let error = '';
          try {
            if (this.line.isOpen) await this.line.reopen(action.reopen);
            else await this.line.open(action.reopen);
          } catch (e) {
            error = e?.message ?? String(e);
          }
          if (this.stopped) return;
          this.down = error !== '';
          this.port.reopened(error);
        }
        this.pump();
      }
    } finally {
      this.working = false;
    }
  }
}
