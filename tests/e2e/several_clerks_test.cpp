// Several clerks on one set of books, each in a program of his own on a terminal of his
// own: a record one of them has open for change is refused to the others, with who has
// it, until he leaves it, his program is killed or his terminal is closed; new bills get
// numbers of their own; a purge and bill entry keep out of each other's way.
#include <signal.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data_dir.h"
#include "tmux_session.h"
#include "typed_bills.h"

namespace {

// The values of a table's rows joined into one text in the order of a column, said so that
// SQLite and the server both keep that order (an aggregate alone follows the rows as stored).
std::string joined_in_order(const std::string& value, const std::string& separator, const std::string& table,
                            const std::string& order) {
    return "SELECT group_concat(v, " + separator + ") FROM (SELECT " + value + " AS v FROM " + table + " ORDER BY " +
           order + ") AS ordered";
}

// Something typed, and what the screen shows once the program has taken it: the menus
// empty the type-ahead before each key, so each key waits for its answer.
struct Step {
    std::string keys;  // text; "\n" at the end stands for Enter
    std::string shown;
};

struct RecordScreen {
    std::string name;
    std::vector<Step> reach;   // from the main menu to where the record is asked for
    Step ask;                  // the record asked for, and what shows when it is open for change
    std::vector<Step> settle;  // from there to where Escape leaves the record
    std::string left;          // what goes from the screen when Escape leaves the record
};

void PrintTo(const RecordScreen& screen, std::ostream* out) { *out << screen.name; }

const std::vector<RecordScreen> RECORD_SCREENS = {
    {"customer",
     {{"m", "CUSTOMER MAINTENANCE"}, {"c", "Customer Number:"}},
     {"1\n", "EDIT CUSTOMER"},
     {},
     "EDIT CUSTOMER"},
    {"service", {{"m", "SERVICES MAINTENANCE"}, {"s", "Service Code:"}}, {"100\n", "EDIT SERVICE"}, {}, "EDIT SERVICE"},
    {"bill", {{"b", "BILL NUMBER:"}}, {"250\n", "EDIT THE CUSTOMER INFORMATION"}, {{"n", "EDIT MODE"}}, "EDIT MODE"},
    {"company", {{"m", "COMPANY MAINTENANCE"}}, {"o", "Next Bill Number:"}, {}, "Company Maintenance"},
};

testing::AssertionResult type_step(TmuxSession& tm, const Step& step) {
    std::string text = step.keys;
    const bool enter = !text.empty() && text.back() == '\n';
    if (enter) text.pop_back();
    if (!text.empty()) tm.send_text(text);
    if (enter) tm.send_keys({"Enter"});
    return tm.wait_for(step.shown);
}

testing::AssertionResult reach(TmuxSession& tm, const RecordScreen& screen) {
    for (const Step& step : screen.reach)
        if (auto shown = type_step(tm, step); !shown) return shown;
    return testing::AssertionSuccess();
}

// The record asked for and refused: error 41 with the holder beside it, and after Escape
// the clerk is back where he asked.
testing::AssertionResult refused(TmuxSession& tm, const RecordScreen& screen) {
    if (auto shown = type_step(tm, {screen.ask.keys, "UNABLE TO LOCK RECORD - IN USE BY "}); !shown) return shown;
    const std::string said = tm.screen();
    if (said.find("ERROR 41 /") == std::string::npos || said.find(" on pts/") == std::string::npos)
        return testing::AssertionFailure() << "no error 41 naming the holder's terminal:\n" << said;
    if (said.find(screen.ask.shown) != std::string::npos)
        return testing::AssertionFailure() << "the record opened all the same:\n" << said;
    tm.send_keys({"Escape"});
    if (auto gone = tm.wait_gone("UNABLE TO LOCK RECORD"); !gone) return gone;
    return tm.wait_for(screen.reach.back().shown);
}

testing::AssertionResult opened(TmuxSession& tm, const RecordScreen& screen) { return type_step(tm, screen.ask); }

testing::AssertionResult leave(TmuxSession& tm, const RecordScreen& screen) {
    for (const Step& step : screen.settle)
        if (auto shown = type_step(tm, step); !shown) return shown;
    tm.send_keys({"Escape"});
    return tm.wait_gone(screen.left);
}

class SeveralClerks : public testing::TestWithParam<RecordScreen> {
protected:
    DataDir data_{"Harbor Light Services", "--demo", TestBooks::on_test_server};

