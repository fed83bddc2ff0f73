// The books in a database on a PostgreSQL server.
//
// The tables are those of SQLite's books with the server's types (text, bigint and double
// precision) and the key's texts compared as bytes (COLLATE "C"). The database keeps texts
// as bytes (SQL_ASCII), since the program's texts are code page 437 and go in and come
// back byte for byte.
//
// The engine's own table, tallyon_engine, holds one row: the books' version and a counter
// of changes that a trigger of every table of the books advances at the first statement of
// each transaction that writes to it, whoever writes. A read transaction reads the counter
// in its snapshot to learn whether another connection wrote since. The row is also the books' write lock: a
// batch, and a write outside one, locks it first, so that writers go one at a time as on
// SQLite, and the counter read under the lock tells this connection's changes from
// others'.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/engine/engine_backend.h"
#include "platform/engine/engine_server.h"

namespace {

// The trigger function's name is spelt once more inside FIND_TABLE, which looks for a trigger
// calling it; the two must change together, or describe would report every table as uncounted.
const char* const COUNT_FUNCTION = "tallyon_engine_count_change";
// The application name of the program's own connections (engine_set_application_name).
const char* const PROGRAM_NAME = "tallyon";

// The table of a name in the connection's schema (the one spelt exactly so first), with
// the collation of its primary key's first column and whether the engine's trigger counts
// its changes.
const char* const FIND_TABLE =
    "SELECT c.oid, c.relname,"
    " COALESCE((SELECT co.collname FROM pg_catalog.pg_index i"
    "  JOIN pg_catalog.pg_collation co ON co.oid = i.indcollation[0]"
    "  WHERE i.indrelid = c.oid AND i.indisprimary AND i.indkey[0] = 1), ''),"
    " EXISTS (SELECT FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_proc p ON p.oid = t.tgfoid"
    "  WHERE t.tgrelid = c.oid AND p.proname = 'tallyon_engine_count_change' AND t.tgenabled <> 'D'"
    "  AND (t.tgtype & 28) = 28)"
    " FROM pg_catalog.pg_class c"
    " WHERE c.relnamespace = pg_catalog.to_regnamespace(pg_catalog.current_schema())"
    " AND c.relkind IN ('r', 'p') AND pg_catalog.lower(c.relname) = pg_catalog.lower($1)"
    " ORDER BY c.relname = $1 DESC, c.relname LIMIT 1";

// One row for each live column in the table's own order, with its full type and whether it belongs
// to the primary key. The index is joined from the left, so a table without a primary key still
// lists its columns, each marked false.
const char* const TABLE_COLUMNS =
    "SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod),"
    " COALESCE(a.attnum = ANY (i.indkey::pg_catalog.int2[]), false)"
    " FROM pg_catalog.pg_attribute a"
    " LEFT JOIN pg_catalog.pg_index i ON i.indrelid = a.attrelid AND i.indisprimary"
    " WHERE a.attrelid = $1::pg_catalog.oid AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum";

// to_regclass gives NULL for a missing table where a cast to regclass would fail, so both
// questions can be asked of an empty database. When the search path names no existing schema, the
// first column is NULL, which open() tests before it uses the others.
const char* const ENGINE_TABLE_THERE =
    "SELECT pg_catalog.current_schema(), pg_catalog.to_regclass(pg_catalog.quote_ident("
    "pg_catalog.current_schema()) || '.tallyon_engine') IS NOT NULL, pg_catalog.to_regclass(pg_catalog.quote_ident("
    "pg_catalog.current_schema()) || '.tallyon_confirmations') IS NOT NULL";

// The ids of the confirmations whose writes were committed, each written in their
// transaction; a week is long enough to look one up after a lost connection.
const char* const CONFIRMATIONS_COLUMNS = " (id text COLLATE \"C\" NOT NULL PRIMARY KEY,"
                                          " noted timestamp with time zone NOT NULL DEFAULT now())";
// Spliced as it stands into an interval literal by take_confirmations, so it must stay text that
// PostgreSQL reads as an interval.
const char* const CONFIRMATIONS_KEPT = "7 days";

// PQcmdTuples gives the count as text, and an empty text for a command that counts no rows, which
// strtoll turns into 0. It takes a pointer to a non-const result, hence the cast.
int64_t rows_changed(const PGresult* result) {
    return std::strtoll(PQcmdTuples(const_cast<PGresult*>(result)), nullptr, 10);
}

// The status of the first statement of a round trip that failed.
int16_t first_failure(const std::vector<Result>& results) {
    // Statements after the failed one have no result and are passed over, so the first bad result
    // is the cause. When no result tells of a failure, the status is a plain I/O error.
    for (const Result& result : results)
        if (result && !succeeded(result.get())) return status_from_server(result.get());
    return ENGINE_IO_ERROR;
}

// The parts on the server, whose texts are bytes (SQL_ASCII): rpad cuts and pads, format
// right-aligns without cutting; the order is compared as bytes (COLLATE "C"), upper()
// folding a to z alone there.
std::string text_part(const std::string& column, int width) {
    // A NULL becomes blanks of the full width. With width 5, 'AB' gives 'AB' and three blanks, and
    // 'ABCDEFG' gives 'ABCDE', so the parts joined after it start at a fixed place.
    return "rpad(coalesce(" + column + ", ''), " + std::to_string(width) + ")";
}

// The whole number of a column as an SQL expression that cannot fail on odd contents.
std::string whole_number(const std::string& column, bool is_text) {
    // Takes the number a text begins with: '  12ab' gives 12, while 'abc', an empty text and NULL
    // give 0. At most 18 digits are taken, since any number of 18 digits fits a bigint and the
    // cast cannot overflow; a longer run of digits is cut after the 18th.
    return is_text ? "coalesce(substring(" + column + " from '^ *([+-]?[0-9]{1,18})'), '0')::bigint"
                   : "coalesce(" + column + ", 0)";
}

// A whole number as text of at least the given width, never cut when it is longer.
std::string number_part(const std::string& whole, int width, bool zero_padded) {
    const std::string w = std::to_string(width);
    // Pads with blanks on the left: 42 at width 6 becomes four blanks and '42'.
    if (!zero_padded) return "format('%" + w + "s', " + whole + ")";
    const std::string digits = "abs(" + whole + ")::text";
    // The sign goes before the zeros and takes one place of the width: -42 at width 6 pads '42' to
    // 5 digits and gives '-00042'. lpad would cut a text longer than its target, so the target is
    // at least the number of digits: 1234567 at width 6 keeps all seven.
    return "(CASE WHEN " + whole + " < 0 THEN '-' ELSE '' END || lpad(" + digits + ", greatest(" + w + " - (" + whole +
           " < 0)::int, length(" + digits + ")), '0'))";
}

// A length of 0 means the whole text. The text is folded before it is cut, and the collation is
// named on the result too, so that sorting and the comparison in ServerOrderedRead::prepare go by
// bytes.
std::string order_text(const std::string& joined, size_t length) {
    const std::string folded = "upper((" + joined + ") COLLATE \"C\")";
    return (length ? "substr(" + folded + ", 1, " + std::to_string(length) + ")" : folded) + " COLLATE \"C\"";
}

// The server's spelling of key parts, which ServerOrderedRead::prepare hands to the shared SQL
// builders for the order, the children's prefix and the filter. The functions are given by
// position.
const KeyPartSql server_parts{whole_number, text_part, number_part, order_text};

// Declared ahead because the table and the ordered read each hold a reference to the books that
// made them.
class ServerBooks;

// A statement as it was prepared, to be prepared again on a new connection.
struct PreparedStatement {
    // The name stays the same on a new connection, so whoever holds it need not learn that the
    // connection was replaced.
    std::string name, sql;
    // The types of $1, $2 and so on by position; they must agree with the binary forms that
    // Parameters sends.
    std::vector<Oid> types;
};

// One table of the books, reached through statements prepared once under a prefix of its own.
// Reads go straight to the connection, inside whatever transaction is open; writes go through
// ServerBooks::write, which sees to the lock and the change counter. The books must outlive it.
class ServerTable : public BackendTable {
public:
    ServerTable(ServerBooks& books, std::vector<Column> columns, std::string prefix)
        : books_(books), columns_(std::move(columns)), prefix_(std::move(prefix)) {}

