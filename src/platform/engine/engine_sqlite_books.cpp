// The books in SQLite's database file in the data directory.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/engine/engine_backend.h"
#include "platform/engine/engine_sqlite.h"

namespace {

// A step that must yield one row, for pragmas and lookups with a single answer.
int single_row(const Statement& statement, int64_t* value) {
    StatementRun run(statement);
    int result = run.step();
    // Done without a row means there was no answer, which counts as an error here; value is then
    // left as the caller set it.
    if (result != SQLITE_ROW) return result == SQLITE_DONE ? SQLITE_ERROR : result;
    *value = sqlite3_column_int64(run.get(), 0);
    return SQLITE_OK;
}

// For statements that give no rows, such as BEGIN and COMMIT. Done becomes SQLITE_OK, which is
// zero, so callers can test the result as a truth value; a row would count as a failure.
int run_once(const Statement& statement) {
    StatementRun run(statement);
    int result = run.step();
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

// Each call borrows one of the prepared statements through a StatementRun, so none is left
// mid-step between calls. Column 0 is the key in all of them.
class SqliteTable : public BackendTable {
public:
    SqliteTable(sqlite3* db, std::vector<Column> columns) : db_(db), columns_(std::move(columns)) {}

    // Must succeed before any other method is called. It stops at the first statement that fails
    // and returns SQLite's own result code.
    int prepare(const std::string& table_name) {
        const std::string name = quote_identifier(table_name);
        const std::string key = quote_identifier(columns_[0].name);
        const std::string columns = column_list(columns_);
        const std::string select = "SELECT " + columns + " FROM " + name;
        // With three columns the new row fills ?1 to ?3, so the key to look for is ?4.
        const std::string old_key = std::string(1, '?').append(std::to_string(columns_.size() + 1));
        // A key that is not a text (a BLOB another tool wrote) sorts after every text, so a
        // scan from a text key would meet it again and again: such records are passed over.
        // The column's affinity makes every other key a text, and every text sorts below the
        // empty BLOB, so the condition is a range of the key's index.
        const std::string text_key = key + " < x''";
        // The limit is ?1 in first_ but ?2 in after_, where ?1 is the key; rows() numbers its
        // parameters to match. Descending order with a limit of one makes before_ give the nearest
        // lower key.
        const std::pair<Statement*, std::string> statements[] = {
            {&row_, select + " WHERE " + key + " = ?1"},
            {&first_, select + " WHERE " + text_key + " ORDER BY " + key + " LIMIT ?1"},
            {&after_, select + " WHERE " + key + " > ?1 AND " + text_key + " ORDER BY " + key + " LIMIT ?2"},
            {&before_, select + " WHERE " + key + " < ?1 AND " + text_key + " ORDER BY " + key + " DESC LIMIT 1"},
            {&keys_, "SELECT " + key + " FROM " + name + " WHERE " + text_key + " ORDER BY " + key},
            // Every record less those of keys that are not text, which sort after the texts:
            // SQLite counts a whole table without reading its records.
            {&count_, "SELECT (SELECT count(*) FROM " + name + ") - (SELECT count(*) FROM " + name + " WHERE " + key +
                          " >= x'')"},
            {&insert_,
             "INSERT INTO " + name + " (" + columns + ") VALUES (" + parameter_list(columns_.size(), '?') + ")"},
            {&update_, "UPDATE " + name + " SET " + assignment_list(columns_, '?') + " WHERE " + key + " = " + old_key},
            // Leaving the key out lets SQLite change the record in place.
            {&update_fields_,
             "UPDATE " + name + " SET " + assignment_list(columns_, '?', 1) + " WHERE " + key + " = ?1"},
            {&erase_, "DELETE FROM " + name + " WHERE " + key + " = ?1"},
        };
        for (const auto& [statement, text] : statements)
            if (int result = statement->prepare(db_, text)) return result;
        return SQLITE_OK;
    }

    // The exact record and the nearest one before a key differ only in their SQL: both take the
    // key as ?1 and give at most one row.
    int16_t row(const std::string& key, Row* row) override { return fetch_near(row_, key, row); }
    int16_t before(const std::string& key, Row* row) override { return fetch_near(before_, key, row); }

    // A null after reads from the first record; otherwise reading goes on just past that key,
    // which need not exist any more.
    int16_t rows(const std::string* after, size_t limit, std::deque<Row>* rows) override {
        StatementRun run(after ? after_ : first_);
        int parameter = 1;
        if (after) bind_text(run.get(), parameter++, *after);
        // This is parameter 1 when reading from the start and 2 when a key was bound before it.
        sqlite3_bind_int64(run.get(), parameter, int64_t(limit));
        size_t count = 0;
        int result;
        while ((result = run.step()) == SQLITE_ROW) {
            // Rows left from an earlier block are overwritten in place: with three in the deque
            // and five records read, only two are added.
            if (count == rows->size()) rows->emplace_back();
            read_row(run.get(), columns_, &(*rows)[count++]);
        }
        // Cuts off what an earlier, longer block left behind: 100 old rows and 40 records read
        // leave 40. A failure midway empties the deque, so that part of a block is never taken for
        // a whole one.
        rows->resize(result == SQLITE_DONE ? count : 0);
        return status_from_sqlite(result);
    }

    int16_t keys(const std::function<void(std::string_view)>& each) override {
        StatementRun run(keys_);
        int result;
        while ((result = run.step()) == SQLITE_ROW) {
            // The text is asked for before its length, so that the length is that of the converted
            // text. The view points into SQLite's memory and ends with the next step: the callback
            // must copy what it keeps.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
            each(std::string_view(text ? text : "", size_t(sqlite3_column_bytes(run.get(), 0))));
        }
        return status_from_sqlite(result);
    }

    // Both counts stand in one statement and so see the same state of the table: 100 records, two
    // of them with BLOB keys, give 98.
    int16_t count(int64_t* count) override { return status_from_sqlite(single_row(count_, count)); }

    int16_t insert(const Row& row) override {
        // The row binds each parameter, so nothing of the last insert can remain. A key that
        // exists already breaks the primary key, and the step's failure is returned.
        StatementRun run(insert_, true);
        bind_row(run.get(), 1, row);
        return status_from_sqlite(run.step());
    }

    int16_t update(const Row& row, const std::string& old_key) override {
        // An unchanged key takes the statement that does not assign the key column; ?1, already
        // bound as the row's first value, then serves as the condition.
        const bool same_key = row_key(row) == old_key;
        StatementRun run(same_key ? update_fields_ : update_, true);
        bind_row(run.get(), 1, row);
        // The old key follows the row's values, as ?4 after three columns, matching the number
        // written into the SQL by prepare().
        if (!same_key) bind_text(run.get(), int(row.size()) + 1, old_key);
        if (int16_t status = status_from_sqlite(run.step())) return status;
        // An UPDATE that matches no record still succeeds in SQLite, so only the change count
        // tells. It must be read before another write on this connection replaces it.
        return sqlite3_changes(db_) == 0 ? int16_t(ENGINE_NO_RECORD) : int16_t(ENGINE_OK);
    }

    int16_t erase(const std::string& key) override {
        StatementRun run(erase_);
        bind_text(run.get(), 1, key);
        if (int16_t status = status_from_sqlite(run.step())) return status;
        // As with an update, deleting a key that is not there is no error to SQLite and shows only
        // as zero changes.
        return sqlite3_changes(db_) == 0 ? int16_t(ENGINE_NO_RECORD) : int16_t(ENGINE_OK);
    }

private:
    // Runs a select of one record; ENGINE_NOT_FOUND when there is none.
    int16_t fetch_near(const Statement& statement, const std::string& key, Row* row) {
        StatementRun run(statement);
        bind_text(run.get(), 1, key);
        int result = run.step();
        // For a select of one record, done on the first step means no match, not success; the
        // caller's row is left untouched.
        if (result == SQLITE_DONE) return ENGINE_NOT_FOUND;
        if (result != SQLITE_ROW) return status_from_sqlite(result);
        read_row(run.get(), columns_, row);
        return ENGINE_OK;
    }

    // Borrowed from the books' connection, which must stay open for as long as this table's
    // statements exist.
    sqlite3* db_;
    std::vector<Column> columns_;
    Statement row_, first_, after_, before_, keys_, count_, insert_, update_, update_fields_, erase_;
};

// The parts in SQLite: printf's widths and precisions count bytes, and the order is cut
// as a BLOB so that bytes, not characters, are counted; upper() folds a to z alone.
std::string text_part(const std::string& column, int width) {
    // Width 5 gives '%-5.5s': 'ab' is padded to five bytes, 'abcdefg' is cut to 'abcde', and NULL
    // becomes five spaces.
    const std::string w = std::to_string(width);
    return "printf('%-" + w + "." + w + "s', coalesce(" + column + ", ''))";
}

// The cast takes the leading digits of a text, so '12a' counts as 12 and 'abc' or an empty text as
// 0; NULL is 0 for both kinds.
std::string whole_number(const std::string& column, bool is_text) {
    return is_text ? "CAST(coalesce(" + column + ", '') AS INTEGER)" : "coalesce(" + column + ", 0)";
}

// Width 6 turns 42 into '000042' with zeros and into four spaces and '42' without. The width is a
// minimum: 1234567 keeps its seven digits.
std::string number_part(const std::string& whole, int width, bool zero_padded) {
    return "printf('%" + std::string(zero_padded ? "0" : "") + std::to_string(width) + "d', " + whole + ")";
}

// A length of 0 means the order text is not cut.
std::string order_text(const std::string& joined, size_t length) {
    const std::string folded = "CAST(upper(" + joined + ") AS BLOB)";
    return length ? "substr(" + folded + ", 1, " + std::to_string(length) + ")" : folded;
}

const KeyPartSql sqlite_parts{whole_number, text_part, number_part, order_text};

// ?1 and ?2 the order text and key a read goes on after, ?3 and ?4 the ends of the
// children's key range after their prefix.
class SqliteOrderedRead : public BackendOrderedRead {
public:
    // The query is copied, but the OrderedRead it points to is not: start() and next() still look
    // into it, so it must outlive this object.
    SqliteOrderedRead(sqlite3* db, const OrderedQuery& query) : db_(db), query_(query) {}

    // The result columns are the record's chosen fields, then the child's, then the order text.
    // next() finds them by the positions worked out here, so the select list and the counters must
    // change together.
    int16_t prepare() {
        const OrderedRead& read = *query_.read;
        int16_t status = ENGINE_OK;
        const std::string key = "p." + quote_identifier(query_.columns[0].name);
        std::string order;
        if (!read.order.empty()) {
            order = order_text(key_parts_sql(read.order, query_.columns, "p", sqlite_parts, &status), read.length);
            if (status) return status;
        }
        record_read_ = columns_read(query_.columns, read.fields, &status);
        if (status) return status;
        // Three record fields put the order text in result column 3; with two child fields added
        // below, the children begin at 3 and the order text moves to 5.
        order_column_ = selected_count(record_read_);
        std::string select = "SELECT " + selected_columns(query_.columns, record_read_, "p");
        std::string from = " FROM " + quote_identifier(query_.table) + " AS p";
        // The children come in the order of their records alone: ordering them too would
        // make SQLite sort each record's children in a temporary tree of their own.
        std::string ordering = " ORDER BY " + (order.empty() ? "" : order + ", ") + key;
        if (!query_.child_table.empty()) {
            std::string prefix = key_parts_sql(read.child_prefix, query_.columns, "p", sqlite_parts, &status);
            if (status) return status;
            const std::string child_key = "c." + quote_identifier(query_.child_columns[0].name);
            child_read_ = columns_read(query_.child_columns, read.child_fields, &status);
            if (status) return status;
            select += ", " + selected_columns(query_.child_columns, child_read_, "c");
            child_first_ = order_column_;
            order_column_ += selected_count(child_read_);
            // With prefix 'A7' and the ends '000' and '999' the children from 'A7000' to 'A7999'
            // join. The left join keeps a record without children, as one row whose child columns
            // are NULL.
            from += " LEFT JOIN " + quote_identifier(query_.child_table) + " AS c ON " + child_key + " BETWEEN (" +
                    prefix + ") || ?3 AND (" + prefix + ") || ?4";
        }
        // Selected last so that next() can hand the order text out, which start() needs to go on
        // from that record.
        if (!order.empty()) select += ", " + order;
        const std::string filter = filter_sql(read, query_.columns, "p", sqlite_parts, &status);
        if (status) return status;
        const std::string text_key = " WHERE " + key + " < x''" +
                                     (filter.empty() ? "" : " AND " + filter + " BETWEEN ?5 AND ?6");
        // Comparing the pair settles ties by key: after ('B', 'k2') the record ('B', 'k3') still
        // comes. With the order text alone, records that share it with the last one read would be
        // lost.
        const std::string after = order.empty() ? " AND " + key + " > ?2"
                                                : " AND (" + order + ", " + key + ") > (?1, ?2)";
        if (int result = first_.prepare(db_, select + from + text_key + ordering)) return status_from_sqlite(result);
        if (int result = after_.prepare(db_, select + from + text_key + after + ordering))
            return status_from_sqlite(result);
        return ENGINE_OK;
    }

    // Only binds the parameters; the first step is taken by next(). An earlier read still under
    // way is ended first, since it may be using the same statement.
    int16_t start(const std::string* after_order, const std::string* after_key) override {
        stop();
        // No StatementRun guards this statement, because it has to stay mid-step from one next()
        // to the following one.
        running_ = after_key ? after_.get() : first_.get();
        if (after_key) {
            // Bound as a BLOB because the order expression yields one. SQLite sorts every text
            // below every BLOB, so a text bound here would let all records through again.
            if (!query_.read->order.empty())
                sqlite3_bind_blob(running_, 1, after_order->data(), int(after_order->size()), SQLITE_TRANSIENT);
            // SQLite takes its own copy of the bytes, since the caller's strings may change while
            // the read goes on.
            sqlite3_bind_text(running_, 2, after_key->data(), int(after_key->size()), SQLITE_TRANSIENT);
        }
        if (!query_.child_table.empty()) {
            bind_text(running_, 3, query_.read->child_low);
            bind_text(running_, 4, query_.read->child_high);
        }
        if (query_.read->filter_field) {
            sqlite3_bind_int64(running_, 5, query_.read->filter_low);
            sqlite3_bind_int64(running_, 6, query_.read->filter_high);
        }
        return ENGINE_OK;
    }

    // Takes one joined row. A record with three children comes as three rows; when the caller
    // passes its key as same_as, the second and third set same, fill the child alone and leave
    // record and order as they were.
    int16_t next(Row* record, Row* child, std::string* order, const std::string* same_as, bool* same) override {
        *same = false;
        if (!running_) return ENGINE_END_OF_TABLE;
        int result = sqlite3_step(running_);
        // The statement is let go at the end and on a failure alike, so a further call finds
        // nothing running and answers ENGINE_END_OF_TABLE.
        if (result != SQLITE_ROW) {
            stop();
            return result == SQLITE_DONE ? int16_t(ENGINE_END_OF_TABLE) : status_from_sqlite(result);
        }
        if (same_as) {
            // The key is compared in SQLite's memory without building a string. An empty value
            // comes as a null pointer, which is why the length is tested before the bytes.
            const auto* key = static_cast<const char*>(sqlite3_column_blob(running_, 0));
            const size_t length = size_t(sqlite3_column_bytes(running_, 0));
            *same = length == same_as->size() &&
                    (length == 0 || (key && std::memcmp(key, same_as->data(), length) == 0));
        }
        if (!*same) read_selected_from(running_, 0, query_.columns, record_read_, record);
        if (!query_.child_table.empty())
            read_selected_from(running_, child_first_, query_.child_columns, child_read_, child);
        if (*same) return ENGINE_OK;
        if (!query_.read->order.empty()) {
            // An empty order text also comes as a null pointer, and the empty literal stands in
            // for it.
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(running_, order_column_));
            order->assign(bytes ? bytes : "", size_t(sqlite3_column_bytes(running_, order_column_)));
        }
        return ENGINE_OK;
    }

    // May be called when nothing runs. The reset ends the select's hold on its read; clearing the
    // bindings keeps the old ends and position out of the next start.
    void stop() override {
        if (!running_) return;
        sqlite3_reset(running_);
        sqlite3_clear_bindings(running_);
        running_ = nullptr;
    }

private:
    // Lists the chosen columns in table order, the order in which read_selected_from takes them
    // back.
    static std::string selected_columns(const std::vector<Column>& columns, const std::vector<bool>& read,
                                        const std::string& alias) {
        std::string list;
        for (size_t i = 0; i < columns.size(); ++i)
            if (read[i]) list += (list.empty() ? "" : ", ") + alias + "." + quote_identifier(columns[i].name);
        return list;
    }
    static int selected_count(const std::vector<bool>& read) { return int(std::count(read.begin(), read.end(), true)); }

    sqlite3* db_;
    OrderedQuery query_;
    std::vector<bool> record_read_, child_read_;
    int child_first_ = 0, order_column_ = 0;  // result columns of the first child field and of the order
    Statement first_, after_;
    // Points into first_ or after_ while a read is under way and is null otherwise; it owns
    // nothing.
    sqlite3_stmt* running_ = nullptr;
};

// 32 MiB. It is passed negated, as -32768, because SQLite reads a negative cache_size as KiB and a
// positive one as a number of pages.
constexpr int PAGE_CACHE_KIB = 32 * 1024;

int use_write_ahead_log(sqlite3* db) {
    Statement mode;
    int result = mode.prepare(db, "PRAGMA journal_mode=WAL");
    if (result != SQLITE_OK) return result;
    StatementRun run(mode);
    result = run.step();
    if (result != SQLITE_ROW) return result;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
    return text && strcasecmp(text, "wal") == 0 ? SQLITE_OK : SQLITE_BUSY;
}

class SqliteBooks : public Backend {
public:
    // The members are still alive in this body, so the connection is open for a last try at
    // leaving the rollback journal. After a failed open there may be no connection at all.
    ~SqliteBooks() override {
        if (fresh_ && db()) leave_rollback_journal();
    }

