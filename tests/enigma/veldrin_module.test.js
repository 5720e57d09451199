// SPDX-License-Identifier: MIT
'use strict';

//  The ENiGMA½ module in share/veldrin/enigma/, loaded as ENiGMA loads it (from
//  mods/veldrin/ beside a core/ folder) with stand-ins for ENiGMA's events, client list,
//  configuration, log and node messages (its user interrupt queue), and for
//  veldrin-online, which records every call it gets.
//      node --test tests/enigma/veldrin_module.test.js

const { after, test } = require('node:test');
const assert = require('node:assert');
const EventEmitter = require('node:events');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const Module = path.join(__dirname, '../../share/veldrin/enigma/veldrin/veldrin.js');
const SystemEvents = { UserLogin: 'test.user_login', ClientDisconnected: 'test.disconnected' };
const roots = [];
after(() => roots.forEach(root => fs.rmSync(root, { recursive: true, force: true })));

//  A scratch ENiGMA tree with the module in mods/veldrin/; `settings` is config.hjson's
//  veldrin block, with the recording veldrin-online unless it names another tool.
function enigmaWith(settings) {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrin-enigma-'));
    roots.push(root);
    const calls = path.join(root, 'calls');
    const tool = path.join(root, 'veldrin-online');
    //  A clear of one node answers late, so that a call after it could overtake it.
    fs.writeFileSync(
        tool,
        `#!${process.execPath}\n` +
            'const given = process.argv.slice(2);\n' +
            "const late = given[2] === 'clear' && given[3] === '--node';\n" +
            `setTimeout(() => require('fs').appendFileSync(${JSON.stringify(calls)}, ` +
            "JSON.stringify(given) + '\\n'), late ? 150 : 0);\n",
        { mode: 0o755 }
    );
    fs.mkdirSync(path.join(root, 'core'));
    fs.mkdirSync(path.join(root, 'mods/veldrin'), { recursive: true });
    fs.copyFileSync(Module, path.join(root, 'mods/veldrin/veldrin.js'));
    const block = Object.assign({ onlineTool: tool }, settings);
    fs.writeFileSync(
        path.join(root, 'core/config.js'),
        `exports.get = () => ({ veldrin: ${JSON.stringify(block)} });\n`
    );
    fs.writeFileSync(
        path.join(root, 'core/logger.js'),
        'exports.warnings = [];\nexports.infos = [];\n' +
            'exports.log = { warn: (...given) => exports.warnings.push(given), ' +
            'info: (...given) => exports.infos.push(given) };\n'
    );
    fs.writeFileSync(path.join(root, 'core/client_connections.js'), 'exports.clientConnections = [];\n');
    //  ENiGMA's queue(item, { clients }): each node told and the item it was given.
    fs.writeFileSync(
        path.join(root, 'core/user_interrupt_queue.js'),
        'exports.told = [];\n' +
            'exports.queue = (item, options) => options.clients.forEach(client => ' +
            'exports.told.push({ node: client.node, item }));\n'
    );

    const events = new EventEmitter();
    events.getSystemEvents = () => SystemEvents;
    const enigma = {
        root,
        events,
        clients: require(path.join(root, 'core/client_connections.js')).clientConnections,
        warnings: require(path.join(root, 'core/logger.js')).warnings,
        infos: require(path.join(root, 'core/logger.js')).infos,
        told: require(path.join(root, 'core/user_interrupt_queue.js')).told,
        //  Every call veldrin-online got so far, once there are at least `count`.
        async calls(count) {
            for (let waited = 0; waited < 5000; waited += 10) {
                const lines = fs.existsSync(calls) ? fs.readFileSync(calls, 'utf8').split('\n') : [];
                if (lines.length - 1 >= count) {
                    return lines.slice(0, -1).map(line => JSON.parse(line));
                }
                await new Promise(resolve => setTimeout(resolve, 10));
            }
            assert.fail(`veldrin-online was called fewer than ${count} times`);
        },
    };
    return enigma;
}

