#include "reports/statements.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "billing/rules/balances.h"
#include "billing/rules/lookups.h"
#include "platform/printer.h"
#include "reports/report_run.h"
#include "store/keys.h"
#include "store/ordered_read.h"
#include "store/pick_field.h"
#include "store/pick_list.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/dialog_window.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/dates.h"
#include "values/numbers.h"

namespace {

constexpr size_t STATEMENT_KEY_LENGTH = 19;
constexpr int LINES_KEPT_FOR_A_BILL = 3;  // a bill starts on a new page when fewer remain
constexpr int CUSTOMER_FIELD_WIDTH = 4;

const char* const COLUMN_HEADING = "  DATE    BILL NO.             AMOUNT     PAYMENTS  BALANCE DUE\n";
const char* const STATEMENT_RULE = "---------------------------------------------------------------\n";

struct Statement {
    bool started = false;
    long customer = 0;
    double amounts = 0;
    double payments = 0;
    double balances = 0;
};

long bill_customer() { return field_whole_number(bill_header_rec.customer_number); }

bool in_selection(const BillHeaderRec& bill) {
    long customer = bill_customer();
    return bill.bill_date >= date_from && bill.bill_date <= date_to && customer >= range_from && customer <= range_to;
}

// The bills by customer, date and bill number, as texts of 19 characters; each with its
// receipts.
OrderedRead statement_order() {
    OrderedRead read;
    read.order = {{BILL_CUSTOMER_FIELD, KeyPartForm::text, 5},
                  {BILL_DATE_FIELD, KeyPartForm::number, 8},
                  {BILL_NUMBER_FIELD, KeyPartForm::text, 5}};
    read.length = STATEMENT_KEY_LENGTH;
    return with_bill_children(read);
}

void emit_centred(const char* text) {
    center_heading(text, 1);
    emit_formatted("%s", heading_work);
}

void emit_text(const char* text) { emit_formatted("%s", text); }

void emit_totals(const Statement& statement) {
    emit_formatted("%-25s %11.2f  %11.2f  %11.2f\n", "TOTALS", statement.amounts, statement.payments,
                   statement.balances);
}

// The company, today, the title and the period, then the customer of the bill in memory;
// the addresses only on paper.
void emit_statement_heading(long customer) {
    emit_formatted("          %s\n", company_rec.name);
    if (to_printer) {
        emit_formatted("          %s\n", company_rec.address);
        emit_formatted("          %s, %s  %s\n", company_rec.city, company_rec.state, company_rec.zip);
        emit_blank_lines(1);
    }
    char text[HEADING_SIZE];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d\n", today_month, today_day, today_year);
    emit_centred(text);
    emit_centred("STATEMENT OF ACCOUNT\n");
    format_date(from_date_text, date_from);
    format_date(to_date_text, date_to);
    std::snprintf(text, sizeof text, "From  %s  to  %s\n\n", from_date_text, to_date_text);
    emit_centred(text);
    emit_blank_lines(1);
    if (!find_customer(bill_header_rec.customer_number)) std::memset(&customer_rec, 0, sizeof customer_rec);
    emit_formatted("%5ld      %s\n", customer, customer_rec.name);
    if (to_printer) {
        emit_formatted("           %s\n", customer_rec.address);
        emit_formatted("           %s, %s %s\n", customer_rec.city, customer_rec.state, customer_rec.zip);
        emit_blank_lines(2);
    }
    emit_text(COLUMN_HEADING);
    emit_text(STATEMENT_RULE);
}

// A later statement closes the one before with its totals and starts on a new page: a
// line of a single blank, emitted past the page limit, would break the page and be printed
// in front of the company's name. The page is broken first, so that the printer learns
// between the two that a customer's statement begins (a document of its own).
void start_statement(Statement* statement, long customer) {
    const bool later = statement->started;
    if (later) {
        emit_totals(*statement);
        if (!report_aborted) new_page();
        *statement = Statement{};
    }
    if (to_printer) printer_begin_document(PrinterDocument::statement, customer, date_to);
    if (later) emit_text(" ");
    statement->started = true;
    statement->customer = customer;
    emit_statement_heading(customer);
}

void continue_on_new_page() {
    new_page();
    emit_text("STATEMENT OF ACCOUNT (Contd.)\n");
    emit_blank_lines(1);
    emit_text(COLUMN_HEADING);
    emit_text(STATEMENT_RULE);
}

// The bill in memory with every receipt it has, whatever the receipt's date.
void emit_bill(Statement* statement) {
    const BillHeaderRec& bill = bill_header_rec;
    emit_formatted("%8s    %-5s         %11.2f\n", format_date(nullptr, bill.bill_date), bill.bill_number,
                   bill.bill_amount);
    statement->amounts += bill.bill_amount;
    statement->balances += bill.balance_due;
    for_each_read_receipt(int32_t(field_whole_number(bill.bill_number)), [&] {
        emit_formatted("%8s    %-5s                      %11.2f\n", format_date(nullptr, receipt_rec.receipt_date), " ",
                       receipt_rec.amount);
        statement->payments += receipt_rec.amount;
        return !report_aborted;
    });
    emit_formatted("%51s %11.2f\n", " ", bill.balance_due);
    emit_text(STATEMENT_RULE);
}

// The bills of the period and the customer range in order, a statement for each customer;
// false when Escape abandoned the run.
bool emit_statements(int32_t* listed) {
    Statement statement;
    for_each_in_order(SLOT_BILL_HEADER, bills_dated(statement_order(), date_from, date_to), SLOT_RECEIPT, [&] {
        if (!in_selection(bill_header_rec)) return true;
        ++*listed;
        if (report_aborted) return false;
        long customer = bill_customer();
        if (!statement.started || customer != statement.customer) start_statement(&statement, customer);
        if (line_number > page_limit - LINES_KEPT_FOR_A_BILL) continue_on_new_page();
        emit_bill(&statement);
        return true;
    });
    if (report_aborted) return false;
    if (statement.started) emit_totals(statement);
    return true;
}

// The statements of the customers range_from to range_to for the bills dated date_from to
// date_to, on the output chosen, without the page heading: each statement carries its own.
// The customer table is open.
void statement_run(ReportRun* run) {
    page_number = 1;
    line_number = 1;
    headings_enabled = 0;
    run->take_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER);
    run->take_table(RECEIPT_TABLE, SLOT_RECEIPT);
    int32_t listed = 0;
    if (!emit_statements(&listed)) return;
    run->finish(listed);
}

