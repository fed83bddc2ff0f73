/*
 * Wraps SQLite handles so that their destructors close, finalize and reset them, and moves rows
 * between SQLite statements and the engine's Row values. A statement is prepared once, then bound
 * and stepped through a StatementRun, whose end makes it ready for the next run. Result codes pass
 * through status_from_sqlite, which relies on the extended codes that both open functions switch
 * on. The last part reads a table's real name, columns and key collation from the schema, each
 * query using the name found by the first.
 */
#include "platform/engine/engine_sqlite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/engine.h"
#include "platform/engine/engine_backend.h"

// The v2 close accepts a null handle, and with statements still unfinalized it puts off the real
// close until the last of them is gone, so a Statement may outlive its Connection.
Connection::~Connection() { sqlite3_close_v2(db_); }

namespace {

// An empty file is an empty database; made here first, it is the owner's alone whatever
// the umask, and SQLite gives its -wal and -shm files the same mode.
void make_private_file(const std::string& path) {
    // O_EXCL makes this fail on a file that already exists, which keeps its contents and mode.
    // Other failures are passed over too, since opening the database next reports them.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // The umask can only take bits away from the mode given to open: with umask 0200 the file
    // would be 0400, and the owner could not write it.
    fchmod(fd, 0600);
    close(fd);
}

}  // namespace

int Connection::open(const std::string& path, bool create) {
    if (create) make_private_file(path);
    // The engine is single-threaded: no mutex around every SQLite call.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int result = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails; it stays in db_ for the
    // destructor to close.
    if (result != SQLITE_OK) return result;
    // Without extended codes every constraint failure would arrive as plain SQLITE_CONSTRAINT, and
    // status_from_sqlite could not tell a duplicate key from a missing value.
    sqlite3_extended_result_codes(db_, 1);
    return sqlite3_busy_timeout(db_, busy_wait());
}

int Connection::open_read_only(const std::string& path) {
    int result = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) return result;
    sqlite3_extended_result_codes(db_, 1);
    // A locked database is retried for up to 2000 milliseconds before SQLITE_BUSY comes back.
    return sqlite3_busy_timeout(db_, 2000);
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement::Statement(Statement&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    // The statement held before passes to the other object, whose destructor finalizes it.
    std::swap(statement_, other.statement_);
    return *this;
}

int Statement::prepare(sqlite3* db, const std::string& sql) {
    // Finalizing null does nothing, so this serves a first prepare as well as a reuse.
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    return sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
}

StatementRun::~StatementRun() {
    // Resetting ends the run and lets go of its locks but keeps the bindings. Those made by
    // bind_text point into the caller's strings, so clearing them leaves no pointer to a string
    // that may soon be gone.
    sqlite3_reset(statement_);
    if (clear_bindings_) sqlite3_clear_bindings(statement_);
}

int execute(sqlite3* db, const std::string& sql) {
    Statement statement;
    int result = statement.prepare(db, sql);
    if (result != SQLITE_OK) return result;
    // Declared after the statement, so destroyed before it: the reset must come before the
    // finalize.
    StatementRun run(statement);
    while ((result = run.step()) == SQLITE_ROW) {
    }
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

int16_t status_from_sqlite(int result) {
    switch (result) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return ENGINE_OK;
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE: return ENGINE_DUPLICATE_KEY;
    case SQLITE_CONSTRAINT_NOTNULL: return ENGINE_BAD_FIELD;
    }
    // The low byte is the primary code. SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5,
    // SQLITE_BUSY, so it becomes ENGINE_BUSY; the constraint codes had to be matched whole, above.
    switch (result & 0xff) {
    case SQLITE_CANTOPEN: return ENGINE_NO_SUCH_TABLE;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ENGINE_BUSY;
    }
    return ENGINE_IO_ERROR;
}

const Dialect& sqlite_dialect() {
    static const Dialect dialect{"TEXT", "INTEGER", "REAL", "BINARY", nullptr};
    return dialect;
}

namespace {

// A REAL column holds neither a negative zero (it reads back as 0.0) nor a NaN (it
// becomes NULL). A negative zero is stored as 0.0; a NaN goes in as its eight bytes,
// least significant first.
void bind_number(sqlite3_stmt* statement, int index, double number) {
    if (!std::isnan(number)) {
        sqlite3_bind_double(statement, index, stored_number(number));
        return;
    }
    uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    unsigned char bytes[8];
    // Shifting gives the same order on any machine: the NaN 0x7FF8000000000000 is stored as six
    // zero bytes, then F8, 7F.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    // The bytes are a local array, so SQLite must take its own copy.
    sqlite3_bind_blob(statement, index, bytes, sizeof bytes, SQLITE_TRANSIENT);
}

// Books written before negative zeros were stored as 0.0 hold them as eight bytes too;
// they read back as 0.0 like every zero.
double read_number(sqlite3_stmt* statement, int column) {
    // The type is tested first because asking for the byte count of a number would convert it to
    // text.
    if (sqlite3_column_type(statement, column) != SQLITE_BLOB || sqlite3_column_bytes(statement, column) != 8)
        return sqlite3_column_double(statement, column);
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(bytes[i]) << (8 * i);
    double number;
    std::memcpy(&number, &bits, sizeof number);
    return stored_number(number);
}

void read_value(sqlite3_stmt* statement, int column, ColumnKind kind, Value* value) {
    // Tested before the kind, since SQLite's column functions would turn a NULL into 0 or an empty
    // text.
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
        *value = std::monostate{};
        return;
    }
    switch (kind) {
    case ColumnKind::text: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        // Asked for after the text, so that it counts the bytes of the converted text; zero bytes
        // inside it are kept.
        size_t size = size_t(sqlite3_column_bytes(statement, column));
        if (!text) text = "";
        // A value that already holds a string keeps its buffer, which saves allocations when one
        // Row is read into again and again.
        if (auto* held = std::get_if<std::string>(value))
            held->assign(text, size);
        else
            *value = std::string(text, size);
        break;
    }
    case ColumnKind::integer: *value = int64_t(sqlite3_column_int64(statement, column)); break;
    case ColumnKind::real: *value = read_number(statement, column); break;
    }
}

}  // namespace

