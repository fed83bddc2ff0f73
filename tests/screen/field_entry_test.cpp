/*
 * Scripts keystrokes into the field editor and checks what comes back: the edited buffer, the code
 * of the key that ended the entry, the bells rung and the cells left on screen. Keys must be
 * queued before the call that reads them, since the editor takes them from the queue. Where a test
 * checks keys_left(), zero proves that the call consumed its whole script. Later tests cover the
 * F1 hint, the one-field upper-case switch, the yes/no question and the raw key reads.
 */
#include <cstring>
#include <string>

#include "screen_fixture.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

using FieldEntry = ScreenTest;

// Rows count from 1. The dump must hold at least that many lines: a failed find gives npos, and
// adding 1 wraps to 0, restarting at the first line.
std::string dump_line(const std::string& dump, int row) {
    size_t start = 0;
    for (int r = 1; r < row; ++r) start = dump.find('\n', start) + 1;
    return dump.substr(start, dump.find('\n', start) - start);
}

struct EditCase {
    const char* initial;
    // A negative width makes the field numeric; its magnitude is the number of characters, so -8
    // takes eight.
    int width;
    const char* script;
    const char* result;
    int key;
    int bells;
};

TEST_F(FieldEntry, EditingRules) {
    const EditCase cases[] = {
        {"1234", 10, "5{Enter}", "5", 13, 0},           // first key replaces the old text
        {"1234", 10, "{Bksp}{Enter}", "123", 13, 0},    // first Backspace takes one character
        {"1234", 10, "{Ins}5{Enter}", "12345", 13, 1},  // Insert keeps the text, with a bell
        {"1234", 4, "{Ins}5{Enter}", "1234", 13, 2},    // no room for the fifth
        {"12", -5, "a{Enter}", "", 13, 1},              // letter in a numeric field
        {"", -8, "+1.5-x{Enter}", "+1.5-", 13, 1},
        {"", 5, "abcdef{Enter}", "abcde", 13, 1},  // sixth character dropped
        {"abc", 5, "{Del}{Enter}", "", 13, 1},     // Delete empties the field
        {"abc", 5, "x{Del}yz{Enter}", "yz", 13, 1},
        {"abc", 5, "{F1}{Enter}", "", 13, 1},  // F1 without the hint
        {"", 5, "{Bksp}{Enter}", "", 13, 1},
        {"", 5, "a{Tab}b{Enter}", "ab", 13, 1},  // control characters are refused
        {"", 5, "ab{Esc}", "ab", 27, 0},         // Escape hands back what was typed
        {"abc", 5, "{Up}{Enter}", "", 13, 1},
        {"abc", 5, "{Enter}", "abc", 13, 0},
        {"ab", 5, "{Ins}{Bksp}{Bksp}{Bksp}c{Enter}", "c", 13, 2},
    };
    for (const EditCase& c : cases) {
        keys(c.script);
        char buffer[32];
        std::strcpy(buffer, c.initial);
        // bells() keeps counting across the cases of this loop, so each case is judged by the
        // difference.
        int before = bells();
        EXPECT_EQ(edit_field_at(1, 1, buffer, c.width), c.key) << c.initial << " / " << c.script;
        EXPECT_STREQ(buffer, c.result) << c.initial << " / " << c.script;
        EXPECT_EQ(bells() - before, c.bells) << c.initial << " / " << c.script;
        EXPECT_EQ(keys_left(), 0);
    }
}

