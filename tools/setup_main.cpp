// tallyon-setup: makes a data directory for the program, with empty books and the
// company record, and on request a demo book or a large book for benchmarks; the books
// in SQLite's file there, or in a database on a PostgreSQL server that the directory names.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "book_writer.h"
#include "demo_book.h"
#include "platform/books_lock.h"
#include "store/all_or_nothing.h"
#include "store/books.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/messages.h"

namespace {

struct Options {
    std::string directory;
    std::string company;
    bool demo = false;
    long bills = 0;
    std::string server;  // the connection string of --books
};

const char* const USAGE = "usage: tallyon-setup DIR --company \"NAME\" [--demo | --bills N] [--books URI]\n";

const char* const HELP = "Makes the data directory DIR for TALLYON: the six empty tables in DIR/tallyon.db and the\n"
                         "company record of NAME (at most 35 characters). A directory made here is its owner's alone\n"
                         "(0700) and the database 0600. It refuses a directory that already holds books.\n"
                         "\n"
                         "  --company NAME  the company's name, shown at the top of every screen\n"
                         "  --demo          a demo book too: customers, services, bills, receipts over six months\n"
                         "  --bills N       a large book of about N bills, for benchmarks\n"
                         "  --books URI     the books in the PostgreSQL database of this libpq connection string\n"
                         "                  or URI instead, which DIR/tallyon.books (0600) then names; its password,\n"
                         "                  if any, belongs in ~/.pgpass\n"
                         "  --help          this text\n"
                         "  --version       the version\n"
                         "\n"
                         "Exit status: 0 made, 1 not made, 2 bad arguments. See tallyon-setup(1).\n";

[[noreturn]] void usage(const char* problem) {
    if (problem) std::fprintf(stderr, "tallyon-setup: %s\n", problem);
    std::fputs(USAGE, stderr);
    std::exit(2);
}

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::printf("%s\n%s", USAGE, HELP);
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("tallyon-setup %s\n", TALLYON_VERSION);
            std::exit(0);
        } else if (arg == "--company" && i + 1 < argc) {
            options.company = argv[++i];
        } else if (arg == "--books" && i + 1 < argc) {
            options.server = argv[++i];
            if (options.server.empty()) usage("--books needs a connection string");
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--bills" && i + 1 < argc) {
            char* end = nullptr;
            options.bills = std::strtol(argv[++i], &end, 10);
            if (*end || options.bills < 1) usage("--bills needs a number of bills from 1");
        } else if (arg[0] != '-' && options.directory.empty()) {
            options.directory = arg;
        } else {
            usage(("unexpected argument " + arg).c_str());
        }
    }
    if (options.directory.empty()) usage("no data directory given");
    if (options.company.empty()) usage("no company name given");
    if (options.company.size() > 35) usage("the company name has at most 35 characters");
    if (options.demo && options.bills) usage("--demo and --bills exclude each other");
    if (!options.server.empty()) {
        std::string problem = books_connection_problem(options.server, "--books");
        if (!problem.empty()) usage(problem.c_str());
    }
    return options;
}

// A directory made here is private to its owner whatever the umask; one that is there
// keeps its mode, with a warning when other users can look into it.
bool make_directory(const std::string& directory) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::create_directories(directory, error)) {
        fs::permissions(directory, fs::perms::owner_all, fs::perm_options::replace, error);
        return !error;
    }
    if (!fs::is_directory(directory, error)) return false;
    fs::perms mode = fs::status(directory, error).permissions();
    if ((mode & (fs::perms::others_read | fs::perms::others_exec)) != fs::perms::none)
        std::fprintf(stderr,
                     "tallyon-setup: warning: other users can look into %s (mode %03o); "
                     "chmod 700 keeps the books private\n",
                     directory.c_str(), unsigned(mode & fs::perms::mask));
    return true;
}

// Removes what a failed run made, so that a second try starts clean; on a server, stopping
// the table layer undoes the one transaction in which the books are made.
void remove_database(const std::string& directory) {
    std::string db = books_file(directory);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((db + suffix).c_str());
    std::remove(books_server_file(directory).c_str());
}

[[noreturn]] void fail(const Options& options, const std::string& message) {
    std::fprintf(stderr, "tallyon-setup: %s\n", message.c_str());
    db_stop();
    remove_database(options.directory);
    std::exit(1);
}

