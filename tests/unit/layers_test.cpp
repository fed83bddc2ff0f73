// The rooms of the source tree and who may include whom: app on top, then reports and
// utils, billing, maint, store, ui, the values below the screen, and platform at the
// bottom, the only room that talks to SQLite, curses or the operating system; tools sit
// beside app. The billing rules, a room of billing/ beside maint, never include the
// screen library, so that they run without a screen. Only the engine's own files reach
// its inner headers, and no room above the store reaches the engine itself: the table
// layer is the way to the books.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A room is a folder of src/ (tools/ for tools); a room inside another one's folder,
// such as billing/rules, is a room of its own.
const std::map<std::string, int> room_rank = {
    {"platform", 0}, {"values", 1},  {"ui", 2},    {"store", 3}, {"maint", 4}, {"billing/rules", 4},
    {"billing", 5},  {"reports", 6}, {"utils", 6}, {"app", 7},   {"tools", 7},
};

// Rooms below a room that it still may not include.
const std::map<std::string, std::vector<std::string>> never_included = {
    {"billing/rules", {"ui"}},
};

// The room of a path inside src/ (a file, or an include's text): the longest room that
// begins it; "" for none.
std::string room_of(const std::string& path) {
    std::string found;
    for (const auto& [room, rank] : room_rank)
        if (path.rfind(room + "/", 0) == 0 && room.size() > found.size()) found = room;
    return found;
}

bool above_the_store(const std::string& room) { return room_rank.at(room) > room_rank.at("store"); }

bool never_includes(const std::string& room, const std::string& target) {
    auto never = never_included.find(room);
    if (never == never_included.end()) return false;
    for (const std::string& n : never->second)
        if (n == target) return true;
    return false;
}

// System headers that only the platform layer may include.
const char* const platform_only_headers[] = {
    "sqlite3.h", "curses.h", "ncurses.h", "ncursesw/", "term.h",      "unistd.h",   "fcntl.h",    "sys/",
    "strings.h", "signal.h", "dirent.h",  "termios.h", "pwd.h",       "pthread.h",  "langinfo.h", "pty.h",
    "poll.h",    "dlfcn.h",  "wchar.h",   "cairo",     "fontconfig/", "ft2build.h", "hpdf",
};

struct Include {
    std::string text;  // what stands between the quotes or angle brackets
    bool system;       // <...>
};

// Empty when the include is allowed in a file of this room (and of the engine's folder or
// not), else why not.
std::string layer_violation(const std::string& room, bool in_engine_folder, const Include& include) {
    if (include.system) {
        if (room == "platform") return "";
        for (const char* header : platform_only_headers)
            if (include.text.rfind(header, 0) == 0) return "only src/platform may include <" + include.text + ">";
        return "";
    }
    std::string target = room_of(include.text);
    if (target.empty()) return "";  // a header beside the file (tools)
    auto to = room_rank.find(target);
    if (include.text.rfind("platform/engine/", 0) == 0 && !in_engine_folder)
        return "only the engine includes its inner header " + include.text;
    if (include.text == "platform/engine.h" && above_the_store(room))
        return room + " may not include " + include.text + " (the engine is reached through the store)";
    if (target == room) return "";
    if (never_includes(room, target)) return room + " never includes " + include.text;
    if (target == "tools" || target == "app") return room + " may not include " + include.text + " (a room on top)";
    if (to->second >= room_rank.at(room)) return room + " may not include " + include.text + " (not a room below)";
    return "";
}

std::vector<Include> includes_of(const fs::path& file) {
    std::vector<Include> found;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, 8, "#include") != 0) continue;
        size_t open = line.find_first_of("\"<", at + 8);
        if (open == std::string::npos) continue;
        char close = line[open] == '"' ? '"' : '>';
        size_t end = line.find(close, open + 1);
        if (end == std::string::npos) continue;
        found.push_back(Include{line.substr(open + 1, end - open - 1), close == '>'});
    }
    return found;
}

