#include "reports/aging.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "billing/rules/balances.h"
#include "billing/rules/lookups.h"
#include "reports/report_run.h"
#include "store/ordered_read.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/date_field.h"
#include "ui/dialog_window.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "values/dates.h"
#include "values/numbers.h"

namespace {

constexpr size_t AGING_KEY_LENGTH = 13;
constexpr int DAYS_PER_COLUMN = 30;
constexpr double SMALLEST_OWED = 0.01;

// A bill's line by date, its amount in the column of its age.
const char* const BILL_LINE_FORMATS[AGE_COLUMNS] = {
    "%8s %-17.17s %5s%11.2f\n",
    "%8s %-17.17s %5s            %11.2f\n",
    "%8s %-17.17s %5s                       %11.2f\n",
    "%8s %-17.17s %5s                                    %11.2f\n",
};

struct Aging {
    int32_t date = 0;
    bool by_customer = false;
    double totals[AGE_COLUMNS] = {};
    double customer_totals[AGE_COLUMNS] = {};
    char customer[sizeof bill_header_rec.customer_number] = "";  // the group being added up
    bool any_listed = false;
    int32_t collected = 0;  // bills dated on or before the aging date
};

double sum_of(const double (&columns)[AGE_COLUMNS]) {
    double sum = 0;
    for (double amount : columns) sum += amount;
    return sum;
}

// The aging date and the grouping; false on Escape.
bool choose_aging(Aging* aging) {
    DialogWindow selections(8, 12, 10, 70, "Report Selections");
    aging->date = today_date;
    clear_at(2, 5, 0);
    put_text_at(2, 5, "Date to Age From: ");
    if (edit_date_at(2, 23, &aging->date) == KEY_ESCAPE_CODE) return false;
    put_text_at(4, 5, "GROUP REPORT BY: 1=DATE 2=CUSTOMER ");
    int grouping = read_choice("12");
    if (grouping == KEY_ESCAPE_CODE) return false;
    aging->by_customer = grouping == '2';
    return true;
}

void set_aging_headings(const Aging& aging) {
    char title[HEADING_SIZE];
    std::snprintf(title, sizeof title, "AGING REPORT - AGING DATE: %8s\n\n", format_date(nullptr, aging.date));
    set_centred_heading(0, title);
    if (aging.by_customer) {
        set_heading(1, "CUSTOMER              CURRENT     30 - 60     60 - 90       90+       TOTAL\n");
        set_heading(2, "------------------- ----------- ----------- ----------- ----------- -----------\n");
    } else {
        set_heading(1, "  DATE   CUSTOMER         BILL#   CURRENT     30 - 60     60 - 90       90+\n");
        set_heading(2, "------------------------------- ----------- ----------- ----------- -----------\n");
    }
}

// The bills in the report's order, by customer and date or by date and bill number, as
// texts of 13 characters; each with its receipts.
OrderedRead aging_order(bool by_customer) {
    OrderedRead read;
    if (by_customer)
        read.order = {{BILL_CUSTOMER_FIELD, KeyPartForm::text, 5}, {BILL_DATE_FIELD, KeyPartForm::number, 8}};
    else
        read.order = {{BILL_DATE_FIELD, KeyPartForm::number, 8}, {BILL_NUMBER_FIELD, KeyPartForm::text, 5}};
    read.length = AGING_KEY_LENGTH;
    // What ages a bill and names it on its line; the receipts' dates and amounts.
    read.fields = {BILL_NUMBER_FIELD, BILL_CUSTOMER_FIELD, BILL_SHIP_NAME_FIELD, BILL_DATE_FIELD, BILL_BALANCE_FIELD};
    read.child_fields = {RECEIPT_DATE_FIELD, RECEIPT_AMOUNT_FIELD};
    return with_bill_children(read);
}

// The bill's balance as it stood on the aging date: receipts dated after that day are
// added back, those dated on or before it are already in the balance.
double owed_on(int32_t aging_date, BillReceipts receipts) {
    double owed = bill_header_rec.balance_due;
    receipts(int32_t(field_whole_number(bill_header_rec.bill_number)), [&] {
        if (receipt_rec.receipt_date > aging_date) owed += receipt_rec.amount;
        return true;
    });
    return owed;
}

// The column of an age in whole days, however old the bill: 0 to 29 days current, then 30
// to 59, 60 to 89, and 90 or more.
int age_column(int64_t age) {
    return age >= int64_t(DAYS_PER_COLUMN) * (AGE_COLUMNS - 1) ? AGE_COLUMNS - 1 : int(age / DAYS_PER_COLUMN);
}

void emit_customer_line(const Aging& aging) {
    const char* name = find_customer(aging.customer) ? customer_rec.name : "UNKNOWN";
    const double(&t)[AGE_COLUMNS] = aging.customer_totals;
    emit_formatted("%5s %-13.13s %11.2f %11.2f %11.2f %11.2f %11.2f\n", aging.customer, name, t[0], t[1], t[2], t[3],
                   sum_of(t));
}

// Closes the customer group being added up when this bill belongs to another customer.
void follow_customer(Aging* aging) {
    const char* customer = bill_header_rec.customer_number;
    if (aging->any_listed && std::strcmp(customer, aging->customer) == 0) return;
    if (aging->any_listed) {
        emit_customer_line(*aging);
        emit_blank_lines(1);
        for (double& amount : aging->customer_totals) amount = 0;
    }
    std::strcpy(aging->customer, customer);
}

// The bills aged into their columns in the report's order; false when Escape abandoned
// the report.
bool age_bills(Aging* aging) {
    // A bill dated after the aging date is neither aged nor counted.
    const OrderedRead read = bills_dated(aging_order(aging->by_customer), INT64_MIN, aging->date);
    for_each_in_order(SLOT_BILL_HEADER, read, SLOT_RECEIPT, [&] {
        const BillHeaderRec& bill = bill_header_rec;
        AgedBill aged;
        if (bill.bill_date <= aging->date) ++aging->collected;
        if (!age_bill(aging->date, &aged, for_each_read_receipt)) return true;
        if (report_aborted) return false;
        if (aging->by_customer) follow_customer(aging);
        aging->any_listed = true;
        aging->totals[aged.column] += aged.owed;
        aging->customer_totals[aged.column] += aged.owed;
        if (!aging->by_customer)
            emit_formatted(BILL_LINE_FORMATS[aged.column], format_date(nullptr, bill.bill_date), bill.ship_name,
                           bill.bill_number, aged.owed);
        return true;
    });
    return !report_aborted;
}

void emit_aging_totals(const Aging& aging) {
    const double(&t)[AGE_COLUMNS] = aging.totals;
    if (aging.by_customer) {
        if (aging.any_listed) {
            emit_customer_line(aging);
            emit_blank_lines(1);
        }
        emit_formatted("%-20s----------- ----------- ----------- ----------- -----------\n", " ");
        emit_formatted("%-19s %11.2f %11.2f %11.2f %11.2f %11.2f\n", "TOTALS", t[0], t[1], t[2], t[3], sum_of(t));
        emit_blank_lines(1);
    } else {
        emit_formatted("%-32s----------- ----------- ----------- -----------\n", " ");
        emit_formatted("%-16s[%11.2f]   %11.2f %11.2f %11.2f %11.2f\n", "TOTALS", sum_of(t), t[0], t[1], t[2], t[3]);
    }
}

}  // namespace

bool age_bill(int32_t aging_date, AgedBill* aged, BillReceipts receipts) {
    if (bill_header_rec.bill_date > aging_date) return false;
    double owed = owed_on(aging_date, receipts);
    if (owed < SMALLEST_OWED) return false;
    aged->owed = owed;
    aged->age = int64_t(aging_date) - int64_t(bill_header_rec.bill_date);
    aged->column = age_column(aged->age);
    return true;
}

void aging_report() {
    ReportRun run;
    if (!run.start(
            "Accounts Receivable Aging", 28,
            {{BILL_HEADER_TABLE, SLOT_BILL_HEADER}, {CUSTOMER_TABLE, SLOT_CUSTOMER}, {RECEIPT_TABLE, SLOT_RECEIPT}}))
        return;
    Aging aging;
    if (!choose_aging(&aging)) return;
    set_aging_headings(aging);
    run.begin_body();
    if (!age_bills(&aging)) return;
    if (aging.collected == 0) {
        run.finish(0);
        return;
    }
    emit_aging_totals(aging);
    run.finish();
}
