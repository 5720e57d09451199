// The door's entry: the host calls it once per run with the door's command line.
#pragma once

int VeldrinEntry(int argumentCount, char** arguments);
