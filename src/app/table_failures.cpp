/*
 * Turns table failures into a fatal error; only failures after the hook is set are covered.
 */
#include "app/table_failures.h"

#include "store/tables.h"
#include "ui/messages.h"

namespace {

void end_on_table_failure(int status, const char* table) { fatal_file_error(1, status, table); }

}  // namespace

void end_the_run_on_table_failures() { set_table_failure_hook(end_on_table_failure); }
