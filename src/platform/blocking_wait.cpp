/*
 * Empties pending output before the program blocks, and waits for a descriptor or a key in one
 * poll. The wait runs against a fixed deadline, so an interrupted poll does not lengthen it.
 */
#include "platform/blocking_wait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

#include "platform/console.h"
#include "platform/engine.h"
#include "platform/printer.h"

void before_blocking_wait() {
    engine_end_reads();
    printer_flush();
    console_flush();
}

void bring_screen_up_to_date() { console_flush(); }

WaitWake wait_for_key_or(int fd, short events, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (console_key_waiting()) return WaitWake::key;
        // Rounding up turns a remainder of 0.4 ms into 1, where truncation would give 0 and end
        // the wait early.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return WaitWake::time;
        pollfd watched[2];
        nfds_t count = 0;
        if (fd >= 0) watched[count++] = {fd, events, 0};
        ConsoleBackend* console = console_backend();
        const int keys = console ? console->key_fd() : -1;
        if (keys >= 0) watched[count++] = {keys, POLLIN, 0};
        int got = poll(watched, count, int(left.count()));
        if (got < 0 && errno != EINTR) return WaitWake::time;
        // The caller's descriptor, when given, is in slot 0 because it was added first.
        if (fd >= 0 && watched[0].revents != 0) return WaitWake::ready;
    }
}
