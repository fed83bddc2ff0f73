/*
 * Lists the bills dated from date_from to date_to, either in bill-number order with optional line
 * detail or in date order for bills with tax. Each report asks for its dates, sets its headings
 * and then has for_each_in_order bring the bills one by one into bill_header_rec, where the
 * callback prints and totals them. A callback that returns false stops the reading. The list
 * functions return false after Escape, and the report then leaves without run.finish; otherwise
 * finish receives the number of bills listed.
 */
#include "reports/period_reports.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "billing/rules/bill_totals.h"
#include "reports/report_run.h"
#include "store/ordered_read.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/dialog_window.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "values/dates.h"

namespace {

constexpr size_t TAX_KEY_LENGTH = 13;  // "%8ld%-5s": the bill's day number, then its number
constexpr int BILL_ROOM_LINES = 3;     // in detail a bill starts on a new page when fewer than four lines remain
// Precision for the ship name on the tax line: a longer name is cut to 30 characters and padded to
// 31, so the amounts stay in their columns.
constexpr int SHIP_NAME_ON_TAX = 30;

// Both ends count. select_dates raises an end date below the start to the start, so day numbers
// 100 to 90 become the single day 100.
bool in_period(int32_t date) { return date_from <= date && date <= date_to; }

const char* bill_date_text() { return format_date(nullptr, bill_header_rec.bill_date); }

// Full detail with the bills' lines, or the summary; false on Escape.
bool choose_detail(bool* detail) {
    DialogWindow selections(8, 10, 10, 70, "Report Selections");
    put_text_at(2, 2, "  Full Bill Detail including line items (Y/N)?");
    int answer = ask_yes_no();
    if (answer == KEY_ESCAPE_CODE) return false;
    *detail = answer == 'y';
    return true;
}

// The summary prints billed and due, the detailed report tax, lines and billed; lines is summed
// only in detail.
struct BillingTotals {
    double billed = 0;
    double due = 0;
    double tax = 0;
    double lines = 0;
};

// The lines of the bill in memory, its rule and its totals line; the sum of its lines'
// extensions, a text-only line's among them.
double emit_bill_detail() {
    const BillHeaderRec& bill = bill_header_rec;
    double extensions = 0;
    // Called only for the detailed report, whose OrderedRead was built with with_bill_children.
    for_each_read_line(int32_t(std::atol(bill.bill_number)), [&] {
        const BillLineRec& line = bill_line_rec;
        if (line.quantity != 0)
            emit_formatted("%7.2f %-3s%-31s%7.2f%7.2f %11.2f\n", line.quantity, line.unit, line.description, line.price,
                           line.tax, line.extension);
        else
            emit_formatted("           %-35s\n", line.description);
        extensions += line.extension;
        // After Escape the remaining lines are skipped, and the emits below print nothing because
        // emit_line returns at once. The partial sum does no harm, as the caller then abandons its
        // totals.
        return !report_aborted;
    });
    emit_formatted("             -------------------------------------------------------\n");
    // Tax and bill amount come from the bill's header as stored; only the middle figure is added
    // up from the lines.
    emit_formatted("%20s ** BILL %s TOTALS    %11.2f %11.2f%11.2f\n", " ", bill.bill_number, bill.tax_amount,
                   extensions, bill.bill_amount);
    emit_blank_lines(1);
    return extensions;
}

// Every bill of the period in bill-number order with the totals; false when Escape
// abandoned the report.
bool list_period_bills(bool detail, int32_t* listed) {
    BillingTotals totals;
    bool abandoned = false;
    const OrderedRead by_number = bills_dated(detail ? with_bill_children(OrderedRead{}) : OrderedRead{}, date_from,
                                              date_to);
    for_each_in_order(SLOT_BILL_HEADER, by_number, SLOT_BILL_LINE, [&] {
        const BillHeaderRec& bill = bill_header_rec;
        // True passes over the bill and keeps the reading going, and the bill is neither counted
        // nor totalled.
        if (!in_period(bill.bill_date)) return true;
        ++*listed;
        if (detail) {
            if (line_number + BILL_ROOM_LINES > page_limit) new_page();
            emit_formatted("%8s %-5s    %-4s %s\n", bill_date_text(), bill.bill_number, bill.customer_number,
                           bill.ship_name);
        } else {
            emit_formatted("%8s %-5s %-4s %-35s %11.2f %11.2f\n", bill_date_text(), bill.bill_number,
                           bill.customer_number, bill.ship_name, bill.bill_amount, bill.balance_due);
        }
        totals.billed += bill.bill_amount;
        totals.due += bill.balance_due;
        totals.tax += bill.tax_amount;
        if (!report_aborted && detail) totals.lines += emit_bill_detail();
        // Read after the bill's lines, so an Escape among them also ends the report, even on the
        // last bill.
        abandoned = report_aborted;
        return !abandoned;
    });
    if (abandoned) return false;
    if (detail) {
        emit_formatted("%-40s     ----------------------------------\n", " ");
        // The amounts stand under those of the bill totals line: both begin after 45 characters,
        // here 40 + 5, there 20 + 9 + a five-character bill number + 11.
        emit_formatted("%40s     %11.2f %11.2f%11.2f\n", "** TOTAL ALL BILLS", totals.tax, totals.lines, totals.billed);
    } else {
        emit_formatted("%-55s -----------  ----------\n", " ");
        emit_formatted("%-50s      %11.2f %11.2f\n", "** TOTALS", totals.billed, totals.due);
    }
    return true;
}

// The bills by date and then number, as texts of 13 characters.
OrderedRead tax_order() {
    OrderedRead read;
    // The day number is padded on the left to 8 characters so that text order is number order: day
    // 9999 sorts before 10000 because a blank comes before a digit. Bills of one day then follow
    // by number.
    read.order = {{BILL_DATE_FIELD, KeyPartForm::number, 8}, {BILL_NUMBER_FIELD, KeyPartForm::text, 5}};
    read.length = TAX_KEY_LENGTH;
    return read;
}

// The tax as a percentage of the amount billed; 0 when nothing was billed in all.
double tax_percentage(double tax, double billed) { return billed != 0 ? tax / billed * 100 : 0; }

// The bills of the period that carry tax, in order, with their totals; false when Escape
// abandoned the report.
bool list_taxed_bills(int32_t* listed) {
    double billed = 0;
    double tax = 0;
    // The -1 stands where the billing report passes its line slot; this report opens the header
    // table alone.
    for_each_in_order(SLOT_BILL_HEADER, bills_dated(tax_order(), date_from, date_to), -1, [&] {
        const BillHeaderRec& bill = bill_header_rec;
        // Only a tax of exactly zero leaves a bill out; a negative tax is listed and lowers the
        // total.
        if (!in_period(bill.bill_date) || bill.tax_amount == 0) return true;
        ++*listed;
        emit_formatted("%8s  %-5s   %-4s %-31.*s %11.2f  %11.2f\n", bill_date_text(), bill.bill_number,
                       bill.customer_number, SHIP_NAME_ON_TAX, bill.ship_name, bill.bill_amount, bill.tax_amount);
        billed += bill.bill_amount;
        tax += bill.tax_amount;
        return !report_aborted;
    });
    if (report_aborted) return false;
    // With no bill listed the totals are left out, yet the result is true, so the run is still
    // finished with a count of 0.
    if (*listed == 0) return true;
    emit_formatted("%-55s-----------  -----------\n", " ");
    // The percentage covers the listed bills only: a bill of 1060.00 with tax 60.00 gives 5.66%,
    // and an untaxed bill of 500.00 in the same period doesn't change it.
    emit_formatted("TOTALS          (TAX is %5.2f%% of Amount billed)       %11.2f  %11.2f\n",
                   tax_percentage(tax, billed), billed, tax);
    return true;
}

}  // namespace

