/*
 * Tests how a report picks printer or screen, breaks its pages, prints through a failing printer
 * and asks for dates or number ranges. A test queues its keys before the call; {Dump} among them
 * writes the screen to a file that is read back afterwards, while printer output gathers in
 * printed_. The code under test works on shared variables such as to_printer, page_limit,
 * line_number, heading_lines and report_aborted, so SetUp gives them known values first. Once
 * report_aborted is set, emitted lines, headings and page breaks have no effect until it is
 * cleared.
 */
#include "reports/report_output.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/printer.h"
#include "platform/printer_capture.h"
#include "platform/script_console.h"
#include "reports/report_run.h"
#include "screen_fixture.h"
#include "store/records.h"
#include "ui/colours.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "values/dates.h"

namespace {

const std::string COMPANY = "Harbor Light Services";  // 21 characters: centred from position 29

// The page line of page n as the printer gets it, up to its line ends.
std::string page_line(int page) {
    // The parts before it take 8 + 21 + 21 + 19 = 69 columns, so the word Page starts in column
    // 70. A number below 10 is padded to two places, as in "Page  1".
    char number[16];
    std::snprintf(number, sizeof number, "Page %2d", page);
    return "01/07/93" + std::string(21, ' ') + COMPANY + std::string(19, ' ') + number;
}
// The two blanks after the line ends push the first heading line two columns to the right, which
// is why TITLE appears as "  TITLE" on the screen.
const std::string PAGE_LINE_ENDS = "\n\r\n\r  ";

// A console for the printer warning: it keeps the screen rows as they were at each bell,
// and offers an Escape to a poll once the condition holds.
class WatchedConsole : public ConsoleBackend {
public:
    explicit WatchedConsole(std::function<bool(int bells)> escape_when) : escape_when_(std::move(escape_when)) {}

    int text_mode() override { return 3; }
    void present(const unsigned char*) override {}
    int wait_key() override {
        // From here on key_waiting returns false, so the Escape is offered to polls only once. A
        // direct wait gets Escape whatever the condition says, so it cannot hang the test.
        escape_taken_ = true;
        return KEY_ESCAPE_CODE;
    }
    // The condition is given the number of bells rung so far, which lets a test place the Escape
    // at a chosen point of the warning.
    bool key_waiting() override { return !escape_taken_ && escape_when_(int(at_bells.size())); }
    void discard_typeahead() override {}
    void bell() override {
        // The rows are copied during the bell because the warning window is gone again when
        // print_text returns. Text and attribute are stored together, so one index means the same
        // bell in both vectors.
        std::vector<std::string> rows;
        for (int row = 1; row <= CONSOLE_ROWS; ++row) rows.push_back(screen_row(row));
        at_bells.push_back(rows);
        // Row 22, column 14 is the cell where the text of the warning begins.
        attr_at_bells.push_back(cell_attr(22, 14));
    }
    void finish() override {}
    void clear_output() override {}

    std::vector<std::vector<std::string>> at_bells;
    std::vector<int> attr_at_bells;

private:
    std::function<bool(int)> escape_when_;
    bool escape_taken_ = false;
};

class ReportOutput : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        take_todays_date();
        // today_text has to be filled before it is parsed. The tests expect it to read 01/07/93,
        // in the page line as well as in the dates dialog.
        parse_date(today_text, &today_date);
        printer_capture(&printed_);
        to_printer = 0;
        page_limit = SCREEN_PAGE_LIMIT;
        line_number = 1;
        page_number = 1;
        headings_enabled = 1;
        report_aborted = 0;
        // An empty first character is enough to make a heading line count as unused.
        for (char* line : heading_lines) line[0] = '\0';
        // With dates and range at zero the dialogs offer their first-time values: January first
        // and today, 1 and 999999999.
        date_from = date_to = 0;
        range_from = range_to = 0;
        std::memset(&company_rec, 0, sizeof company_rec);
        std::strcpy(company_rec.name, COMPANY.c_str());
    }
    void TearDown() override {
        // The capture was given the address of printed_, so it has to end before the fixture and
        // its string are destroyed.
        printer_capture_off();
        ScreenTest::TearDown();
    }

    static void on_printer() {
        to_printer = 1;
        page_limit = PRINTER_PAGE_LIMIT;
    }
    // The body window of a report, rows 4 to 25.
    static void on_screen() {
        open_window(4, 25, 1, 80, scheme.C_EDITTXT, scheme.C_REPORT, 0, 0);
        to_printer = 0;
        page_limit = SCREEN_PAGE_LIMIT;
    }
    static void four_headings() {
        std::strcpy(heading_lines[0], "TITLE\n");
        std::strcpy(heading_lines[1], "From  01/01/93  to  01/07/93\n\n");
        std::strcpy(heading_lines[2], "COLUMNS\n");
        std::strcpy(heading_lines[3], "-------\n");
    }
    static std::string four_headings_printed() {
        return "TITLE\n\rFrom  01/01/93  to  01/07/93\n\r\n\rCOLUMNS\n\r-------\n\r";
    }
    static void emit(const std::string& text) {
        // emit_line takes its text from the shared report_line. The text must fit there, as strcpy
        // checks no size.
        std::strcpy(report_line, text.c_str());
        emit_line();
    }
    static void emit_numbered_lines(int from, int to) {
        for (int n = from; n <= to; ++n) emit("line " + std::to_string(n) + "\n");
    }

    // A row of the body window (from 1) in a text dump of this test.
    std::string body_row(size_t dump, int row) {
        // A dump has 25 rows, so dump n starts at row 25 * n of the file. The window begins on
        // screen row 4, which makes body row 8 screen row 11.
        return as_cp437(dumped_text(dump_lines(), dump * 25, 3 + row, 1, 80));
    }
    // Row and column count from 1 on the whole screen. An attribute dump takes a number of its
    // own: after {Dump}{DumpAttr}{Enter}{Dump} the second text is dump 2, not 1.
    std::string dumped(size_t dump, int row, int col, int length) {
        return as_cp437(dumped_text(dump_lines(), dump * 25, row, col, length));
    }

    std::string printed_;
};