    int16_t prepare(const std::string& table_name);

    int16_t row(const std::string& key, Row* row) override { return fetch_near("row", key, row); }
    int16_t before(const std::string& key, Row* row) override { return fetch_near("before", key, row); }
    int16_t rows(const std::string* after, size_t limit, std::deque<Row>* rows) override;
    int16_t keys(const std::function<void(std::string_view)>& each) override;
    int16_t count(int64_t* count) override;
    int16_t insert(const Row& row) override;
    int16_t update(const Row& row, const std::string& old_key) override;
    int16_t erase(const std::string& key) override;

private:
    std::string name(const char* statement) const { return prefix_ + statement; }
    int16_t fetch_near(const char* statement, const std::string& key, Row* row);

    ServerBooks& books_;
    // The first column is the key. Their order is also the order of the parameters in insert and
    // update, so column i is parameter i + 1.
    std::vector<Column> columns_;
    std::string prefix_;  // of the names of its prepared statements
};

// The whole result is read at once, so that the reads' transaction may end while the
// report goes on: $1 and $2 the order text and key a read goes on after, $3 and $4 the ends
// of the children's key range after their prefix.
class ServerOrderedRead : public BackendOrderedRead {
public:
    ServerOrderedRead(ServerBooks& books, const OrderedQuery& query, std::string name)
        : books_(books), query_(query), name_(std::move(name)) {}

    int16_t prepare();
    int16_t start(const std::string* after_order, const std::string* after_key) override;

    // Gives the next row, split by position into the record's columns, the child's columns if
    // there is a child table, and the order text if there is an order. Each joined row repeats its
    // record; when the key equals same_as, same is set and record and order are left as they were,
    // so a record with three children is read once.
    int16_t next(Row* record, Row* child, std::string* order, const std::string* same_as, bool* same) override {
        *same = false;
        // Without a result, as before start or after a failed one, the read is simply at its end.
        if (!result_ || row_ >= PQntuples(result_.get())) {
            stop();
            return ENGINE_END_OF_TABLE;
        }
        if (same_as) {
            // Lengths are compared first, so memcmp stays within both texts and a key that merely
            // begins with the other does not match.
            const size_t length = size_t(PQgetlength(result_.get(), row_, 0));
            *same = !PQgetisnull(result_.get(), row_, 0) && length == same_as->size() &&
                    std::memcmp(PQgetvalue(result_.get(), row_, 0), same_as->data(), length) == 0;
        }
        if (!*same) read_server_row(result_.get(), row_, query_.columns, record, 0);
        // Where the columns after the record's begin. With 4 record columns and 3 child columns,
        // the child is read from column 4 and the order text from column 7.
        int column = int(query_.columns.size());
        if (!query_.child_table.empty()) {
            read_server_row(result_.get(), row_, query_.child_columns, child, column);
            column += int(query_.child_columns.size());
        }
        if (!*same && !query_.read->order.empty())
            order->assign(PQgetvalue(result_.get(), row_, column), size_t(PQgetlength(result_.get(), row_, column)));
        ++row_;
        return ENGINE_OK;
    }

    // Nothing to end on the server: start fetched all the rows. They are kept until the next start
    // or until this object goes.
    void stop() override {}

private:
    ServerBooks& books_;
    // The query is a copy, but start and next still follow its pointer to the read, which must
    // stay there as long as this object is used.
    OrderedQuery query_;
    std::string name_;
    Result result_;
    int row_ = 0;
};

// The backend itself: it owns the one connection, the list of statements prepared on it, and what
// this connection knows of the change counter. Tables and ordered reads refer back to it. open
// comes first; begin_reads or begin_batch then starts a transaction that end_reads or end_batch
// closes.
class ServerBooks : public Backend {
public:
    // A forked process that ends normally leaves its parent's session alone.
    ~ServerBooks() override {
        // Finishing the connection in a child process would tell the server to end the session the
        // parent still uses.
        if (process_ != getpid()) forsake_connection(connection_);
    }

