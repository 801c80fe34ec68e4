// The page: wires the engine, the lines and the views together.

import { loadEngine } from './engine.js';
import { Driver } from './driver.js';
import * as serial from './serial.js';
import { simulatedPorts } from './sim_line.js';
import { MSG } from './texts.js';
import { Session } from './session.js';
import { LineRegistry, PortPicker } from './ports.js';
import { SettingsForm, writeMarks } from './settings_form.js';
import { Transcript } from './transcript.js';
import { setupTabs } from './tabs.js';

const $ = (sel) => document.querySelector(sel);
const LOST_GRACE_MS = 3000; // how long a job may take to report after its line was lost

// Messages: errors in the alert region, progress in the polite status region.
function showError(text) {
    const el = $('#alert');
    // Clearing first makes a repeated message announced again.
    el.textContent = '';
    requestAnimationFrame(() => (el.textContent = text));
    el.dataset.text = text;
}
function clearError() {
    $('#alert').textContent = '';
    $('#alert').dataset.text = '';
}
function say(text) {
    $('#status').textContent = text;
}

function download(content, fileName, type) {
    const url = URL.createObjectURL(new Blob([content], { type }));
    const a = document.createElement('a');
    a.href = url;
    a.download = fileName;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
}

export function safeFileName(name) {
    const cleaned = String(name || '')
        .replace(/[\\/:*?"<>|\x00-\x1f]/g, '_')
        .trim();
    return cleaned || 'VANTORELL';
}

const state = {
    engine: null,
    registry: null,
    transcript: null,
    form: null,
    slots: {},
    devices: [],
    chosenDevice: null,
};

function slotOf(session) {
    return Object.values(state.slots).find((s) => s.session === session) || null;
}

function makeSlot(name, where, container, hooks) {
    const slot = { name, where, session: null, gen: 0, ...hooks };
    slot.picker = new PortPicker(container, {
        title: where,
        registry: state.registry,
        onToggle: () => togglePort(slot),
    });
    slot.picker.onError = showError;
    slot.picker.onInfo = say;
    state.slots[name] = slot;
    return slot;
}

async function togglePort(slot) {
    if (!state.engine) {
        showError('The modem engine is not loaded yet; wait a moment, or reload the page.');
        return;
    }
    if (slot.session) {
        await closeSlot(slot);
        say(MSG.closed(slot.label));
        return;
    }
    const entry = slot.picker.selected();
    if (!entry) {
        showError(MSG.noPortChosen);
        return;
    }
    const owner = state.registry.owners.get(entry.line);
    if (owner) {
        showError(MSG.portInUse(entry.label, owner));
        return;
    }
    clearError();
    state.registry.owners.set(entry.line, slot.where);
    const gen = ++slot.gen;
    slot.label = entry.label;
    const session = new Session({
        engine: state.engine,
        Driver,
        line: entry.line,
        label: entry.label,
        onEvent: (ev) => slot.onEvent?.(ev, slot),
        onTraffic: (s, dir, bytes, t) => state.transcript.add(s.label, dir, bytes, t),
        onLost: (s, why) => lineLost(s, why),
    });
    slot.session = session;
    slot.picker.setOpen(true, MSG.finding(entry.label));
    say(MSG.finding(entry.label));
    update();
    const done = await runJob(slot, { job: 'find' });
    if (slot.gen !== gen || !done) return;
    if (!done.ok) {
        await closeSlot(slot);
        say(MSG.closed(entry.label));
        if (!session.lostMessage) showError(done.error || 'The modem did not answer.');
        return;
    }
    const r = done.result;
    const text = MSG.found(entry.label, r.framing, r.address);
    slot.picker.setOpen(true, text);
    say(text);
    slot.onFound?.(r, slot);
    update();
}

async function closeSlot(slot) {
    const session = slot.session;
    if (!session) return;
    slot.session = null;
    slot.gen++;
    slot.busy = null;
    state.registry.owners.delete(session.line);
    session.cancel();
    await session.close();
    slot.picker.setOpen(false, 'Port closed.');
    slot.onClosed?.(slot);
    update();
}

function lineLost(session, why) {
    const slot = slotOf(session);
    showError(MSG.lineLost(session.label, why));
    if (!slot) return;
    // A running job still reports how far it came; the line is closed once it has.
    if (!session.busy) closeSlot(slot);
    else setTimeout(() => slot.session === session && closeSlot(slot), LOST_GRACE_MS);
}

// Runs a job on a slot's line; null when the line was closed meanwhile.
async function runJob(slot, job) {
    const session = slot.session;
    if (!session) {
        showError(MSG.pleaseOpen);
        return null;
    }
    if (session.busy) {
        showError(MSG.busy);
        return null;
    }
    const gen = slot.gen;
    slot.busy = job.job;
    update();
    let done;
    try {
        done = await session.run(job);
    } catch (err) {
        done = { e: 'done', job: job.job, ok: false, error: err?.message || String(err) };
    }
    if (slot.gen !== gen) return null;
    slot.busy = null;
    update();
    if (session.lostMessage) {
        done.lost = true;
        closeSlot(slot);
    }
    return done;
}

function connected(slot) {
    return !!(slot?.session && slot.session.found && !slot.session.closed);
}

function update() {
    const main = state.slots.main;
    const ready = connected(main) && !main.busy;
    for (const id of ['#save-setting', '#factory-reset', '#read-again', '#search']) $(id).disabled = !ready;
    $('#cancel-search').disabled = main?.busy !== 'search';
    $('#connect').disabled = !ready || !state.chosenDevice;
    $('#transmit').disabled = !!main?.busy;
    $('#save-file').disabled = !state.form;
    const { master, slave } = state.slots;
    $('#pairing').disabled = !(connected(master) && connected(slave) && !master.busy && !slave.busy && !state.pairing);
    const busy = Object.values(state.slots).some((s) => s.busy) || state.pairing;
    document.body.classList.toggle('busy', !!busy);
    state.form?.setEnabled(!main?.busy);
    for (const s of Object.values(state.slots)) s.picker.setBusy(!!s.busy && s.busy !== 'find');
}

// ---- Local Device Settings ----

function mainEvent(ev) {
    switch (ev.e) {
        case 'settings':
            state.form.show(ev.settings);
            break;
        case 'sending': {
            // Connect and search change settings too, but they are not a save.
            if (!['write', 'reset'].includes(state.slots.main.busy)) break;
            const text = MSG.sending(state.form.label(ev.key));
            $('#save-progress span').textContent = text;
            say(text);
            break;
        }
        case 'terminal':
            appendLog(ev.text);
            break;
        case 'searchStarted':
            say(MSG.searching);
            break;
        case 'device':
            addDevice(ev);
            break;
        default:
            break;
    }
}

function showProgress(text) {
    const p = $('#save-progress');
    p.hidden = !text;
    p.querySelector('span').textContent = text || '';
}

async function saveSetting() {
    const bad = state.form.firstInvalid();
    if (bad) {
        showError(MSG.invalidForm);
        bad.focus();
        return;
    }
    clearError();
    state.form.clearMarks();
    showProgress(MSG.nowSaving);
    say(`${MSG.pleaseWait} ${MSG.nowSaving}`);
    const done = await runJob(state.slots.main, { job: 'write', settings: state.form.values() });
    showProgress('');
    writeDone(done);
}

function writeDone(done) {
    if (!done) return;
    const r = done.result || {};
    if (r.settings) state.form.show(r.settings);
    const marks = writeMarks(r);
    state.form.showMarks(marks);
    const failed = Object.entries(marks)
        .filter(([, m]) => m !== 'confirmed')
        .map(([k]) => state.form.label(k));
    const notes = [];
    if (r.stopped) notes.push(MSG.saveStopped(r.stopped));
    else if (done.ok) notes.push(MSG.saveDone((r.changed || []).filter((k) => !(r.failed || []).includes(k)).length));
    if (r.movedLine) notes.push(MSG.movedLine(r.movedLine.framing || framingText(r.movedLine)));
    if (notes.length) say(notes.join(' '));
    if (!done.ok && !done.lost) showError(done.error || MSG.saveStopped(''));
    else if (failed.length && !r.stopped) showError(MSG.saveFailed(failed.join(', ')));
    if (done.ok && r.movedLine) {
        const s = state.slots.main;
        s.picker.setOpen(true, MSG.found(s.label, r.movedLine.framing || framingText(r.movedLine), state.form.address));
    }
}

function framingText(line) {
    const p = { none: 'N', odd: 'O', even: 'E' }[line.parity] || '?';
    return `${line.baudRate} 8${p}${line.stopBits}`;
}

function factoryReset() {
    const dialog = $('#reset-dialog');
    $('#reset-text').textContent = MSG.resetAsk;
    dialog.returnValue = '';
    dialog.showModal();
}

async function resetConfirmed() {
    clearError();
    state.form.clearMarks();
    say(MSG.resetting);
    const done = await runJob(state.slots.main, { job: 'reset' });
    writeDone(done);
}

async function readAgain() {
    clearError();
    say(MSG.reading);
    const done = await runJob(state.slots.main, { job: 'read' });
    if (!done) return;
    if (done.ok) {
        if (done.result?.settings) state.form.show(done.result.settings);
        state.form.clearMarks();
        say(MSG.readDone);
    } else if (!done.lost) showError(done.error);
}

// ---- Settings file ----

function saveProfile() {
    const values = state.form.values();
    const r = state.engine.saveVtl(values);
    if (r.error) {
        showError(r.error);
        return;
    }
    const file = `${safeFileName(values.name)}.vtl`;
    // The engine's bytes when it gives them, so nothing is re-encoded on the way to the file.
    download(r.bytes ?? r.text, file, 'application/octet-stream');
    say(MSG.profileSaved(file));
}

async function loadProfile(input) {
    const file = input.files?.[0];
    if (!file) return;
    input.value = '';
    let bytes;
    try {
        bytes = new Uint8Array(await file.arrayBuffer());
    } catch (err) {
        showError(MSG.profileBad(file.name, err.message));
        return;
    }
    const r = state.engine.loadVtl(bytes);
    if (r.error) {
        showError(MSG.profileBad(file.name, r.error));
        return;
    }
    clearError();
    state.form.clearMarks();
    state.form.show(r.settings, { fromModem: false });
    say(MSG.profileLoaded(file.name));
}

// ---- AT Command Test ----

let termLines = 0;
function appendLog(text) {
    const log = $('#terminal-log');
    log.append(`${text}\n`);
    log.scrollTop = log.scrollHeight;
    termLines++;
}

async function transmit(event) {
    event.preventDefault();
    const input = $('#command');
    const text = input.value.toUpperCase().trim();
    input.value = text;
    if (!connected(state.slots.main)) {
        showError(MSG.pleaseOpen);
        return;
    }
    if (!text) return;
    clearError();
    $('#terminal-log').replaceChildren();
    termLines = 0;
    const done = await runJob(state.slots.main, { job: 'send', text });
    if (!done) return;
    if (!termLines) for (const line of done.result?.answer || []) appendLog(line);
    if (!done.ok && !done.lost) showError(done.error);
    else if (done.ok) say(MSG.sent(text));
}

// ---- Device Connection ----

function clearDevices() {
    state.devices = [];
    state.chosenDevice = null;
    $('#device-list').replaceChildren();
    $('#no-devices').hidden = false;
}

function addDevice(ev) {
    const i = state.devices.length;
    state.devices.push(ev);
    const li = document.createElement('li');
    const label = document.createElement('label');
    const radio = document.createElement('input');
    radio.type = 'radio';
    radio.name = 'device';
    radio.value = String(i);
    radio.disabled = !ev.address;
    radio.addEventListener('change', () => {
        state.chosenDevice = ev;
        update();
    });
    label.append(radio, ` ${ev.line}`);
    li.append(label);
    $('#device-list').append(li);
    $('#no-devices').hidden = true;
}

async function search() {
    clearError();
    clearDevices();
    $('#no-devices').textContent = MSG.searching;
    say(MSG.searching);
    const done = await runJob(state.slots.main, { job: 'search' });
    if (!done) return;
    if (done.ok) {
        // The result's list is whole; rows that arrived as events are replaced by it.
        const devices = done.result?.devices;
        if (devices && devices.length !== state.devices.length) {
            clearDevices();
            for (const d of devices) addDevice(d);
        }
        say(MSG.searchDone(state.devices.length));
    } else if (!done.lost) {
        showError(done.error || MSG.searchCancelled);
    }
    $('#no-devices').textContent = 'No devices found.';
}

async function connectDevice() {
    const dev = state.chosenDevice;
    if (!dev) {
        showError(MSG.chooseDevice);
        return;
    }
    clearError();
    say(MSG.connecting(dev.address));
    const done = await runJob(state.slots.main, { job: 'connect', address: dev.address });
    if (!done) return;
    if (done.ok) say(done.result?.linkedTo === null ? `${MSG.connectOk} ${MSG.connectNotLinked}` : MSG.connectOk);
    else if (!done.lost) showError(done.error);
}

// ---- Device Pairing ----

function sideEl(slot) {
    return $(`#side-${slot.name}`);
}

function sideFound(result, slot) {
    const el = sideEl(slot);
    el.querySelector('.addr').textContent = result.address || '—';
    el.querySelector('.name').textContent = result.settings?.name ?? '—';
    el.querySelector('.side-result').textContent = '';
}

function sideClosed(slot) {
    const el = sideEl(slot);
    el.querySelector('.addr').textContent = '—';
    el.querySelector('.name').textContent = '—';
}

function sideText(done) {
    if (!done.ok) return done.error || 'Failed.';
    const s = done.result?.settings || {};
    const bits = [];
    if (s.role) bits.push(`Device Mode ${s.role === 'master' ? 'Master' : 'Slave'}`);
    if (s.bond) bits.push(`Bonded Address ${s.bond}`);
    const failed = done.result?.failed || [];
    if (failed.length) bits.push(`not confirmed: ${failed.join(', ')}`);
    return `Done: ${bits.join(', ')}.`;
}

async function pair() {
    const { master, slave } = state.slots;
    if (!connected(master) || !connected(slave)) {
        showError(MSG.pairNeedsBoth);
        return;
    }
    clearError();
    state.pairing = true;
    update();
    say(MSG.pairing);
    const waits = [master.session.nextDone(), slave.session.nextDone()];
    let results;
    try {
        const r = state.engine.pair(master.session.port, slave.session.port);
        if (r && r.error) throw new Error(r.error);
        results = await Promise.all(waits);
    } catch (err) {
        state.pairing = false;
        update();
        showError(err.message || String(err));
        return;
    }
    state.pairing = false;
    update();
    for (const [slot, done] of [[master, results[0]], [slave, results[1]]]) {
        if (done.ok && done.result?.settings) sideFound({ address: slot.session?.found?.address, settings: done.result.settings }, slot);
        sideEl(slot).querySelector('.side-result').textContent = sideText(done);
    }
    if (results.every((d) => d.ok && !(d.result?.failed || []).length)) say(MSG.pairingOk);
    else {
        const bad = results.find((d) => !d.ok);
        showError(bad?.error || 'The pairing was not confirmed on both modems.');
    }
}

// ---- Start ----

async function start() {
    state.transcript = new Transcript($('#transcript-log'));
    setupTabs($('.tabs'));
    for (const r of document.querySelectorAll('input[name="transcript-mode"]')) {
        r.addEventListener('change', () => state.transcript.setMode(r.value));
    }
    $('#save-transcript').addEventListener('click', () =>
        download(state.transcript.text(), 'vantorell-transcript.txt', 'text/plain'));
    $('#clear-transcript').addEventListener('click', () => state.transcript.clear());

    state.registry = new LineRegistry(serial, simulatedPorts);
    await state.registry.refresh();
    if (state.registry.supported) {
        // An adapter plugged in again is offered without a reload.
        navigator.serial.addEventListener?.('connect', () => state.registry.refresh());
    } else {
        const note = $('#no-serial');
        note.textContent = MSG.noSerial + (state.registry.hasSimulated() ? ` ${MSG.noSerialButSim}` : '');
        note.hidden = false;
    }
    makeSlot('main', 'Serial Port', $('#main-port'), {
        onEvent: mainEvent,
        onFound: (r) => {
            if (r.settings) state.form?.show(r.settings);
            state.form?.clearMarks();
        },
        onClosed: () => {
            showProgress('');
            clearDevices();
            $('#no-devices').textContent = 'No search yet.';
        },
    });
    for (const [name, where] of [
        ['master', 'Master Role'],
        ['slave', 'Slave Role'],
    ]) {
        makeSlot(name, where, $(`#side-${name} .side-port`), { onFound: sideFound, onClosed: sideClosed });
    }

    $('#save-setting').addEventListener('click', saveSetting);
    $('#factory-reset').addEventListener('click', factoryReset);
    $('#reset-dialog').addEventListener('close', () => {
        if ($('#reset-dialog').returnValue === 'reset') resetConfirmed();
    });
    $('#read-again').addEventListener('click', readAgain);
    $('#save-file').addEventListener('click', saveProfile);
    $('#load-file').addEventListener('change', (e) => loadProfile(e.target));
    $('#terminal').addEventListener('submit', transmit);
    $('#search').addEventListener('click', search);
    $('#cancel-search').addEventListener('click', () => state.slots.main.session?.cancel());
    $('#connect').addEventListener('click', connectDevice);
    $('#pairing').addEventListener('click', pair);
    window.addEventListener('pagehide', () => {
        for (const s of Object.values(state.slots)) if (s.session) closeSlot(s);
    });
    update();

    try {
        state.engine = await loadEngine();
    } catch (err) {
        say('');
        showError(MSG.engineFailed(err?.message || String(err)));
        return;
    }
    state.form = new SettingsForm($('#settings-form'), state.engine);
    update();
    say('Ready. Choose a COM Port and press Port Open.');
    document.body.dataset.ready = 'true';
}

start();