// The text must not be longer than width: the subtraction is unsigned and would wrap to a huge
// count.
std::string padded(const std::string& text, size_t width = 80) { return text + std::string(width - text.size(), ' '); }

TEST_F(ReportOutput, ThePrinterOrTheScreenIsChosenWithItsKeys) {
    const struct {
        const char* keys;
        int result;
        int printer;
    } cases[] = {
        {"p", 1, 1},       {"P", 1, 1},
        {"s", 1, 0},       {"S", 1, 0},
        {"{Enter}", 1, 0}, {"x{F1}{Down}7s", 1, 0},
        {"{Esc}", 0, -1},  {"q{PgDn}{Esc}", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        keys(c.keys);
        printed_.clear();
        // The -1 values show that Escape leaves both variables untouched, and report_aborted
        // starts at 1 to show that it is cleared even when the choice is cancelled.
        to_printer = -1;
        page_limit = -1;
        report_aborted = 1;
        EXPECT_EQ(select_report_output(), c.result);
        EXPECT_EQ(keys_left(), 0);
        EXPECT_EQ(report_aborted, 0);
        EXPECT_EQ(to_printer, c.printer);
        EXPECT_EQ(page_limit, c.printer == 1 ? 59 : c.printer == 0 ? 22 : -1);
        EXPECT_EQ(printed_, c.printer == 1 ? "\r" : "");
    }
}

TEST_F(ReportOutput, TheOutputDialogStandsOnRow23AndLeavesTheScreenAsItWas) {
    fill_pattern();
    open_window(10, 12, 10, 30, 7, 0, 0, 1);
    // The window opened here must be current again after the dialog. Closing it then has to bring
    // back the whole pattern, which fails if the dialog left a cell changed.
    int before = current_window;
    keys("{Dump}{DumpAttr}s");
    EXPECT_EQ(select_report_output(), 1);
    EXPECT_EQ(current_window, before);
    close_window(before);
    EXPECT_TRUE(screen_is_pattern());
    std::vector<std::string> lines = dump_lines();
    EXPECT_EQ(dumped(0, 22, 4, 23), "Report Output Selection");
    EXPECT_EQ(dumped(0, 23, 4, 55), "Send Output to:       (P)-Printer            (S)-Screen");
    EXPECT_EQ(dumped_attr(lines, 25, 23, 4), "1F");  // C_EDITTXT on C_SELECT
}

TEST_F(ReportOutput, OnlyAStatusOfExactly0x90ChoosesThePrinter) {
    // The status is compared as a whole, not by its bits: the last five values contain
    // PRINTER_READY complete and are refused for the one bit added to it.
    const int refused[] = {0x00,
                           PRINTER_SELECTED,
                           PRINTER_NOT_BUSY,
                           PRINTER_READY | PRINTER_TIME_OUT,
                           PRINTER_READY | PRINTER_IO_ERROR,
                           PRINTER_READY | PRINTER_OUT_OF_PAPER,
                           PRINTER_READY | 0x40,
                           PRINTER_READY | 0x02};
    size_t dump = 0;
    for (int status : refused) {
        SCOPED_TRACE(status);
        printer_set_test_status(status);
        // The p is refused and the first dump shows the error; Enter leaves it, the second dump
        // shows the dialog again, and s ends it with the screen. That makes two dumps for each
        // status.
        keys("p{Dump}{Enter}{Dump}s");
        EXPECT_EQ(select_report_output(), 1);
        EXPECT_EQ(to_printer, 0);
        EXPECT_EQ(printed_, "");
        EXPECT_NE(dumped(dump, 20, 1, 80).find("$$$ ERROR 40 / 0 $$$"), std::string::npos);
        EXPECT_EQ(dumped(dump, 22, 4, 38), " PRINTER OFFLINE / BUSY / OUT OF PAPER");
        EXPECT_EQ(dumped(dump + 1, 23, 4, 15), "Send Output to:");  // the dialog waits on
        dump += 2;
    }
    printer_set_test_status(PRINTER_READY);
    keys("p");
    EXPECT_EQ(select_report_output(), 1);
    EXPECT_EQ(to_printer, 1);
    EXPECT_EQ(printed_, "\r");
}

TEST_F(ReportOutput, ThePageLineCarriesEightyColumnsWithTwoBlanksAfterItsLineEnds) {
    on_printer();
    print_page_heading();
    EXPECT_EQ(printed_, page_line(1) + PAGE_LINE_ENDS);  // heading line 0 is sent although empty
    EXPECT_EQ(line_number, 5);
    EXPECT_EQ(page_number, 2);

    // A name of 35 characters starts in column 23; a title centred after the page line
    // starts two columns to the right of its own centred place.
    std::strcpy(company_rec.name, "Northern Maine Landscaping & Supply");
    center_heading("TITLE\n", 1);
    std::strcpy(heading_lines[0], heading_work);
    // The page line comes to 80 characters with its line feeds counted: 69, then 7 for "Page  1",
    // 2 line feeds and 2 blanks. "Page 100" is one longer, so one blank remains and the title
    // follows after 1 + 37 blanks.
    page_number = 100;
    printed_.clear();
    print_page_heading();
    EXPECT_EQ(printed_, "01/07/93" + std::string(14, ' ') + "Northern Maine Landscaping & Supply" +
                            std::string(12, ' ') + "Page 100\n\r\n\r " + std::string(37, ' ') + "TITLE\n\r");
}

TEST_F(ReportOutput, TheFirstReportLineFollowsTheHeadingLinesUpToTheFirstEmptyOne) {
    const struct {
        std::vector<int> set;
        int first_line;
        std::string printed;
    } cases[] = {
        {{}, 5, ""},
        {{0}, 5, "L0\n\r"},
        {{0, 1}, 6, "L0\n\rL1\n\r"},
        {{0, 1, 2}, 7, "L0\n\rL1\n\rL2\n\r"},
        {{0, 1, 2, 3}, 8, "L0\n\rL1\n\rL2\n\rL3\n\r"},
        {{0, 1, 3}, 6, "L0\n\rL1\n\r"},
        {{1, 2}, 7, "L1\n\rL2\n\r"},
    };
    on_printer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first_line);
        for (char* line : heading_lines) line[0] = '\0';
        for (int n : c.set) std::snprintf(heading_lines[n], HEADING_SIZE, "L%d\n", n);
        printed_.clear();
        page_number = 1;
        print_page_heading();
        EXPECT_EQ(printed_, page_line(1) + PAGE_LINE_ENDS + c.printed);
        EXPECT_EQ(line_number, c.first_line);
    }
}

