// The lines the page knows (granted, chosen, simulated) and one "COM Port" picker per modem.

import { MSG } from './texts.js';

export class LineRegistry {
    constructor(serial, simulatedPorts) {
        this.serial = serial;
        this.simulatedPorts = simulatedPorts;
        this.entries = []; // {id, line, label, simulated}
        this.owners = new Map(); // line -> picker title that holds it open
        this.listeners = new Set();
        this.nextId = 1;
    }

    get supported() {
        return this.serial.serialSupported();
    }

    add(line) {
        const known = this.entries.find((e) => e.line === line);
        if (known) return known;
        let label = line.label || 'Serial port';
        const same = this.entries.filter((e) => e.line.label === line.label).length;
        if (same) label += ` (${same + 1})`;
        const entry = { id: String(this.nextId++), line, label, simulated: !!line.simulated };
        this.entries.push(entry);
        for (const l of this.listeners) l();
        return entry;
    }

    async refresh() {
        const found = [];
        if (this.supported) {
            try {
                found.push(...(await this.serial.grantedPorts()));
            } catch {
                // No granted ports to list: the chooser still works.
            }
        }
        try {
            found.push(...(await this.simulatedPorts()));
        } catch {
            // Served without simulated modems.
        }
        for (const line of found) this.add(line);
        return this.entries;
    }

    byId(id) {
        return this.entries.find((e) => e.id === id) || null;
    }

    hasSimulated() {
        return this.entries.some((e) => e.simulated);
    }
}

let pickerCount = 0;

// A COM Port list, Choose Port… and the Port Open toggle, in the window's words.
export class PortPicker {
    constructor(container, { title, registry, onToggle }) {
        this.registry = registry;
        this.title = title;
        this.onToggle = onToggle;
        this.open = false;
        const n = ++pickerCount;
        container.classList.add('port-picker');
        container.innerHTML = `
            <div class="field">
                <label for="port-${n}">COM Port</label>
                <select id="port-${n}" class="port-select"></select>
            </div>
            <div class="buttons">
                <button type="button" class="choose">Choose Port…</button>
                <button type="button" class="port-open" aria-pressed="false">Port Open</button>
            </div>
            <p class="port-state" id="port-state-${n}">Port closed.</p>`;
        this.select = container.querySelector('select');
        this.chooseButton = container.querySelector('.choose');
        this.openButton = container.querySelector('.port-open');
        this.state = container.querySelector('.port-state');
        this.openButton.setAttribute('aria-describedby', this.state.id);
        if (!registry.supported) this.chooseButton.hidden = true;
        this.chooseButton.addEventListener('click', () => this.choose());
        this.openButton.addEventListener('click', () => this.onToggle(this));
        registry.listeners.add(() => this.render());
        this.render();
    }

    render() {
        const kept = this.select.value;
        this.select.replaceChildren();
        const groups = [
            ['Serial ports', this.registry.entries.filter((e) => !e.simulated)],
            ['Simulated modems', this.registry.entries.filter((e) => e.simulated)],
        ];
        for (const [label, entries] of groups) {
            if (!entries.length) continue;
            const group = document.createElement('optgroup');
            group.label = label;
            for (const e of entries) {
                const o = document.createElement('option');
                o.value = e.id;
                o.textContent = e.simulated && !/simulat/i.test(e.label) ? `${e.label} (simulated)` : e.label;
                group.append(o);
            }
            this.select.append(group);
        }
        if (!this.registry.entries.length) {
            const o = document.createElement('option');
            o.value = '';
            o.textContent = this.registry.supported ? 'No port yet: press Choose Port…' : 'No port available';
            this.select.append(o);
        }
        if (kept && this.registry.byId(kept)) this.select.value = kept;
        this.sync();
    }

    // The chooser needs the click's user activation, so nothing is awaited before it.
    async choose() {
        let line;
        try {
            line = await this.registry.serial.choosePort();
        } catch (err) {
            this.onError?.(err.message || String(err));
            return;
        }
        if (!line) {
            this.onInfo?.(MSG.chooserCancelled);
            return;
        }
        const entry = this.registry.add(line);
        this.select.value = entry.id;
        if (!this.open) this.onToggle(this);
    }

    selected() {
        return this.registry.byId(this.select.value);
    }

    setOpen(open, text) {
        this.open = open;
        this.openButton.setAttribute('aria-pressed', String(open));
        this.openButton.classList.toggle('lit', open);
        if (text !== undefined) this.state.textContent = text;
        this.sync();
    }

    setBusy(busy) {
        this.busy = busy;
        this.sync();
    }

    sync() {
        this.select.disabled = this.open || this.busy || !this.registry.entries.length;
        this.chooseButton.disabled = this.open || this.busy;
        this.openButton.disabled = !!this.busy && !this.open;
    }
}
