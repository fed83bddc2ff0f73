// Records that belong together are written in one transaction of the table layer: all of
// them reach the books or none does.
#pragma once

#include <functional>

// What a failed write puts back in memory as well: nothing, or the company record and the
// bill counter (store/company.h) as they stood before the writes, for writes that take a
// bill number, so that a number not written stays unused.
enum class Snapshot { none, company };

// Runs writes inside a transaction and commits it when writes returns 0. When writes
// returns an error, or the transaction cannot begin or commit, nothing it wrote stays,
// and the snapshot is put back. The result is writes' error, failure_error for a
// transaction that failed, or 0. While another program holds the books, the beginning
// waits as begin_transaction does.
int write_all_or_nothing(int failure_error, const std::function<int()>& writes, Snapshot snapshot = Snapshot::none);
