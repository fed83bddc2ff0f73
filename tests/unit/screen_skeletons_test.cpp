// The skeletons of the screens written as a test: the screens above ui open their windows
// through the window guards, edit dates and names through the one date and name field,
// and draw highlight bars through the one bar list, instead of writing them again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Rule {
    const char* text;                  // what only the allowed files may hold
    std::vector<std::string> allowed;  // paths inside src/, or folders ending in "/"
    const char* home;                  // where it belongs instead
};

const Rule rules[] = {
    {"open_window(", {"ui/", "app/menus.cpp"}, "ui/dialog_window.h or ui/action_screen.h"},
    {"close_window(", {"ui/", "app/menus.cpp"}, "ui/dialog_window.h or ui/action_screen.h"},
    {"parse_edited_date(", {"values/dates.", "ui/date_field.cpp"}, "ui/date_field.h"},
    {"\"DELETE\"", {"ui/name_field.cpp"}, "ui/name_field.h"},
    {"ERR_BLANK_FIELD", {"values/error_numbers.h", "ui/name_field.cpp"}, "ui/name_field.h"},
    {"recolour_at(", {"ui/"}, "ui/bar_list.h"},
};

bool allowed(const Rule& rule, const std::string& path) {
    for (const std::string& a : rule.allowed)
        if (path.rfind(a, 0) == 0) return true;
    return false;
}

TEST(ScreenSkeletons, TheScreensUseTheGuardsFieldsAndBarListInsteadOfTheirOwn) {
    const fs::path src = fs::path(TALLYON_SOURCE_DIR) / "src";
    std::vector<std::string> violations;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        ++files;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string path = fs::relative(entry.path(), src).generic_string();
        for (const Rule& rule : rules)
            if (text.str().find(rule.text) != std::string::npos && !allowed(rule, path))
                violations.push_back(path + " holds " + rule.text + ": its home is " + rule.home);
    }
    EXPECT_GT(files, 100);
    for (const std::string& v : violations) ADD_FAILURE() << v;
}

}  // namespace
