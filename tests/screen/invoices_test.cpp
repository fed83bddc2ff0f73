#include "reports/invoices.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "billing_fixture.h"
#include "golden.h"
#include "pdf_files.h"
#include "platform/console.h"
#include "platform/fixed_clock.h"
#include "platform/printer.h"
#include "platform/printer_capture.h"
#include "platform/script_console.h"
#include "process_group.h"
#include "reports/report_output.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/keyboard.h"
#include "values/dates.h"

namespace {

// Where the bill goes: the customer's number text and the ship-to lines.
struct ShipTo {
    const char* customer;
    const char* name;
    const char* address;
    const char* city;
    const char* zip;
};
const ShipTo ACME = {"   1", "Acme Dental Group", "17 Commercial St", "Westbrook", "04092"};

// The golden cases of the plain-paper layout, one bill each, in bill number order.
const char* const PLAIN_GOLDENS[] = {
    "invoice_plain_no_lines",   // 101
    "invoice_plain_19_lines",   // 102
    "invoice_plain_20_lines",   // 103
    "invoice_plain_text_line",  // 104
};

std::string plain_goldens(size_t first, size_t last) {
    std::string all;
    for (size_t n = first; n <= last; ++n) all += golden_printer_bytes(PLAIN_GOLDENS[n]);
    return all;
}

std::string padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (size_t end; (end = text.find(separator, at)) != std::string::npos; at = end + separator.size())
        parts.push_back(text.substr(at, end - at));
    parts.push_back(text.substr(at));
    return parts;
}

// What a run showed: the screen, characters and attributes, at each key read, and the
// bells it sounded.
struct Screen {
    std::vector<std::string> text;   // rows 1 to 25, code page 437
    std::vector<std::string> attrs;  // one byte a cell
};
struct Watch {
    std::vector<Screen> reads;
    int bells = 0;
    int reads_past_keys = 0;  // key reads after the last key
    bool escape_taken = false;
};

// The console of these tests: it answers the key reads with its keys in turn and keeps
// the screen as it stood at each read. Once escape_when holds (the printer has taken so
// many bytes, the screen shows a text), a poll finds an Escape waiting, once: Escape typed
// in the middle of a bill.
class WatchedConsole : public ConsoleBackend {
public:
    WatchedConsole(const std::vector<int>& keys, std::function<bool()> escape_when, Watch* watch)
        : keys_(keys.begin(), keys.end()), escape_when_(std::move(escape_when)), watch_(watch) {}

    int text_mode() override { return 3; }
    void present(const unsigned char*) override {}
    int wait_key() override {
        if (escape_seen_) {
            escape_seen_ = false;
            watch_->escape_taken = true;
            return KEY_ESCAPE_CODE;
        }
        Screen screen;
        for (int row = 1; row <= CONSOLE_ROWS; ++row) {
            screen.text.push_back(screen_row(row));
            std::string attrs;
            for (int col = 1; col <= CONSOLE_COLS; ++col) attrs += char(cell_attr(row, col));
            screen.attrs.push_back(attrs);
        }
        watch_->reads.push_back(screen);
        if (keys_.empty()) {
            ++watch_->reads_past_keys;
            return KEY_NONE;
        }
        int key = keys_.front();
        keys_.pop_front();
        return key;
    }
    bool key_waiting() override {
        escape_seen_ = !watch_->escape_taken && escape_when_();
        return escape_seen_;
    }
    void discard_typeahead() override {}
    void bell() override { ++watch_->bells; }
    void finish() override {}
    void clear_output() override {}

private:
    std::deque<int> keys_;
    std::function<bool()> escape_when_;
    Watch* watch_;
    bool escape_seen_ = false;  // a poll found the Escape: the next read takes it
};

// Invoice printing over the book of the invoice cases (tests/golden/books/invoices.sql):
// the company with its address and invoice messages, and six unprinted bills of 0, 19,
// 20, 3, 15 and 16 lines.
class Invoices : public BillingTest {
protected:
    void SetUp() override {
        BillingTest::SetUp();
        printer_capture(&printed_);
        range_from = range_to = 0;
        sql(golden_book_sql("invoices"));
        ASSERT_TRUE(fetch(SLOT_COMPANY, COMPANY_CODE));  // the company as start-up loads it
    }
    void TearDown() override {
        printer_capture_off();
        BillingTest::TearDown();
    }

