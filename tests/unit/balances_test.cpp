#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "billing/rules/allocation.h"
#include "billing/rules/balances.h"
#include "billing/rules/lookups.h"
#include "billing_rules_fixture.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"
#include "values/error_numbers.h"

namespace {

class Balances : public BillingRulesTest {
protected:
    struct Receipt {
        int seq;
        int16_t kind;
        double amount;
        long other_bill;
    };
    // The bill's receipts as stored, in sequence order up to the first missing one.
    static std::vector<Receipt> receipts(long bill) {
        std::vector<Receipt> found;
        for (int seq = 0; BillingTest::receipt(bill, seq); ++seq)
            found.push_back(Receipt{seq, receipt_rec.kind, receipt_rec.amount, receipt_rec.other_bill});
        return found;
    }
    static double stored_balance(long bill) {
        EXPECT_TRUE(BillingTest::bill(bill));
        return bill_header_rec.balance_due;
    }
};

// A receipt takes the lowest free sequence, so a gap left by a purge or a failed write is
// filled first, and a bill holds 98 of them.
TEST_F(Balances, AReceiptTakesTheLowestFreeSequence) {
    const struct {
        std::vector<int> stored;
        int seq;  // -1: none left
    } cases[] = {
        {{}, 0}, {{0}, 1}, {{0, 1, 2}, 3}, {{0, 2}, 1}, {{1, 2}, 0}, {{96}, 0},
    };
    long number = 200;
    for (const auto& c : cases) {
        ++number;
        for (int seq : c.stored) add_stored_receipt(number, seq, RECEIPT_PAYMENT, "01/02/93", 1);
        open_tables();
        EXPECT_EQ(add_receipt(int32_t(number), RECEIPT_DISCOUNT, day_of("01/07/93"), 2.5, 0), 0);
        ASSERT_TRUE(receipt(number, c.seq)) << number;
        EXPECT_EQ(receipt_rec.kind, RECEIPT_DISCOUNT);
        EXPECT_EQ(receipt_rec.amount, 2.5);
        EXPECT_EQ(receipt_rec.receipt_date, day_of("01/07/93"));
        EXPECT_EQ(receipts_of(number), int(c.stored.size()) + 1);
        close_all_tables();
    }
}

TEST_F(Balances, AReceiptThatCannotBeWrittenNamesWhy) {
    for (int seq = 0; seq < RECEIPTS_PER_BILL; ++seq) add_stored_receipt(101, seq, RECEIPT_PAYMENT, "01/02/93", 1);
    open_tables();
    EXPECT_EQ(add_receipt(101, RECEIPT_PAYMENT, day_of("01/07/93"), 1, 0), ERR_TOO_MANY_RECEIPTS);
    EXPECT_EQ(receipts_of(101), RECEIPTS_PER_BILL);
    close_all_tables();

    refuse("INSERT", "TK_SCREC");
    open_tables();
    EXPECT_EQ(add_receipt(102, RECEIPT_PAYMENT, day_of("01/07/93"), 1, 0), ERR_WRITE_RECEIPT);
    EXPECT_EQ(receipts_of(102), 0);
}

// A payment and the discount taken with it: two receipts of one date on the next free
// sequences, and the balance the screen worked out.
TEST_F(Balances, APaymentWithItsDiscountAndTheNewBalance) {
    const struct {
        const char* what;
        std::vector<int> stored;  // earlier payments
        double amount, discount, new_balance;
        std::vector<Receipt> written;
    } cases[] = {
        {"in full", {}, 262.43, 0, 0, {{0, RECEIPT_PAYMENT, 262.43, 0}}},
        {"part", {}, 100, 0, 162.43, {{0, RECEIPT_PAYMENT, 100, 0}}},
        {"with a discount", {}, 257.18, 5.25, 0, {{0, RECEIPT_PAYMENT, 257.18, 0}, {1, RECEIPT_DISCOUNT, 5.25, 0}}},
        {"after earlier ones", {0, 1}, 50, 2.5, 209.93, {{2, RECEIPT_PAYMENT, 50, 0}, {3, RECEIPT_DISCOUNT, 2.5, 0}}},
        {"overpaid", {}, 300, 0, -37.57, {{0, RECEIPT_PAYMENT, 300, 0}}},
    };
    long number = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++number;
        add_bill(number, 262.43, 262.43, 5.5, 7.43);
        for (int seq : c.stored) add_stored_receipt(number, seq, RECEIPT_PAYMENT, "01/02/93", 0.01);
        open_tables();
        char key[sizeof bill_header_rec.bill_number];
        make_bill_key(key, sizeof key, number);
        ASSERT_TRUE(find_bill(key));
        ASSERT_EQ(record_payment(int32_t(number), day_of("01/07/93"), c.amount, c.discount, c.new_balance), 0);

        std::vector<Receipt> stored = receipts(number);
        ASSERT_EQ(stored.size(), c.stored.size() + c.written.size());
        for (size_t i = 0; i < c.written.size(); ++i) {
            const Receipt& r = stored[c.stored.size() + i];
            EXPECT_EQ(r.seq, c.written[i].seq);
            EXPECT_EQ(r.kind, c.written[i].kind);
            EXPECT_EQ(r.amount, c.written[i].amount);
            EXPECT_EQ(r.other_bill, 0);
            ASSERT_TRUE(receipt(number, r.seq));
            EXPECT_EQ(receipt_rec.receipt_date, day_of("01/07/93"));
        }
        ASSERT_TRUE(bill(number));
        EXPECT_EQ(bill_header_rec.balance_due, c.new_balance);
        EXPECT_EQ(bill_header_rec.bill_amount, 262.43);
        EXPECT_EQ(bill_header_rec.tax_amount, 7.43);
        EXPECT_STREQ(bill_header_rec.po_number, "OLD-PO");
        close_all_tables();
    }
}

