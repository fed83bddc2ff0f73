// Start-up on books that a data directory's tallyon.books or TALLYON_BOOKS puts on a
// server: a connection string with a password is refused without being shown; a server
// that refuses the login, a missing database, books without a table or with another
// layout end the run with one sentence naming the server and the cause; with the password
// in libpq's password file the program starts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/main.h"
#include "platform/engine.h"
#include "screen_fixture.h"
#include "server_books.h"
#include "store/records.h"
#include "store/table_layouts.h"
#include "store/tables.h"

namespace fs = std::filesystem;

namespace {

// An environment variable set for one test and put back afterwards.
class Variable {
public:
    explicit Variable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) old_ = value;
    }
    ~Variable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    void set(const std::string& value) { setenv(name_, value.c_str(), 1); }
    void unset() { unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class BooksServerStartUp : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        books_.unset();
        // A password file of the test's own, so that one of the person running the tests
        // changes nothing.
        password_file_.set(dir_ + "/pgpass");
        keep_passwords("");
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        db_stop();
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
        ScreenTest::TearDown();
    }

    // Runs the whole program; returns its exit status and keeps what it printed.
    int run_program(const std::string& script) {
        keys(script);
        testing::internal::CaptureStdout();
        int status = ended_with([] { billing_program(); });
        printed_ = testing::internal::GetCapturedStdout();
        return status;
    }
    void keep_passwords(const std::string& lines) {
        std::ofstream(dir_ + "/pgpass") << lines;
        chmod((dir_ + "/pgpass").c_str(), 0600);  // libpq ignores a file others may read
    }
    // The six tables and the company record in the database, made by the server's superuser.
    void make_books(const std::string& connection) {
        std::ofstream(dir_ + "/tallyon.books", std::ios::trunc) << connection << "\n";
        ASSERT_EQ(db_start(), 1);
        for (int slot = 0; slot <= SLOT_AUDIT; ++slot)
            ASSERT_EQ(engine_create_table((dir_ + "/" + table_name(slot)).c_str(), table_fields(slot)), 0);
        open_table(table_name(SLOT_COMPANY), SLOT_COMPANY, 0);
        std::memset(&company_rec, 0, sizeof company_rec);
        std::strcpy(company_rec.code, COMPANY_CODE);
        std::strcpy(company_rec.name, "Harbor Light Services");
        company_rec.next_bill_number = 101;
        put_company();
        ASSERT_EQ(insert_record(SLOT_COMPANY), 0);
        close_all_tables();
        db_stop();
    }
    std::string shown() const { return engine_books_place(dir_).shown; }

    std::string dir_ = make_directory();
    std::string printed_;

private:
    static std::string make_directory() {
        static int serial = 0;
        fs::path dir = fs::temp_directory_path() /
                       ("tallyon-server-start-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        return fs::canonical(dir).string();
    }

    Variable books_{"TALLYON_BOOKS"};
    Variable password_file_{"PGPASSFILE"};
    fs::path old_cwd_;
};

const std::string REFUSED_PASSWORD =
    " holds a password; take it out and keep the password in libpq's password file (~/.pgpass, or the file that "
    "PGPASSFILE names).\n";

TEST_F(BooksServerStartUp, AConnectionStringWithAPasswordIsRefusedWithoutShowingIt) {
    const struct {
        const char* file;      // tallyon.books
        const char* variable;  // TALLYON_BOOKS
        const char* from;      // what the sentence names: the file, or the variable, which wins
    } cases[] = {
        {"host=/nowhere dbname=books user=clerk password=Sesame-4711", nullptr, "file"},
        {"postgresql://clerk:Sesame-4711@books.example/books", nullptr, "file"},
        {nullptr, "dbname=books password='Sesame-4711'", "TALLYON_BOOKS"},
        {"host=/nowhere dbname='postgresql://clerk:Sesame-4711@books.example/books'", nullptr, "file"},
        {"host=/nowhere dbname=books sslpassword=Sesame-4711", nullptr, "file"},
        {"host=/nowhere dbname=books", "postgresql:///books?password=Sesame-4711", "TALLYON_BOOKS"},
    };
    Variable books("TALLYON_BOOKS");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : c.variable);
        fs::remove(dir_ + "/tallyon.books");
        if (c.file) std::ofstream(dir_ + "/tallyon.books") << c.file << "\n";
        if (c.variable)
            books.set(c.variable);
        else
            books.unset();
        EXPECT_EQ(run_program(" X"), 0);
        const std::string from = std::strcmp(c.from, "file") == 0 ? dir_ + "/tallyon.books" : c.from;
        EXPECT_EQ(printed_,
                  "The books of " + dir_ + " cannot be opened: the connection string in " + from + REFUSED_PASSWORD);
        EXPECT_EQ(printed_.find("Sesame"), std::string::npos);
        EXPECT_EQ(keys_left(), 2);  // not even the title screen waited for a key
    }
}

