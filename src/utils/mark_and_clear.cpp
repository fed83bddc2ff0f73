#include "utils/mark_and_clear.h"

#include <cctype>

#include "store/action_tables.h"
#include "store/all_or_nothing.h"
#include "store/audit.h"
#include "store/claims.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/action_screen.h"
#include "ui/colours.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/dates.h"
#include "values/numbers.h"

namespace {

struct Tally {
    int processed = 0;
    int changed = 0;
};

// One utility's part in the walk: how a bill is shown, the question put for it bill by
// bill ('y', 'n' or Escape), the change made to the bill in memory, and the change as the
// audit table names it.
struct BillWalk {
    void (*show)();
    int (*ask)();  // none: every bill is changed, all in one transaction
    void (*change)();
    const char* action;
};

bool failed_run(Tally* tally) {
    show_error(ERR_UPDATE_BILL_HEADER);
    *tally = {};
    return true;
}

// The walk's change made to the bill in memory and written; false when it was refused.
bool write_bill(const BillWalk& walk) {
    walk.change();
    put_bill_header();
    return update_record(SLOT_BILL_HEADER) == 0;
}

// The same with its audit line, for a run over every bill.
bool change_bill(const BillWalk& walk) {
    return write_bill(walk) && audit_change(SLOT_BILL_HEADER, bill_header_rec.bill_number, walk.action) == 0;
}

// The bill the walk stands on, claimed and read again as it is stored now; false when
// another program has it open, and the walk passes it over.
bool claim_bill(RunClaims* claims) {
    if (!claims->take(SLOT_BILL_HEADER, int32_t(field_whole_number(bill_header_rec.bill_number)))) return false;
    goto_record(SLOT_BILL_HEADER, current_record_number(SLOT_BILL_HEADER));
    get_bill_header();
    return true;
}

// Every bill changed, into the caller's transaction: 0, or the error of the first
// refused write, which ends the walk.
int change_every_bill(const BillWalk& walk, Tally* tally) {
    int error = 0;
    for_each_record(SLOT_BILL_HEADER, [&] {
        walk.show();
        ++tally->processed;
        if (!change_bill(walk))
            error = ERR_UPDATE_BILL_HEADER;
        else
            ++tally->changed;
        return error == 0;
    });
    return error;
}

// The bill in memory shown and changed when the operator says yes, in a transaction of its
// own with its audit line; false on Escape. A refused write is reported.
bool offer_bill(const BillWalk& walk, Tally* tally) {
    const Confirmation confirmed{SLOT_BILL_HEADER, bill_header_rec.bill_number, walk.action};
    walk.show();
    const int answer = walk.ask();
    if (answer == KEY_ESCAPE_CODE) return false;
    ++tally->processed;
    if (answer != 'y') return true;
    const int error = write_confirmed(confirmed, ERR_UPDATE_BILL_HEADER,
                                      [&] { return write_bill(walk) ? 0 : int(ERR_UPDATE_BILL_HEADER); });
    if (error == 0)
        ++tally->changed;
    else
        show_error(error);
    return true;
}

// The bills the operator says yes to changed, each in a transaction of its own; false when
// Escape ended the walk. A refused write is reported and the walk goes on. Each bill is
// claimed while it is shown; one that another program has open is passed over.
bool change_chosen_bills(const BillWalk& walk, Tally* tally, RunClaims* claims) {
    bool left = false;
    for_each_record(SLOT_BILL_HEADER, [&] {
        if (!claim_bill(claims)) return true;
        const auto number = int32_t(field_whole_number(bill_header_rec.bill_number));
        left = !offer_bill(walk, tally);
        claims->release(SLOT_BILL_HEADER, number);
        return !left;
    });
    return !left;
}

// Every bill header in key order; false when the operator ended the walk with Escape.
// All at once, the first refused write or a failed commit undoes the whole walk and
// leaves the counts at 0; bill by bill, a refused write is reported and the walk goes on.
bool walk_every_bill(const BillWalk& walk, Tally* tally, RunClaims* claims) {
    *tally = {};
    if (walk.ask) return change_chosen_bills(walk, tally, claims);
    if (write_all_or_nothing(ERR_UPDATE_BILL_HEADER, [&] { return change_every_bill(walk, tally); }) != 0)
        return failed_run(tally);
    return true;
}

// The bill line shows the bill's amount when marking and its balance when clearing.
void show_bill_at(int row, int col, double amount) {
    const BillHeaderRec& bill = bill_header_rec;
    put_fmt_at(row, col, "BILL NO.: %-7s  DATE: %s    AMT: %10.2f", bill.bill_number,
               format_date(nullptr, bill.bill_date), amount);
}

void show_customer_at(int row, int col) {
    put_fmt_at(row, col, "CUSTOMER: (%s) %s", bill_header_rec.customer_number, bill_header_rec.ship_name);
}

void show_for_marking() {
    clear_at(10, 1, 0);
    show_bill_at(10, 5, bill_header_rec.bill_amount);
    clear_at(11, 1, 0);
    show_customer_at(11, 1);
}

int ask_to_mark() {
    put_text_at(8, 1, "MARK THIS BILL AS PRINTED (Y/N)?");
    return ask_yes_no();
}

void mark_printed() { bill_header_rec.printed = 1; }

void show_for_clearing() {
    use_label_colour();
    clear_at(11, 1, 0);
    show_bill_at(11, 2, bill_header_rec.balance_due);
    clear_at(12, 2, 0);
    show_customer_at(12, 2);
}

int ask_to_clear() {
    use_value_colour();
    put_text_at(13, 1, "CLEAR THIS BILL'S TOTAL (Y/N)?");
    return ask_yes_no();
}

void clear_balance() { bill_header_rec.balance_due = 0; }

void write_clearing_warning() {
    use_highlight_colour();
    put_text_at(2, 5, "$$ WARNING: CLEARING OF BILL TOTALS ALSO CLEARS CUSTOMER");
    put_text_at(3, 1, "       TOTALS OF THOSE BILL AMOUNTS. IF YOU ARE ACTIVELY TRACKING");
    put_text_at(4, 1, "       RECEIVABLES YOU WILL LOOSE INFORMATION THAT APPLIES TO");
    put_text_at(5, 1, "       THE INDIVIDUAL AND OVERALL ACCOUNTS RECEIVABLE.");
}

// 'a' for all bills, 's' for a selection, or Escape; the letter is shown after the question.
int choose_clearing_mode() {
    use_value_colour();
    put_text_at(7, 5, "CLEAR BILL TOTALS: ALL -or- BY SELECTION (A/S)? ");
    for (;;) {
        int key = std::tolower(read_key());
        if (key == KEY_ESCAPE_CODE) return key;
        if (key == 'a' || key == 's') {
            put_char(std::toupper(key));
            return key;
        }
    }
}

bool sure_to_clear(int mode) {
    put_text_at(9, 5,
                mode == 'a' ? "** READY TO CLEAR ALL BILL TOTALS **" : "** READY TO SELECTIVELY CLEAR BILL TOTALS **");
    beep();
    put_text_at(10, 5, "ARE YOU SURE (Y/N)?");
    return ask_yes_no() == 'y';
}

// The bills another program had open, named at the end of a bill-by-bill walk.
void name_passed_over(int row, const RunClaims& claims) {
    const std::string passed = claims.passed_over_text(64);
    if (!passed.empty()) put_text_at(row, 2, passed.c_str());
}

}  // namespace

