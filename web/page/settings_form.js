// The modem's settings as a form built from the engine's schema: names, limits and choices
// come from the engine, the words from texts.js.

import { LABELS, CHOICE_LABELS, GROUPS, BOND_HINT, RESULT_MARK } from './texts.js';

const RADIO_MAX = 3; // longer choice lists read better as a drop-down

function choiceLabel(key, value) {
    return CHOICE_LABELS[key]?.[value] ?? value;
}

export class SettingsForm {
    constructor(form, engine) {
        this.form = form;
        this.engine = engine;
        this.schema = engine.schema();
        this.fields = new Map(); // key -> {spec, wrap, inputs, error, mark}
        this.address = '';
        this.build();
    }

    build() {
        const placed = new Set();
        const known = new Map(this.schema.map((s) => [s.key, s]));
        const groups = GROUPS.map((g) => ({ ...g, keys: g.keys.filter((k) => k === 'address' || known.has(k)) }));
        const rest = this.schema.filter((s) => !GROUPS.some((g) => g.keys.includes(s.key)));
        groups.find((g) => g.id === 'advanced').keys.push(...rest.map((s) => s.key));
        for (const g of groups) {
            const set = document.createElement('fieldset');
            set.className = `group group-${g.id}`;
            const legend = document.createElement('legend');
            legend.textContent = g.title;
            set.append(legend);
            for (const key of g.keys) {
                if (placed.has(key)) continue;
                placed.add(key);
                set.append(key === 'address' ? this.addressField() : this.field(known.get(key)));
            }
            this.form.append(set);
        }
    }

    addressField() {
        const wrap = document.createElement('div');
        wrap.className = 'field';
        wrap.innerHTML = `<label for="f-address">${LABELS.address}</label>
            <input id="f-address" name="address" type="text" readonly autocomplete="off" spellcheck="false">`;
        this.addressInput = wrap.querySelector('input');
        return wrap;
    }

    field(spec) {
        const key = spec.key;
        const label = LABELS[key] ?? key.replace(/_/g, ' ');
        const id = `f-${key}`;
        const wrap = document.createElement('div');
        wrap.className = `field field-${spec.kind}`;
        const error = document.createElement('span');
        error.className = 'error';
        error.id = `${id}-error`;
        const mark = document.createElement('span');
        mark.className = 'mark';
        mark.id = `${id}-mark`;
        const described = `${error.id} ${mark.id}`;
        let inputs;
        const radios = (spec.kind === 'choice' && spec.choices.length <= RADIO_MAX) ||
            (spec.kind === 'switch' && CHOICE_LABELS[key]);
        if (spec.kind === 'text' || spec.kind === 'bond') {
            const l = document.createElement('label');
            l.htmlFor = id;
            l.textContent = label;
            const input = document.createElement('input');
            input.type = 'text';
            input.id = id;
            input.name = key;
            input.autocomplete = 'off';
            input.spellcheck = false;
            if (spec.max) input.maxLength = spec.max;
            if (spec.kind === 'bond') {
                input.maxLength = spec.max || 14;
                input.classList.add('upper');
                const hint = document.createElement('span');
                hint.className = 'hint';
                hint.id = `${id}-hint`;
                hint.textContent = BOND_HINT;
                input.setAttribute('aria-describedby', `${hint.id} ${described}`);
                wrap.append(l, input, hint);
            } else {
                input.setAttribute('aria-describedby', described);
                wrap.append(l, input);
            }
            input.addEventListener('input', () => this.check(key));
            inputs = [input];
        } else if (radios) {
            const set = document.createElement('fieldset');
            set.className = 'radios';
            set.setAttribute('aria-describedby', described);
            const legend = document.createElement('legend');
            legend.textContent = label;
            set.append(legend);
            const values = spec.kind === 'switch' ? ['off', 'on'] : spec.choices;
            inputs = values.map((v) => {
                const l = document.createElement('label');
                const r = document.createElement('input');
                r.type = 'radio';
                r.name = key;
                r.value = v;
                r.id = `${id}-${v}`;
                l.append(r, ` ${choiceLabel(key, v)}`);
                set.append(l);
                return r;
            });
            wrap.append(set);
        } else if (spec.kind === 'switch') {
            const l = document.createElement('label');
            const c = document.createElement('input');
            c.type = 'checkbox';
            c.id = id;
            c.name = key;
            c.setAttribute('aria-describedby', described);
            l.append(c, ` ${label}`);
            wrap.append(l);
            inputs = [c];
        } else {
            const l = document.createElement('label');
            l.htmlFor = id;
            l.textContent = label;
            const s = document.createElement('select');
            s.id = id;
            s.name = key;
            s.setAttribute('aria-describedby', described);
            for (const v of spec.choices || []) {
                const o = document.createElement('option');
                o.value = v;
                o.textContent = choiceLabel(key, v);
                s.append(o);
            }
            wrap.append(l, s);
            inputs = [s];
        }
        wrap.append(error, mark);
        this.fields.set(key, { spec, wrap, inputs, error, mark });
        return wrap;
    }