function start(enigma) {
    const mod = require(path.join(enigma.root, 'mods/veldrin/veldrin.js'));
    assert.strictEqual(typeof mod.moduleInfo, 'object');
    return new Promise((resolve, reject) =>
        mod.moduleInitialize({ events: enigma.events }, error => (error ? reject(error) : resolve()))
    );
}

function user(realName, userName, location) {
    return {
        getSanitizedName: type => (type === 'real' ? realName : userName),
        getProperty: name => (name === 'location' ? location : undefined),
    };
}

//  A caller on `node`, in ENiGMA's client list, logging in.
function logIn(enigma, node, caller) {
    enigma.clients.push({ node, user: caller });
    enigma.events.emit(SystemEvents.UserLogin, { user: caller });
}

function hangUp(enigma, node) {
    const index = enigma.clients.findIndex(client => client.node === node);
    const [client] = enigma.clients.splice(index, 1);
    enigma.events.emit(SystemEvents.ClientDisconnected, { client, connectionCount: enigma.clients.length });
}

const At = ['--system-dir', '/srv/bbs'];

test('start clears every line, a login sets the caller by user name and city, a hang-up clears', async () => {
    const enigma = enigmaWith({ systemDir: '/srv/bbs' });
    await start(enigma);
    logIn(enigma, 2, user('Ann Walker', 'annw', 'Lyon'));
    logIn(enigma, 1, user('Carl Dorn', 'carl', undefined));
    await enigma.calls(3);
    hangUp(enigma, 2);
    assert.deepStrictEqual(await enigma.calls(4), [
        [...At, 'clear', '--all'],
        [...At, 'set', '--node', '2', '--name', 'annw', '--city', 'Lyon'],
        [...At, 'set', '--node', '1', '--name', 'carl', '--city', ''],
        [...At, 'clear', '--node', '2'],
    ]);
});

test('a node given to the next caller at once is cleared before it is set', async () => {
    const enigma = enigmaWith({ systemDir: '/srv/bbs' });
    await start(enigma);
    logIn(enigma, 3, user('Ann Walker', 'annw', 'Lyon'));
    await enigma.calls(2);
    hangUp(enigma, 3);
    logIn(enigma, 3, user('Carl Dorn', 'carl', 'Cork'));
    assert.deepStrictEqual((await enigma.calls(4)).slice(2), [
        [...At, 'clear', '--node', '3'],
        [...At, 'set', '--node', '3', '--name', 'carl', '--city', 'Cork'],
    ]);
});

test('a login that is on no node of the client list changes nothing', async () => {
    const enigma = enigmaWith({ systemDir: '/srv/bbs' });
    await start(enigma);
    enigma.events.emit(SystemEvents.UserLogin, { user: user('Ann Walker', 'annw', 'Lyon') });
    logIn(enigma, 4, user('Carl Dorn', 'carl', 'Cork'));
    assert.deepStrictEqual((await enigma.calls(2)).slice(1), [
        [...At, 'set', '--node', '4', '--name', 'carl', '--city', 'Cork'],
    ]);
});

test('without a system directory nothing is called and the log says why', async () => {
    const enigma = enigmaWith({});
    await start(enigma);
    logIn(enigma, 1, user('Ann Walker', 'annw', 'Lyon'));
    await new Promise(resolve => setTimeout(resolve, 200));
    assert.strictEqual(fs.existsSync(path.join(enigma.root, 'calls')), false);
    assert.match(enigma.warnings[0][0], /veldrin\.systemDir/);
});

test('a veldrin-online that cannot run is logged, and the BBS goes on', async () => {
    const enigma = enigmaWith({ systemDir: '/srv/bbs', onlineTool: '/nonexistent/veldrin-online' });
    await start(enigma);
    logIn(enigma, 1, user('Ann Walker', 'annw', 'Lyon'));
    for (let waited = 0; enigma.warnings.length < 2 && waited < 5000; waited += 10) {
        await new Promise(resolve => setTimeout(resolve, 10));
    }
    assert.strictEqual(enigma.warnings.length, 2);
    assert.deepStrictEqual(enigma.warnings[1][0].fullArguments.slice(2, 4), ['set', '--node']);
});

