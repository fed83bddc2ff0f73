/*
 * Runs the bill purge with scripted keys and checks its screens and what is left in the books. A
 * script gives the first and last bill number, answers the backup question and then the
 * confirmation, and ends with Enter on the closing message. Tests that expect no deletion compare
 * a text of the whole books from before and after. Dumps of one test pile up at 25 lines each, so
 * a later screen is found by adding 25 for each dump before it.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "books_sql.h"
#include "engine_dump.h"
#include "platform/engine.h"
#include "store/records.h"
#include "store/tables.h"
#include "utilities_fixture.h"
#include "utils/purge.h"

namespace {

// The window's interior starts at screen row 5, column 5.
int row(int r) { return 4 + r; }
int col(int c) { return 4 + c; }

// The count is set right in six places, and the same closing message ends the purge whether it was
// given up, refused or found no bills.
const char* const DELETED_NONE = "     0 Bills Deleted - Press <ENTER> to Continue ..";

class Purge : public UtilitiesTest {
protected:
    void purge(const std::string& script) { run_action(purge_old_bills, script); }

    // Bills 101 to 104 to purge, 105 and 106 to keep: 101 with the full 100 lines, 102
    // with an open balance, 103 a credit bill, 104 with receipts.
    static void add_book() {
        // The arguments are the number, the amount, the balance, the lines and the receipts. In
        // all that makes 108 lines and 5 receipts, from which the counts expected below are worked
        // out.
        add_bill_with(101, 100, 0, 100, 0);
        add_bill_with(102, 100, 50, 2, 1);
        add_bill_with(103, 0, -20, 1, 1);
        add_bill_with(104, 30, 0, 1, 2);
        add_bill_with(105, 40, 40, 3, 1);
        add_bill_with(106, 10, 10, 1, 0);
    }
};

TEST_F(Purge, ScreenBeforeTheRangeIsGiven) {
    purge("{Dump}{DumpAttr}{Esc}{Enter}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 50u);
    // Row 0 and column 0 are the window's frame, so the title stands on the top border.
    EXPECT_TRUE(shows(lines, 0, row(0), col(0) + 2, "Bill Purge"));
    EXPECT_TRUE(shows(lines, 0, row(2), col(21), "PURGE BILLS FROM SYSTEM"));
    EXPECT_TRUE(shows(lines, 0, row(4), col(1), "STARTING BILL NUMBER:  \xDB    "));
    EXPECT_TRUE(shows(lines, 0, row(5), col(1), "  ENDING BILL NUMBER:"));
    EXPECT_TRUE(shows(lines, 0, row(12), col(2), "$$ WARNING $$  DELETION OF BILLS IS PERMANENT"));
    EXPECT_TRUE(shows(lines, 0, row(13), col(1), "               BACKUP PRIOR TO DELETION IS RECOMENDED."));
    EXPECT_EQ(dumped_attr(lines, 25, row(2), col(21)), "30");  // C_HDGTXT on C_MAINT
    EXPECT_EQ(dumped_attr(lines, 25, row(4), col(24)), "3F");  // C_EDITTXT on C_MAINT
    EXPECT_EQ(dumped_attr(lines, 25, row(12), col(2)), "3E");  // C_HLTTXT on C_MAINT
    // Row 18 is the bottom border: two corners with 66 cells between them, the same width as the
    // blank rows that other tests look for.
    EXPECT_TRUE(shows(lines, 0, row(18), col(0), "\xC0" + std::string(66, '\xC4') + "\xD9"));
}

TEST_F(Purge, ARangeFromTheFirstBillGoesWithEveryLineAndReceiptOfItsBills) {
    add_book();
    // The n declines the backup. The first two dumps, text and colours, are taken at the
    // confirmation and the third at the closing message, which makes 75 lines.
    purge("101{Enter}104{Enter}n{Dump}{DumpAttr}y{Dump}{Enter}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 75u);
    EXPECT_TRUE(shows(lines, 0, row(7), col(2), "THERE ARE 4 BILLS TO DELETE"));
    // A credit counts as a remaining balance: bill 102 with 50 and bill 103 with -20 make the two.
    EXPECT_TRUE(shows(lines, 0, row(8), col(2), "$$ WARNING: 2 BILLS HAVE REMAINING BALANCES $$"));
    EXPECT_TRUE(shows(lines, 0, row(10), col(2), "READY TO DELETE - ARE YOU SURE (Y/N)?"));
    // The opening warnings on rows 12 and 13 are gone once the confirmation is asked.
    EXPECT_TRUE(shows(lines, 0, row(12), col(1), std::string(66, ' ')));
    EXPECT_TRUE(shows(lines, 0, row(13), col(1), std::string(66, ' ')));
    EXPECT_EQ(dumped_attr(lines, 25, row(7), col(2)), "3E");
    EXPECT_EQ(dumped_attr(lines, 25, row(8), col(2)), "35");  // C_ATTNTXT on C_MAINT
    EXPECT_EQ(dumped_attr(lines, 25, row(10), col(2)), "3E");

    EXPECT_TRUE(shows(lines, 50, row(7), col(1), std::string(66, ' ')));
    EXPECT_TRUE(shows(lines, 50, row(8), col(2), "-- Delete In Process --"));
    // The row still shows the last bill deleted, which is the end of the range.
    EXPECT_TRUE(shows(lines, 50, row(10), col(12), "DELETING BILL:   104  "));
    EXPECT_TRUE(shows(lines, 50, row(13), col(2), "     4 Bills Deleted - Press <ENTER> to Continue .."));

    for (long gone : {101L, 102L, 103L, 104L}) {
        EXPECT_FALSE(bill(gone)) << gone;
        EXPECT_EQ(lines_of(gone), 0) << gone;
        EXPECT_EQ(receipts_of(gone), 0) << gone;
    }
    EXPECT_EQ(count(SLOT_BILL_HEADER), 2);
    // The whole table is counted too, so a line left without its bill would be noticed: 3 of bill
    // 105 and 1 of bill 106 remain.
    EXPECT_EQ(count(SLOT_BILL_LINE), 4);
    EXPECT_EQ(count(SLOT_RECEIPT), 1);
    EXPECT_TRUE(bill(105));
    EXPECT_EQ(lines_of(105), 3);
    EXPECT_EQ(receipts_of(105), 1);
    EXPECT_TRUE(bill(106));
    EXPECT_EQ(lines_of(106), 1);
}

TEST_F(Purge, ARangeInsideTheTableKeepsTheBillsAroundIt) {
    add_book();
    purge("102{Enter}105{Enter}ny{Dump}{Enter}");
    EXPECT_TRUE(shows(dump_lines(), 0, row(13), col(2), "     4 Bills Deleted - Press <ENTER> to Continue .."));
    EXPECT_TRUE(bill(101));
    EXPECT_EQ(lines_of(101), 100);
    EXPECT_TRUE(bill(106));
    EXPECT_EQ(count(SLOT_BILL_HEADER), 2);
    // Bill 101 keeps its 100 lines and bill 106 its one. No receipts remain, since neither of them
    // had any.
    EXPECT_EQ(count(SLOT_BILL_LINE), 101);
    EXPECT_EQ(count(SLOT_RECEIPT), 0);
}

TEST_F(Purge, ARangeWithoutBillsCountsNoneAndDeletesNothing) {
    add_book();
    const std::string before = books();
    // Both questions are still asked when the range holds no bills, so the script answers n and y
    // as usual.
    purge("1{Enter}100{Enter}n{Dump}y{Dump}{Enter}");
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, row(7), col(2), "THERE ARE 0 BILLS TO DELETE"));
    EXPECT_TRUE(shows(lines, 0, row(8), col(1), std::string(66, ' ')));
    EXPECT_TRUE(shows(lines, 0, row(10), col(2), "READY TO DELETE - ARE YOU SURE (Y/N)?"));
    EXPECT_TRUE(shows(lines, 25, row(13), col(2), DELETED_NONE));
    EXPECT_EQ(books(), before);
}

TEST_F(Purge, EscapeZeroABadEndOrNoEndsAtOnceWithNothingDeleted) {
    add_book();
    const std::string before = books();
    // An empty or negative number ends the purge like a zero, and so does an end below the start.
    // Escape at the backup question only declines the backup; the last script needs a second
    // Escape at the confirmation.
    for (const char* keys :
         {"{Esc}", "0{Enter}", "{Enter}", "-5{Enter}", "101{Enter}{Esc}", "101{Enter}0{Enter}", "102{Enter}101{Enter}",
          "101{Enter}104{Enter}nn", "101{Enter}104{Enter}n{Esc}", "101{Enter}104{Enter}{Esc}{Esc}"}) {
        SCOPED_TRACE(keys);
        // The dumps of earlier scripts stay in the list, so the screen of this one starts where
        // the list ended before.
        size_t first = dump_lines().size();
        purge(std::string(keys) + "{Dump}{Enter}");
        EXPECT_TRUE(shows(dump_lines(), first, row(13), col(2), DELETED_NONE));
        EXPECT_EQ(books(), before);
    }
}

// The backup is an SQLite file also of books on a server; its records are read from a
// directory of its own.
std::string records_of_backup(const std::filesystem::path& backup) {
    const std::filesystem::path copy = backup.parent_path() / "read";
    std::filesystem::create_directories(copy);
    // The dump is made from a directory, so the backup is copied under the file name that the
    // engine looks for there.
    std::filesystem::copy_file(backup, engine_database_path(copy.string()));
    std::string records = engine_dump(copy.string());
    // Copying does not overwrite an existing file, so a copy left behind would make the next call
    // throw.
    std::filesystem::remove_all(copy);
    return records;
}

TEST_F(Purge, ABackupIsOfferedBeforeTheConfirmationAndHoldsTheBooksAsTheyWere) {
    add_book();
    const std::string before = engine_dump(dir_.string());
    purge("101{Enter}104{Enter}{Dump}{DumpAttr}y{Dump}y{Enter}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 75u);
    EXPECT_TRUE(shows(lines, 0, row(7), col(2), "THERE ARE 4 BILLS TO DELETE"));
    EXPECT_TRUE(shows(lines, 0, row(8), col(2), "$$ WARNING: 2 BILLS HAVE REMAINING BALANCES $$"));
    // The 20 blanks bring the 17 characters of this question to 37, the length of the confirmation
    // that later takes the same row.
    EXPECT_TRUE(shows(lines, 0, row(10), col(2), "BACKUP NOW? (Y/N)" + std::string(20, ' ')));
    EXPECT_EQ(dumped_attr(lines, 25, row(10), col(2)), "3E");  // C_HLTTXT on C_MAINT

    EXPECT_TRUE(shows(lines, 50, row(7), col(2), "THERE ARE 4 BILLS TO DELETE"));
    EXPECT_TRUE(shows(lines, 50, row(10), col(2), "READY TO DELETE - ARE YOU SURE (Y/N)?"));
    EXPECT_TRUE(shows(lines, 50, row(12), col(2), "BACKUP MADE: backups/tallyon-1993-01-07-1015.db   "));

    const std::filesystem::path backup = dir_ / "backups" / "tallyon-1993-01-07-1015.db";
    EXPECT_EQ(integrity_check(backup.string()), "ok");
    // The dump to compare with was made before the purge, so the backup must still hold bills 101
    // to 104, which the books have lost by now.
    EXPECT_EQ(records_of_backup(backup), before);
    // The owner may read and write the file; any further permission bit makes the comparison fail.
    EXPECT_EQ(std::filesystem::status(backup).permissions() & std::filesystem::perms::mask,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(count(SLOT_BILL_HEADER), 2) << "the purge went on after the backup";

    // The second backup falls in the same minute as the first, so its name is taken and gets -2
    // instead of overwriting it. The n then keeps bill 105.
    purge("105{Enter}105{Enter}y{Dump}n{Enter}");
    EXPECT_TRUE(shows(dump_lines(), 75, row(12), col(2), "BACKUP MADE: backups/tallyon-1993-01-07-1015-2.db"));
}

TEST_F(Purge, AFailedBackupStopsThePurgeWithNothingDeleted) {
    add_book();
    const std::string before = books();
    // A plain file with the folder's name makes it impossible to create the backup inside.
    std::ofstream(dir_ / "backups") << "a file where the backups' folder would go\n";
    purge("101{Enter}104{Enter}y{Dump}{DumpAttr}{Enter}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_TRUE(shows(lines, 0, row(12), col(2), "BACKUP FAILED - NOTHING DELETED: backups: Not a directory"));
    EXPECT_EQ(dumped_attr(lines, 25, row(12), col(2)), "35");  // C_ATTNTXT on C_MAINT
    EXPECT_TRUE(shows(lines, 0, row(13), col(2), DELETED_NONE));
    // The script has no answer for the confirmation, because a failed backup goes straight to the
    // closing message.
    EXPECT_FALSE(contains(dumps(), "READY TO DELETE"));
    EXPECT_EQ(books(), before);
}

TEST_F(Purge, ARecordThatCannotBeDeletedLeavesEveryBillOfTheRange) {
    add_book();
    const std::string before = books();
    // Each trigger refuses one record after bill 101 has already been deleted, so the earlier
    // deletions must be taken back. ABORT undoes the refused statement and leaves the transaction
    // open for the purge to roll back; ROLLBACK ends the transaction itself, so the purge must
    // also cope with finding none.
    const struct {
        const char* refusal;
        const char* error;
        const char* message;
    } cases[] = {
        {"CREATE TRIGGER refuse BEFORE DELETE ON TK_SCBHD WHEN OLD.bill_number = '  103' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "$$$ ERROR 49 / ", " ERROR Deleting BILL HEADER Record"},
        {"CREATE TRIGGER refuse BEFORE DELETE ON TK_SCBLN WHEN OLD.line_key = '0010201' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "$$$ ERROR 50 / ", " ERROR Deleting BILL LINE Record"},
        {"CREATE TRIGGER refuse BEFORE DELETE ON TK_SCREC WHEN OLD.receipt_key = '0010401' "
         "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END",
         "$$$ ERROR 51 / ", " ERROR Deleting RECEIPT Record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        sql(c.refusal);
        size_t first = dump_lines().size();
        // The first dump shows the error, Enter answers it, and the second dump shows the closing
        // message with a count of 0 although bills had been deleted before the refusal.
        purge("101{Enter}104{Enter}ny{Dump}{Enter}{Dump}{Enter}");
        auto lines = dump_lines();
        EXPECT_TRUE(contains(lines[first + 19], c.error)) << lines[first + 19];
        EXPECT_TRUE(shows(lines, first, 22, 4, c.message));
        EXPECT_TRUE(shows(lines, first + 25, row(13), col(2), DELETED_NONE));
        // The next case creates a trigger of the same name, and the purge after the loop must meet
        // none.
        sql("DROP TRIGGER refuse");
        EXPECT_EQ(books(), before);
    }
    // A transaction left open or half undone by the failures would show here, where the same range
    // is purged without a refusal.
    purge("101{Enter}104{Enter}ny{Enter}");
    EXPECT_EQ(count(SLOT_BILL_HEADER), 2) << "the books are as usable as before";
}

TEST_F(Purge, DeleteBillTakesLinesAndReceiptsEvenWithoutTheHeader) {
    add_bill_with(200, 10, 10, 3, 2);
    add_bill_with(201, 10, 10, 1, 1);
    sql("DELETE FROM TK_SCBHD WHERE bill_number = '  200'");
    // delete_bill is called here without the purge screen, so the test opens the three tables
    // itself.
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    open_table(BILL_LINE_TABLE, SLOT_BILL_LINE, 0);
    open_table(RECEIPT_TABLE, SLOT_RECEIPT, 0);
    // The result tells whether a header was deleted, not whether anything was: bill 200 gives 0
    // though its 3 lines and 2 receipts go. Bill 201 gives 1, and 0 when it is asked for again.
    EXPECT_EQ(delete_bill("  200"), 0);
    EXPECT_EQ(delete_bill("  201"), 1);
    EXPECT_EQ(delete_bill("  201"), 0);
    close_all_tables();
    EXPECT_EQ(count(SLOT_BILL_HEADER), 0);
    EXPECT_EQ(count(SLOT_BILL_LINE), 0);
    EXPECT_EQ(count(SLOT_RECEIPT), 0);
}

}  // namespace
