#include "utils/mark_and_clear.h"

#include <cctype>

#include "store/action_tables.h"
#include "store/all_or_nothing.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/action_screen.h"
#include "ui/colours.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/dates.h"

namespace {

struct Tally {
    int processed = 0;
    int changed = 0;
};

// One utility's part in the walk: how a bill is shown, the question put for it bill by
// bill ('y', 'n' or Escape), and the change made to the bill in memory.
struct BillWalk {
    void (*show)();
    int (*ask)();  // none: every bill is changed, all in one transaction
    void (*change)();
};

bool failed_run(Tally* tally) {
    show_error(ERR_UPDATE_BILL_HEADER);
    *tally = {};
    return true;
}

// The walk's change made to the bill in memory and written; false when it was refused.
bool change_bill(const BillWalk& walk) {
    walk.change();
    put_bill_header();
    return update_record(SLOT_BILL_HEADER) == 0;
}

// Every bill changed, into the caller's transaction: 0, or the error of the first
// refused write, which ends the walk.
int change_every_bill(const BillWalk& walk, Tally* tally) {
    int error = 0;
    for_each_record(SLOT_BILL_HEADER, [&] {
        walk.show();
        ++tally->processed;
        if (!change_bill(walk)) error = ERR_UPDATE_BILL_HEADER;
        else ++tally->changed;
        return error == 0;
    });
    return error;
}

// The bills the operator says yes to changed, each on its own; false when Escape ended
// the walk. A refused write is reported and the walk goes on.
bool change_chosen_bills(const BillWalk& walk, Tally* tally) {
    bool left = false;
    for_each_record(SLOT_BILL_HEADER, [&] {
        walk.show();
        int answer = walk.ask();
        left = answer == KEY_ESCAPE_CODE;
        if (left) return false;
        ++tally->processed;
        if (answer != 'y') return true;
        if (change_bill(walk)) ++tally->changed;
        else show_error(ERR_UPDATE_BILL_HEADER);
        return true;
    });
    return !left;
}

// Every bill header in key order; false when the operator ended the walk with Escape.
// All at once, the first refused write or a failed commit undoes the whole walk and
// leaves the counts at 0; bill by bill, a refused write is reported and the walk goes on.
bool walk_every_bill(const BillWalk& walk, Tally* tally) {
    *tally = {};
    if (walk.ask) return change_chosen_bills(walk, tally);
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
    put_text_at(9, 5, mode == 'a' ? "** READY TO CLEAR ALL BILL TOTALS **" : "** READY TO SELECTIVELY CLEAR BILL TOTALS **");
    beep();
    put_text_at(10, 5, "ARE YOU SURE (Y/N)?");
    return ask_yes_no() == 'y';
}

}  // namespace

void mark_bills_printed() {
    ActionScreen screen("Mark Bills", {5, 21, 5, 70});
    ActionTables tables{{BILL_HEADER_TABLE, SLOT_BILL_HEADER}};
    use_label_colour();
    put_text_at(5, 5, "Mark ALL Unprinted Bills as Printed (Y/N)?");
    int answer = ask_yes_no();
    Tally tally;
    if (answer != KEY_ESCAPE_CODE)
        walk_every_bill({show_for_marking, answer == 'y' ? nullptr : ask_to_mark, mark_printed}, &tally);
    tables.close();
    put_fmt_at(12, 5, "Bills Processed = %5d   Bills Marked = %5d", tally.processed, tally.changed);
    put_text_at(14, 22, "*** COMPLETED ***");
    read_key();
}

void clear_bill_balances() {
    ActionScreen screen("Clear Bills", {5, 22, 5, 70});
    ActionTables tables{{BILL_HEADER_TABLE, SLOT_BILL_HEADER}};
    write_clearing_warning();
    int mode = choose_clearing_mode();
    if (mode != KEY_ESCAPE_CODE && sure_to_clear(mode)) {
        clear_at(10, 1, 0);
        Tally tally;
        if (walk_every_bill({show_for_clearing, mode == 'a' ? nullptr : ask_to_clear, clear_balance}, &tally)) {
            use_value_colour();
            put_fmt_at(15, 5, "Bills Processed = %5d   Bills Cleared = %5d", tally.processed, tally.changed);
            put_text_at(16, 22, "*** COMPLETED ***");
            read_key();
        }
    }
}
