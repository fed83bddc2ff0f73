/*
 * Wraps the caller's writes in one transaction; when it cannot begin, writes is not called at all.
 */
#include "billing/all_or_nothing.h"

#include "store/tables.h"

int write_all_or_nothing(int failure_error, const std::function<int()>& writes) {
    if (begin_transaction() != 0) return failure_error;
    if (int error = writes()) {
        roll_back_transaction();
        return error;
    }
    return commit_transaction() == 0 ? 0 : failure_error;
}
