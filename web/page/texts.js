// Every text people read on the page, in one place, so the window's wording is easy to compare.

export const TITLE = 'Vantorell Configuration Tool';

export const LABELS = {
    address: 'Device Address',
    name: 'Device Name',
    pin: 'Pin Code',
    bond: 'Bonded Address',
    discoverable: 'Discoverable Mode',
    role: 'Device Mode',
    baud: 'Baud Rate',
    parity: 'Parity',
    stop_bits: 'Stop Bits',
    flow_control: 'Flow Control',
    auto_connect: 'Auto-Connect',
    echo: 'Echo Mode',
    result_codes: 'Command Response',
    escape: 'Escape Mode',
    sleep: 'Sleep Mode',
};

// How a key's values read on the window; a value missing here is shown as the engine gives it.
export const CHOICE_LABELS = {
    role: { master: 'Master', slave: 'Slave' },
    parity: { none: 'None', odd: 'Odd', even: 'Even' },
    stop_bits: { 1: 'One', 2: 'Two' },
    flow_control: { on: 'Enabled', off: 'Disabled' },
    discoverable: { on: 'Discoverable', off: 'Non Discoverable' },
};

// Panels of the settings form, as the window groups them; keys the engine adds later go last.
export const GROUPS = [
    { id: 'info', title: 'Device Information', keys: ['address', 'name', 'pin', 'bond'] },
    { id: 'mode', title: 'Mode Config', keys: ['discoverable', 'role'] },
    { id: 'line', title: 'Serial Port Settings', keys: ['baud', 'parity', 'stop_bits', 'flow_control'] },
    {
        id: 'advanced',
        title: 'Advanced Settings',
        keys: ['auto_connect', 'echo', 'result_codes', 'escape', 'sleep'],
    },
];

export const BOND_HINT = 'Form 0000-00-000000 (twelve hex digits).';

export const MSG = {
    noSerial:
        'This browser has no Web Serial, so it cannot reach a modem on a serial port. ' +
        'Use Chrome, Edge or Opera on a desktop computer.',
    noSerialButSim: 'The simulated modems listed below still work in this browser.',
    engineFailed: (why) =>
        `The modem engine could not be loaded (${why}). Reload the page; if it keeps failing, ` +
        'the page was served without its WebAssembly files.',
    noPortChosen: 'Choose a COM Port first: press Choose Port… or pick one from the list.',
    portInUse: (label, where) =>
        `${label} is already open on the ${where} side. Close it there with Port Open first.`,
    chooserCancelled: 'No port was chosen.',
    finding: (label) => `Looking for the modem on ${label}…`,
    found: (label, framing, address) =>
        `Port open: ${label} at ${framing}. Device Address ${address}.`,
    closed: (label) => `Port closed: ${label}.`,
    // The line's own message says what happened and what to do when it has one.
    lineLost: (label, why) =>
        why && /lost/i.test(why)
            ? `${label}: ${why}`
            : `The line to ${label} was lost${why ? ` (${String(why).replace(/[.\s]+$/, '')})` : ''}. ` +
              'Plug the adapter back in, then press Port Open again.',
    pleaseOpen: 'Please. Port Open',
    pleaseWait: 'Please wait !',
    nowSaving: 'Now saving ...',
    sending: (label) => `Now saving ... ${label}`,
    reading: 'Reading the modem’s settings…',
    readDone: 'Settings read from the modem.',
    resetting: 'Writing the factory values…',
    saveDone: (n) =>
        n === 0
            ? 'Nothing differed from the modem; the read-back shows the modem’s values.'
            : `${n} setting${n === 1 ? '' : 's'} written and verified by the read-back.`,
    saveFailed: (keys) => `Not confirmed by the read-back: ${keys}. Check the values and save again.`,
    saveStopped: (why) => `The save stopped before it ended${why ? `: ${why}` : ''}.`,
    movedLine: (framing) => `The modem now talks at ${framing}; the page re-opened the line at that speed.`,
    invalidForm: 'Some values are not accepted; the fields marked say what to change.',
    resetAsk: 'Write the factory values to the modem? Its name, PIN code, bond and switches are replaced.',
    profileLoaded: (file) => `Loaded ${file}. Press Save Setting to write these values to the modem.`,
    profileSaved: (file) => `Saved ${file}.`,
    profileBad: (file, why) => `${file} could not be loaded: ${why}`,
    searching: 'Searching for devices…',
    searchDone: (n) => `Search ended: ${n} device${n === 1 ? '' : 's'} found.`,
    searchCancelled: 'Search cancelled.',
    chooseDevice: 'Choose a device in the list first.',
    connecting: (a) => `Connecting to ${a}…`,
    connectOk: 'CONNECT MODEM ...!',
    connectNotLinked: 'The modem was set to connect, but no link came up yet.',
    pairingOk: 'MODEM PAIRING OK ! ',
    pairing: 'Programming the pair…',
    pairNeedsBoth: 'Open both the Master Role and the Slave Role port first.',
    sent: (t) => `Sent ${t}.`,
    busy: 'Wait until the current job ends.',
};

export const RESULT_MARK = {
    confirmed: 'confirmed',
    unconfirmed: 'not confirmed',
    notSent: 'not sent',
};
