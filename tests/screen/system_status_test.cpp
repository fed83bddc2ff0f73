/*
 * Runs the system status action with scripted keys and checks what it puts on the screen. The
 * fixture's status() returns the lines dumped during one run: the text of the 25 screen rows
 * first, then their attributes, which is why the attribute checks pass an offset of 25. The tests
 * write bills or set company_rec first and then call status(). Those that loop over several sets
 * of bills delete one set before writing the next.
 */
#include <string>
#include <vector>

#include "store/keys.h"
#include "store/records.h"
#include "utilities_fixture.h"
#include "utils/system_status.h"
#include "values/dates.h"

namespace {

// The window's interior starts at screen row 7, column 6.
int row(int r) { return 6 + r; }
int col(int c) { return 5 + c; }

class SystemStatus : public UtilitiesTest {
protected:
    // Dumps of earlier runs in the same test stay in the output, so the number of lines already
    // there is taken first and only those added by this run are returned. The dumps come before
    // {Enter} so that they show the window while it is still open.
    std::vector<std::string> status() {
        size_t first = dump_lines().size();
        run_action(system_status, "{Dump}{DumpAttr}{Enter}");
        auto lines = dump_lines();
        return std::vector<std::string>(lines.begin() + long(first), lines.end());
    }

    // A bill dated as given ("" for no date).
    void add_dated_bill(long number, const char* date) {
        // The bill must exist before the UPDATE can find it by its padded text key. A bill_date of
        // 0 stands for no date.
        add_bill(number, 10, 10);
        char key[6];
        make_bill_key(key, sizeof key, number);
        sql("UPDATE TK_SCBHD SET bill_date = " + std::to_string(date[0] ? day_of(date) : 0) + " WHERE bill_number = '" +
            key + "'");
    }

