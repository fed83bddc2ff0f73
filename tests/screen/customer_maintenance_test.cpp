/*
 * Drives the customer maintenance screen with scripted keys and checks the stored customers, the
 * screen dumps and the number of error bells. The screen is entered in two ways: as a program that
 * opens and closes its own tables and asks for customer after customer, and as a screen called for
 * one number with the caller's tables already open. Scripts answer the fields in order: number,
 * name, address, city, state, zip, phone, tax rate, repeat code and, for a real code, amount and
 * quantity. An {Enter} alone takes what is offered, so a missing or extra one shifts the rest of
 * the script.
 */
#include <cstring>
#include <string>

#include "books_fixture.h"
#include "maint/customer_maintenance.h"
#include "platform/engine.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/screen.h"

namespace {

// The screen's window: interior from screen row 8, column 5.
int screen_row(int row) { return 7 + row; }
// Counted from 1 like the rows: screen_col(18) is screen column 22 and screen_row(2) is screen row
// 9.
int screen_col(int col) { return 4 + col; }

// Tests of the screen run as a program of its own, with the company record loaded first because a
// new customer's address defaults come from it.
class CustomerMaintenance : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        add_company("Harbor Light Services");
        fetch(SLOT_COMPANY, "TK_SC");  // the company as start-up loads it
    }
    // Checks two things on each run: the screen used up the script, so it ended exactly at the
    // last key, and it left the first six table slots closed (-1). A script with one Escape too
    // many therefore fails.
    void run(const std::string& script) {
        keys(script);
        customer_maintenance();
        EXPECT_EQ(keys_left(), 0) << script;
        for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(table_handles[slot], -1) << slot;
    }
    // Returns a copy, so a test can hold two customers although each fetch overwrites
    // customer_rec. The key is the number right-aligned in four characters, 17 becoming "  17".
    // For a missing customer the test fails but goes on with whatever the record holds.
    static CustomerRec customer(int number) {
        char key[6];
        std::snprintf(key, sizeof key, "%4d", number);
        EXPECT_TRUE(fetch(SLOT_CUSTOMER, key)) << number;
        return customer_rec;
    }
};

// After a name: the end of the name, address, city, state and zip as offered, a phone,
// a tax rate and the repeat service code 0.
const char* const new_customer_keys = "{Enter}{Enter}{Enter}{Enter}{Enter}555-0101{Enter}5.5{Enter}{Enter}";

TEST_F(CustomerMaintenance, NewCustomersTakeTheCompanyThenThePreviousAddressDefaults) {
    // State and zip are left as offered, here from the company record. The dump is taken at the
    // next number prompt, before Enter accepts the 18 offered there.
    run(std::string("17{Enter}Acme Dental{Enter}1 Main St{Enter}Shelbyville{Enter}{Enter}{Enter}555-0101{Enter}"
                    "5.5{Enter}{Enter}") +
        "{Dump}{Enter}Bolt Bakery" + new_customer_keys + "{Esc}");
    CustomerRec first = customer(17);
    EXPECT_STREQ(first.number, "  17");
    EXPECT_STREQ(first.name, "Acme Dental");
    EXPECT_STREQ(first.address, "1 Main St");
    EXPECT_STREQ(first.city, "Shelbyville");
    EXPECT_STREQ(first.state, "IL");
    EXPECT_STREQ(first.zip, "62701");
    EXPECT_STREQ(first.phone, "555-0101");
    EXPECT_DOUBLE_EQ(first.tax_rate, 5.5);
    // Code 0 means no repeat service; on a new customer it is stored as an empty code with zero
    // amounts.
    EXPECT_STREQ(first.repeat_service_code, "");
    EXPECT_EQ(first.repeat_amount, 0);
    EXPECT_EQ(first.repeat_quantity, 0);
    // The number prompt offered 18 and the second customer took the first one's city.
    auto lines = dump_lines();
    EXPECT_EQ(dumped_text(lines, 0, screen_row(2), screen_col(18), 2), "18");
    CustomerRec second = customer(18);
    EXPECT_STREQ(second.name, "Bolt Bakery");
    EXPECT_STREQ(second.city, "Shelbyville");
    EXPECT_STREQ(second.zip, "62701");
}

