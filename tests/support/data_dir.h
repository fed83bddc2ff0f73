// A data directory made by the setup tool in a temporary place, removed afterwards.
#pragma once

#include <filesystem>
#include <string>

class DataDir {
public:
    // Runs tallyon-setup with these extra arguments (for example "--demo").
    explicit DataDir(const std::string& company = "Harbor Light Services", const std::string& extra = "");
    ~DataDir();
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string database() const;
    // SQL on the books behind the program's back (books_sql.h).
    void sql(const std::string& statements) const;
    std::string query(const std::string& statement) const;

private:
    std::filesystem::path path_;
};

// Runs a command line; returns its exit status.
int run_command(const std::string& command);

struct TmuxOptions;
class TmuxSession;
namespace testing { class AssertionResult; }

// The program in a real terminal in this data directory, on the tests' fixed date.
TmuxOptions program_in(const DataDir& data);
// Waits for the title screen, passes it and waits for the main menu.
testing::AssertionResult reach_main_menu(TmuxSession& tm);
