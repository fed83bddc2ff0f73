// The rooms of the source tree and who may include whom: app on top, then reports and
// utils, billing, maint, store, ui, the values below the screen, and platform at the
// bottom, the only room that talks to SQLite, curses or the operating system; tools sit
// beside app. Only the engine's own files reach its inner headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::map<std::string, int> room_rank = {
    {"platform", 0}, {"values", 1}, {"ui", 2},      {"store", 3}, {"maint", 4},
    {"billing", 5},  {"reports", 6}, {"utils", 6}, {"app", 7},   {"tools", 7},
};

// System headers that only the platform layer may include.
const char* const platform_only_headers[] = {
    "sqlite3.h", "curses.h", "ncurses.h", "ncursesw/", "term.h", "unistd.h", "fcntl.h", "sys/",
    "strings.h", "signal.h", "dirent.h", "termios.h", "pwd.h", "pthread.h", "langinfo.h", "pty.h",
    "poll.h", "dlfcn.h", "wchar.h",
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
    size_t slash = include.text.find('/');
    if (slash == std::string::npos) return "";  // a header beside the file (tools)
    std::string target = include.text.substr(0, slash);
    auto to = room_rank.find(target);
    if (to == room_rank.end()) return "";
    if (include.text.rfind("platform/engine/", 0) == 0 && !in_engine_folder)
        return "only the engine includes its inner header " + include.text;
    if (target == room) return "";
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
        {"billing", false, {"billing/lookups.h", false}, true},
        {"store", false, {"ui/messages.h", false}, true},
        {"ui", false, {"store/tables.h", false}, false},
        {"store", false, {"app/config.h", false}, false},
        {"maint", false, {"billing/lookups.h", false}, false},
        {"reports", false, {"utils/purge.h", false}, false},
        {"app", false, {"reports/aging.h", false}, true},
        {"tools", false, {"billing/balances.h", false}, true},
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
        {"values", false, {"ui/messages.h", false}, false},
        {"values", false, {"store/records.h", false}, false},
        {"values", false, {"curses.h", true}, false},
        {"platform", false, {"values/dates.h", false}, false},
        {"store", false, {"sqlite3.h", true}, false},
        {"ui", false, {"curses.h", true}, false},
        {"app", false, {"unistd.h", true}, false},
        {"tools", false, {"sys/stat.h", true}, false},
        {"platform", false, {"sqlite3.h", true}, true},
        {"ui", false, {"cstdio", true}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layer_violation(c.room, c.engine_folder, c.include).empty(), c.allowed)
            << c.room << " including " << c.include.text;
}

TEST(Layers, EverySourceFileIncludesOnlyRoomsBelowIt) {
    const fs::path top = TALLYON_SOURCE_DIR;
    std::vector<std::string> violations;
    int files = 0;
    for (const auto& [room, rank] : room_rank) {
        fs::path dir = room == "tools" ? top / "tools" : top / "src" / room;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            ++files;
            bool engine_folder = entry.path().parent_path() == top / "src" / "platform" / "engine";
            for (const Include& include : includes_of(entry.path())) {
                std::string why = layer_violation(room, engine_folder, include);
                if (!why.empty()) violations.push_back(fs::relative(entry.path(), top).string() + ": " + why);
            }
        }
    }
    EXPECT_GT(files, 50);
    for (const std::string& v : violations) ADD_FAILURE() << v;
}

}  // namespace