TEST_F(FieldEntry, ScreenShowsTheEditedTextAndTheBlockCursor) {
    // The window's interior starts at screen row 5, column 10, so the field at window column 3
    // begins at screen column 12.
    open_window(5, 6, 10, 40, 15, 3, 0, 1);
    put_text_at(1, 1, "########################");
    keys("34{Dump}{Enter}");
    char buffer[16] = "xy";
    edit_field_at(1, 3, buffer, -8);
    std::string shown = dumps();
    // While the third key was awaited: the typed text and the block cursor after it,
    // the rest of the eight cleared cells blank.
    std::string row5 = dump_line(shown, 5);
    EXPECT_EQ(row5.substr(9, 4), "##34");
    // The block character takes three bytes in UTF-8, hence a length of 3 for one cell.
    EXPECT_EQ(row5.substr(13, 3), "\u2588");
    EXPECT_EQ(text_at(5, 10, 16), "##34      ######");
}

TEST_F(FieldEntry, F1EndsTheFieldOnlyWhileTheHintIsShown) {
    keys("{F1}");
    char buffer[16] = "123";
    show_f1_hint(1, 3, 1);
    // F1 arrives as 0 and then 59; the field returns the second code and leaves the text alone.
    EXPECT_EQ(edit_field_at(1, 1, buffer, 4), 59);
    EXPECT_STREQ(buffer, "123");
    show_f1_hint(0, 3, 1);
    EXPECT_FALSE(f1_hint_active);
    keys("{F2}{Enter}");  // F2 is not enabled
    show_f1_hint(1, 3, 1);
    std::strcpy(buffer, "");
    EXPECT_EQ(edit_field(buffer, 4), 13);
    // The count runs from the start of the test, so the one bell is F2's and leaving by F1 was
    // silent.
    EXPECT_EQ(bells(), 1);
}

TEST_F(FieldEntry, UpperCaseLastsForOneField) {
    keys("abc{Enter}abc{Enter}");
    char first[8] = "", second[8] = "";
    edit_upper_case = true;
    edit_field(first, 5);
    EXPECT_FALSE(edit_upper_case);
    edit_field(second, 5);
    EXPECT_STREQ(first, "ABC");
    EXPECT_STREQ(second, "abc");
}

TEST_F(FieldEntry, EditFieldAtBlanksTheWholeWidthFirst) {
    put_text_at(2, 1, "############");
    keys("{Enter}");
    char buffer[16] = "42";
    edit_field_at(2, 2, buffer, -8);
    EXPECT_EQ(text_at(2, 1, 12), "#42      ###");
}

TEST_F(FieldEntry, AskYesNoTakesOnlyYNOrEscape) {
    const struct {
        const char* script;
        int answer;
    } cases[] = {{"Y", 'y'}, {"y", 'y'}, {"xq1N", 'n'}, {"{F1}{Esc}", 27}, {"{Enter} n", 'n'}};
    for (const auto& c : cases) {
        keys(c.script);
        EXPECT_EQ(ask_yes_no(), c.answer) << c.script;
        EXPECT_EQ(keys_left(), 0) << c.script;
    }
}

TEST_F(FieldEntry, HintIsWhiteOnMagentaAndItsRemovalClearsIt) {
    set_colour(0, 3);
    show_f1_hint(1, 3, 5);
    EXPECT_EQ(text_at(3, 5, 23), "Press F1 for SELECTIONS");
    // High digit 5 is the magenta background, low digit F the bright white text. The 0x30 below is
    // black on cyan, the pair set before the hint.
    EXPECT_EQ(attr_at(3, 5), 0x5F);
    EXPECT_EQ(current_foreground(), 0);
    show_f1_hint(0, 3, 5);
    EXPECT_EQ(text_at(3, 5, 24), std::string(24, ' '));
    EXPECT_EQ(attr_at(3, 5), 0x30);
}

TEST_F(FieldEntry, KeysAndPushBack) {
    keys("{F1}a{Up}b");
    EXPECT_EQ(get_key(), 0);
    EXPECT_EQ(get_key(), 59);
    // A pushed-back key is read before the rest of the script: z, then a.
    unget_key('z');
    EXPECT_EQ(get_key(), 'z');
    EXPECT_EQ(get_key(), 'a');
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), 'b');  // the second code of Up went with the type-ahead
}

}  // namespace
