// The billing rules called straight, with no screen and no key: the small book of the
// billing screens' tests (company with next bill 101, customers 1 and 2, services 100,
// 110 and 120), its tables opened as a screen opens them before it calls a rule.
#pragma once

#include <string>

#include "billing_fixture.h"
#include "platform/engine.h"
#include "store/records.h"
#include "store/table_layouts.h"
#include "store/tables.h"

class BillingRulesTest : public BillingTest {
protected:
    // The book, and any refusal, are arranged before the tables open.
    static void open_tables() {
        for (int slot = 0; slot < TABLE_COUNT; ++slot) open_table(table_name(slot), slot, 0);
    }
    // One statement on the books behind the engine's back, which the engine's next read
    // sees as it sees another program's write after a key the program waited for.
    void sql(const std::string& statement) const {
        engine_end_reads();
        BillingTest::sql(statement);
    }
    // Every later insert or update ("INSERT", "UPDATE") of the table is refused.
    void refuse(const std::string& what, const std::string& table) const {
        sql("CREATE TRIGGER refuse_" + what + "_" + table + " BEFORE " + what + " ON " + table +
            " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
};
