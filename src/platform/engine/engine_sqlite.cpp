#include "platform/engine/engine_sqlite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/engine.h"

Connection::~Connection() { sqlite3_close_v2(db_); }

namespace {

int busy_wait_ms = DEFAULT_BUSY_WAIT_MS;

// An empty file is an empty database; made here first, it is the owner's alone whatever
// the umask, and SQLite gives its -wal and -shm files the same mode.
void make_private_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    fchmod(fd, 0600);
    close(fd);
}

}  // namespace

int busy_wait() { return busy_wait_ms; }

void set_busy_wait(int milliseconds) { busy_wait_ms = milliseconds; }

int Connection::open(const std::string& path, bool create) {
    if (create) make_private_file(path);
    // The engine is single-threaded: no mutex around every SQLite call.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int result = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (result != SQLITE_OK) return result;
    sqlite3_extended_result_codes(db_, 1);
    return sqlite3_busy_timeout(db_, busy_wait_ms);
}

int Connection::open_read_only(const std::string& path) {
    int result = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) return result;
    sqlite3_extended_result_codes(db_, 1);
    return sqlite3_busy_timeout(db_, 2000);
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    std::swap(statement_, other.statement_);
    return *this;
}

int Statement::prepare(sqlite3* db, const std::string& sql) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    return sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                              &statement_, nullptr);
}

StatementRun::~StatementRun() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::string quote_identifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

int execute(sqlite3* db, const std::string& sql) {
    Statement statement;
    int result = statement.prepare(db, sql);
    if (result != SQLITE_OK) return result;
    StatementRun run(statement);
    while ((result = run.step()) == SQLITE_ROW) {
    }
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

int16_t status_from_sqlite(int result) {
    switch (result) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return ENGINE_OK;
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        return ENGINE_DUPLICATE_KEY;
    case SQLITE_CONSTRAINT_NOTNULL:
        return ENGINE_BAD_FIELD;
    }
    switch (result & 0xff) {
    case SQLITE_CANTOPEN:
        return ENGINE_NO_SUCH_TABLE;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ENGINE_BUSY;
    }
    return ENGINE_IO_ERROR;
}
