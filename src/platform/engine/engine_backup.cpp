// Backups of the books and restoring them, through SQLite's online backup, or for books on
// a server through a copy of their records, and the checks of SQLite's database files.
#include <unistd.h>

#include "platform/engine.h"
#include "platform/engine/engine_backend.h"
#include "platform/engine/engine_sqlite.h"
#include "platform/files.h"

namespace {

constexpr int BUSY_TRIES = 5;
constexpr int BUSY_PAUSE_MS = 200;

std::string sqlite_problem(sqlite3* db, const std::string& file) {
    // sqlite3_errmsg tells of the latest call on the connection, so this must run before anything
    // else uses it. There is no connection to ask when SQLite could not make one.
    return file + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
}

// Every page in one step, so that the copy is one snapshot of the source. A source busy
// with a checkpoint or a recovery is tried again a few times.
bool copy_database(sqlite3* source, sqlite3* target, const std::string& target_name, std::string* problem) {
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    // SQLite leaves the error of a backup that could not start on the target connection, whichever
    // side caused it.
    if (!backup) {
        *problem = sqlite_problem(target, target_name);
        return false;
    }
    int result;
    for (int tries = 0; (result = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || result == SQLITE_LOCKED;) {
        // The fifth busy try leaves the loop without a pause, so there are at most four pauses,
        // 800 ms in all, and result still holds the busy code for the message below.
        if (++tries == BUSY_TRIES) break;
        sqlite3_sleep(BUSY_PAUSE_MS);
    }
    // Needed after a failed copy as well: it frees the backup and rolls back what was written to
    // the target. The outcome is judged by the last step's result, kept from before.
    sqlite3_backup_finish(backup);
    if (result == SQLITE_DONE) return true;
    *problem = target_name + ": " + sqlite3_errstr(result);
    return false;
}

// The first lines of PRAGMA integrity_check; empty when it says "ok".
std::vector<std::string> integrity_problems(sqlite3* db, const std::string& file) {
    Statement check;
    // At most ten problems are asked for, which bounds the time and the messages for a badly
    // damaged file.
    int result = check.prepare(db, "PRAGMA integrity_check(10)");
    if (result != SQLITE_OK) return {sqlite_problem(db, file)};
    std::vector<std::string> problems;
    StatementRun run(check);
    while ((result = run.step()) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
        std::string lines = text ? text : "";
        if (lines == "ok") continue;
        // A row may hold several lines, the first naming the database ("*** in database main ***").
        for (size_t start = 0; start < lines.size();) {
            size_t end = lines.find('\n', start);
            // The last line has no newline after it; taking the end of the text as its end puts
            // start past the size, which ends the loop.
            if (end == std::string::npos) end = lines.size();
            std::string line = lines.substr(start, end - start);
            // Of "*** in database main ***" followed by "Page 3 is never used" only the second is
            // kept, with the file's name before it.
            if (!line.empty() && line.rfind("***", 0) != 0) problems.push_back(file + ": " + line);
            start = end + 1;
        }
    }
    // A check that broke off is a problem in itself, so an empty list means that the check ran to
    // its end.
    if (result != SQLITE_DONE) problems.push_back(sqlite_problem(db, file));
    return problems;
}

int64_t page_size(sqlite3* db) {
    Statement size;
    if (size.prepare(db, "PRAGMA page_size") != SQLITE_OK) return 0;
    StatementRun run(size);
    // 0 stands for a size that could not be read.
    return run.step() == SQLITE_ROW ? sqlite3_column_int64(run.get(), 0) : 0;
}

// The copy of a database in write-ahead-log mode says so in its header; a backup is one
// file that any tool opens as it is.
bool write_backup(const std::string& database, const std::string& file, std::string* problem) {
    Connection source, target;
    if (source.open(database, false) != SQLITE_OK) {
        *problem = sqlite_problem(source.get(), database);
        return false;
    }
    // The file was already made by the caller, so it is opened without creating it. FULL has
    // SQLite sync its writes to the disk at the critical moments.
    if (target.open(file, false) != SQLITE_OK || execute(target.get(), "PRAGMA synchronous=FULL") != SQLITE_OK) {
        *problem = sqlite_problem(target.get(), file);
        return false;
    }
    if (!copy_database(source.get(), target.get(), file, problem)) return false;
    // Done after the copy, not before: the copied pages bring the source's header with them, which
    // would put the log mode back.
    if (execute(target.get(), "PRAGMA journal_mode=DELETE") != SQLITE_OK) {
        *problem = sqlite_problem(target.get(), file);
        return false;
    }
    return true;
}

void remove_backup(const std::string& file) {
    // A file that is not there only makes its unlink fail, which is ignored.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) unlink((file + suffix).c_str());
}

// Only for a directory found without a database file: it clears side files left behind before a
// restore, and what a failed restore made after it.
void remove_database(const std::string& database) {
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((database + suffix).c_str());
}

// A copy made through the SQLite backend is in write-ahead-log mode; a backup is one file.
bool make_single_file(const std::string& file, std::string* problem) {
    Connection copy;
    if (copy.open(file, false) == SQLITE_OK && execute(copy.get(), "PRAGMA journal_mode=DELETE") == SQLITE_OK)
        return true;
    *problem = sqlite_problem(copy.get(), file);
    return false;
}

bool back_up_server_books(const BooksPlace& place, const std::string& model, const std::string& file,
                          const std::vector<TableLayout>& tables, std::string* problem) {
    int16_t status = ENGINE_OK;
    std::string why;
    // The server is reached before the file is made, so a connection that fails leaves no empty
    // backup.
    std::unique_ptr<Backend> source = open_server_books(place.connection, false, &status, &why);
    if (!source) {
        *problem = "the books on the server " + place.shown + " cannot be read: " + why;
        return false;
    }
    int fd = create_file_like(file, model, problem);
    if (fd < 0) return false;
    // Only the file itself is wanted from this call; SQLite opens it again by name, without
    // creating it.
    close(fd);
    std::unique_ptr<Backend> target = open_sqlite_books(file, false, &status, &why);
    long records = 0;
    // The file is new and empty, so the tables are made in it and not emptied first. copy_books
    // compares the records as well, and a copy that differs counts as not written.
    bool written = target && copy_books(*source, *target, tables, false, &records, problem) == CopyOutcome::copied;
    if (!target) *problem = why;
    // The backend's connection must be closed first, as SQLite leaves the write-ahead log only
    // when no other connection has the database open.
    target.reset();
    return written && make_single_file(file, problem);
}

bool restore_server_books(const BooksPlace& place, const std::string& file, const std::vector<TableLayout>& tables,
                          std::string* problem) {
    int16_t status = ENGINE_OK;
    std::string why;
    // The backup is opened before the server is touched, so an unreadable one changes nothing
    // there.
    std::unique_ptr<Backend> source = read_sqlite_file(file, &status, &why);
    if (!source) {
        *problem = why;
        return false;
    }
    // A database without books gets new ones, as a directory without books does.
    std::unique_ptr<Backend> target = open_server_books(place.connection, false, &status, &why);
    // Only the answer that there are no books leads to making them; any other failure, such as a
    // server out of reach, is reported and not tried again.
    const bool fresh = !target && status == ENGINE_NO_SUCH_TABLE;
    if (fresh) target = open_server_books(place.connection, true, &status, &why);
    if (!target) {
        *problem = "the books on the server " + place.shown + " cannot be reached: " + why;
        return false;
    }
    int programs = programs_on_server(place.connection, problem);
    // Only 0 goes on, since the records are about to be replaced. For -1 the reason is already in
    // problem; for 1 or more it is written here.
    if (programs != 0) {
        if (programs > 0)
            *problem = "a TALLYON program is connected to the books on the server " + place.shown +
                       "; nothing was changed";
        return false;
    }
    // This connection is not in the engine's list of databases, which is all that
    // engine_set_busy_wait goes through, so it is given the wait here.
    target->set_busy_wait(busy_wait());
    long records = 0;
    // Books already there have their tables emptied and filled again; new books have them made.
    CopyOutcome outcome = copy_books(*source, *target, tables, !fresh, &records, problem);
    // Only a failed copy was undone. One that differs was already committed, so the same words
    // would be untrue of it.
    if (outcome == CopyOutcome::failed) *problem += "; the books are as they were";
    return outcome == CopyOutcome::copied;
}

bool restore_into(const std::string& database, bool fresh, const std::string& file, std::string* problem) {
    Connection source, target;
    // Read only, so that restoring does not alter the backup.
    if (source.open_read_only(file) != SQLITE_OK) {
        *problem = sqlite_problem(source.get(), file);
        return false;
    }
    if (target.open(database, fresh) != SQLITE_OK) {
        *problem = sqlite_problem(target.get(), database);
        return false;
    }
    // SQLite copies into a database in write-ahead-log mode only page for page.
    int64_t from = page_size(source.get()), to = page_size(target.get());
    // New books have no pages yet and take the size of the backup's. Existing ones keep theirs, so
    // a backup with pages of 1024 bytes is refused for books with pages of 4096.
    if (!fresh && from != to) {
        *problem = file + ": its pages are of " + std::to_string(from) + " bytes, those of the books of " +
                   std::to_string(to) + "; it cannot be copied into them";
        return false;
    }
    if (!copy_database(source.get(), target.get(), database, problem)) return false;
    // The copy is in the log; folded into the database file now, the log is left empty.
    // New books take the log as every program's opening would.
    execute(target.get(), fresh ? "PRAGMA journal_mode=WAL" : "PRAGMA wal_checkpoint(TRUNCATE)");
    // The books themselves are checked, not the backup, so damage that came in with the copied
    // pages is found here.
    std::vector<std::string> problems = integrity_problems(target.get(), database);
    if (!problems.empty()) {
        *problem = problems.front();
        return false;
    }
    return true;
}

}  // namespace

bool engine_backup_books(const std::string& directory, const std::string& file, const std::vector<TableLayout>& tables,
                         std::string* problem) {
    const BooksPlace place = engine_books_place(directory);
    if (!place.problem.empty()) {
        *problem = place.problem;
        return false;
    }
    // In the local case this is both what is copied and the model for the new file; books on a
    // server take their model from engine_books_model.
    const std::string database = engine_database_path(directory);
    bool written = false;
    if (place.on_server) {
        written = back_up_server_books(place, engine_books_model(directory), file, tables, problem);
    } else {
        if (!engine_database_exists(directory)) {
            *problem = database + ": there are no books";
            return false;
        }
        int fd = create_file_like(file, database, problem);
        if (fd < 0) return false;
        close(fd);
        written = write_backup(database, file, problem);
    }
    // The finished file is opened again and checked as a restore would find it, whichever way it
    // was made. A backup that fails the check is reported as not written.
    if (written) {
        Connection copy;
        std::vector<std::string> problems;
        if (copy.open_read_only(file) != SQLITE_OK)
            problems.push_back(sqlite_problem(copy.get(), file));
        else
            problems = integrity_problems(copy.get(), file);
        if (!problems.empty()) {
            *problem = problems.front();
            written = false;
        }
    }
    if (!written) remove_backup(file);
    return written;
}

bool engine_check_database_file(const std::string& file, const std::vector<TableLayout>& tables,
                                std::vector<std::string>* problems) {
    problems->clear();
    Connection connection;
    if (connection.open_read_only(file) != SQLITE_OK) {
        problems->push_back(sqlite_problem(connection.get(), file));
        return false;
    }
    *problems = integrity_problems(connection.get(), file);
    // The tables are looked at only in a sound file, since their descriptions are read from the
    // same pages.
    if (!problems->empty()) return false;
    for (const TableLayout& table : tables) {
        TableShape shape;
        int16_t status = describe_sqlite_table(connection.get(), table.name, &shape);
        // The shape is filled only when the table could be described, so it is not judged after an
        // error.
        std::string problem = status ? "" : table_shape_problem(shape, sqlite_dialect(), table.fields);
        // An optional table may be missing, but one that is there must have the right shape like
        // any other. The loop goes on after a problem, so the caller gets one line for each table
        // at fault.
        if (status == ENGINE_NO_SUCH_TABLE && table.optional) continue;
        if (status == ENGINE_NO_SUCH_TABLE)
            problems->push_back(file + ": the table " + table.name + " is missing");
        else if (status != ENGINE_OK)
            problems->push_back(sqlite_problem(connection.get(), file));
        else if (!problem.empty())
            problems->push_back(file + ": " + problem);
    }
    return problems->empty();
}

bool engine_restore_books(const std::string& directory, const std::string& file, const std::vector<TableLayout>& tables,
                          std::string* problem) {
    const BooksPlace place = engine_books_place(directory);
    if (!place.problem.empty()) {
        *problem = place.problem;
        return false;
    }
    if (place.on_server) return restore_server_books(place, file, tables, problem);
    const std::string database = engine_database_path(directory);
    // Decided once, before anything is opened: opening creates the database file, and a later look
    // would take new books for old ones.
    const bool fresh = !engine_database_exists(directory);
    // Left beside books that are gone, a log would be replayed onto the new ones.
    if (fresh) remove_database(database);
    bool restored = restore_into(database, fresh, file, problem);
    // Only books made by this call are removed; a database that was there before is left in place
    // whatever the outcome.
    if (!restored && fresh) remove_database(database);
    return restored;
}

bool engine_check_integrity(const std::string& directory) {
    Connection connection;
    if (connection.open(engine_database_path(directory), false) != SQLITE_OK) return false;
    Statement check;
    if (check.prepare(connection.get(), "PRAGMA integrity_check") != SQLITE_OK) return false;
    StatementRun run(check);
    if (run.step() != SQLITE_ROW) return false;
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
    // True only for a single row saying "ok". The verdict is compared before the next step,
    // because SQLite's text pointer is valid only until then, and that step must find no further
    // row.
    return verdict && std::string(verdict) == "ok" && run.step() == SQLITE_DONE;
}