    get(key) {
        const f = this.fields.get(key);
        const [first] = f.inputs;
        if (first.type === 'radio') return f.inputs.find((r) => r.checked)?.value ?? '';
        if (first.type === 'checkbox') return first.checked ? 'on' : 'off';
        if (f.spec.kind === 'bond') return first.value.toUpperCase();
        return first.value;
    }

    put(key, value) {
        const f = this.fields.get(key);
        if (!f || value === undefined) return;
        const [first] = f.inputs;
        if (first.type === 'radio') for (const r of f.inputs) r.checked = r.value === value;
        else if (first.type === 'checkbox') first.checked = value === 'on';
        else first.value = value;
    }

    // Shows a listing; the address is the modem's and only a read changes it.
    show(settings, { fromModem = true } = {}) {
        for (const key of this.fields.keys()) this.put(key, settings[key]);
        if (fromModem && settings.address) {
            this.address = settings.address;
            this.addressInput.value = settings.address;
        }
        for (const key of this.fields.keys()) this.check(key);
    }

    values() {
        const out = { address: this.address };
        for (const key of this.fields.keys()) out[key] = this.get(key);
        return out;
    }

    check(key) {
        const f = this.fields.get(key);
        if (f.spec.kind !== 'text' && f.spec.kind !== 'bond') return true;
        const why = this.engine.check(key, this.get(key));
        f.error.textContent = why;
        f.inputs[0].setAttribute('aria-invalid', why ? 'true' : 'false');
        return !why;
    }

    // The first field that is not accepted, focused so the user lands on it; null when all are.
    firstInvalid() {
        let bad = null;
        for (const key of this.fields.keys()) if (!this.check(key) && !bad) bad = this.fields.get(key).inputs[0];
        return bad;
    }

    setEnabled(on) {
        for (const set of this.form.querySelectorAll('fieldset.group')) set.disabled = !on;
        this.form.classList.toggle('off', !on);
    }

    clearMarks() {
        for (const f of this.fields.values()) {
            f.mark.textContent = '';
            f.wrap.dataset.mark = '';
        }
    }

    // marks: key -> 'confirmed' | 'unconfirmed' | 'notSent'
    showMarks(marks) {
        this.clearMarks();
        for (const [key, mark] of Object.entries(marks)) {
            const f = this.fields.get(key);
            if (!f) continue;
            f.mark.textContent = RESULT_MARK[mark];
            f.wrap.dataset.mark = mark;
        }
    }

    label(key) {
        return LABELS[key] ?? key;
    }
}

// Per setting, what a write or reset result says; see the engine's result fields.
export function writeMarks(result) {
    const marks = {};
    if (result.stopped) {
        for (const k of result.confirmed || []) marks[k] = 'confirmed';
        for (const k of result.unconfirmed || []) marks[k] = 'unconfirmed';
        for (const k of result.notSent || []) marks[k] = 'notSent';
    } else {
        const failed = new Set(result.failed || []);
        for (const k of result.changed || []) marks[k] = failed.has(k) ? 'unconfirmed' : 'confirmed';
        for (const k of failed) marks[k] = 'unconfirmed';
    }
    return marks;
}
