// The navigator.serial stand-in must refuse what a real browser refuses, or page tests would
// pass against behaviour no browser has.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { evaluateWithoutGesture, launchBrowser, newPage, scope, startServer, startSim } from './support/rig.mjs';

describe('navigator.serial stand-in', () => {
  const rig = scope();
  let sim, server, browser;

  before(async () => {
    sim = await startSim(rig, { modems: 1, args: ['--quiet', 'off'] });
    server = await startServer(rig, { portsDir: sim.portsDir, testDevices: true });
    browser = await launchBrowser(rig);
  });
  after(() => rig.close());

  const page = (t) =>
    newPage(browser, server.url + 'test/fixtures/blank.html').then((p) => {
      t.after(() => p.close());
      return p;
    });

  const click = async (p, body, arg) => {
    await p.evaluate(
      (source, a) => {
        window.onAct = () => new Function('arg', `return (async () => { ${source} })()`)(a);
      },
      body,
      arg,
    );
    await p.click('#act');
    return p.evaluate(() => window.actResult);
  };

  test('the chooser opens only during a user gesture and returns what was chosen, or NotFoundError', async (t) => {
    const p = await page(t);
    // page.evaluate counts as a gesture, so nothing before this may use it.
    const outside = await evaluateWithoutGesture(
      p,
      'window.__standin.choose("COM5"), navigator.serial.requestPort().then(() => "granted", (e) => e.name)',
    );
    assert.equal(outside, 'SecurityError');

    const chosen = await click(
      p,
      `const port = await navigator.serial.requestPort();
       const again = await navigator.serial.requestPort();
       const granted = await navigator.serial.getPorts();
       return { info: port.getInfo(), same: port === again && granted.length === 1 && granted[0] === port };`,
    );
    assert.deepEqual(chosen, { ok: true, value: { info: { usbVendorId: 0x0403, usbProductId: 0x6001 }, same: true } });

    await p.evaluate(() => window.__standin.choose(null));
    const cancelled = await click(p, 'return navigator.serial.requestPort();');
    assert.equal(cancelled.name, 'NotFoundError');

    // A filter the chosen adapter does not match leaves nothing to choose.
    await p.evaluate(() => window.__standin.choose('COM6', { usbVendorId: 0x10c4, usbProductId: 0xea60 }));
    const filtered = await click(p, 'return navigator.serial.requestPort({ filters: [{ usbVendorId: 0x0403 }] });');
    assert.equal(filtered.name, 'NotFoundError');
  });

  test('open checks its options, refuses a second open, and a wrong port name fails with NetworkError', async (t) => {
    const p = await page(t);
    const result = await p.evaluate(async (name) => {
      window.__standin.grant(name);
      window.__standin.grant('COM999');
      const [port, missing] = await navigator.serial.getPorts();
      const outcome = (promise) => promise.then(() => 'ok', (e) => e.name);
      return {
        noSpeed: await outcome(port.open({})),
        badParity: await outcome(port.open({ baudRate: 9600, parity: 'mark' })),
        first: await outcome(port.open({ baudRate: 115200 })),
        second: await outcome(port.open({ baudRate: 115200 })),
        missing: await outcome(missing.open({ baudRate: 9600 })),
        close: await outcome(port.close()),
        closeAgain: await outcome(port.close()),
      };
    }, sim.ports[0]);
    assert.deepEqual(result, {
      noSpeed: 'TypeError',
      badParity: 'TypeError',
      first: 'ok',
      second: 'InvalidStateError',
      missing: 'NetworkError',
      close: 'ok',
      closeAgain: 'InvalidStateError',
    });
  });

  test('close rejects with TypeError while a reader or writer holds a lock, and succeeds once released', async (t) => {
    const p = await page(t);
    const result = await p.evaluate(async (name) => {
      window.__standin.grant(name);
      const [port] = await navigator.serial.getPorts();
      await port.open({ baudRate: 115200 });
      const outcome = (promise) => promise.then(() => 'ok', (e) => e.name);
      const reader = port.readable.getReader();
      const withReader = await outcome(port.close());
      reader.releaseLock();
      const writer = port.writable.getWriter();
      const withWriter = await outcome(port.close());
      writer.releaseLock();
      const released = await outcome(port.close());
      return { withReader, withWriter, released, readable: port.readable, writable: port.writable };
    }, sim.ports[0]);
    assert.deepEqual(result, { withReader: 'TypeError', withWriter: 'TypeError', released: 'ok', readable: null, writable: null });
  });

  test('the speed is set only by open: at another speed bytes come back as framing errors and garbage', async (t) => {
    const p = await page(t);
    const result = await p.evaluate(async () => {
      window.__standin.grant('LOOP9600');
      const [port] = await navigator.serial.getPorts();
      await port.open({ baudRate: 19200 });
      port.baudRate = 9600; // no such setter: this changes nothing on the line
      const send = async (text) => {
        const writer = port.writable.getWriter();
        await writer.write(window.bytes(text));
        writer.releaseLock();
      };
      let reader = port.readable.getReader();
      await send('AT\r');
      const wrong = await window.readUntil(reader, 'AT\r');
      reader.releaseLock();
      // The stream that failed is replaced; what follows the error arrives garbled.
      reader = port.readable.getReader();
      const after = await window.readUntil(reader, null, 300);
      await reader.cancel();
      reader.releaseLock();
      await port.close();
      await port.open({ baudRate: 9600 });
      reader = port.readable.getReader();
      await send('AT\r');
      const right = await window.readUntil(reader, 'AT\r');
      await reader.cancel();
      reader.releaseLock();
      await port.close();
      return { wrong, garbled: after.text.length > 0 && !after.text.includes('AT'), right };
    });
    assert.equal(result.wrong.error?.name, 'FramingError');
    assert.equal(result.garbled, true);
    assert.deepEqual(result.right, { text: 'AT\r' });
  });

  test('unplugging fails the read with NetworkError, leaves readable null, fires disconnect, and close still works; plugging back gives a new port', async (t) => {
    const p = await page(t);
    const result = await p.evaluate(async (name) => {
      window.__standin.grant(name);
      const [port] = await navigator.serial.getPorts();
      const events = [];
      navigator.serial.addEventListener('disconnect', (ev) => events.push(ev.target === port ? 'serial' : 'other'));
      port.addEventListener('disconnect', () => events.push('port'));
      await port.open({ baudRate: 115200 });
      const reader = port.readable.getReader();
      const reading = window.readUntil(reader, 'never');
      window.__standin.unplug(name);
      const read = await reading;
      reader.releaseLock();
      const writeAfter = await port.writable?.getWriter().write(new Uint8Array([65])).then(() => 'ok', (e) => e.name);
      return {
        error: read.error?.name,
        readable: port.readable,
        writable: port.writable,
        writeAfter: writeAfter ?? 'no writable',
        events,
        close: await port.close().then(() => 'ok', (e) => e.name),
        reopen: await port.open({ baudRate: 115200 }).then(() => 'ok', (e) => e.name),
        listed: (await navigator.serial.getPorts()).length,
        ...(await (async () => {
          // Plugged back in, the device is a new port, announced with a connect event.
          const connected = new Promise((resolve) => navigator.serial.addEventListener('connect', (ev) => resolve(ev.target), { once: true }));
          window.__standin.plug(name);
          const fresh = await connected;
          const [listed] = await navigator.serial.getPorts();
          const opened = await fresh.open({ baudRate: 115200 }).then(() => 'ok', (e) => e.name);
          await fresh.close();
          return { replugged: listed === fresh && fresh !== port, opened };
        })()),
      };
    }, sim.ports[0]);
    assert.deepEqual(result, {
      error: 'NetworkError',
      readable: null,
      writable: null,
      writeAfter: 'no writable',
      events: ['port', 'serial'],
      close: 'ok',
      reopen: 'NetworkError',
      listed: 0,
      replugged: true,
      opened: 'ok',
    });
  });

  test('a receive error ends only the current stream: the next reader gets the bytes that follow', async (t) => {
    const p = await page(t);
    const result = await p.evaluate(async (name) => {
      window.__standin.grant(name);
      const [port] = await navigator.serial.getPorts();
      await port.open({ baudRate: 115200 });
      let reader = port.readable.getReader();
      const reading = window.readUntil(reader, 'never');
      window.__standin.fault(name, 'ParityError');
      const failed = await reading;
      reader.releaseLock();
      reader = port.readable.getReader();
      const writer = port.writable.getWriter();
      await writer.write(window.bytes('AT\r'));
      writer.releaseLock();
      const answer = await window.readUntil(reader, 'OK\r\n');
      reader.releaseLock();
      await port.close();
      return { error: failed.error?.name, answer: answer.text };
    }, sim.ports[0]);
    assert.equal(result.error, 'ParityError');
    assert.match(result.answer, /OK\r\n$/);
  });
});
