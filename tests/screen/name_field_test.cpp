/*
 * Types key scripts into the name field and checks how it ends, the text it leaves and the
 * refusals on the way. A blank field is refused until a text or Escape comes.
 */
#include <cstring>
#include <string>

#include "screen_fixture.h"
#include "ui/keyboard.h"
#include "ui/name_field.h"

namespace {

using NameField = ScreenTest;

TEST_F(NameField, ABlankTextIsRefusedAndDeleteInAnyCaseAsksForTheRecordToGo) {
    // A refusal uses up two keys, the Enter refused and one that answers the error:
    // {Enter}{Esc}{Enter}{Enter}B{Enter} is refused twice before B is taken.
    const struct {
        const char* stored;
        const char* script;
        NameEntry result;
        const char* text;
        int refusals;  // error 31 each time, with its bell
    } cases[] = {
        {"Old Name", "{Enter}", NameEntry::entered, "Old Name", 0},
        {"", "Acme{Enter}", NameEntry::entered, "Acme", 0},
        {"", "{Enter}{Enter}Acme{Enter}", NameEntry::entered, "Acme", 1},
        {"", "{Enter}{Esc}{Enter}{Enter}B{Enter}", NameEntry::entered, "B", 2},
        {"", "   {Enter}", NameEntry::entered, "   ", 0},  // blanks are a text
        {"Old Name", "DELETE{Enter}", NameEntry::delete_word, "DELETE", 0},
        {"", "delete{Enter}", NameEntry::delete_word, "delete", 0},
        {"", "DeLeTe{Enter}", NameEntry::delete_word, "DeLeTe", 0},
        {"", "DELETED{Enter}", NameEntry::entered, "DELETED", 0},
        {"", " DELETE{Enter}", NameEntry::entered, " DELETE", 0},
        {"Old Name", "x{Esc}", NameEntry::escape, "x", 0},
        {"", "{Enter}{Enter}{Esc}", NameEntry::escape, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        keys(c.script);
        char text[36];
        std::strcpy(text, c.stored);
        // The bell count runs on from case to case, so only its growth is compared.
        int bells_before = bells();
        EXPECT_EQ(edit_name_at(4, 8, text, 35), c.result);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(bells() - bells_before, c.refusals);
        EXPECT_EQ(keys_left(), 0);
    }
}

TEST_F(NameField, TheRefusalIsError31) {
    // The dump is taken while the error stands; the next Enter answers it and A is then typed.
    keys("{Enter}{Dump}{Enter}A{Enter}");
    char text[36] = "";
    EXPECT_EQ(edit_name_at(4, 8, text, 35), NameEntry::entered);
    EXPECT_TRUE(contains(dumps(), "$$$ ERROR 31 / 0 $$$"));
}

}  // namespace