TEST_F(ReportOutput, APrinterPageHoldsLinesUpTo59AndThe60thStartsTheNextPage) {
    on_printer();
    four_headings();
    print_page_heading();
    EXPECT_EQ(line_number, 8);
    emit_numbered_lines(8, 59);
    EXPECT_EQ(printed_.find('\f'), std::string::npos);
    std::string first_page = printed_;
    emit("line 60\n");
    std::string next_page = std::string(1, '\f');
    next_page += page_line(2) + PAGE_LINE_ENDS + four_headings_printed() + "line 60\n\r";
    EXPECT_EQ(printed_.substr(first_page.size()), next_page);
    EXPECT_EQ(line_number, 9);
    EXPECT_EQ(page_number, 3);
}

TEST_F(ReportOutput, AScreenPageHoldsLinesUpTo22AndThe23rdWaitsForEnter) {
    on_screen();
    four_headings();
    print_page_heading();
    emit_numbered_lines(8, 22);
    keys("{Dump}x{F1}{Enter}{Dump}{Enter}");  // keys other than Enter and Escape do not end the wait
    emit("line 23\n");
    EXPECT_EQ(line_number, 9);
    EXPECT_EQ(report_aborted, 0);
    // On the screen the end of a report waits for a key as well. This wait uses the second {Dump}
    // and the last {Enter}, so dump 1 shows the finished second page.
    end_output();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(body_row(0, 1), padded(page_line(1)));
    EXPECT_EQ(body_row(0, 3), padded("  TITLE"));
    EXPECT_EQ(body_row(0, 6), padded("COLUMNS"));
    EXPECT_EQ(body_row(0, 8), padded("line 8"));
    EXPECT_EQ(body_row(0, 22), padded("line 22"));
    EXPECT_EQ(body_row(1, 1), padded(page_line(2)));
    EXPECT_EQ(body_row(1, 8), padded("line 23"));
    // Rows 9 and 22 held text on the first page; finding them blank shows that the window was
    // cleared between the pages.
    EXPECT_EQ(body_row(1, 9), padded(""));
    EXPECT_EQ(body_row(1, 22), padded(""));
    EXPECT_EQ(printed_, "");
}