    // Connects, checks that the database can hold the books, and takes up the engine's table if it
    // is there. Without it, the call succeeds only with create set, and the first create_table
    // makes it.
    int16_t open(const std::string& connection, bool create, std::string* problem) {
        connection_string_ = connection;
        process_ = getpid();
        connection_ = connect_to_server(connection, problem);
        if (!connection_) return ENGINE_IO_ERROR;
        const char* encoding = PQparameterStatus(db(), "server_encoding");
        // Any other encoding is refused before anything is read or written, since the server would
        // then check or convert the bytes of the texts.
        if (!encoding || std::strcmp(encoding, "SQL_ASCII") != 0) {
            *problem = std::string("the database keeps its texts as ") + (encoding ? encoding : "an unknown encoding") +
                       ", and the books need them kept byte for byte: make it with ENCODING 'SQL_ASCII'"
                       " TEMPLATE template0";
            return ENGINE_IO_ERROR;
        }
        Result there = run_text(db(), ENGINE_TABLE_THERE);
        if (!succeeded(there.get())) {
            *problem = one_line(PQerrorMessage(db()));
            return status_from_server(there.get());
        }
        if (PQgetisnull(there.get(), 0, 0)) {
            *problem = "the connection has no schema to keep the books in (see its search_path)";
            return ENGINE_IO_ERROR;
        }
        // Kept already quoted, so that it can be joined into statements as it is, as in schema_ +
        // ".tallyon_engine".
        schema_ = quote_identifier(PQgetvalue(there.get(), 0, 0));
        // Must be known before take_engine_table, which makes the confirmations table when this is
        // false. The results here are in text form, where true is 't'.
        confirmations_there_ = std::strcmp(PQgetvalue(there.get(), 0, 2), "t") == 0;
        if (std::strcmp(PQgetvalue(there.get(), 0, 1), "t") == 0) return take_engine_table(problem);
        if (create) return ENGINE_OK;
        *problem = "the database holds no books of this program (it has no table tallyon_engine)";
        return ENGINE_NO_SUCH_TABLE;
    }

    // The pointer is good until reconnect replaces the connection, so callers ask for it each time
    // and do not keep it.
    PGconn* db() const { return connection_.get(); }

    const Dialect& dialect() const override {
        static const Dialect dialect{"text", "bigint", "double precision", "C", "POSIX"};
        return dialect;
    }

    // Nothing is lost with a connection that broke between transactions: a new one
    // takes its place.
    int16_t begin_reads(bool* others_wrote) override {
        return again_when_lost([&] { return try_begin_reads(others_wrote); });
    }

    int16_t try_begin_reads(bool* others_wrote) {
        if (engine_statements_.empty()) return ENGINE_NO_SUCH_TABLE;
        std::vector<Result> results;
        // At this isolation level the first query fixes the snapshot for the whole transaction. As
        // that query reads the counter, the counter and all that is read afterwards show the same
        // state of the books.
        if (!run_together(db(), {{"", "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"}, {statement("changes")}},
                          &results))
            return failed(results);
        // Result 0 is that of BEGIN; result 1 holds the counter.
        notice(read_server_integer(results[1].get(), 0, 0), others_wrote);
        return ENGINE_OK;
    }

    void end_reads() override {
        Result result = run_text(db(), "COMMIT");
        // A failed end must not leave the transaction open, or the next BEGIN would fall inside
        // it.
        if (!succeeded(result.get())) roll_back();
    }

    // Before the engine's table is made, as while the setup tool makes the books, there is
    // nothing to lock and nobody else to write.
    int16_t begin_batch(bool* others_wrote) override {
        return again_when_lost([&] { return try_begin_batch(others_wrote); });
    }

    int16_t try_begin_batch(bool* others_wrote) {
        std::vector<Result> results;
        if (engine_statements_.empty()) {
            if (!run_together(db(), {{"", "BEGIN"}}, &results)) return failed(results);
            *others_wrote = false;
        } else {
            // FOR UPDATE waits for another writer to finish, no longer than lock_timeout allows.
            // At PostgreSQL's default isolation level it then returns the row as that writer left
            // it, so the counter includes the changes waited for.
            if (!run_together(db(), {{"", "BEGIN"}, {statement("lock")}}, &results)) return failed(results);
            notice(read_server_integer(results[1].get(), 0, 0), others_wrote);
        }
        // Set only once the transaction is open and the lock is held; from here write sends its
        // statement alone.
        batch_ = true;
        made_in_batch_ = false;
        return ENGINE_OK;
    }

    // Ends the batch whichever way it goes; after a failure there is no batch left to end again.
    int16_t end_batch(bool commit) override {
        batch_ = false;
        std::vector<Result> results;
        const bool counted = commit && !engine_statements_.empty();
        // The counter is read before COMMIT, while the lock still keeps other writers out, so the
        // value holds this batch's own change and nobody else's. If the batch began at 7 and wrote
        // three times, the trigger counted once, seen_ becomes 8, and the next look finds 8 and
        // reports nothing. After a rollback the 7 noticed at the start still holds.
        bool done = counted  ? run_together(db(), {{statement("changes")}, {"", "COMMIT"}}, &results)
                    : commit ? run_together(db(), {{"", "COMMIT"}}, &results)
                             : run_together(db(), {{"", "ROLLBACK"}}, &results);
        if (done && counted) seen_ = read_server_integer(results[0].get(), 0, 0);
        // If the engine's table was made in this batch and the batch did not go through, the table
        // is gone with it.
        if (!done || !commit) forget_engine_table_made_in_batch();
        return done ? int16_t(ENGINE_OK) : failed(results);
    }

    // A failed statement goes through failed and roll_back, which clear the flag, so after an
    // error inside a batch this tells whether the batch is still there.
    bool batch_lost() override { return !batch_; }

    // The setting is the session's; a transaction that is undone undoes it too, which the
    // table layer never meets, since it sets the wait outside transactions.
    void set_busy_wait(int milliseconds) override {
        // Remembered so that reconnect can set it again, since a new session starts with the
        // server's default.
        busy_wait_ms_ = milliseconds;
        // The last argument, false, makes the setting last for the session and not just the
        // transaction. 5000 is sent as '5000ms'; 0 turns the limit off, so that a lock is waited
        // for without end.
        run_text(db(), "SELECT pg_catalog.set_config('lock_timeout', $1, false)",
                 {std::to_string(milliseconds) + "ms"});
    }

