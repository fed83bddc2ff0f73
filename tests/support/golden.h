// The golden cases of tests/golden (its README gives the form of a case file and the
// notations of the texts): each case a book, a report, and runs of keys with the text
// each run gives, on the printer or on the screen.
#pragma once

#include <string>
#include <vector>

// One run of a case's report: the keys of the script console and the expected text in
// its notation, as the case file holds it.
struct GoldenRun {
    std::string output;  // "printer" or "screen"
    std::string keys;
    std::string text;
    int line = 0;  // of the run's "test" line in the case file
};

struct GoldenCase {
    std::string name;                     // the file's name without ".test"
    std::vector<std::string> books;       // names of tests/golden/books/*.sql, loaded in turn
    std::vector<std::string> statements;  // SQL run on the book after them
    std::string report;                   // the name of the report's function
    std::vector<GoldenRun> runs;
};

// The names of every case file, in name order.
std::vector<std::string> golden_case_names();
// The case file read; a file that breaks the form fails the test that reads it.
GoldenCase read_golden_case(const std::string& name);
// The statements of a book file, for sql_on (books_sql.h); every book replaces the
// company of the directory it is loaded into with its own.
std::string golden_book_sql(const std::string& book);

// The expected texts of a case, as other tests compare with them: the bytes its printer
// run stands for, and the pages of its screen run.
std::string golden_printer_bytes(const std::string& name);
std::vector<std::vector<std::string>> golden_screen_pages(const std::string& name);
// The printer bytes of a case before the first place that holds text: a report's page
// heading, up to its first report line.
std::string golden_printer_bytes_before(const std::string& name, const std::string& text);

// A file of tests/golden as it stands (the export's files).
std::string golden_text(const std::string& file);

// The two notations: printer text to bytes and back, and screen text to the pages of the
// body window (22 rows of 80 columns at each key wait) and back.
std::string printer_bytes(const std::string& notation);
std::string printer_notation(const std::string& bytes);
std::vector<std::vector<std::string>> screen_pages(const std::string& notation);
std::string screen_notation(const std::vector<std::vector<std::string>>& pages);
