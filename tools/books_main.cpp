// tallyon-books: backups of the books, restoring one, checking the books against their
// rules, exporting them for an accountant, and copying them between SQLite and a server.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "book_values.h"
#include "book_writer.h"
#include "books_check.h"
#include "books_export.h"
#include "platform/books_lock.h"
#include "store/backups.h"
#include "store/books.h"
#include "store/tables.h"

namespace {

constexpr int EXIT_DONE = 0;
// A check that ran well but found problems ends with this too, so a script can go by the status
// alone.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// What run_command makes of the command line. An option is in the map only when it was given, so
// the commands test for it with count() or find().
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--repair" maps to ""
};

// One entry of the commands table. run_command does the parsing and counting from these fields, so
// that run gets arguments whose number already fits.
struct Command {
    const char* name;
    const char* usage;
    const char* help;
    // Both ends are allowed: 1 and 2 mean that the second argument may be left out.
    size_t least, most;                                 // positional arguments
    std::vector<std::pair<std::string, bool>> options;  // name, takes a value
    int (*run)(const Arguments&);
};

// Returns the exit status so that a command can print and leave in one statement. Where several
// lines are due, the callers ignore the result until the last.
int failed(const std::string& message) {
    std::fprintf(stderr, "tallyon-books: %s\n", message.c_str());
    return EXIT_FAILED;
}

// For mistakes on the command line, found before the command runs: it adds the usage line and
// gives status 2 instead of 1.
int usage_error(const Command& command, const std::string& message) {
    std::fprintf(stderr, "tallyon-books %s: %s\nusage: %s\nTry 'tallyon-books %s --help'.\n", command.name,
                 message.c_str(), command.usage, command.name);
    return EXIT_USAGE;
}

// The result is false in every case, which lets the functions that take the books return this call
// directly.
bool refuse_books_in_use(const std::string& directory, const char* what) {
    failed("the books in " + directory + " are open in a TALLYON program; " + what +
           " needs them to itself. Nothing was changed.");
    return false;
}

// Books on a server have no programs' lock: they are the command's while no program is
// connected to them.
bool server_books_free(const std::string& directory, const BooksPlace& place, const char* what) {
    std::string problem;
    // Above 0 is the number of programs connected, 0 means the books are free, and below 0 the
    // server could not be asked and problem says why. A failed question counts as not free.
    int programs = programs_on_books_server(place, &problem);
    if (programs > 0) return refuse_books_in_use(directory, what);
    if (programs < 0)
        failed("cannot ask the server who is connected to the books: " + problem + ". Nothing was changed.");
    return programs == 0;
}

// The lock for a command that writes the books: false after the message when another
// program has them or they cannot be locked.
bool take_books(const std::string& directory, const char* what) {
    const BooksPlace place = books_place(directory);
    if (place.on_server) return server_books_free(directory, place, what);
    std::string problem;
    // Nothing here gives the lock back, so a command takes the books once and keeps them through
    // all its steps, from the first look to the last write.
    switch (lock_books(directory, BooksUse::alone, &problem)) {
    case BooksLock::taken: return true;
    case BooksLock::in_use: return refuse_books_in_use(directory, what);
    case BooksLock::failed: failed("cannot lock the books: " + problem + ". Nothing was changed."); return false;
    }
    return false;
}

// Whether the directory has books: SQLite's file, or on a server a database that holds them.
bool books_there(const std::string& directory) {
    const BooksPlace place = books_place(directory);
    if (!place.on_server) return books_exist(directory);
    std::string problem;
    // A server can only be asked with the engine running, so it is started for this question and
    // stopped again whatever the answer. Call this only while the engine is stopped, or the caller
    // loses it.
    bool there = db_start() && reach_books(directory, &problem) == ENGINE_OK;
    db_stop();
    return there;
}

