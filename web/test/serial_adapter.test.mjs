// The serial lines the page uses (serial.js over the stand-in, sim_line.js over the bridge),
// talking to simulated modems.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import WebSocket from 'ws';
import { evaluateWithoutGesture, launchBrowser, newPage, scope, startServer, startSim, waitInPage } from './support/rig.mjs';

describe('serial lines', () => {
  const rig = scope();
  let sim, server, browser;

  before(async () => {
    sim = await startSim(rig, { modems: 2, args: ['--quiet', 'off'] });
    server = await startServer(rig, { portsDir: sim.portsDir });
    browser = await launchBrowser(rig);
  });
  after(() => rig.close());

  // Opens a simulated port from outside the browser, as another program holding it would.
  function openFromNode(name) {
    return new Promise((resolve, reject) => {
      const ws = new WebSocket(`${server.origin.replace('http', 'ws')}/sim/line?port=${name}`, { origin: server.origin });
      ws.on('error', reject);
      ws.on('open', () => ws.send(JSON.stringify({ open: { baudRate: 115200, parity: 'none', stopBits: 1 } })));
      ws.on('message', (data, binary) => {
        if (binary) return;
        const reply = JSON.parse(String(data));
        if (reply.opened) resolve(ws);
        else reject(new Error(reply.error));
      });
    });
  }

  // A page with the line modules loaded and a helper that sends a command and waits for the
  // reply on whatever line window.line holds.
  async function page(t) {
    const p = await newPage(browser, server.url + 'test/fixtures/blank.html');
    t.after(() => p.close());
    await p.evaluate(async () => {
      window.serial = await import('/page/serial.js');
      window.sim = await import('/page/sim_line.js');
      window.received = '';
      window.lost = [];
      window.watch = (line) => {
        window.line = line;
        line.onBytes = (bytes) => (window.received += new TextDecoder('latin1').decode(bytes));
        line.onLost = (message) => window.lost.push(message);
      };
      window.command = async (text, until = 'OK\r\n', deadlineMs = 4000) => {
        window.received = '';
        await window.line.write(window.bytes(text));
        const deadline = Date.now() + deadlineMs;
        while (!window.received.includes(until) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 10));
        return window.received;
      };
      window.failure = (promise) => promise.then(() => null, (e) => ({ name: e.name, kind: e.kind, message: e.message }));
    });
    return p;
  }

  async function chooseFromClick(p, name) {
    await p.evaluate((n) => {
      window.__standin.choose(n);
      window.onAct = () => window.serial.choosePort();
    }, name);
    await p.click('#act');
    return p.evaluate(() => window.actResult);
  }

  test('a chosen port opens, answers AT with OK, and closes with nothing left open', async (t) => {
    const p = await page(t);
    assert.equal((await chooseFromClick(p, null)).value, null, 'a cancelled chooser gives no line');
    const chosen = await chooseFromClick(p, sim.ports[0]);
    assert.equal(chosen.ok, true);
    const result = await p.evaluate(async () => {
      const [line] = await window.serial.grantedPorts();
      window.watch(line);
      await line.open({ baudRate: 115200, parity: 'none', stopBits: 1 });
      const answer = await window.command('AT\r');
      const [port] = await navigator.serial.getPorts();
      await line.close();
      return {
        label: line.label,
        simulated: line.simulated,
        answer,
        closed: port.readable === null && port.writable === null,
        writeAfter: await window.failure(line.write(window.bytes('AT\r'))),
      };
    });
    assert.equal(result.label, 'USB serial 0403:6001');
    assert.equal(result.simulated, false);
    assert.match(result.answer, /OK\r\n/);
    assert.equal(result.closed, true);
    assert.equal(result.writeAfter?.name, 'LineError');
    // The bridge let go of the device too: another client can open it.
    await openFromNode(sim.ports[0]).then((ws) => ws.close());
  });

  test('after a framing error the line takes a new reader and goes on', async (t) => {
    const p = await page(t);
    const result = await p.evaluate(async (name) => {
      window.__standin.grant(name);
      const [line] = await window.serial.grantedPorts();
      window.watch(line);
      await line.open({ baudRate: 115200 });
      window.__standin.fault(name, 'FramingError');
      window.__standin.fault(name, 'BreakError');
      const answer = await window.command('AT\r');
      await line.close();
      return { answer, lost: window.lost, faults: window.__standin.log.filter((e) => e[0] === 'fault').length };
    }, sim.ports[0]);
    assert.match(result.answer, /OK\r\n/);
    assert.deepEqual(result.lost, []);
    assert.equal(result.faults, 2);
  });

  test('reopen follows the modem to a new speed', async (t) => {
    const p = await page(t);
    const result = await p.evaluate(async (name) => {
      window.__standin.grant(name);
      const [line] = await window.serial.grantedPorts();
      window.watch(line);
      await line.open({ baudRate: 115200 });
      const switched = await window.command('ATL1\r'); // 9600: answered at the old speed
      await line.reopen({ baudRate: 9600, parity: 'none', stopBits: 1 });
      const answer = await window.command('AT\r');
      const back = await window.command('ATL5\r');
      await line.reopen({ baudRate: 115200, parity: 'none', stopBits: 1 });
      const home = await window.command('AT\r');
      await line.close();
      const opens = window.__standin.log.filter((e) => e[0] === 'open').map((e) => e[2].baudRate);
      return { switched, answer, back, home, opens, settings: line.settings };
    }, sim.ports[1]);
    assert.match(result.switched, /OK\r\n/);
    assert.match(result.answer, /OK\r\n/);
    assert.match(result.back, /OK\r\n/);
    assert.match(result.home, /OK\r\n/);
    assert.deepEqual(result.opens, [115200, 9600, 115200]);
  });

  test('a port held elsewhere, opened twice, or chosen without a click gives a LineError that says what to do', async (t) => {
    // A page of its own: page.evaluate counts as a gesture, so it must not run before this.
    const fresh = await newPage(browser, server.url + 'test/fixtures/blank.html');
    t.after(() => fresh.close());
    const denied = await evaluateWithoutGesture(
      fresh,
      `window.__standin.choose(${JSON.stringify(sim.ports[0])});
       import('/page/serial.js').then((m) => m.choosePort()).then(() => null, (e) => ({ kind: e.kind, message: e.message }))`,
    );
    const p = await page(t);
    assert.equal(denied.kind, 'denied');
    assert.match(denied.message, /click/);

    const holder = await openFromNode(sim.ports[0]);
    t.after(() => holder.close());
    const result = await p.evaluate(async (name) => {
      window.__standin.grant(name);
      const [line] = await window.serial.grantedPorts();
      const busy = await window.failure(line.open({ baudRate: 115200 }));
      return { busy, isOpen: line.isOpen };
    }, sim.ports[0]);
    assert.equal(result.busy.kind, 'busy');
    assert.match(result.busy.message, /another program/);
    assert.match(result.busy.message, /dialout/);
    assert.equal(result.isOpen, false);
    holder.close();

    const twice = await p.evaluate(async () => {
      const [line] = await window.serial.grantedPorts();
      await line.open({ baudRate: 115200 });
      const again = await window.failure(line.open({ baudRate: 115200 }));
      await line.close();
      return again;
    });
    assert.equal(twice.kind, 'busy');
  });

  test('when the modem goes away onLost comes once and nothing stays locked or open', async (t) => {
    const doomed = await startSim(t, { portsDir: sim.portsDir, args: ['--port', 'COM30', '--quiet', 'off'] });
    const p = await page(t);
    await p.evaluate(async () => {
      window.__standin.grant('COM30');
      [window.port] = await navigator.serial.getPorts();
      const [line] = await window.serial.grantedPorts();
      window.watch(line);
      await line.open({ baudRate: 115200 });
      window.ok = await window.command('AT\r');
    });
    await doomed.stop();
    await waitInPage(p, () => window.lost.length > 0 && window.__standin.log.some((e) => e[0] === 'close'));
    const result = await p.evaluate(async () => {
      const port = window.port;
      return {
        ok: window.ok,
        lost: window.lost,
        isOpen: window.line.isOpen,
        readable: port.readable,
        write: await window.failure(window.line.write(window.bytes('AT\r'))),
      };
    });
    assert.match(result.ok, /OK\r\n/);
    assert.equal(result.lost.length, 1);
    assert.match(result.lost[0], /unplugged/);
    assert.equal(result.isOpen, false);
    assert.equal(result.readable, null);
    assert.equal(result.write.kind, 'gone');
    const reopen = await p.evaluate(() => window.failure(window.line.open({ baudRate: 115200 })));
    assert.equal(reopen.kind, 'gone', 'an unplugged adapter is not reported as busy');
  });

  test('simulated lines: listed by the server, answer AT, reopen, and report the simulator going away once', async (t) => {
    const doomed = await startSim(t, { portsDir: sim.portsDir, args: ['--port', 'COM31', '--quiet', 'off'] });
    const p = await page(t);
    const result = await p.evaluate(async () => {
      const lines = await window.sim.simulatedPorts();
      const line = lines.find((l) => l.label.endsWith('COM31'));
      window.watch(line);
      await line.open({ baudRate: 115200, parity: 'none', stopBits: 1 });
      const answer = await window.command('ATL1\r');
      // A pseudo-terminal cannot hold parity: the bridge opens it at any and the modem agrees.
      await line.reopen({ baudRate: 9600, parity: 'even', stopBits: 1 });
      const afterReopen = await window.command('AT\r');
      return { labels: lines.map((l) => l.label), simulated: line.simulated, answer, afterReopen };
    });
    assert.deepEqual(result.labels, [...sim.ports, 'COM31'].map((n) => `Simulated modem ${n}`));
    assert.equal(result.simulated, true);
    assert.match(result.answer, /OK\r\n/);
    assert.match(result.afterReopen, /OK\r\n/);

    await doomed.stop();
    await waitInPage(p, () => window.lost.length > 0);
    const after = await p.evaluate(async () => ({
      lost: window.lost,
      isOpen: window.line.isOpen,
      write: await window.failure(window.line.write(window.bytes('AT\r'))),
    }));
    assert.equal(after.lost.length, 1);
    assert.equal(after.isOpen, false);
    assert.equal(after.write.kind, 'gone');
  });

  test('a page served without simulated modems lists none, quietly', async (t) => {
    const plain = await startServer(t, { sim: false });
    const p = await newPage(browser, plain.url + 'test/fixtures/blank.html', { standin: false });
    t.after(() => p.close());
    const ports = await p.evaluate(async () => (await import('/page/sim_line.js')).simulatedPorts());
    assert.deepEqual(ports, []);
  });
});