TEST_F(CustomerMaintenance, ScreenLayoutAndColours) {
    add_customer(5, "Existing Customer");
    run("5{Enter}{Dump}{DumpAttr}{Esc}{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 50u);
    auto text = [&](int row, int col, int n) { return dumped_text(lines, 0, screen_row(row), screen_col(col), n); };
    EXPECT_EQ(text(2, 1, 16), "Customer Number:");
    EXPECT_EQ(text(2, 18, 4), "   5");
    EXPECT_EQ(text(3, 8, 13), "EDIT CUSTOMER");
    EXPECT_EQ(text(14, 1, 20), "    Repeat Quantity:");
    EXPECT_EQ(text(11, 16, 4), "0.00");
    // Index 6 is screen row 7, the frame line just above the window's first interior row.
    EXPECT_NE(lines[6].find("Customer Maintenance"), std::string::npos);     // the title in the frame
    EXPECT_EQ(dumped_attr(lines, 25, screen_row(2), screen_col(1)), "30");   // labels
    EXPECT_EQ(dumped_attr(lines, 25, screen_row(2), screen_col(18)), "3F");  // values
    EXPECT_EQ(dumped_attr(lines, 25, screen_row(3), screen_col(8)), "3E");   // banner
}

TEST_F(CustomerMaintenance, RepeatServiceProposesItsPriceAndOneAsQuantity) {
    add_service(150, "Monthly plan", 'N', 150.0);
    // After code 150 the two Enters accept the proposed amount, taken from the service's price,
    // and the proposed quantity of 1.
    run("30{Enter}Cedar Law{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}150{Enter}{Enter}{Enter}{Esc}");
    CustomerRec c = customer(30);
    EXPECT_STREQ(c.repeat_service_code, "150");
    EXPECT_DOUBLE_EQ(c.repeat_amount, 150.0);
    EXPECT_DOUBLE_EQ(c.repeat_quantity, 1.0);
}

// The amount must be below 10000 and neither it nor the quantity may be 0. In the failing cases
// the extra Enter dismisses the error before the field is asked again.
TEST_F(CustomerMaintenance, RepeatAmountAndQuantityLimits) {
    add_service(150, "Monthly plan", 'N', 150.0);
    const struct {
        const char* amount_keys;  // after the repeat service code
        double amount;
        int bells;
    } cases[] = {
        {"9999.99{Enter}{Enter}", 9999.99, 0},
        {"10000{Enter}{Enter}25{Enter}{Enter}", 25.0, 1},  // error 11, then asked again
        {"0{Enter}{Enter}-5{Enter}{Enter}", -5.0, 1},      // error 7; negative accepted
        {"12{Enter}0{Enter}{Enter}{Enter}", 12.0, 1},      // quantity 0: error 7, back to 1.00
    };
    // Each case makes a new customer, 40 to 43, so no amount or quantity carries over from the
    // case before.
    int number = 40;
    for (const auto& c : cases) {
        keys("");
        run(std::to_string(number) + "{Enter}Name{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}150{Enter}" +
            c.amount_keys + "{Esc}");
        CustomerRec stored = customer(number);
        EXPECT_DOUBLE_EQ(stored.repeat_amount, c.amount) << c.amount_keys;
        EXPECT_DOUBLE_EQ(stored.repeat_quantity, 1.0) << c.amount_keys;
        EXPECT_EQ(bells(), c.bells) << c.amount_keys;
        ++number;
    }
}

// The stored plan is code 150 with amount 150 and quantity 2. Entering 0 sets both figures to 0
// but leaves the code, unlike on a new customer, where the code ends up empty.
TEST_F(CustomerMaintenance, CodeZeroOnAnExistingCustomerKeepsTheCodeButClearsTheAmounts) {
    insert(SLOT_CUSTOMER, [] {
        std::strcpy(customer_rec.number, "   8");
        std::strcpy(customer_rec.name, "Planned");
        std::strcpy(customer_rec.repeat_service_code, "150");
        customer_rec.repeat_amount = 150;
        customer_rec.repeat_quantity = 2;
    });
    run("8{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}0{Enter}{Esc}");
    CustomerRec c = customer(8);
    EXPECT_STREQ(c.repeat_service_code, "150");
    EXPECT_EQ(c.repeat_amount, 0);
    EXPECT_EQ(c.repeat_quantity, 0);
}

TEST_F(CustomerMaintenance, UnknownRepeatServiceAndBlankNameAreAskedAgain) {
    add_service(150, "Monthly plan", 'N', 150.0);
    // The Enter after each refused entry dismisses its error. The blank name is refused first,
    // then codes 999 and 1500, neither of which is a service; 0 then finishes the customer.
    run("9{Enter}{Enter}{Enter}Nine{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
        "999{Enter}{Enter}1500{Enter}{Enter}0{Enter}{Esc}");
    EXPECT_EQ(bells(), 3);  // errors 31, 9 and 9
    EXPECT_STREQ(customer(9).name, "Nine");
}

// The new name is typed but not stored, since the record is written only once the last field is
// done. The first Escape returns to the number prompt and the second leaves.
TEST_F(CustomerMaintenance, EscapeAfterTheNameAbandonsTheCustomer) {
    add_customer(3, "Before");
    run("3{Enter}After{Enter}{Esc}{Esc}");
    EXPECT_STREQ(customer(3).name, "Before");
    EXPECT_EQ(count(SLOT_CUSTOMER), 1);
}

// One Escape here ends the whole screen, where at the address it only goes back to the number
// prompt.
TEST_F(CustomerMaintenance, EscapeAtTheRepeatCodeLeavesWithoutWriting) {
    run("12{Enter}Twelve{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}");
    EXPECT_EQ(count(SLOT_CUSTOMER), 0);
}

TEST_F(CustomerMaintenance, NumberPromptFromTheListAndNonPositiveNumbers) {
    add_customer(4, "Four");
    // Enter on the empty field opens the list; Escape there gives 0 and the top again;
    // a negative number is taken like 0; then the list picks customer 4.
    run("{Enter}{Esc}-5{Enter}{Enter}{Enter}{Esc}{Esc}");
    EXPECT_EQ(count(SLOT_CUSTOMER), 1);
    EXPECT_EQ(bells(), 0);
}

TEST_F(CustomerMaintenance, DeleteWordRemovesACustomerWithoutBills) {
    add_customer(6, "Goes Away");
    // The word is typed in the name field, where it asks for deletion instead of renaming the
    // customer. The x dismisses the closing message.
    run("6{Enter}delete{Enter}{Dump}y{Dump}x{Esc}");
    EXPECT_EQ(count(SLOT_CUSTOMER), 0);
    auto lines = dump_lines();
    EXPECT_EQ(dumped_text(lines, 0, screen_row(16), screen_col(2), 27), "Delete This Customer (Y/N)?");
    EXPECT_EQ(dumped_text(lines, 25, screen_row(16), screen_col(10), 22), "** CUSTOMER DELETED **");
}

TEST_F(CustomerMaintenance, CustomerNamedByABillCannotBeDeleted) {
    add_customer(7, "Has Bills");
    insert(SLOT_BILL_HEADER, [] {
        std::strcpy(bill_header_rec.bill_number, "  101");
        std::strcpy(bill_header_rec.customer_number, "   7");
    });
    // The word is recognised in any mix of upper and lower case. The refusal comes only after the
    // question has been answered with y.
    run("7{Enter}DeLeTe{Enter}y{Dump}x{Esc}");
    EXPECT_EQ(count(SLOT_CUSTOMER), 1);
    EXPECT_EQ(dumped_text(dump_lines(), 0, screen_row(16), screen_col(2), 51),
              "$$ CUSTOMER HAS ASSOCIATED ITEMS - CANNOT DELETE $$");
    EXPECT_EQ(bells(), 2);
}

// A bill header whose key another tool wrote as a BLOB is passed over; the check ends.
TEST_F(CustomerMaintenance, ABillKeyThatIsNotTextDoesNotHoldUpTheDeleteCheck) {
    add_customer(6, "Goes Away");
    insert(SLOT_BILL_HEADER, [] {
        std::strcpy(bill_header_rec.bill_number, "  101");
        std::strcpy(bill_header_rec.customer_number, "   9");
    });
    // SQLite sorts BLOB values after all text, so in key order this row follows bill 101. Neither
    // bill names customer 6, so the check has to get past both before it may delete.
    sql("INSERT INTO TK_SCBHD (bill_number, customer_number) VALUES (X'2020313032', '   9')");
    run("6{Enter}delete{Enter}y{Dump}x{Esc}");
    EXPECT_EQ(count(SLOT_CUSTOMER), 0);
    EXPECT_EQ(dumped_text(dump_lines(), 0, screen_row(16), screen_col(10), 22), "** CUSTOMER DELETED **");
}

TEST_F(CustomerMaintenance, DeleteAnsweredNoChangesNothing) {
    add_customer(6, "Stays");
    run("6{Enter}DELETE{Enter}n{Esc}");
    // The name is unchanged, so the typed word was not stored as a name either.
    EXPECT_STREQ(customer(6).name, "Stays");
}

// Tests of the screen as another program calls it, for a customer number that is not on file yet.
class CalledCustomerScreen : public CustomerMaintenance {
protected:
    // Sets up what a caller has to provide: both tables open and a cleared customer_rec holding
    // only the number, 42. The clearing matters because the record is shared and may still hold an
    // earlier customer.
    void call(const std::string& script) {
        open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
        open_table(SERVICE_TABLE, SLOT_SERVICE, 0);
        std::memset(&customer_rec, 0, sizeof customer_rec);
        std::strcpy(customer_rec.number, "  42");
        keys(script);
        customer_screen();
        EXPECT_EQ(keys_left(), 0);
        EXPECT_NE(table_handles[SLOT_CUSTOMER], -1);  // the caller's tables stay open
        EXPECT_NE(table_handles[SLOT_SERVICE], -1);
    }
};

TEST_F(CalledCustomerScreen, MakesTheOneCustomerAndReturns) {
    call("{Dump}New On The Spot" + std::string(new_customer_keys));
    // The new customer is still in the shared record on return, so the caller can go on with it
    // without another fetch.
    EXPECT_STREQ(customer_rec.name, "New On The Spot");
    EXPECT_NE(dump_lines()[size_t(screen_row(2) - 1)].find("  42"), std::string::npos);
    EXPECT_NE(dump_lines()[size_t(screen_row(3) - 1)].find("NEW CUSTOMER"), std::string::npos);
    // The screen leaves the caller's tables open, so the test closes them before it reads the
    // stored customer back.
    close_all_tables();
    EXPECT_STREQ(customer(42).name, "New On The Spot");
    EXPECT_STREQ(customer(42).city, "Springfield");
}

TEST_F(CalledCustomerScreen, ANumberOutsideTheCustomerNumbersMakesNoCustomer) {
    open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    open_table(SERVICE_TABLE, SLOT_SERVICE, 0);
    for (const char* number : {"   0", "  -5"}) {
        std::memset(&customer_rec, 0, sizeof customer_rec);
        std::strcpy(customer_rec.number, number);
        // With no keys waiting, the screen has to return by itself, without asking for anything.
        keys("");
        customer_screen();
        EXPECT_EQ(window_table[1].bottom, 0) << number;
    }
    close_all_tables();
    EXPECT_EQ(count(SLOT_CUSTOMER), 0);
}

// A called screen has no number prompt to fall back to, so a single Escape returns to the caller
// from the name as well as from the repeat code.
TEST_F(CalledCustomerScreen, EscapeAtTheNameOrTheRepeatCodeReturnsWithoutWriting) {
    call("Half{Esc}");
    call("Half{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}");
    close_all_tables();
    EXPECT_EQ(count(SLOT_CUSTOMER), 0);
}

}  // namespace