    std::unique_ptr<TmuxSession> clerk() {
        auto tm = std::make_unique<TmuxSession>(program_in(data_));
        EXPECT_TRUE(reach_main_menu(*tm));
        EXPECT_TRUE(reach(*tm, GetParam()));
        return tm;
    }
};

// Three clerks ask for the same record in turn: the one who has it open keeps it, the
// others are refused, and the record is free again once its holder leaves it, is killed
// or loses his terminal.
TEST_P(SeveralClerks, ARecordOpenForChangeIsRefusedToTheOthersUntilItsHolderGoes) {
    const RecordScreen& screen = GetParam();
    auto first = clerk(), second = clerk(), third = clerk();
    ASSERT_TRUE(opened(*first, screen));
    ASSERT_TRUE(refused(*second, screen));
    ASSERT_TRUE(refused(*third, screen));

    ASSERT_TRUE(leave(*first, screen));
    ASSERT_TRUE(opened(*second, screen)) << "free after its holder left it";
    ASSERT_TRUE(refused(*third, screen));
    ASSERT_TRUE(refused(*first, screen));

    second->signal_program(SIGKILL);
    ASSERT_TRUE(second->wait_exit());
    ASSERT_TRUE(opened(*third, screen)) << "free after its holder was killed";
    ASSERT_TRUE(refused(*first, screen));

    ASSERT_TRUE(third->close_terminal());
    ASSERT_TRUE(opened(*first, screen)) << "free after its holder's terminal was closed";
    ASSERT_TRUE(leave(*first, screen));
}

INSTANTIATE_TEST_SUITE_P(Records, SeveralClerks, testing::ValuesIn(RECORD_SCREENS),
                         [](const testing::TestParamInfo<RecordScreen>& info) { return info.param.name; });

}  // namespace