void period_billing_report() {
    ReportRun run;
    if (!run.start("Period Specific Billing Report", 25,
                   {{BILL_HEADER_TABLE, SLOT_BILL_HEADER}, {BILL_LINE_TABLE, SLOT_BILL_LINE}}))
        return;
    bool detail = false;
    // Escape at the first question skips the dates dialog, and Escape in either leaves before any
    // heading is set.
    if (!choose_detail(&detail) || !select_dates()) return;
    set_centred_heading(0, "PERIOD SPECIFIC BILLING\n");
    set_period_heading(1);
    if (detail)
        set_heading(2, "  DATE  BILL NO. CUSTOMER                   PRICE    TAX   EXTENSION   BILL AMT\n");
    else
        set_heading(2, "   DATE  BILL# CUSTOMER                                    BILL AMT     AMT DUE\n");
    set_rule_heading(3, 79);
    run.begin_body();
    int32_t listed = 0;
    // A period without bills isn't an abandoned report: the totals are printed as zeros and finish
    // gets 0.
    if (!list_period_bills(detail, &listed)) return;
    run.finish(listed);
}

void tax_billed_report() {
    ReportRun run;
    if (!run.start("Period Specific TAX Report", 25, {{BILL_HEADER_TABLE, SLOT_BILL_HEADER}})) return;
    if (!select_dates()) return;
    set_centred_heading(0, "PERIOD SPECIFIC TAX REPORT\n");
    set_period_heading(1);
    set_heading(2, "  DATE  BILL NO.  CUSTOMER                                BILL AMT   TAX AMOUNT\n");
    set_rule_heading(3, 79);
    run.begin_body();
    int32_t listed = 0;
    if (!list_taxed_bills(&listed)) return;
    run.finish(listed);
}