int run_backup(const Arguments& args) {
    const std::string& directory = args.positional[0];
    std::string problem, file;
    // With FILE given, --keep is accepted but has no effect, since that branch removes no backup.
    if (args.positional.size() > 1) {
        file = args.positional[1];
        if (!back_up_books_to(directory, file, &problem)) return failed("no backup was made: " + problem);
    } else {
        int keep = DEFAULT_BACKUPS_KEPT;
        // atoi needs no check of its own here: run_command has already refused anything but a
        // whole number from 1 to 100000.
        if (args.options.count("--keep")) keep = std::atoi(args.options.at("--keep").c_str());
        if (!back_up_books(directory, keep, &file, &problem)) return failed("no backup was made: " + problem);
    }
    std::printf("Backup of the books in %s written to %s.\n", directory.c_str(), file.c_str());
    return EXIT_DONE;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code error;
    // Compares the files themselves and not their names, so a relative path or a link to the same
    // file is recognized. An error, such as a file that does not exist, gives false instead of an
    // exception.
    return std::filesystem::equivalent(a, b, error);
}

int run_restore(const Arguments& args) {
    const std::string& directory = args.positional[0];
    const std::string& file = args.positional[1];
    if (!std::filesystem::is_directory(directory)) return failed(directory + " is no directory. Nothing was changed.");
    const bool on_server = books_place(directory).on_server;
    // Books on a server are no file that FILE could be, so the comparison is left out for them.
    if (!on_server && same_file(file, books_file(directory)))
        return failed(file + " is the books themselves. Nothing was changed.");
    // Taken before the backup below, so that no program can add a record between the copy that is
    // kept and the replacement.
    if (!take_books(directory, "restore")) return EXIT_FAILED;
    std::vector<std::string> problems;
    // The file is checked before anything is written. Each reason gets its own line, and the
    // closing line says that the books are as they were.
    if (!check_books_file(file, &problems)) {
        for (const std::string& problem : problems) failed(problem);
        return failed(file + " is not restored: it is no sound copy of the books. Nothing was changed.");
    }
    // kept stays empty when the directory had no books. The messages below test it, so they never
    // name a backup that was not made.
    std::string kept, problem;
    // Nothing is removed here: the file being restored may be the oldest backup.
    if (books_there(directory) && !back_up_books(directory, 0, &kept, &problem))
        return failed("cannot keep the books as they are: " + problem + ". Nothing was changed.");
    if (!restore_books(directory, file, &problem)) {
        failed("the books were not restored: " + problem + ".");
        // After a failed replacement the user needs to know where the earlier books are, so the
        // name of the backup is printed with the failure.
        if (!kept.empty()) failed("the books as they were are kept in " + kept + ".");
        return EXIT_FAILED;
    }
    std::printf("Restored the books in %s from %s.\n", directory.c_str(), file.c_str());
    if (!kept.empty()) std::printf("The books as they were are kept in %s.\n", kept.c_str());
    return EXIT_DONE;
}

// The findings are the result of the command and go to standard output, while failed() writes to
// standard error. The counts are shown only when there is no problem.
void print_check(const std::string& directory, const BooksCheck& check) {
    for (const std::string& problem : check.problems) std::printf("%s\n", problem.c_str());
    if (check.problems.empty())
        std::printf("The books in %s pass every check: %ld bills, %ld lines, %ld receipts.\n", directory.c_str(),
                    check.bills, check.lines, check.receipts);
    else
        std::printf("The books in %s fail the check: %zu %s.\n", directory.c_str(), check.problems.size(),
                    check.problems.size() == 1 ? "problem" : "problems");
}

std::string bill_list(const std::vector<int32_t>& bills) {
    std::string list;
    // The separator goes before each number but the first: 101, 205, 310.
    for (int32_t bill : bills) list += (list.empty() ? "" : ", ") + whole_decimal(bill);
    return list;
}

