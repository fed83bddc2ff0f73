/*
 * Runs one piece of work in up to three ways, checks that they computed the same and files their
 * times as a row of the final table. measure calls each way once for the check, then times them in
 * turn within each round, so that every ratio compares runs made close together. Rows gather in
 * one shared vector, to which other code may add rows of its own, and print_rows shows them in the
 * order they were added. The label filter must be set before the first row is measured.
 */
#include "measuring.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "bench_support.h"

namespace engine_bench {

std::vector<Row> rows;
std::string memory_line;
std::string only_rows;

double wall_now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Processor time of the whole process, all threads together; time spent waiting for the disk is
// not in it.
double cpu_now() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Rounds, as binary fractions fall short: 0.29 * 100 is just under 29 and would be cut to 28.
long long to_cents(double amount) { return std::llround(amount * 100); }
// Depends on the order: bills 1 then 2 give 1000005, 2 then 1 give 2000007. Overflow wraps, which
// unsigned arithmetic allows.
void note_bill(Outcome& out, long bill) { out.order = out.order * 1000003u + unsigned(bill); }

// An empty filter is found in every label, so all rows run.
bool wanted(const std::string& label) { return label.find(only_rows) != std::string::npos; }

void measure(const std::string& label, const Ways& ways, int runs, const std::string& note) {
    if (!wanted(label)) return;
    std::fprintf(stderr, "  %s\n", label.c_str());
    double warm_up = wall_now();
    Outcome expected = ways.program();
    // A way that sets its own seconds leaves its preparation out; otherwise the whole call counts.
    warm_up = expected.seconds > 0 ? expected.seconds : wall_now() - warm_up;
    auto agree = [&](const Outcome& got, const char* who) {
        Outcome a = expected, b = got;
        if (!ways.compare_order) a.order = b.order = 0;
        if (!(a == b))
            fail(label + ": the " + who + " way computed " + std::to_string(got.count) + "/" +
                 std::to_string(got.cents) + ", the program " + std::to_string(expected.count) + "/" +
                 std::to_string(expected.cents));
    };
    if (ways.prepared) agree(ways.prepared(), "prepared");
    if (ways.set_based) agree(ways.set_based(), "set-based");
    // Quick rows run more often, so that their medians hold still on a busy machine.
    if (warm_up > 0) runs = std::max(runs, std::min(25, int(1.0 / warm_up)));
    // With 5 runs asked for, a warm-up of 0.125 s raises them to 8 and one of 2 s leaves 5. The
    // cap comes last, so work that uses up the book is not repeated too often.
    runs = std::max(1, std::min(runs, ways.most_runs));
    std::vector<double> program, prepared, set_based;
    auto time = [&](const std::function<Outcome()>& way, std::vector<double>& into, const char* who) {
        double start = wall_now();
        Outcome got = way();
        double seconds = wall_now() - start;
        into.push_back(got.seconds > 0 ? got.seconds : seconds);
        agree(got, who);
    };
    for (int run = 0; run < runs; ++run) {
        time(ways.program, program, "program's");
        if (ways.prepared) time(ways.prepared, prepared, "prepared");
        if (ways.set_based) time(ways.set_based, set_based, "set-based");
    }
    auto ratios = [&](const std::vector<double>& yardstick) {
        if (yardstick.empty()) return 0.0;
        std::vector<double> each;
        // Pairs the runs by round, which works because each round adds one time for every way
        // present.
        for (size_t i = 0; i < program.size(); ++i) each.push_back(program[i] / yardstick[i]);
        return median(each);
    };
    rows.push_back({label, median(program), prepared.empty() ? 0 : median(prepared),
                    set_based.empty() ? 0 : median(set_based), note, ratios(prepared), ratios(set_based)});
}

std::string milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, seconds < 0.01 ? "%.3fms" : "%.1fms", seconds * 1e3);
    return text;
}

void print_rows() {
    std::printf("\n%-46s %10s %10s %6s %10s %6s\n", "work (medians; x: of the paired runs)", "program", "prepared", "x",
                "set-based", "x");
    for (const Row& r : rows) {
        std::printf("%-46s %10s", r.label.c_str(), milliseconds(r.program).c_str());
        if (r.prepared > 0)
            std::printf(" %10s %6.2f", milliseconds(r.prepared).c_str(), r.to_prepared);
        else
            std::printf(" %10s %6s", "-", "");
        if (r.set_based > 0)
            std::printf(" %10s %6.2f", milliseconds(r.set_based).c_str(), r.to_set_based);
        else
            std::printf(" %10s %6s", "-", "");
        if (!r.note.empty()) std::printf("  %s", r.note.c_str());
        std::printf("\n");
    }
}

}  // namespace engine_bench
