// A receipt and a bill's lines whose connection to the books' server is cut while they are
// written, or as their commit goes out: the screen waits for the server, saying so where
// errors are shown while it cannot be reached, and the work is stored once, the screen
// going on as after any write.
#include <string>
#include <vector>

#include "billing/receipts.h"
#include "billing_fixture.h"
#include "platform/engine.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/books_server_wait.h"

namespace {

// What the wait saw: how often it was asked to keep trying, and the rows where errors are
// shown at the first time.
int tries_seen = 0;
std::string wait_shown;
std::string refused_database;  // connections are let in again at the first try, when let_in_at_first_try
bool let_in_at_first_try = true;

// The moment of the cut, once: the first row written, or the commit of its transaction.
enum class Cut { in_write, at_commit };

class ServerLostScreens : public BillingTest {
protected:
    static bool keep_trying_in_test(int tries) {
        const bool going_on = keep_trying_books_server(tries);
        if (++tries_seen == 1) wait_shown = row_text(21) + "\n" + row_text(22);
        if (let_in_at_first_try) let_in_again();
        return going_on;
    }
    static void let_in_again() {
        if (refused_database.empty()) return;
        EXPECT_EQ(on_test_server("ALTER DATABASE " + refused_database + " ALLOW_CONNECTIONS true"), "");
        refused_database.clear();
    }
    void SetUp() override {
        BillingTest::SetUp();
        if (!on_server()) GTEST_SKIP() << "no test server: TALLYON_TEST_BOOKS is not set";
        tries_seen = 0;
        wait_shown.clear();
        let_in_at_first_try = true;
        books_server_wait = {keep_trying_in_test, end_books_server_wait};
    }
    void TearDown() override {
        books_server_wait = BooksServerWait{};
        if (on_server()) {
            EXPECT_EQ(unbalanced_bills(), "");
            let_in_again();
        }
        BillingTest::TearDown();
    }

    // The program's session ends on the server the first time a row of the table is
    // written (or the transaction that wrote it commits); with refuse, the server takes
    // no new connection to the books until the wait first tries again.
    void cut_once(const char* table, Cut cut, bool refuse) {
        engine_end_reads();  // the trigger's table is not held by the program's reads
        const std::string when = cut == Cut::at_commit
                                     ? "CONSTRAINT TRIGGER tallyon_test_cut AFTER INSERT OR UPDATE ON "
                                     : "TRIGGER tallyon_test_cut AFTER INSERT OR UPDATE ON ";
        const std::string deferred = cut == Cut::at_commit ? " DEFERRABLE INITIALLY DEFERRED" : "";
        ASSERT_EQ(::on_server(server_connection(),
                              "CREATE SEQUENCE tallyon_test_cut; CREATE FUNCTION tallyon_test_cut() RETURNS trigger "
                              "LANGUAGE plpgsql AS $$BEGIN IF nextval('tallyon_test_cut') = 1 THEN PERFORM "
                              "pg_terminate_backend(pg_backend_pid()); END IF; RETURN NULL; END$$; CREATE " +
                                  when + "\"" + table + "\"" + deferred +
                                  " FOR EACH ROW EXECUTE FUNCTION tallyon_test_cut()"),
                  "");
        if (!refuse) return;
        std::string name;
        ASSERT_EQ(::on_server(server_connection(), "SELECT current_database()", &name), "");
        ASSERT_EQ(on_test_server("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false"), "");
        refused_database = name;
    }
    // Whether the cut came: the sequence moved past its first value.
    bool cut_came() {
        std::string calls;
        EXPECT_EQ(::on_server(server_connection(), "SELECT last_value FROM tallyon_test_cut", &calls), "");
        return calls != "" && calls != "0" && std::stoi(calls) >= 1;
    }
    static bool shows_the_wait() {
        return wait_shown.find("BOOKS SERVER NOT REACHABLE - RETRYING") != std::string::npos &&
               wait_shown.find("Press <ESC> to give up") != std::string::npos;
    }
};

TEST_F(ServerLostScreens, AReceiptCutOffIsStoredOnce) {
    const struct {
        const char* name;
        Cut cut;
        bool refuse;
    } cases[] = {
        {"cut in the write, the server back at once", Cut::in_write, false},
        {"cut at the commit, the server away a while", Cut::at_commit, true},
    };
    long number = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        add_bill(number, 150.5, 150.5);
        cut_once(RECEIPT_TABLE, c.cut, c.refuse);
        tries_seen = 0;
        wait_shown.clear();
        run_screen(enter_receipts, std::to_string(number) + "{Enter}{Enter}{Enter}y{Esc}");
        EXPECT_TRUE(cut_came());
        EXPECT_EQ(tries_seen, c.refuse ? 1 : 0);
        if (c.refuse) {
            EXPECT_TRUE(shows_the_wait()) << wait_shown;
        }
        EXPECT_EQ(receipts_of(number), 1);
        ASSERT_TRUE(receipt(number, 0));
        EXPECT_EQ(receipt_rec.amount, 150.5);
        ASSERT_TRUE(bill(number));
        EXPECT_EQ(bill_header_rec.balance_due, 0);
        engine_end_reads();
        ASSERT_EQ(::on_server(server_connection(), "DROP TRIGGER tallyon_test_cut ON \"" + std::string(RECEIPT_TABLE) +
                                                       "\"; DROP FUNCTION tallyon_test_cut(); DROP SEQUENCE "
                                                       "tallyon_test_cut"),
                  "");
        ++number;
    }
}

