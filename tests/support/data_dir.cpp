/*
 * Makes a data directory with the setup tool and gives tests one way to reach its books in either
 * store. Whether server_ is set decides the route: the SQLite file functions without it, their
 * server counterparts with it. Books can be put back only after keep_books has set kept_, and the
 * kept copy stays until the destructor, so it can be put back repeatedly.
 */
#include "data_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "books_sql.h"
#include "books_tool.h"
#include "platform/engine.h"
#include "server_books.h"
#include "server_sql.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

int run_command(const std::string& command) {
    int status = std::system(command.c_str());
    // An exit with 3 gives 3 and a death by signal 9 gives 137, as a shell reports it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

DataDir::DataDir(const std::string& company, const std::string& extra, TestBooks books) {
    static int serial = 0;
    path_ = fs::temp_directory_path() / ("tallyon-data-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    // Process ids are reused, so an earlier run may have left a directory of this name.
    fs::remove_all(path_);
    std::string books_option;
    if (books == TestBooks::on_test_server && !test_server().empty()) {
        // The database has to exist before the command is built, because its connection is passed
        // to the setup tool.
        server_ = std::make_unique<ServerDatabase>();
        EXPECT_EQ(add_sqlite_functions(server_->connection()), "");
        books_option = " --books " + shell_word(server_->connection());
    }
    // The extra text stays unquoted so that it can hold several options.
    std::string command = built_program("tallyon-setup") + " '" + path_.string() + "' --company '" + company + "' " +
                          extra + books_option + " >/dev/null";
    EXPECT_EQ(run_command(command), 0) << command;
}

DataDir::~DataDir() {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
    // What kept_ holds, a database name or a path, depends on server_, which is still alive in the
    // destructor's body.
    if (!kept_.empty() && server_) on_test_server("DROP DATABASE IF EXISTS " + kept_ + " WITH (FORCE)");
    if (!kept_.empty() && !server_) fs::remove_all(kept_, ignored);
}

std::string DataDir::database() const { return engine_database_path(path_.string()); }

void DataDir::sql(const std::string& statements) const {
    if (server_)
        EXPECT_TRUE(sql_on_server(server_->connection(), statements));
    else
        EXPECT_TRUE(sql_on(database(), statements));
}

std::string DataDir::query(const std::string& statement) const {
    return server_ ? query_on_server(server_->connection(), statement) : query_on(database(), statement);
}

std::string DataDir::books(const std::string& left_out) const {
    return server_ ? server_books_dump(server_->connection(), left_out) : books_dump_without(database(), left_out);
}

std::string DataDir::integrity() const {
    if (!server_) return integrity_check(database());
    return server_books_dump(server_->connection()).empty() ? "the books cannot be read" : "ok";
}

StoredBooks DataDir::stored() const {
    return server_ ? read_stored_books_on_server(server_->connection()) : read_stored_books(database());
}

// A database is copied on the server from another one that nobody is connected to.
void DataDir::keep_books() {
    std::error_code ignored;
    if (server_) {
        kept_ = server_->name() + "_kept";
        // The kept name is the same at each call, so a copy kept earlier has to go first.
        on_test_server("DROP DATABASE IF EXISTS " + kept_ + " WITH (FORCE)");
        EXPECT_EQ(on_test_server("CREATE DATABASE " + kept_ + " TEMPLATE " + server_->name()), "");
        return;
    }
    kept_ = path_.string() + "-kept";
    fs::remove_all(kept_, ignored);
    fs::copy(path_, kept_, fs::copy_options::recursive);
}

void DataDir::put_kept_books_back() {
    if (server_) {
        // FORCE ends sessions still open on the database, which would otherwise block the drop.
        // The new database takes the same name, so the connection text stays valid.
        EXPECT_EQ(on_test_server("DROP DATABASE IF EXISTS " + server_->name() + " WITH (FORCE)"), "");
        EXPECT_EQ(on_test_server("CREATE DATABASE " + server_->name() + " TEMPLATE " + kept_), "");
        return;
    }
    // Emptying the directory first removes files made since the keeping, which a copy alone would
    // leave; the directory itself stays.
    for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
    for (const auto& entry : fs::directory_iterator(kept_)) fs::copy(entry.path(), path_ / entry.path().filename());
}

TmuxOptions program_in(const DataDir& data) {
    TmuxOptions options;
    options.command = {built_program("tallyon")};
    options.working_dir = data.path().string();
    options.fake_time = FIXED_CLOCK;
    return options;
}

testing::AssertionResult reach_main_menu(TmuxSession& tm) {
    testing::AssertionResult title = tm.wait_for("Press Any Key ...");
    // The key is sent only once the title shows; a failed wait is returned at once.
    if (!title) return title;
    tm.send_text(" ");
    return tm.wait_for("BILLING MAIN MENU");
}