void bind_text(sqlite3_stmt* statement, int index, const std::string& text) {
    // SQLite keeps the pointer without copying, so the text must stay alive and unchanged until
    // the run is over or the parameter is bound anew.
    sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_STATIC);
}

void bind_row(sqlite3_stmt* statement, int first, const Row& row) {
    for (size_t i = 0; i < row.size(); ++i) {
        // Parameters count from 1: with first = 2, a row of three values fills ?2, ?3 and ?4.
        int index = first + int(i);
        if (const auto* text = std::get_if<std::string>(&row[i]))
            bind_text(statement, index, *text);
        else if (const auto* integer = std::get_if<int64_t>(&row[i]))
            sqlite3_bind_int64(statement, index, *integer);
        else if (const auto* number = std::get_if<double>(&row[i]))
            bind_number(statement, index, *number);
        else
            sqlite3_bind_null(statement, index);
    }
}

void read_row(sqlite3_stmt* statement, const std::vector<Column>& columns, Row* row) {
    read_row_from(statement, 0, columns, row);
}

void read_row_from(sqlite3_stmt* statement, int first, const std::vector<Column>& columns, Row* row) {
    row->resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) read_value(statement, first + int(i), columns[i].kind, &(*row)[i]);
}

void read_selected_from(sqlite3_stmt* statement, int first, const std::vector<Column>& columns,
                        const std::vector<bool>& read, Row* row) {
    row->resize(columns.size());
    int column = first;
    for (size_t i = 0; i < columns.size(); ++i) {
        // The statement returns just the selected columns, so its column number advances only for
        // those. With read = {true, false, true} and first = 0, the row's values 0 and 2 come from
        // columns 0 and 1, and value 1 is left empty.
        if (read[i])
            read_value(statement, column++, columns[i].kind, &(*row)[i]);
        else
            (*row)[i] = std::monostate{};
    }
}

namespace {

int16_t schema_name(sqlite3* db, const std::string& name, std::string* found) {
    Statement lookup;
    // The name is matched without regard to ASCII case and returned as the schema spells it. An
    // underscore is a wildcard in LIKE; unescaped, the pattern would also hide a table called
    // sqlitebooks.
    int result = lookup.prepare(db, "SELECT name FROM sqlite_schema WHERE type = 'table'"
                                    " AND name = ?1 COLLATE NOCASE"
                                    " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (result != SQLITE_OK) return status_from_sqlite(result);
    StatementRun run(lookup);
    bind_text(run.get(), 1, name);
    result = run.step();
    if (result == SQLITE_DONE) return ENGINE_NO_SUCH_TABLE;
    if (result != SQLITE_ROW) return status_from_sqlite(result);
    *found = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
    return ENGINE_OK;
}

int16_t read_declared(sqlite3* db, const std::string& name, std::vector<DeclaredColumn>* columns) {
    Statement info;
    int result = info.prepare(db, "SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid");
    if (result != SQLITE_OK) return status_from_sqlite(result);
    StatementRun run(info);
    bind_text(run.get(), 1, name);
    while ((result = run.step()) == SQLITE_ROW) {
        DeclaredColumn column;
        column.name = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 1));
        column.type = type ? type : "";
        // pk is the column's position in the primary key counted from 1, and 0 outside the key.
        column.in_key = sqlite3_column_int(run.get(), 2) != 0;
        columns->push_back(std::move(column));
    }
    return result == SQLITE_DONE ? int16_t(ENGINE_OK) : status_from_sqlite(result);
}

// The collation of the primary key's first column, empty when the table has no key index.
int16_t key_collation(sqlite3* db, const std::string& name, std::string* collation) {
    Statement lookup;
    // cid 0 is the table's first column, and key = 1 leaves out columns the index merely carries
    // along. An INTEGER PRIMARY KEY has no index of its own, so no row comes and the collation
    // stays as the caller passed it.
    int result = lookup.prepare(db, "SELECT x.coll FROM pragma_index_list(?1) AS l"
                                    " JOIN pragma_index_xinfo(l.name) AS x"
                                    " WHERE l.origin = 'pk' AND x.cid = 0 AND x.key = 1");
    if (result != SQLITE_OK) return status_from_sqlite(result);
    StatementRun run(lookup);
    bind_text(run.get(), 1, name);
    result = run.step();
    if (result == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
        *collation = text ? text : "";
    } else if (result != SQLITE_DONE) {
        return status_from_sqlite(result);
    }
    return ENGINE_OK;
}

}  // namespace

int16_t describe_sqlite_table(sqlite3* db, const std::string& name, TableShape* shape) {
    if (int16_t status = schema_name(db, name, &shape->name)) return status;
    // Columns are appended, so the shape must come in with none; after a failure it may be partly
    // filled.
    if (int16_t status = read_declared(db, shape->name, &shape->columns)) return status;
    return key_collation(db, shape->name, &shape->key_collation);
}
