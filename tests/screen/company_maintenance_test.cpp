#include <cstring>
#include <string>
#include <vector>

#include "app/main.h"
#include "books_fixture.h"
#include "maint/company_maintenance.h"
#include "platform/engine.h"
#include "store/company.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/screen.h"

namespace {

// The window's interior starts at screen row 5, column 5: interior row r is screen row
// 4 + r, interior column c screen column 4 + c.
constexpr int ROW = 4;
constexpr int COL = 4;

const std::string CURSOR = "\u2588";
// Enter on every field from the address to the fourth message line keeps them.
const std::string KEEP_DETAILS = "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";

std::string padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }

class CompanyScreen : public BooksTest {
protected:
    void add_harbor_light() {
        insert(SLOT_COMPANY, [] {
            std::strcpy(company_rec.code, COMPANY_CODE);
            std::strcpy(company_rec.name, "Harbor Light Services");
            std::strcpy(company_rec.address, "4 Quay Road");
            std::strcpy(company_rec.city, "Portland");
            std::strcpy(company_rec.state, "ME");
            std::strcpy(company_rec.zip, "04101");
            std::strcpy(company_rec.message1, "Thank you for your business");
            std::strcpy(company_rec.message4, "Net 30 days");
            company_rec.next_bill_number = 345;
            company_rec.forms_type = 1;
            std::strcpy(company_rec.data_path, "C:\\BILL\\HARBOR\\");
        });
        load_as_at_start_up();
    }

    // The company record instance as start-up leaves it: the stored record, or the key
    // and empty fields when there is none.
    static void load_as_at_start_up() {
        if (!fetch(SLOT_COMPANY, COMPANY_CODE)) {
            std::memset(&company_rec, 0, sizeof company_rec);
            std::strcpy(company_rec.code, COMPANY_CODE);
        }
    }

    void run(const std::string& script) {
        first_line_ = dump_lines().size();
        keys(script);
        EXPECT_EQ(ended_with([] { company_maintenance(); }), -1);
        EXPECT_EQ(keys_left(), 0);
        EXPECT_EQ(table_handles[SLOT_COMPANY], -1);
        EXPECT_EQ(window_table[1].bottom, 0);
    }

    static CompanyRec stored() {
        CompanyRec kept = company_rec;
        EXPECT_TRUE(fetch(SLOT_COMPANY, COMPANY_CODE));
        CompanyRec rec = company_rec;
        company_rec = kept;
        return rec;
    }

