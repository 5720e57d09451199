// SPDX-License-Identifier: MIT
/* jslint node: true */
'use strict';

//  Veldrin for ENiGMA½, as a module that runs inside the BBS:
//  - who is online: ENiGMA keeps its nodes in memory only, so this module tells
//    veldrin-online who is on which node. At start every line is cleared (nobody is online
//    yet), a login sets the caller's record, a disconnect clears it.
//  - telling a caller now: when a message arrives in VELDRIN/ for a caller who is online,
//    ENiGMA's own node message tells them who sent it and which entry reads it.
//
//  Install: link this folder into ENiGMA's mods/ (mods/veldrin -> this folder; a copy works
//  too but does not follow an upgrade) and name the door's system directory in
//  config/config.hjson:
//
//      veldrin: {
//          systemDir: /srv/bbs
//          onlineTool: /usr/bin/veldrin-online
//          readerEntry: Veldrin Inbox
//      }
//
//  onlineTool and readerEntry may be left out (those are the defaults). In HJSON a comment
//  after an unquoted value is part of the value, so comments go on lines of their own.

const { execFile } = require('child_process');
const fs = require('fs');
const path = require('path');

exports.moduleInfo = {
    name: 'Veldrin',
    desc: "Keeps the Veldrin door's list of who is online and tells a caller of a message at once",
    author: 'The Veldrin Team',
};

const DefaultOnlineTool = '/usr/bin/veldrin-online';
const DefaultReaderEntry = 'Veldrin Inbox';

//  ENiGMA's own folder: where it was started from (main.js), which still holds when this
//  folder is linked into mods/ and so lives elsewhere, else two folders above a copy in mods/.
function enigmaRoot() {
    const candidates = [];
    if (require.main && require.main.filename) {
        candidates.push(path.dirname(require.main.filename));
    }
    candidates.push(path.join(__dirname, '..', '..'));
    return (
        candidates.find(root => fs.existsSync(path.join(root, 'core', 'config.js'))) ||
        candidates[candidates.length - 1]
    );
}

function core(name) {
    return require(path.join(enigmaRoot(), 'core', name));
}

function settings() {
    const config = core('config.js').get();
    return (config && config.veldrin) || {};
}

function log() {
    return core('logger.js').log;
}

// ---- who is online ----------------------------------------------------------------------

//  One call at a time, in the order of the events: a disconnect's clear and the next
//  caller's set on the same node must not overtake each other.
let queue = Promise.resolve();

function veldrinOnline(...commandArguments) {
    const { systemDir, onlineTool = DefaultOnlineTool } = settings();
    if (!systemDir) {
        log().warn('Veldrin: no veldrin.systemDir in config.hjson; ONLINE.PRO is not kept');
        return;
    }
    const fullArguments = ['--system-dir', systemDir, ...commandArguments];
    queue = queue.then(
        () =>
            new Promise(resolve => {
                execFile(onlineTool, fullArguments, { timeout: 10000 }, (error, stdout, stderr) => {
                    if (error) {
                        log().warn(
                            { error: error.message, stderr: String(stderr).trim(), fullArguments },
                            'Veldrin: veldrin-online failed'
                        );
                    }
                    resolve();
                });
            })
    );
}

function clients() {
    return core('client_connections.js').clientConnections;
}

function nodeOfUser(user) {
    const connection = clients().find(client => client.user === user);
    return connection ? connection.node : undefined;
}

//  The name the door lists a caller by, and so the one a recipient file holds.
function listedName(user) {
    return user.getSanitizedName('real');
}

function onLogin(event) {
    const node = nodeOfUser(event.user);
    if (!node) {
        return;
    }
    const city = event.user.getProperty('location') || '';
    veldrinOnline('set', '--node', String(node), '--name', listedName(event.user), '--city', city);
}

function onDisconnect(event) {
    if (event.client && event.client.node) {
        veldrinOnline('clear', '--node', String(event.client.node));
    }
}

// ---- telling a caller now ---------------------------------------------------------------

//  The door's files hold CP437; characters 0x80 to 0xFF as Unicode.
const Cp437High =
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
    'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

function fromCp437(bytes) {
    let text = '';
    for (const byte of bytes) {
        text += byte < 0x80 ? String.fromCharCode(byte) : Cp437High[byte - 0x80];
    }
    return text;
}

//  A name as a notice shows it: no control character, and no '|' that ENiGMA would read as
//  the start of a colour code.
function shownName(name) {
    return name.replace(/[\x00-\x1f\x7f]/g, '').replace(/\|/g, '!');
}

const MessageName = /^VELDRIN\.([0-9]+)$/;
const SenderLine = /^(.*) on Line ([0-9]+)$/;
//  The sender line and the recipient file's name are a few dozen bytes.
const HeadBytes = 256;