// The backup comes first and nothing is mended without one. Then the headers are mended and the
// whole check runs again, and its result decides the status: a hole in the lines of a bill is
// still there after mending and gives 1.
int repair(const std::string& directory, BooksCheck* check) {
    std::string file, problem;
    if (!back_up_books(directory, DEFAULT_BACKUPS_KEPT, &file, &problem))
        return failed("no backup was made, so nothing was mended: " + problem);
    std::printf("Backup of the books in %s written to %s.\n", directory.c_str(), file.c_str());
    if (!mend_bill_headers(directory, check->mendable, &problem)) return failed(problem);
    // Printed before the second check, which replaces the list of mended bills in check.
    std::printf("Mended the amounts of %zu %s from their lines: %s.\n", check->mendable.size(),
                check->mendable.size() == 1 ? "bill" : "bills", bill_list(check->mendable).c_str());
    *check = check_books(directory);
    print_check(directory, *check);
    return check->problems.empty() ? EXIT_DONE : EXIT_FAILED;
}

int run_check(const Arguments& args) {
    const std::string& directory = args.positional[0];
    bool mend = args.options.count("--repair") > 0;
    if (!db_start()) return failed("the table engine does not start");
    // With --repair the books are taken before the check, so that the list of bills to mend still
    // holds when they are written. A plain check takes no lock and can run beside other programs.
    if (mend && !take_books(directory, "--repair")) return EXIT_FAILED;
    BooksCheck check = check_books(directory);
    print_check(directory, check);
    int status = check.problems.empty() ? EXIT_DONE : EXIT_FAILED;
    // When no header can be mended, --repair makes no backup and writes nothing, and the status of
    // the first check stands.
    if (mend && !check.mendable.empty()) status = repair(directory, &check);
    db_stop();
    return status;
}

int run_export(const Arguments& args) {
    const std::string& directory = args.positional[0];
    const std::string& folder = args.positional[1];
    ExportChoice choice;
    // Pairs each option with the field it fills, so that one loop parses all three. An option that
    // was not given leaves its field at 0, which means no limit, or no aging date yet.
    const std::pair<const char*, int32_t*> dates[] = {
        {"--from", &choice.from}, {"--to", &choice.to}, {"--aging", &choice.aging_date}};
    for (const auto& [option, date] : dates) {
        auto given = args.options.find(option);
        if (given != args.options.end() && !parse_iso_date(given->second, date)) {
            // The message is written out here because usage_error needs the Command, which a run
            // function does not get.
            std::fprintf(stderr, "tallyon-books export: %s %s is no date of the form YYYY-MM-DD\n", option,
                         given->second.c_str());
            return EXIT_USAGE;
        }
    }
    // Compared only when both are given. Equal dates pass and export a single day.
    if (choice.from && choice.to && choice.from > choice.to) {
        std::fprintf(stderr, "tallyon-books export: --from is after --to\n");
        return EXIT_USAGE;
    }
    // An export of a past period is aged on its last day, so that the aging file fits the other
    // files. Without --to the bills are aged to today.
    if (!choice.aging_date) choice.aging_date = choice.to ? choice.to : program_today();
    if (!db_start()) return failed("the table engine does not start");
    std::vector<ExportedFile> files;
    std::string problem;
    bool exported = export_books(directory, folder, choice, &files, &problem);
    // Stopped before the result is looked at, so that success and failure both leave the engine
    // stopped.
    db_stop();
    if (!exported) return failed("the export is not complete: " + problem);
    std::printf("Exported the books in %s to %s, aged on %s:\n", directory.c_str(), folder.c_str(),
                iso_date(choice.aging_date).c_str());
    for (const ExportedFile& file : files) std::printf("  %-16s %ld rows\n", file.name.c_str(), file.rows);
    return EXIT_DONE;
}

