// Bill entry and bill editing killed with SIGKILL at many moments in one run: just before
// one of the program's file writes or syncs, or from outside after some microseconds, as
// drawn from a seed the test prints. TALLYON_KILL_SEED=n repeats the draws (a kill after a
// delay still lands where the machine's speed puts it); TALLYON_KILLS=n asks for another
// number of kills. After each kill the books must be intact, every bill header must hold
// the totals of its lines as they stand on disk, the number the next new bill takes must
// be free and a new bill must then be made under it, and every bill completed again must
// carry the totals of its lines. With TALLYON_TEST_BOOKS the books are on the test server,
// and a kill at a step may come before one of the program's sends to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "data_dir.h"
#include "killed_run.h"
#include "store/records.h"
#include "stored_books.h"

namespace {

// The program under the address sanitizer runs several times slower.
#ifdef __SANITIZE_ADDRESS__
constexpr int DEFAULT_KILLS = 100;
#else
constexpr int DEFAULT_KILLS = 150;
#endif
const int SERVICE_CODES[] = {100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230, 240};
constexpr int CUSTOMERS = 40;  // the demo book's customers are numbered 1 to 40

// Each round draws from a generator of its own, so that a round's draws do not depend on
// how many numbers the rounds before it took.
struct Draw {
    Draw(unsigned seed, int round) {
        std::seed_seq seeds{seed, unsigned(round)};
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

// --- Key scripts

struct TypedLine {
    std::string quantity;
    int service;  // 0: a text-only line
};

std::vector<TypedLine> draw_lines(Draw& d, int most) {
    std::vector<TypedLine> lines;
    for (long n = 1 + d.below(most); n > 0; --n) {
        if (d.one_in(6)) {
            lines.push_back({"0", 0});
            continue;
        }
        std::string quantity = std::to_string(1 + d.below(9)) + (d.one_in(4) ? ".5" : "");
        lines.push_back({quantity, SERVICE_CODES[d.below(std::size(SERVICE_CODES))]});
    }
    return lines;
}

// A line on the free sequence under the cursor, taking what the service offers.
std::string line_keys(const TypedLine& line) {
    if (line.service == 0) return "0{Enter}Work done on site{Enter}{Enter}";
    return line.quantity + "{Enter}" + std::to_string(line.service) + "{Enter}{Enter}{Enter}{Enter}{Enter}";
}

std::string new_bill_keys(long customer, const std::string& po, const std::vector<TypedLine>& lines) {
    std::string keys = "{Enter}" + std::to_string(customer) + "{Enter}{Enter}" + po + "{Enter}";
    for (const TypedLine& line : lines) keys += line_keys(line);
    return keys + "{Esc}y";
}

// Opens an editable bill keeping its ship-to, date and P.O. number; the cursor stands on line 0.
std::string open_bill_keys(long number) { return std::to_string(number) + "{Enter}n{Enter}{Enter}"; }

std::string repeat(const std::string& keys, size_t times) {
    std::string all;
    while (times-- > 0) all += keys;
    return all;
}

// Gives one priced line a new quantity (its service, price and tax as they are) and adds
// lines after the last.
std::string edit_bill_keys(long number, const StoredBill& bill, Draw& d) {
    std::vector<size_t> priced;
    for (size_t i = 0; i < bill.lines.size(); ++i)
        if (bill.lines[i].quantity != 0 && !bill.lines[i].service_code.empty()) priced.push_back(i);
    std::string keys = open_bill_keys(number);
    size_t seq = 0;
    if (!priced.empty()) {
        size_t changed = priced[size_t(d.below(long(priced.size())))];
        keys += repeat("{Down}", changed) + std::to_string(1 + d.below(9)) + repeat("{Enter}", 6);
        seq = changed + 1;
    }
    keys += repeat("{Down}", bill.lines.size() - seq);
    for (const TypedLine& line : draw_lines(d, 2)) keys += line_keys(line);
    return keys + "{Esc}y";
}

std::string in_bill_entry(const std::string& keys) { return "xb" + keys + "{Esc}x"; }

// --- The books

// The number a new bill takes: the company's next number passed over numbers on file.
long next_free_number(const StoredBooks& books) {
    long number = books.next_bill_number < FIRST_BILL_NUMBER ? FIRST_BILL_NUMBER : books.next_bill_number;
    while (books.bills.count(number)) ++number;
    return number;
}

bool totals_follow_lines(const StoredBill& bill) {
    LineTotals lines = totals_of_lines(bill);
    return bill.amount == lines.amount && bill.tax == lines.tax;
}

std::vector<long> bills_off_their_lines(const StoredBooks& books) {
    std::vector<long> numbers;
    for (const auto& [number, bill] : books.bills)
        if (!totals_follow_lines(bill)) numbers.push_back(number);
    return numbers;
}

std::string listed(const std::vector<long>& numbers) {
    std::string text;
    for (long number : numbers) text += (text.empty() ? "" : ", ") + std::to_string(number);
    return text;
}

testing::AssertionResult sound(const StoredBooks& books) {
    if (!books.opened) return testing::AssertionFailure() << "the books could not be read";
    if (books.integrity != "ok\n") return testing::AssertionFailure() << "integrity check: " << books.integrity;
    if (!books.stray_lines.empty())
        return testing::AssertionFailure() << "line " << books.stray_lines[0] << " is behind a gap or has no bill";
    if (next_free_number(books) > LAST_BILL_NUMBER) return testing::AssertionFailure() << "no bill number is left";
    return testing::AssertionSuccess();
}

void expect_totals_follow_lines(const StoredBooks& books) {
    for (const auto& [number, bill] : books.bills) {
        if (!bill.editable()) continue;
        LineTotals lines = totals_of_lines(bill);
        EXPECT_EQ(bill.amount, lines.amount) << "bill " << number;
        EXPECT_EQ(bill.tax, lines.tax) << "bill " << number;
    }
}

// --- Rounds

struct Work {
    bool new_bill;
    long bill;
    std::string script;
};

Work draw_work(const StoredBooks& books, bool new_bill, Draw& d, int round) {
    std::vector<long> editable;
    for (const auto& [number, bill] : books.bills)
        if (bill.editable() && bill.lines.size() < 90) editable.push_back(number);
    if (editable.empty() || new_bill) {
        std::string keys = new_bill_keys(1 + d.below(CUSTOMERS), std::to_string(round), draw_lines(d, 5));
        return {true, next_free_number(books), in_bill_entry(keys)};
    }
    long number = editable[size_t(d.below(long(editable.size())))];
    return {false, number, in_bill_entry(edit_bill_keys(number, books.bills.at(number), d))};
}

// What an unkilled run of each kind of work took, to place kills within it.
struct Extent {
    long steps = 0, microseconds = 0;
};

// The moment is a fraction of the work's extent; steps reach a little past the steps
// measured, since a run's steps vary with what the run before it left behind, and the
// later ones, where the bill is written, are drawn more often than those of start-up.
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

// The new bill's header and the company's next number are written together or not at all;
// editing a bill leaves the numbers alone.
void expect_numbers_kept(const StoredBooks& before, const StoredBooks& after, const Work& work) {
    bool made = work.new_bill && after.bills.count(work.bill) && !before.bills.count(work.bill);
    EXPECT_EQ(after.next_bill_number, made ? work.bill + 1 : before.next_bill_number);
    EXPECT_EQ(after.bills.size(), before.bills.size() + (made ? 1 : 0));
}

// One run of the program makes a new bill and completes the given bills again.
void expect_new_bill_and_completions(const DataDir& data, const StoredBooks& books, const std::vector<long>& complete,
                                     Draw& d) {
    const long number = next_free_number(books);
    const long customer = 1 + d.below(CUSTOMERS);
    std::vector<TypedLine> lines = draw_lines(d, 4);
    std::string keys = new_bill_keys(customer, "AFTER", lines);
    for (long n : complete) keys += open_bill_keys(n) + "{Esc}y";
    KilledRun run = run_killed(data.path().string(), in_bill_entry(keys), Kill{});
    ASSERT_FALSE(run.killed);
    ASSERT_EQ(run.status, 0) << "the program stopped before the end of its keys: " << run.errors;

    StoredBooks after = data.stored();
    ASSERT_TRUE(sound(after));
    ASSERT_EQ(after.bills.count(number), 1u) << "no new bill " << number;
    const StoredBill& bill = after.bills.at(number);
    EXPECT_EQ(std::atol(bill.customer.c_str()), customer);
    ASSERT_EQ(bill.lines.size(), lines.size()) << "bill " << number;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(std::atoi(bill.lines[i].service_code.c_str()), lines[i].service)
            << "bill " << number << " line " << i;
    EXPECT_EQ(after.next_bill_number, number + 1);
    EXPECT_EQ(after.bills.size(), books.bills.size() + 1);
    expect_totals_follow_lines(after);
}

struct Tally {
    int rounds = 0, kills = 0, by_step = 0, by_delay = 0, in_transaction = 0, bills_off_lines = 0, passed_over = 0;
};

struct Campaign {
    explicit Campaign(unsigned s) : seed(s) {}
    unsigned seed;
    DataDir data{"Harbor Light Services", "--demo", TestBooks::on_test_server};
    Extent extents[2];  // editing, new bill
    Tally tally;
};

// One piece of work killed at a drawn moment, the books checked, and then a new bill made
// and every bill the kill left off its lines (and the one worked on) completed again.
void kill_round(Campaign& c) {
    const int round = ++c.tally.rounds;
    Draw d(c.seed, round);
    // The draws that do not depend on the books come first, so that they repeat with the
    // seed even where a kill after a delay landed elsewhere in a round before.
    const bool new_bill = d.one_in(2), by_delay = d.one_in(3), rewind = d.one_in(8);
    const double moment = double(d.below(1 << 20)) / (1 << 20);
    const long back = 1 + d.below(3);
    // Now and then the company's number falls behind the numbers on file, as when it is
    // typed back in company maintenance.
    if (rewind) c.data.sql("UPDATE COMPANY SET next_bill_number = next_bill_number - " + std::to_string(back));
    const StoredBooks before = c.data.stored();
    ASSERT_TRUE(sound(before)) << "seed " << c.seed << ", before round " << round;
    const Work work = draw_work(before, new_bill, d, round);
    Extent& extent = c.extents[work.new_bill];
    const Kill kill = kill_at(extent, by_delay, moment);
    const KilledRun run = run_killed(c.data.path().string(), work.script, kill);
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", round " << round << ", "
                                    << (work.new_bill ? "new bill " : "editing bill ") << work.bill << ": "
                                    << describe(kill, run));
    if (run.killed) {
        ++c.tally.kills;
        ++(kill.by == Kill::By::step ? c.tally.by_step : c.tally.by_delay);
        if (!c.data.on_server() && log_holds_unfinished_transaction(c.data.database())) ++c.tally.in_transaction;
    } else {
        ASSERT_EQ(run.status, 0) << "the program stopped before the end of its keys: " << run.errors;
        // A run to its end measures the work again for the rounds after it.
        extent.microseconds = run.microseconds;
        if (run.steps > 0) extent.steps = run.steps;
    }

    const StoredBooks after = c.data.stored();
    ASSERT_TRUE(sound(after));
    expect_numbers_kept(before, after, work);
    // Every line goes to disk with its header's totals, so no kill leaves a header off.
    std::vector<long> complete = bills_off_their_lines(after);
    EXPECT_EQ(listed(complete), "") << "headers whose totals are not those of their lines on disk";
    c.tally.bills_off_lines += int(complete.size());
    if (after.next_bill_number < next_free_number(after)) ++c.tally.passed_over;
    // The bill worked on is completed again even where its totals already follow its lines.
    auto worked = after.bills.find(work.bill);
    if (worked != after.bills.end() && worked->second.editable() && totals_follow_lines(worked->second))
        complete.push_back(work.bill);
    expect_new_bill_and_completions(c.data, after, complete, d);
}

void complete_every_editable_bill(Campaign& c) {
    Draw d(c.seed, 0);
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", completing every editable bill");
    const StoredBooks books = c.data.stored();
    std::vector<long> every;
    for (const auto& [number, bill] : books.bills)
        if (bill.editable()) every.push_back(number);
    expect_new_bill_and_completions(c.data, books, every, d);
}

void print_tally(const Tally& t) {
    std::cout << "kill test: " << t.rounds << " rounds, " << t.kills << " kills (" << t.by_step
              << " at a write or sync, " << t.by_delay << " after a delay), " << t.in_transaction
              << " of them inside a transaction's writes; " << t.bills_off_lines
              << " bills left with totals off their lines; " << t.passed_over
              << " new bills passed over numbers on file" << std::endl;
}

TEST(KilledBilling, BooksStaySoundWhereverBillEntryAndEditingAreKilled) {
    const unsigned seed = unsigned(number_from_environment("TALLYON_KILL_SEED", long(std::random_device{}())));
    const int kills = int(number_from_environment("TALLYON_KILLS", DEFAULT_KILLS));
    std::cout << "kill test seed " << seed << " (TALLYON_KILL_SEED=" << seed << " repeats it)" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    Campaign c(seed);
    // Rounds without a kill measure the work first, or ran to their end before the kill came.
    while (c.tally.kills < kills && c.tally.rounds < 3 * kills && !HasFailure()) kill_round(c);
    if (!HasFailure()) complete_every_editable_bill(c);
    print_tally(c.tally);
    EXPECT_EQ(c.tally.kills, kills) << "seed " << seed;
}

}  // namespace
