#include "message/receive_and_show.hpp"

// Showing is not built yet: the show path ends after the existence test.
int ShowWaitingMessage(RunState&) { return 0; }