// ---- telling a caller now ---------------------------------------------------------------

//  A system directory with VELDRIN/ in it, and a VELDRIN.INI holding `ini` when given.
function systemDirectory(ini) {
    const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrin-system-'));
    roots.push(directory);
    fs.mkdirSync(path.join(directory, 'VELDRIN'));
    if (ini !== undefined) {
        fs.writeFileSync(path.join(directory, 'VELDRIN.INI'), ini);
    }
    return directory;
}

//  A message placed as the door places it: each file written beside its name and renamed
//  into place, the recipient file first. The texts are CP437 bytes, given as latin1.
function send(systemDir, line, senderLine, toName) {
    const file = path.join(systemDir, 'VELDRIN', `VELDRIN.${line}`);
    const place = (name, text) => {
        fs.writeFileSync(`${name}.new`, Buffer.from(text, 'latin1'));
        fs.renameSync(`${name}.new`, name);
    };
    if (toName !== undefined) {
        place(`${file}.TO`, `${toName}\r\n`);
    }
    place(file, `${senderLine}\r\nLunch?\r\nAt noon.`);
}

//  Waits until `count` nodes were told, then a little longer, so that a notice told twice or
//  told to a node it is not for shows too.
async function toldAfter(enigma, count) {
    for (let waited = 0; enigma.told.length < count && waited < 5000; waited += 10) {
        await new Promise(resolve => setTimeout(resolve, 10));
    }
    await new Promise(resolve => setTimeout(resolve, 150));
    return enigma.told.map(({ node, item }) => ({ node, text: item.text, pause: item.pause }));
}

const NoticeTo = (sender, entry) => `|07Veldrin: |15${sender}|07 sent you a message - read it with |15${entry}|07.`;

test('a message to a line tells the caller on that node at once, by line or by the name in its recipient file', async () => {
    const cases = [
        //  [what, line written, recipient file, nodes told]
        ['by line: the caller on the line', 3, undefined, [3]],
        ['by name: the caller named, on another node than the line', 5, 'CARL', [3]],
        ['by name: nobody of that name is online', 3, 'Dora Fenn', []],
        ['by line: nobody is on the line', 6, undefined, []],
        ["the sender's own line, as a message to all lines writes it", 2, undefined, []],
    ];
    for (const [what, line, toName, nodes] of cases) {
        const systemDir = systemDirectory();
        const enigma = enigmaWith({ systemDir });
        await start(enigma);
        logIn(enigma, 2, user('Ann Walker', 'annw', 'Lyon'));
        logIn(enigma, 3, user('Carl Dorn', 'carl', 'Cork'));
        send(systemDir, line, 'Ann Walker on Line 02', toName);
        const told = await toldAfter(enigma, nodes.length);
        assert.deepStrictEqual(
            told,
            nodes.map(node => ({ node, text: NoticeTo('Ann Walker', 'Veldrin Inbox'), pause: true })),
            what
        );
    }
});

test('the notice shows the sender as the door stored the name, in the Language of VELDRIN.INI, with the reader entry named in config.hjson', async () => {
    const cases = [
        //  [VELDRIN.INI, sender line (CP437 as latin1), readerEntry, expected text]
        [undefined, 'J\x81rgen Stra\xe1e on Line 01', undefined, NoticeTo('Jürgen Straße', 'Veldrin Inbox')],
        [
            'Language = 2\r\n',
            'Ann Walker on Line 01',
            'Nachrichten',
            '|07Veldrin: |15Ann Walker|07 hat dir eine Nachricht geschickt - lies sie mit |15Nachrichten|07.',
        ],
        //  A '|' would start one of ENiGMA's colour codes.
        ['Language = 1\r\n', 'Ann |15Walker on Line 01', undefined, NoticeTo('Ann !15Walker', 'Veldrin Inbox')],
    ];
    for (const [ini, senderLine, readerEntry, text] of cases) {
        const systemDir = systemDirectory(ini);
        const enigma = enigmaWith(readerEntry ? { systemDir, readerEntry } : { systemDir });
        await start(enigma);
        logIn(enigma, 4, user('Carl Dorn', 'carl', 'Cork'));
        send(systemDir, 4, senderLine);
        assert.deepStrictEqual(await toldAfter(enigma, 1), [{ node: 4, text, pause: true }], senderLine);
    }
});