// Marking all bills has the whole book for the run; marking bill by bill claims each bill.
void mark_bills_printed() {
    ActionScreen screen("Mark Bills", {5, 21, 5, 70});
    ActionTables tables{{BILL_HEADER_TABLE, SLOT_BILL_HEADER}};
    use_label_colour();
    put_text_at(5, 5, "Mark ALL Unprinted Bills as Printed (Y/N)?");
    int answer = ask_yes_no();
    Tally tally;
    BooksClaim books;
    RunClaims claims;
    if (answer == 'y' && !books.take_or_refuse()) return;
    if (answer != KEY_ESCAPE_CODE)
        walk_every_bill({show_for_marking, answer == 'y' ? nullptr : ask_to_mark, mark_printed, "BILL MARKED PRINTED"},
                        &tally, &claims);
    books.release();
    claims.release_all();
    tables.close();
    name_passed_over(13, claims);
    put_fmt_at(12, 5, "Bills Processed = %5d   Bills Marked = %5d", tally.processed, tally.changed);
    put_text_at(14, 22, "*** COMPLETED ***");
    read_key();
}

// Clearing all bills has the whole book for the run; clearing by selection claims each bill.
void clear_bill_balances() {
    ActionScreen screen("Clear Bills", {5, 22, 5, 70});
    ActionTables tables{{BILL_HEADER_TABLE, SLOT_BILL_HEADER}};
    write_clearing_warning();
    int mode = choose_clearing_mode();
    BooksClaim books;
    RunClaims claims;
    if (mode != KEY_ESCAPE_CODE && sure_to_clear(mode)) {
        if (mode == 'a' && !books.take_or_refuse()) return;
        clear_at(10, 1, 0);
        Tally tally;
        const BillWalk walk{show_for_clearing, mode == 'a' ? nullptr : ask_to_clear, clear_balance,
                            "BILL BALANCE CLEARED"};
        if (walk_every_bill(walk, &tally, &claims)) {
            claims.release_all();
            name_passed_over(17, claims);
            use_value_colour();
            put_fmt_at(15, 5, "Bills Processed = %5d   Bills Cleared = %5d", tally.processed, tally.changed);
            put_text_at(16, 22, "*** COMPLETED ***");
            read_key();
        }
    }
}