TEST_F(ReportOutput, EscapeAtAScreenPageBreakAbandonsTheReportAtOnce) {
    on_screen();
    four_headings();
    print_page_heading();
    emit_numbered_lines(8, 22);
    // The {Dump} is meant to be left over: another wait would use it up, and keys_left would no
    // longer be 1.
    keys("x{Esc}{Dump}");
    emit("line 23\n");
    EXPECT_EQ(report_aborted, 1);
    EXPECT_EQ(line_number, 23);
    emit_numbered_lines(24, 60);
    print_page_heading();
    emit_blank_lines(3);
    EXPECT_EQ(line_number, 23);
    EXPECT_EQ(keys_left(), 1);  // no more waits
    for (int row = 1; row <= 22; ++row) EXPECT_EQ(text_at(3 + row, 1, 80), padded("")) << "row " << row;
}

TEST_F(ReportOutput, OneEmittedTextCountsAsOneLineWhateverLineEndsItHolds) {
    on_printer();
    // The two texts hold eight line ends but raise the count by two, from 58 to 60. That is past
    // the limit of 59, so the next text starts with a form feed.
    line_number = 58;
    emit("From\n\nTo\n");
    emit("a\nb\nc\nd\ne\n");
    EXPECT_EQ(line_number, 60);
    EXPECT_EQ(printed_, "From\n\r\n\rTo\n\ra\n\rb\n\rc\n\rd\n\re\n\r");
    headings_enabled = 0;
    emit("next\n");
    EXPECT_EQ(printed_.substr(printed_.size() - 7), "\fnext\n\r");
}

TEST_F(ReportOutput, WithoutHeadingsAPageBreakOnlyRestartsTheCount) {
    on_printer();
    headings_enabled = 0;
    // The count starts again at 1 instead of after the headings, so x leaves it at 2. No page line
    // is printed, and page_number stays at 1.
    line_number = 60;
    emit("x\n");
    EXPECT_EQ(printed_, "\fx\n\r");
    EXPECT_EQ(line_number, 2);
    EXPECT_EQ(page_number, 1);
}

TEST_F(ReportOutput, BlankLinesAreEmittedAtLeastOnce) {
    on_printer();
    const struct {
        int n;
        int lines;
    } cases[] = {{-3, 1}, {0, 1}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        printed_.clear();
        line_number = 10;
        emit_blank_lines(c.n);
        EXPECT_EQ(line_number, 10 + c.lines);
        std::string expected;
        for (int i = 0; i < c.lines; ++i) expected += "\n\r";
        EXPECT_EQ(printed_, expected);
        // Blank lines go out through report_line and overwrite it, so a text placed there earlier
        // has to be written again before it can be emitted.
        EXPECT_STREQ(report_line, "\n");
    }
}

