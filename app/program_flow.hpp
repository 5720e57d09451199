// SPDX-License-Identifier: MIT
// The door's entry: the host calls it once per run with the door's command line.
#pragma once

#include <cstdint>
#include <string>

int VeldrinEntry(int argumentCount, char** arguments);

// How many messages wait for the caller of the data block, under the settings of VELDRIN.INI;
// nothing is drawn and nothing is taken.
int WaitingMessageCount();

// "        Compiled on %s,  %s         " with the build date ("Aug 18 1996", single blanks)
// and the build time ("hh:mm:ss"); `date` is in the compiler's __DATE__ form ("Aug  8 1996").
std::string FormatBuildStamp(const char* date, const char* time);
// True when an argument after the first starts with "/L" or "/l".
bool HasShowSwitch(int argumentCount, char** arguments);
// A line 1 .. highestLine, LeaveChoice or AllLinesChoice; signed 16-bit comparisons.
bool IsValidLineChoice(int16_t choice, int16_t highestLine);