    static void add_invoice(long number, const ShipTo& to, const char* po, const char* date, double amount,
                            double tax) {
        insert(SLOT_BILL_HEADER, [&] {
            BillHeaderRec& bill = bill_header_rec;
            make_bill_key(bill.bill_number, sizeof bill.bill_number, number);
            std::strcpy(bill.customer_number, to.customer);
            std::strcpy(bill.ship_name, to.name);
            std::strcpy(bill.ship_address, to.address);
            std::strcpy(bill.ship_city, to.city);
            std::strcpy(bill.ship_state, "ME");
            std::strcpy(bill.ship_zip, to.zip);
            std::strcpy(bill.po_number, po);
            bill.tax_rate = 5.5;
            bill.bill_date = day_of(date);
            bill.bill_amount = bill.balance_due = amount;
            bill.tax_amount = tax;
        });
    }
    static void add_bill_line(long bill, int seq, double quantity, const char* unit, const char* description,
                              double price, double tax) {
        insert(SLOT_BILL_LINE, [&] {
            BillLineRec& line = bill_line_rec;
            make_sequence_key(line.line_key, sizeof line.line_key, bill, seq);
            if (quantity != 0) std::strcpy(line.service_code, "100");
            line.quantity = quantity;
            std::strcpy(line.unit, unit);
            std::strcpy(line.description, description);
            line.price = price;
            line.tax = tax;
            line.extension = quantity * price;
        });
    }
    // Lines "Consulting visit 01" and on: an hour at 10.00 without tax each.
    static void add_visits(long bill, int count) {
        for (int seq = 0; seq < count; ++seq) {
            char description[32];
            std::snprintf(description, sizeof description, "Consulting visit %02d", seq + 1);
            add_bill_line(bill, seq, 1, "HR", description, 10, 0);
        }
    }

    void set_printed(const std::string& bills, int printed) {
        sql("UPDATE TK_SCBHD SET printed = " + std::to_string(printed) + " WHERE CAST(bill_number AS INTEGER) IN (" +
            bills + ")");
    }
    // The numbers of the bills marked printed, comma-separated.
    std::string printed_bills() {
        std::string numbers;
        for (long number = 101; number <= 106; ++number) {
            if (!bill(number) || bill_header_rec.printed == 0) continue;
            if (!numbers.empty()) numbers += ",";
            numbers += std::to_string(number);
        }
        return numbers;
    }

    // Runs invoice printing to its end on the keys of a script, Escape waiting once the
    // printer has taken escape_at bytes. Every key must be used and none read after them,
    // every table and window closed and the printer job ended once.
    void run(const std::string& script, size_t escape_at = std::string::npos) {
        run_until(script, [this, escape_at] { return printed_.size() >= escape_at; });
    }
    // The same, Escape waiting once the condition holds.
    void run_until(const std::string& script, std::function<bool()> escape_when) {
        std::vector<ScriptKey> parsed;
        std::string error;
        ASSERT_TRUE(parse_key_script(script, &parsed, &error)) << error;
        std::vector<int> codes;
        for (const ScriptKey& key : parsed) codes.push_back(key.code);
        watch_ = Watch{};
        console_use(std::make_unique<WatchedConsole>(codes, std::move(escape_when), &watch_));
        fill_pattern();
        int job_ends = printer_capture_job_ends();
        EXPECT_EQ(ended_with(invoice_printing), -1);
        EXPECT_EQ(watch_.reads_past_keys, 0) << script;
        EXPECT_EQ(watch_.reads.size(), codes.size()) << script << ": keys left";
        for (int slot = 0; slot < TABLE_COUNT; ++slot) EXPECT_EQ(table_handles[slot], -1) << "slot " << slot;
        EXPECT_TRUE(screen_is_pattern()) << "windows left open";
        if (captured_) {
            EXPECT_EQ(printer_capture_job_ends(), job_ends + 1);
        }
    }
    // The keys of a run in range mode over these bills, up to the completion message.
    static std::string range_keys(long from, long to) {
        std::string keys = "n";
        keys += std::to_string(from);
        keys += "{Enter}";
        keys += std::to_string(to);
        keys += "{Enter}{Enter}";
        return keys;
    }

    // What the screen showed at a key read of the last run, counted from 0; the last read
    // when none is given. Rows and columns from 1.
    std::string shown(int row, int col, int length) { return shown_at(watch_.reads.size() - 1, row, col, length); }
    std::string shown_at(size_t read, int row, int col, int length) {
        if (read >= watch_.reads.size()) return "(no such read)";
        return watch_.reads[read].text[size_t(row - 1)].substr(size_t(col - 1), size_t(length));
    }
    int attr_shown_at(size_t read, int row, int col) {
        return static_cast<unsigned char>(watch_.reads.at(read).attrs[size_t(row - 1)][size_t(col - 1)]);
    }
    // The message of the error window.
    std::string error_shown_at(size_t read) { return shown_at(read, 22, 4, 70); }
    // The completion line of the selections window.
    std::string completion() { return shown(15, 14, 34); }

    std::string printed_;
    Watch watch_;
    bool captured_ = true;
};

// Every page holds 59 lines and ends in a form feed; the remittance portion starts on line
// 42 and carries the whole invoice amount on every page of its bill.
TEST_F(Invoices, EveryPlainPageIs59LinesAndAFormFeed) {
    set_printed("105, 106", 1);
    run("y{Enter}{Enter}");
    EXPECT_EQ(printed_, plain_goldens(0, 3));
    ASSERT_EQ(printed_.substr(printed_.size() - 2), "\f\r");
    std::vector<std::string> pages = split(printed_.substr(0, printed_.size() - 2), "\f\r");
    ASSERT_EQ(pages.size(), 6u);
    const char* const amounts[] = {"0.00", "190.00", "190.00", "200.00", "200.00", "314.35"};
    for (size_t page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        std::vector<std::string> lines = split(pages[page], "\n\r");
        ASSERT_EQ(lines.size(), 59u);
        EXPECT_EQ(lines[41], std::string(78, '-'));
        EXPECT_NE(lines[49].find("INVOICE AMOUNT: "), std::string::npos);
        EXPECT_EQ(lines[49].substr(lines[49].size() - std::strlen(amounts[page])), amounts[page]);
    }
}

// Every form holds 42 lines, without a form feed, so that the forms stay aligned.
TEST_F(Invoices, EveryPrePrintedFormIs42Lines) {
    for (int16_t forms_type : {1, 2}) {
        SCOPED_TRACE(forms_type);
        company_rec.forms_type = forms_type;
        printed_.clear();
        set_printed("101, 102, 103, 104, 105, 106", 0);
        run("y{Enter}{Enter}");
        EXPECT_EQ(printed_.find('\f'), std::string::npos);
        std::vector<std::string> lines = split(printed_, "\n\r");
        const int forms = 1 + 2 + 2 + 1 + 2 + 2;
        ASSERT_EQ(lines.size(), size_t(42 * forms + 1));
        EXPECT_EQ(lines.back(), "");
        for (int form = 0; form < forms; ++form)
            EXPECT_NE(lines[size_t(42 * form + 2)].find("INVOICE#:"), std::string::npos) << "form " << form + 1;
    }
}

// The page numbers start at 1 for every bill, however many pages the bill before had.
TEST_F(Invoices, AnUnprintedRunPrintsEveryUnprintedBillAndMarksItPrinted) {
    set_printed("105, 106", 1);
    run("y{Enter}{Enter}");
    EXPECT_EQ(printed_, plain_goldens(0, 3));
    EXPECT_EQ(printed_bills(), "101,102,103,104,105,106");
    EXPECT_EQ(completion(), "** COMPLETED:      4 BILLS PRINTED");
}

TEST_F(Invoices, UnprintedModeSkipsPrintedBillsAndGivesError38WhenNoneIsLeft) {
    set_printed("101, 103, 105, 106", 1);
    run("y{Enter}{Enter}");
    EXPECT_EQ(printed_, golden_printer_bytes(PLAIN_GOLDENS[1]) + golden_printer_bytes(PLAIN_GOLDENS[3]));
    EXPECT_EQ(completion(), "** COMPLETED:      2 BILLS PRINTED");

    printed_.clear();
    const std::string before = books();
    run("y{Enter}{Enter}");
    EXPECT_EQ(error_shown_at(2), padded(" NO RECORDS FITTING REPORT CRITERIA", 70));
    EXPECT_EQ(completion(), std::string(34, ' '));
    EXPECT_EQ(printed_, "");
    EXPECT_EQ(books(), before);
}

TEST_F(Invoices, RangeModeReprintsPrintedBillsWithoutWritingThem) {
    set_printed("101, 102, 103, 104, 105, 106", 1);
    const std::string before = books();
    run(range_keys(101, 103) + "{Enter}");
    EXPECT_EQ(printed_, plain_goldens(0, 2));
    EXPECT_EQ(books(), before);
    EXPECT_EQ(completion(), "** COMPLETED:      3 BILLS PRINTED");
    EXPECT_EQ(range_from, 101);
    EXPECT_EQ(range_to, 103);

    // Unprinted bills of the range are marked; the range is offered again next time.
    set_printed("102, 103", 0);
    printed_.clear();
    run("n{Enter}{Enter}{Enter}{Enter}");
    EXPECT_EQ(printed_, plain_goldens(0, 2));
    EXPECT_EQ(printed_bills(), "101,102,103,104,105,106");
}