test('what is no message placed in VELDRIN/ tells nobody: a removal, a recipient file alone, a file without a sender line', async () => {
    const systemDir = systemDirectory();
    const enigma = enigmaWith({ systemDir });
    await start(enigma);
    logIn(enigma, 3, user('Carl Dorn', 'carl', 'Cork'));
    const file = path.join(systemDir, 'VELDRIN', 'VELDRIN.3');
    fs.writeFileSync(`${file}.TO`, 'Carl Dorn\r\n');
    fs.writeFileSync(path.join(systemDir, 'VELDRIN', 'VELDRIN.LCK'), '');
    fs.writeFileSync(file, 'no sender line here\r\n');
    fs.unlinkSync(file);
    assert.deepStrictEqual(await toldAfter(enigma, 0), []);
});

//  A message delivered into the mailbox `folder` as the door delivers one: the mailbox's
//  folders made when it is new, the message written in tmp/ under a name of its own and
//  renamed into new/. `folderFirst` stops after making the mailbox's own folder, as a door
//  between two of its steps; the rest follows when it is called again.
let deliveries = 0;
function deliver(systemDir, folder, senderLine, folderFirst = false) {
    const box = path.join(systemDir, 'VELDRIN', folder);
    fs.mkdirSync(box, { recursive: true });
    if (folderFirst) {
        return undefined;
    }
    for (const sub of ['tmp', 'new', 'cur']) {
        fs.mkdirSync(path.join(box, sub), { recursive: true });
    }
    const name = `${Date.now()}.${++deliveries}.test`;
    fs.writeFileSync(path.join(box, 'tmp', name), Buffer.from(`${senderLine}\r\nLunch?\r\nAt noon.`, 'latin1'));
    fs.renameSync(path.join(box, 'tmp', name), path.join(box, 'new', name));
    return name;
}

test('a message into the mailbox of a caller online tells each node they are on at once', async () => {
    const Carl = 'MAILBOX.6361726C'; //  "carl"
    const cases = [
        //  [what, Carl's user name, mailbox, when the mailbox is made, nodes told]
        ['the mailbox there before the login', 'carl', Carl, 'before', [3, 5]],
        ['the mailbox made by this delivery', 'carl', Carl, 'with it', [3, 5]],
        ['the mailbox made a step before its new/', 'carl', Carl, 'folder first', [3, 5]],
        ['CP437 letters in upper case are folded', 'JÜRGEN STRAßE', 'MAILBOX.6A817267656E2073747261E165', 'with it', [3, 5]],
        ['a character CP437 lacks is a ?, as veldrin-online stores it', 'Łukasz', 'MAILBOX.3F756B61737A', 'before', [3, 5]],
        ['the mailbox of someone not online', 'carl', 'MAILBOX.657665', 'with it', []],
        ["a name filling the list's 35 characters has none", 'c'.repeat(35), 'MAILBOX.' + '63'.repeat(35), 'with it', []],
    ];
    for (const [what, name, folder, made, nodes] of cases) {
        const systemDir = systemDirectory();
        const enigma = enigmaWith({ systemDir });
        await start(enigma);
        if (made === 'before') {
            deliver(systemDir, folder, 'annw on Line 01');
        }
        logIn(enigma, 2, user('Ann Walker', 'annw', 'Lyon'));
        logIn(enigma, 3, user('Carl Dorn', name, 'Cork'));
        logIn(enigma, 4, user('Dora Fenn', 'dora', 'Bath'));
        logIn(enigma, 5, user('Carl Dorn', name, 'Cork'));
        if (made === 'folder first') {
            deliver(systemDir, folder, '', true);
            await new Promise(resolve => setTimeout(resolve, 100));
        }
        deliver(systemDir, folder, 'annw on Line 02');
        const told = await toldAfter(enigma, nodes.length);
        assert.deepStrictEqual(
            told.map(({ node }) => node).sort(),
            nodes,
            what
        );
        told.forEach(({ text, pause }) => assert.deepStrictEqual({ text, pause }, { text: NoticeTo('annw', 'Veldrin Inbox'), pause: true }, what));
    }
});