    int open(const std::string& path, bool create) {
        // A book made new by a tool that holds it alone is written in SQLite's rollback
        // journal until its first batch is in: pages that were never there need no journal,
        // where the log would write each page twice, into the log and back into the file.
        fresh_ = create && new_books_made_alone() && is_missing_or_empty(path);
        int result = connection_.open(path, create);
        if (result != SQLITE_OK) return result;
        sqlite3* db = connection_.get();
        // WAL with FULL makes every commit durable when it returns, power loss included. The
        // page cache holds a book of some 100,000 bills whole, so that a report reads each
        // page once; SQLite takes the pages only as they are read.
        if ((!fresh_ && (result = use_write_ahead_log(db)) != SQLITE_OK) ||
            (result = execute(db, "PRAGMA synchronous=FULL")) != SQLITE_OK ||
            (result = execute(db, "PRAGMA cache_size=" + std::to_string(-PAGE_CACHE_KIB))) != SQLITE_OK ||
            (result = data_version_.prepare(db, "PRAGMA data_version")) != SQLITE_OK ||
            (result = begin_reads_.prepare(db, "BEGIN")) != SQLITE_OK ||
            (result = end_reads_.prepare(db, "COMMIT")) != SQLITE_OK)
            return result;
        // Sets the version that later reads and batches compare with, so that only commits of
        // others after this point are noticed.
        return single_row(data_version_, &seen_version_);
    }