TEST_F(ReportOutput, HeadingsAreCentredInEightyColumnsLineEndsIncluded) {
    // The left margin is (80 - length) / 2 rounded down: 77 / 2 gives 38 for ABC, and CUSTOMER
    // LIST with its two line ends is 15 long and gets 65 / 2 = 32. With terminate 0 blanks fill
    // the rest up to 80, here 38 + 3 + 39.
    const struct {
        const char* text;
        int terminate;
        std::string image;
    } cases[] = {
        {"ABC", 1, std::string(38, ' ') + "ABC"},
        {"ABC", 0, std::string(38, ' ') + "ABC" + std::string(39, ' ')},
        {"CUSTOMER LIST\n\n", 1, std::string(32, ' ') + "CUSTOMER LIST\n\n"},
        {"", 0, std::string(80, ' ')},
        {"", 1, std::string(40, ' ')},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", 1,
         "12345678901234567890123456789012345678901234567890123456789012345678901234567890"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        center_heading(c.text, c.terminate);
        EXPECT_EQ(std::string(heading_work), c.image);
    }
}

TEST_F(ReportOutput, TheHeadingHelpersFillTheLinesAsReportsUseThem) {
    parse_date("3/1/93", &date_from);
    parse_date("3/31/93", &date_to);
    set_centred_heading(0, "REPORT\n");
    // Reads date_from and date_to, so they must be set before. The text is 28 characters and 2
    // line ends long, which leaves (80 - 30) / 2 = 25 blanks before it; the formatted dates stay
    // in from_date_text and to_date_text.
    set_period_heading(1);
    set_heading(2, "  DATE  BILL NO.\n");
    // The rule gets its line end from the helper, while the other headings bring theirs in the
    // text.
    set_rule_heading(3, 79);
    EXPECT_EQ(std::string(heading_lines[0]), std::string(36, ' ') + "REPORT\n");
    EXPECT_EQ(std::string(heading_lines[1]), std::string(25, ' ') + "From  03/01/93  to  03/31/93\n\n");
    EXPECT_STREQ(from_date_text, "03/01/93");
    EXPECT_STREQ(to_date_text, "03/31/93");
    EXPECT_EQ(std::string(heading_lines[2]), "  DATE  BILL NO.\n");
    EXPECT_EQ(std::string(heading_lines[3]), std::string(79, '-') + "\n");
}

TEST_F(ReportOutput, ThePrinterGetsEveryCharacterWithACarriageReturnAfterEachLineFeed) {
    // The return is added after a line feed even if one already stands before it: "\r\n" goes out
    // as "\r\n\r".
    print_text("A\nB\fC\r\n");
    EXPECT_EQ(printed_, "A\n\rB\fC\r\n\r");
}