TEST(Layers, TheRuleRefusesIncludesThatCrossTheLayersTheWrongWay) {
    const struct {
        const char* room;
        bool engine_folder;
        Include include;
        bool allowed;
    } cases[] = {
        {"billing", false, {"store/tables.h", false}, true},
        {"billing", false, {"billing/rules/lookups.h", false}, true},
        {"store", false, {"ui/messages.h", false}, true},
        {"ui", false, {"store/tables.h", false}, false},
        {"store", false, {"app/config.h", false}, false},
        {"maint", false, {"billing/rules/lookups.h", false}, false},
        {"reports", false, {"utils/purge.h", false}, false},
        {"app", false, {"reports/aging.h", false}, true},
        {"tools", false, {"billing/rules/balances.h", false}, true},
        {"tools", false, {"app/main.h", false}, false},
        {"billing", false, {"tools/book_writer.h", false}, false},
        {"store", false, {"platform/engine.h", false}, true},
        {"store", false, {"platform/engine/engine_state.h", false}, false},
        {"platform", false, {"platform/engine/engine_state.h", false}, false},
        {"platform", true, {"platform/engine/engine_state.h", false}, true},
        {"platform", false, {"ui/screen.h", false}, false},
        {"ui", false, {"values/dates.h", false}, true},
        {"billing", false, {"values/amounts.h", false}, true},
        {"values", false, {"platform/engine.h", false}, true},
        {"ui", false, {"platform/engine.h", false}, true},
        {"maint", false, {"platform/engine.h", false}, false},
        {"billing/rules", false, {"platform/engine.h", false}, false},
        {"utils", false, {"platform/engine.h", false}, false},
        {"app", false, {"platform/engine.h", false}, false},
        {"tools", false, {"platform/engine.h", false}, false},
        {"app", false, {"platform/books_lock.h", false}, true},
        {"values", false, {"ui/messages.h", false}, false},
        {"values", false, {"store/records.h", false}, false},
        {"values", false, {"curses.h", true}, false},
        {"platform", false, {"values/dates.h", false}, false},
        {"reports", false, {"billing/rules/balances.h", false}, true},
        {"billing", false, {"billing/bill_lines.h", false}, true},
        {"billing/rules", false, {"billing/rules/lookups.h", false}, true},
        {"billing/rules", false, {"store/tables.h", false}, true},
        {"billing/rules", false, {"values/amounts.h", false}, true},
        {"billing/rules", false, {"ui/messages.h", false}, false},
        {"billing/rules", false, {"ui/screen.h", false}, false},
        {"billing/rules", false, {"billing/bill_lines.h", false}, false},
        {"billing/rules", false, {"maint/customer_maintenance.h", false}, false},
        {"billing/rules", false, {"reports/invoices.h", false}, false},
        {"ui", false, {"billing/rules/balances.h", false}, false},
        {"store", false, {"sqlite3.h", true}, false},
        {"ui", false, {"curses.h", true}, false},
        {"app", false, {"unistd.h", true}, false},
        {"tools", false, {"sys/stat.h", true}, false},
        {"platform", false, {"sqlite3.h", true}, true},
        {"reports", false, {"cairo-pdf.h", true}, false},
        {"platform", false, {"cairo-pdf.h", true}, true},
        {"ui", false, {"cstdio", true}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layer_violation(c.room, c.engine_folder, c.include).empty(), c.allowed)
            << c.room << " including " << c.include.text;
}

TEST(Layers, EverySourceFileIncludesOnlyRoomsBelowIt) {
    const fs::path top = TALLYON_SOURCE_DIR;
    std::vector<std::string> violations;
    std::map<std::string, int> files;
    for (const auto& [room, rank] : room_rank) {
        fs::path dir = room == "tools" ? top / "tools" : top / "src" / room;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            // A file of a room inside this one's folder is checked as that room's.
            if (room != "tools" && room_of(fs::relative(entry.path(), top / "src").string()) != room) continue;
            ++files[room];
            bool engine_folder = entry.path().parent_path() == top / "src" / "platform" / "engine";
            for (const Include& include : includes_of(entry.path())) {
                std::string why = layer_violation(room, engine_folder, include);
                if (!why.empty()) violations.push_back(fs::relative(entry.path(), top).string() + ": " + why);
            }
        }
    }
    int all = 0;
    for (const auto& [room, count] : files) all += count;
    EXPECT_GT(all, 50);
    for (const char* room : {"values", "billing/rules"}) EXPECT_GT(files[room], 0) << room;
    for (const std::string& v : violations) ADD_FAILURE() << v;
}

