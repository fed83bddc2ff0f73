// Records that belong together are written in one transaction of the table layer: all of
// them reach the books or none does.
#pragma once

#include <functional>
#include <string>

// What a failed write puts back in memory as well: nothing, or the company record and the
// bill counter (store/company.h) as they stood before the writes, for writes that take a
// bill number, so that a number not written stays unused.
enum class Snapshot { none, company };

// Runs writes inside a transaction and commits it when writes returns 0. When writes
// returns an error, or the transaction cannot begin or commit, nothing it wrote stays,
// and the snapshot is put back. The result is writes' error, failure_error for a
// transaction that failed, or 0. While another program holds the books, the beginning
// waits as begin_transaction does. When the connection to the books' server breaks, the
// writes are made again once it is back (books_server_wait in store/tables.h), the
// snapshot put back first, unless the confirmation's id shows that the commit went
// through: they are stored once, and given up only when the wait is.
int write_all_or_nothing(int failure_error, const std::function<int()>& writes, Snapshot snapshot = Snapshot::none);

// A change the clerk confirmed, as its line of the audit table names it (store/audit.h): the
// record's table by its slot, its key as stored, and what was done.
struct Confirmation {
    int slot;
    std::string key;
    std::string action;
};
// write_all_or_nothing for a change the clerk confirmed: the line of the audit table goes
// into the same transaction after the writes, so that the change and its line are in the
// books together or not at all. A line that cannot be written is failure_error. Runs over
// many records write a line for each of them with audit_change instead.
int write_confirmed(const Confirmation& confirmation, int failure_error, const std::function<int()>& writes,
                    Snapshot snapshot = Snapshot::none);