TEST_F(ReportOutput, EscapeTypedAheadStopsThePrinterBeforeItsNextCharacter) {
    on_printer();
    print_text("AB");
    // {Ahead} makes the next key visible to the poll made during printing. Escape is found before
    // C is sent, so neither C nor D reaches the printer.
    keys("{Ahead}{Esc}");
    print_text("CD");
    EXPECT_EQ(printed_, "AB");
    EXPECT_EQ(report_aborted, 1);
    emit("more\n");
    print_page_heading();
    new_page();
    EXPECT_EQ(printed_, "AB");
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(ReportOutput, OtherKeysTypedWhilePrintingAreReadAndLost) {
    // Three keys are used up while two characters are printed, so the reading must not be limited
    // to one key for each character.
    keys("{Ahead}x{Ahead}{F1}{Ahead}y");
    print_text("EF");
    EXPECT_EQ(printed_, "EF");
    EXPECT_EQ(report_aborted, 0);
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(ReportOutput, ARefusedCharacterBringsTheWarningAndIsSentAgain) {
    for (int status : {PRINTER_TIME_OUT, PRINTER_IO_ERROR, PRINTER_OUT_OF_PAPER}) {
        SCOPED_TRACE(status);
        // The delay total and the bell count are checked for each status separately; starting the
        // capture and the key script anew lets them begin again at zero.
        printer_capture(&printed_);
        printed_.clear();
        keys("");
        fill_pattern();
        // Two characters are accepted, then C is refused twice. Two warnings of 3000 ms each give
        // the 6000 ms, and the third attempt sends C, with D after it.
        printer_refuse_after(2, status | PRINTER_SELECTED, 2);
        print_text("ABCD");
        EXPECT_EQ(printed_, "ABCD");
        EXPECT_EQ(bells(), 6);  // three for each warning
        EXPECT_EQ(printer_capture_delay_total_ms(), 6000);
        EXPECT_EQ(report_aborted, 0);
        EXPECT_TRUE(screen_is_pattern());
    }
}

TEST_F(ReportOutput, ALineEndIsNeitherDoubledNorLostWhenPartOfItIsRefused) {
    for (int accepted : {0, 1}) {
        SCOPED_TRACE(accepted ? "carriage return refused" : "line feed refused");
        printer_capture(&printed_);
        printed_.clear();
        // A line end goes out as two characters. Accepting 0 refuses the line feed and accepting 1
        // the carriage return; only the refused one may be repeated, otherwise the pair would come
        // out as "\n\n\r" or lose its return.
        printer_refuse_after(accepted, PRINTER_IO_ERROR, 1);
        print_text("\n");
        EXPECT_EQ(printed_, "\n\r");
        EXPECT_EQ(printer_capture_delay_total_ms(), 3000);
    }
}

TEST_F(ReportOutput, TheTimeOutWarningShowsItsWindowWithThreeBells) {
    fill_pattern();
    auto console = std::make_unique<WatchedConsole>([](int) { return false; });
    // The plain pointer is taken before the move hands the console over, and is good for as long
    // as that console stays in use.
    WatchedConsole* watched = console.get();
    console_use(std::move(console));
    printer_refuse_after(0, PRINTER_TIME_OUT, 1);
    print_text("A");
    EXPECT_EQ(printed_, "A");
    ASSERT_EQ(watched->at_bells.size(), 3u);
    const std::vector<std::string>& shown = watched->at_bells[1];
    // Vector and string count from 0 and the screen from 1: index 19 is row 20, and offset 3 is
    // column 4.
    EXPECT_EQ(shown[19].substr(3, 16), "Printer Time-Out");
    EXPECT_EQ(shown[21].substr(13, 52), ".... Printer Time-Out ....  Check Your Printer  ....");
    EXPECT_EQ(watched->attr_at_bells[1], 0x4F);  // C_ERRTEXT on C_ERRORS
    EXPECT_EQ(printer_capture_delay_total_ms(), 3000);
    EXPECT_TRUE(screen_is_pattern());
}

TEST_F(ReportOutput, EscapeEndsAnEndlessTimeOut) {
    auto console = std::make_unique<WatchedConsole>([](int bells) { return bells >= 3; });
    WatchedConsole* watched = console.get();
    console_use(std::move(console));
    // The -1 makes the printer refuse without end. Escape is offered only after the third bell, so
    // one full warning of 3000 ms runs, and the report ends with A still unsent.
    printer_refuse_after(0, PRINTER_IO_ERROR, -1);
    print_text("AB");
    EXPECT_EQ(printed_, "");
    EXPECT_EQ(report_aborted, 1);
    EXPECT_EQ(watched->at_bells.size(), 3u);
    EXPECT_EQ(printer_capture_delay_total_ms(), 3000);
}

// A job that failed for good is named in the run's own window, cut to its width; other
// keys are passed over until Escape, and nothing more is sent for the report.
TEST_F(ReportOutput, AJobThatFailsIsNamedInTheRunsWindowAndEscapeLeaves) {
    const std::string failure = "PRINTER COMMAND KILLED BY SIGNAL 15: Terminated";
    // The notice starts four columns into the interior, so width is right - left - 3: from 10 to
    // 50 it runs over columns 14 to 50, which is 37. Only that window is too narrow for the notice
    // of 43 characters and the failure text of 47.
    const struct {
        int top, bottom, left, right, border;  // the interior, as open_window takes it
        size_t width;                          // from the notice's column to the interior's end
    } windows[] = {
        {4, 25, 1, 80, 0, 76},   // a report's body window
        {6, 18, 10, 70, 1, 57},  // the invoices' selections window
        {6, 18, 10, 50, 1, 37},
    };
    size_t dumps = 0;
    for (const auto& w : windows) {
        SCOPED_TRACE(w.right);
        printer_capture(&printed_);
        printed_.clear();
        // The case before ends with the flag at 1. A real report has it cleared by
        // select_report_output, which is not called here.
        report_aborted = 0;
        fill_pattern();
        int window = open_window(w.top, w.bottom, w.left, w.right, scheme.C_EDITTXT, scheme.C_REPORT, 0, w.border);
        on_printer();
        printer_fail_after(2, failure);
        keys("x{Dump}{Enter}{Dump}{Esc}");  // a dump first would be written at the first poll
        print_text("ABCD");
        EXPECT_EQ(printed_, "AB");
        EXPECT_EQ(report_aborted, 1);
        EXPECT_EQ(keys_left(), 0);
        EXPECT_EQ(bells(), 1);
        // The two dumps lie on either side of the Enter; being alike, they show that the key did
        // not close the notice.
        for (size_t dump : {dumps, dumps + 1}) {
            // The text is cut before it is padded, as padded takes no text longer than its width.
            // The padding also checks that the rest of the row is blank.
            EXPECT_EQ(dumped(dump, w.top + 7, w.left + 4, int(w.width)),
                      padded(std::string("** PRINTING FAILED -- PRESS ESC TO LEAVE **").substr(0, w.width), w.width));
            EXPECT_EQ(dumped(dump, w.top + 8, w.left + 4, int(w.width)), padded(failure.substr(0, w.width), w.width));
        }
        dumps += 2;

        emit("more\n");
        print_page_heading();
        EXPECT_EQ(printed_, "AB");
        close_window(window);
        EXPECT_TRUE(screen_is_pattern());
    }
}

// A job that completes without waiting says nothing; a failed one is named there too.
TEST_F(ReportOutput, CompletingAJobNamesAJobThatFailed) {
    on_printer();
    print_text("AB");
    EXPECT_TRUE(complete_print_job());
    EXPECT_EQ(report_aborted, 0);

    printer_fail_after(0, "PRINTER OUTPUT FAILED: Input/output error");
    keys("{Esc}");
    // print_text shows the notice and takes the Escape itself. complete_print_job afterwards only
    // returns false, so its caller learns of the failure without a second wait.
    print_text("C");
    EXPECT_EQ(report_aborted, 1);
    EXPECT_FALSE(complete_print_job());
    EXPECT_EQ(keys_left(), 0);  // named once, when it failed
    EXPECT_EQ(printed_, "AB");
}

// The dates dialog: interior from row 17, column 35; the fields start in column 57.
TEST_F(ReportOutput, TheDatesDialogFirstOffersJanuaryFirstAndTodayThenTheLastChoice) {
    keys("{Dump}{DumpAttr}{Enter}{Dump}{Enter}");
    EXPECT_EQ(select_dates(), 1);
    int32_t first_of_year = 0;
    parse_date("01/01/1993", &first_of_year);
    EXPECT_EQ(date_from, first_of_year);
    EXPECT_EQ(date_to, today_date);
    EXPECT_EQ(dumped(0, 16, 36, 15), "Dates Selection");
    EXPECT_EQ(dumped(0, 18, 36, 29), "Starting FROM Date : 01/01/93");
    EXPECT_EQ(dumped_attr(dump_lines(), 25, 18, 36), "1F");
    EXPECT_EQ(dumped(2, 20, 36, 29), "Ending   TO   Date : 01/07/93");

    // Dump numbers run on from one script to the next: the first made 0 to 2, with the attributes
    // as 1, this one makes 3, and the last makes 4 and 5. A year of four digits is accepted and
    // offered again as two.
    keys("3/15/93{Enter}{Dump}12/31/1993{Enter}");
    EXPECT_EQ(select_dates(), 1);
    keys("{Dump}{Enter}{Dump}{Enter}");
    EXPECT_EQ(select_dates(), 1);
    EXPECT_EQ(dumped(4, 18, 57, 8), "03/15/93");
    EXPECT_EQ(dumped(5, 20, 57, 8), "12/31/93");
    EXPECT_EQ(dumped(3, 20, 57, 8), "01/07/93");  // the TO date offered before it changed
}

TEST_F(ReportOutput, AnEndingDateBeforeTheStartingDateBecomesTheStartingDate) {
    // The TO date is raised to the FROM date without a bell or a second prompt, so the two entries
    // are enough to finish.
    keys("3/15/93{Enter}2/1/93{Enter}");
    EXPECT_EQ(select_dates(), 1);
    int32_t expected = 0;
    parse_date("3/15/93", &expected);
    EXPECT_EQ(date_from, expected);
    EXPECT_EQ(date_to, expected);
    EXPECT_EQ(bells(), 0);
}

TEST_F(ReportOutput, AnInvalidDateShowsError10AndTheSamePromptAgain) {
    // For each field the bad date brings the error, Enter leaves it, and the dump shows the prompt
    // with the date first offered, not the rejected text; the next Enter accepts it. 2/30/93 has
    // the right form but is no day of the calendar.
    keys("13/45/93{Enter}{Dump}{Enter}{Dump}{Enter}2/30/93{Enter}{Dump}{Enter}{Dump}{Enter}");
    EXPECT_EQ(select_dates(), 1);
    EXPECT_EQ(dumped(0, 22, 4, 44), " INVALID DATE - Must be MM/DD/YY -or- MMDDYY");
    EXPECT_EQ(dumped(1, 18, 36, 29), "Starting FROM Date : 01/01/93");
    EXPECT_EQ(dumped(2, 22, 4, 44), " INVALID DATE - Must be MM/DD/YY -or- MMDDYY");
    EXPECT_EQ(dumped(3, 20, 36, 29), "Ending   TO   Date : 01/07/93");
    EXPECT_EQ(date_to, today_date);
}

TEST_F(ReportOutput, EscapeInEitherDateFieldCancelsAndTheStartingDateStays) {
    fill_pattern();
    keys("{Esc}");
    EXPECT_EQ(select_dates(), 0);
    EXPECT_TRUE(screen_is_pattern());
    // The FROM date is stored when its own field is entered, so cancelling in the TO field does
    // not undo it and the next dialog offers it.
    keys("2/2/93{Enter}{Esc}");
    EXPECT_EQ(select_dates(), 0);
    EXPECT_TRUE(screen_is_pattern());
    int32_t expected = 0;
    parse_date("2/2/93", &expected);
    EXPECT_EQ(date_from, expected);
    keys("{Dump}{Esc}");
    EXPECT_EQ(select_dates(), 0);
    EXPECT_EQ(dumped(0, 18, 57, 8), "02/02/93");
}

// The range dialog: interior from row 17, column 25; the fields start in column 49.
TEST_F(ReportOutput, TheRangeDialogFirstOffers1And999999999ThenTheLastChoice) {
    keys("{Dump}{Enter}{Dump}{Enter}");
    EXPECT_EQ(select_number_range("CUSTOMERS"), 1);
    EXPECT_EQ(range_from, 1);
    EXPECT_EQ(range_to, 999999999);
    EXPECT_EQ(dumped(0, 16, 26, 15), "Range Selection");
    EXPECT_EQ(dumped(0, 17, 34, 35), "Select A Number Range for CUSTOMERS");
    EXPECT_EQ(dumped(0, 19, 26, 24), "Starting FROM Number : 1");
    EXPECT_EQ(dumped(1, 21, 26, 32), "Ending   TO   Number : 999999999");

    keys("120{Enter}7500{Enter}");
    EXPECT_EQ(select_number_range("BILLS"), 1);
    keys("{Dump}{Enter}{Dump}{Enter}");
    EXPECT_EQ(select_number_range("BILLS"), 1);
    EXPECT_EQ(dumped(2, 17, 34, 31), "Select A Number Range for BILLS");
    // Character 219 of code page 437 is the full block that fills the rest of the field. Finding
    // it right after the number shows that no digit of a longer earlier value remains.
    EXPECT_EQ(dumped(2, 19, 49, 4), "120" + std::string(1, char(219)));
    EXPECT_EQ(dumped(3, 21, 49, 5), "7500" + std::string(1, char(219)));
    EXPECT_EQ(range_from, 120);
    EXPECT_EQ(range_to, 7500);
}

TEST_F(ReportOutput, AnEndingNumberBelowTheStartingNumberBecomesTheStartingNumber) {
    keys("500{Enter}20{Enter}");
    EXPECT_EQ(select_number_range("BILLS"), 1);
    EXPECT_EQ(range_from, 500);
    EXPECT_EQ(range_to, 500);
    keys("{Del}{Enter}{Enter}");  // an emptied field reads as 0
    EXPECT_EQ(select_number_range("BILLS"), 1);
    EXPECT_EQ(range_from, 0);
    EXPECT_EQ(range_to, 500);
    // Too large for 32 bits, the number is read as INT32_MAX. The TO number offered is still 500,
    // which is now below it and is raised to the same value.
    keys("99999999999{Enter}{Enter}");
    EXPECT_EQ(select_number_range("BILLS"), 1);
    EXPECT_EQ(range_from, INT32_MAX);
    EXPECT_EQ(range_to, INT32_MAX);
}

TEST_F(ReportOutput, EscapeInEitherNumberFieldCancelsAndTheStartingNumberStays) {
    fill_pattern();
    keys("{Esc}");
    EXPECT_EQ(select_number_range("BILLS"), 0);
    // Even an Escape in the first field leaves the offered 1 in range_from, so a value there is no
    // sign of a choice made; only the result 0 tells that the dialog was cancelled.
    EXPECT_EQ(range_from, 1);
    keys("42{Enter}{Esc}");
    EXPECT_EQ(select_number_range("BILLS"), 0);
    EXPECT_TRUE(screen_is_pattern());
    EXPECT_EQ(range_from, 42);
    EXPECT_EQ(range_to, 999999999);
    keys("{Dump}{Esc}");
    EXPECT_EQ(select_number_range("BILLS"), 0);
    EXPECT_EQ(dumped(0, 19, 49, 2), "42");
}

}  // namespace