    // A file to copy from, such as a backup, is left as it is: its journal too.
    int open_read_only(const std::string& path) {
        // fresh_ stays false on this path, so the destructor does not change the file's journal
        // mode either.
        int result = connection_.open_read_only(path);
        sqlite3* db = connection_.get();
        if (result != SQLITE_OK || (result = data_version_.prepare(db, "PRAGMA data_version")) != SQLITE_OK ||
            (result = begin_reads_.prepare(db, "BEGIN")) != SQLITE_OK ||
            (result = end_reads_.prepare(db, "COMMIT")) != SQLITE_OK)
            return result;
        return single_row(data_version_, &seen_version_);
    }

    const Dialect& dialect() const override { return sqlite_dialect(); }

    // Asking data_version is the read that takes the transaction's snapshot.
    int16_t begin_reads(bool* others_wrote) override {
        if (int result = run_once(begin_reads_)) return status_from_sqlite(result);
        // Without the rollback the connection would stay inside the transaction and the next BEGIN
        // would fail.
        if (int16_t status = notice_other_writes(others_wrote)) {
            execute(db(), "ROLLBACK");
            return status;
        }
        return ENGINE_OK;
    }

    void end_reads() override {
        // A failed COMMIT may leave the transaction open, and then it is rolled back. With
        // autocommit on there is none left, and a ROLLBACK would itself be an error.
        if (run_once(end_reads_) != SQLITE_OK && !sqlite3_get_autocommit(db())) execute(db(), "ROLLBACK");
    }

