// SPDX-License-Identifier: MIT
/* jslint node: true */
'use strict';

//  Veldrin for ENiGMA½, as a module that runs inside the BBS:
//  - who is online: ENiGMA keeps its nodes in memory only, so this module tells
//    veldrin-online who is on which node. At start every line is cleared (nobody is online
//    yet), a login sets the caller's record, a disconnect clears it.
//  - telling a caller now: when a message arrives in VELDRIN/ for a caller who is online, on
//    a line or in the caller's mailbox, ENiGMA's own node message tells them who sent it and
//    which entry reads it.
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

//  The name the door lists a caller by, and so the one a recipient file or a mailbox holds:
//  the user name, as ENiGMA's own lists show callers and as DOOR32.SYS line 7 has it (the
//  door entries take that line with --name alias).
function listedName(user) {
    return user.getSanitizedName();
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
    forgetMailboxesOfNobody();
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

//  As veldrin-online stores a name: a character CP437 lacks becomes '?'.
function toCp437(text) {
    return [...text].map(character => {
        const code = character.codePointAt(0);
        const high = Cp437High.indexOf(character);
        return code < 0x80 ? code : high >= 0 ? 0x80 + high : 0x3f;
    });
}

//  The lower-case letters of CP437's upper-case ones beyond ASCII: Ç Ü É Ä Å Æ Ö Ñ Σ Φ.
const Cp437Lower = new Map([
    [0x80, 0x87], [0x9a, 0x81], [0x90, 0x82], [0x8e, 0x84], [0x8f, 0x86],
    [0x92, 0x91], [0x99, 0x94], [0xa5, 0xa4], [0xe4, 0xe5], [0xe8, 0xed],
]);

//  The folder in VELDRIN/ of the mailbox of the caller the list shows as `name`: MAILBOX. and
//  the bytes of the CP437 name, letters in lower case, in hexadecimal. A name that is empty,
//  holds a control character or fills the list's 35 characters has none (the door sends to
//  such a caller by line).
const OnlineNameLimit = 35;

function mailboxFolder(name) {
    const bytes = toCp437(name);
    if (bytes.length === 0 || bytes.length >= OnlineNameLimit || bytes.some(byte => byte < 0x20 || byte === 0x7f)) {
        return undefined;
    }
    const folded = bytes.map(byte => (byte >= 0x41 && byte <= 0x5a ? byte + 0x20 : Cp437Lower.get(byte) || byte));
    return 'MAILBOX.' + folded.map(byte => byte.toString(16).toUpperCase().padStart(2, '0')).join('');
}

//  A name as a notice shows it: no control character, and no '|' that ENiGMA would read as
//  the start of a colour code.
function shownName(name) {
    return name.replace(/[\x00-\x1f\x7f]/g, '').replace(/\|/g, '!');
}

const MessageName = /^VELDRIN\.([0-9]+)$/;
const MailboxName = /^MAILBOX\.[0-9A-F]+$/;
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

//  Queues the notice of a message whose sender line is `head` to the clients `recipientsFor`
//  picks from the sender's node.
function tell(head, recipientsFor) {
    const sender = SenderLine.exec(head || '');
    if (!sender) {
        return;
    }
    const { systemDir, readerEntry = DefaultReaderEntry } = settings();
    const text = noticeText(language(systemDir), shownName(sender[1]), shownName(readerEntry));
    const recipients = recipientsFor(Number(sender[2]));
    if (recipients.length > 0) {
        core('user_interrupt_queue.js').queue({ text, pause: true }, { clients: recipients });
    }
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
    const toName = fs.existsSync(`${file}.TO`) ? readHead(`${file}.TO`) : undefined;
    tell(readHead(file), senderNode => recipientsOf(line, toName, senderNode));
}

//  The mailboxes of the callers online, each watched in its new/ folder, where the door
//  renames every message it delivers by name; a message's name is new for every delivery, so
//  the names seen tell each one once, also when a reader puts it back unread.
const mailboxes = new Map();

function onlineInMailbox(folder) {
    return clients().filter(client => client.user && mailboxFolder(listedName(client.user)) === folder);
}

function tellAboutMailbox(folder, name) {
    const mailbox = mailboxes.get(folder);
    if (!mailbox || !name || mailbox.seen.has(name)) {
        return;
    }
    mailbox.seen.add(name);
    const head = readHead(path.join(mailbox.directory, folder, 'new', name));
    tell(head, senderNode => onlineInMailbox(folder).filter(client => client.node !== senderNode));
}

//  Watches a mailbox's new/. At a login, what waits there is old news (the logon entry shows
//  it); in a mailbox made since (`made`), all of it is news. The door makes the mailbox's
//  folder before its new/: a folder without new/ yet is watched until new/ is there.
function watchMailbox(directory, folder, made) {
    const mailbox = mailboxes.get(folder) || { directory, seen: new Set() };
    if (mailbox.watchesNew) {
        return;
    }
    const box = path.join(directory, folder);
    let watcher;
    try {
        watcher = fs.watch(path.join(box, 'new'), (eventType, fileName) =>
            tellAboutMailbox(folder, String(fileName || ''))
        );
    } catch (error) {
        if (mailbox.watcher) {
            return;
        }
        try {
            watcher = fs.watch(box, (eventType, fileName) => {
                if (String(fileName) === 'new') {
                    watchMailbox(directory, folder, true);
                }
            });
        } catch (error) {
            return; //  no mailbox yet: the watch of VELDRIN/ sees it made
        }
        keepWatcher(mailbox, folder, watcher, false);
        if (fs.existsSync(path.join(box, 'new'))) {
            watchMailbox(directory, folder, true);
        }
        return;
    }
    keepWatcher(mailbox, folder, watcher, true);
    let waiting = [];
    try {
        waiting = fs.readdirSync(path.join(box, 'new'));
    } catch (error) {
        //  gone again: nothing waits
    }
    for (const name of waiting) {
        if (made) {
            tellAboutMailbox(folder, name);
        } else {
            mailbox.seen.add(name);
        }
    }
}

function keepWatcher(mailbox, folder, watcher, watchesNew) {
    if (mailbox.watcher) {
        mailbox.watcher.close();
    }
    mailbox.watcher = watcher;
    mailbox.watchesNew = watchesNew;
    mailboxes.set(folder, mailbox);
    watcher.on('error', () => forgetMailbox(folder));
    watcher.unref();
}

function forgetMailbox(folder) {
    const mailbox = mailboxes.get(folder);
    if (mailbox) {
        mailbox.watcher.close();
        mailboxes.delete(folder);
    }
}

function forgetMailboxesOfNobody() {
    for (const folder of [...mailboxes.keys()]) {
        if (onlineInMailbox(folder).length === 0) {
            forgetMailbox(folder);
        }
    }
}

function watchMailboxOf(user) {
    const { systemDir } = settings();
    const folder = mailboxFolder(listedName(user));
    if (systemDir && folder) {
        watchMailbox(path.join(systemDir, 'VELDRIN'), folder, false);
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
            const name = String(fileName || '');
            const found = MessageName.exec(name);
            if (found) {
                tellAboutLine(directory, Number(found[1]));
            } else if (MailboxName.test(name) && onlineInMailbox(name).length > 0) {
                watchMailbox(directory, name, true);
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
        watchMailboxOf(event.user);
    });
    events.on(systemEvents.ClientDisconnected, onDisconnect);
    watchMessages();
    log().info(
        { module: __filename, systemDir: settings().systemDir, watching: watcher !== undefined },
        'Veldrin: module loaded'
    );
    return cb(null);
};