namespace {

std::unique_ptr<TmuxSession> clerk_at_main_menu(const DataDir& data) {
    auto tm = std::make_unique<TmuxSession>(program_in(data));
    EXPECT_TRUE(reach_main_menu(*tm));
    return tm;
}

// The number bill entry offers a new bill, read from the header row.
testing::AssertionResult new_bill_offered(TmuxSession& tm, std::string* number) {
    tm.send_keys({"Enter"});
    if (auto shown = tm.wait_for("CUSTOMER NUMBER: \u2588"); !shown) return shown;
    const std::string row = tm.row(3);
    const size_t at = row.find("BILL NUMBER:");
    if (at == std::string::npos) return testing::AssertionFailure() << "no bill number: " << row;
    *number = row.substr(at + 12);
    number->erase(0, number->find_first_not_of(' '));
    return testing::AssertionSuccess();
}

// Two clerks who start a bill at the same moment are offered different numbers, and a
// number given up before its bill is stored is offered again.
TEST(SeveralClerksBills, NewBillsStartedTogetherGetNumbersOfTheirOwn) {
    DataDir data("Harbor Light Services", "--demo", TestBooks::on_test_server);
    auto first = clerk_at_main_menu(data), second = clerk_at_main_menu(data), third = clerk_at_main_menu(data);
    for (TmuxSession* tm : {first.get(), second.get()}) ASSERT_TRUE(type_step(*tm, {"b", "BILL NUMBER:"}));
    first->send_keys({"Enter"});
    second->send_keys({"Enter"});
    std::string first_number, second_number, third_number;
    ASSERT_TRUE(first->wait_for("CUSTOMER NUMBER: \u2588"));
    ASSERT_TRUE(second->wait_for("CUSTOMER NUMBER: \u2588"));
    for (auto [tm, number] : {std::pair{first.get(), &first_number}, std::pair{second.get(), &second_number}}) {
        const std::string row = tm->row(3);
        *number = row.substr(row.find("BILL NUMBER:") + 12);
        number->erase(0, number->find_first_not_of(' '));
    }
    EXPECT_NE(first_number, second_number);
    EXPECT_TRUE(first_number == "253" || first_number == "254") << first_number;
    EXPECT_TRUE(second_number == "253" || second_number == "254") << second_number;

    first->send_keys({"Escape"});  // the first gives his number up
    ASSERT_TRUE(first->wait_gone("CUSTOMER NUMBER: \u2588"));
    ASSERT_TRUE(type_step(*third, {"b", "BILL NUMBER:"}));
    ASSERT_TRUE(new_bill_offered(*third, &third_number));
    EXPECT_EQ(third_number, first_number);
    EXPECT_EQ(data.query("SELECT next_bill_number FROM COMPANY"), "253");  // nothing stored, nothing moved
}

// A purge has the whole book: refused while another clerk is in bill entry with a bill
// open, and bill entry is refused while the purge runs.
TEST(SeveralClerksBills, APurgeAndBillEntryKeepOutOfEachOthersWay) {
    DataDir data("Harbor Light Services", "--demo", TestBooks::on_test_server);
    auto clerk = clerk_at_main_menu(data), purger = clerk_at_main_menu(data);
    ASSERT_TRUE(type_step(*clerk, {"b", "BILL NUMBER:"}));
    ASSERT_TRUE(type_step(*clerk, {"\n", "CUSTOMER NUMBER: \u2588"}));
    ASSERT_TRUE(type_step(*purger, {"u", "PURGE OLD BILLS"}));
    ASSERT_TRUE(type_step(*purger, {"p", "STARTING BILL NUMBER:"}));
    ASSERT_TRUE(type_step(*purger, {"1\n10\n", "UNABLE TO LOCK RECORD - 1 OTHER CLERK AT WORK"}));
    EXPECT_NE(purger->screen().find("ERROR 41 /"), std::string::npos);
    purger->send_keys({"Escape"});
    ASSERT_TRUE(purger->wait_gone("Bill Purge"));  // back at the menu, and the purge did not start

    clerk->send_keys({"Escape"});
    ASSERT_TRUE(clerk->wait_gone("CUSTOMER NUMBER: \u2588"));
    ASSERT_TRUE(type_step(*purger, {"p", "STARTING BILL NUMBER:"}));
    ASSERT_TRUE(type_step(*purger, {"1\n10\n", "BACKUP NOW? (Y/N)"}));  // the purge runs, and has the whole book
    ASSERT_TRUE(type_step(*clerk, {"\n", "UNABLE TO LOCK RECORD - WHOLE BOOK IN USE BY "}));
    clerk->send_keys({"Escape"});
    ASSERT_TRUE(clerk->wait_gone("UNABLE TO LOCK RECORD"));
    ASSERT_TRUE(type_step(*clerk, {"250\n", "UNABLE TO LOCK RECORD - WHOLE BOOK IN USE BY "}));
    clerk->send_keys({"Escape"});
    ASSERT_TRUE(clerk->wait_gone("UNABLE TO LOCK RECORD"));

    purger->send_text("n");  // no backup, and then no purge: the whole book is free again
    ASSERT_TRUE(purger->wait_for("ARE YOU SURE"));
    purger->send_text("n");
    ASSERT_TRUE(purger->wait_for("Bills Deleted"));
    std::string number;
    ASSERT_TRUE(new_bill_offered(*clerk, &number));
    EXPECT_EQ(number, "253");
}

// Marking bill by bill passes over the bill another clerk has open and names it at the
// end; marking all of them is refused while he has it, and does not start.
TEST(SeveralClerksBills, MarkingPassesOverABillOpenElsewhereAndMarkingAllWaitsForTheBook) {
    DataDir data("Harbor Light Services", "--demo", TestBooks::on_test_server);
    data.sql("DELETE FROM TK_SCBHD WHERE bill_number NOT IN ('  248', '  249', '  250');"
             "UPDATE TK_SCBHD SET printed = 0");
    auto clerk = clerk_at_main_menu(data), marker = clerk_at_main_menu(data);
    ASSERT_TRUE(type_step(*clerk, {"b", "BILL NUMBER:"}));
    ASSERT_TRUE(type_step(*clerk, {"250\n", "EDIT THE CUSTOMER INFORMATION"}));

    ASSERT_TRUE(type_step(*marker, {"u", "MARK BILLS AS PRINTED"}));
    ASSERT_TRUE(type_step(*marker, {"m", "Mark ALL Unprinted Bills as Printed (Y/N)?"}));
    ASSERT_TRUE(type_step(*marker, {"y", "UNABLE TO LOCK RECORD - 1 OTHER CLERK AT WORK"}));
    marker->send_keys({"Escape"});
    ASSERT_TRUE(marker->wait_gone("Mark Bills"));
    EXPECT_EQ(data.query("SELECT sum(printed) FROM TK_SCBHD"), "0");

    ASSERT_TRUE(type_step(*marker, {"m", "Mark ALL Unprinted Bills as Printed (Y/N)?"}));
    ASSERT_TRUE(type_step(*marker, {"n", "BILL NO.:   248"}));
    ASSERT_TRUE(type_step(*marker, {"y", "BILL NO.:   249"}));
    ASSERT_TRUE(type_step(*marker, {"y", "*** COMPLETED ***"}));
    EXPECT_NE(marker->screen().find("IN USE, PASSED OVER: 250"), std::string::npos) << marker->screen();
    EXPECT_NE(marker->screen().find("Bills Processed =     2   Bills Marked =     2"), std::string::npos);
    EXPECT_EQ(data.query(joined_in_order("trim(bill_number) || ':' || printed", "' '", "TK_SCBHD", "bill_number")),
              "248:1 249:1 250:0");
    EXPECT_EQ(data.query(joined_in_order("trim(record_key) || ' ' || action", "', '", "TK_SCAUD", "entry")),
              "248 BILL MARKED PRINTED, 249 BILL MARKED PRINTED");
}

// Invoice printing passes over a bill another clerk has open, prints the others and marks
// them printed, and names the one passed over at the end.
TEST(SeveralClerksBills, InvoicePrintingPassesOverABillOpenElsewhere) {
    DataDir data("Harbor Light Services", "--demo", TestBooks::on_test_server);
    data.sql("DELETE FROM TK_SCBHD WHERE bill_number NOT IN ('  248', '  249', '  250');"
             "UPDATE TK_SCBHD SET printed = 0");
    const std::string printed = data.path().string() + "-printed.txt";
    auto clerk = clerk_at_main_menu(data);
    TmuxOptions options = program_in(data);
    options.env.push_back({"TALLYON_PRINTER", printed});
    TmuxSession printer(options);
    ASSERT_TRUE(reach_main_menu(printer));
    ASSERT_TRUE(type_step(*clerk, {"b", "BILL NUMBER:"}));
    ASSERT_TRUE(type_step(*clerk, {"250\n", "EDIT THE CUSTOMER INFORMATION"}));

    ASSERT_TRUE(type_step(printer, {"p", "Print All Unprinted Bills (Y/N)?"}));
    ASSERT_TRUE(type_step(printer, {"y", "READY PRINTER"}));
    ASSERT_TRUE(type_step(printer, {"\n", "** COMPLETED:      2 BILLS PRINTED"}));
    EXPECT_NE(printer.screen().find("IN USE, PASSED OVER: 250"), std::string::npos) << printer.screen();
    EXPECT_EQ(data.query(joined_in_order("trim(bill_number) || ':' || printed", "' '", "TK_SCBHD", "bill_number")),
              "248:1 249:1 250:0");
    std::filesystem::remove(printed);
}

// Repeat billing customer by customer passes over a customer another clerk has open and
// names him at the end; for all customers it does not start while he has him.
TEST(SeveralClerksBills, RepeatBillingPassesOverACustomerOpenElsewhere) {
    DataDir data("Harbor Light Services", "--demo", TestBooks::on_test_server);
    data.sql("UPDATE TK_SCCUS SET repeat_service_code = '' WHERE trim(number) NOT IN ('5', '7')");
    const std::string bills_before = data.query("SELECT count(*) FROM TK_SCBHD");
    auto clerk = clerk_at_main_menu(data), biller = clerk_at_main_menu(data);
    ASSERT_TRUE(type_step(*clerk, {"m", "CUSTOMER MAINTENANCE"}));
    ASSERT_TRUE(type_step(*clerk, {"c", "Customer Number:"}));
    ASSERT_TRUE(type_step(*clerk, {"5\n", "EDIT CUSTOMER"}));

    ASSERT_TRUE(type_step(*biller, {"g", "GENERATE REPEAT BILLING FOR ALL CUSTOMERS (Y/N)?"}));
    ASSERT_TRUE(type_step(*biller, {"y", "ARE YOU SURE (Y/N)?"}));
    ASSERT_TRUE(type_step(*biller, {"y", "UNABLE TO LOCK RECORD - 1 OTHER CLERK AT WORK"}));
    biller->send_keys({"Escape"});
    ASSERT_TRUE(biller->wait_gone("Repeat Billing"));
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBHD"), bills_before);

    ASSERT_TRUE(type_step(*biller, {"g", "GENERATE REPEAT BILLING FOR ALL CUSTOMERS (Y/N)?"}));
    ASSERT_TRUE(type_step(*biller, {"n", "CREATE BILL (Y/N)?"}));
    EXPECT_NE(biller->row(11).find("   7"), std::string::npos) << biller->screen();  // customer 5 passed over
    ASSERT_TRUE(type_step(*biller, {"y", "*** COMPLETED ***   1 BILLS GENERATED"}));
    EXPECT_NE(biller->screen().find("IN USE, PASSED OVER: 5"), std::string::npos) << biller->screen();
    EXPECT_EQ(data.query("SELECT trim(customer_number) FROM TK_SCBHD ORDER BY bill_number DESC LIMIT 1"), "7");
}

// Books of an earlier version are brought up to date (headers given their lines' totals, the
// audit table added) only by a program that starts while no other clerk holds anything;
// one that starts beside a clerk at work leaves them for a later start.
TEST(SeveralClerksBooks, BooksOfAnEarlierVersionAreMendedOnlyWhileNoOtherClerkIsAtWork) {
    DataDir data("Harbor Light Services", "--demo");
    auto first = clerk_at_main_menu(data);
    ASSERT_TRUE(type_step(*first, {"m", "CUSTOMER MAINTENANCE"}));
    ASSERT_TRUE(type_step(*first, {"c", "Customer Number:"}));
    ASSERT_TRUE(type_step(*first, {"1\n", "EDIT CUSTOMER"}));
    data.sql("PRAGMA user_version = 0; DROP TABLE TK_SCAUD;"
             "UPDATE TK_SCBHD SET bill_amount = 0, tax_amount = 0, balance_due = 0 WHERE bill_number = '  250'");
    const auto state = [&] {
        return data.query("PRAGMA user_version") + " " +
               data.query("SELECT count(*) FROM sqlite_schema WHERE name = 'TK_SCAUD'") + " " +
               data.query("SELECT bill_amount FROM TK_SCBHD WHERE bill_number = '  250'");
    };

    auto second = clerk_at_main_menu(data);
    EXPECT_EQ(state(), "0 0 0.0") << "mended beside a clerk at work";
    ASSERT_TRUE(first->close_terminal());
    ASSERT_TRUE(second->close_terminal());

    auto third = clerk_at_main_menu(data);
    EXPECT_EQ(state(), "1 1 1444.7");
}

// The company record open in company maintenance does not hold up bill entry, which moves
// the stored next bill number in its own transaction; the company written afterwards keeps
// the number as the other clerk left it, not the one the screen read.
TEST(SeveralClerksBooks, TheCompanyWrittenAfterAnotherClerksBillKeepsHisNextNumber) {
    DataDir data("Harbor Light Services", "--demo", TestBooks::on_test_server);
    auto keeper = clerk_at_main_menu(data), clerk = clerk_at_main_menu(data);
    ASSERT_TRUE(type_step(*keeper, {"m", "COMPANY MAINTENANCE"}));
    ASSERT_TRUE(type_step(*keeper, {"o", "Next Bill Number: 253"}));

    ASSERT_TRUE(type_step(*clerk, {"b", "BILL NUMBER:"}));
    ASSERT_TRUE(type_step(*clerk, {"\n", "CUSTOMER NUMBER: \u2588"}));
    ASSERT_TRUE(type_step(*clerk, {"1\n", "BILL DATE: 01/07/93"}));
    clerk->send_keys({"Enter", "Enter"});
    type_line(*clerk, 11, "2", "100");
    ASSERT_TRUE(wait_for_mark(*clerk, 12, CURSOR_MARK));
    clerk->send_keys({"Escape"});
    ASSERT_TRUE(type_step(*clerk, {"y", "CUSTOMER NUMBER:"}));
    ASSERT_TRUE(clerk->wait_gone("Is This Bill Completed (Y/N)?"));
    ASSERT_TRUE(clerk->wait_until(
        [&](const std::vector<std::string>&) { return data.query("SELECT next_bill_number FROM COMPANY") == "254"; },
        "the next bill number moved on"));

    for (int field = 0; field < 11; ++field) keeper->send_keys({"Enter"});  // every field as it stands
    ASSERT_TRUE(keeper->wait_gone("Company Maintenance"));
    EXPECT_EQ(data.query("SELECT next_bill_number FROM COMPANY"), "254");
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCAUD WHERE lower(table_name) = 'company'"), "1");
}

}  // namespace