    int16_t begin_batch(bool* others_wrote) override {
        // IMMEDIATE takes the write lock at once, so a busy database shows here and not at a write
        // in mid-batch. The version is then read under that lock: nobody else can commit between
        // the check and the writes.
        if (int result = execute(db(), "BEGIN IMMEDIATE")) return status_from_sqlite(result);
        if (int16_t status = notice_other_writes(others_wrote)) {
            execute(db(), "ROLLBACK");
            return status;
        }
        return ENGINE_OK;
    }

    int16_t end_batch(bool commit) override {
        int result = execute(db(), commit ? "COMMIT" : "ROLLBACK");
        // The batch is over whichever way this goes, while result keeps the first failure for the
        // caller.
        if (result != SQLITE_OK && !sqlite3_get_autocommit(db())) execute(db(), "ROLLBACK");
        // Has to wait for the COMMIT, since SQLite does not change to the log inside a
        // transaction.
        if (result == SQLITE_OK && commit && fresh_) leave_rollback_journal();
        return status_from_sqlite(result);
    }

    // Autocommit is on only when no transaction is open. SQLite may roll one back by itself, on a
    // full disk for instance, so the answer has meaning only while the caller believes a batch is
    // open.
    bool batch_lost() override { return sqlite3_get_autocommit(db()) != 0; }

