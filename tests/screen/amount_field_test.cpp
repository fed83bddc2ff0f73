/*
 * Feeds scripted keys to the amount field and checks what comes back: the result, the amount, the
 * screen and the number of unread keys. A test queues its keys first, because the edit call reads
 * them as it runs, and keys_left() of 0 then shows that the script matched the prompts. {Dump} in
 * a script adds a picture of 25 lines to the dumped lines, so the second picture starts at index
 * 25.
 */
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "ui/amount_field.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

using AmountFields = ScreenTest;

// Turns the refusal test round, since edit_amount_until goes on asking until its predicate returns
// true.
bool fits(double amount) { return !wide_amount_refused(amount); }

TEST_F(AmountFields, TheAmountIsReadAsTypedOrKeptToCentsAndAnEmptyFieldStandsForItsAmount) {
    const struct {
        const char* offer;  // "%11.2f" of 12.5 when set
        bool cents;
        double when_empty;
        const char* script;
        bool taken;
        double amount;
    } cases[] = {
        {"yes", true, 0, "{Enter}", true, 12.5},        {"yes", true, 0, "1.234{Enter}", true, 1.23},
        {"yes", false, 0, "1.234{Enter}", true, 1.234}, {"yes", true, 0, "-3{Enter}", true, -3},
        {nullptr, true, 7.456, "{Enter}", true, 7.46},  {nullptr, false, 7.456, "{Enter}", true, 7.456},
        {nullptr, false, 0, "{Enter}", true, 0},        {"yes", true, 7, "{Del}{Enter}", true, 7},
        {"yes", true, 0, "5{Esc}", false, -1},  // Escape leaves the amount as it was
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        keys(c.script);
        AmountField field{.row = 10, .col = 30, .width = 11, .cents = c.cents, .when_empty = c.when_empty};
        if (c.offer) offer_amount(&field, "%11.2f", 12.5);
        // Starts at a value that no accepted case gives, so the Escape row can show that the
        // variable was not written.
        double amount = -1;
        EXPECT_EQ(edit_amount(&field, &amount), c.taken);
        EXPECT_DOUBLE_EQ(amount, c.amount);
        EXPECT_EQ(keys_left(), 0);
    }
}

TEST_F(AmountFields, ARefusedAmountIsAskedAgainAsTyped) {
    // The first digit typed replaces the offered 12.50. The second Enter answers the error
    // message, and the backspace then cuts 999999999 to 99999999, which is accepted.
    keys("{Dump}999999999{Enter}{Enter}{Dump}{Bksp}{Enter}");
    AmountField field{.row = 10, .col = 30, .width = 11, .cents = true};
    offer_amount(&field, "%11.2f", 12.5);
    double amount = 0;
    EXPECT_TRUE(edit_amount_until(&field, &amount, fits));
    EXPECT_DOUBLE_EQ(amount, 99999999);
    EXPECT_EQ(keys_left(), 0);
    std::vector<std::string> lines = dump_lines();
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(dumped_text(lines, 0, 10, 30, 12), "      12.50\u2588");
    EXPECT_EQ(dumped_text(lines, 25, 10, 30, 10), "999999999\u2588");  // after error 48
    EXPECT_EQ(std::string(field.text), "99999999");
}

TEST_F(AmountFields, EscapeAfterARefusalEndsTheEntry) {
    keys("0{Enter}0{Enter}{Esc}");
    AmountField field{.row = 10, .col = 30, .width = 11};
    double amount = 5;
    // Counts the predicate's calls: one for each Enter, none for Escape.
    int asked = 0;
    EXPECT_FALSE(edit_amount_until(&field, &amount, [&](double a) {
        ++asked;
        return a != 0;
    }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(AmountFields, BeforeEachEntryTheFieldAndTheCellsItAsksForAreBlanked) {
    for (int blank : {0, 12, 14}) {
        SCOPED_TRACE(blank);
        put_text_at(10, 30, "XXXXXXXXXXXXXXXX");
        keys("7{Enter}");
        AmountField field{.row = 10, .col = 30, .width = 11, .blank = blank};
        double amount = 0;
        EXPECT_TRUE(edit_amount(&field, &amount));
        // The wider of the field and its blank count is cleared, less the cell holding the 7. With
        // 14 that is 13 spaces, leaving two of the sixteen X cells.
        const std::string cleared(size_t(blank > 11 ? blank : 11) - 1, ' ');
        EXPECT_EQ(text_at(10, 30, 16), ("7" + cleared + "XXXXXXXXXXXXXXXX").substr(0, 16));
    }
}

TEST_F(AmountFields, TheShortFormOffersTheValueInItsFormatOrNothing) {
    const struct {
        const char* format;
        const char* script;
        // The short form returns the key that ended the entry, not a flag.
        int key;
        double value;
        const char* offered;
    } cases[] = {
        {"%7.2f", "{Enter}", KEY_ENTER_CODE, 3.25, "   3.25"},
        {nullptr, "{Enter}", KEY_ENTER_CODE, 0, ""},
        {"%4.2f", "{Ins}5{Enter}", KEY_ENTER_CODE, 3.255, "3.25"},  // read as typed, not to cents
        {"%7.2f", "{Esc}", KEY_ESCAPE_CODE, 3.25, "   3.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        keys(std::string("{Dump}") + c.script);
        // Pictures pile up over the loop, so the start of this case's picture is taken before the
        // edit call adds it.
        size_t first = dump_lines().size();
        double value = 3.25;
        EXPECT_EQ(edit_amount_at(5, 10, 7, &value, c.format), c.key);
        EXPECT_DOUBLE_EQ(value, c.value);
        const std::string offered = c.offered;
        EXPECT_EQ(dumped_text(dump_lines(), first, 5, 10, int(offered.size()) + 1), offered + "\u2588");
    }
}

}  // namespace
