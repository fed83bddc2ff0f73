// Errors reach the operator by number only: a modal window with the message, the error
// number and the status of the last table call.
#pragma once

#include <cstdint>
#include <string>

#include "values/error_numbers.h"

constexpr int ERROR_MESSAGE_COUNT = 52;

extern const char* const error_messages[ERROR_MESSAGE_COUNT];
// Off in this system; while it is off nothing is written to error.log.
extern bool error_log_enabled;
// Status of the last table call that the table layer records, 0 for success; every error
// window shows it beside the error number.
extern int16_t last_table_status;

void show_error(int n);
// show_error, with a text of the program's own written on the window's message row beside
// the message: who holds a record that could not be claimed. The message stays the
// table's; the text is cut where the row ends.
void show_error_beside(int n, const std::string& beside);
[[noreturn]] void fatal_error(int n);
// Below the status it names the table, when given, with what is wrong with it; a missing
// table or database adds that the setup tool makes books.
[[noreturn]] void fatal_file_error(int n, int status, const char* table = nullptr);
void append_error_log(const char* file_name, const char* line);
