#include "message/compose_and_send.hpp"

// Composing is not built yet: the menu path ends after a valid choice.
int ComposeAndSend(RunState&) { return 0; }
