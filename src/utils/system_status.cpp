/*
 * Shows the size of the books on one screen, then waits for a key. The record counts are asked of
 * the tables and drawn first; the bill dates and numbers need a pass through the bill headers,
 * which gathers them in a BillRange that is drawn last. The tables have to be open before the
 * counts are read and stay open until that pass is done.
 */
#include "utils/system_status.h"

#include <cstdint>

#include "store/action_tables.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/action_screen.h"
#include "ui/colours.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "values/dates.h"
#include "values/numbers.h"

namespace {

constexpr long NO_LOWEST_BILL = 1000000;

struct BillRange {
    long lowest = NO_LOWEST_BILL;
    long highest = 0;
    int32_t earliest = 0;  // 0 until a dated bill is found
    int32_t latest = 0;
};

const char* form_type_name(int16_t forms_type) {
    switch (forms_type) {
    case 0: return "PLAIN PAPER";
    case 1: return "TRACTOR FORM With NAME";
    case 2: return "TRACTOR FORM WITHOUT Name";
    default: return "";
    }
}

void write_labels() {
    use_label_colour();
    put_text_at(2, 1, " CUSTOMERS:");
    put_text_at(3, 1, "  SERVICES:");
    put_text_at(4, 1, "  RECEIPTS:");
    put_text_at(5, 1, "     BILLS:          BILL LINES:         AVG LINES/BILL:");
    put_text_at(7, 1, " EARLIEST BILL DATE:               STARTING BILL NUMBER:");
    put_text_at(8, 1, "   LSTEST BILL DATE:                 ENDING BILL NUMBER:");
    put_text_at(10, 1, "  NEXT BILL  NUMBER:");
    put_text_at(11, 1, "          FORM TYPE:");
}

void write_counts() {
    use_highlight_colour();
    long bills = record_count(SLOT_BILL_HEADER), lines = record_count(SLOT_BILL_LINE);
    put_fmt_at(2, 13, "%6ld", long(record_count(SLOT_CUSTOMER)));
    put_fmt_at(3, 13, "%6ld", long(record_count(SLOT_SERVICE)));
    put_fmt_at(4, 13, "%6ld", long(record_count(SLOT_RECEIPT)));
    put_fmt_at(5, 13, "%6ld", bills);
    put_fmt_at(5, 34, "%6ld", lines);
    // Whole-number division, so 7 lines on 2 bills show 3; with no bills the divisor is 1, which
    // avoids dividing by zero.
    put_fmt_at(5, 58, "%4ld", lines / (bills < 1 ? 1 : bills));
    put_fmt_at(10, 22, "%6ld", long(company_rec.next_bill_number));
    put_fmt_at(11, 22, "%6d", company_rec.forms_type);
    put_text_at(11, 30, form_type_name(company_rec.forms_type));
}

// A bill without a date has no date to show, so it moves neither end of the dates.
void take_bill_into(BillRange* range) {
    long number = field_whole_number(bill_header_rec.bill_number);
    // With bills 120 and then 95, lowest goes 1000000, 120, 95 and highest goes 0, 120, 120.
    if (number < range->lowest) range->lowest = number;
    if (number > range->highest) range->highest = number;
    int32_t date = bill_header_rec.bill_date;
    if (date == 0) return;
    // Without the test for 0, a positive date would never be below the starting 0 and earliest
    // would stay empty.
    if (range->earliest == 0 || date < range->earliest) range->earliest = date;
    if (date > range->latest) range->latest = date;
}

BillRange scan_bills() {
    set_colour(scheme.C_ATTNTXT, scheme.C_MAINT);
    put_text_at(14, 20, "Scanning Files ...");
    BillRange range;
    for_each_record(SLOT_BILL_HEADER, [&] {
        take_bill_into(&range);
        return true;
    });
    use_highlight_colour();
    clear_at(14, 1, 0);
    // An empty table leaves the starting 1000000 in place; it becomes 0 so that both bill numbers
    // show 0.
    if (range.lowest >= NO_LOWEST_BILL) range.lowest = 0;
    return range;
}

// With no dated bill both dates stay empty.
void write_range(const BillRange& range) {
    use_highlight_colour();
    // format_date returns one shared static buffer, so each date is drawn before the next call
    // overwrites it.
    put_text_at(7, 22, format_date(nullptr, range.earliest));
    put_text_at(8, 22, format_date(nullptr, range.latest));
    put_fmt_at(7, 58, "%ld", range.lowest);
    put_fmt_at(8, 58, "%ld", range.highest);
}

}  // namespace

void system_status() {
    ActionScreen screen("System Status Display", {7, 20, 6, 74});
    ActionTables tables{{CUSTOMER_TABLE, SLOT_CUSTOMER},
                        {BILL_HEADER_TABLE, SLOT_BILL_HEADER},
                        {BILL_LINE_TABLE, SLOT_BILL_LINE},
                        {RECEIPT_TABLE, SLOT_RECEIPT},
                        {SERVICE_TABLE, SLOT_SERVICE}};
    write_labels();
    write_counts();
    write_range(scan_bills());
    // Closed before the wait, so the tables are not held open while the screen stands.
    tables.close();
    read_key();
}
