// node web/test/fakes/screens.mjs: docs/screens/web-{connected,writing,error}.png from the page
// over the fakes (page_sim.test.mjs with UPDATE_SCREENS=1 makes them over simulated modems).

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openFakePage, ready } from './harness.mjs';

const out = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../docs/screens');
const USB = 'USB serial 0403:6001';
const browser = await launch();
try {
    const open = async (scenario) => {
        const p = await openFakePage(browser, { granted: [USB], simulated: ['Simulated modem COM11'], ...scenario });
        await ready(p);
        await p.click('#main-port .port-open');
        return p;
    };
    let p = await open({ gate: { write: 400 } });
    await p.waitForFunction(() => /Port open/.test(document.querySelector('#main-port .port-state').textContent));
    await p.screenshot({ path: path.join(out, 'web-connected.png'), fullPage: true });
    await p.$eval('#f-name', (e) => (e.value = 'KITCHEN'));
    await p.$eval('#f-pin', (e) => (e.value = '2468'));
    await p.click('#save-setting');
    await p.waitForFunction(() => /Pin Code/.test(document.querySelector('#save-progress').textContent));
    await p.screenshot({ path: path.join(out, 'web-writing.png'), fullPage: true });
    p = await open({ findError: 'VANTORELL Modem not found ! No modem answered on this port at any speed or framing. Check that the modem has power and that this is its port.' });
    await p.waitForFunction(() => document.querySelector('#alert').dataset.text);
    await p.screenshot({ path: path.join(out, 'web-error.png'), fullPage: true });
} finally {
    await browser.close();
}
