// What the benchmarks share: a timer, medians, a working directory of their own, a large
// book made by the setup tool, and the way a benchmark gives up.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

struct Timer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
};

// Ends the benchmark: "PROGRAM: what" on standard error, the working directory named to
// remove_on_failure removed, exit status 1.
[[noreturn]] void fail(const std::string& what);
void remove_on_failure(const std::filesystem::path& work);
// A table that cannot be opened or closed fails the benchmark, naming the table and the
// engine's status.
void fail_on_table_failures();

double median(std::vector<double> values);
std::string file_contents(const std::filesystem::path& file);
// A new directory of this name and a unique ending under the directory given (the
// temporary directory when empty); empty when it cannot be made.
std::filesystem::path make_work_directory(const std::string& name, const std::string& under = "");
// Runs tallyon-setup, found beside the benchmark program, to make a book of that many
// bills in the directory; false when it failed.
bool generate_book(const char* program, const std::filesystem::path& book, long bills);
