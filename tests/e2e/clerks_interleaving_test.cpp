// Several clerks at work on one book at once, each in a program of his own on a terminal of
// his own, doing random work drawn from a seed: new bills with lines, bills completed again,
// payments with discounts, customer changes and reports, now and then killed with SIGKILL
// and started again. Afterwards the books must be sound: intact, every header equal to its
// lines, every balance its amount less its receipts, the bill numbers unique and the next
// one free, and every change a clerk saw confirmed in the books with its audit line.
//
// TALLYON_CLERKS_SEED=n repeats the clerks' draws (where their work meets depends on the
// machine's speed); TALLYON_CLERKS_ROUNDS=n asks for n pieces of work a clerk instead of
// the modest default.
#include <signal.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "books_sql.h"
#include "data_dir.h"
#include "stored_books.h"
#include "tmux_session.h"
#include "typed_bills.h"

namespace {

constexpr int CLERKS = 3;
constexpr int DEFAULT_ROUNDS = 20;
constexpr int KILL_ONE_IN = 6;  // a piece of work in about so many is killed on the way
const char* const REFUSED = "UNABLE TO LOCK RECORD";
const char* const REPORTS_MENU = "\u2500REPORTS MENU";  // the menu's title, not the main menu's item

unsigned chosen_seed() {
    const char* given = std::getenv("TALLYON_CLERKS_SEED");
    return given ? unsigned(std::strtoul(given, nullptr, 10)) : std::random_device{}();
}

int chosen_rounds() {
    const char* given = std::getenv("TALLYON_CLERKS_ROUNDS");
    return given ? std::max(1, std::atoi(given)) : DEFAULT_ROUNDS;
}

// A change a clerk saw confirmed, as its audit line names it.
struct Confirmed {
    std::string table, key, action;  // key as SQL's LIKE matches it; action: the start of the line's action
};

std::string bill_key(const std::string& number) {
    char key[8];
    std::snprintf(key, sizeof key, "%5ld", std::atol(number.c_str()));
    return key;
}

std::string customer_key(const std::string& number) {
    char key[8];
    std::snprintf(key, sizeof key, "%4ld", std::atol(number.c_str()));
    return key;
}

std::string amount_text(double amount) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", amount);
    return text;
}

// What the book offers the clerks' work, read once before they start.
struct BookFacts {
    std::vector<std::string> customers;  // with no repeat service, so that a change asks the same fields
    std::vector<std::string> all_customers;
    std::vector<std::string> services;
    std::vector<std::string> open_bills;            // with a balance that a few small payments leave positive
    std::map<std::string, std::string> credit_for;  // an open bill: a credit bill of its customer
};

std::vector<std::string> column(const DataDir& data, const std::string& query) {
    std::vector<std::string> values;
    std::istringstream rows(data.query("SELECT group_concat(v, '|') FROM (" + query + ") AS chosen"));
    std::string value;
    while (std::getline(rows, value, '|')) values.push_back(value);
    return values;
}

// For each open bill a credit bill of its customer, numbered far past the bills, with one
// line of its amount, so that its credit can be applied to the open bill bit by bit.
void add_credit_bills(const DataDir& data, BookFacts* facts) {
    int number = 9001;
    for (const std::string& bill : facts->open_bills) {
        const std::string credit = std::to_string(number++);
        data.sql("INSERT INTO TK_SCBHD SELECT '" + bill_key(credit) +
                 "', c.number, c.name, c.address, c.city, "
                 "c.state, c.zip, c.tax_rate, '', h.bill_date, 1, -300.0, 0.0, -300.0 FROM TK_SCCUS c "
                 "JOIN TK_SCBHD h ON h.customer_number = c.number WHERE h.bill_number = '" +
                 bill_key(bill) +
                 "';"
                 "INSERT INTO TK_SCBLN VALUES ('0" +
                 credit + "00', '', 1.0, 'Credit', '', -300.0, 0.0, -300.0)");
        facts->credit_for[bill] = credit;
    }
}

