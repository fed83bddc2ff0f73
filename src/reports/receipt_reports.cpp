#include "reports/receipt_reports.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "reports/report_run.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/sort.h"
#include "store/tables.h"
#include "values/dates.h"

namespace {

constexpr int RECEIPT_KEY_SIZE = 18;    // "%8ld%-8s": the receipt's day number, then its key
constexpr int RECEIPT_ROOM_LINES = 3;   // a receipt starts a new page when fewer than four lines remain
constexpr int BILL_DIGITS = 5;          // the bill number leads the receipt key
constexpr int CUSTOMER_TEXT_SIZE = 41;  // "%-4s %s" of a bill's customer number and ship name

struct ActivityTotals {
    double discounts = 0;
    double receipts = 0;
};

// What tells the two reports apart: which receipts they take and how they show one.
struct ReceiptReportForm {
    const char* title;
    const char* heading;
    const char* column_heading;
    bool allocations;    // the credit allocations only, or every other kind
    int customer_width;  // the customer text is cut to this
    void (*emit_receipt)(long bill, const char* customer, ActivityTotals* totals);
    void (*emit_closing)(const ActivityTotals& totals);  // nullptr: the report has no totals
};

bool in_period(int32_t date) { return date_from <= date && date <= date_to; }

bool qualifies(const ReceiptRec& receipt, bool allocations) {
    return (receipt.kind == RECEIPT_ALLOCATION) == allocations && in_period(receipt.receipt_date);
}

// The receipts the report takes, into the sort by date and then key.
void sort_receipts(bool allocations) {
    for_each_record(SLOT_RECEIPT, [&] {
        if (!qualifies(receipt_rec, allocations)) return true;
        char key[40];  // room for any day number; the sort keeps the first 17 characters
        std::snprintf(key, sizeof key, "%8ld%-8.8s", long(receipt_rec.receipt_date), receipt_rec.receipt_key);
        sort_add(key, current_record_number(SLOT_RECEIPT));
        return true;
    });
}

long bill_of_receipt() {
    char digits[BILL_DIGITS + 1] = {};
    std::memcpy(digits, receipt_rec.receipt_key, BILL_DIGITS);
    return std::atol(digits);
}

// The bill's customer number and ship name cut to width, or empty when the bill is gone.
void customer_text(long bill, int width, char* text) {
    text[0] = '\0';
    char key[sizeof bill_header_rec.bill_number];
    make_bill_key(key, sizeof key, bill);
    if (find_key(SLOT_BILL_HEADER, key) != 0) return;
    get_bill_header();
    std::snprintf(text, size_t(width) + 1, "%-4s %s", bill_header_rec.customer_number, bill_header_rec.ship_name);
}

const char* receipt_date_text() { return format_date(nullptr, receipt_rec.receipt_date); }

// A payment under RECEIPT AMT; a discount, or any other kind this report takes, under
// DISCOUNTS.
void emit_activity(long bill, const char* customer, ActivityTotals* totals) {
    if (receipt_rec.kind == RECEIPT_PAYMENT) {
        emit_formatted("%8s %5ld %-51s  %11.2f\n", receipt_date_text(), bill, customer, receipt_rec.amount);
        totals->receipts += receipt_rec.amount;
    } else {
        emit_formatted("%8s %5ld %-37s %11.2f\n", receipt_date_text(), bill, customer, receipt_rec.amount);
        totals->discounts += receipt_rec.amount;
    }
}

void emit_activity_totals(const ActivityTotals& totals) {
    emit_formatted("%79s\n", "----------------------------");
    emit_formatted("%-48s     %11.2f    %11.2f\n", "TOTAL DISCOUNTS/RECEIPTS", totals.discounts, totals.receipts);
}

// The other bill of the allocation, or the check that paid the credit out.
void emit_allocation(long bill, const char* customer, ActivityTotals*) {
    char to_text[16] = "CHECK ISSUED";
    if (receipt_rec.other_bill != 0) std::snprintf(to_text, sizeof to_text, "   %5ld", long(receipt_rec.other_bill));
    emit_formatted("%8s  %5ld %-12s %-38s %11.2f\n", receipt_date_text(), bill, to_text, customer, receipt_rec.amount);
}

// The sorted receipts and the closing lines; false when Escape abandoned the report.
bool list_receipts(const ReceiptReportForm& form) {
    ActivityTotals totals;
    for (int32_t number; (number = sort_next()) >= 0;) {
        goto_record(SLOT_RECEIPT, number);
        get_receipt();
        if (line_number + RECEIPT_ROOM_LINES > page_limit) new_page();
        if (report_aborted) return false;
        long bill = bill_of_receipt();
        char customer[CUSTOMER_TEXT_SIZE];
        customer_text(bill, form.customer_width, customer);
        form.emit_receipt(bill, customer, &totals);
    }
    if (form.emit_closing) form.emit_closing(totals);
    return true;
}

void run_receipt_report(const ReceiptReportForm& form) {
    ReportRun run;
    if (!run.start(form.title, 29, {{RECEIPT_TABLE, SLOT_RECEIPT}, {BILL_HEADER_TABLE, SLOT_BILL_HEADER}})) return;
    if (!select_dates()) return;
    set_centred_heading(0, form.heading);
    set_period_heading(1);
    set_heading(2, form.column_heading);
    set_rule_heading(3, 79);
    run.begin_body();
    if (run.begin_sort(RECEIPT_KEY_SIZE)) {
        sort_receipts(form.allocations);
        if (sort_count > 0 && run.finish_sort() && !list_receipts(form)) return;
    }
    run.finish(sort_count);
}

const ReceiptReportForm receipt_activity = {
    "Receipt Activity Report",
    "RECEIPT ACTIVITY\n",
    "  DATE  BILL NO. CUSTOMER                              DISCOUNTS   RECEIPT AMT\n",
    false,
    36,
    emit_activity,
    emit_activity_totals,
};

const ReceiptReportForm credit_allocation = {
    "Credit Allocation Report",
    "CREDIT ALLOCATION REPORT\n",
    "  DATE   FROM_BILL / TO_BILL  CUSTOMER                                   AMOUNT\n",
    true,
    38,
    emit_allocation,
    nullptr,
};

}  // namespace

void receipt_activity_report() { run_receipt_report(receipt_activity); }

void credit_allocation_report() { run_receipt_report(credit_allocation); }
