// The audit table beside the books' tables: a line for every change a clerk confirmed,
// written in the transaction of the change so that it is in the books exactly when the
// change is. Each line says when (local time), who (the user and the terminal), which
// record (its table and its key as stored) and what was done, for a bookkeeper who wants
// to know which clerk took a payment or changed a price; it is read with SQL or from the
// books tool's export.
#pragma once

#include <string>

// Writes the line of a change to the record of the slot with this key into the transaction
// under way (write_all_or_nothing closes the table when the transaction ends). 0, also when
// the books have no audit table yet; otherwise the engine's status, and the caller's
// transaction is to be undone.
int audit_change(int slot, const char* key, const std::string& action);
// Closes the audit table when a write opened it.
void close_audit();

// Books of an earlier version get the audit table: made, empty, when the books of the data
// directory have none. For start-up, once the program has the whole book. 0 when the
// table is there now.
int add_audit_table_once();
// Whether the books of the data directory have the audit table.
bool books_keep_audit();
