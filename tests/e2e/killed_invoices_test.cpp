// Invoice printing killed with SIGKILL at many moments: just before one of the program's
// writes or syncs (to the printer file or the command's input, or to the books), or from
// outside after some microseconds, as drawn from a seed the test prints, once printing to
// a file and once to a command. TALLYON_KILL_SEED=n repeats the draws and TALLYON_KILLS=n
// asks for another number of kills. After each run, killed or not, every bill marked
// printed has its whole invoice in what the printer received, the books are sound, and no
// bill marked before was unmarked. With TALLYON_TEST_BOOKS the books are on the test server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "data_dir.h"
#include "golden.h"
#include "killed_run.h"
#include "printed_invoices.h"
#include "stored_books.h"

namespace fs = std::filesystem;

namespace {

// The program under the address sanitizer runs several times slower.
#ifdef __SANITIZE_ADDRESS__
constexpr int DEFAULT_KILLS = 40;
#else
constexpr int DEFAULT_KILLS = 80;
#endif
constexpr int MOST_BILLS_A_ROUND = 8;

// Each round draws from a generator of its own, so that a round's draws do not depend on
// how many numbers the rounds before it took.
struct Draw {
    Draw(unsigned seed, int round, int destination) {
        std::seed_seq seeds{seed, unsigned(round), unsigned(destination)};
        rng.seed(seeds);
    }
    std::mt19937 rng;
    long below(long n) { return long(rng() % uint32_t(n)); }
    bool one_in(long n) { return below(n) == 0; }
};

long number_from_environment(const char* name, long otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : otherwise;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Past the title, every unprinted bill, the printer made ready, the completion message,
// EXIT TO DOS.
const char* const PRINT_UNPRINTED_BILLS = "xpy{Enter}{Enter}x";

// Where a round's invoices go: a file of its own, or a command that appends what it
// receives to a file of its own.
enum class Destination { file, command };

struct Round {
    fs::path received;
    std::string printer;  // TALLYON_PRINTER
};

Round round_destination(const DataDir& data, Destination destination, int round) {
    const fs::path received = data.path() / ("received-" + std::to_string(round) + ".txt");
    if (destination == Destination::file) return {received, received.string()};
    return {received, "|cat >> '" + received.string() + "'"};
}

struct Extent {
    long steps = 0, microseconds = 0;
};

// The moment is a fraction of what an unkilled run took; steps reach a little past the
// steps measured, since a run's steps vary with the bills it prints, and the later ones,
// where the marks are written, are drawn more often than those of start-up.
Kill kill_at(const Extent& extent, bool by_delay, double moment) {
    if (extent.steps <= 0) return {};  // unknown yet: the round runs to its end and measures it
    if (by_delay) return {Kill::By::delay, long(moment * double(extent.microseconds))};
    return {Kill::By::step, 1 + long(std::sqrt(moment) * double(extent.steps + extent.steps / 16))};
}

std::string describe(const Kill& kill, const KilledRun& run) {
    if (!run.killed) return "ran to its end with status " + std::to_string(run.status);
    if (kill.by == Kill::By::delay) return "killed after " + std::to_string(kill.at) + " microseconds";
    return "killed at step " + std::to_string(kill.at) + ", before " + run.note;
}

testing::AssertionResult sound(const StoredBooks& books) {
    if (!books.opened) return testing::AssertionFailure() << "the books could not be read";
    if (books.integrity != "ok\n") return testing::AssertionFailure() << "integrity check: " << books.integrity;
    return testing::AssertionSuccess();
}

struct Tally {
    int rounds = 0, kills = 0, by_step = 0, by_delay = 0, kills_after_marks = 0, marked_before_kill = 0;
};

struct Campaign {
    Campaign(unsigned s, Destination d) : seed(s), destination(d) {}
    unsigned seed;
    Destination destination;
    DataDir data{"Harbor Light Services", "--demo", TestBooks::on_test_server};
    Extent extent;
    Tally tally;
};

// A few bills of the book made unprinted again, the rest left as they are.
void unprint_some(Campaign& c, Draw& d, const StoredBooks& books) {
    std::vector<long> numbers;
    for (const auto& [number, bill] : books.bills) numbers.push_back(number);
    for (long n = 1 + d.below(MOST_BILLS_A_ROUND); n > 0; --n) {
        long number = numbers[size_t(d.below(long(numbers.size())))];
        c.data.sql("UPDATE TK_SCBHD SET printed = 0 WHERE CAST(bill_number AS INTEGER) = " + std::to_string(number));
    }
}

// Every bill the run marked has its whole invoice in what the printer received; bills
// marked before stay marked.
void expect_marks_follow_invoices(const StoredBooks& before, const StoredBooks& after, const Round& round, Tally& tally,
                                  bool killed) {
    const std::vector<PrintedPage> pages = whole_pages(contents(round.received));
    const int marked = tally.marked_before_kill;
    for (const auto& [number, bill] : after.bills) {
        const bool was_printed = before.bills.at(number).printed;
        if (was_printed) {
            EXPECT_TRUE(bill.printed) << "bill " << number << " was unmarked";
            continue;
        }
        if (!bill.printed) continue;
        if (killed) ++tally.marked_before_kill;
        EXPECT_TRUE(holds_whole_invoice(pages, number, bill.amount))
            << "bill " << number << " is marked printed without its whole invoice in " << round.received;
    }
    if (tally.marked_before_kill > marked) ++tally.kills_after_marks;
}

void kill_round(Campaign& c) {
    const int round = ++c.tally.rounds;
    Draw d(c.seed, round, int(c.destination));
    // The draws that do not depend on the books come first, so that they repeat with the
    // seed even where a kill after a delay landed elsewhere in a round before.
    const bool by_delay = d.one_in(3);
    const double moment = double(d.below(1 << 20)) / (1 << 20);
    unprint_some(c, d, c.data.stored());
    const StoredBooks before = c.data.stored();
    ASSERT_TRUE(sound(before)) << "seed " << c.seed << ", before round " << round;

    const Round where = round_destination(c.data, c.destination, round);
    const Kill kill = kill_at(c.extent, by_delay, moment);
    const KilledRun run = run_killed(c.data.path().string(), PRINT_UNPRINTED_BILLS, kill,
                                     {"TALLYON_PRINTER=" + where.printer});
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", round " << round << ": " << describe(kill, run));
    if (run.killed) {
        ++c.tally.kills;
        ++(kill.by == Kill::By::step ? c.tally.by_step : c.tally.by_delay);
    } else {
        ASSERT_EQ(run.status, 0) << "the program stopped before the end of its keys: " << run.errors;
        c.extent.microseconds = run.microseconds;
        if (run.steps > 0) c.extent.steps = run.steps;
    }

    const StoredBooks after = c.data.stored();
    ASSERT_TRUE(sound(after));
    expect_marks_follow_invoices(before, after, where, c.tally, run.killed);
    if (run.killed) return;
    for (const auto& [number, bill] : after.bills) EXPECT_TRUE(bill.printed) << "bill " << number;
}

void print_tally(const char* name, const Tally& t) {
    std::cout << "invoice kill test, " << name << ": " << t.rounds << " rounds, " << t.kills << " kills (" << t.by_step
              << " at a write or sync, " << t.by_delay << " after a delay); " << t.kills_after_marks
              << " kills came after the run had marked bills, " << t.marked_before_kill
              << " bills in all, each with its whole invoice" << std::endl;
}

void run_campaign(Destination destination, const char* name) {
    const unsigned seed = unsigned(number_from_environment("TALLYON_KILL_SEED", long(std::random_device{}())));
    const int kills = int(number_from_environment("TALLYON_KILLS", DEFAULT_KILLS));
    std::cout << "kill test seed " << seed << " (TALLYON_KILL_SEED=" << seed << " repeats it)" << std::endl;
    testing::Test::RecordProperty("seed", std::to_string(seed));
    Campaign c(seed, destination);
    c.data.sql("UPDATE TK_SCBHD SET printed = 1");
    while (c.tally.kills < kills && c.tally.rounds < 3 * kills && !testing::Test::HasFailure()) kill_round(c);
    print_tally(name, c.tally);
    EXPECT_EQ(c.tally.kills, kills) << "seed " << seed;
}

// The check itself: a golden invoice is whole, and no longer once a byte of it is missing.
TEST(KilledInvoices, TheCheckKnowsAWholeInvoice) {
    const std::string bill = golden_printer_bytes("invoice_plain_20_lines");
    EXPECT_TRUE(holds_whole_invoice(whole_pages(bill), 103, 200.00));
    EXPECT_FALSE(holds_whole_invoice(whole_pages(bill), 103, 190.00));
    EXPECT_FALSE(holds_whole_invoice(whole_pages(bill), 102, 200.00));
    for (size_t cut : {size_t(1), size_t(2), bill.size() / 2, bill.size() - 100})
        EXPECT_FALSE(holds_whole_invoice(whole_pages(bill.substr(0, bill.size() - cut)), 103, 200.00)) << cut;
    EXPECT_FALSE(holds_whole_invoice(whole_pages(bill.substr(bill.find("\f\r") + 2)), 103, 200.00));
}

TEST(KilledInvoices, EveryBillMarkedPrintedHasItsWholeInvoiceInTheFile) {
    run_campaign(Destination::file, "to a file");
}

TEST(KilledInvoices, EveryBillMarkedPrintedHasItsWholeInvoiceInWhatTheCommandReceived) {
    run_campaign(Destination::command, "to a command");
}

}  // namespace