// The customer to review, typed or picked from the list, made the range of one number;
// false on Escape.
bool choose_review_customer() {
    for (;;) {
        clear_window();
        put_text_at(2, 5, "Customer Number: ");
        char text[CUSTOMER_FIELD_WIDTH + 1] = "";
        const PickField field{2, 22, -CUSTOMER_FIELD_WIDTH, customer_list, ListOn::f1_or_empty, -1, 1, 2};
        if (enter_pick_field(field, text, sizeof text) == Picked::escape) return false;
        long number = field_whole_number(text);
        if (number == 0) continue;
        range_from = range_to = int32_t(number);
        make_customer_key(customer_rec.number, sizeof customer_rec.number, number);
        if (find_customer(customer_rec.number)) return true;
        show_error(ERR_CUSTOMER_NOT_FOUND);
    }
}

}  // namespace

void statements() {
    ReportRun run;
    if (!run.start("Customer Statements", 30, {{CUSTOMER_TABLE, SLOT_CUSTOMER}})) return;
    if (!select_number_range("CUSTOMERS") || !select_dates()) return;
    statement_run(&run);
}

void customer_review() {
    ReportRun run;
    if (!run.start("Customer Review", 32, {{CUSTOMER_TABLE, SLOT_CUSTOMER}})) return;
    DialogWindow selections(6, 8, 10, 70, "Report Selections");
    if (!choose_review_customer() || !select_dates()) return;
    selections.close();
    statement_run(&run);
}
