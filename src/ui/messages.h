// Errors reach the operator by number only: a modal window with the message, the error
// number and the status of the last table call.
#pragma once

constexpr int ERROR_MESSAGE_COUNT = 48;

extern const char* const error_messages[ERROR_MESSAGE_COUNT];
// Off in this system; while it is off nothing is written to error.log.
extern bool error_log_enabled;

void show_error(int n);
[[noreturn]] void fatal_error(int n);
[[noreturn]] void fatal_file_error(int n, int status);
void append_error_log(const char* file_name, const char* line);