[[noreturn]] void refuse_existing_books() {
    std::fprintf(stderr, "%s\n", error_messages[ERR_COMPANY_FILES_EXIST]);
    std::exit(1);
}

void take_the_lock(const std::string& directory) {
    std::string problem;
    switch (lock_books(directory, BooksUse::alone, &problem)) {
    case BooksLock::taken: return;
    case BooksLock::in_use:
        std::fprintf(stderr,
                     "tallyon-setup: the books in %s are in use by another TALLYON program; "
                     "nothing was changed\n",
                     directory.c_str());
        std::exit(1);
    case BooksLock::failed:
        std::fprintf(stderr, "tallyon-setup: cannot lock the books: %s\n", problem.c_str());
        std::exit(1);
    }
}

// The tables made and opened, then the book asked for and the company record, into the
// caller's transaction: 0. A table that cannot be made or opened ends the run.
int make_books(const Options& options, int* bills) {
    std::string error;
    if (!create_books(options.directory, &error) || !open_books(options.directory, &error)) fail(options, error);
    if (options.demo) *bills = write_demo_book();
    if (options.bills) *bills = write_large_book(int(options.bills));
    int32_t next_bill = NEW_COMPANY_FIRST_BILL;
    if (options.demo) next_bill = NEW_COMPANY_FIRST_BILL + *bills;
    if (options.bills) next_bill = *bills < LAST_BILL_NUMBER ? *bills + 1 : LAST_BILL_NUMBER;
    write_company(options.company, next_bill, options.demo);
    return 0;
}

bool holds_books(const std::string& directory) {
    return books_exist(directory) || std::filesystem::exists(books_server_file(directory));
}

// The books go where the options say, whatever TALLYON_BOOKS says for the program.
void place_the_books(const Options& options) {
    if (!options.server.empty()) {
        std::string problem;
        if (!name_books_server(options.directory, options.server, &problem))
            fail(options, "cannot name the server of the books: " + problem);
    } else if (std::getenv("TALLYON_BOOKS") && *std::getenv("TALLYON_BOOKS")) {
        std::fprintf(stderr,
                     "tallyon-setup: warning: TALLYON_BOOKS is set, so the program will look for the books "
                     "on the server it names, not in %s\n",
                     books_file(options.directory).c_str());
    }
    place_books(options.server);
    make_new_books_alone();
}

// The server must take the connection, and its database must not hold books yet.
void check_the_server(const Options& options) {
    if (options.server.empty()) return;
    std::string problem;
    int status = reach_books(options.directory, &problem);
    if (status == ENGINE_NO_SUCH_TABLE) return;
    if (status != ENGINE_OK)
        fail(options,
             "the books cannot be made on the server " + books_place(options.directory).shown + ": " + problem);
    db_stop();
    std::remove(books_server_file(options.directory).c_str());
    refuse_existing_books();
}

}  // namespace

int main(int argc, char** argv) {
    name_the_connections("tallyon-setup");
    Options options = read_options(argc, argv);
    if (!make_directory(options.directory)) {
        std::fprintf(stderr, "tallyon-setup: cannot make the directory %s: %s\n", options.directory.c_str(),
                     std::strerror(errno));
        return 1;
    }
    // The lock keeps a program from starting on half-made books; under it the check is
    // made again, as another setup may have made books meanwhile.
    if (holds_books(options.directory)) refuse_existing_books();
    take_the_lock(options.directory);
    if (holds_books(options.directory)) refuse_existing_books();
    place_the_books(options);
    if (!db_start()) fail(options, "the table engine does not start");
    check_the_server(options);
    // Made in one transaction, the books are all there or not at all.
    int bills = 0;
    bool begun = false;
    auto make = [&] {
        begun = true;
        return make_books(options, &bills);
    };
    if (write_all_or_nothing(ERR_FILE_SYSTEM, make) != 0)
        fail(options, begun ? "the books could not be written" : "the books could not be begun");
    close_books();
    db_stop();
    if (options.server.empty())
        std::printf("Books of \"%s\" made in %s", options.company.c_str(), options.directory.c_str());
    else
        std::printf("Books of \"%s\" made on the server %s for %s", options.company.c_str(),
                    books_place(options.directory).shown.c_str(), options.directory.c_str());
    if (bills) std::printf(" with %d bills", bills);
    std::printf(".\n");
    return 0;
}