    // Looks a table up whatever the case of its name and reports its real spelling, its key's
    // collation and its columns. A missing trigger is no failure here: it is put into
    // other_problem for the caller to judge. Columns are appended, so the shape should come in
    // without any.
    int16_t describe(const std::string& name, TableShape* shape) override {
        Result found = run_text(db(), FIND_TABLE, {name});
        if (!succeeded(found.get())) return status_from_server(found.get());
        if (PQntuples(found.get()) == 0) return ENGINE_NO_SUCH_TABLE;
        shape->name = PQgetvalue(found.get(), 0, 1);
        shape->key_collation = PQgetvalue(found.get(), 0, 2);
        if (std::strcmp(PQgetvalue(found.get(), 0, 3), "t") != 0)
            shape->other_problem = std::string(
                                       "other programs' writes to it would not be seen, since no trigger calls ") +
                                   COUNT_FUNCTION + "() after every statement that writes to it";
        // The table's oid goes back as the text it came in and is cast in the statement, which
        // avoids a second search by name.
        Result columns = run_text(db(), TABLE_COLUMNS, {PQgetvalue(found.get(), 0, 0)});
        if (!succeeded(columns.get())) return status_from_server(columns.get());
        for (int i = 0; i < PQntuples(columns.get()); ++i)
            shape->columns.push_back(DeclaredColumn{PQgetvalue(columns.get(), i, 0), PQgetvalue(columns.get(), i, 1),
                                                    std::strcmp(PQgetvalue(columns.get(), i, 2), "t") == 0});
        return ENGINE_OK;
    }

    int16_t create_table(const std::string& name, const std::vector<FieldDef>& fields) override;

    int16_t empty_table(const std::string& name) override {
        // The trigger counts TRUNCATE as well, but DELETE needs only the right to delete, where
        // TRUNCATE asks for a right of its own and locks out readers.
        const std::string sql = "DELETE FROM " + quote_identifier(name);
        std::vector<Result> results;
        return run_together(db(), {{"", sql.c_str()}}, &results) ? int16_t(ENGINE_OK) : failed(results);
    }

    int16_t prepare(const std::string& name, const std::vector<Column>& columns,
                    std::unique_ptr<BackendTable>* table) override {
        // The table gets a prefix of its own, as in tallyon_3_row, because the names of prepared
        // statements are shared by the whole session. The caller's pointer is set only when every
        // statement was accepted.
        auto prepared = std::make_unique<ServerTable>(*this, columns, next_prefix());
        if (int16_t status = prepared->prepare(name)) return status;
        *table = std::move(prepared);
        return ENGINE_OK;
    }

    int16_t prepare_ordered(const OrderedQuery& query, std::unique_ptr<BackendOrderedRead>* read) override {
        auto prepared = std::make_unique<ServerOrderedRead>(*this, query, next_prefix() + "ordered");
        if (int16_t status = prepared->prepare()) return status;
        *read = std::move(prepared);
        return ENGINE_OK;
    }

    // Counts the records whose field, read as a whole number, lies from low to high, both
    // included, and among them those whose nonzero column is not 0. A text field is read by its
    // leading digits, so one without any counts as 0.
    int16_t count_in_range(const std::string& table, const std::vector<Column>& columns, size_t field, size_t nonzero,
                           int64_t low, int64_t high, int64_t* count, int64_t* nonzero_count) override {
        const std::string whole = whole_number("p." + quote_identifier(columns[field].name),
                                               columns[field].kind == ColumnKind::text);
        // An index past the last column means that no such count is wanted, and a constant 0 takes
        // its place. The column is compared with a number, so it must not be a text; NULL counts
        // as 0.
        const std::string counted = nonzero >= columns.size()
                                        ? "0::bigint"
                                        : "count(*) FILTER (WHERE coalesce(p." +
                                              quote_identifier(columns[nonzero].name) + ", 0) <> 0)";
        const std::string sql = "SELECT count(*), " + counted + " FROM " + quote_identifier(table) + " AS p WHERE " +
                                whole + " BETWEEN $1 AND $2";
        Parameters parameters;
        parameters.add_integer(low);
        parameters.add_integer(high);
        std::vector<Result> results;
        const std::string name = next_prefix() + "count_range";
        if (int16_t status = prepare_statement(name, sql, {BIGINT_TYPE, BIGINT_TYPE})) return status;
        Result result = run_prepared(db(), name, parameters);
        run_text(db(), ("DEALLOCATE " + name).c_str());
        if (!succeeded(result.get()) || PQntuples(result.get()) != 1) return status_from_server(result.get());
        *count = read_server_integer(result.get(), 0, 0);
        *nonzero_count = read_server_integer(result.get(), 0, 1);
        return ENGINE_OK;
    }

    int16_t books_version(int32_t* version) override {
        // An empty prefix means the engine's table is not there yet, so there is no version to
        // read.
        if (engine_statements_.empty()) return ENGINE_NO_SUCH_TABLE;
        Result result = run_prepared(db(), statement("version"), Parameters());
        if (!succeeded(result.get()) || PQntuples(result.get()) != 1) return status_from_server(result.get());
        *version = int32_t(read_server_integer(result.get(), 0, 0));
        return ENGINE_OK;
    }

    int16_t set_books_version(int32_t version) override {
        if (engine_statements_.empty()) return ENGINE_NO_SUCH_TABLE;
        Parameters parameters;
        parameters.add_integer(version);
        int64_t changed = 0;
        // Goes through write and so takes the lock like any other write. The engine's own table
        // has no counting trigger, so a new version alone does not advance the counter.
        return write(statement("set_version"), parameters, &changed);
    }

    // Runs a prepared write: inside the batch on its own, outside one as a transaction of
    // its own that takes the write lock first. changed is the number of records written.
    int16_t write(const std::string& name, const Parameters& parameters, int64_t* changed) {
        std::vector<Result> results;
        // Inside a batch the lock is already held, and end_batch reads the counter once for all
        // its writes.
        if (batch_) {
            if (!run_together(db(), {{name, nullptr, &parameters}}, &results)) return failed(results);
            *changed = rows_changed(results[0].get());
            return ENGINE_OK;
        }
        // The whole transaction travels in one round trip. The counter is read twice: under the
        // lock, before the write, to find what others did, and after it to learn this write's own
        // step. The results are taken by position below, so the order of the steps must not change
        // alone.
        if (!run_together(db(),
                          {{"", "BEGIN"},
                           {statement("lock")},
                           {name, nullptr, &parameters},
                           {statement("changes")},
                           {"", "COMMIT"}},
                          &results))
            return failed(results);
        bool others_wrote = false;
        notice(read_server_integer(results[1].get(), 0, 0), &others_wrote);
        // Writing has no way to tell the caller that others wrote, so that is kept for the next
        // begin. If seen_ is 5 and the lock reads 6, somebody else wrote; this write makes it 7
        // and seen_ becomes 7. The next look finds 7 equal to 7, and only stale_ still tells of
        // the change from 5 to 6.
        stale_ = others_wrote;
        seen_ = read_server_integer(results[3].get(), 0, 0);
        *changed = rows_changed(results[2].get());
        return ENGINE_OK;
    }

