#include "reports/invoices.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "billing/rules/bill_totals.h"
#include "platform/clock.h"
#include "platform/printer.h"
#include "reports/report_run.h"
#include "store/all_or_nothing.h"
#include "store/claims.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/dialog_window.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/dates.h"
#include "values/numbers.h"

namespace {

constexpr int PLAIN_LINES_PER_PAGE = 19;
constexpr int FORM_LINES_PER_FORM = 15;
constexpr int FORM_LENGTH = 42;  // printed lines of every pre-printed form
// Blank lines up to this count bring every plain page to 41 lines above the remittance.
constexpr int REMITTANCE_START = 36;
constexpr int16_t FIRST_BLANK_HEADING_FORMS = 2;  // this forms type and higher carry the company

// The marks of the bills that reached the printer are written together about four times a
// second: a commit, and a sync of the printer's file, for every bill would be most of a run.
constexpr int64_t MARKS_EVERY_MS = 250;

constexpr const char* BANNER_RULE = "************************************\n";
constexpr const char* BANNER_TEXT = "**   CONTINUED ON FOLLOWING PAGE  **\n";

// The company's name, address and place as the top of an invoice shows them.
struct CompanyHeading {
    char name[48];
    char address[48];
    char place[48];
};

// A layout: the top of each page with its page number, one bill line, the end of a full
// page and the end of the bill's last page. Every page starts its line count at 0, so the
// report output never breaks a page of its own. Forms are told to the printer by their
// length; plain pages end in form feeds.
struct InvoiceLayout {
    int lines_per_page;
    int form_length;
    void (*page_top)(const CompanyHeading& heading, int page);
    void (*bill_line)();
    void (*full_page_end)();
    void (*last_page_end)(int lines_on_page);
};

void emit_text(const char* text) { emit_formatted("%s", text); }

const char* bill_date_text() { return format_date(nullptr, bill_header_rec.bill_date); }

void emit_continued_banner() {
    emit_formatted("%55s", BANNER_RULE);
    emit_formatted("%55s", BANNER_TEXT);
    emit_formatted("%55s", BANNER_RULE);
}

void plain_page_top(const CompanyHeading& heading, int page) {
    const BillHeaderRec& bill = bill_header_rec;
    line_number = 0;
    emit_blank_lines(2);
    emit_formatted("     %-51s INVOICE NO.: %6s\n", heading.name, bill.bill_number);
    emit_formatted("     %s\n", heading.address);
    emit_formatted("     %-57s  DATE: %s\n\n", heading.place, bill_date_text());
    emit_formatted("            %-50s  PAGE: %2d\n\n", "                   I N V O I C E", page);
    emit_formatted("    %-57s     PO: %s\n\n", "BILLED TO: ", bill.po_number);
    emit_formatted("    %s\n", bill.ship_name);
    emit_formatted("    %s\n", bill.ship_address);
    emit_formatted("    %s, %s %s\n\n\n", bill.ship_city, bill.ship_state, bill.ship_zip);
    emit_text("    QTY  UNIT  D E S C R I P T I O N                 PRICE     TAX   EXTENSION\n");
    emit_text("   ----  ----  ---------------------------------     -----    ----   ---------\n");
}

// A line of quantity 0 is text only: its description alone.
void plain_bill_line() {
    const BillLineRec& line = bill_line_rec;
    if (line.quantity != 0)
        emit_formatted("%7.2f %4s   %-35s %7.2f %7.2f %11.2f\n", line.quantity, line.unit, line.description, line.price,
                       line.tax, line.extension);
    else
        emit_formatted("                %-35s\n", line.description);
}

// Blank lines down to the remittance portion, then the portion itself with the whole
// invoice amount, ending the page with its form feed.
void plain_remittance() {
    const BillHeaderRec& bill = bill_header_rec;
    emit_blank_lines(REMITTANCE_START - line_number);
    emit_text("------------------------------------------------------------------------------\n");
    emit_formatted("%-55s  INVOICE NO.: %-5s\n", "REMIT PAYMENT TO:", bill.bill_number);
    emit_blank_lines(1);
    emit_formatted("     %s\n", company_rec.name);
    emit_formatted("     %-50s      DATE: %s\n", company_rec.address, bill_date_text());
    emit_formatted("     %s, %s  %s\n", company_rec.city, company_rec.state, company_rec.zip);
    emit_blank_lines(2);
    emit_formatted("%42s %11.2f\n", "INVOICE AMOUNT:", bill.bill_amount);
    emit_blank_lines(2);
    emit_formatted("%50s\n", "T H A N K    Y O U !");
    emit_blank_lines(3);
    emit_formatted("%59s\n", "Please Remit This Portion With Payment");
    emit_blank_lines(1);
    emit_formatted("%5s %s\f\r", bill.customer_number, bill.ship_name);
}

void plain_full_page_end() {
    emit_blank_lines(1);
    emit_continued_banner();
    plain_remittance();
}

void plain_last_page_end(int) {
    const BillHeaderRec& bill = bill_header_rec;
    emit_text("                                                           ===================\n");
    emit_formatted("    %-44s TOTALS: %9.2f %11.2f\n", company_rec.message1, bill.tax_amount,
                   bill.bill_amount - bill.tax_amount);
    emit_formatted("    %s\n", company_rec.message2);
    emit_formatted("    %s\n", company_rec.message3);
    emit_formatted("    %-48s INVOICE TOTAL:%11.2f\n", company_rec.message4, bill.bill_amount);
    plain_remittance();
}

void form_top(const CompanyHeading& heading, int page) {
    const BillHeaderRec& bill = bill_header_rec;
    line_number = 0;
    emit_formatted("\n\n  %-52s INVOICE#: %6s\n", heading.name, bill.bill_number);
    emit_formatted("  %-68s  PAGE#:%2d\n", heading.address, page);
    emit_formatted("  %-60s\n", heading.place);
    emit_formatted("%-68s %s\n\n\n\n\n", " ", bill_date_text());
    emit_formatted("     %s\n", bill.ship_name);
    emit_formatted("     %s\n", bill.ship_address);
    emit_formatted("     %s, %s %s\n\n\n\n", bill.ship_city, bill.ship_state, bill.ship_zip);
    emit_formatted("      %-56s  %s\n\n\n", " ", bill.po_number);
}

// The tax column is empty on a line without tax.
void form_bill_line() {
    const BillLineRec& line = bill_line_rec;
    if (line.quantity == 0) {
        emit_formatted("          %-35s\n", line.description);
        return;
    }
    char tax[24] = " ";
    if (line.tax != 0) std::snprintf(tax, sizeof tax, "TAX=%7.2f", line.tax);
    emit_formatted("%7.2f   %-35s %-12s   %7.2f %11.2f\n", line.quantity, line.description, tax, line.price,
                   line.extension);
}

void form_full_page_end() {
    emit_continued_banner();
    print_text("\n\n\n\n\n");
}

// The line positions left empty keep the totals at the same place on every form.
void form_last_page_end(int lines_on_page) {
    const BillHeaderRec& bill = bill_header_rec;
    for (int empty = lines_on_page; empty < FORM_LINES_PER_FORM; ++empty) print_text("\n");
    emit_formatted("         %-48s TAX AMOUNT:  %9.2f\n", company_rec.message1, bill.tax_amount);
    emit_formatted("         %s\n", company_rec.message2);
    emit_formatted("         %s\n", company_rec.message3);
    emit_formatted("         %-56s    %11.2f\n\n\n\n\n", company_rec.message4, bill.bill_amount);
}

const InvoiceLayout PLAIN_PAPER = {PLAIN_LINES_PER_PAGE, 0, plain_page_top, plain_bill_line, plain_full_page_end,
                                   plain_last_page_end};
const InvoiceLayout PRE_PRINTED_FORMS = {FORM_LINES_PER_FORM, FORM_LENGTH,        form_top,
                                         form_bill_line,      form_full_page_end, form_last_page_end};

// A form that carries the company itself gets single blanks, so that the rest of the form
// keeps its place.
CompanyHeading company_heading() {
    CompanyHeading heading{" ", " ", " "};
    if (company_rec.forms_type >= FIRST_BLANK_HEADING_FORMS) return heading;
    std::snprintf(heading.name, sizeof heading.name, "%s", company_rec.name);
    std::snprintf(heading.address, sizeof heading.address, "%s", company_rec.address);
    std::snprintf(heading.place, sizeof heading.place, "%s, %s %s", company_rec.city, company_rec.state,
                  company_rec.zip);
    return heading;
}

// The bill in memory, page by page: a page full of lines ends with the banner and the next
// page goes on with the next line, so a bill that fills its last page exactly gets a page
// of totals alone. Page numbers start at 1 for every bill. Each bill is a document of its
// own for a printer that keeps one file a bill.
void print_bill(const InvoiceLayout& layout, const CompanyHeading& heading) {
    int32_t bill = int32_t(field_whole_number(bill_header_rec.bill_number));
    printer_begin_document(PrinterDocument::invoice, bill, bill_header_rec.bill_date);
    int page = 1;
    int lines_on_page = 0;
    layout.page_top(heading, page);
    for_each_line(bill, [&] {
        layout.bill_line();
        if (++lines_on_page == layout.lines_per_page) {
            layout.full_page_end();
            layout.page_top(heading, ++page);
            lines_on_page = 0;
        }
        return report_aborted == 0;
    });
    layout.last_page_end(lines_on_page);
}

// A bill printed whole whose invoice may not have reached the printer yet: its key, its
// end in the job's bytes, and whether it is to be marked (a bill printed before is not
// written again).
struct PrintedBill {
    std::string key;
    long long end;
    bool to_mark;
};

struct Tally {
    int selected = 0;
    int printed = 0;  // whole invoices that reached the printer
    std::vector<PrintedBill> waiting;
    RunClaims bills;        // each bill claimed from its printing until it is marked
    int64_t marked_at = 0;  // when marks were last written, in clock_milliseconds
};

int write_marks(const std::vector<PrintedBill>& bills) {
    return write_all_or_nothing(ERR_UPDATE_BILL_HEADER, [&] {
        for (const PrintedBill& bill : bills) {
            if (!bill.to_mark) continue;
            if (find_key(SLOT_BILL_HEADER, bill.key.c_str()) != 0) return int(ERR_UPDATE_BILL_HEADER);
            get_bill_header();
            bill_header_rec.printed = 1;
            put_bill_header();
            if (update_record(SLOT_BILL_HEADER) != 0) return int(ERR_UPDATE_BILL_HEADER);
        }
        return 0;
    });
}

// The marks of bills that arrived together; when they cannot all be written at once, each
// bill is marked on its own, so that only the bills whose marks fail stay unprinted. The
// bills marked (or not to be marked), and whether a mark failed.
int marks_written(const std::vector<PrintedBill>& arrived, bool* failed) {
    *failed = false;
    if (write_marks(arrived) == 0) return int(arrived.size());
    int marked = 0;
    for (const PrintedBill& bill : arrived) {
        if (write_marks({bill}) == 0)
            ++marked;
        else
            *failed = true;
    }
    return marked;
}

// The bills whose whole invoice has reached the printer are marked printed together and
// counted; error 17 when marks cannot be written, and those bills stay unprinted and out
// of the count. The scan goes on from the bill it stood on.
void mark_delivered(Tally* tally) {
    tally->marked_at = clock_milliseconds();
    const long long delivered = printer_bytes_delivered();
    auto first_waiting = std::partition(tally->waiting.begin(), tally->waiting.end(),
                                        [&](const PrintedBill& bill) { return bill.end <= delivered; });
    std::vector<PrintedBill> arrived(tally->waiting.begin(), first_waiting);
    tally->waiting.erase(tally->waiting.begin(), first_waiting);
    if (arrived.empty()) return;
    const auto release_arrived = [&] {
        for (const PrintedBill& bill : arrived)
            tally->bills.release(SLOT_BILL_HEADER, int32_t(field_whole_number(bill.key.c_str())));
    };
    const bool writes = std::any_of(arrived.begin(), arrived.end(),
                                    [](const PrintedBill& bill) { return bill.to_mark; });
    if (!writes) {
        tally->printed += int(arrived.size());
        release_arrived();
        return;
    }
    const std::string scanned = bill_header_rec.bill_number;
    bool failed = false;
    tally->printed += marks_written(arrived, &failed);
    if (failed) show_error(ERR_UPDATE_BILL_HEADER);
    release_arrived();
    if (find_key(SLOT_BILL_HEADER, scanned.c_str()) == 0) get_bill_header();
}

// The chosen bill the scan stands on, claimed and read again as it is stored now; false
// when another program has it open, and the run passes it over.
bool claim_bill(Tally* tally) {
    if (!tally->bills.take(SLOT_BILL_HEADER, int32_t(field_whole_number(bill_header_rec.bill_number)))) return false;
    goto_record(SLOT_BILL_HEADER, current_record_number(SLOT_BILL_HEADER));
    get_bill_header();
    return true;
}

// Once the marks are due, what the printer holds is written and a file synced first, so
// that the bills whose bytes are in it count as delivered.
void mark_when_due(Tally* tally) {
    if (clock_milliseconds() - tally->marked_at < MARKS_EVERY_MS) return;
    printer_deliver();
    mark_delivered(tally);
}

// Every unprinted bill, or the bills of a range; false on Escape. Escape in the range
// dialog keeps the range it then holds: the next question can still cancel the run.
bool choose_bills(bool* unprinted_only) {
    put_text_at(4, 5, "Print All Unprinted Bills (Y/N)? ");
    int answer = ask_yes_no();
    if (answer == KEY_ESCAPE_CODE) return false;
    put_char(std::toupper(answer));
    *unprinted_only = answer == 'y';
    if (*unprinted_only) {
        range_from = FIRST_BILL_NUMBER;
        range_to = LAST_BILL_NUMBER;
    } else {
        select_number_range("BILLS");
    }
    return true;
}

// The operator's word that the forms are in the printer; false on Escape.
bool printer_made_ready() {
    put_text_at(6, 10, "** READY PRINTER -- PRESS ENTER WHEN READY **");
    beep();
    if (read_choice("\r") == KEY_ESCAPE_CODE) return false;
    clear_at(6, 1, 0);
    return true;
}

bool selected(bool unprinted_only) {
    long number = field_whole_number(bill_header_rec.bill_number);
    if (number < range_from || number > range_to) return false;
    return !unprinted_only || bill_header_rec.printed == 0;
}

// Prints the chosen bills in number order; false when the run was abandoned, which ends
// as the next chosen bill comes up. A bill printed whole waits for its invoice to reach
// the printer (a file: written and synced; a command: ended well; pdf: its file in place)
// before it is marked, with the others that reached it by then; a bill cut short by Escape
// stays unprinted.
bool print_chosen_bills(bool unprinted_only, Tally* tally) {
    const InvoiceLayout& layout = company_rec.forms_type == 0 ? PLAIN_PAPER : PRE_PRINTED_FORMS;
    const CompanyHeading heading = company_heading();
    printer_set_form_lines(layout.form_length);
    bool abandoned = false;
    tally->marked_at = clock_milliseconds();
    for_each_record(SLOT_BILL_HEADER, [&] {
        if (!selected(unprinted_only)) return true;
        if (!claim_bill(tally)) return true;
        if (!selected(unprinted_only)) {  // printed elsewhere since the scan read it
            tally->bills.release(SLOT_BILL_HEADER, int32_t(field_whole_number(bill_header_rec.bill_number)));
            return true;
        }
        ++tally->selected;
        put_fmt_at(7, 5, "PRINTING BILL: %-5s", bill_header_rec.bill_number);
        abandoned = report_aborted;
        if (abandoned) return false;
        print_bill(layout, heading);
        if (report_aborted) return true;
        tally->waiting.push_back({bill_header_rec.bill_number, printer_bytes_taken(), bill_header_rec.printed == 0});
        mark_when_due(tally);
        return true;
    });
    return !abandoned;
}

// The end of the job: complete it when the run came to its end without Escape, then mark
// what reached the printer, also when the job was abandoned or failed. False when the
// run was abandoned on the way.
bool end_of_job(bool scanned, Tally* tally) {
    const bool cut_short = report_aborted;  // Escape in the last bill: the run still ends as usual
    const bool ended = scanned && (cut_short || complete_print_job());
    printer_deliver();
    mark_delivered(tally);
    return ended;
}

}  // namespace

