/* jslint node: true */
'use strict';

//  Veldrin's list of callers online, kept for ENiGMA½: ENiGMA keeps its nodes in memory
//  only, so this module tells veldrin-online who is on which node. At start every line is
//  cleared (nobody is online yet), a login sets the caller's record, a disconnect clears it.
//
//  Install: copy this folder into ENiGMA's mods/ (mods/veldrin/veldrin.js) and name the
//  door's system directory in config/config.hjson:
//
//      veldrin: {
//          systemDir: /srv/bbs
//          onlineTool: /usr/bin/veldrin-online
//      }
//
//  onlineTool may be left out (that path is the default). In HJSON a comment after an
//  unquoted value is part of the value, so comments go on lines of their own.

const { execFile } = require('child_process');

exports.moduleInfo = {
    name: 'Veldrin online list',
    desc: 'Keeps the ONLINE.PRO of the Veldrin door: who is online on which node',
    author: 'The Veldrin Team',
};

const DefaultOnlineTool = '/usr/bin/veldrin-online';

//  ENiGMA's own modules, found from mods/<this folder>/.
function core(name) {
    return require(`../../core/${name}`);
}

function settings() {
    const config = core('config.js').get();
    return (config && config.veldrin) || {};
}

function log() {
    return core('logger.js').log;
}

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

function nodeOfUser(user) {
    const connection = core('client_connections.js').clientConnections.find(
        client => client.user === user
    );
    return connection ? connection.node : undefined;
}

function onLogin(event) {
    const node = nodeOfUser(event.user);
    if (!node) {
        return;
    }
    const city = event.user.getProperty('location') || '';
    veldrinOnline(
        'set',
        '--node',
        String(node),
        '--name',
        event.user.getSanitizedName('real'),
        '--city',
        city
    );
}

function onDisconnect(event) {
    if (event.client && event.client.node) {
        veldrinOnline('clear', '--node', String(event.client.node));
    }
}

exports.moduleInitialize = (initInfo, cb) => {
    const events = initInfo.events;
    const systemEvents = events.getSystemEvents();
    veldrinOnline('clear', '--all');
    events.on(systemEvents.UserLogin, onLogin);
    events.on(systemEvents.ClientDisconnected, onDisconnect);
    return cb(null);
};