    void refuse_writes() {
        for (const char* when : {"INSERT", "UPDATE"})
            sql(std::string("CREATE TRIGGER refuse_") + when + " BEFORE " + when +
                " ON COMPANY BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    std::string shown(size_t dump, int row, int col, int length) {
        return dumped_text(dump_lines(), first_line_ + dump * 25, ROW + row, COL + col, length);
    }
    std::string colour(size_t dump, int row, int col) {
        return dumped_attr(dump_lines(), first_line_ + dump * 25, ROW + row, COL + col);
    }
    std::string error_shown(size_t dump) { return dumped_text(dump_lines(), first_line_ + dump * 25, 22, 4, 70); }

    size_t first_line_ = 0;
};

void expect_same(const CompanyRec& a, const CompanyRec& b) {
    EXPECT_STREQ(a.code, b.code);
    EXPECT_STREQ(a.name, b.name);
    EXPECT_STREQ(a.address, b.address);
    EXPECT_STREQ(a.city, b.city);
    EXPECT_STREQ(a.state, b.state);
    EXPECT_STREQ(a.zip, b.zip);
    EXPECT_STREQ(a.message1, b.message1);
    EXPECT_STREQ(a.message2, b.message2);
    EXPECT_STREQ(a.message3, b.message3);
    EXPECT_STREQ(a.message4, b.message4);
    EXPECT_EQ(a.next_bill_number, b.next_bill_number);
    EXPECT_EQ(a.forms_type, b.forms_type);
    EXPECT_STREQ(a.data_path, b.data_path);
}

TEST_F(CompanyScreen, LabelsValuesAndColours) {
    add_harbor_light();
    run("{Dump}{DumpAttr}{Esc}");
    EXPECT_EQ(shown(0, 0, 0, 23), "\u250c\u2500Company Maintenance\u2500\u2500");
    EXPECT_EQ(shown(0, 20, 67, 1), "\u2518");
    struct Label {
        int row;
        const char* text;
        int value_col;
        const char* value;
    };
    const Label labels[] = {
        {2, "COMPANY CODE:", 16, "TK_SC"},
        {4, " Name:", 8, "Harbor Light Services"},
        {5, " Addr:", 8, "4 Quay Road"},
        {6, " City:", 8, "Portland"},
        {7, "State:", 8, "ME"},
        {8, "  Zip:", 8, "04101"},
        {10, " Msg1:", 8, "Thank you for your business"},
        {11, " Msg2:", 8, ""},
        {12, " Msg3:", 8, ""},
        {13, " Msg4:", 8, "Net 30 days"},
        {15, " Next Bill Number:", 20, "345"},
        {16, "       Forms Type:", 20, "1"},
        {17, "        Data Path:", 20, "C:\\BILL\\HARBOR\\"},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(shown(0, l.row, 1, int(std::strlen(l.text))), l.text);
        EXPECT_EQ(colour(1, l.row, 1), "30");
        EXPECT_EQ(shown(0, l.row, l.value_col, int(std::strlen(l.value))), l.value);
        EXPECT_EQ(colour(1, l.row, l.value_col), l.value[0] ? "3F" : "30");
    }
    EXPECT_EQ(shown(0, 11, 8, 40), std::string(40, ' '));
    EXPECT_EQ(shown(0, 16, 19, 42), " 1    (0=PlainPaper 1=DM Form1 2=DM Form2)");
}

TEST_F(CompanyScreen, AWholePassWritesTheRecordAndLeaves) {
    add_harbor_light();
    run("Harbor Light & Sons{Enter}12 Main St{Enter}Dover{Enter}de{Enter}19901{Enter}"
        "Thanks!{Enter}Line two{Enter}Line three{Enter}{Bksp}{Bksp}{Bksp}{Bksp}{Enter}"
        "500{Enter}2{Enter}");
    CompanyRec rec = stored();
    EXPECT_STREQ(rec.name, "Harbor Light & Sons");
    EXPECT_STREQ(rec.address, "12 Main St");
    EXPECT_STREQ(rec.city, "Dover");
    EXPECT_STREQ(rec.state, "DE");
    EXPECT_STREQ(rec.zip, "19901");
    EXPECT_STREQ(rec.message1, "Thanks!");
    EXPECT_STREQ(rec.message2, "Line two");
    EXPECT_STREQ(rec.message3, "Line three");
    EXPECT_STREQ(rec.message4, "Net 30 ");
    EXPECT_EQ(rec.next_bill_number, 500);
    EXPECT_EQ(rec.forms_type, 2);
    EXPECT_STREQ(rec.data_path, "C:\\BILL\\HARBOR\\");  // shown only, kept as stored
    expect_same(company_rec, rec);
    EXPECT_EQ(next_bill_counter, 500);
    EXPECT_EQ(count(SLOT_COMPANY), 1);
    EXPECT_EQ(text_at(1, 2, 20), "Harbor Light & Sons ");  // the desktop names the company at once
}

TEST_F(CompanyScreen, NextBillNumberMustLieBetween1And99999) {
    add_harbor_light();
    struct Case {
        const char* typed;
        bool refused;
        int32_t stored;
    };
    for (const Case& c : {Case{"99999", false, 99999}, Case{"0", true, 7}, Case{"-5", true, 7}, Case{"1", false, 1}}) {
        SCOPED_TRACE(c.typed);
        std::string then = c.refused ? "{Dump}{Enter}{Dump}7{Enter}" : "";
        run("{Enter}" + KEEP_DETAILS + c.typed + "{Enter}" + then + "{Enter}");
        if (c.refused) {
            EXPECT_EQ(error_shown(0), padded(" BILL NUMBER OUT OF RANGE - MUST BE 1 - 99999", 70));
            // Asked again with what was typed.
            EXPECT_EQ(shown(1, 15, 20, int(std::strlen(c.typed)) + 1), std::string(c.typed) + CURSOR);
        }
        EXPECT_EQ(stored().next_bill_number, c.stored);
        EXPECT_EQ(next_bill_counter, c.stored);
    }
}

TEST_F(CompanyScreen, FormsTypeAboveTwoIsAskedAgainSilently) {
    add_harbor_light();
    run("{Enter}" + KEEP_DETAILS + "{Enter}3{Enter}{Dump}-1{Enter}");
    EXPECT_EQ(shown(0, 16, 20, 3), "3" + CURSOR + " ");
    EXPECT_EQ(bells(), 0);
    EXPECT_EQ(stored().forms_type, -1);
}

TEST_F(CompanyScreen, EscapeAtTheNameLeavesTheInstanceAsStored) {
    add_harbor_light();
    for (const char* typed : {"", "Someone Else"}) {
        SCOPED_TRACE(typed);
        // An instance that went stale, as after bills were numbered elsewhere.
        company_rec.next_bill_number = 101;
        std::strcpy(company_rec.message2, "stale");
        run(std::string(typed) + "{Esc}");
        CompanyRec rec = stored();
        EXPECT_STREQ(rec.name, "Harbor Light Services");
        expect_same(company_rec, rec);
        EXPECT_EQ(next_bill_counter, 345);
    }
}

TEST_F(CompanyScreen, EscapeInALaterFieldStartsAgainFromTheStoredRecord) {
    add_harbor_light();
    run("Someone Else{Enter}99 Far Lane{Enter}{Esc}{Dump}{Esc}");
    EXPECT_EQ(shown(0, 4, 8, 22), "Harbor Light Services" + CURSOR);
    EXPECT_EQ(shown(0, 5, 8, 12), "4 Quay Road ");
    EXPECT_STREQ(stored().name, "Harbor Light Services");
    EXPECT_STREQ(stored().address, "4 Quay Road");
}

TEST_F(CompanyScreen, AMissingRecordIsMadeOnWrite) {
    load_as_at_start_up();
    run("{Dump}{Enter}{Dump}{Enter}Books Inc{Enter}" + KEEP_DETAILS + "{Dump}{Enter}{Enter}");
    EXPECT_EQ(shown(0, 2, 16, 5), "TK_SC");
    EXPECT_EQ(shown(0, 15, 20, 5), std::string(5, ' '));
    EXPECT_EQ(error_shown(1), padded(" FIELD CANNOT BE BLANK - ENTER A VALUE FOR THIS FIELD", 70));
    EXPECT_EQ(shown(2, 15, 20, 4), "101" + CURSOR);
    EXPECT_EQ(count(SLOT_COMPANY), 1);
    CompanyRec rec = stored();
    EXPECT_STREQ(rec.name, "Books Inc");
    EXPECT_EQ(rec.next_bill_number, 101);
    EXPECT_EQ(rec.forms_type, 0);
    EXPECT_STREQ(rec.data_path, "");
    expect_same(company_rec, rec);
    EXPECT_EQ(next_bill_counter, 101);
}

TEST_F(CompanyScreen, TheActiveCompanyCannotBeDeleted) {
    add_harbor_light();
    std::strcpy(company_rec.code, "tk_sc");
    run("delete{Enter}{Dump}{Enter}{Dump}{Esc}");
    EXPECT_EQ(error_shown(0), padded(" YOU MAY NOT DELETE THE CURRENTLY ACTIVE COMPANY", 70));
    EXPECT_EQ(shown(1, 4, 8, 22), "Harbor Light Services" + CURSOR);
    EXPECT_EQ(count(SLOT_COMPANY), 1);
    EXPECT_STREQ(stored().name, "Harbor Light Services");
}

TEST_F(CompanyScreen, DeleteOfAnotherCompanyIsNotImplemented) {
    add_harbor_light();
    std::strcpy(company_rec.code, "OTHER");
    run("DELETE{Enter}{Dump}{Enter}{Esc}");
    EXPECT_EQ(error_shown(0), padded(" ** NOT IMPLEMENTED **", 70));
    EXPECT_EQ(count(SLOT_COMPANY), 1);
}

TEST_F(CompanyScreen, DeleteOnAMissingRecordStartsAgainQuietly) {
    load_as_at_start_up();
    run("Delete{Enter}{Esc}");
    EXPECT_EQ(bells(), 0);
    EXPECT_EQ(count(SLOT_COMPANY), 0);
}

TEST_F(CompanyScreen, RefusedWritesShowError14AndLeaveWithTheStoredRecord) {
    add_harbor_light();
    refuse_writes();
    run("Someone Else{Enter}" + KEEP_DETAILS + "{Enter}{Enter}{Dump}{Enter}");
    EXPECT_EQ(error_shown(0), padded(" ERROR Writing COMPANY Record", 70));
    EXPECT_STREQ(company_rec.name, "Harbor Light Services");
    expect_same(company_rec, stored());
}

TEST_F(CompanyScreen, RefusedInsertShowsError14) {
    load_as_at_start_up();
    refuse_writes();
    run("Books Inc{Enter}" + KEEP_DETAILS + "{Enter}{Enter}{Dump}{Enter}");
    EXPECT_EQ(error_shown(0), padded(" ERROR Writing COMPANY Record", 70));
    EXPECT_EQ(count(SLOT_COMPANY), 0);
    EXPECT_STREQ(company_rec.name, "");
}

TEST_F(CompanyScreen, TheDesktopNamesTheNewCompanyAndBillsFollowTheNewNumber) {
    add_harbor_light();
    keys(" MO{Dump}Harbor Light & Sons{Enter}" + KEEP_DETAILS + "777{Enter}{Enter}{Dump}{DumpAttr}{Esc}{Esc}{Dump}X");
    testing::internal::CaptureStdout();
    EXPECT_EQ(ended_with([] { billing_program(); }), 0);
    testing::internal::GetCapturedStdout();
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(dumped_text(lines, 0, 1, 2, 22), "Harbor Light Services ");
    EXPECT_EQ(dumped_text(lines, 25, 1, 2, 22), "Harbor Light & Sons   ");  // back in the maintenance menu
    EXPECT_EQ(dumped_attr(lines, 50, 1, 2), "70");
    EXPECT_EQ(dumped_text(lines, 25, 1, 65, 15), "Today: 01/07/93");
    EXPECT_EQ(dumped_text(lines, 75, 1, 2, 22), "Harbor Light & Sons   ");  // the main loop's next pass
    EXPECT_EQ(next_bill_counter, 777);
    EXPECT_STREQ(company_rec.name, "Harbor Light & Sons");
}

}  // namespace
