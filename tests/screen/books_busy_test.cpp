// Writes of the table layer while another connection holds the books' write lock: the
// wait the screens install shows itself where errors are shown, Escape stops it with the
// screen as it was, and a second Escape gives the write up with nothing written.
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "books_fixture.h"
#include "platform/engine.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/books_busy.h"

namespace {

class BooksBusy : public BooksTest {
protected:
    // Another connection holds SQLite's write lock here; the server's is the engine tests'.
    bool books_on_server() const override { return false; }
    void SetUp() override {
        BooksTest::SetUp();
        open_table(SERVICE_TABLE, SLOT_SERVICE, 0);
        ASSERT_EQ(sqlite3_open(engine_database_path(dir_.string()).c_str(), &other_), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void TearDown() override {
        release();
        books_busy_wait = BooksBusyWait{};
        BooksTest::TearDown();
    }
    void release() {
        if (!other_) return;
        sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other_);
        other_ = nullptr;
    }
    static int insert_service() {
        std::memset(&service_rec, 0, sizeof service_rec);
        std::strcpy(service_rec.code, "100");
        std::strcpy(service_rec.description, "Consulting");
        put_service();
        return insert_record(SLOT_SERVICE);
    }

    sqlite3* other_ = nullptr;
};

TEST_F(BooksBusy, WithoutAWaitTheBusyStatusComesBackAtOnce) {
    EXPECT_EQ(insert_service(), ENGINE_BUSY);
    EXPECT_EQ(begin_transaction(), ENGINE_BUSY);
    EXPECT_EQ(count(SLOT_SERVICE), 0);
}

// Other keys pass unnoticed; Enter after Escape tries again, and waits again while the
// lock is held.
TEST_F(BooksBusy, EnterAfterEscapeTriesAgain) {
    books_busy_wait = {keep_trying_busy_books, end_busy_books_wait};
    keys("{Ahead}a{Ahead}{Esc}x{Enter}{Ahead}{Esc}{Esc}");
    EXPECT_EQ(insert_service(), ENGINE_BUSY);
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(count(SLOT_SERVICE), 0);
}

TEST_F(BooksBusy, EscapeStopsTheWaitWithTheScreenAsItWasAndASecondGivesUp) {
    books_busy_wait = {keep_trying_busy_books, end_busy_books_wait};
    const struct {
        const char* name;
        int (*write)();
    } writes[] = {
        {"a write outside a transaction", insert_service},
        {"the beginning of a transaction", begin_transaction},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        fill_pattern();
        const size_t first = dump_lines().size();
        keys("{Dump}{Ahead}{Esc}{Dump}{Esc}");
        EXPECT_EQ(w.write(), ENGINE_BUSY);
        EXPECT_EQ(keys_left(), 0);
        EXPECT_TRUE(screen_is_pattern());
        auto lines = dump_lines();
        ASSERT_EQ(lines.size(), first + 50);
        EXPECT_TRUE(contains(as_cp437(dumped_text(lines, first, 20, 2, 77)), " BOOKS BUSY "));
        for (const auto& [row, text] : {std::pair<int, std::string>{21, " BOOKS BUSY - WAITING: another program is "
                                                                        "writing to the books"},
                                        {22, " Press <ESC> to stop waiting; <ENTER> then tries again"}})
            EXPECT_EQ(as_cp437(dumped_text(lines, first, row, 4, int(text.size()))), text);
        EXPECT_FALSE(contains(as_cp437(dumped_text(lines, first + 25, 21, 1, 80)), "BOOKS BUSY"));
    }
    EXPECT_EQ(commit_transaction(), ENGINE_NO_BATCH);  // no transaction was begun
    release();
    keys("");
    EXPECT_EQ(insert_service(), 0);
    EXPECT_EQ(count(SLOT_SERVICE), 1);
}

}  // namespace
