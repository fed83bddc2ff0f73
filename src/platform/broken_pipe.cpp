/*
 * Sets SIGPIPE to ignored for the process; a repeat changes nothing.
 */
#include "platform/broken_pipe.h"

#include <csignal>

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }
