// Printers that misbehave, on a real terminal: a command or FIFO that stops reading, a FIFO
// whose reader goes away, a command that reads slowly. The book is the demo book with every
// bill unprinted, so that a run of invoices is far longer than a pipe holds.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data_dir.h"
#include "fifo_reader.h"
#include "printed_invoices.h"
#include "process_group.h"
#include "stored_books.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

const char* const SELECTIONS_TITLE = "Report Selections / Information";
const char* const FAILED = "** PRINTING FAILED -- PRESS ESC TO LEAVE **";

struct DemoBook {
    DemoBook() { data.sql("UPDATE TK_SCBHD SET printed = 0"); }
    DataDir data{"Harbor Light Services", "--demo"};
};

TmuxSession* start_printing_to(const DataDir& data, const std::string& destination) {
    TmuxOptions options = program_in(data);
    options.env.push_back({"TALLYON_PRINTER", destination});
    return new TmuxSession(options);
}

// From the main menu to the bills on their way to the printer.
void print_unprinted_bills(TmuxSession& tm) {
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("p");
    ASSERT_TRUE(tm.wait_for("Print All Unprinted Bills (Y/N)?"));
    tm.send_text("y");
    ASSERT_TRUE(tm.wait_for("** READY PRINTER -- PRESS ENTER WHEN READY **"));
    tm.send_keys({"Enter"});
}

void leave_program(TmuxSession& tm) {
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
}

// The bill numbers marked printed.
std::vector<long> marked(const DataDir& data) {
    std::vector<long> numbers;
    for (const auto& [number, bill] : read_stored_books(data.database()).bills)
        if (bill.printed) numbers.push_back(number);
    return numbers;
}

// A printer that takes nothing more brings the time-out warning; Escape brings the menu
// back at once, a command is ended with every stage of its pipeline, and only bills whose
// whole invoice went out are marked.
TEST(PrinterEndToEnd, APrinterThatStopsReadingIsLeftWithEscape) {
    for (bool command : {true, false}) {
        SCOPED_TRACE(command ? "a command" : "a FIFO");
        DemoBook book;
        const fs::path fifo = book.data.path() / "printer.fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        FifoReader reader(fifo);  // never read while the program prints
        const fs::path group_file = book.data.path() / "group.txt";
        std::unique_ptr<TmuxSession> tm(start_printing_to(
            book.data, command ? "|echo $$ > '" + group_file.string() + "'; sleep 1000 | sleep 1000" : fifo.string()));
        print_unprinted_bills(*tm);
        ASSERT_TRUE(tm->wait_for(".... Printer Time-Out ....  Check Your Printer  ...."));
        tm->send_keys({"Escape"});
        ASSERT_TRUE(tm->wait_gone(SELECTIONS_TITLE));
        ASSERT_TRUE(tm->wait_for("BILLING MAIN MENU"));
        if (command) {
            const pid_t group = process_number_in(group_file);
            ASSERT_GT(group, 0);
            EXPECT_EQ(processes_left_in_group(group), std::vector<pid_t>{});
            EXPECT_EQ(marked(book.data), std::vector<long>{});
        } else {
            const std::vector<PrintedPage> pages = whole_pages(reader.read_now());
            const StoredBooks books = read_stored_books(book.data.database());
            for (const auto& [number, bill] : books.bills)
                EXPECT_TRUE(!bill.printed || holds_whole_invoice(pages, number, bill.amount)) << "bill " << number;
        }
        leave_program(*tm);
    }
}

// A reader that goes away, before the first byte or after part of the run: the job is
// named as failed, Escape leaves, and the program lives on to end as usual.
TEST(PrinterEndToEnd, AFifoWhoseReaderGoesAwayIsNamedAndTheProgramLivesOn) {
    for (size_t read_first : {size_t(0), size_t(20000)}) {
        SCOPED_TRACE(read_first);
        DemoBook book;
        const fs::path fifo = book.data.path() / "printer.fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        FifoReader reader(fifo);
        std::unique_ptr<TmuxSession> tm(start_printing_to(book.data, fifo.string()));
        ASSERT_TRUE(reach_main_menu(*tm));
        tm->send_text("p");
        ASSERT_TRUE(tm->wait_for("Print All Unprinted Bills (Y/N)?"));
        tm->send_text("y");
        ASSERT_TRUE(tm->wait_for("** READY PRINTER -- PRESS ENTER WHEN READY **"));
        EXPECT_EQ(reader.read_now(), "");  // held open since the printer was asked for, not closed
        if (read_first == 0) reader.close_now();
        tm->send_keys({"Enter"});
        if (read_first > 0) {
            std::string got;
            ASSERT_TRUE(tm->wait_until(
                [&](const std::vector<std::string>&) {
                    got += reader.read_up_to(read_first - got.size());
                    return got.size() >= read_first;
                },
                "the reader's first bytes"));
            reader.close_now();
        }
        ASSERT_TRUE(tm->wait_for(FAILED));
        EXPECT_NE(tm->screen().find("PRINTER OUTPUT FAILED: Broken pipe"), std::string::npos) << tm->screen();
        tm->send_keys({"Escape"});
        ASSERT_TRUE(tm->wait_gone(SELECTIONS_TITLE));
        leave_program(*tm);
    }
}

// The first number shown after "PRINTING BILL:", 0 when there is none.
long bill_shown(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        size_t at = line.find("PRINTING BILL:");
        if (at != std::string::npos) return std::atol(line.c_str() + at + 14);
    }
    return 0;
}

// While a slow command prints, the screen follows the run: the bill being printed is
// shown, and a later one after it, long before the run is done.
TEST(PrinterEndToEnd, TheBillBeingPrintedIsShownWhileASlowCommandPrints) {
    DemoBook book;
    const fs::path group_file = book.data.path() / "group.txt";
    std::unique_ptr<TmuxSession> tm(start_printing_to(
        book.data, "|echo $$ > '" + group_file.string() + "'; while IFS= read -r line; do sleep 0.002; done"));
    print_unprinted_bills(*tm);
    long first = 0;
    ASSERT_TRUE(tm->wait_until([&](const std::vector<std::string>& lines) { return (first = bill_shown(lines)) > 0; },
                               "a bill shown"));
    ASSERT_TRUE(tm->wait_until([&](const std::vector<std::string>& lines) { return bill_shown(lines) > first; },
                               "a later bill shown"));
    EXPECT_EQ(tm->screen().find("** COMPLETED:"), std::string::npos);
    EXPECT_EQ(tm->screen().find("READY PRINTER"), std::string::npos);
    tm->send_keys({"Escape"});
    ASSERT_TRUE(tm->wait_gone(SELECTIONS_TITLE));
    EXPECT_EQ(processes_left_in_group(process_number_in(group_file)), std::vector<pid_t>{});
    EXPECT_EQ(marked(book.data), std::vector<long>{});
    leave_program(*tm);
}

}  // namespace