void invoice_printing() {
    ReportRun run;
    if (printer_status() != PRINTER_READY) {
        show_error(ERR_PRINTER_NOT_READY);
        return;
    }
    to_printer = 1;
    report_aborted = 0;
    run.open_windows("Print Bills", 34);
    printer_name_job("Print Bills", company_rec.name);
    DialogWindow selections(6, 18, 10, 70, "Report Selections / Information");
    run.take_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER);
    run.take_table(BILL_LINE_TABLE, SLOT_BILL_LINE);
    page_limit = INVOICE_PAGE_LIMIT;
    line_number = 1;
    put_fmt_at(2, 5, "PRINTING TO %s", company_rec.forms_type <= 0 ? "PLAIN PAPER" : "PRE-PRINTED FORMS");
    bool unprinted_only = true;
    if (!choose_bills(&unprinted_only) || !printer_made_ready()) return;
    Tally tally;
    if (!end_of_job(print_chosen_bills(unprinted_only, &tally), &tally)) return;
    if (tally.selected == 0) {
        show_error(ERR_NO_RECORDS);
        return;
    }
    put_fmt_at(10, 5, "** COMPLETED:  %5d BILLS PRINTED", tally.printed);
    const std::string passed = tally.bills.passed_over_text(64);
    if (!passed.empty()) put_text_at(11, 2, passed.c_str());
    read_key();
}
