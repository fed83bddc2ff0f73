/*
 * Runs the program in a tmux terminal, prints lists from its reports menu and checks what reaches
 * the printer destination. Each test fills a data directory of its own with the "lists" golden
 * book, starts a session on it and goes to the reports menu by keys. TALLYON_PRINTER selects a
 * path or, after a bar, a shell command; without it the output is expected in PRINTER.TXT. Keys
 * follow a wait for the screen that takes them, and the files are read only after a run has
 * returned to the menu or the program has exited.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data_dir.h"
#include "golden.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

const char* const REPORTS_MENU_FRAME = "\u2500REPORTS MENU";  // the menu's frame, not the main menu's item

// A file that does not exist reads as an empty string, so a missing output shows up as a failed
// comparison.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds to the environment that program_in prepared instead of replacing it.
TmuxOptions program_printing_to(const DataDir& data, const std::string& destination) {
    TmuxOptions options = program_in(data);
    options.env.push_back({"TALLYON_PRINTER", destination});
    return options;
}

void open_reports_menu(TmuxSession& tm) {
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("o");
    ASSERT_TRUE(tm.wait_for(REPORTS_MENU_FRAME));
}

// Chooses a list on the reports menu and the printer; returns once the run is back at
// the menu, by which time its print job has ended.
void print_list(TmuxSession& tm, const std::string& item, const std::string& selections = "") {
    // The first character of selections answers the sort question and the rest the long format
    // question: "1n" sends "1", then "n". A list that asks neither question leaves it empty.
    tm.send_text(item);
    ASSERT_TRUE(tm.wait_for("Send Output to:"));
    tm.send_text("p");
    if (!selections.empty()) {
        ASSERT_TRUE(tm.wait_for("SORT CUSTOMERS BY:"));
        tm.send_text(selections.substr(0, 1));
        ASSERT_TRUE(tm.wait_for("DO YOU WANT THE LONG FORMAT (Y/N)?"));
        tm.send_text(selections.substr(1));
    }
    // All three conditions are tested on one screen, so a menu frame that shows together with the
    // dialog or the selections window does not count as being back.
    ASSERT_TRUE(tm.wait_until(
        [](const std::vector<std::string>& lines) {
            std::string screen;
            for (const std::string& line : lines) screen += line + "\n";
            return screen.find(REPORTS_MENU_FRAME) != std::string::npos &&
                   screen.find("Send Output to:") == std::string::npos &&
                   screen.find("Report Selections") == std::string::npos;
        },
        "the reports menu after the run"));
}

void leave_program(TmuxSession& tm) {
    // The frame must be gone before "x" is sent, so that the key reaches the main menu and not the
    // reports menu.
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone(REPORTS_MENU_FRAME));
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
}

TEST(ListsEndToEnd, AListPrintedThroughTheMenusIsAppendedToPrinterTxt) {
    DataDir data;
    data.sql(golden_book_sql("lists"));
    { std::ofstream(data.path() / "PRINTER.TXT", std::ios::binary) << "earlier output\f"; }
    // The temporary stream above is closed at the end of its statement, so the earlier output is
    // in the file before the program starts.
    TmuxSession tm(program_in(data));
    open_reports_menu(tm);
    print_list(tm, "s");
    leave_program(tm);
    EXPECT_EQ(contents(data.path() / "PRINTER.TXT"), "earlier output\f" + golden_printer_bytes("services_list"));
}

TEST(ListsEndToEnd, APrintCommandTakesOneJobPerRun) {
    DataDir data;
    data.sql(golden_book_sql("lists"));
    {
        std::ofstream(data.path() / "save_job.sh")
            << "cat > job.part && cat job.part >> received.txt && rm job.part && echo job >> jobs.txt\n";
    }
    // The script gathers its input in job.part until end of input, then appends it to received.txt
    // and adds one line to jobs.txt. The lines therefore count finished runs of the command, not
    // writes to it.
    TmuxSession tm(program_printing_to(data, "|sh save_job.sh"));
    open_reports_menu(tm);
    print_list(tm, "s");
    EXPECT_EQ(contents(data.path() / "jobs.txt"), "job\n");
    print_list(tm, "c", "1n");
    EXPECT_EQ(contents(data.path() / "jobs.txt"), "job\njob\n");

    // A run left before it printed anything starts no job.
    tm.send_text("c");
    ASSERT_TRUE(tm.wait_for("Send Output to:"));
    tm.send_text("p");
    ASSERT_TRUE(tm.wait_for("SORT CUSTOMERS BY:"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("SORT CUSTOMERS BY:"));
    leave_program(tm);

    EXPECT_EQ(contents(data.path() / "jobs.txt"), "job\njob\n");
    EXPECT_EQ(contents(data.path() / "received.txt"),
              golden_printer_bytes("services_list") + golden_printer_bytes("customer_list_by_number_short"));
    EXPECT_FALSE(fs::exists(data.path() / "PRINTER.TXT"));
}

TEST(ListsEndToEnd, ADestinationThatCannotBeOpenedGivesError40AndTheScreenCanStillBeChosen) {
    DataDir data;
    data.sql(golden_book_sql("lists"));
    // The folder is never created, so opening the file in it must fail; the end of the test checks
    // that the program did not create it either.
    const fs::path destination = data.path() / "no such folder" / "out.txt";
    TmuxSession tm(program_printing_to(data, destination.string()));
    open_reports_menu(tm);
    tm.send_text("s");
    ASSERT_TRUE(tm.wait_for("Send Output to:"));
    tm.send_text("p");
    ASSERT_TRUE(tm.wait_for("PRINTER OFFLINE / BUSY / OUT OF PAPER"));
    EXPECT_NE(tm.screen().find("$$$ ERROR 40 / 0 $$$"), std::string::npos);
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_gone("PRINTER OFFLINE / BUSY / OUT OF PAPER"));
    ASSERT_TRUE(tm.wait_for("Send Output to:"));  // the dialog waits for another choice
    // In this dialog "s" chooses the screen; at the menu the same key chose the services list.
    tm.send_text("s");
    ASSERT_TRUE(tm.wait_for("Window cleaning"));
    EXPECT_NE(tm.row(4).find("01/07/93                     Harbor Light Services                   Page  1"),
              std::string::npos);
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_gone("Window cleaning"));
    leave_program(tm);
    EXPECT_FALSE(fs::exists(destination.parent_path()));
    EXPECT_FALSE(fs::exists(data.path() / "PRINTER.TXT"));
}

// A device that takes no byte: the warning shows until Escape abandons the list.
TEST(ListsEndToEnd, ThePrinterTimeOutWarningRepeatsUntilEscape) {
    // Linux's /dev/full opens normally but fails writes with "no space left", so the trouble comes
    // while printing, not on opening as with a missing folder.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    DataDir data;
    data.sql(golden_book_sql("lists"));
    TmuxSession tm(program_printing_to(data, "/dev/full"));
    open_reports_menu(tm);
    tm.send_text("s");
    ASSERT_TRUE(tm.wait_for("Send Output to:"));
    tm.send_text("p");
    ASSERT_TRUE(tm.wait_for(".... Printer Time-Out ....  Check Your Printer  ...."));
    EXPECT_NE(tm.screen().find("Printer Time-Out"), std::string::npos);
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("Check Your Printer"));
    ASSERT_TRUE(tm.wait_gone("Services Report"));
    leave_program(tm);
}

// A print command that fails: named in the report's own window, and Escape leaves.
TEST(ListsEndToEnd, APrintCommandThatFailsIsNamedInTheReportsWindow) {
    DataDir data;
    data.sql(golden_book_sql("lists"));
    // cat first takes the whole list, so no write fails for want of a reader; then the shell sends
    // SIGTERM to itself ($$ is its own process id) and ends by signal 15, not with an exit status.
    TmuxSession tm(program_printing_to(data, "|cat > /dev/null; kill -TERM $$"));
    open_reports_menu(tm);
    tm.send_text("s");
    ASSERT_TRUE(tm.wait_for("Send Output to:"));
    tm.send_text("p");
    ASSERT_TRUE(tm.wait_for("** PRINTING FAILED -- PRESS ESC TO LEAVE **"));
    EXPECT_NE(tm.row(12).find("    PRINTER COMMAND KILLED BY SIGNAL 15: Terminated"), std::string::npos) << tm.screen();
    tm.send_keys({"Enter"});  // only Escape leaves
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("PRINTING FAILED"));
    ASSERT_TRUE(tm.wait_gone("Services Report"));
    leave_program(tm);
}

}  // namespace
