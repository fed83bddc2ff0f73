// Records that belong together are written in one transaction of the table layer: all of
// them reach the books or none does.
#pragma once

#include <functional>

// Runs writes inside a transaction and commits it when writes returns 0. When writes
// returns an error, or the transaction cannot begin or commit, nothing it wrote stays.
// The result is writes' error, failure_error for a transaction that failed, or 0.
int write_all_or_nothing(int failure_error, const std::function<int()>& writes);
