/*
 * Reads redirected input through to its end before the script console starts.
 */
#include "platform/console_start.h"

#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/script_console.h"
#include "platform/terminal.h"

void console_start() {
    if (isatty(STDIN_FILENO)) {
        console_use(make_terminal_console());
        return;
    }
    std::string script;
    char chunk[4096];
    // Signed because read gives -1 on failure, which ends the loop as 0 does.
    ssize_t got;
    while ((got = read(STDIN_FILENO, chunk, sizeof chunk)) > 0) script.append(chunk, size_t(got));
    script_console_start(script, stdout);
}
