#include "store/all_or_nothing.h"

#include <cstdint>

#include "store/audit.h"
#include "store/company.h"
#include "store/records.h"
#include "store/tables.h"

namespace {

int in_transaction(int failure_error, const std::function<int()>& writes) {
    if (begin_transaction() != 0) return failure_error;
    if (int error = writes()) {
        roll_back_transaction();
        close_audit();
        return error;
    }
    int committed = commit_transaction();
    close_audit();
    return committed == 0 ? 0 : failure_error;
}

}  // namespace

int write_all_or_nothing(int failure_error, const std::function<int()>& writes, Snapshot snapshot) {
    if (snapshot == Snapshot::none) return in_transaction(failure_error, writes);
    const CompanyRec kept_company = company_rec;
    const int32_t kept_counter = next_bill_counter;
    int error = in_transaction(failure_error, writes);
    if (error) {
        company_rec = kept_company;
        next_bill_counter = kept_counter;
    }
    return error;
}

int write_confirmed(const Confirmation& confirmation, int failure_error, const std::function<int()>& writes,
                    Snapshot snapshot) {
    auto writes_and_line = [&] {
        if (int error = writes()) return error;
        return audit_change(confirmation.slot, confirmation.key.c_str(), confirmation.action) == 0 ? 0 : failure_error;
    };
    return write_all_or_nothing(failure_error, writes_and_line, snapshot);
}