    int16_t prepare_statement(const std::string& name, const std::string& sql, const std::vector<Oid>& types) {
        PreparedStatement statement{name, sql, types};
        if (int16_t status = prepare_on_connection(statement)) return status;
        // Recorded only after the server accepted it, so a statement that was refused is not tried
        // again at each reconnect.
        statements_.push_back(std::move(statement));
        return ENGINE_OK;
    }

    // A failed statement's status; every failure on a connection that broke is that.
    int16_t status_of(const PGresult* result) const {
        // The connection is asked first, because the result of a broken one may carry no SQLSTATE,
        // or may be missing.
        return connection_lost() ? int16_t(ENGINE_SERVER_LOST) : status_from_server(result);
    }

    // libpq marks a connection bad when using it fails, so a break is noticed at the next exchange
    // and not when it happens.
    bool connection_lost() const override { return PQstatus(db()) == CONNECTION_BAD; }

    // Puts a new session in place of the lost one with the same settings and statements. A batch
    // that was open is lost with the old session; it is not begun again here.
    int16_t reconnect() override {
        std::string problem;
        // Connected before anything is changed, so that a failure leaves the state as it was and
        // the call can be made again.
        ServerConnection again = connect_to_server(connection_string_, &problem);
        if (!again) return ENGINE_SERVER_LOST;
        // In a forked process the old connection is the parent's session; the assignment below
        // would otherwise finish it.
        if (process_ != getpid()) forsake_connection(connection_);
        process_ = getpid();
        connection_ = std::move(again);
        batch_ = false;
        made_in_batch_ = false;
        stale_ = true;  // others may have written meanwhile
        if (busy_wait_ms_ >= 0) set_busy_wait(busy_wait_ms_);
        for (const PreparedStatement& statement : statements_)
            if (int16_t status = prepare_on_connection(statement)) return status;
        return ENGINE_OK;
    }

    int16_t note_confirmation(const std::string& id) override {
        // Before the engine's table is there, nothing is noted and that is no error.
        if (engine_statements_.empty()) return ENGINE_OK;
        Parameters parameters;
        parameters.add_text(id);
        int64_t changed = 0;
        // Inside a batch the id is written in the batch's transaction, so it is stored exactly
        // when the batch is committed. That is what lets confirmation_stored settle, after a lost
        // connection, whether a COMMIT arrived.
        return write(statement("note"), parameters, &changed);
    }

    int16_t confirmation_stored(const std::string& id, bool* stored) override {
        *stored = false;
        if (engine_statements_.empty()) return ENGINE_OK;
        Parameters parameters;
        parameters.add_text(id);
        Result result = run_prepared(db(), statement("confirmed"), parameters);
        if (!succeeded(result.get())) return status_of(result.get());
        *stored = PQntuples(result.get()) > 0;
        return ENGINE_OK;
    }

private:
    // The number only grows and is not reset by reconnect, so a name is not given twice in the
    // life of these books.
    std::string next_prefix() { return "tallyon_" + std::to_string(++prepared_) + "_"; }
    std::string statement(const char* name) const { return engine_statements_ + name; }

    // What another connection wrote since this one last looked: the counter moved, or a
    // write of this one found that it had.
    void notice(int64_t changes, bool* others_wrote) {
        *others_wrote = stale_ || changes != seen_;
        // The new value is taken and the mark cleared together: each change by others is reported
        // once, by the begin that finds it.
        seen_ = changes;
        stale_ = false;
    }

    int16_t prepare_on_connection(const PreparedStatement& statement) {
        Result result(PQprepare(db(), statement.name.c_str(), statement.sql.c_str(), int(statement.types.size()),
                                statement.types.data()));
        return succeeded(result.get()) ? int16_t(ENGINE_OK) : status_of(result.get());
    }

    // The transaction a failure leaves is undone; inside a batch, that ends the batch.
    int16_t failed(const std::vector<Result>& results) {
        // Taken before the rollback, which runs a statement of its own and could change the
        // connection's state.
        int16_t status = connection_lost() ? int16_t(ENGINE_SERVER_LOST) : first_failure(results);
        roll_back();
        return status;
    }

    // Runs the beginning of a transaction, at most twice, with a reconnect between if the
    // connection turns out to be lost. Only beginnings may be repeated like this: nothing has been
    // written in them yet, while a repeated write could be stored twice.
    template <typename Begin>
    int16_t again_when_lost(Begin begin) {
        // A break already known is mended first, which saves an attempt that would fail.
        if (connection_lost() && reconnect()) return ENGINE_SERVER_LOST;
        int16_t status = begin();
        if (status != ENGINE_SERVER_LOST) return status;
        // The second attempt's status is final, so a server that keeps dropping the connection
        // cannot hold the caller in a loop.
        if (int16_t lost = reconnect()) return lost;
        return begin();
    }

    void roll_back() {
        // Outside a transaction ROLLBACK would only draw a warning, and on a lost connection the
        // server undoes the transaction by itself.
        if (!connection_lost() && PQtransactionStatus(db()) != PQTRANS_IDLE) run_text(db(), "ROLLBACK");
        if (batch_) {
            batch_ = false;
            forget_engine_table_made_in_batch();
        }
    }

    // Prepares the statements of the engine's table and takes the counter as the starting point.
    // open calls it for books that exist, create_table right after making the table.
    int16_t take_engine_table(std::string* problem) {
        // Comes first because "note" and "confirmed" are prepared against the confirmations table,
        // which must exist by then.
        if (int16_t status = take_confirmations(problem)) return status;
        const std::string prefix = next_prefix();
        const std::string table = schema_ + ".tallyon_engine";
        const std::string confirmations = schema_ + ".tallyon_confirmations";
        const std::pair<const char*, std::string> statements[] = {
            {"changes", "SELECT changes FROM " + table},
            {"lock", "SELECT changes FROM " + table + " FOR UPDATE"},
            {"version", "SELECT version FROM " + table},
            {"set_version", "UPDATE " + table + " SET version = $1"},
            {"note", "INSERT INTO " + confirmations + " (id) VALUES ($1)"},
            {"confirmed", "SELECT FROM " + confirmations + " WHERE id = $1"},
        };
        for (const auto& [name, sql] : statements) {
            std::vector<Oid> types;
            // add_integer sends eight bytes, so the parameter is declared a bigint although the
            // column is an integer; the server converts it on assignment and refuses a value that
            // does not fit.
            if (std::strcmp(name, "set_version") == 0) types.push_back(BIGINT_TYPE);
            if (std::strcmp(name, "note") == 0 || std::strcmp(name, "confirmed") == 0) types.push_back(TEXT_TYPE);
            if (int16_t status = prepare_statement(prefix + name, sql, types)) {
                *problem = one_line(PQerrorMessage(db()));
                return status;
            }
        }
        Result changes = run_prepared(db(), prefix + "changes", Parameters());
        // No row would leave nothing to lock and count on, and several would make the counter
        // ambiguous, so anything but one row is refused.
        if (!succeeded(changes.get()) || PQntuples(changes.get()) != 1) {
            *problem = "the table tallyon_engine does not hold the one row of the books' counters";
            return ENGINE_BAD_TABLE;
        }
        seen_ = read_server_integer(changes.get(), 0, 0);
        // Set last, since a prefix that is not empty is the sign everywhere else that all these
        // statements are ready.
        engine_statements_ = prefix;
        return ENGINE_OK;
    }

