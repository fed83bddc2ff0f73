#include <string>
#include <vector>

#include "day_numbers.h"
#include "platform/engine.h"
#include "platform/fixed_clock.h"
#include "screen_fixture.h"
#include "ui/date_field.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "values/dates.h"

namespace {

using DateField = ScreenTest;

struct DateEntryCase {
    int today;       // today's year; the day is December 20
    int32_t stored;  // the date the field starts with
    const char* script;
    const char* offered;  // the field as first shown
    int result;
    int32_t date;       // the date afterwards
    const char* shown;  // the field afterwards, 10 cells
    bool error;         // error 10 shown (a second dump in the script)
};

TEST_F(DateField, EntersDatesAfter1999) {
    const DateEntryCase cases[] = {
        // The stored date offered as MM/DD/YY; Enter keeps it.
        {2026, day_number(12, 20, 2026), "{Enter}", "12/20/26", 1, day_number(12, 20, 2026), "12/20/26  ", false},
        {1993, day_number(1, 1, 2000), "{Enter}", "01/01/00", 1, day_number(1, 1, 2000), "01/01/00  ", false},
        // A date outside the window of two-digit years is kept too when left as shown.
        {2026, day_number(1, 1, 1906), "{Enter}", "01/01/06", 1, day_number(1, 1, 1906), "01/01/06  ", false},
        {2026, day_number(1, 1, 1906), "01/02/06{Enter}", "01/01/06", 1, day_number(1, 2, 2006), "01/02/06  ", false},
        // Ten characters fit: the year typed in full, then shown in two digits.
        {2026, 0, "12/20/2026{Enter}", "", 1, day_number(12, 20, 2026), "12/20/26  ", false},
        {1993, 0, "1/7/5{Enter}", "", 1, day_number(1, 7, 2005), "01/07/05  ", false},
        {2026, 0, "1/7/47{Enter}", "", 1, day_number(1, 7, 1947), "01/07/47  ", false},
        // Text after the year is refused with error 10 and offered again as typed.
        {1993, day_number(1, 7, 1993), "1/7/93 x{Enter}{Dump}{Enter}{Bksp}{Bksp}{Enter}", "01/07/93", 1,
         day_number(1, 7, 1993), "01/07/93  ", true},
        {2026, 0, "1/7/93 x{Enter}{Dump}{Enter}{Esc}", "", KEY_ESCAPE_CODE, 0, "1/7/93 x  ", true},
        {2026, day_number(12, 20, 2026), "{Esc}", "12/20/26", KEY_ESCAPE_CODE, day_number(12, 20, 2026), "12/20/26  ",
         false},
    };
    for (const DateEntryCase& c : cases) {
        SCOPED_TRACE(c.script);
        clock_fix(ClockReading{c.today, 12, 20, 10, 15, 0, 0});
        take_todays_date();
        size_t first = dump_lines().size();
        keys(std::string("{Dump}") + c.script);
        int32_t date = c.stored;
        EXPECT_EQ(edit_date_at(2, 69, &date), c.result);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(keys_left(), 0);
        std::vector<std::string> lines = dump_lines();
        ASSERT_EQ(lines.size(), first + (c.error ? 50 : 25));
        const std::string offered = c.offered;
        EXPECT_EQ(dumped_text(lines, first, 2, 69, int(offered.size()) + 1), offered + "\u2588");  // and the cursor
        EXPECT_EQ(text_at(2, 69, 10), c.shown);
        if (c.error) {
            std::string error_screen;
            for (size_t i = first + 25; i < lines.size(); ++i) error_screen += lines[i];
            EXPECT_NE(error_screen.find("INVALID DATE - Must be MM/DD/YY -or- MMDDYY"), std::string::npos);
        }
    }
}

TEST_F(DateField, TakesTenCharactersAndNoMore) {
    keys("12/20/20261{Enter}");
    int32_t date = 0;
    EXPECT_EQ(edit_date_at(2, 69, &date), 1);
    EXPECT_EQ(bells(), 1);
    EXPECT_EQ(date, day_number(12, 20, 2026));
}

// The receipt screens and the report dialogs offer the date again after a refused text
// and may leave the date taken as it was typed; the field blanks its cells before each entry.
TEST_F(DateField, ARefusedTextIsOfferedAgainAsTypedOrTheDateAgain) {
    const struct {
        bool again_as_typed;
        bool show_taken;
        const char* offered_again;  // after error 10
        const char* shown;          // the fourteen cells from the field afterwards
    } cases[] = {
        {true, true, "1/40/26", "12/21/26    XX"},
        {false, true, "12/20/26", "12/21/26    XX"},
        {true, false, "1/40/26", "12212026    XX"},
        {false, false, "12/20/26", "12212026    XX"},
    };
    clock_fix(ClockReading{2026, 12, 20, 10, 15, 0, 0});
    take_todays_date();
    int32_t taken = 0;
    ASSERT_EQ(parse_date("12/21/2026", &taken), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered_again);
        put_text_at(2, 20, "XXXXXXXXXXXXXXXX");
        keys("1/40/26{Enter}{Enter}{Dump}12212026{Enter}");
        size_t first = dump_lines().size();
        int32_t date = today_date;
        EXPECT_EQ(edit_date(::DateField{2, 20, 12, c.again_as_typed, c.show_taken}, &date), 1);
        EXPECT_EQ(date, taken);
        EXPECT_EQ(keys_left(), 0);
        const std::string offered = c.offered_again;
        EXPECT_EQ(dumped_text(dump_lines(), first, 2, 20, int(offered.size()) + 1), offered + "\u2588");
        EXPECT_EQ(text_at(2, 20, 14), c.shown);
    }
}

TEST_F(DateField, EscapeAfterARefusalKeepsTheDate) {
    clock_fix(ClockReading{2026, 12, 20, 10, 15, 0, 0});
    take_todays_date();
    keys("13/13/13{Enter}{Enter}{Esc}");
    int32_t date = today_date;
    EXPECT_EQ(edit_date(::DateField{2, 20, DATE_FIELD_WIDTH, false, true}, &date), KEY_ESCAPE_CODE);
    EXPECT_EQ(date, today_date);
    EXPECT_EQ(keys_left(), 0);
}

}  // namespace
