/*
 * Reads golden case files and converts their expected texts between a readable notation and
 * printer bytes or screen pages. The functions that return a case's expected output read its file
 * anew, pick the first run for that output with run_of and decode its text. Mistakes in a case are
 * recorded as test failures without stopping, so callers still get a value, perhaps an empty one.
 */
#include "golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

const char* const KEY_WAIT_MARK = "<key wait>";
const char* const END_OF_RUN = "end test";
constexpr size_t SCREEN_COLUMNS = 80;

fs::path golden_directory() { return fs::path(TALLYON_SOURCE_DIR) / "tests" / "golden"; }

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A missing file fails the test and then reads as empty text.
    EXPECT_TRUE(in) << "no file " << file.string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A backward search from position 0 can match only at the start of the line.
bool starts_with(const std::string& line, const std::string& word) { return line.rfind(word, 0) == 0; }

// The lines of a text, each with its line end.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        // A last line without a line end is kept as it is, and a final line end adds no empty
        // line.
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::string without_line_end(const std::string& line) {
    return !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
}

// The first run of the case with this output.
const GoldenRun* run_of(const GoldenCase& golden, const std::string& output) {
    // The pointer leads into golden.runs, so the case must outlive it.
    for (const GoldenRun& run : golden.runs)
        if (run.output == output) return &run;
    ADD_FAILURE() << "the case " << golden.name << " has no " << output << " run";
    return nullptr;
}

}  // namespace

std::vector<std::string> golden_case_names() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(golden_directory()))
        if (entry.path().extension() == ".test") names.push_back(entry.path().stem().string());
    // Directory iteration has no set order.
    std::sort(names.begin(), names.end());
    return names;
}

GoldenCase read_golden_case(const std::string& name) {
    GoldenCase golden;
    golden.name = name;
    const std::string file = name + ".test";
    std::vector<std::string> lines = lines_of(file_text(golden_directory() / file));
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string line = without_line_end(lines[n]);
        const std::string where = file + ":" + std::to_string(n + 1) + ": ";
        // Blank lines and lines with # are skipped only between runs; inside a run they belong to
        // its text.
        if (line.empty() || line[0] == '#') continue;
        if (starts_with(line, "book ")) {
            golden.books.push_back(line.substr(5));
        } else if (starts_with(line, "sql ")) {
            golden.statements.push_back(line.substr(4));
        } else if (starts_with(line, "report ")) {
            // A later report line replaces an earlier one, while book and sql lines add up in
            // order.
            golden.report = line.substr(7);
        } else if (starts_with(line, "test printer ") || starts_with(line, "test screen ")) {
            GoldenRun run;
            run.line = int(n + 1);
            // The search starts after "test ". In "test printer 1 2" the blank is at 12, so the
            // output is the seven characters from 5 and the keys are "1 2".
            size_t blank = line.find(' ', 5);
            run.output = line.substr(5, blank - 5);
            run.keys = line.substr(blank + 1);
            // The run's lines are taken raw, with their line ends. The loop stops on the end line,
            // which the outer loop's increment then passes.
            for (++n; n < lines.size() && without_line_end(lines[n]) != END_OF_RUN; ++n) run.text += lines[n];
            if (n == lines.size()) ADD_FAILURE() << where << "the run has no line \"" << END_OF_RUN << "\"";
            golden.runs.push_back(run);
        } else {
            ADD_FAILURE() << where << "not a line of a case: " << line;
        }
    }
    if (golden.report.empty()) ADD_FAILURE() << file << ": no report line";
    if (golden.runs.empty()) ADD_FAILURE() << file << ": no run";
    return golden;
}

std::string golden_book_sql(const std::string& book) {
    return file_text(golden_directory() / "books" / (book + ".sql"));
}

std::string golden_printer_bytes(const std::string& name) {
    GoldenCase golden = read_golden_case(name);
    const GoldenRun* run = run_of(golden, "printer");
    return run ? printer_bytes(run->text) : "";
}

std::vector<std::vector<std::string>> golden_screen_pages(const std::string& name) {
    GoldenCase golden = read_golden_case(name);
    const GoldenRun* run = run_of(golden, "screen");
    return run ? screen_pages(run->text) : std::vector<std::vector<std::string>>{};
}

std::string golden_printer_bytes_before(const std::string& name, const std::string& text) {
    std::string all = golden_printer_bytes(name);
    size_t at = all.find(text);
    EXPECT_NE(at, std::string::npos) << "the printer text of " << name << " holds no \"" << text << "\"";
    // When the text is not found, the test has failed and the whole output is returned.
    return all.substr(0, at);
}

std::string golden_text(const std::string& file) { return file_text(golden_directory() / file); }

// ^M a carriage return, ^L a form feed, "$" and the line end a line feed; the text's last
// line end closes a last line without "$".
std::string printer_bytes(const std::string& notation) {
    std::string bytes;
    for (size_t i = 0; i < notation.size(); ++i) {
        char c = notation[i];
        char next = i + 1 < notation.size() ? notation[i + 1] : '\0';
        // A caret before any other character is an ordinary one.
        if (c == '^' && (next == 'M' || next == 'L')) {
            bytes += next == 'M' ? '\r' : '\f';
            ++i;
        } else if (c == '$' && next == '\n') {
            // A dollar sign counts only right before a line end; in "$5" it stays a plain
            // character.
            bytes += '\n';
            ++i;
        } else if (c == '\n' && i + 1 == notation.size()) {
            // The final line end only closes the notation: "AB" and a line end give two bytes,
            // while "AB$" and a line end give a line feed as well.
            break;
        } else {
            EXPECT_NE(c, '\n') << "a line that does not end in $ at offset " << i;
            bytes += c;
        }
    }
    return bytes;
}

std::string printer_notation(const std::string& bytes) {
    std::string notation;
    for (char c : bytes) {
        if (c == '\r')
            notation += "^M";
        else if (c == '\f')
            notation += "^L";
        else if (c == '\n')
            notation += "$\n";
        else
            notation += c;
    }
    // Bytes that do not end in a line feed get the closing line end that printer_bytes drops
    // again, so the two functions undo each other here.
    if (notation.empty() || notation.back() != '\n') notation += '\n';
    return notation;
}

std::vector<std::vector<std::string>> screen_pages(const std::string& notation) {
    // One page is open from the start, and each key wait closes it and opens the next.
    std::vector<std::vector<std::string>> pages(1);
    for (const std::string& with_end : lines_of(notation)) {
        std::string line = without_line_end(with_end);
        if (line == KEY_WAIT_MARK) {
            pages.emplace_back();
            continue;
        }
        // Short rows are padded with blanks to 80 columns and longer ones cut, so rows compare at
        // full width.
        line.resize(SCREEN_COLUMNS, ' ');
        pages.back().push_back(line);
    }
    // The page opened by the last key wait is dropped, so rows count only when a key wait follows
    // them.
    pages.pop_back();
    return pages;
}

std::string screen_notation(const std::vector<std::vector<std::string>>& pages) {
    std::string notation;
    for (const std::vector<std::string>& page : pages) {
        for (std::string row : page) {
            // For a row of blanks the search gives npos, and adding 1 wraps to 0, so the whole row
            // is erased. The row is a copy; the page keeps its padding.
            row.erase(row.find_last_not_of(' ') + 1);
            notation += row + "\n";
        }
        notation += std::string(KEY_WAIT_MARK) + "\n";
    }
    return notation;
}