// An engine operation called on a line of code, as its name; "" for none. Store headers
// such as records.h include the engine's header, so a room above the store could call
// the engine without including it: its calls are looked for as well.
std::string engine_call_in(const std::string& line) {
    std::string code = line.substr(0, line.find("//"));
    for (size_t at = code.find("engine_"); at != std::string::npos; at = code.find("engine_", at + 1)) {
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_')) continue;
        size_t end = at;
        while (end < code.size() && (std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_')) ++end;
        size_t open = code.find_first_not_of(" \t", end);
        if (open != std::string::npos && code[open] == '(') return code.substr(at, end - at);
    }
    return "";
}

TEST(Layers, EngineCallsAreFoundInCodeAndNotInComments) {
    const struct {
        const char* line;
        const char* call;
    } cases[] = {
        {"    engine_record_count(table_handles[slot], &count);", "engine_record_count"},
        {"    if (!engine_database_exists(directory)) return;", "engine_database_exists"},
        {"    int16_t s = engine_first_record (table);", "engine_first_record"},
        {"    return x; // engine_begin_batch() groups the writes", ""},
        {"// engine_end_reads ends the read transaction", ""},
        {"    check_engine_state(1);", ""},
        {"    if (status == ENGINE_BUSY) return status;", ""},
        {"    bool engine_ready = true;", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(engine_call_in(c.line), c.call) << c.line;
}

TEST(Layers, NoRoomAboveTheStoreCallsTheEngine) {
    const fs::path top = TALLYON_SOURCE_DIR;
    std::vector<std::string> violations;
    int files = 0;
    for (const auto& [room, rank] : room_rank) {
        if (!above_the_store(room)) continue;
        fs::path dir = room == "tools" ? top / "tools" : top / "src" / room;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            if (room != "tools" && room_of(fs::relative(entry.path(), top / "src").string()) != room) continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::string call = engine_call_in(line);
                if (!call.empty())
                    violations.push_back(fs::relative(entry.path(), top).string() + ":" + std::to_string(number) +
                                         ": " + room + " calls " + call + " (the engine is reached through the store)");
            }
        }
    }
    EXPECT_GT(files, 40);
    for (const std::string& v : violations) ADD_FAILURE() << v;
}

// The console (the screen and the keys) and the printer port are two halves of the
// platform that meet only in the wait step (platform/blocking_wait.h): a file of one half
// includes no header of the other. A file belongs to a half by its name.
std::string platform_half(const std::string& stem) {
    if (stem.rfind("printer", 0) == 0) return "printer";
    for (const char* console : {"console", "terminal", "script_console"})
        if (stem.rfind(console, 0) == 0) return "console";
    return "";
}

// Empty when a platform file of this name may include this, else why not.
std::string platform_half_violation(const std::string& stem, const Include& include) {
    if (include.system || include.text.rfind("platform/", 0) != 0) return "";
    std::string from = platform_half(stem);
    std::string to = platform_half(fs::path(include.text).stem().string());
    if (from.empty() || to.empty() || from == to) return "";
    return "the " + from + " may not include the " + to + "'s " + include.text + " (they meet in the wait step)";
}

TEST(Layers, TheConsoleAndThePrinterMeetOnlyInTheWaitStep) {
    const struct {
        const char* stem;
        const char* include;
        bool allowed;
    } cases[] = {
        {"printer", "platform/console.h", false},
        {"printer_port", "platform/script_console.h", false},
        {"printer_capture", "platform/terminal.h", false},
        {"console", "platform/printer.h", false},
        {"terminal", "platform/printer_destination.h", false},
        {"script_console", "platform/printer_capture.h", false},
        {"console_start", "platform/printer_port.h", false},
        {"printer_port", "platform/blocking_wait.h", true},
        {"console", "platform/blocking_wait.h", true},
        {"blocking_wait", "platform/console.h", true},
        {"blocking_wait", "platform/printer.h", true},
        {"printer_port", "platform/printer_command.h", true},
        {"console_start", "platform/terminal.h", true},
        {"program_end", "platform/console.h", true},
        {"printer_destination", "platform/engine.h", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform_half_violation(c.stem, Include{c.include, false}).empty(), c.allowed)
            << c.stem << " including " << c.include;
}

TEST(Layers, NoPlatformFileIncludesTheOtherHalfOfTheConsoleAndThePrinter) {
    const fs::path platform = fs::path(TALLYON_SOURCE_DIR) / "src" / "platform";
    std::vector<std::string> violations;
    int halves = 0;
    for (const auto& entry : fs::recursive_directory_iterator(platform)) {
        std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        std::string stem = entry.path().stem().string();
        if (!platform_half(stem).empty()) ++halves;
        for (const Include& include : includes_of(entry.path())) {
            std::string why = platform_half_violation(stem, include);
            if (!why.empty()) violations.push_back(entry.path().filename().string() + ": " + why);
        }
    }
    EXPECT_GT(halves, 10);
    for (const std::string& v : violations) ADD_FAILURE() << v;
}

}  // namespace