BookFacts facts_of(const DataDir& data) {
    // A few customers and bills only, so that the clerks often ask for the same ones.
    return {
        column(data, "SELECT trim(number) AS v FROM TK_SCCUS WHERE trim(repeat_service_code) = '' ORDER BY 1 LIMIT 3"),
        column(data, "SELECT trim(number) AS v FROM TK_SCCUS ORDER BY 1"),
        column(data, "SELECT trim(code) AS v FROM TK_SCSVC ORDER BY 1"),
        column(data, "SELECT trim(bill_number) AS v FROM TK_SCBHD WHERE balance_due > 500 ORDER BY 1 LIMIT 3"),
        {}};
}

enum class Seen { shown, refused, lost };

// One clerk: his program, his draws and what he saw confirmed. Any screen he did not expect
// (another clerk's work can leave a bill view-only or paid) ends his program as a kill does,
// and he starts it again.
class Clerk {
public:
    Clerk(const DataDir& data, const BookFacts& facts, unsigned seed) : data_(data), facts_(facts), random_(seed) {}

    void work(int rounds) {
        start();
        for (int round = 0; round < rounds; ++round) {
            kill_in_ = pick(KILL_ONE_IN) == 0 ? 1 + pick(8) : -1;
            switch (pick(8)) {
            case 0:
            case 1: new_bill(); break;
            case 2: complete_again(); break;
            case 3: payment(); break;
            case 4: allocation(); break;
            case 5: receipt_correction(); break;
            case 6: change_customer(); break;
            default: report(); break;
            }
            if (!at_main_menu_) start();
        }
        EXPECT_TRUE(tm_->close_terminal());
    }

    std::vector<Confirmed> confirmed;
    std::map<std::string, std::string> bills_made;  // bill number: its total as the screen showed it
    int kills = 0, refusals = 0, restarts = 0;      // restarts: after kills and after screens not expected
    std::vector<std::string> unexpected;            // the screens not expected

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    const std::string& pick_of(const std::vector<std::string>& values) {
        return values[size_t(pick(int(values.size())))];
    }

    // The clerk's program started, or started again after a kill or a screen he did not
    // expect, on a new terminal.
    void start() {
        if (tm_) {
            if (!tm_->exit_status()) unexpected.push_back("waiting for " + waited_for_ + ":\n" + tm_->screen());
            EXPECT_TRUE(tm_->close_terminal());
            ++restarts;
        }
        tm_ = std::make_unique<TmuxSession>(program_in(data_));
        at_main_menu_ = bool(reach_main_menu(*tm_));
        EXPECT_TRUE(at_main_menu_) << tm_->screen();
    }

    // The kill drawn for this piece of work, once its step comes.
    bool killed_now() {
        if (kill_in_ < 0 || --kill_in_ > 0) return false;
        tm_->signal_program(SIGKILL);
        EXPECT_TRUE(tm_->wait_exit());
        ++kills;
        kill_in_ = -1;
        return true;
    }

    // Keys typed ("\n" for Enter), then the text waited for, or the refusal of a claim.
    Seen step(const std::string& keys, const std::string& shown) {
        return step(keys, shown, [&](const std::string& line) { return line.find(shown) != std::string::npos; });
    }
    // The same for a line that shows a label with a figure after it.
    Seen step_to_figure(const std::string& keys, const std::string& label) {
        return step(keys, label, [&](const std::string& line) { return figure_after(line, label); });
    }
    static bool figure_after(const std::string& line, const std::string& label) {
        const size_t at = line.find(label);
        return at != std::string::npos && line.find_first_of("0123456789", at + label.size()) != std::string::npos;
    }
    Seen step(const std::string& keys, const std::string& shown,
              const std::function<bool(const std::string&)>& wanted) {
        at_main_menu_ = false;
        waited_for_ = shown;
        if (killed_now()) return Seen::lost;
        std::string text;
        for (char c : keys) {
            if (c != '\n') {
                text += c;
                continue;
            }
            if (!text.empty()) tm_->send_text(text);
            text.clear();
            tm_->send_keys({"Enter"});
        }
        if (!text.empty()) tm_->send_text(text);
        Seen seen = Seen::lost;
        const bool came = tm_->wait_until(
            [&](const std::vector<std::string>& lines) {
                for (const std::string& line : lines) {
                    if (line.find(REFUSED) != std::string::npos)
                        seen = Seen::refused;
                    else if (wanted(line))
                        seen = Seen::shown;
                    if (seen != Seen::lost) return true;
                }
                return false;
            },
            shown);
        if (!came) return Seen::lost;
        if (seen == Seen::refused) ++refusals;
        return seen;
    }
    bool shown(const std::string& keys, const std::string& text) { return step(keys, text) == Seen::shown; }