    void set_busy_wait(int milliseconds) override { sqlite3_busy_timeout(db(), milliseconds); }

    int16_t describe(const std::string& name, TableShape* shape) override {
        return describe_sqlite_table(db(), name, shape);
    }

    int16_t create_table(const std::string& name, const std::vector<FieldDef>& fields) override {
        std::string sql = "CREATE TABLE " + quote_identifier(name) + " (";
        for (size_t i = 0; i < fields.size(); ++i) {
            sql += (i ? ", " : "") + quote_identifier(fields[i].name) + " " +
                   declared_type(dialect(), column_kind(fields[i].type));
            // The first field is the key. NOT NULL and PRIMARY KEY go on it alone, as in ("code"
            // TEXT NOT NULL PRIMARY KEY, "amount" INTEGER).
            if (i == 0) sql += " NOT NULL PRIMARY KEY";
        }
        // Without a rowid the records lie in the key's own tree, so a lookup or a scan by key
        // needs no second index.
        return status_from_sqlite(execute(db(), sql + ") WITHOUT ROWID"));
    }

    int16_t empty_table(const std::string& name) override {
        return status_from_sqlite(execute(db(), "DELETE FROM " + quote_identifier(name)));
    }

    int16_t prepare(const std::string& name, const std::vector<Column>& columns,
                    std::unique_ptr<BackendTable>* table) override {
        auto prepared = std::make_unique<SqliteTable>(db(), columns);
        // The caller's pointer is set only once every statement is prepared; on a failure the
        // half-made table is dropped here.
        if (int result = prepared->prepare(name)) return status_from_sqlite(result);
        *table = std::move(prepared);
        return ENGINE_OK;
    }