    // Books made before confirmations were noted get the table; the ids of long ago go.
    int16_t take_confirmations(std::string* problem) {
        const std::string table = schema_ + ".tallyon_confirmations";
        const std::string made = "CREATE TABLE IF NOT EXISTS " + table + CONFIRMATIONS_COLUMNS;
        // Skipped when open saw the table. After create_table has just made it the flag may still
        // be false, and IF NOT EXISTS then makes the statement do nothing.
        if (!confirmations_there_) {
            Result result = run_text(db(), made.c_str());
            if (!succeeded(result.get())) {
                *problem = "the table tallyon_confirmations cannot be made: " + one_line(PQerrorMessage(db()));
                return status_of(result.get());
            }
            confirmations_there_ = true;
        }
        const std::string old = "DELETE FROM " + table + " WHERE noted < pg_catalog.now() - interval '" +
                                CONFIRMATIONS_KEPT + "'";
        run_text(db(), old.c_str());  // a clerk who may not delete leaves them for another
        return ENGINE_OK;
    }

    // Only a table made in the batch being undone is forgotten; one that was there before stays in
    // use. With the prefix cleared, the next create_table makes the engine's parts again.
    void forget_engine_table_made_in_batch() {
        if (made_in_batch_) engine_statements_.clear();
        made_in_batch_ = false;
    }

