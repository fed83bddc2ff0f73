/*
 * Checks how parse_key_script turns script text into key codes and the ahead flag. The tests on
 * valid notation compare codes through one helper, while the tests on the flag and on errors call
 * the parser directly, since the helper keeps neither.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script_console.h"

namespace {

// A failed parse is reported with the parser's message but does not stop here, so the caller's
// comparison then fails as well.
std::vector<int> codes(const std::string& script) {
    std::vector<ScriptKey> keys;
    std::string error;
    EXPECT_TRUE(parse_key_script(script, &keys, &error)) << error;
    std::vector<int> result;
    for (const ScriptKey& key : keys) result.push_back(key.code);
    return result;
}

TEST(KeyScriptNotation, CharactersAndNamedKeys) {
    EXPECT_EQ(codes("aZ 9"), (std::vector<int>{'a', 'Z', ' ', '9'}));
    EXPECT_EQ(codes("{Enter}{Esc}{Bksp}{Tab}"), (std::vector<int>{13, 27, 8, 9}));
    EXPECT_EQ(codes("{F1}{F10}{Up}{Down}{PgUp}{PgDn}{Ins}{Del}"),
              (std::vector<int>{KEY_EXTENDED + 59, KEY_EXTENDED + 68, KEY_EXTENDED + 72, KEY_EXTENDED + 80,
                                KEY_EXTENDED + 73, KEY_EXTENDED + 81, KEY_EXTENDED + 82, KEY_EXTENDED + 83}));
    // Line breaks give no key, and a doubled brace stands for one literal brace.
    EXPECT_EQ(codes("a\nb\r\n{{}}"), (std::vector<int>{'a', 'b', '{', '}'}));
    EXPECT_EQ(codes("{Dump}{DumpAttr}"), (std::vector<int>{SCRIPT_DUMP_TEXT, SCRIPT_DUMP_ATTR}));
}

TEST(KeyScriptNotation, KeysNoScreenUsesAndNul) {
    EXPECT_EQ(codes("{F11}{F12}{ShiftTab}{ShiftF1}{CtrlLeft}{CtrlRight}{CtrlUp}{CtrlDown}"),
              (std::vector<int>{KEY_EXTENDED + 133, KEY_EXTENDED + 134, KEY_EXTENDED + 15, KEY_EXTENDED + 84,
                                KEY_EXTENDED + 115, KEY_EXTENDED + 116, KEY_EXTENDED + 141, KEY_EXTENDED + 145}));
    EXPECT_EQ(codes("{ShiftLeft}{ShiftRight}{ShiftUp}{ShiftDown}"),
              (std::vector<int>{KEY_EXTENDED + 175, KEY_EXTENDED + 177, KEY_EXTENDED + 172, KEY_EXTENDED + 180}));
    // The explicit length 5 matters: without it the string would end at the first NUL and hold
    // only "a".
    EXPECT_EQ(codes(std::string("a\0P\0;", 5)), (std::vector<int>{'a', 'P', ';'}));  // NUL is no key
}

TEST(KeyScriptNotation, AheadMarksOnlyTheNextKey) {
    std::vector<ScriptKey> keys;
    std::string error;
    ASSERT_TRUE(parse_key_script("a{Ahead}{Esc}b", &keys, &error));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_FALSE(keys[0].ahead);
    EXPECT_TRUE(keys[1].ahead);
    EXPECT_FALSE(keys[2].ahead);
}

TEST(KeyScriptNotation, UnknownNamesAndOpenBracesAreErrors) {
    // "x{" has a good key before the fault, so it shows that a failed parse hands back no partial
    // list.
    for (const char* script : {"{Frob}", "{Enter", "{}", "x{"}) {
        std::vector<ScriptKey> keys;
        std::string error;
        EXPECT_FALSE(parse_key_script(script, &keys, &error)) << script;
        EXPECT_FALSE(error.empty()) << script;
        EXPECT_TRUE(keys.empty()) << script;
    }
}

}  // namespace