// A command's argument that names books: a connection string (a postgresql:// URI, or
// libpq's keyword=value form where no directory has that name), or a data directory.
bool names_a_server(const std::string& argument) {
    // rfind with position 0 looks only at the start of the text, so the prefix inside a longer
    // path does not count.
    if (argument.rfind("postgresql://", 0) == 0 || argument.rfind("postgres://", 0) == 0) return true;
    std::error_code error;
    // "host=db dbname=books" names a server, but an existing directory called "a=b" is taken as a
    // directory. A path with an equals sign that does not exist yet is therefore read as a
    // connection string.
    return argument.find('=') != std::string::npos && !std::filesystem::is_directory(argument, error);
}

struct NamedBooks {
    BooksPlace place;
    std::string shown;  // the directory, or "the server ..." without a password
};

NamedBooks named_books(const std::string& argument, const char* from) {
    // A directory can still lead to books on a server, because books_place decides that. The
    // messages then show the directory as it was typed.
    if (!names_a_server(argument)) return {books_place(argument), argument};
    BooksPlace place = books_server_place(argument, from);
    return {place, "the server " + place.shown};
}

// A data directory made for a copy is its owner's alone, as the setup tool makes one; made
// says whether it was made here.
bool make_data_directory(const std::string& directory, bool* made) {
    namespace fs = std::filesystem;
    std::error_code error;
    *made = false;
    // A directory that is already there keeps its permissions, and made stays false, so that a
    // failed copy does not remove it.
    if (fs::is_directory(directory, error)) return true;
    if (!fs::create_directories(directory, error)) return false;
    *made = true;
    // Replaces all permission bits, so that what the umask left for group and others is gone
    // before any books are put there.
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::replace, error);
    return !error;
}

int run_copy(const Arguments& args) {
    // Both places are worked out and tested for problems before anything is made, so a bad TO is
    // reported without touching the disk.
    const NamedBooks from = named_books(args.positional[0], "FROM"), to = named_books(args.positional[1], "TO");
    for (const NamedBooks* books : {&from, &to})
        if (!books->place.problem.empty()) return failed(books->place.problem + ". Nothing was copied.");
    // A program that started on half-made books in the target directory would find tables missing.
    const std::string& directory = args.positional[1];
    bool made = false;
    // Only a target on disk needs its directory and the lock. FROM is not locked, so programs may
    // keep working on it during the copy.
    if (!to.place.on_server) {
        if (!make_data_directory(directory, &made))
            return failed("cannot make the directory " + directory + ". Nothing was copied.");
        if (!take_books(directory, "copy")) return EXIT_FAILED;
    }
    long records = 0;
    std::string problem;
    if (!copy_books(from.place, to.place, &records, &problem)) {
        std::error_code error;
        // Removes the directory only if this run made it. filesystem::remove deletes no directory
        // that has something in it, so one with a file left inside stays, and the error is ignored
        // in favour of the message below.
        if (made) std::filesystem::remove(directory, error);
        return failed("the books were not copied: " + problem + ".");
    }
    std::printf("Copied the books of %s to %s: %ld records; both hold the same records.\n", from.shown.c_str(),
                to.shown.c_str(), records);
    return EXIT_DONE;
}

// Printed by --help without a command. It is kept by hand beside the table of commands, so a new
// command or option needs a line in both.
const char* const OVERVIEW =
    "usage: tallyon-books COMMAND DIR ...\n"
    "Backups, restoring, checking, exporting and copying the TALLYON books of DIR.\n"
    "\n"
    "  backup DIR [FILE] [--keep N]   a consistent copy of the books, also while programs run\n"
    "  restore DIR FILE               the books replaced by a backup, the old ones kept\n"
    "  check DIR [--repair]           the books checked against their rules\n"
    "  export DIR OUTDIR [--from DATE] [--to DATE] [--aging DATE]\n"
    "                                 CSV files of the books for an accountant\n"
    "  copy FROM TO                   the books copied between SQLite and a PostgreSQL server\n"
    "\n"
    "  tallyon-books COMMAND --help   what a command does\n"
    "  tallyon-books --version        the version\n"
    "\n"
    "Exit status: 0 done (check: the books pass), 1 failed (check: problems found), 2 bad arguments.\n"
    "See tallyon-books(1).\n";