    int16_t prepare_ordered(const OrderedQuery& query, std::unique_ptr<BackendOrderedRead>* read) override {
        auto prepared = std::make_unique<SqliteOrderedRead>(db(), query);
        if (int16_t status = prepared->prepare()) return status;
        *read = std::move(prepared);
        return ENGINE_OK;
    }

    // Counts the records whose field lies from low to high, both included, and how many of them
    // have a value other than zero in the second field. An index past the last column asks for no
    // second count and gives 0.
    int16_t count_in_range(const std::string& table, const std::vector<Column>& columns, size_t field, size_t nonzero,
                           int64_t low, int64_t high, int64_t* count, int64_t* nonzero_count) override {
        const std::string whole = whole_number("p." + quote_identifier(columns[field].name),
                                               columns[field].kind == ColumnKind::text);
        // A CASE without ELSE yields NULL, which count() passes over: the values 5, 0 and 3 give
        // 2.
        const std::string counted = nonzero >= columns.size()
                                        ? "0"
                                        : "count(CASE WHEN coalesce(p." + quote_identifier(columns[nonzero].name) +
                                              ", 0) <> 0 THEN 1 END)";
        Statement statement;
        int result = statement.prepare(db(), "SELECT count(*), " + counted + " FROM " + quote_identifier(table) +
                                                 " AS p WHERE p." + quote_identifier(columns[0].name) + " < x'' AND " +
                                                 whole + " BETWEEN ?1 AND ?2");
        if (result != SQLITE_OK) return status_from_sqlite(result);
        StatementRun run(statement);
        sqlite3_bind_int64(run.get(), 1, low);
        sqlite3_bind_int64(run.get(), 2, high);
        result = run.step();
        // An aggregate without grouping gives one row even when nothing matches, with zeros in it,
        // so anything but a row is a failure.
        if (result != SQLITE_ROW) return status_from_sqlite(result);
        *count = sqlite3_column_int64(run.get(), 0);
        *nonzero_count = sqlite3_column_int64(run.get(), 1);
        return ENGINE_OK;
    }

