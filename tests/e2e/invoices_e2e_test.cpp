/*
 * Prints bills through the menus in a tmux session and checks both the bytes that reached the
 * printer and which bills were marked printed. The cases share one golden book in which bills 101
 * to 104 start unprinted. Output goes to PRINTER.TXT unless TALLYON_PRINTER names a file, a "pdf:"
 * folder or a "|" command. The helpers follow the order of the screens: choose printing, confirm
 * the ready prompt, leave the program. The printed flags are read after the program has ended, and
 * the failure cases check that a bill not written whole stays unmarked.
 */
#include <cstdio>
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

// Tests wait for this title to go away as the sign that the selections window has closed.
const char* const SELECTIONS_TITLE = "Report Selections / Information";

// Binary mode keeps form feeds and line ends as written. A file that cannot be opened reads as
// empty text.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The book of the invoice cases with its first four bills unprinted, on this forms type.
void add_invoice_book(const DataDir& data, int forms_type) {
    // The book has to be loaded before the updates, which change its rows. Bill numbers are text
    // padded to five characters, so '105' without its blanks would match nothing.
    data.sql(golden_book_sql("invoices"));
    data.sql("UPDATE COMPANY SET forms_type = " + std::to_string(forms_type));
    data.sql("UPDATE TK_SCBHD SET printed = 1 WHERE bill_number IN ('  105', '  106')");
}

// The printed flags of bills 101 to 104, in that order.
std::string printed_flags(const DataDir& data) {
    // Equal padding makes the text comparison follow the numbers. A result of "1110" means that
    // 101 to 103 are printed and 104 is not.
    return data.query("SELECT group_concat(printed, '') FROM (SELECT printed FROM TK_SCBHD "
                      "WHERE bill_number <= '  104' ORDER BY bill_number)");
}

// ASSERT macros return from the function they stand in, so these helpers must be void, and a
// failure ends the helper, not the test that called it.
void choose_invoice_printing(TmuxSession& tm) {
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("p");
    ASSERT_TRUE(tm.wait_for("Print All Unprinted Bills (Y/N)?"));
}

// From the ready prompt to the menu again, once the run has said how many bills it printed.
void print_and_finish(TmuxSession& tm, const std::string& completed) {
    // Enter is needed twice: once to start the run and once to dismiss the completed message.
    ASSERT_TRUE(tm.wait_for("** READY PRINTER -- PRESS ENTER WHEN READY **"));
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for(completed));
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_gone(SELECTIONS_TITLE));
}

// Call this at the main menu, where "x" leaves the program.
void leave_program(TmuxSession& tm) {
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
}

TEST(InvoicesEndToEnd, TheUnprintedBillsPrintedThroughTheMenusAreAppendedToPrinterTxt) {
    DataDir data;
    add_invoice_book(data, 0);
    { std::ofstream(data.path() / "PRINTER.TXT", std::ios::binary) << "earlier output\f"; }
    TmuxSession tm(program_in(data));
    choose_invoice_printing(tm);
    EXPECT_NE(tm.screen().find("PRINTING TO PLAIN PAPER"), std::string::npos);
    tm.send_text("y");
    print_and_finish(tm, "** COMPLETED:      4 BILLS PRINTED");
    leave_program(tm);
    // The text already in the file comes first in what is expected, so a run that truncated the
    // file would fail.
    std::string expected = "earlier output\f";
    for (const char* golden :
         {"invoice_plain_no_lines", "invoice_plain_19_lines", "invoice_plain_20_lines", "invoice_plain_text_line"})
        expected += golden_printer_bytes(golden);
    EXPECT_EQ(contents(data.path() / "PRINTER.TXT"), expected);
    EXPECT_EQ(printed_flags(data), "1111");
}

