// Another clerk's change to the company record, or a bill he stored, shows up in this
// program as soon as a screen opens from a menu.
#include <cstdint>
#include <string>

#include "app/menus.h"
#include "books_fixture.h"
#include "store/company.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/colours.h"

namespace {

struct Seen {
    std::string name;
    std::string message;
    int32_t next_bill = 0;
};
Seen seen;

void look_at_the_company() { seen = {company_rec.name, company_rec.message1, next_bill_counter}; }

const MenuItem items[] = {
    {'L', "LOOK", look_at_the_company},
    {0, nullptr, nullptr},
};

class CompanyRefresh : public BooksTest {};

TEST_F(CompanyRefresh, AScreenOpensOnTheCompanyRecordAsStoredNow) {
    add_company("Harbor Light Services", 101);
    load_company();
    close_table(SLOT_COMPANY);
    refresh_bill_counter();
    sql("UPDATE COMPANY SET name = 'Harbor Light & Sons', message1 = 'Paid with thanks', next_bill_number = 140");
    EXPECT_EQ(std::string(company_rec.name), "Harbor Light Services");  // nothing read yet

    keys("l{Esc}");
    run_menu(items, 6, 11, scheme.C_MUTXT, scheme.C_MENUS, 1, "TEST");
    EXPECT_EQ(seen.name, "Harbor Light & Sons");
    EXPECT_EQ(seen.message, "Paid with thanks");
    EXPECT_EQ(seen.next_bill, 140);
    EXPECT_EQ(table_handles[SLOT_COMPANY], -1);  // left closed as it was
}

}  // namespace