    // Kept as given, for reconnect.
    std::string connection_string_;
    pid_t process_ = 0;  // the one whose session the connection is
    ServerConnection connection_;
    std::vector<PreparedStatement> statements_;  // prepared again on a new connection
    int busy_wait_ms_ = -1;                      // -1: never set
    bool confirmations_there_ = false;
    std::string schema_;             // the connection's schema, as an identifier
    std::string engine_statements_;  // prefix of the engine table's statements; empty before it is there
    int prepared_ = 0;
    // The counter as this connection last saw it, its own writes included; a different value means
    // that others wrote.
    int64_t seen_ = 0;
    // Others may have written without seen_ showing it, after a write outside a batch or a
    // reconnect. The next notice reports and clears it.
    bool stale_ = false;
    // True from a successful begin_batch until the batch is ended or undone.
    bool batch_ = false;
    // The engine's table was made in the open batch and would vanish with it.
    bool made_in_batch_ = false;
};

// Makes a table of the books with its counting trigger and, for the first table, the engine's own
// parts before it. Outside a batch all of it is one transaction, so a table is never left without
// its trigger.
int16_t ServerBooks::create_table(const std::string& name, const std::vector<FieldDef>& fields) {
    std::string table = "CREATE TABLE " + quote_identifier(name) + " (";
    for (size_t i = 0; i < fields.size(); ++i) {
        table += (i ? ", " : "") + quote_identifier(fields[i].name) + " " +
                 declared_type(dialect(), column_kind(fields[i].type));
        // The first field is the key. It must be of the text kind, since PostgreSQL refuses a
        // collation on a number.
        if (i == 0) table += " COLLATE \"C\" NOT NULL PRIMARY KEY";
    }
    table += ")";
    // A statement trigger fires once however many rows are written, even for none, so a DELETE of
    // 500 records costs one call.
    const std::string counted = "CREATE TRIGGER tallyon_changes AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " +
                                quote_identifier(name) + " FOR EACH STATEMENT EXECUTE FUNCTION " + schema_ + "." +
                                COUNT_FUNCTION + "()";
    const std::string engine_table = schema_ + ".tallyon_engine";
    // Held in an array because the steps keep only pointers to the texts, which must live until
    // run_together returns. The order matters: the row is inserted after its table is made, and
    // the function is there before a trigger names it.
    const std::string engine_parts[] = {
        "CREATE TABLE " + engine_table + " (version integer NOT NULL, changes bigint NOT NULL)",
        "CREATE TABLE " + schema_ + ".tallyon_confirmations" + CONFIRMATIONS_COLUMNS,
        "INSERT INTO " + engine_table + " (version, changes) VALUES (0, 0)",
        // Once a transaction: every further update of the one row inside the same
        // transaction would leave a version behind that the next one has to pass over.
        "CREATE OR REPLACE FUNCTION " + schema_ + "." + COUNT_FUNCTION +
            "() RETURNS trigger LANGUAGE plpgsql AS"
            " $$BEGIN IF pg_catalog.current_setting('tallyon.counted', true) IS DISTINCT FROM 'on' THEN UPDATE " +
            engine_table +
            " SET changes = changes + 1; PERFORM pg_catalog.set_config('tallyon.counted', 'on', true);"
            " END IF; RETURN NULL; END$$",
    };
    // Asked now, because take_engine_table below sets the prefix and the answer would change.
    const bool new_books = engine_statements_.empty();
    std::vector<Step> steps;
    // In a batch the transaction is open and its lock held, so neither BEGIN nor the lock is sent
    // again.
    if (!batch_) steps.push_back({"", "BEGIN"});
    if (new_books)
        for (const std::string& part : engine_parts) steps.push_back({"", part.c_str()});
    else if (!batch_)
        steps.push_back({statement("lock")});
    steps.push_back({"", table.c_str()});
    steps.push_back({"", counted.c_str()});
    if (!batch_) steps.push_back({"", "COMMIT"});
    std::vector<Result> results;
    if (!run_together(db(), steps, &results)) return failed(results);
    if (!new_books) {
        // Outside a batch result 0 is BEGIN and result 1 the lock's counter. Making a table fires
        // no counting trigger, so a value other than seen_ is the work of others, and it is kept
        // for the next begin to report.
        if (!batch_) stale_ = stale_ || read_server_integer(results[1].get(), 0, 0) != seen_;
        return ENGINE_OK;
    }
    std::string problem;
    // Marked before the statements are prepared, so that undoing the batch also drops the prefix
    // they are about to set.
    made_in_batch_ = batch_;
    return take_engine_table(&problem);
}

// Builds the one statement of the read: the record's columns, then the child's, then the order
// text, which is the layout next() counts on. The SQL builders report a failure through status, so
// it is tested after each of them.
int16_t ServerOrderedRead::prepare() {
    const OrderedRead& read = *query_.read;
    int16_t status = ENGINE_OK;
    const std::string key = "p." + quote_identifier(query_.columns[0].name);
    std::string order;
    if (!read.order.empty()) {
        order = order_text(key_parts_sql(read.order, query_.columns, "p", server_parts, &status), read.length);
        if (status) return status;
    }
    std::string select = "SELECT " + read_columns_sql(query_.columns, read.fields, "p", &status);
    if (status) return status;
    std::string from = " FROM " + quote_identifier(query_.table) + " AS p";
    // The key follows the order text because many records may share an order text. It makes the
    // order complete, so a read can go on after a given record without missing or repeating one.
    std::string ordering = " ORDER BY " + (order.empty() ? "" : order + ", ") + key;
    if (!query_.child_table.empty()) {
        std::string prefix = key_parts_sql(read.child_prefix, query_.columns, "p", server_parts, &status);
        if (status) return status;
        const std::string child_key = "c." + quote_identifier(query_.child_columns[0].name);
        select += ", " + read_columns_sql(query_.child_columns, read.child_fields, "c", &status);
        if (status) return status;
        // The left join keeps a record without children, as one row whose child columns are NULL.
        // The children are found by key range: with prefix 'A17' and ends '000' and '999', those
        // from 'A17000' to 'A17999'.
        from += " LEFT JOIN " + quote_identifier(query_.child_table) + " AS c ON " + child_key + " BETWEEN (" + prefix +
                ") || $3::text AND (" + prefix + ") || $4::text";
        // Children come last in the ordering, so the rows of one record stay together, which
        // next() needs to recognise a repeated record.
        ordering += ", " + child_key;
    }
    if (!order.empty()) select += ", " + order;
    const std::string filter = filter_sql(read, query_.columns, "p", server_parts, &status);
    if (status) return status;
    // A NULL in $2 starts from the beginning. Otherwise the pair is compared as a whole, the order
    // text first and the key on a tie: after ('B', '2') come ('B', '3') and ('C', '1'), but not
    // ('B', '1').
    std::string after = order.empty()
                            ? " WHERE ($2::text IS NULL OR " + key + " > $2::text)"
                            : " WHERE ($2::text IS NULL OR (" + order + ", " + key + ") > ($1::text, $2::text))";
    // Four types are declared in every case, though without an order $1, and without children $3
    // and $4, do not occur in the statement. So start can send the same parameters in the same
    // places, and the filter is always $5 and $6.
    std::vector<Oid> types{TEXT_TYPE, TEXT_TYPE, TEXT_TYPE, TEXT_TYPE};
    if (!filter.empty()) {
        after += " AND " + filter + " BETWEEN $5 AND $6";
        types.insert(types.end(), {BIGINT_TYPE, BIGINT_TYPE});
    }
    return books_.prepare_statement(name_, select + from + after + ordering, types);
}

// Runs the read from the beginning, or from just after a given record when after_key is given.
// With an order, after_order must then be given too, as it is read without a test.
int16_t ServerOrderedRead::start(const std::string* after_order, const std::string* after_key) {
    Parameters parameters;
    if (after_key && !query_.read->order.empty())
        parameters.add_text(*after_order);
    else
        parameters.add_null();
    if (after_key)
        parameters.add_text(*after_key);
    else
        parameters.add_null();
    parameters.add_text(query_.read->child_low);
    parameters.add_text(query_.read->child_high);
    // These two may be sent only if prepare put a filter into the statement, as the number of
    // parameters must match.
    if (query_.read->filter_field) {
        parameters.add_integer(query_.read->filter_low);
        parameters.add_integer(query_.read->filter_high);
    }
    result_ = run_prepared(books_.db(), name_, parameters);
    row_ = 0;
    if (!succeeded(result_.get())) {
        int16_t status = status_from_server(result_.get());
        // The failed result is dropped, so that a next() after this finds the end and does not
        // read from it.
        result_.reset();
        return status;
    }
    return ENGINE_OK;
}

// Prepares all the statements of the table at once, so later calls send only a name and
// parameters. The names here are those the methods below ask for.
int16_t ServerTable::prepare(const std::string& table_name) {
    const std::string table = quote_identifier(table_name);
    const std::string key = quote_identifier(columns_[0].name);
    const std::string columns = column_list(columns_);
    const std::string select = "SELECT " + columns + " FROM " + table;
    std::vector<Oid> row_types;
    for (const Column& column : columns_) row_types.push_back(server_type(column.kind));
    std::vector<Oid> moved_types = row_types;
    moved_types.push_back(TEXT_TYPE);
    // The old key comes after all the columns: with 5 columns the new row is $1 to $5 and the old
    // key $6.
    const std::string old_key = "$" + std::to_string(columns_.size() + 1);
    const struct {
        const char* name;
        std::string sql;
        std::vector<Oid> types;
    } statements[] = {
        {"row", select + " WHERE " + key + " = $1", {TEXT_TYPE}},
        {"first", select + " ORDER BY " + key + " LIMIT $1", {BIGINT_TYPE}},
        {"after", select + " WHERE " + key + " > $1 ORDER BY " + key + " LIMIT $2", {TEXT_TYPE, BIGINT_TYPE}},
        {"before", select + " WHERE " + key + " < $1 ORDER BY " + key + " DESC LIMIT 1", {TEXT_TYPE}},
        {"keys", "SELECT " + key + " FROM " + table + " ORDER BY " + key, {}},
        {"count", "SELECT count(*) FROM " + table, {}},
        // A failed statement would undo a whole batch on the server, so a key that is
        // there already makes the insert and the update write nothing instead.
        {"insert",
         "INSERT INTO " + table + " (" + columns + ") VALUES (" + parameter_list(columns_.size(), '$') +
             ") ON CONFLICT DO NOTHING",
         row_types},
        {"update",
         "UPDATE " + table + " SET " + assignment_list(columns_, '$') + " WHERE " + key + " = " + old_key +
             " AND NOT EXISTS (SELECT FROM " + table + " WHERE " + key + " = $1)",
         moved_types},
        {"update_fields", "UPDATE " + table + " SET " + assignment_list(columns_, '$', 1) + " WHERE " + key + " = $1",
         row_types},
        {"erase", "DELETE FROM " + table + " WHERE " + key + " = $1", {TEXT_TYPE}},
    };
    for (const auto& statement : statements)
        if (int16_t status = books_.prepare_statement(name(statement.name), statement.sql, statement.types))
            return status;
    return ENGINE_OK;
}

// Serves the statements that take one key and give at most one row, "row" and "before". No row is
// the ordinary answer ENGINE_NOT_FOUND and not a failure.
int16_t ServerTable::fetch_near(const char* statement, const std::string& key, Row* row) {
    Parameters parameters;
    parameters.add_text(key);
    Result result = run_prepared(books_.db(), name(statement), parameters);
    if (!succeeded(result.get())) return books_.status_of(result.get());
    if (PQntuples(result.get()) == 0) return ENGINE_NOT_FOUND;
    read_server_row(result.get(), 0, columns_, row);
    return ENGINE_OK;
}

int16_t ServerTable::rows(const std::string* after, size_t limit, std::deque<Row>* rows) {
    Parameters parameters;
    // The order follows the statements: "after" takes the key as $1 and the limit as $2, while
    // "first" has the limit alone as $1.
    if (after) parameters.add_text(*after);
    parameters.add_integer(int64_t(limit));
    Result result = run_prepared(books_.db(), name(after ? "after" : "first"), parameters);
    if (!succeeded(result.get())) {
        rows->clear();
        return books_.status_of(result.get());
    }
    size_t count = size_t(PQntuples(result.get()));
    // Rows already in the deque are filled again in place, and any beyond the count are dropped;
    // fewer than limit means the table has no more.
    rows->resize(count);
    for (size_t i = 0; i < count; ++i) read_server_row(result.get(), int(i), columns_, &(*rows)[i]);
    return ENGINE_OK;
}

// Hands every key to the caller in key order. The views point into the result, which is freed on
// return, so a key that is to be kept must be copied.
int16_t ServerTable::keys(const std::function<void(std::string_view)>& each) {
    Result result = run_prepared(books_.db(), name("keys"), Parameters());
    if (!succeeded(result.get())) return books_.status_of(result.get());
    for (int i = 0; i < PQntuples(result.get()); ++i)
        each(std::string_view(PQgetvalue(result.get(), i, 0), size_t(PQgetlength(result.get(), i, 0))));
    return ENGINE_OK;
}

int16_t ServerTable::count(int64_t* count) {
    Result result = run_prepared(books_.db(), name("count"), Parameters());
    if (!succeeded(result.get()) || PQntuples(result.get()) != 1) return status_from_server(result.get());
    *count = read_server_integer(result.get(), 0, 0);
    return ENGINE_OK;
}

int16_t ServerTable::insert(const Row& row) {
    Parameters parameters;
    parameters.add_row(row);
    int64_t changed = 0;
    if (int16_t status = books_.write(name("insert"), parameters, &changed)) return status;
    // ON CONFLICT DO NOTHING turns a key that is there into a write of no rows, which is how the
    // duplicate is recognised.
    return changed == 0 ? int16_t(ENGINE_DUPLICATE_KEY) : int16_t(ENGINE_OK);
}

int16_t ServerTable::update(const Row& row, const std::string& old_key) {
    // An unchanged key takes a statement of its own: "update" refuses a new key that already
    // exists, and here that would be the record itself.
    const bool same_key = row_key(row) == old_key;
    Parameters parameters;
    parameters.add_row(row);
    if (!same_key) parameters.add_text(old_key);
    int64_t changed = 0;
    if (int16_t status = books_.write(name(same_key ? "update_fields" : "update"), parameters, &changed)) return status;
    if (changed > 0) return ENGINE_OK;
    // Only the key was asked for, so no row written means no such record.
    if (same_key) return ENGINE_NO_RECORD;
    // Nothing was written: the record is gone, or its new key is another record's.
    Row other;
    // Looking up the new key tells the two cases apart. Moving 'A' to 'B' writes nothing: if 'B'
    // is found, it is a duplicate; if not, 'A' was missing. When both hold, the duplicate is
    // reported.
    int16_t status = fetch_near("row", row_key(row), &other);
    return status == ENGINE_OK          ? int16_t(ENGINE_DUPLICATE_KEY)
           : status == ENGINE_NOT_FOUND ? int16_t(ENGINE_NO_RECORD)
                                        : status;
}

int16_t ServerTable::erase(const std::string& key) {
    Parameters parameters;
    parameters.add_text(key);
    int64_t changed = 0;
    if (int16_t status = books_.write(name("erase"), parameters, &changed)) return status;
    return changed == 0 ? int16_t(ENGINE_NO_RECORD) : int16_t(ENGINE_OK);
}

}  // namespace

// The number of other sessions of the program in this database, or -1 with the reason in problem.
// It uses a short connection of its own, which is left out of the count by its process id and
// closed on return.
int programs_on_server(const std::string& connection, std::string* problem) {
    ServerConnection server = connect_to_server(connection, problem);
    if (!server) return -1;
    Result sessions = run_text(server.get(),
                               "SELECT count(*) FROM pg_catalog.pg_stat_activity WHERE datname = "
                               "pg_catalog.current_database() AND pid <> pg_catalog.pg_backend_pid() AND "
                               "application_name = $1",
                               {PROGRAM_NAME});
    if (!succeeded(sessions.get()) || PQntuples(sessions.get()) != 1) {
        *problem = one_line(PQerrorMessage(server.get()));
        return -1;
    }
    return std::atoi(PQgetvalue(sessions.get(), 0, 0));
}

std::unique_ptr<Backend> open_server_books(const std::string& connection, bool create, int16_t* status,
                                           std::string* problem) {
    // Books that fail to open are destroyed here along with their connection, so the caller gets
    // either usable books or nullptr with status and problem set.
    auto books = std::make_unique<ServerBooks>();
    *status = books->open(connection, create, problem);
    return *status == ENGINE_OK ? std::move(books) : nullptr;
}