TEST(InvoicesEndToEnd, APrintedBillReprintedOnFormsThatCarryTheCompanyIsNotWrittenAgain) {
    DataDir data;
    add_invoice_book(data, 2);
    // With 104 marked as well, no bill is left unprinted, so only asking for it by number can
    // print it.
    data.sql("UPDATE TK_SCBHD SET printed = 1 WHERE bill_number = '  104'");
    // Number, flag and amounts of the bills are joined into one text, so a reprint that changed
    // any of them would show in the comparison afterwards.
    const std::string before = data.query("SELECT group_concat(x, '|') FROM (SELECT quote(bill_number) || "
                                          "printed || bill_amount || balance_due AS x FROM TK_SCBHD)");
    TmuxOptions options = program_in(data);
    options.env.push_back({"TALLYON_PRINTER", (data.path() / "forms.txt").string()});
    TmuxSession tm(options);
    choose_invoice_printing(tm);
    EXPECT_NE(tm.screen().find("PRINTING TO PRE-PRINTED FORMS"), std::string::npos);
    // Answering "n" brings up the number range; 104 at both ends selects exactly one bill.
    tm.send_text("n");
    ASSERT_TRUE(tm.wait_for("Starting FROM Number :"));
    tm.send_text("104");
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for("Ending   TO   Number :"));
    tm.send_text("104");
    tm.send_keys({"Enter"});
    print_and_finish(tm, "** COMPLETED:      1 BILLS PRINTED");
    leave_program(tm);
    EXPECT_EQ(contents(data.path() / "forms.txt"), golden_printer_bytes("invoice_preprinted_type2"));
    EXPECT_EQ(data.query("SELECT group_concat(x, '|') FROM (SELECT quote(bill_number) || printed || bill_amount || "
                         "balance_due AS x FROM TK_SCBHD)"),
              before);
    EXPECT_FALSE(fs::exists(data.path() / "PRINTER.TXT"));
}

TEST(InvoicesEndToEnd, APrinterThatCannotBeOpenedGivesError40AndTheMenuComesBack) {
    DataDir data;
    add_invoice_book(data, 0);
    TmuxOptions options = program_in(data);
    // The parent folder does not exist, so the file cannot be created; the last check makes sure
    // the program did not create the folder either.
    options.env.push_back({"TALLYON_PRINTER", (data.path() / "no such folder" / "out.txt").string()});
    TmuxSession tm(options);
    // The helper for choosing printing is not used here, because the error appears where its
    // question would be.
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("p");
    ASSERT_TRUE(tm.wait_for("PRINTER OFFLINE / BUSY / OUT OF PAPER"));
    EXPECT_NE(tm.screen().find("$$$ ERROR 40 / 0 $$$"), std::string::npos);
    EXPECT_EQ(tm.screen().find(SELECTIONS_TITLE), std::string::npos);
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_gone("PRINTER OFFLINE / BUSY / OUT OF PAPER"));
    leave_program(tm);
    EXPECT_EQ(printed_flags(data), "0000");
    EXPECT_FALSE(fs::exists(data.path() / "no such folder"));
}