    int16_t books_version(int32_t* version) override {
        Statement pragma;
        int result = pragma.prepare(db(), "PRAGMA user_version");
        if (result == SQLITE_OK) {
            StatementRun run(pragma);
            result = run.step();
            if (result == SQLITE_ROW) *version = sqlite3_column_int(run.get(), 0);
        }
        // Here result holds either the failure of prepare or the outcome of the step, and only a
        // row has set the version.
        return result == SQLITE_ROW ? int16_t(ENGINE_OK) : status_from_sqlite(result);
    }

    // A pragma takes no parameters: the number is written into the statement's text.
    int16_t set_books_version(int32_t version) override {
        return status_from_sqlite(execute(db(), "PRAGMA user_version = " + std::to_string(version)));
    }

private:
    sqlite3* db() const { return connection_.get(); }

    static bool is_missing_or_empty(const std::string& path) {
        struct stat info {};
        // Only ENOENT counts as missing; a path that cannot be looked at for another reason is not
        // taken for new. A file of no bytes is an empty database to SQLite.
        return stat(path.c_str(), &info) != 0 ? errno == ENOENT : info.st_size == 0;
    }

    // Tried again at the next batch, or as the books close, when it cannot be done now.
    void leave_rollback_journal() {
        // A failure is not reported: fresh_ simply stays set, and that is what brings the next
        // try.
        if (use_write_ahead_log(db()) == SQLITE_OK) fresh_ = false;
    }

    // SQLite changes data_version when another connection commits, not for this one's own commits.
    // With 5 seen and 7 read, others_wrote is set and 7 is kept, so each change is told once and
    // the caller must act on it then.
    int16_t notice_other_writes(bool* others_wrote) {
        int64_t version = 0;
        if (int result = single_row(data_version_, &version)) return status_from_sqlite(result);
        *others_wrote = version != seen_version_;
        seen_version_ = version;
        return ENGINE_OK;
    }

    Connection connection_;  // declared first: the statements below go before it closes
    Statement data_version_, begin_reads_, end_reads_;
    int64_t seen_version_ = 0;
    bool fresh_ = false;  // made by this opening and still in the rollback journal
};

}  // namespace

std::unique_ptr<Backend> open_sqlite_books(const std::string& path, bool create, int16_t* status,
                                           std::string* problem) {
    auto books = std::make_unique<SqliteBooks>();
    int result = books->open(path, create);
    *status = status_from_sqlite(result);
    // On success problem is left alone. On failure the message comes from the result code, and the
    // half-opened books are closed on return.
    if (*status == ENGINE_OK) return books;
    *problem = path + ": " + sqlite3_errstr(result);
    return nullptr;
}

std::unique_ptr<Backend> read_sqlite_file(const std::string& path, int16_t* status, std::string* problem) {
    auto books = std::make_unique<SqliteBooks>();
    int result = books->open_read_only(path);
    *status = status_from_sqlite(result);
    if (*status == ENGINE_OK) return books;
    *problem = path + ": " + sqlite3_errstr(result);
    return nullptr;
}