test('in a mailbox, what waited before the login and a message put back unread tell nobody, the sender not either', async () => {
    const systemDir = systemDirectory();
    const enigma = enigmaWith({ systemDir });
    await start(enigma);
    const box = path.join(systemDir, 'VELDRIN', 'MAILBOX.6361726C');
    const waiting = deliver(systemDir, 'MAILBOX.6361726C', 'annw on Line 01');
    logIn(enigma, 3, user('Carl Dorn', 'carl', 'Cork'));
    //  A reader claims it and puts it back, as the door does when the caller hangs up.
    fs.renameSync(path.join(box, 'new', waiting), path.join(box, 'cur', `${waiting},42,here`));
    fs.renameSync(path.join(box, 'cur', `${waiting},42,here`), path.join(box, 'new', waiting));
    deliver(systemDir, 'MAILBOX.6361726C', 'carl on Line 03'); //  Carl to himself
    assert.deepStrictEqual(await toldAfter(enigma, 0), []);
    deliver(systemDir, 'MAILBOX.6361726C', 'annw on Line 02');
    assert.deepStrictEqual((await toldAfter(enigma, 1)).map(told => told.node), [3]);
});

test('VELDRIN/ made after the start is watched from the next login on', async () => {
    const systemDir = systemDirectory();
    fs.rmdirSync(path.join(systemDir, 'VELDRIN'));
    const enigma = enigmaWith({ systemDir });
    await start(enigma);
    assert.match(enigma.infos[0][1], /not watching for messages yet/);
    fs.mkdirSync(path.join(systemDir, 'VELDRIN'));
    logIn(enigma, 3, user('Carl Dorn', 'carl', 'Cork'));
    send(systemDir, 3, 'Ann Walker on Line 01');
    assert.deepStrictEqual((await toldAfter(enigma, 1)).map(told => told.node), [3]);
});

test('linked into mods/ rather than copied, the module finds ENiGMA from where it was started and logs one line when loaded', async () => {
    const enigma = enigmaWith({ systemDir: systemDirectory() });
    const mods = path.join(enigma.root, 'mods');
    fs.rmSync(path.join(mods, 'veldrin'), { recursive: true });
    fs.symlinkSync(path.dirname(Module), path.join(mods, 'veldrin'));
    //  ENiGMA's main.js loads every module of mods/ and starts it.
    fs.writeFileSync(
        path.join(enigma.root, 'main.js'),
        "const EventEmitter = require('events');\n" +
            'const events = new EventEmitter();\n' +
            'events.getSystemEvents = () => ({});\n' +
            "require('./mods/veldrin/veldrin.js').moduleInitialize({ events }, error => {\n" +
            "    const { infos, warnings } = require('./core/logger.js');\n" +
            '    console.log(JSON.stringify({ error: error ? error.message : null, infos, warnings }));\n' +
            '});\n'
    );
    const { execFileSync } = require('node:child_process');
    const result = JSON.parse(execFileSync(process.execPath, [path.join(enigma.root, 'main.js')], { encoding: 'utf8' }));
    assert.strictEqual(result.error, null);
    assert.deepStrictEqual(result.warnings, []);
    assert.strictEqual(result.infos.length, 1);
    assert.strictEqual(result.infos[0][1], 'Veldrin: module loaded');
    assert.strictEqual(result.infos[0][0].watching, true);
    assert.strictEqual(result.infos[0][0].module, Module);
});
