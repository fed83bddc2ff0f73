// The rows of the engine benchmark: each piece of work done the program's way and beside
// it by the two yardsticks, run several times, their medians in a table; the three ways
// must agree on what they computed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine_bench {

double wall_now();
double cpu_now();

// What a way of doing the work computed: how many things, a sum in cents, and a hash of
// the order in which it met the bills.
struct Outcome {
    long count = 0;
    long long cents = 0;
    unsigned long long order = 0;
    double seconds = 0;  // when set, the time of the work without what it needed first
    bool operator==(const Outcome& other) const {
        return count == other.count && cents == other.cents && order == other.order;
    }
};

long long to_cents(double amount);
void note_bill(Outcome& out, long bill);

struct Row {
    std::string label;
    double program = 0, prepared = 0, set_based = 0;  // medians in seconds; 0: not measured
    std::string note;
    // Medians of the ratios of runs made one after the other, which a busy machine
    // disturbs less than the ratio of the medians; 0: not measured.
    double to_prepared = 0, to_set_based = 0;
};
extern std::vector<Row> rows;
extern std::string memory_line;  // printed below the table when set
extern std::string only_rows;    // --only: the rows whose label has this text

bool wanted(const std::string& label);

struct Ways {
    std::function<Outcome()> program, prepared, set_based;
    bool compare_order = true;
    int most_runs = 25;  // rows that use up the book run at most this often
};

// Measures a row: a warm-up, then runs of the three ways one after the other.
void measure(const std::string& label, const Ways& ways, int runs, const std::string& note = "");
void print_rows();

}  // namespace engine_bench
