// A bulk run written through the table layer in one transaction, killed part way or
// right after its commit: the books are exactly as before the run, or exactly as after it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "books_sql.h"
#include "engine_fixture.h"
#include "store/records.h"
#include "store/table_layouts.h"
#include "store/tables.h"

namespace {

namespace fs = std::filesystem;

constexpr int BILLS = 300;
constexpr int LINES = 3;

enum class BulkRun { mark_every_bill, delete_every_line };

// The run in a child process: an acknowledgement after each write returns, and one
// after the commit; then it waits to be killed. After each write's acknowledgement it
// waits for the test's word to go on, so that a kill lands exactly after the writes the
// test counted and never after more of them, or after the commit, done meanwhile.
[[noreturn]] void run_in_child(const std::string& directory, BulkRun run, int acknowledgements, int go_ahead) {
    if (chdir(directory.c_str()) != 0 || !db_start()) _exit(1);
    auto acknowledge = [&](char mark) {
        if (write(acknowledgements, &mark, 1) != 1) _exit(1);
        char go;
        if (mark != 'C' && read(go_ahead, &go, 1) != 1) _exit(1);
    };
    const int slot = run == BulkRun::mark_every_bill ? SLOT_BILL_HEADER : SLOT_BILL_LINE;
    open_table(table_name(slot), slot, 0);
    if (begin_transaction() != 0) _exit(1);
    first_pending = true;
    while (next_record(slot) == 0) {
        int status;
        if (run == BulkRun::mark_every_bill) {
            get_bill_header();
            bill_header_rec.printed = 1;
            put_bill_header();
            status = update_record(slot);
        } else {
            status = delete_record(slot);
            first_pending = true;
        }
        if (status != 0) _exit(1);
        acknowledge('+');
    }
    if (commit_transaction() != 0) _exit(1);
    acknowledge('C');
    for (;;) pause();
}

class BulkRunKilled : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(engine_init(), ENGINE_OK);
        for (int slot : {SLOT_BILL_HEADER, SLOT_BILL_LINE})
            ASSERT_EQ(engine_create_table((dir.path() + "/" + table_name(slot)).c_str(), table_fields(slot)),
                      ENGINE_OK);
        int16_t headers, header, lines, line;
        ASSERT_EQ(engine_open_table((dir.path() + "/" + table_name(SLOT_BILL_HEADER)).c_str(), &headers, 0, 1), 0);
        ASSERT_EQ(engine_open_record_buffer(headers, &header), 0);
        ASSERT_EQ(engine_open_table((dir.path() + "/" + table_name(SLOT_BILL_LINE)).c_str(), &lines, 0, 1), 0);
        ASSERT_EQ(engine_open_record_buffer(lines, &line), 0);
        ASSERT_EQ(engine_begin_batch(), 0);
        for (int bill = 1; bill <= BILLS; ++bill) {
            char key[16];
            std::snprintf(key, sizeof key, "%5d", bill);
            engine_empty_record(header);
            engine_put_alpha(header, 1, key);
            engine_put_short(header, 11, 0);
            ASSERT_EQ(engine_insert_record(headers, header), 0);
            for (int seq = 0; seq < LINES; ++seq) {
                std::snprintf(key, sizeof key, "%05d%02d", bill, seq);
                engine_empty_record(line);
                engine_put_alpha(line, 1, key);
                ASSERT_EQ(engine_insert_record(lines, line), 0);
            }
        }
        ASSERT_EQ(engine_end_batch(true), 0);
        ASSERT_EQ(engine_exit(), 0);
        fs::copy(dir.path(), copy.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        before = books_dump(database());
        ASSERT_FALSE(before.empty());
    }

    std::string database() const { return engine_database_path(dir.path()); }

    // The books made again from the copy, whatever a killed run left.
    void restore() {
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        for (const auto& entry : fs::directory_iterator(copy.path()))
            fs::copy(entry.path(), fs::path(dir.path()) / entry.path().filename());
    }

    // Starts the run and kills it once it has acknowledged that many writes, while it
    // waits to go on, or once it has committed when writes is -1; the marks it gave.
    std::string kill_run(BulkRun run, int writes) {
        int marks_pipe[2], go_pipe[2];
        if (pipe(marks_pipe) != 0) return "";
        if (pipe(go_pipe) != 0) {
            close(marks_pipe[0]);
            close(marks_pipe[1]);
            return "";
        }
        pid_t child = fork();
        if (child == 0) {
            close(marks_pipe[0]);
            close(go_pipe[1]);
            run_in_child(dir.path(), run, marks_pipe[1], go_pipe[0]);
        }
        close(marks_pipe[1]);
        close(go_pipe[0]);
        std::string marks;
        char mark;
        while ((writes < 0 || int(marks.size()) < writes) && read(marks_pipe[0], &mark, 1) == 1) {
            marks += mark;
            if (mark == 'C') break;
            if ((writes < 0 || int(marks.size()) < writes) && write(go_pipe[1], "+", 1) != 1) break;
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(marks_pipe[0]);
        close(go_pipe[1]);
        EXPECT_TRUE(WIFSIGNALED(status));
        return marks;
    }

    TempDirectory dir, copy;
    std::string before;
};

TEST_F(BulkRunKilled, TheBooksAreAsBeforeTheRunOrAsAfterIt) {
    for (BulkRun run : {BulkRun::mark_every_bill, BulkRun::delete_every_line}) {
        const bool marking = run == BulkRun::mark_every_bill;
        const int writes = marking ? BILLS : BILLS * LINES;
        SCOPED_TRACE(marking ? "marking every bill" : "deleting every line");

        restore();
        ASSERT_EQ(kill_run(run, -1), std::string(size_t(writes), '+') + "C");
        ASSERT_EQ(integrity_check(database()), "ok");
        const std::string after = books_dump(database());
        {
            OtherConnection books(dir.path());
            if (marking) {
                EXPECT_EQ(books.text("SELECT count(*) FROM TK_SCBHD WHERE printed = 1"), std::to_string(BILLS));
            } else {
                EXPECT_EQ(books.text("SELECT count(*) FROM TK_SCBLN"), "0");
                EXPECT_EQ(books.text("SELECT count(*) FROM TK_SCBHD"), std::to_string(BILLS));
            }
        }
        // Killed with every write or some of them done, before the commit began.
        for (int killed_after : {1, writes / 3, writes / 2, writes - 1, writes}) {
            SCOPED_TRACE("killed after " + std::to_string(killed_after) + " writes");
            restore();
            EXPECT_EQ(kill_run(run, killed_after), std::string(size_t(killed_after), '+'));
            EXPECT_EQ(integrity_check(database()), "ok");
            EXPECT_TRUE(books_dump(database()) == before);
        }
        restore();
        EXPECT_EQ(kill_run(run, -1), std::string(size_t(writes), '+') + "C");
        EXPECT_EQ(books_dump(database()), after);
    }
}

}  // namespace