// The printer file on a disk that fills up within the last bill: the time-out warning
// until there is room again or Escape abandons the run. Only the bills written whole are
// marked; once there is room the rest goes out and every bill is marked.
TEST(InvoicesEndToEnd, AFullDiskAtTheLastBillGivesTheWarningAndMarksOnlyTheBillsWrittenWhole) {
    const std::string first_three = golden_printer_bytes("invoice_plain_no_lines") +
                                    golden_printer_bytes("invoice_plain_19_lines") +
                                    golden_printer_bytes("invoice_plain_20_lines");
    const std::string all = first_three + golden_printer_bytes("invoice_plain_text_line");
    // Room for three whole bills and 1000 bytes of the fourth puts the stop inside bill 104.
    const size_t room = first_three.size() + 1000;
    for (bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "room made" : "left with Escape");
        DataDir data;
        add_invoice_book(data, 0);
        // The canonical path can be taken only of something that exists, so the directory is
        // resolved first and the file name added after it.
        const fs::path printed = fs::canonical(data.path()) / "printed.txt";
        const fs::path freed_file = data.path() / "room made";
        TmuxOptions options = program_in(data);
        options.env.push_back({"TALLYON_PRINTER", printed.string()});
        options.env.push_back({"TALLYON_FULL_DISK_FILE", printed.string()});
        options.env.push_back({"TALLYON_FULL_DISK_ROOM", std::to_string(room)});
        options.env.push_back({"TALLYON_FULL_DISK_FREED", freed_file.string()});
        options.preload.push_back(built_program("full_disk.so"));
        TmuxSession tm(options);
        choose_invoice_printing(tm);
        tm.send_text("y");
        ASSERT_TRUE(tm.wait_for("** READY PRINTER -- PRESS ENTER WHEN READY **"));
        tm.send_keys({"Enter"});
        ASSERT_TRUE(tm.wait_for(".... Printer Time-Out ....  Check Your Printer  ...."));
        // Read while the program is still waiting at the warning: the part of bill 104 that fitted
        // is already in the file.
        EXPECT_EQ(contents(printed), all.substr(0, room));
        if (freed) {
            // The existence of this file is the signal that there is room again, so it is made
            // only after the partial output has been checked.
            std::ofstream(freed_file) << "";
            ASSERT_TRUE(tm.wait_for("** COMPLETED:      4 BILLS PRINTED"));
            tm.send_keys({"Enter"});
        } else {
            tm.send_keys({"Escape"});
        }
        ASSERT_TRUE(tm.wait_gone(SELECTIONS_TITLE));
        leave_program(tm);
        // After Escape the part of bill 104 stays in the file, but its flag stays 0.
        EXPECT_EQ(contents(printed), freed ? all : all.substr(0, room));
        EXPECT_EQ(printed_flags(data), freed ? "1111" : "1110");
    }
}

// PDF files on a disk that is full: the first file cannot be written, which is named in the
// selections window; no file is left in the folder, not even in part, and no bill is marked.
TEST(InvoicesEndToEnd, PdfFilesOnAFullDiskAreNamedAndLeaveNoFileAndNoMark) {
    DataDir data;
    add_invoice_book(data, 0);
    // The test does not create this folder, yet expects it at the end, present and empty.
    const fs::path folder = fs::canonical(data.path()) / "invoices";
    TmuxOptions options = program_in(data);
    options.env.push_back({"TALLYON_PRINTER", "pdf:" + folder.string()});
    options.env.push_back({"TALLYON_FULL_DISK_FILE", folder.string() + "/"});
    options.env.push_back({"TALLYON_FULL_DISK_ROOM", "1000"});
    options.preload.push_back(built_program("full_disk.so"));
    TmuxSession tm(options);
    choose_invoice_printing(tm);
    tm.send_text("y");
    ASSERT_TRUE(tm.wait_for("** READY PRINTER -- PRESS ENTER WHEN READY **"));
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for("** PRINTING FAILED -- PRESS ESC TO LEAVE **"));
    EXPECT_NE(tm.screen().find("invoice-00101.pdf NOT WRITTEN: No space left on device"), std::string::npos)
        << tm.screen();
    EXPECT_EQ(tm.screen().find("** COMPLETED:"), std::string::npos);
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone(SELECTIONS_TITLE));
    leave_program(tm);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(printed_flags(data), "0000");
}

// A print command that fails: named in the selections window, nothing marked.
TEST(InvoicesEndToEnd, APrintCommandThatFailsIsNamedAndMarksNothing) {
    DataDir data;
    add_invoice_book(data, 0);
    TmuxOptions options = program_in(data);
    // The cat reads all the output first, so the command fails by its exit status 2 and not by a
    // broken pipe.
    options.env.push_back({"TALLYON_PRINTER", "|cat > /dev/null; exit 2"});
    TmuxSession tm(options);
    choose_invoice_printing(tm);
    tm.send_text("y");
    ASSERT_TRUE(tm.wait_for("** READY PRINTER -- PRESS ENTER WHEN READY **"));
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for("** PRINTING FAILED -- PRESS ESC TO LEAVE **"));
    EXPECT_NE(tm.screen().find("PRINTER COMMAND ENDED WITH STATUS 2"), std::string::npos) << tm.screen();
    EXPECT_EQ(tm.screen().find("** COMPLETED:"), std::string::npos);
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone(SELECTIONS_TITLE));
    leave_program(tm);
    EXPECT_EQ(printed_flags(data), "0000");
}

}  // namespace