    // A menu's hot key: a menu empties the type-ahead before it reads a key, so that a key
    // that came just before is lost; it is typed again until what it opens shows.
    bool menu_key(const std::string& key, const std::string& text) {
        return menu_key(key, text, [&](const std::vector<std::string>& lines) {
            for (const std::string& line : lines)
                if (line.find(text) != std::string::npos) return true;
            return false;
        });
    }
    bool menu_key(const std::string& key, const std::string& what,
                  const std::function<bool(const std::vector<std::string>&)>& done) {
        at_main_menu_ = false;
        waited_for_ = what;
        if (killed_now()) return false;
        for (int tries = 0; tries < 5; ++tries) {
            tm_->send_text(key);
            if (tm_->wait_until(done, what, std::chrono::milliseconds(1000))) return true;
        }
        return false;
    }

    // Escape through the windows named, innermost first, back to the main menu; a window
    // may take more than one Escape (a screen that steps back to its first field first).
    void leave(const std::vector<std::string>& windows) {
        for (const std::string& window : windows) {
            waited_for_ = window + " to go";
            bool gone = false;
            for (int tries = 0; tries < 3 && !gone; ++tries) {
                tm_->send_keys({"Escape"});
                gone = bool(tm_->wait_gone(window, std::chrono::milliseconds(tries < 2 ? 1500 : 5000)));
            }
            if (!gone) return;
        }
        at_main_menu_ = true;
    }
    // After a refusal: the error window goes, and the clerk leaves from where he asked.
    void leave_refused(const std::vector<std::string>& windows) {
        tm_->send_keys({"Escape"});
        if (tm_->wait_gone(REFUSED)) leave(windows);
    }

    std::string bill_number_shown() {
        const std::string row = tm_->row(3);
        const size_t at = row.find("BILL NUMBER:");
        if (at == std::string::npos) return "";
        std::string number = row.substr(at + 12);
        number.erase(0, number.find_first_not_of(' '));
        return number;
    }
    std::string bill_total_shown() {
        const std::string row = tm_->row(9);
        const size_t at = row.find("Bill TOTAL:");
        if (at == std::string::npos) return "";
        std::string total = row.substr(at + 11);
        total.erase(0, total.find_first_not_of(' '));
        return total;
    }

    bool typed_line(int row) {
        if (killed_now() || !wait_for_mark(*tm_, row, CURSOR_MARK)) return false;
        tm_->send_text(std::to_string(1 + pick(5)));
        tm_->send_keys({"Enter"});
        tm_->send_text(pick_of(facts_.services));
        tm_->send_keys({"Enter", "Enter", "Enter", "Enter"});
        if (!wait_for_mark(*tm_, row, CONFIRM_MARK)) return false;
        tm_->send_keys({"Enter"});
        return bool(wait_for_mark(*tm_, row + 1, CURSOR_MARK));
    }

    // "Is This Bill Completed": yes, and the bill is stored with its totals.
    bool completed() {
        if (!shown("", "Is This Bill Completed (Y/N)?") || killed_now()) return false;
        tm_->send_text("y");
        return bool(tm_->wait_gone("Is This Bill Completed (Y/N)?"));
    }

    void new_bill() {
        if (!menu_key("b", "BILL NUMBER:")) return;
        if (!shown("\n", "CUSTOMER NUMBER: \u2588")) return;
        const std::string number = bill_number_shown();
        if (!shown(pick_of(facts_.all_customers) + "\n", "BILL DATE: 01/07/93")) return;
        if (!shown("\n\n", "QUANTITY")) return;
        const int lines = 1 + pick(3);
        for (int line = 0; line < lines; ++line)
            if (!typed_line(11 + line)) return;
        const std::string total = bill_total_shown();
        tm_->send_keys({"Escape"});
        if (!completed()) return;
        confirmed.push_back({"TK_SCBHD", bill_key(number), "BILL COMPLETED, AMOUNT " + total});
        bills_made[number] = total;
        leave({"BILL NUMBER:"});
    }