// main finds a command here by its name. The values stand in the order of Command's fields: name,
// usage, help, least and most positional arguments, options, function. An option missing from its
// entry is refused as unknown even if the run function reads it.
const Command commands[] = {
    {"backup",
     "tallyon-books backup DIR [FILE] [--keep N]",
     "Writes a copy of the books in DIR through SQLite's online backup: every confirmed record, also\n"
     "while TALLYON programs work on the books; no program has to stop. Of books on a server the\n"
     "copy is an SQLite database of the same tables and records, read in one REPEATABLE READ\n"
     "transaction, which restore and copy take as they take any backup. The copy is checked with\n"
     "SQLite's integrity check and gets the database's mode and group (on a server, those of\n"
     "DIR/tallyon.books).\n"
     "\n"
     "Without FILE the copy goes into DIR/backups/tallyon-YYYY-MM-DD-HHMM.db (the date and time;\n"
     "-2, -3, ... when that name is taken), and only the newest N of those backups are kept.\n"
     "With FILE it goes there, never over a file that exists, and no backup is removed.\n"
     "\n"
     "  --keep N   the dated backups kept, from 1; 30 unless given\n",
     1,
     2,
     {{"--keep", true}},
     run_backup},
    {"restore",
     "tallyon-books restore DIR FILE",
     "Replaces the books in DIR by the backup FILE. It refuses while a TALLYON program has the books\n"
     "open (on a server: while one is connected to their database), and checks FILE first (SQLite's\n"
     "integrity check and the layout of every table); nothing is replaced when either fails. The\n"
     "books as they were are kept as a dated backup in DIR/backups, then FILE is written into the\n"
     "live database through SQLite's online backup, or on a server into its tables in one\n"
     "transaction, which is then compared with FILE record for record.\n",
     2,
     2,
     {},
     run_restore},
    {"check",
     "tallyon-books check DIR [--repair]",
     "Checks the books in DIR: SQLite's integrity check (on a server, that it gives the books), the\n"
     "layout of every table, and the rules of the books: each bill's amount and tax are the totals\n"
     "of its lines; its balance due is its amount less its receipts, discounts and allocations, or\n"
     "0; every line and receipt belongs to a bill; the lines and receipts of a bill are numbered\n"
     "without a hole; the company's next bill number is free. Each problem is one line; the exit\n"
     "status is 0 when the books pass, 1 when not, so that the check can run from cron. It may run\n"
     "while programs work on the books.\n"
     "\n"
     "  --repair   bills whose amounts disagree with their lines take the lines' totals, all in one\n"
     "             transaction, after a backup into DIR/backups; it refuses while a program has the\n"
     "             books open. Other problems are reported, not mended.\n",
     1,
     1,
     {{"--repair", false}},
     run_check},
    {"export",
     "tallyon-books export DIR OUTDIR [--from DATE] [--to DATE] [--aging DATE]",
     "Writes the books in DIR as CSV files into OUTDIR (RFC 4180, UTF-8, a header row, one row a\n"
     "record, columns named as in the books): customers.csv, services.csv, bills.csv,\n"
     "bill_lines.csv, receipts.csv, and aging.csv with the aging report's figures for each bill it\n"
     "lists. Keys come without their padding, dates as YYYY-MM-DD, amounts exactly as stored, the\n"
     "taxable flag as Y or N. The files get the database's mode and group.\n"
     "\n"
     "  --from DATE   only bills and receipts dated on or after DATE (YYYY-MM-DD), and their lines\n"
     "  --to DATE     only those dated on or before DATE\n"
     "  --aging DATE  the aging date of aging.csv; --to, or else today, unless given\n",
     2,
     2,
     {{"--from", true}, {"--to", true}, {"--aging", true}},
     run_export},
    {"copy",
     "tallyon-books copy FROM TO",
     "Copies the books of FROM to TO, each a data directory or the connection string of a\n"
     "PostgreSQL database (a postgresql:// URI or libpq's keyword=value form, without a password):\n"
     "from SQLite to a server, from a server to SQLite, or between two servers. A directory's books\n"
     "are where the program finds them: on the server that TALLYON_BOOKS or DIR/tallyon.books\n"
     "names, else DIR/tallyon.db, which the copy makes (and DIR, its owner's alone) when TO has no\n"
     "books. It refuses a TO that holds books already.\n"
     "\n"
     "FROM is read as one moment saw it (SQLite's read transaction, the server's REPEATABLE READ),\n"
     "so that programs may go on working on it; TO is written in one transaction. Then every record\n"
     "of TO is compared with FROM at that moment: the copy says that both hold the same records,\n"
     "or fails naming the first record that differs.\n",
     2,
     2,
     {},
     run_copy},
};

