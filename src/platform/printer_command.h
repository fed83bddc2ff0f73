// A printer command: a shell command line that takes one print job on its standard input
// ("lp -d office"), started by the printer port for a job and ended with it.
#pragma once

#include <sys/types.h>

#include <string>

struct PrinterCommand {
    pid_t pid = -1;  // the shell, leader of the command's process group; -1 when none runs
    int input = -1;  // the write end of its standard input, non-blocking; -1 once closed
};

// Whether a shell can be started for a command.
bool printer_shell_available();
// Starts /bin/sh -c line in a process group of its own, so that every stage of a pipeline
// can be ended together, reading its input from a pipe, with its output and errors
// discarded so that it cannot write over the screen, and SIGPIPE at its default. False,
// with what went wrong, when it cannot be started.
bool start_printer_command(const std::string& line, PrinterCommand* command, std::string* problem);
// Closes the command's input, so that it sees the end of the job.
void close_printer_command_input(PrinterCommand* command);
// Whether the command has ended, without collecting it.
bool printer_command_ended(const PrinterCommand& command);
// The same, giving a command that is on its way out (it closed its input) a moment to end.
bool printer_command_ends_soon(const PrinterCommand& command);
// Collects a command that has ended: "" when it ended with status 0, otherwise how it
// ended ("ENDED WITH STATUS 1", "KILLED BY SIGNAL 9: Killed").
std::string collect_printer_command(PrinterCommand* command);
// Ends the command, finished or not: SIGTERM to its process group, its input closed and a
// moment to end, then SIGKILL to whatever is left of the group, and the shell collected.
void end_printer_command(PrinterCommand* command);
