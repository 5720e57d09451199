'use strict';

//  The ENiGMA½ module in share/veldrin/enigma/, loaded as ENiGMA loads it (from
//  mods/veldrin/ beside a core/ folder) with stand-ins for ENiGMA's events, client list,
//  configuration and log, and for veldrin-online, which records every call it gets.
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
        'exports.warnings = [];\nexports.log = { warn: (...given) => exports.warnings.push(given) };\n'
    );
    fs.writeFileSync(path.join(root, 'core/client_connections.js'), 'exports.clientConnections = [];\n');

    const events = new EventEmitter();
    events.getSystemEvents = () => SystemEvents;
    const enigma = {
        root,
        events,
        clients: require(path.join(root, 'core/client_connections.js')).clientConnections,
        warnings: require(path.join(root, 'core/logger.js')).warnings,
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

test('start clears every line, a login sets the caller by real name and city, a hang-up clears', async () => {
    const enigma = enigmaWith({ systemDir: '/srv/bbs' });
    await start(enigma);
    logIn(enigma, 2, user('Ann Walker', 'annw', 'Lyon'));
    logIn(enigma, 1, user('Carl Dorn', 'carl', undefined));
    await enigma.calls(3);
    hangUp(enigma, 2);
    assert.deepStrictEqual(await enigma.calls(4), [
        [...At, 'clear', '--all'],
        [...At, 'set', '--node', '2', '--name', 'Ann Walker', '--city', 'Lyon'],
        [...At, 'set', '--node', '1', '--name', 'Carl Dorn', '--city', ''],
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
        [...At, 'set', '--node', '3', '--name', 'Carl Dorn', '--city', 'Cork'],
    ]);
});

test('a login that is on no node of the client list changes nothing', async () => {
    const enigma = enigmaWith({ systemDir: '/srv/bbs' });
    await start(enigma);
    enigma.events.emit(SystemEvents.UserLogin, { user: user('Ann Walker', 'annw', 'Lyon') });
    logIn(enigma, 4, user('Carl Dorn', 'carl', 'Cork'));
    assert.deepStrictEqual((await enigma.calls(2)).slice(1), [
        [...At, 'set', '--node', '4', '--name', 'Carl Dorn', '--city', 'Cork'],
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
