// SPDX-License-Identifier: MIT
// One run of the door, from the parsed command line to its end: the run is set up, the
// terminals are connected and the door's entry is called with the door's arguments.
// Everything that can refuse the run does so before a terminal is touched.
#pragma once

#include "host/process/host_options.hpp"

// Exit status of a refused run (bad options, a missing or malformed drop file).
constexpr int RefusedRunStatus = 2;

// The whole run; returns the process's exit status.
int RunDoor(HostOptions options, const char* programName);

// Exit status of --waiting: a message waits for the caller, or none does.
constexpr int MessagesWaitingStatus = 0;
constexpr int NoMessageWaitingStatus = 1;

// --waiting: the run set up as for the door, the door asked how many messages wait for this
// caller, nothing drawn; with --count the number on standard output. Returns the exit status.
int TellWaiting(HostOptions options);
