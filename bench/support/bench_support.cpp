/*
 * Gives the benchmarks their common chores: failing with a message, taking a median, reading a
 * file, making a working directory and having the setup tool fill a book. The directory passed to
 * remove_on_failure() is kept in one file-wide path, which fail() deletes before it exits; until
 * it is set, a failure deletes nothing.
 */
#include "bench_support.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "store/tables.h"

namespace fs = std::filesystem;

namespace {

fs::path work_to_remove;

}  // namespace

void fail(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
    std::error_code ignored;
    // std::exit runs no destructors of the callers' locals, so the directory has to go here. The
    // error code keeps a failed removal from throwing.
    if (!work_to_remove.empty()) fs::remove_all(work_to_remove, ignored);
    std::exit(1);
}

void remove_on_failure(const fs::path& work) { work_to_remove = work; }

void fail_on_table_failures() {
    set_table_failure_hook([](int status, const char* table) {
        fail(std::string("cannot open or close the table ") + table + " (status " + std::to_string(status) + ")");
    });
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    // Needs at least one value. Sorted 1, 2, 9 gives 2; sorted 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string file_contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path make_work_directory(const std::string& name, const std::string& under) {
    fs::path place = under.empty() ? fs::temp_directory_path() : fs::path(under);
    std::string pattern = (place / (name + "-XXXXXX")).string();
    // mkdtemp writes the unique ending over the X's in place, so the pattern is a string that can
    // be changed.
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

bool generate_book(const char* program, const fs::path& book, long bills) {
    fs::path setup = fs::absolute(fs::path(program)).parent_path() / "tallyon-setup";
    std::string command(1, '\'');
    command.append(setup.string()).append("' '").append(book.string());
    command.append("' --company 'Bench Services' --bills ").append(std::to_string(bills)).append(" >/dev/null");
    return std::system(command.c_str()) == 0;
}