function readHead(file) {
    let descriptor;
    try {
        descriptor = fs.openSync(file, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW | fs.constants.O_NONBLOCK);
        if (!fs.fstatSync(descriptor).isFile()) {
            return undefined;
        }
        const buffer = Buffer.alloc(HeadBytes);
        const length = fs.readSync(descriptor, buffer, 0, HeadBytes, 0);
        return fromCp437(buffer.subarray(0, length)).split('\r\n')[0];
    } catch (error) {
        return undefined;
    } finally {
        if (descriptor !== undefined) {
            fs.closeSync(descriptor);
        }
    }
}

//  The Language of the door's VELDRIN.INI: German for 2, else English.
function language(systemDir) {
    try {
        const text = fs.readFileSync(path.join(systemDir, 'VELDRIN.INI'), 'latin1').slice(0, 65536);
        const found = /^[ \t]*Language[ \t]*=[ \t]*([0-9]+)/im.exec(text);
        return found && found[1] === '2' ? 2 : 1;
    } catch (error) {
        return 1;
    }
}

function noticeText(languageValue, sender, readerEntry) {
    return languageValue === 2
        ? `|07Veldrin: |15${sender}|07 hat dir eine Nachricht geschickt - lies sie mit |15${readerEntry}|07.`
        : `|07Veldrin: |15${sender}|07 sent you a message - read it with |15${readerEntry}|07.`;
}

//  The clients a newly placed message on `line` is for: the caller its recipient file names
//  (by the name the list shows), else whoever is on that node; never the sender's own node.
function recipientsOf(line, toName, senderNode) {
    const wanted = toName === undefined ? undefined : toName.trim().toLowerCase();
    return clients().filter(
        client =>
            client.user &&
            client.node !== senderNode &&
            (wanted === undefined ? client.node === line : listedName(client.user).toLowerCase() === wanted)
    );
}

//  What was last told for each line's file, so that the several events of one rename tell once.
const told = new Map();

function tellAboutLine(directory, line) {
    const file = path.join(directory, `VELDRIN.${line}`);
    let status;
    try {
        status = fs.lstatSync(file);
    } catch (error) {
        return;
    }
    const identity = `${status.ino}:${status.mtimeMs}:${status.size}`;
    if (!status.isFile() || told.get(line) === identity) {
        return;
    }
    told.set(line, identity);
    const sender = SenderLine.exec(readHead(file) || '');
    if (!sender) {
        return;
    }
    const toName = fs.existsSync(`${file}.TO`) ? readHead(`${file}.TO`) : undefined;
    const { systemDir, readerEntry = DefaultReaderEntry } = settings();
    const text = noticeText(language(systemDir), shownName(sender[1]), shownName(readerEntry));
    const recipients = recipientsOf(line, toName, Number(sender[2]));
    if (recipients.length > 0) {
        core('user_interrupt_queue.js').queue({ text, pause: true }, { clients: recipients });
    }
}

//  Watches VELDRIN/ for messages renamed into place; the door writes a recipient file before
//  its message, so it is there when the message's name appears. VELDRIN/ may not be there
//  before the door's first run: each login tries again, and the log says so once.
let watcher;
let watchProblem;

function watchMessages() {
    const { systemDir } = settings();
    if (watcher || !systemDir) {
        return;
    }
    const directory = path.join(systemDir, 'VELDRIN');
    try {
        watcher = fs.watch(directory, (eventType, fileName) => {
            const found = MessageName.exec(String(fileName || ''));
            if (found) {
                tellAboutLine(directory, Number(found[1]));
            }
        });
    } catch (error) {
        if (watchProblem !== error.code) {
            watchProblem = error.code;
            log().info({ error: error.message, directory }, 'Veldrin: not watching for messages yet');
        }
        return;
    }
    watcher.on('error', error => {
        log().warn({ error: error.message, directory }, 'Veldrin: watching for messages failed');
        watcher.close();
        watcher = undefined;
    });
    //  The BBS's own servers keep it running; the watch alone need not.
    watcher.unref();
}

exports.moduleInitialize = (initInfo, cb) => {
    const events = initInfo.events;
    const systemEvents = events.getSystemEvents();
    veldrinOnline('clear', '--all');
    events.on(systemEvents.UserLogin, event => {
        watchMessages();
        onLogin(event);
    });
    events.on(systemEvents.ClientDisconnected, onDisconnect);
    watchMessages();
    log().info(
        { module: __filename, systemDir: settings().systemDir, watching: watcher !== undefined },
        'Veldrin: module loaded'
    );
    return cb(null);
};