    // One of his own bills opened again and completed as it stands, when it can still be
    // edited; one paid meanwhile only shows.
    void complete_again() {
        if (bills_made.empty()) return report();
        auto bill = bills_made.begin();
        std::advance(bill, pick(int(bills_made.size())));
        if (!menu_key("b", "BILL NUMBER:")) return;
        switch (step(bill->first + "\n", "EDIT THE CUSTOMER INFORMATION")) {
        case Seen::refused: return leave_refused({"BILL NUMBER:"});
        case Seen::lost:
            if (tm_->screen().find("VIEW ONLY") != std::string::npos) leave({"VIEW ONLY", "BILL NUMBER:"});
            return;
        case Seen::shown: break;
        }
        if (!shown("n", "EDIT MODE") || !shown("\n\n", "EDIT MODE") || !wait_for_mark(*tm_, 11, CURSOR_MARK)) return;
        tm_->send_keys({"Escape"});
        if (!completed()) return;
        confirmed.push_back({"TK_SCBHD", bill_key(bill->first), "BILL CHANGED, AMOUNT " + bill->second});
        leave({"BILL NUMBER:"});
    }

    void payment() {
        const std::string bill = pick_of(facts_.open_bills);
        const std::string amount = std::to_string(1 + pick(9)), discount = pick(2) ? "1" : "";
        if (!menu_key("r", "RECEIPTS MENU") || !menu_key("r", "Bill Number: \u2588")) return;
        switch (step(bill + "\n", "Receipt Date .... 01/07/93")) {
        case Seen::refused: return leave_refused({"Receipt Amount", "RECEIPTS MENU"});
        case Seen::lost: return;
        case Seen::shown: break;
        }
        if (!shown("\n" + amount + "\n" + discount + "\n", "Record This Receipt (Y/N)?")) return;
        if (!shown("y", "Bill Number: \u2588")) return;
        confirmed.push_back({"TK_SCBHD", bill_key(bill),
                             "PAYMENT " + amount_text(std::atof(amount.c_str())) + " DISCOUNT " +
                                 amount_text(std::atof(discount.c_str()))});
        leave({"Receipt Amount", "RECEIPTS MENU"});
    }

    // A little of a credit bill applied to the open bill of the same customer.
    void allocation() {
        const std::string bill = pick_of(facts_.open_bills), credit = facts_.credit_for.at(bill);
        const std::string amount = std::to_string(1 + pick(5));
        const std::vector<std::string> windows = {"Apply Credit Bills", "RECEIPTS MENU"};
        if (!menu_key("r", "RECEIPTS MENU") || !menu_key("a", "Apply Credit Bills")) return;
        switch (step_to_figure(credit + "\n", "Credit Balance ......")) {
        case Seen::refused: return leave_refused(windows);
        case Seen::lost: return;
        case Seen::shown: break;
        }
        switch (step_to_figure(bill + "\n", "Balance .............")) {
        case Seen::refused: return leave_refused(windows);
        case Seen::lost: return;
        case Seen::shown: break;
        }
        if (!shown("\n", "Amount to Apply") || !shown(amount + "\n", "MAKE THIS ALLOCATION (Y/N)?")) return;
        if (!shown("y", "*** ALLOCATION COMPLETED ***")) return;
        confirmed.push_back({"TK_SCBHD", bill_key(credit),
                             "CREDIT " + amount_text(std::atof(amount.c_str())) + " APPLIED TO BILL " + bill});
        tm_->send_text("x");
        if (!tm_->wait_gone("*** ALLOCATION COMPLETED ***")) return;
        leave(windows);
    }