TEST_F(BooksServerStartUp, ServerBooksThatCannotBeUsedAreNamedWithTheCause) {
    NEEDS_TEST_SERVER();
    ServerDatabase database, empty, unicode("UTF8");
    const std::string clerk = "tallyon_clerk_" + std::to_string(getpid());
    ASSERT_EQ(on_test_server("DROP ROLE IF EXISTS " + clerk + "; CREATE ROLE " + clerk + " LOGIN PASSWORD 'right'"),
              "");
    make_books(database.connection());
    const std::string missing = "tallyon_missing_" + std::to_string(getpid());
    const struct {
        const char* what;
        std::string connection;
        std::string passwords;  // the test's password file
        std::string sql;        // run on the books first
        std::string cause;      // what the sentence says after the server's name
    } cases[] = {
        {"missing database", test_server_with("dbname=" + missing), "", "",
         "FATAL: database \"" + missing + "\" does not exist"},
        {"role that does not exist", test_server_with("dbname=" + database.name() + " user=tallyon_nobody"),
         "*:*:*:tallyon_nobody:guessed\n", "", "FATAL: password authentication failed for user \"tallyon_nobody\""},
        {"wrong password", test_server_with("dbname=" + database.name() + " user=" + clerk),
         "*:*:*:" + clerk + ":wrong\n", "", "FATAL: password authentication failed for user \"" + clerk + "\""},
        {"no books", empty.connection(), "", "",
         "cannot be used: the database holds no books of this program (it has no table tallyon_engine).\n"},
        // The program's texts are code page 437 and must come back byte for byte.
        {"texts not kept as bytes", unicode.connection(), "", "",
         "cannot be used: the database keeps its texts as UTF8, and the books need them kept byte for byte: make "
         "it with ENCODING 'SQL_ASCII' TEMPLATE template0.\n"},
        {"missing table", database.connection(), "", "DROP TABLE \"TK_SCREC\"",
         "cannot be used: the table TK_SCREC is missing.\n"},
        {"another layout", database.connection(), "", "ALTER TABLE \"TK_SCCUS\" ALTER COLUMN tax_rate TYPE bigint",
         "cannot be used: Table TK_SCCUS: column 8 \"tax_rate\" is declared bigint, the program needs double "
         "precision.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.sql.empty()) {
            ASSERT_EQ(on_server(database.connection(), c.sql), "");
        }
        std::ofstream(dir_ + "/tallyon.books", std::ios::trunc) << c.connection << "\n";
        keep_passwords(c.passwords);
        EXPECT_EQ(run_program(" X"), 0);
        const std::string start = "The books on the server " + shown() + " cannot be used: ";
        EXPECT_EQ(printed_.substr(0, start.size()), start) << printed_;
        EXPECT_NE(printed_.find(c.cause), std::string::npos) << printed_;
        EXPECT_EQ(printed_.find('\n'), printed_.size() - 1) << printed_;  // one sentence on one line
        EXPECT_EQ(printed_.substr(printed_.size() - 2), ".\n") << printed_;
        EXPECT_EQ(printed_.find("right"), std::string::npos);
        EXPECT_EQ(keys_left(), 2);
    }
    on_test_server("DROP OWNED BY " + clerk + "; DROP ROLE IF EXISTS " + clerk);
}

TEST_F(BooksServerStartUp, WithThePasswordInThePasswordFileTheProgramStarts) {
    NEEDS_TEST_SERVER();
    ServerDatabase database;
    const std::string clerk = "tallyon_clerk_" + std::to_string(getpid());
    ASSERT_EQ(on_test_server("DROP ROLE IF EXISTS " + clerk + "; CREATE ROLE " + clerk + " LOGIN PASSWORD 'right'"),
              "");
    make_books(database.connection());
    ASSERT_EQ(on_server(database.connection(), "GRANT ALL ON ALL TABLES IN SCHEMA public TO " + clerk), "");
    std::ofstream(dir_ + "/tallyon.books", std::ios::trunc)
        << test_server_with("dbname=" + database.name() + " user=" + clerk) << "\n";
    keep_passwords("*:*:*:" + clerk + ":right\n");
    EXPECT_EQ(run_program(" {Dump}X"), 0);
    EXPECT_NE(dumps().find("Harbor Light Services"), std::string::npos);
    EXPECT_NE(printed_.find("Thank You for using TALLYON"), std::string::npos) << printed_;
    db_stop();
    on_server(database.connection(), "DROP OWNED BY " + clerk);
    on_test_server("DROP ROLE IF EXISTS " + clerk);
}

}  // namespace
