#include "utils/purge.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "billing/rules/balances.h"
#include "billing/rules/bill_totals.h"
#include "billing/rules/lookups.h"
#include "store/action_tables.h"
#include "store/all_or_nothing.h"
#include "store/audit.h"
#include "store/backups.h"
#include "store/claims.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/action_screen.h"
#include "ui/colours.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/numbers.h"

namespace {

constexpr int NUMBER_WIDTH = 5;

struct Range {
    long start = 0;
    long end = 0;
};

void write_warnings() {
    use_highlight_colour();
    put_text_at(12, 2, "$$ WARNING $$  DELETION OF BILLS IS PERMANENT");
    put_text_at(13, 1, "               BACKUP PRIOR TO DELETION IS RECOMENDED.");
}

void write_labels() {
    use_label_colour();
    put_text_at(2, 21, "PURGE BILLS FROM SYSTEM");
    put_text_at(4, 1, "STARTING BILL NUMBER:");
    put_text_at(5, 1, "  ENDING BILL NUMBER:");
    write_warnings();
}

// The number typed into an empty field; 0 on Escape or when nothing usable was typed.
long enter_number(int row) {
    char text[NUMBER_WIDTH + 1] = "";
    use_value_colour();
    if (edit_field_at(row, 24, text, -NUMBER_WIDTH) == KEY_ESCAPE_CODE) return 0;
    return field_whole_number(text);
}

// False when the operator left without a usable range.
bool enter_range(Range* range) {
    range->start = enter_number(4);
    if (range->start < 1) return false;
    range->end = enter_number(5);
    return range->end >= 1 && range->end >= range->start;
}

long bill_in_memory() { return field_whole_number(bill_header_rec.bill_number); }

// The bills of the range and those of them that still carry a balance.
void count_range(const Range& range, int* bills, int* with_balance) {
    int32_t counted = 0, owing = 0;
    count_in_range(SLOT_BILL_HEADER, BILL_NUMBER_FIELD, range.start, range.end, BILL_BALANCE_FIELD, &counted, &owing);
    *bills = counted;
    *with_balance = owing;
}

// The room of a text from column 2 to the window's right edge.
constexpr int MESSAGE_WIDTH = 64;

// Offers a backup of the books before anything is deleted: true to go on, with where the
// backup went shown on row 12 when one was made; false when it failed, which stops the
// purge with the reason on that row.
bool backup_offered() {
    use_highlight_colour();
    put_text_at(10, 2, "BACKUP NOW? (Y/N)");
    int answer = ask_yes_no();
    clear_rows(10, 11);
    if (answer != 'y') return true;
    std::string file, problem;
    if (back_up_books("", DEFAULT_BACKUPS_KEPT, &file, &problem)) {
        put_fmt_at(12, 2, "%.*s", MESSAGE_WIDTH, ("BACKUP MADE: " + file).c_str());
        return true;
    }
    set_colour(scheme.C_ATTNTXT, scheme.C_MAINT);
    put_fmt_at(12, 2, "%.*s", MESSAGE_WIDTH, ("BACKUP FAILED - NOTHING DELETED: " + problem).c_str());
    return false;
}

// Shows the count and its warning, offers a backup and asks once for the whole range.
bool confirmed(const Range& range) {
    clear_rows(12, 14);
    set_colour(scheme.C_ATTNTXT, scheme.C_MAINT);
    put_text_at(7, 2, " Checking ...");
    int bills, with_balance;
    count_range(range, &bills, &with_balance);
    use_highlight_colour();
    put_fmt_at(7, 2, "THERE ARE %d BILLS TO DELETE", bills);
    if (with_balance != 0) {
        set_colour(scheme.C_ATTNTXT, scheme.C_MAINT);
        put_fmt_at(8, 2, "$$ WARNING: %d BILLS HAVE REMAINING BALANCES $$", with_balance);
    }
    if (!backup_offered()) return false;
    use_highlight_colour();
    put_text_at(10, 2, "READY TO DELETE - ARE YOU SURE (Y/N)?");
    int answer = ask_yes_no();
    clear_rows(7, 12);
    return answer == 'y';
}

// Deletes each record the walk finds, one at a time; false when a delete was refused.
bool delete_each(int slot, void (*for_each)(int32_t, const std::function<bool()>&), int32_t bill) {
    bool refused = false;
    for_each(bill, [&] {
        refused = delete_record(slot) != 0;
        return !refused;
    });
    return !refused;
}

// A deletion leaves the header table on the bill that followed, which the next read would
// pass over: the table goes back to the record before the deleted one's place, or starts
// again at the first record when the deleted one was the first.
void reposition_after(int32_t deleted_at) {
    if (deleted_at == 1) {
        deleted_at = 2;
        first_pending = true;
    }
    goto_record(SLOT_BILL_HEADER, deleted_at - 1);
}

// The bills of the range deleted into the transaction of delete_range; the scan goes on
// from the record before each deleted bill's place. 0, or the error of the kind of record
// that could not be deleted.
int delete_bills_of(const Range& range, int* deleted) {
    first_pending = true;
    while (next_record(SLOT_BILL_HEADER) == 0) {
        get_bill_header();
        long number = bill_in_memory();
        if (number < range.start) continue;
        if (number > range.end) break;
        char key[sizeof bill_header_rec.bill_number];
        std::memcpy(key, bill_header_rec.bill_number, sizeof key);
        int32_t position = current_record_number(SLOT_BILL_HEADER);
        int error = 0;
        int result = delete_bill(key, &error);
        if (result < 0) return error;
        if (result == 1) {
            if (audit_change(SLOT_BILL_HEADER, key, "BILL PURGED") != 0) return ERR_DELETE_BILL_HEADER;
            put_fmt_at(10, 12, "DELETING BILL: %-7s", key);
            ++*deleted;
        }
        reposition_after(position);
    }
    return 0;
}

// The bills of the range deleted, all in one transaction. The count deleted, or 0 after
// the error of the kind of record that could not be deleted, or of the bill headers when
// the deletions could not be begun or committed; nothing is deleted then.
int delete_range(const Range& range) {
    use_highlight_colour();
    put_text_at(8, 2, "-- Delete In Process --");
    int deleted = 0;
    if (int error = write_all_or_nothing(ERR_DELETE_BILL_HEADER, [&] { return delete_bills_of(range, &deleted); })) {
        show_error(error);
        return 0;
    }
    return deleted;
}

int refused_delete(int error, int* out) {
    if (out) *out = error;
    return -1;
}

}  // namespace

