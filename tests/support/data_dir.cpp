#include "data_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "books_sql.h"
#include "platform/engine.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

int run_command(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

DataDir::DataDir(const std::string& company, const std::string& extra) {
    static int serial = 0;
    path_ = fs::temp_directory_path() / ("tallyon-data-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(path_);
    std::string command = built_program("tallyon-setup") + " '" + path_.string() + "' --company '" + company + "' " +
                          extra + " >/dev/null";
    EXPECT_EQ(run_command(command), 0) << command;
}

DataDir::~DataDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string DataDir::database() const { return engine_database_path(path_.string()); }

void DataDir::sql(const std::string& statements) const { EXPECT_TRUE(sql_on(database(), statements)); }

std::string DataDir::query(const std::string& statement) const { return query_on(database(), statement); }

TmuxOptions program_in(const DataDir& data) {
    TmuxOptions options;
    options.command = {built_program("tallyon")};
    options.working_dir = data.path().string();
    options.fake_time = FIXED_CLOCK;
    return options;
}

testing::AssertionResult reach_main_menu(TmuxSession& tm) {
    testing::AssertionResult title = tm.wait_for("Press Any Key ...");
    if (!title) return title;
    tm.send_text(" ");
    return tm.wait_for("BILLING MAIN MENU");
}
