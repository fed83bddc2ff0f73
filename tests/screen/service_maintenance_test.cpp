/*
 * Drives the service maintenance screen with key scripts and checks what it shows, in text and
 * colour, and what it leaves in the books. A test fills the tables, calls run, then reads the
 * screen dumps and the stored records. The dumps of a test collect in one growing list of lines,
 * so run notes where its own begin and the look-ups count from there. Records pass through shared
 * buffers such as service_rec, which inserts fill and fetches overwrite.
 */
#include <cstring>
#include <string>
#include <vector>

#include "books_fixture.h"
#include "maint/service_maintenance.h"
#include "platform/engine.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/screen.h"

namespace {

// The window's interior starts at screen row 13, column 5: interior row r is screen row
// 12 + r, interior column c screen column 4 + c.
constexpr int ROW = 12;
constexpr int COL = 4;

class ServiceScreen : public BooksTest {
protected:
    // Runs the screen to its end on the script; every key must be used and nothing left open.
    void run(const std::string& script) {
        // Dumps of earlier runs in the same test stay in the list, so its present length is where
        // dump 0 of this run will start. It has to be read before the screen runs.
        first_line_ = dump_lines().size();
        keys(script);
        // -1 means that the screen returned to its caller; a program that ends gives its exit
        // status here, like the 0 in the start-up tests.
        EXPECT_EQ(ended_with([] { service_maintenance(); }), -1);
        EXPECT_EQ(keys_left(), 0);
        // A handle of -1 is a closed table and a bottom of 0 a released window, so a screen that
        // leaves one open fails in whichever test it happens.
        EXPECT_EQ(table_handles[SLOT_SERVICE], -1);
        EXPECT_EQ(table_handles[SLOT_BILL_LINE], -1);
        EXPECT_EQ(window_table[1].bottom, 0);
    }

    // Returns a copy because the next fetch overwrites service_rec. A missing service is reported
    // with EXPECT, since ASSERT cannot be used in a function that returns a value; the caller then
    // goes on with whatever the buffer holds.
    static ServiceRec stored(const char* code) {
        ServiceRec rec{};
        EXPECT_TRUE(fetch(SLOT_SERVICE, code)) << "no service '" << code << "'";
        rec = service_rec;
        return rec;
    }

    // The values differ from what a new service starts with (N, no unit, price 0), so a kept field
    // can be told from a reset one.
    static void add_window_cleaning() {
        insert(SLOT_SERVICE, [] {
            std::strcpy(service_rec.code, "250");
            std::strcpy(service_rec.description, "Window cleaning");
            service_rec.taxable = 'Y';
            std::strcpy(service_rec.unit, "EA");
            service_rec.price = 45.5;
            service_rec.cost = 12.25;
        });
    }

    // The key joins bill and sequence, so two lines must differ in one of them. The service code
    // ties the line to a service, which is what the deletion tests depend on.
    static void add_bill_line(long bill, int sequence, const char* code) {
        insert(SLOT_BILL_LINE, [&] {
            make_sequence_key(bill_line_rec.line_key, sizeof bill_line_rec.line_key, bill, sequence);
            std::strcpy(bill_line_rec.service_code, code);
            bill_line_rec.quantity = 1;
        });
    }