    // The first receipt of an open bill corrected to a few dollars more or less.
    void receipt_correction() {
        const std::string bill = pick_of(facts_.open_bills);
        const std::vector<std::string> windows = {"EDIT Receipts", "RECEIPTS MENU"};
        if (!menu_key("r", "RECEIPTS MENU") || !menu_key("e", "Bill Number: \u2588")) return;
        bool none = false;  // a bill without receipts ends at once
        const auto offered = [&](const std::string& line) {
            none = none || line.find("END OF RECEIPTS FOR THIS BILL") != std::string::npos;
            return none || line.find("(E)dit Receipt") != std::string::npos;
        };
        switch (step(bill + "\n", "(E)dit Receipt", offered)) {
        case Seen::refused: return leave_refused(windows);
        case Seen::lost: return;
        case Seen::shown: break;
        }
        if (none) return leave(windows);
        const std::string row = tm_->row(16);
        const size_t at = row.find("Receipt Amount ..");
        if (at == std::string::npos) return;
        const double was = std::atof(row.substr(at + 17).c_str());
        const int change = 1 + pick(3);  // a receipt corrected to what it was is not asked to be recorded
        const double now = was > change && pick(2) ? was - change : was + change;
        const auto editing = [](const std::vector<std::string>& lines) {
            for (const std::string& line : lines)
                if (figure_after(line, "Adjusted Date")) return true;
            return false;
        };
        if (!menu_key("e", "the adjusted date", editing) ||
            !shown("\n" + amount_text(now) + "\n", "Record This Adjusted Receipt (Y/N)?"))
            return;
        if (killed_now()) return;
        tm_->send_text("y");
        if (!tm_->wait_gone("Record This Adjusted Receipt (Y/N)?")) return;
        char key[8];
        std::snprintf(key, sizeof key, "%05ld", std::atol(bill.c_str()));
        confirmed.push_back({"TK_SCREC", std::string(key) + "%", "RECEIPT CORRECTED FROM"});
        leave(windows);
    }

    void change_customer() {
        const std::string number = pick_of(facts_.customers);
        const std::string rate = std::to_string(pick(9)) + "." + std::to_string(pick(10));
        if (!menu_key("m", "CUSTOMER MAINTENANCE") || !menu_key("c", "Customer Number:")) return;
        switch (step(number + "\n", "EDIT CUSTOMER")) {
        case Seen::refused: return leave_refused({"Customer Maintenance", "SERVICES MAINTENANCE"});
        case Seen::lost: return;
        case Seen::shown: break;
        }
        if (!shown("\n\n\n\n\n\n", "Tax Rate (%):")) return;
        if (killed_now()) return;
        tm_->send_text(rate);
        tm_->send_keys({"Enter"});
        if (!shown("", "Repeat Service Code:") || !shown("\n", "Customer Number:")) return;
        if (!tm_->wait_gone("EDIT CUSTOMER")) return;
        confirmed.push_back({"TK_SCCUS", customer_key(number), "CUSTOMER CHANGED"});
        leave({"Customer Maintenance", "SERVICES MAINTENANCE"});
    }

    // The services list on the screen, which nothing refuses.
    void report() {
        if (!menu_key("o", REPORTS_MENU) || !menu_key("s", "(S)-Screen") || !menu_key("s", "SERVICES REPORT")) return;
        if (killed_now()) return;
        tm_->send_text("x");
        waited_for_ = "the report to go";
        if (!tm_->wait_gone("SERVICES REPORT")) return;
        leave({REPORTS_MENU});
    }

    const DataDir& data_;
    const BookFacts& facts_;
    std::mt19937 random_;
    std::unique_ptr<TmuxSession> tm_;
    bool at_main_menu_ = false;
    int kill_in_ = -1;
    std::string waited_for_;  // the last text waited for, to name a screen not expected
};

std::string bills_off_their_lines(const StoredBooks& books) {
    std::string off;
    for (const auto& [number, bill] : books.bills) {
        const LineTotals lines = totals_of_lines(bill);
        if (std::fabs(lines.amount - bill.amount) > 0.005 || std::fabs(lines.tax - bill.tax) > 0.005)
            off.append(1, ' ').append(std::to_string(number));
    }
    return off;
}