int delete_bill(const char* key, int* error) {
    int result = 0;
    if (find_key(SLOT_BILL_HEADER, key) == 0) {
        if (delete_record(SLOT_BILL_HEADER) != 0) return refused_delete(ERR_DELETE_BILL_HEADER, error);
        result = 1;
    }
    auto bill = int32_t(field_whole_number(key));
    if (!delete_each(SLOT_BILL_LINE, for_each_line, bill)) return refused_delete(ERR_DELETE_BILL_LINE, error);
    if (!delete_each(SLOT_RECEIPT, for_each_receipt, bill)) return refused_delete(ERR_DELETE_RECEIPT, error);
    return result;
}

// The purge has the whole book from the range on, through the count, the backup and the
// deletion; while another program holds a claim it does not start.
void purge_old_bills() {
    ActionScreen screen("Bill Purge", {5, 21, 5, 70});
    ActionTables tables{
        {BILL_HEADER_TABLE, SLOT_BILL_HEADER}, {BILL_LINE_TABLE, SLOT_BILL_LINE}, {RECEIPT_TABLE, SLOT_RECEIPT}};
    write_labels();
    int deleted = 0;
    Range range;
    BooksClaim books;
    const bool ranged = enter_range(&range);
    if (ranged && !books.take_or_refuse()) return;
    if (ranged && confirmed(range)) deleted = delete_range(range);
    books.release();
    tables.close();
    use_highlight_colour();
    clear_at(13, 1, 0);
    put_fmt_at(13, 2, "%6d Bills Deleted - Press <ENTER> to Continue ..", deleted);
    read_key();
}