// Escape gives the write up, which the screen reports as any failed write; nothing of the
// receipt is stored.
TEST_F(ServerLostScreens, EscapeWhileTheServerIsAwayGivesTheReceiptUp) {
    add_bill(200, 150.5, 150.5);
    const std::string before = books();
    cut_once(RECEIPT_TABLE, Cut::in_write, true);
    let_in_at_first_try = false;
    run_screen(enter_receipts, "200{Enter}{Enter}{Enter}y{Ahead}{Esc}{Dump}{Enter}");
    EXPECT_EQ(tries_seen, 1);  // the window it showed went with the Escape
    const std::vector<std::string> lines = dump_lines();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_TRUE(contains(lines[21], " ERROR Writing RECEIPT Record")) << lines[21];
    EXPECT_FALSE(contains(lines[21] + lines[22], "BOOKS SERVER"));
    let_in_again();
    EXPECT_EQ(books(), before);
}

// A line changed applies the difference to the bill's totals: written twice, they would
// count it twice.
TEST_F(ServerLostScreens, ABillsLinesCutOffAreStoredOnceWithTheirTotals) {
    add_bill(300, 217.25, 217.25, 5, 2.25);
    add_line(300, 0, "100", 2, 85, 0);
    add_line(300, 1, "120", 1, 45, 2.25);
    cut_once(BILL_LINE_TABLE, Cut::in_write, true);
    run(open_bill_keys(300) + "4{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}" +
        "3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}" + complete_and_leave);
    EXPECT_TRUE(cut_came());
    EXPECT_EQ(tries_seen, 1);
    EXPECT_TRUE(shows_the_wait()) << wait_shown;
    ASSERT_TRUE(line(300, 0));
    EXPECT_EQ(bill_line_rec.quantity, 4);
    EXPECT_EQ(bill_line_rec.extension, 340);
    ASSERT_TRUE(line(300, 1));
    EXPECT_EQ(bill_line_rec.extension, 135);
    ASSERT_TRUE(bill(300));
    EXPECT_DOUBLE_EQ(bill_header_rec.bill_amount, 217.25 + 170 + 90 + 4.5);
    EXPECT_DOUBLE_EQ(bill_header_rec.tax_amount, 6.75);
    EXPECT_EQ(bill_header_rec.balance_due, bill_header_rec.bill_amount);
}

}  // namespace