const char* const BALANCES_OFF =
    "SELECT count(*) FROM TK_SCBHD h WHERE abs(h.balance_due - (h.bill_amount - "
    "(SELECT coalesce(sum(r.amount), 0) FROM TK_SCREC r "
    "WHERE CAST(substr(r.receipt_key, 1, 5) AS INTEGER) = CAST(h.bill_number AS INTEGER)))) > 0.005";

TEST(ClerksInterleaved, SeveralClerksAtRandomWorkLeaveSoundBooksWithEveryConfirmationInThem) {
    DataDir data("Harbor Light Services", "--demo", TestBooks::on_test_server);
    ASSERT_EQ(data.query(BALANCES_OFF), "0") << "the demo book's balances follow its receipts";
    BookFacts facts = facts_of(data);
    add_credit_bills(data, &facts);
    ASSERT_FALSE(facts.customers.empty());
    ASSERT_FALSE(facts.open_bills.empty());
    const unsigned seed = chosen_seed();
    const int rounds = chosen_rounds();
    std::printf("clerks' work from seed %u (TALLYON_CLERKS_SEED=%u repeats it), %d rounds a clerk\n", seed, seed,
                rounds);
    RecordProperty("seed", std::to_string(seed));

    std::vector<std::unique_ptr<Clerk>> clerks;
    for (int c = 0; c < CLERKS; ++c) clerks.push_back(std::make_unique<Clerk>(data, facts, seed + unsigned(c)));
    std::vector<std::thread> at_work;
    for (auto& clerk : clerks) at_work.emplace_back([&clerk, rounds] { clerk->work(rounds); });
    for (std::thread& clerk : at_work) clerk.join();

    ASSERT_EQ(data.integrity(), "ok");
    const StoredBooks books = data.stored();
    ASSERT_TRUE(books.opened);
    EXPECT_EQ(bills_off_their_lines(books), "") << "bills whose header is not the total of their lines";
    EXPECT_TRUE(books.stray_lines.empty());
    EXPECT_EQ(data.query(BALANCES_OFF), "0") << "bills whose balance is not their amount less their receipts";
    EXPECT_EQ(books.bills.count(books.next_bill_number), 0u) << "the next bill number is free";

    std::set<std::string> numbers;
    int confirmations = 0, kills = 0, refusals = 0, unexpected = 0;
    for (const auto& clerk : clerks) {
        kills += clerk->kills;
        refusals += clerk->refusals;
        unexpected += int(clerk->unexpected.size());
        for (const std::string& screen : clerk->unexpected) std::printf("a screen not expected:\n%s\n", screen.c_str());
        for (const auto& [number, total] : clerk->bills_made) {
            EXPECT_TRUE(numbers.insert(number).second) << "bill " << number << " made twice";
            EXPECT_LT(std::atol(number.c_str()), books.next_bill_number) << "the next bill number fell behind";
            EXPECT_EQ(data.query("SELECT printf('%.2f', bill_amount) FROM TK_SCBHD WHERE bill_number = '" +
                                 bill_key(number) + "'"),
                      total)
                << "bill " << number;
        }
        std::map<std::string, int> seen;  // each confirmation, as often as it was seen
        for (const Confirmed& c : clerk->confirmed) ++seen[c.table + "|" + c.key + "|" + c.action];
        for (const auto& [line, count] : seen) {
            const size_t bar = line.find('|'), second = line.find('|', bar + 1);
            const std::string table = line.substr(0, bar), key = line.substr(bar + 1, second - bar - 1),
                              action = line.substr(second + 1);
            // In lower case, since the server's SQL takes a table's name in capitals for the table.
            std::string lower = table;
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            const std::string stored = data.query("SELECT count(*) FROM TK_SCAUD WHERE lower(table_name) = '" + lower +
                                                  "' AND record_key LIKE '" + key + "' AND substr(action, 1, " +
                                                  std::to_string(action.size()) + ") = '" + action + "'");
            EXPECT_GE(std::atoi(stored.c_str()), count) << "confirmed but not in the books: " << line;
            confirmations += count;
        }
    }
    std::printf("%d confirmations seen, %d kills, %d claims refused, %d screens not expected\n", confirmations, kills,
                refusals, unexpected);
}

}  // namespace