TEST_F(Invoices, ARangeWithoutBillsGivesError38) {
    run(range_keys(200, 300) + "{Enter}");
    EXPECT_EQ(error_shown_at(watch_.reads.size() - 1), padded(" NO RECORDS FITTING REPORT CRITERIA", 70));
    EXPECT_EQ(printed_, "");
    EXPECT_EQ(printed_bills(), "");
}

// The selections window's interior starts at row 6, column 10.
TEST_F(Invoices, TheScreensOfARun) {
    const struct {
        int16_t forms_type;
        const char* printing_to;
    } cases[] = {
        {0, "PRINTING TO PLAIN PAPER"}, {1, "PRINTING TO PRE-PRINTED FORMS"}, {2, "PRINTING TO PRE-PRINTED FORMS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printing_to);
        company_rec.forms_type = c.forms_type;
        set_printed("101, 102, 103, 104, 105, 106", 1);
        set_printed("104", 0);
        run("y{Enter}{Enter}");
        EXPECT_EQ(watch_.bells, 1);
        EXPECT_EQ(shown_at(0, 3, 34, 11), "Print Bills");
        EXPECT_EQ(attr_shown_at(0, 3, 34), 0x0E);  // C_HLTTXT on C_REPORT
        EXPECT_EQ(attr_shown_at(0, 4, 1), 0x0F);   // the body window: C_EDITTXT on C_REPORT
        EXPECT_EQ(shown_at(0, 5, 11, 31), "Report Selections / Information");
        EXPECT_EQ(attr_shown_at(0, 7, 14), 0x1F);  // C_EDITTXT on C_SELECT
        EXPECT_EQ(shown_at(0, 7, 14, 30), padded(c.printing_to, 30));
        EXPECT_EQ(shown_at(0, 9, 14, 34), "Print All Unprinted Bills (Y/N)?  ");
        EXPECT_EQ(shown_at(1, 9, 14, 34), "Print All Unprinted Bills (Y/N)? Y");
        EXPECT_EQ(shown_at(1, 11, 19, 45), "** READY PRINTER -- PRESS ENTER WHEN READY **");
        EXPECT_EQ(shown_at(2, 11, 10, 61), std::string(61, ' '));
        EXPECT_EQ(shown_at(2, 12, 14, 20), "PRINTING BILL:   104");
        EXPECT_EQ(completion(), "** COMPLETED:      1 BILLS PRINTED");
    }
    run("n{Esc}{Esc}");
    EXPECT_EQ(shown_at(1, 9, 14, 34), "Print All Unprinted Bills (Y/N)? N");
    EXPECT_EQ(shown_at(1, 16, 26, 15), "Range Selection");
    EXPECT_EQ(shown_at(1, 17, 34, 31), "Select A Number Range for BILLS");
    EXPECT_EQ(shown_at(2, 11, 19, 45), "** READY PRINTER -- PRESS ENTER WHEN READY **");
}

// Other keys are ignored at the question and at the ready prompt; Escape at either, or at
// both numbers of the range, prints nothing and marks nothing.
TEST_F(Invoices, EscapeBeforePrintingLeavesEverythingAsItWas) {
    const std::string before = books();
    for (const char* keys :
         {"{Esc}", "x{F1}7{Esc}", "y{Esc}", "yq{Down}{Esc}", "n{Esc}{Esc}", "n102{Enter}{Esc}{Esc}"}) {
        SCOPED_TRACE(keys);
        run(keys);
        EXPECT_EQ(printed_, "");
        EXPECT_EQ(books(), before);
    }
    EXPECT_EQ(range_from, 102);  // kept from the range dialog left with Escape
}

// The range as the dialog held it when Escape was pressed there: the new starting number
// and the ending number from before.
TEST_F(Invoices, EscapeInTheRangeDialogKeepsTheRangeForTheRun) {
    range_from = 104;
    range_to = 104;
    run("n102{Enter}{Esc}{Enter}{Enter}");
    EXPECT_EQ(printed_, plain_goldens(1, 3));
    EXPECT_EQ(printed_bills(), "102,103,104");
}

TEST_F(Invoices, APrinterThatIsNotReadyGivesError40AndNothingElse) {
    const std::string before = books();
    for (int status : {0x00, PRINTER_SELECTED, PRINTER_NOT_BUSY, PRINTER_READY | PRINTER_OUT_OF_PAPER,
                       PRINTER_READY | PRINTER_IO_ERROR, PRINTER_READY | PRINTER_TIME_OUT}) {
        SCOPED_TRACE(status);
        printer_set_test_status(status);
        run("{Enter}");
        EXPECT_EQ(error_shown_at(0), padded(" PRINTER OFFLINE / BUSY / OUT OF PAPER", 70));
        EXPECT_NE(shown_at(0, 3, 34, 11), "Print Bills");  // no window behind the error
        EXPECT_EQ(printed_, "");
        EXPECT_EQ(books(), before);
    }
}

// The bytes printed when Escape is typed once the printer has taken escape_at of them: the
// rest of the line being printed goes out, its line end and carriage return with it.
size_t through_line_of(const std::string& printed, size_t escape_at) {
    if (escape_at == 0) return 0;
    size_t line_end = printed.find('\n', escape_at - 1);
    return line_end == std::string::npos ? printed.size() : line_end + 2;
}

// Escape in the middle of the second bill: the first bill is marked, the second one, cut
// short after the line being printed, is not; the run ends as the third comes up, without
// the completion message. An Escape before the first byte marks nothing.
TEST_F(Invoices, EscapeWhileABillPrintsLeavesItUnprintedAndEndsTheRunAtTheNextBill) {
    const std::string all = plain_goldens(0, 3);
    const size_t first_bill = golden_printer_bytes(PLAIN_GOLDENS[0]).size();
    const struct {
        size_t escape_at;
        const char* marked;
    } cases[] = {
        {all.find("Consulting visit 10", first_bill), "101"},
        {0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escape_at);
        set_printed("101, 102, 103, 104", 0);
        printed_.clear();
        run("y{Enter}", c.escape_at);
        EXPECT_TRUE(watch_.escape_taken);
        EXPECT_EQ(report_aborted, 1);
        EXPECT_EQ(printed_, all.substr(0, through_line_of(all, c.escape_at)));
        EXPECT_EQ(printed_bills(), c.marked);
    }
}

// When the bill cut short is the last one chosen, the run comes to its end, and the count
// leaves that bill out.
TEST_F(Invoices, EscapeWhileTheLastBillPrintsCountsOnlyTheBillsPrintedWhole) {
    const std::string both = plain_goldens(0, 1);
    const size_t escape_at = both.rfind("Please Remit");
    run(range_keys(101, 102) + "x", escape_at);
    EXPECT_EQ(printed_, both.substr(0, through_line_of(both, escape_at)));
    EXPECT_EQ(printed_bills(), "101");
    EXPECT_EQ(completion(), "** COMPLETED:      1 BILLS PRINTED");
}

// A printer that refuses bytes for a while and then takes them all: every byte reached it.
TEST_F(Invoices, ABillRetriedAfterATimeOutIsPrintedWholeAndMarked) {
    printer_refuse_after(1500, PRINTER_TIME_OUT, 3);
    run(range_keys(102, 102) + "{Enter}");
    EXPECT_EQ(printed_, golden_printer_bytes(PLAIN_GOLDENS[1]));
    EXPECT_EQ(printer_capture_delay_total_ms(), 3 * 3000);
    EXPECT_EQ(watch_.bells, 1 + 3 * 3);
    EXPECT_EQ(printed_bills(), "102");
}

// The header of bill 102 refuses to be written, as when another program holds it: error
// 17, the bill stays unprinted and out of the count, and the run goes on. Each bill takes
// longer than the time between marks here, so each is marked as soon as it is printed.
TEST_F(Invoices, AFailedMarkGivesError17AndLeavesTheBillOutOfTheCount) {
    set_printed("105, 106", 1);
    sql("CREATE TRIGGER refuse_102 BEFORE UPDATE ON TK_SCBHD WHEN old.bill_number = '  102' "
        "BEGIN SELECT RAISE(ABORT, 'held elsewhere'); END");
    clock_step_milliseconds(300);
    run("y{Enter}{Enter}{Enter}");
    EXPECT_EQ(error_shown_at(2), padded(" ERROR Updating BILL HEADER Record", 70));
    EXPECT_EQ(shown_at(2, 12, 14, 20), "PRINTING BILL:   102");
    EXPECT_EQ(printed_, plain_goldens(0, 3));
    EXPECT_EQ(printed_bills(), "101,103,104,105,106");
    EXPECT_EQ(completion(), "** COMPLETED:      3 BILLS PRINTED");
}

// A quick run writes its marks together after the last bill; when one of them is refused,
// the others are still written and only that bill stays unprinted.
TEST_F(Invoices, TheMarksOfAQuickRunAreWrittenTogetherAndARefusedOneFailsAlone) {
    set_printed("105, 106", 1);
    sql("CREATE TRIGGER refuse_102 BEFORE UPDATE ON TK_SCBHD WHEN old.bill_number = '  102' "
        "BEGIN SELECT RAISE(ABORT, 'held elsewhere'); END");
    run("y{Enter}{Enter}{Enter}");
    EXPECT_EQ(error_shown_at(2), padded(" ERROR Updating BILL HEADER Record", 70));
    EXPECT_EQ(shown_at(2, 12, 14, 20), "PRINTING BILL:   104");
    EXPECT_EQ(printed_, plain_goldens(0, 3));
    EXPECT_EQ(printed_bills(), "101,103,104,105,106");
    EXPECT_EQ(completion(), "** COMPLETED:      3 BILLS PRINTED");
}

// The report output never breaks a page of its own, however many forms a run prints.
TEST_F(Invoices, ALongRunOfFormsGetsNoFormFeed) {
    company_rec.forms_type = 1;
    set_printed("101, 102, 103, 104, 105, 106", 1);
    begin_transaction();
    for (long number = 200; number < 300; ++number) {
        add_invoice(number, ACME, "PO", "01/05/93", 10, 0);
        add_visits(number, 1);
    }
    commit_transaction();
    run("y{Enter}{Enter}");
    EXPECT_EQ(printed_.find('\f'), std::string::npos);
    EXPECT_EQ(std::count(printed_.begin(), printed_.end(), '\n'), 42 * 100);
    EXPECT_EQ(completion(), "** COMPLETED:    100 BILLS PRINTED");
}

// --- Printing to a real destination in the data directory

namespace fs = std::filesystem;

std::string file_contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class InvoicesToPrinter : public Invoices {
protected:
    void SetUp() override {
        Invoices::SetUp();
        printer_capture_off();
        captured_ = false;
        set_printed("105, 106", 1);
    }
    void TearDown() override {
        printer_end_job();
        unsetenv("TALLYON_PRINTER");
        Invoices::TearDown();
    }
    static void print_to(const std::string& destination) { setenv("TALLYON_PRINTER", destination.c_str(), 1); }

    // The notices of the printer in the selections window, at the last key read.
    std::string notice() { return shown(13, 14, 57); }
    std::string notice_detail() { return shown(14, 14, 57); }
};

// A command that fails is named, Escape leaves, no bill is marked and the run says
// nothing of completion. The command's own output is the proof that it had the bills.
TEST_F(InvoicesToPrinter, ACommandThatFailsIsNamedAndMarksNothing) {
    const struct {
        const char* command;
        const char* failure;
    } cases[] = {
        {"|cat > received.txt; false", "PRINTER COMMAND ENDED WITH STATUS 1"},
        {"|cat > received.txt; /nonexistent/lp -d office", "PRINTER COMMAND ENDED WITH STATUS 127: NOT FOUND"},
        {"|cat > received.txt; kill -9 $$", "PRINTER COMMAND KILLED BY SIGNAL 9: Killed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        print_to(c.command);
        run("y{Enter}x{Enter}{Esc}");
        EXPECT_EQ(notice(), padded("** PRINTING FAILED -- PRESS ESC TO LEAVE **", 57));
        EXPECT_EQ(notice_detail(), padded(c.failure, 57));
        EXPECT_EQ(shown(12, 14, 20), "PRINTING BILL:   104");
        EXPECT_EQ(watch_.bells, 2);
        EXPECT_EQ(completion(), std::string(34, ' '));
        EXPECT_EQ(file_contents(dir_ / "received.txt"), plain_goldens(0, 3));
        EXPECT_EQ(printed_bills(), "105,106");
    }
}

// A command that succeeds: the bills of the run are marked together once it has ended,
// and the completion message counts them.
TEST_F(InvoicesToPrinter, ACommandsBillsAreMarkedOnceItHasEndedWell) {
    print_to("|cat > job.part && mv job.part received.txt");
    run("y{Enter}{Enter}");
    EXPECT_EQ(file_contents(dir_ / "received.txt"), plain_goldens(0, 3));
    EXPECT_EQ(printed_bills(), "101,102,103,104,105,106");
    EXPECT_EQ(completion(), "** COMPLETED:      4 BILLS PRINTED");
}

// After the last byte the run waits for the command, saying so; Escape abandons the wait,
// ends the command and marks nothing.
TEST_F(InvoicesToPrinter, TheRunWaitsForTheCommandAndEscapeAbandonsIt) {
    print_to("|echo $$ > group.txt; cat > received.txt; touch read.txt; sleep 1000");
    run_until("y{Enter}",
              [this] { return text_at(13, 14, 23) == "WAITING FOR THE PRINTER" && fs::exists(dir_ / "read.txt"); });
    EXPECT_TRUE(watch_.escape_taken);
    EXPECT_EQ(file_contents(dir_ / "received.txt"), plain_goldens(0, 3));
    const pid_t group = process_number_in(dir_ / "group.txt");
    ASSERT_GT(group, 0);
    EXPECT_EQ(processes_left_in_group(group), std::vector<pid_t>{});
    EXPECT_EQ(printed_bills(), "105,106");
}

// A file's bills are marked as each reaches the file; the file then holds them whole.
TEST_F(InvoicesToPrinter, AFilesBillsAreMarkedOnceWritten) {
    print_to((dir_ / "out.txt").string());
    run("y{Enter}{Enter}");
    EXPECT_EQ(file_contents(dir_ / "out.txt"), plain_goldens(0, 3));
    EXPECT_EQ(printed_bills(), "101,102,103,104,105,106");
    EXPECT_EQ(completion(), "** COMPLETED:      4 BILLS PRINTED");
}

// A printer file that is a link owned by another user is refused as a printer that is not
// ready; a link of root's to a device prints.
TEST_F(InvoicesToPrinter, ALinkOwnedByAnotherUserIsRefusedWithError40) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    fs::create_directories(dir_ / "theirs");
    fs::create_symlink(dir_ / "theirs" / "collected.txt", dir_ / "PRINTER.TXT");
    ASSERT_EQ(lchown((dir_ / "PRINTER.TXT").c_str(), 65534, gid_t(-1)), 0);
    unsetenv("TALLYON_PRINTER");
    run("{Enter}");
    EXPECT_EQ(error_shown_at(0), padded(" PRINTER OFFLINE / BUSY / OUT OF PAPER", 70));
    EXPECT_FALSE(fs::exists(dir_ / "theirs" / "collected.txt"));
    EXPECT_EQ(printed_bills(), "105,106");

    fs::create_symlink("/dev/null", dir_ / "printer.dev");
    ASSERT_EQ(lchown((dir_ / "printer.dev").c_str(), 0, gid_t(-1)), 0);
    print_to((dir_ / "printer.dev").string());
    run("y{Enter}{Enter}");
    EXPECT_EQ(completion(), "** COMPLETED:      4 BILLS PRINTED");
    EXPECT_EQ(printed_bills(), "101,102,103,104,105,106");
}

// --- Printing to PDF files

class InvoicesToPdf : public InvoicesToPrinter {
protected:
    void SetUp() override {
        InvoicesToPrinter::SetUp();
        print_to("pdf:" + folder().string());
    }
    fs::path folder() const { return dir_ / "invoices"; }

    // The file holds the bill's golden printer text, page for page: a page a form feed on
    // plain paper, a page a form of 42 lines on pre-printed forms.
    void expect_invoice(const std::string& file, const std::string& golden, int form_lines) {
        SCOPED_TRACE(file);
        const PageTexts expected = printed_page_texts(golden_printer_bytes(golden), form_lines);
        const std::string bytes = golden_printer_bytes(golden);
        const size_t pages = form_lines ? size_t(std::count(bytes.begin(), bytes.end(), '\n')) / size_t(form_lines)
                                        : size_t(std::count(bytes.begin(), bytes.end(), '\f'));
        EXPECT_EQ(expected.size(), pages) << golden;
        EXPECT_EQ(pdf_page_count(folder() / file), int(pages));
        EXPECT_EQ(pdf_page_texts(folder() / file), expected);
    }
};

// Every bill of a run is a file of its own, named by its number, and each is marked once
// its file is in place; the folder is made 0700 and holds nothing else.
TEST_F(InvoicesToPdf, EachBillOnPlainPaperIsAFileOfItsOwn) {
    run("y{Enter}{Enter}");
    EXPECT_EQ(names_in(folder()), (std::vector<std::string>{"invoice-00101.pdf", "invoice-00102.pdf",
                                                            "invoice-00103.pdf", "invoice-00104.pdf"}));
    for (long number = 101; number <= 104; ++number)
        expect_invoice("invoice-00" + std::to_string(number) + ".pdf", PLAIN_GOLDENS[number - 101], 0);
    EXPECT_EQ(printed_bills(), "101,102,103,104,105,106");
    EXPECT_EQ(completion(), "** COMPLETED:      4 BILLS PRINTED");
    struct stat info {};
    ASSERT_EQ(stat(folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(stat((folder() / "invoice-00104.pdf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const std::string info_text = pdf_info(folder() / "invoice-00104.pdf");
    EXPECT_NE(info_text.find("Title:           Invoice 104 of 1993-01-04\n"), std::string::npos) << info_text;
    EXPECT_NE(info_text.find("Author:          Harbor Light Services\n"), std::string::npos) << info_text;
    const std::string fonts = pdf_fonts(folder() / "invoice-00104.pdf");
    EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("Type 3"), std::string::npos) << fonts;
    const fs::path png = keep_first_page_as_png(folder() / "invoice-00104.pdf", "invoice-00104-page-1");
    ASSERT_FALSE(png.empty()) << "pdftoppm rendered no page";
    std::printf("A page of invoice 104 to look at: %s\n", png.c_str());
}

TEST_F(InvoicesToPdf, EachPrePrintedFormIsAPage) {
    const struct {
        int16_t forms_type;
        long bill;
        const char* golden;
    } cases[] = {
        {1, 104, "invoice_preprinted_type1"},
        {2, 104, "invoice_preprinted_type2"},
        {1, 105, "invoice_preprinted_15_lines"},
        {1, 106, "invoice_preprinted_16_lines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        company_rec.forms_type = c.forms_type;
        fs::remove_all(folder());
        run(range_keys(c.bill, c.bill) + "{Enter}");
        const std::string file = "invoice-00" + std::to_string(c.bill) + ".pdf";
        EXPECT_EQ(names_in(folder()), std::vector<std::string>{file});
        expect_invoice(file, c.golden, 42);
    }
}

// A bill printed again gets a file of its own beside the first, which stays as it was.
TEST_F(InvoicesToPdf, ABillPrintedAgainGetsTheNextName) {
    run(range_keys(104, 104) + "{Enter}");
    const std::string first = file_contents(folder() / "invoice-00104.pdf");
    run(range_keys(104, 104) + "{Enter}");
    EXPECT_EQ(names_in(folder()), (std::vector<std::string>{"invoice-00104-2.pdf", "invoice-00104.pdf"}));
    EXPECT_EQ(file_contents(folder() / "invoice-00104.pdf"), first);
    expect_invoice("invoice-00104-2.pdf", PLAIN_GOLDENS[3], 0);
}

// Escape in the middle of the second bill: the first is a file and marked, the second,
// cut short, leaves no file and no mark.
TEST_F(InvoicesToPdf, ABillCutShortLeavesNoFile) {
    run_until("y{Enter}", [] { return printer_bytes_taken() > 3000; });
    EXPECT_TRUE(watch_.escape_taken);
    EXPECT_EQ(names_in(folder()), std::vector<std::string>{"invoice-00101.pdf"});
    EXPECT_EQ(printed_bills(), "101,105,106");
}

// A folder that cannot be written during the run: the failure is named with the file it
// concerns, no file is left and no bill is marked.
TEST_F(InvoicesToPdf, AFileThatCannotBeWrittenIsNamedAndLeavesNoFileAndNoMark) {
    bool moved = false;
    run_until("y{Enter}{Esc}", [&] {
        if (!moved && fs::exists(folder())) {
            fs::rename(folder(), dir_ / "moved");
            std::ofstream(folder()) << "";
            moved = true;
        }
        return false;
    });
    EXPECT_EQ(notice(), padded("** PRINTING FAILED -- PRESS ESC TO LEAVE **", 57));
    EXPECT_EQ(notice_detail(), padded("invoice-00101.pdf NOT WRITTEN: Not a directory", 57));
    EXPECT_EQ(shown(12, 14, 20), "PRINTING BILL:   102");
    EXPECT_EQ(completion(), std::string(34, ' '));
    EXPECT_EQ(names_in(dir_ / "moved"), std::vector<std::string>{});
    EXPECT_EQ(printed_bills(), "105,106");
}

}  // namespace