    // Makes every insert or update of the table fail inside the engine's own statement.
    void refuse_writes(const char* table) {
        // The triggers are named refuse_INSERT and refuse_UPDATE, and SQLite wants trigger names
        // unique within a database, so this can be called once per test. Deletes stay possible.
        for (const char* when : {"INSERT", "UPDATE"})
            sql(std::string("CREATE TRIGGER refuse_") + when + " BEFORE " + when + " ON " + table +
                " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    // What the dump-th {Dump} or {DumpAttr} of the last run showed in the window.
    std::string shown(size_t dump, int row, int col, int length) {
        // A dump takes 25 lines, and {Dump} and {DumpAttr} count alike: after
        // {Dump}{DumpAttr}{Dump}{DumpAttr} the second text is dump 2, 50 lines after first_line_,
        // and its colours are dump 3.
        return dumped_text(dump_lines(), first_line_ + dump * 25, ROW + row, COL + col, length);
    }
    // A colour is two hex digits, background before foreground: 3E is yellow on cyan.
    std::string colour(size_t dump, int row, int col) {
        return dumped_attr(dump_lines(), first_line_ + dump * 25, ROW + row, COL + col);
    }
    // The message line of the error window over the screen.
    std::string error_shown(size_t dump) { return dumped_text(dump_lines(), first_line_ + dump * 25, 22, 4, 70); }

    size_t first_line_ = 0;
};

// The full block that a dump shows in the cursor's cell. It is one cell but three bytes in UTF-8,
// so an expected field of eight cells is CURSOR and seven blanks.
const std::string CURSOR = "\u2588";

// The text must not be longer than the width: the subtraction is unsigned and would wrap round to
// a huge count.
std::string padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }

TEST_F(ServiceScreen, NewServiceIsStoredAsTyped) {
    // The answers are code, description, taxable, unit, price and cost; the record is written
    // after the last, and Escape then leaves the code prompt. Small letters come back as capitals,
    // and a negative cost is accepted.
    run("100{Enter}{Dump}Lawn mowing{Enter}y{Enter}hr{Enter}25.5{Enter}-3{Enter}{Esc}");
    EXPECT_EQ(shown(0, 3, 8, 12), "NEW SERVICE ");
    EXPECT_EQ(shown(0, 2, 19, 3), "100");
    EXPECT_EQ(count(SLOT_SERVICE), 1);
    ServiceRec rec = stored("100");
    EXPECT_STREQ(rec.description, "Lawn mowing");
    EXPECT_EQ(rec.taxable, 'Y');
    EXPECT_STREQ(rec.unit, "HR");
    EXPECT_DOUBLE_EQ(rec.price, 25.5);
    EXPECT_DOUBLE_EQ(rec.cost, -3);
}

TEST_F(ServiceScreen, LabelsValuesAndColours) {
    add_window_cleaning();
    // Dumps 0 and 1 are taken at the code prompt, 2 and 3 with the record open. The first Escape
    // goes back to the code prompt, the second ends the screen.
    run("{Dump}{DumpAttr}250{Enter}{Dump}{DumpAttr}{Esc}{Esc}");
    // The code prompt with the hint of the pick list.
    EXPECT_EQ(shown(0, 1, 2, 23), "Press F1 for SELECTIONS");
    EXPECT_EQ(colour(1, 1, 2), "5F");
    EXPECT_EQ(shown(0, 0, 0, 23), "\u250c\u2500Service Maintenance\u2500\u2500");
    EXPECT_EQ(colour(1, 0, 2), "30");
    // The far corner of the frame, screen row 23, column 66. Text therefore has interior rows 1 to
    // 10 and columns 1 to 61.
    EXPECT_EQ(shown(0, 11, 62, 1), "\u2518");
    // The stored service shown for editing.
    const std::vector<std::string> labels = {
        "    Service Code:", "", "     Description:", "   Taxable (Y/N):", " Unit of Measure:", "     Sales Price:",
        "            Cost:"};
    for (size_t i = 0; i < labels.size(); ++i) {
        // Label i stands on row i + 2. The empty entry is row 3, which holds the EDIT SERVICE mark
        // checked below.
        if (labels[i].empty()) continue;
        int row = int(i) + 2;
        EXPECT_EQ(shown(2, row, 1, 17), labels[i]) << "row " << row;
        EXPECT_EQ(colour(3, row, 1), "30") << "row " << row;
    }
    EXPECT_EQ(shown(2, 1, 2, 23), std::string(23, ' '));
    EXPECT_EQ(shown(2, 3, 8, 12), "EDIT SERVICE");
    EXPECT_EQ(colour(3, 3, 8), "3E");
    EXPECT_EQ(shown(2, 4, 19, 15), "Window cleaning");
    EXPECT_EQ(shown(2, 5, 19, 2), "Y ");
    EXPECT_EQ(shown(2, 6, 19, 3), "EA ");
    // Amounts are right-aligned in seven cells with two decimals, so the eighth cell read here is
    // blank; 9999.99 just fills the field.
    EXPECT_EQ(shown(2, 7, 19, 8), "  45.50 ");
    EXPECT_EQ(shown(2, 8, 19, 8), "  12.25 ");
    for (int row = 4; row <= 8; ++row) EXPECT_EQ(colour(3, row, 19), "3F") << "row " << row;
}

TEST_F(ServiceScreen, CodesBelow100AreRefusedWithError8) {
    // These fit the three cells of a code but come to less than 100. A number above 999 cannot be
    // typed, as the next test shows, so the upper bound has no case here.
    for (const char* code : {"99", "0", "-5", "1.5"}) {
        SCOPED_TRACE(code);
        run(std::string(code) + "{Enter}{Dump}{Enter}{Esc}");
        EXPECT_EQ(error_shown(0), padded(" USER SERVICE CODES MUST BE BETWEEN 100 AND 999", 70));
        EXPECT_EQ(count(SLOT_SERVICE), 0);
    }
}

TEST_F(ServiceScreen, ACodeHoldsThreeDigits) {
    // The fourth digit rings the bell and is dropped, which leaves 123. The four Enters after the
    // description accept what a new service starts with.
    run("1234{Enter}Gutters{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}");
    EXPECT_EQ(bells(), 1);
    ServiceRec rec = stored("123");
    EXPECT_STREQ(rec.description, "Gutters");
    EXPECT_EQ(rec.taxable, 'N');
    EXPECT_STREQ(rec.unit, "");
    EXPECT_DOUBLE_EQ(rec.price, 0);
}

TEST_F(ServiceScreen, TaxableStartsAsNAndTakesOnlyYOrN) {
    // The x is turned down, and so is the blank left by the backspace, which makes y the third
    // answer to the same question. Had the blank been taken, y would have landed in the unit.
    run("100{Enter}Gutters{Enter}{Dump}x{Enter}{Dump}{Bksp}{Enter}y{Enter}{Enter}{Enter}{Enter}{Esc}");
    EXPECT_EQ(shown(0, 5, 19, 1), "N");
    EXPECT_EQ(shown(1, 5, 19, 1), "N");  // asked again with the old answer
    EXPECT_EQ(stored("100").taxable, 'Y');
}

TEST_F(ServiceScreen, PriceLimits) {
    struct Case {
        const char* code;
        const char* typed;
        bool refused;
        double price;
    };
    const Case cases[] = {{"100", "9999.99", false, 9999.99}, {"101", "10000", true, 7}, {"102", "-5", false, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // After a refusal one Enter closes the error, and 7 then answers the price, which is asked
        // again.
        std::string then = c.refused ? "{Dump}{Enter}{Dump}7{Enter}" : "";
        run(std::string(c.code) + "{Enter}Gutters{Enter}{Enter}{Enter}" + c.typed + "{Enter}" + then + "{Enter}{Esc}");
        if (c.refused) {
            EXPECT_EQ(error_shown(0), padded(" VALUE EXCEEDS MAXIMUM (9999.99)", 70));
            EXPECT_EQ(shown(1, 7, 19, 8), CURSOR + std::string(7, ' '));  // a new service's price starts empty
        }
        EXPECT_DOUBLE_EQ(stored(c.code).price, c.price);
    }
}

TEST_F(ServiceScreen, TooLargeACostGoesBackToThePrice) {
    add_window_cleaning();
    // For service 250 the first Enter after the refused cost closes the error, the next accepts
    // the 30 shown again, and 2 replaces the zeroed cost. Service 100 goes the same way, but its
    // price has to be typed anew, so 12 is stored and not 30.
    run("250{Enter}{Enter}{Enter}{Enter}30{Enter}10000{Enter}{Dump}{Enter}{Dump}{Enter}{Dump}2{Enter}"
        "100{Enter}Gutters{Enter}{Enter}{Enter}30{Enter}10000{Enter}{Enter}{Dump}12{Enter}1{Enter}{Esc}");
    EXPECT_EQ(error_shown(0), padded(" VALUE EXCEEDS MAXIMUM (9999.99)", 70));
    EXPECT_EQ(shown(1, 7, 19, 8), "  30.00" + CURSOR);            // the existing service's price as entered
    EXPECT_EQ(shown(2, 8, 19, 8), "   0.00" + CURSOR);            // the refused cost was set to 0
    EXPECT_EQ(shown(3, 7, 19, 8), CURSOR + std::string(7, ' '));  // a new service's price field is empty
    ServiceRec rec = stored("250");
    EXPECT_DOUBLE_EQ(rec.price, 30);
    EXPECT_DOUBLE_EQ(rec.cost, 2);
    rec = stored("100");
    EXPECT_DOUBLE_EQ(rec.price, 12);
    EXPECT_DOUBLE_EQ(rec.cost, 1);
}

TEST_F(ServiceScreen, ExistingServiceIsUpdatedKeepingWhatIsAccepted) {
    add_window_cleaning();
    // Enter alone keeps the value shown, so unit, price and cost stay as they were.
    run("250{Enter}Windows, inside{Enter}n{Enter}{Enter}{Enter}{Enter}{Esc}");
    EXPECT_EQ(count(SLOT_SERVICE), 1);
    ServiceRec rec = stored("250");
    EXPECT_STREQ(rec.description, "Windows, inside");
    EXPECT_EQ(rec.taxable, 'N');
    EXPECT_STREQ(rec.unit, "EA");
    EXPECT_DOUBLE_EQ(rec.price, 45.5);
    EXPECT_DOUBLE_EQ(rec.cost, 12.25);
}

TEST_F(ServiceScreen, BlankDescriptionIsAskedAgainWithError31) {
    run("100{Enter}{Enter}{Dump}{Enter}Gutters{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}");
    EXPECT_EQ(error_shown(0), padded(" FIELD CANNOT BE BLANK - ENTER A VALUE FOR THIS FIELD", 70));
    EXPECT_STREQ(stored("100").description, "Gutters");
}

TEST_F(ServiceScreen, EscapeAfterTheCodeWritesNothing) {
    add_window_cleaning();
    // The first Escape comes at the cost, after four changed answers, and the second at the
    // taxable question of a new service. Neither leaves a trace, because the record is written
    // once the cost has been accepted.
    run("250{Enter}Changed{Enter}y{Enter}XX{Enter}99{Enter}{Esc}{Dump}"
        "300{Enter}New one{Enter}{Esc}"
        "250{Enter}{Dump}{Esc}{Esc}");
    EXPECT_EQ(shown(0, 2, 19, 4), CURSOR + "   ");      // back at an empty code prompt
    EXPECT_EQ(shown(1, 4, 19, 15), "Window cleaning");  // read again at the next look-up
    EXPECT_EQ(count(SLOT_SERVICE), 1);
    ServiceRec rec = stored("250");
    EXPECT_STREQ(rec.description, "Window cleaning");
    EXPECT_DOUBLE_EQ(rec.price, 45.5);
}

TEST_F(ServiceScreen, EmptyCodeOrF1OpensTheServicesList) {
    add_service(100, "Gutters");
    add_window_cleaning();
    // Down moves the bar from 100 to 250. The list opened by F1 starts on the first service again,
    // so Enter alone picks 100.
    run("{Enter}{Down}{Enter}{Dump}{Esc}"
        "{F1}{Enter}{Dump}{Esc}"
        "{Enter}{Esc}{Dump}{Esc}");
    EXPECT_EQ(shown(0, 2, 19, 3), "250");
    EXPECT_EQ(shown(0, 3, 8, 12), "EDIT SERVICE");
    EXPECT_EQ(shown(1, 2, 19, 3), "100");
    EXPECT_EQ(shown(1, 4, 19, 7), "Gutters");
    EXPECT_EQ(shown(2, 2, 19, 4), CURSOR + "   ");  // nothing chosen: the code is asked again
}

TEST_F(ServiceScreen, ServiceOnABillLineCannotBeDeleted) {
    add_window_cleaning();
    // The line naming 250 comes second, behind another bill's line for another service, so a check
    // that looked at the first line alone would let the deletion through.
    add_bill_line(101, 1, "100");
    add_bill_line(102, 3, "250");
    // The word delete, typed as the description, asks for the deletion. The x answers the refusal,
    // which waits for a key before the code prompt returns.
    run("250{Enter}delete{Enter}{Dump}{DumpAttr}y{Dump}{DumpAttr}x{Esc}");
    EXPECT_EQ(shown(0, 10, 2, 26), "Delete This SERVICE (Y/N)?");
    EXPECT_EQ(colour(1, 10, 2), "3E");
    const std::string refusal = "$$ SERVICE HAS ASSOCIATED ITEMS - CANNOT DELETE $$";
    EXPECT_EQ(shown(2, 10, 1, int(refusal.size()) + 2), " " + refusal + " ");
    EXPECT_EQ(colour(3, 10, 2), "3E");
    EXPECT_EQ(bells(), 2);
    EXPECT_EQ(count(SLOT_SERVICE), 1);
}

TEST_F(ServiceScreen, ServiceNamedOnlyAsARepeatServiceIsDeleted) {
    add_window_cleaning();
    add_bill_line(101, 1, "100");
    insert(SLOT_CUSTOMER, [] {
        std::strcpy(customer_rec.number, "  17");
        std::strcpy(customer_rec.name, "Ada Park");
        std::strcpy(customer_rec.repeat_service_code, "250");
    });
    // The word is taken in mixed case too. A bill line with the service bars its deletion; a
    // customer's repeat service code does not, nor does a line for service 100.
    run("250{Enter}DeLeTe{Enter}y{Dump}x{Esc}");
    // The nine blanks also show that the question, which began at column 2, has been wiped.
    EXPECT_EQ(shown(0, 10, 1, 31), std::string(9, ' ') + "** SERVICE DELETED **" + " ");
    EXPECT_FALSE(fetch(SLOT_SERVICE, "250"));
    EXPECT_EQ(count(SLOT_CUSTOMER), 1);
}

TEST_F(ServiceScreen, DeleteAnsweredNoOrForANewServiceChangesNothing) {
    add_window_cleaning();
    // The n leads back to the code prompt, so 300 can follow at once. For the unstored 300 the y
    // does the same without a message that waits for a key, which is why a single Escape ends the
    // screen.
    run("250{Enter}DELETE{Enter}n{Dump}"
        "300{Enter}DELETE{Enter}y{Esc}");
    EXPECT_EQ(shown(0, 10, 1, 30), std::string(30, ' '));
    EXPECT_EQ(count(SLOT_SERVICE), 1);
    EXPECT_STREQ(stored("250").description, "Window cleaning");
}

TEST_F(ServiceScreen, RefusedWritesShowError19) {
    // The service has to be added before the triggers exist, or its own insert would be refused.
    // Saving 250 then fails as an update and 300 as an insert, and after either error the screen
    // asks for the next code.
    add_window_cleaning();
    refuse_writes(SERVICE_TABLE);
    run("250{Enter}Changed{Enter}{Enter}{Enter}{Enter}{Enter}{Dump}{Enter}"
        "300{Enter}New one{Enter}{Enter}{Enter}{Enter}{Enter}{Dump}{Enter}{Esc}");
    for (size_t dump : {0, 1}) EXPECT_EQ(error_shown(dump), padded(" ERROR Writing SERVICE record", 70));
    EXPECT_EQ(count(SLOT_SERVICE), 1);
    EXPECT_STREQ(stored("250").description, "Window cleaning");
}

}  // namespace
