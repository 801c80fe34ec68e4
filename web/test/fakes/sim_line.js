// Fake of sim_line.js: the simulated modems named in window.__fake.simulated.

import { makeLine } from './serial.js';

export async function simulatedPorts() {
    return ((globalThis.__fake ||= {}).simulated || []).map((l) => makeLine(l, true));
}