int run_command(const Command& command, int argc, char** argv) {
    Arguments args;
    // A first pass looks for --help alone, so that it works with missing or wrong arguments too.
    // Counting starts at 2 because argv[1] is the command's name.
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::printf("usage: %s\n\n%s", command.usage, command.help);
            return EXIT_DONE;
        }
    }
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // Only two dashes make an option. An argument with a single dash, such as "-x", is taken
        // as positional.
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            args.positional.push_back(arg);
            continue;
        }
        bool known = false;
        for (const auto& [name, takes_value] : command.options) {
            if (arg != name) continue;
            known = true;
            if (takes_value && i + 1 >= argc) return usage_error(command, arg + " needs a value");
            // The value is the next argument whatever it looks like, and moving i past it keeps it
            // from being read again. arg is a copy, so the loop still compares the option's name.
            // An option given twice keeps its last value.
            args.options[name] = takes_value ? argv[++i] : "";
        }
        if (!known) return usage_error(command, "unknown option " + arg);
    }
    // The run functions index positional without looking, up to least. These two tests are what
    // makes that valid, so they must come before run.
    if (args.positional.size() < command.least) return usage_error(command, "too few arguments");
    if (args.positional.size() > command.most) return usage_error(command, "too many arguments");
    if (args.options.count("--keep")) {
        char* end = nullptr;
        long keep = std::strtol(args.options["--keep"].c_str(), &end, 10);
        // "30x" stops at the x and is refused, and an empty value reads as 0 and fails the lower
        // limit. The upper limit keeps the number within an int for run_backup.
        if (*end || keep < 1 || keep > 100000) return usage_error(command, "--keep needs a number from 1");
    }
    // The first argument of copy may be a connection string and not a directory, so run_copy works
    // out and reports its places itself.
    if (std::string(command.name) != "copy") {
        const BooksPlace place = books_place(args.positional[0]);
        if (!place.problem.empty()) return failed(place.problem + ". Nothing was changed.");
    }
    return command.run(args);
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before any command can connect to a server, so that the connections carry the name
    // from the first one on.
    name_the_connections("tallyon-books");
    // With no argument first is empty, which matches no command and leads to the message below. An
    // empty argument ends the same way.
    std::string first = argc > 1 ? argv[1] : "";
    if (first == "--version") {
        std::printf("tallyon-books %s\n", TALLYON_VERSION);
        return EXIT_DONE;
    }
    if (first == "--help") {
        std::fputs(OVERVIEW, stdout);
        return EXIT_DONE;
    }
    for (const Command& command : commands)
        if (first == command.name) return run_command(command, argc, argv);
    if (first.empty())
        std::fputs("tallyon-books: no command given\n", stderr);
    else
        std::fprintf(stderr, "tallyon-books: unknown command %s\n", first.c_str());
    // Reached for a missing and for an unknown command. The hint goes to standard error with the
    // message, so that output sent to a file or pipe stays empty.
    std::fputs("Try 'tallyon-books --help'.\n", stderr);
    return EXIT_USAGE;
}
