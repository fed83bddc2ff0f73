#include "store/all_or_nothing.h"

#include <cstdint>
#include <string>

#include "store/audit.h"
#include "store/company.h"
#include "store/records.h"
#include "store/tables.h"

namespace {

int in_transaction(int failure_error, const std::function<int()>& writes, const std::string& confirmation) {
    if (begin_transaction() != 0) return failure_error;
    if (note_confirmation(confirmation) != 0) {
        roll_back_transaction();
        return failure_error;
    }
    if (int error = writes()) {
        roll_back_transaction();
        close_audit();
        return error;
    }
    int committed = commit_transaction();
    close_audit();
    return committed == 0 ? 0 : failure_error;
}

bool keep_trying(int tries) { return books_server_wait.keep_trying && books_server_wait.keep_trying(tries); }

// After the connection to the books' server broke: connected again, and whether the
// confirmation's writes are in the books (a commit can go through with its answer lost).
// A connection that broke again on the last try is waited for as one that cannot be
// made. False when the wait gave up.
bool back_on_the_server(const std::string& confirmation, int losses, bool* stored) {
    int tries = losses - 1;
    bool back = tries == 0 || keep_trying(tries);
    while (back) {
        if (reconnect_books() == 0 && confirmation_stored(confirmation, stored) == 0) break;
        back = keep_trying(++tries);
    }
    if (books_server_wait.done) books_server_wait.done();
    return back;
}

}  // namespace

int write_all_or_nothing(int failure_error, const std::function<int()>& writes, Snapshot snapshot) {
    const CompanyRec kept_company = company_rec;
    const int32_t kept_counter = next_bill_counter;
    const std::string confirmation = new_confirmation_id();
    for (int losses = 1;; ++losses) {
        int error = in_transaction(failure_error, writes, confirmation);
        if (error == 0) return 0;
        bool stored = false;
        const bool back = books_server_lost() && back_on_the_server(confirmation, losses, &stored);
        if (back && stored) return 0;
        if (snapshot == Snapshot::company) {
            company_rec = kept_company;
            next_bill_counter = kept_counter;
        }
        // Not stored: written again from the start on the new connection.
        if (!back) return error;
    }
}

int write_confirmed(const Confirmation& confirmation, int failure_error, const std::function<int()>& writes,
                    Snapshot snapshot) {
    auto writes_and_line = [&] {
        if (int error = writes()) return error;
        return audit_change(confirmation.slot, confirmation.key.c_str(), confirmation.action) == 0 ? 0 : failure_error;
    };
    return write_all_or_nothing(failure_error, writes_and_line, snapshot);
}