TEST_F(Balances, APaymentWhoseBalanceCannotBeWrittenSaysSo) {
    add_bill(101, 100, 100);
    refuse("UPDATE", "TK_SCBHD");
    open_tables();
    ASSERT_TRUE(find_bill("  101"));
    EXPECT_EQ(record_payment(101, day_of("01/07/93"), 60, 0, 40), ERR_UPDATE_BILL_HEADER);
    EXPECT_EQ(stored_balance(101), 100);
}

// A corrected receipt keeps its kind, key and other bill; the bill takes the new balance.
TEST_F(Balances, ACorrectedReceiptTakesItsNewDateAndAmount) {
    add_bill(101, 300, 200);
    add_stored_receipt(101, 0, RECEIPT_ALLOCATION, "01/02/93", 100, 205);
    open_tables();
    ASSERT_TRUE(find_bill("  101"));
    ASSERT_EQ(find_receipt(101, 0), 0);
    ASSERT_EQ(correct_receipt(day_of("01/05/93"), 75.5, 224.5), 0);
    ASSERT_TRUE(receipt(101, 0));
    EXPECT_EQ(receipt_rec.kind, RECEIPT_ALLOCATION);
    EXPECT_EQ(receipt_rec.other_bill, 205);
    EXPECT_EQ(receipt_rec.amount, 75.5);
    EXPECT_EQ(receipt_rec.receipt_date, day_of("01/05/93"));
    EXPECT_EQ(receipts_of(101), 1);
    EXPECT_EQ(stored_balance(101), 224.5);
}

using Allocation = Balances;

// A credit moved to another bill of the customer writes both sides: the target's receipt
// of the amount naming the credit bill, the credit bill's of the amount turned round
// naming the target (0 for a check), each balance kept to cents.
TEST_F(Allocation, BothSidesOfACreditAreWritten) {
    const struct {
        const char* what;
        long target;  // 0: a check
        double credit_balance, target_balance, amount;
        double credit_after, target_after;
    } cases[] = {
        {"part of the credit", 202, -100, 300, 60, -40, 240}, {"the whole target", 202, -100, 45.5, 45.5, -54.5, 0},
        {"the whole credit", 202, -80.1, 100.1, 80.1, 0, 20}, {"a check", 0, -100, 0, 100, 0, 0},
        {"part by check", 0, -100, 0, 33.33, -66.67, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        close_all_tables();
        sql("DELETE FROM TK_SCBHD");
        sql("DELETE FROM TK_SCREC");
        add_bill(201, c.credit_balance, c.credit_balance);
        add_bill(202, c.target_balance, c.target_balance);
        open_tables();
        ASSERT_EQ(apply_credit(201, int32_t(c.target), day_of("01/07/93"), c.amount), 0);
        // The header in memory is the credit bill's afterwards.
        EXPECT_STREQ(bill_header_rec.bill_number, "  201");

        std::vector<Receipt> credit_side = receipts(201);
        ASSERT_EQ(credit_side.size(), 1u);
        EXPECT_EQ(credit_side[0].kind, RECEIPT_ALLOCATION);
        EXPECT_EQ(credit_side[0].amount, -c.amount);
        EXPECT_EQ(credit_side[0].other_bill, c.target);
        EXPECT_EQ(stored_balance(201), c.credit_after);

        std::vector<Receipt> target_side = receipts(202);
        if (c.target == 0) {
            EXPECT_TRUE(target_side.empty());
            EXPECT_EQ(stored_balance(202), c.target_balance);
            continue;
        }
        ASSERT_EQ(target_side.size(), 1u);
        EXPECT_EQ(target_side[0].kind, RECEIPT_ALLOCATION);
        EXPECT_EQ(target_side[0].amount, c.amount);
        EXPECT_EQ(target_side[0].other_bill, 201);
        EXPECT_EQ(stored_balance(202), c.target_after);
    }
}

// A credit used up leaves a plain zero, not the -0.00 that a balance a hair below zero
// would round to.
TEST_F(Allocation, ACreditUsedUpLeavesAPlainZero) {
    add_bill(201, -(0.1 + 0.2), -(0.1 + 0.2));  // -0.30000000000000004
    add_bill(202, 0.3, 0.3);
    open_tables();
    ASSERT_EQ(apply_credit(201, 202, day_of("01/07/93"), 0.3), 0);
    ASSERT_STREQ(bill_header_rec.bill_number, "  201");
    char shown[16];
    std::snprintf(shown, sizeof shown, "%11.2f", bill_header_rec.balance_due);
    EXPECT_STREQ(shown, "       0.00");
    EXPECT_EQ(stored_balance(201), 0);
    EXPECT_EQ(stored_balance(202), 0);
}

TEST_F(Allocation, ABillNotOnFileIsNamed) {
    add_bill(201, -100, -100);
    open_tables();
    EXPECT_EQ(apply_credit(201, 299, day_of("01/07/93"), 10), ERR_BILL_NOT_FOUND);
    EXPECT_EQ(receipts_of(201), 0);
    EXPECT_EQ(apply_credit(298, 0, day_of("01/07/93"), 10), ERR_BILL_NOT_FOUND);
}

}  // namespace