    static std::string shown_date(const char* date) { return format_date(nullptr, day_of(date)); }
};

TEST_F(SystemStatus, AnEmptyBookShowsZerosAndNoDates) {
    auto lines = status();
    ASSERT_EQ(lines.size(), 50u);
    // Row 0 is the top row of the frame, which holds the title; row 15 at the end of this test is
    // its bottom row.
    EXPECT_TRUE(shows(lines, 0, row(0), col(0) + 2, "System Status Display"));
    EXPECT_TRUE(shows(lines, 0, row(2), col(1), " CUSTOMERS:      2"));
    EXPECT_TRUE(shows(lines, 0, row(3), col(1), "  SERVICES:      3"));
    EXPECT_TRUE(shows(lines, 0, row(4), col(1), "  RECEIPTS:      0"));
    EXPECT_TRUE(shows(lines, 0, row(5), col(1), "     BILLS:      0   BILL LINES:      0  AVG LINES/BILL:    0"));
    EXPECT_TRUE(shows(lines, 0, row(7), col(1), " EARLIEST BILL DATE:               STARTING BILL NUMBER: 0 "));
    EXPECT_TRUE(shows(lines, 0, row(8), col(1), "   LSTEST BILL DATE:                 ENDING BILL NUMBER: 0 "));
    EXPECT_TRUE(shows(lines, 0, row(10), col(1), "  NEXT BILL  NUMBER:    101"));
    EXPECT_TRUE(shows(lines, 0, row(11), col(1), "          FORM TYPE:      0  PLAIN PAPER"));
    EXPECT_TRUE(shows(lines, 0, row(14), col(1), std::string(69, ' ')));
    EXPECT_EQ(dumped_attr(lines, 25, row(2), col(1)), "30");   // labels: C_HDGTXT on C_MAINT
    EXPECT_EQ(dumped_attr(lines, 25, row(2), col(18)), "3E");  // values: C_HLTTXT on C_MAINT
    EXPECT_EQ(dumped_attr(lines, 25, row(5), col(61)), "3E");
    EXPECT_EQ(dumped_attr(lines, 25, row(11), col(30)), "3E");
    EXPECT_EQ(dumped_attr(lines, 25, row(7), col(58)), "3E");
    EXPECT_TRUE(shows(lines, 0, row(15), col(0), "\xC0\xC4\xC4"));
}

// The day numbers decide, not the shown text: 01/07/93 is the latest date of the second case
// although it sorts before 12/15/92 as text. The undated bill of the first case is stored with 0
// and must not count as the earliest.
TEST_F(SystemStatus, TheDatesAreTheEarliestAndLatestFound) {
    const struct {
        std::vector<const char*> dates;
        std::string earliest, latest;
    } cases[] = {
        // Only after 2000, and one bill without a date.
        {{"03/15/2026", "12/20/2026", "", "07/04/2001"}, shown_date("07/04/2001"), shown_date("12/20/2026")},
        {{"12/15/1992", "01/07/1993", "12/31/1992"}, "12/15/92", "01/07/93"},
        {{"02/29/2024"}, shown_date("02/29/2024"), shown_date("02/29/2024")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.earliest + " to " + c.latest);
        long number = 101;
        for (const char* date : c.dates) add_dated_bill(number++, date);
        auto lines = status();
        EXPECT_TRUE(shows(lines, 0, row(7), col(22), c.earliest + " "));
        EXPECT_TRUE(shows(lines, 0, row(8), col(22), c.latest + " "));
        EXPECT_EQ(dumped_attr(lines, 25, row(7), col(22)), "3E");
        // The next case numbers its bills from 101 again, and leftover dates would change its
        // result.
        sql("DELETE FROM TK_SCBHD");
    }
}

TEST_F(SystemStatus, BillNumbersAreTheLowestAndHighestWhateverTheOrderWritten) {
    for (const std::vector<long>& order : {std::vector<long>{101, 250}, std::vector<long>{250, 101}}) {
        SCOPED_TRACE(order[0]);
        for (long number : order) add_bill(number, 10, 10);
        auto lines = status();
        EXPECT_TRUE(shows(lines, 0, row(5), col(13), "     2"));
        EXPECT_TRUE(shows(lines, 0, row(7), col(58), "101 "));
        EXPECT_TRUE(shows(lines, 0, row(8), col(58), "250 "));
        sql("DELETE FROM TK_SCBHD");
    }
}

TEST_F(SystemStatus, TheAverageIsRoundedDownAndTheFormTypeNamed) {
    // Six bills of 3 lines and one of 2 make 20 lines; 20 / 7 is 2.86 and shows as 2.
    for (long number = 1; number <= 7; ++number) add_bill_with(number, 10, 10, number <= 6 ? 3 : 2, 1);
    const struct {
        int16_t forms_type;
        const char* shown;
    } cases[] = {
        {0, "     0  PLAIN PAPER              "}, {1, "     1  TRACTOR FORM With NAME   "},
        {2, "     2  TRACTOR FORM WITHOUT Name"}, {-1, "    -1                          "},
        {3, "     3                          "},
    };
    // Types 0 to 2 have a name. For -1 and 3 the number still shows, followed by blanks in place
    // of the name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.forms_type);
        company_rec.forms_type = c.forms_type;
        company_rec.next_bill_number = 12345;
        auto lines = status();
        EXPECT_TRUE(shows(lines, 0, row(5), col(1), "     BILLS:      7   BILL LINES:     20  AVG LINES/BILL:    2"));
        EXPECT_TRUE(shows(lines, 0, row(4), col(13), "     7"));
        EXPECT_TRUE(shows(lines, 0, row(10), col(22), " 12345"));
        EXPECT_TRUE(shows(lines, 0, row(11), col(22), c.shown));
        EXPECT_TRUE(shows(lines, 0, row(7), col(58), "1 "));
        EXPECT_TRUE(shows(lines, 0, row(8), col(58), "7 "));
    }
}

}  // namespace
