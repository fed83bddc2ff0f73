// Times the program's table layer, its keyed-table engine and its bulk screens (the purge,
// marking every bill printed) on a generated book of bills (the large book of
// tallyon-setup), each row against two yardsticks on the same file in the same run:
// prepared SQLite statements doing the same reads or writes in one transaction, and the
// one set-based SQL statement that computes the same result. Every row is run once to
// warm up and then several times; the medians are printed, and the three ways must agree
// on what they computed.
//
// usage: engine_bench [--bills N] [--runs N] [--dir DIR] [--only TEXT]
// --dir puts the book on the disk to be measured; --only runs the rows whose label has
// the text in it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "book_writer.h"
#include "demo_book.h"
#include "families.h"
#include "store/all_or_nothing.h"
#include "store/tables.h"
#include "values/error_numbers.h"
#include "yardstick.h"

using namespace engine_bench;

namespace {

struct Options {
    long bills = 90000;
    int runs = 5;
    std::string where = std::filesystem::temp_directory_path().string();
    std::string only;
};

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--bills" && i + 1 < argc)
            options.bills = std::atol(argv[++i]);
        else if (arg == "--runs" && i + 1 < argc)
            options.runs = std::atoi(argv[++i]);
        else if (arg == "--dir" && i + 1 < argc)
            options.where = argv[++i];
        else if (arg == "--only" && i + 1 < argc)
            options.only = argv[++i];
        else
            fail("usage: engine_bench [--bills N] [--runs N] [--dir DIR] [--only TEXT]");
    }
    if (options.bills < 10000 || options.bills > 99999) fail("--bills takes 10000 to 99999");
    if (options.runs < 1) fail("--runs takes a number from 1");
    return options;
}

std::string make_book(const Options& options) {
    std::string pattern = make_work_directory("tallyon-bench", options.where).string();
    if (pattern.empty()) fail("cannot make a directory in " + options.where);
    std::string error;
    double start = wall_now();
    if (!create_books(pattern, &error) || !open_books(pattern, &error)) fail(error);
    int written = 0;
    auto write_book = [&] {
        written = write_large_book(int(options.bills));
        write_company("Bench Co", written + 1, false);
        return 0;
    };
    if (write_all_or_nothing(ERR_FILE_SYSTEM, write_book) != 0) fail("the book could not be written");
    close_books();
    std::fprintf(stderr, "engine_bench: %d bills made in %s in %.1f s\n", written, pattern.c_str(), wall_now() - start);
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = read_options(argc, argv);
    only_rows = options.only;
    if (!db_start()) fail("the engine does not start");
    fail_on_table_failures();
    std::string book = make_book(options);
    remove_on_failure(book);
    std::filesystem::current_path(book);
    open_yardstick(book);
    const int32_t aging_date = program_today() - 180;

    engine_rows(options.runs, options.bills);
    report_rows(options.runs, aging_date);
    keystroke_rows(options.runs);
    purge_count_row(options.runs);
    start_up_row(book, options.runs);
    memory_rows(book, aging_date);
    write_rows(options.runs, options.bills);
    print_rows();
    if (!memory_line.empty()) std::printf("\n%s\n", memory_line.c_str());

    sqlite3_close(sql);
    db_stop();
    std::error_code ignored;
    std::filesystem::remove_all(book, ignored);
    return 0;
}
