#include "reports/aging.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "billing/rules/balances.h"
#include "billing/rules/lookups.h"
#include "reports/report_run.h"
#include "store/records.h"
#include "store/sort.h"
#include "store/tables.h"
#include "ui/date_field.h"
#include "ui/dialog_window.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "values/dates.h"
#include "values/numbers.h"

namespace {

constexpr int AGING_KEY_SIZE = 14;
constexpr int KEY_ROOM = 32;  // room for any day number; the sort keeps AGING_KEY_SIZE - 1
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

// Every bill dated on or before the aging date into the sort; the number added.
int32_t collect_bills(const Aging& aging) {
    for_each_record(SLOT_BILL_HEADER, [&] {
        const BillHeaderRec& bill = bill_header_rec;
        if (bill.bill_date > aging.date) return true;
        char key[KEY_ROOM];
        if (aging.by_customer)
            std::snprintf(key, sizeof key, "%-5.5s%8ld", bill.customer_number, long(bill.bill_date));
        else
            std::snprintf(key, sizeof key, "%8ld%-5.5s", long(bill.bill_date), bill.bill_number);
        sort_add(key, current_record_number(SLOT_BILL_HEADER));
        return true;
    });
    return sort_count;
}

// The bill's balance as it stood on the aging date: receipts dated after that day are
// added back, those dated on or before it are already in the balance.
double owed_on(int32_t aging_date) {
    double owed = bill_header_rec.balance_due;
    for_each_receipt(int32_t(field_whole_number(bill_header_rec.bill_number)), [&] {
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

// The sorted bills aged into their columns; false when Escape abandoned the report.
bool age_bills(Aging* aging) {
    for (int32_t number; (number = sort_next()) >= 0;) {
        goto_record(SLOT_BILL_HEADER, number);
        get_bill_header();
        const BillHeaderRec& bill = bill_header_rec;
        AgedBill aged;
        if (!age_bill(aging->date, &aged)) continue;
        if (report_aborted) return false;
        if (aging->by_customer) follow_customer(aging);
        aging->any_listed = true;
        aging->totals[aged.column] += aged.owed;
        aging->customer_totals[aged.column] += aged.owed;
        if (!aging->by_customer)
            emit_formatted(BILL_LINE_FORMATS[aged.column], format_date(nullptr, bill.bill_date), bill.ship_name,
                           bill.bill_number, aged.owed);
    }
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

bool age_bill(int32_t aging_date, AgedBill* aged) {
    if (bill_header_rec.bill_date > aging_date) return false;
    double owed = owed_on(aging_date);
    if (owed < SMALLEST_OWED) return false;
    aged->owed = owed;
    aged->age = int64_t(aging_date) - int64_t(bill_header_rec.bill_date);
    aged->column = age_column(aged->age);
    return true;
}

// Without sort space or after a failed merge the report ends at once, with neither the
// form feed nor the closing key wait.
void aging_report() {
    ReportRun run;
    if (!run.start("Accounts Receivable Aging", 28,
                   {{BILL_HEADER_TABLE, SLOT_BILL_HEADER}, {CUSTOMER_TABLE, SLOT_CUSTOMER}, {RECEIPT_TABLE, SLOT_RECEIPT}}))
        return;
    Aging aging;
    if (!choose_aging(&aging)) return;
    set_aging_headings(aging);
    run.begin_body();
    if (!run.begin_sort(AGING_KEY_SIZE)) return;
    if (collect_bills(aging) == 0) {
        run.finish(0);
        return;
    }
    if (!run.finish_sort() || !age_bills(&aging)) return;
    run.end_sort();
    emit_aging_totals(aging);
    run.finish();
}
