// The keyed-table engine: the program's tables, kept in one SQLite database per data
// directory, or in a database on a PostgreSQL server that the directory names (see
// engine_books_place). Every operation returns a status, 0 for success and a small
// positive number on failure; handles are small numbers handed out by the open operations.
//
// A table path names a table in the books of its directory: "TK_SCCUS" is the table
// TK_SCCUS of the books of the current directory, "/books/TK_SCCUS" that of /books.
// Field 1 of every table is its unique key, ordered as bytes; record numbers are 1-based
// positions in key order. A record whose key is not a text (a BLOB written by another
// tool) is not seen: searches, scans, positions and counts pass over it.
//
// What the engine promises:
// - Every insert, update and delete is committed and on disk when it returns, whatever
//   the write-through flag says; engine_begin_batch is the one way to group writes.
// - A busy database (another process writing) is waited for about two seconds, or as
//   long as engine_set_busy_wait says, then the call fails with ENGINE_BUSY and nothing
//   changes. On a server, as in SQLite, the books take one writer at a time.
// - A field takes only values of its own type: alpha fields texts, short, long and date
//   fields the integer puts and gets (the three are interchangeable, a get failing when
//   the value does not fit), number fields numbers. Anything else fails with
//   ENGINE_BAD_FIELD and stores nothing. A field get that fails still writes its
//   destination: the empty text or 0. Other outputs are written only on success.
// - A blank field (engine_empty_record) reads back as "" or 0; putting "" stores the
//   empty text. A record whose key field is blank cannot be inserted (ENGINE_BAD_FIELD).
// - Numbers read back with the very bits they were written with, texts byte for byte;
//   the exception is a negative zero, which is stored and read back as 0.0, so that every
//   number column holds plain REAL values any SQLite tool compares as it should. A NaN,
//   which no REAL can hold, is kept as its eight bytes (on a server, as a double precision).
// - engine_get_record gives the current record as it was read when it became current
//   (by search, first, next, insert or update), or reads it again when this engine has
//   written to the table since; a record deleted meanwhile gives ENGINE_NO_RECORD.
// - Reads share one read transaction, so that a report or a page of a pick list sees the
//   books as they stood at one moment, at the cost of one lock: the transaction begins
//   with the first read and lasts until engine_end_reads or a write (on a server, a
//   REPEATABLE READ transaction). Other connections may write to the database meanwhile;
//   the first read after that end sees their changes.
// - engine_next_record reads the records that follow in blocks; a write through the
//   engine goes into the blocks of every handle, and a change by another connection,
//   seen when the next read transaction begins, drops them.
// - A database stays open after its last table is closed, with the key order of its
//   tables, so that the next opening counts and numbers records at once; it is opened
//   again when the file at its path has been replaced, and closed by engine_exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Status codes. Only "nonzero means failure" is promised to callers.
enum EngineStatus : int16_t {
    ENGINE_OK = 0,
    ENGINE_NOT_READY = 1,      // engine_init not called, or already stopped
    ENGINE_NO_SUCH_TABLE = 2,  // database or table missing
    ENGINE_BAD_HANDLE = 3,
    ENGINE_TOO_MANY_OPEN = 4,
    ENGINE_BAD_FIELD = 5,     // field number out of range or of another type
    ENGINE_NOT_FOUND = 6,     // search found no record
    ENGINE_NO_RECORD = 7,     // no current record (empty table, bad position)
    ENGINE_END_OF_TABLE = 8,  // next past the last record, first on an empty table
    ENGINE_DUPLICATE_KEY = 9,
    ENGINE_IO_ERROR = 10,  // SQLite reported an error
    ENGINE_BUSY = 11,      // another process holds the database too long
    ENGINE_BAD_DATE = 12,
    ENGINE_EXISTS = 13,         // creating something that is already there
    ENGINE_BAD_TABLE = 14,      // a table not shaped as this engine's (field 1 the whole
                                // text key compared as bytes, every field TEXT, INTEGER or
                                // REAL) or not as the layout it was opened with
    ENGINE_NO_BATCH = 15,       // ending a batch that was not begun
    ENGINE_CLAIMED = 16,        // another program holds the claim
    ENGINE_NOT_CLAIMED = 17,    // releasing a claim this program does not hold
    ENGINE_BOOKS_CLAIMED = 18,  // another program holds the whole book
    ENGINE_SERVER_LOST = 19,    // the connection to the books' server broke and cannot
                                // be made again for now
};

// A field of a record layout. Alpha fields are declared TEXT, number fields REAL, the
// others INTEGER.
enum class FieldType { alpha, short_int, long_int, number, date };
struct FieldDef {
    const char* name;
    FieldType type;
    int width;  // characters of an alpha field; 0 for the others
};

// A limit of 0 (or below) keeps its default: 16 open tables, 32 record buffers. Opening
// beyond a limit fails with ENGINE_TOO_MANY_OPEN. Buffer size, locks, files and sort
// order are accepted and have no effect: keys always compare as bytes.
int16_t engine_set_defaults(int buffer_size, int max_tables, int max_record_buffers, int max_locks, int max_files,
                            const char* sort_order);
// Every other engine_ operation gives ENGINE_NOT_READY until engine_init. engine_exit
// closes every table and record buffer and gives up every claim; a batch still open is
// rolled back.
int16_t engine_init();
int16_t engine_exit();

// Opens an existing table; index 0 is the key order and the only index
// (ENGINE_BAD_FIELD for another). A missing database or table gives ENGINE_NO_SUCH_TABLE;
// nothing is ever created. With a layout, a table whose columns differ from it (names,
// order, declared types) is refused with ENGINE_BAD_TABLE, as is one not shaped as this
// engine's; engine_table_problem then says what differs.
int16_t engine_open_table(const char* path, int16_t* table, int index, int write_through,
                          const std::vector<FieldDef>* layout = nullptr);
// Why the last engine_open_table gave ENGINE_BAD_TABLE or ENGINE_NO_SUCH_TABLE, or could
// not reach the books on a server, as one plain line naming the table, e.g. Table
// TK_SCCUS: column 8 "tax_rate" is declared INTEGER, the program needs REAL; or Table
// TK_SCBHD is not in the database /books/tallyon.db. Empty after every other result of
// that call.
const std::string& engine_table_problem();
// Also closes the record buffers opened on the table.
int16_t engine_close_table(int16_t table);
// The buffer works with every handle of the same table; it starts blank.
int16_t engine_open_record_buffer(int16_t table, int16_t* record);
int16_t engine_close_record_buffer(int16_t record);

int16_t engine_empty_record(int16_t record);
int16_t engine_put_alpha(int16_t record, int field, const char* value);
int16_t engine_put_short(int16_t record, int field, int16_t value);
int16_t engine_put_long(int16_t record, int field, int32_t value);
int16_t engine_put_number(int16_t record, int field, double value);
int16_t engine_put_date(int16_t record, int field, int32_t value);
// Copies at most size - 1 characters and terminates; a blank field gives "".
int16_t engine_get_alpha(int16_t record, int field, int size, char* destination);
int16_t engine_get_short(int16_t record, int field, int16_t* destination);
int16_t engine_get_long(int16_t record, int field, int32_t* destination);
int16_t engine_get_number(int16_t record, int field, double* destination);
int16_t engine_get_date(int16_t record, int field, int32_t* destination);
// Where a field of a record goes in a structure of the caller's: its type, its offset and
// the bytes of its member (a text's buffer, terminator included).
struct FieldPlace {
    FieldType type;
    size_t offset;
    size_t size;
};
// Every field of the buffer in one call, field n to places[n - 1] from base, as the get of
// the place's type reads it; a field that get could not read is left as it gives it (blank,
// 0). ENGINE_BAD_FIELD, and nothing written, when the places are not one a field.
int16_t engine_get_fields(int16_t record, const std::vector<FieldPlace>& places, void* base);
// The reverse: every field of the buffer from its place, as the put of the place's type
// writes it, a text up to its terminator or the end of its buffer. ENGINE_BAD_FIELD, and
// nothing written, when the places are not one a field of its column's kind.
int16_t engine_put_fields(int16_t record, const std::vector<FieldPlace>& places, const void* base);

// Mode 0 with one key field: the record whose field 1 equals field 1 of the buffer
// becomes current. When there is none the status is nonzero (ENGINE_NOT_FOUND) and
// nothing moves. Other modes and key counts: ENGINE_BAD_FIELD.
int16_t engine_search_key(int16_t table, int16_t record, int key_fields, int mode);
// ENGINE_NO_RECORD when there is no current record.
int16_t engine_get_record(int16_t table, int16_t record);
// ENGINE_END_OF_TABLE on an empty table or past the last record; the current record
// stays. Next without a current record gives ENGINE_NO_RECORD.
int16_t engine_first_record(int16_t table);
int16_t engine_next_record(int16_t table);
// ENGINE_NO_RECORD for a number outside 1 .. count; the current record stays.
int16_t engine_goto_record(int16_t table, int32_t number);
// ENGINE_NO_RECORD when there is no current record or it was deleted meanwhile.
int16_t engine_current_record_number(int16_t table, int32_t* number);
// One query of the books unless the engine knows every key of the table already.
int16_t engine_record_count(int16_t table, int32_t* count);
// In one query: how many records of the table have a field whose whole number (as a
// KeyPart reads it) lies from low to high, and how many of those have the number field
// nonzero_field other than 0 (for 0 none are counted). A text or integer field and a
// number field, else ENGINE_BAD_FIELD.
int16_t engine_count_in_range(int16_t table, int field, int64_t low, int64_t high, int nonzero_field, int32_t* count,
                              int32_t* nonzero);
// Insert makes the new record current; a key already there gives ENGINE_DUPLICATE_KEY
// and writes nothing. Update may change the key, except to the key of another record
// (ENGINE_DUPLICATE_KEY). Delete makes the record that followed current (the new last
// record when the last one went). Update and delete of a current record that another
// connection deleted give ENGINE_NO_RECORD.
int16_t engine_insert_record(int16_t table, int16_t record);
int16_t engine_update_record(int16_t table, int16_t record);
int16_t engine_delete_record(int16_t table);

// A text made of a record's fields, as a report's sort key or the start of the keys of a
// record's children. Each part is a text field cut and blank-padded to its width on the right
// (printf's "%-W.Ws"), or a field's whole number right-aligned in the width ("%Wld") or
// zero-padded to it ("%0Wld"), wider numbers whole; the whole number of a text field is the
// number it begins with after blanks, as atol reads it. A blank field is "" or 0.
enum class KeyPartForm { text, number, zero_padded };
struct KeyPart {
    int field;
    KeyPartForm form;
    int width;
};
// A report's read of a table in one statement: every record in an order, each with its
// children, the records of another table of the same books whose keys lie from the
// record's child prefix followed by child_low to the prefix followed by child_high.
struct OrderedRead {
    // The order: the text of these parts, cut to length bytes (0: whole) and compared as
    // bytes with a to z as A to Z, records of equal texts in key order; none: key order.
    std::vector<KeyPart> order;
    size_t length = 0;
    // Only these fields of the records and of their children are read (numbered from 1; the
    // key always; empty: every field), the others coming blank, for a read that needs few.
    std::vector<int> fields, child_fields;
    // No parts: the records have no children.
    std::vector<KeyPart> child_prefix;
    std::string child_low, child_high;
    // Only the records whose field filter_field has a whole number (as a number part reads
    // it) from filter_low to filter_high; 0: every record. A text or integer field.
    int filter_field = 0;
    int64_t filter_low = 0, filter_high = 0;
};
// Reads every record of the table into the record buffer in the read's order and calls
// visit, which returns false to stop; inside visit, engine_next_child reads the record's
// children one by one, in key order, into the child buffer (a buffer of the child table),
// giving ENGINE_END_OF_TABLE after the last. The table's current record stays. A key wait
// inside visit ends the reads' transaction as ever; the read then goes on after the record
// visited, in the books as they stand. One read at a time: ENGINE_EXISTS inside another.
// A part of a field that is not there, or a text part of a number field and the reverse,
// gives ENGINE_BAD_FIELD, as does a child buffer of other books.
int16_t engine_read_in_order(int16_t table, int16_t record, const OrderedRead& read, int16_t child_record,
                             const std::function<bool()>& visit);
int16_t engine_next_child(int16_t child_record);

// Day numbers: day 1 is 1 January of year 1 of the Gregorian calendar. A year of 0 to 99
// means 1900 plus the year. Encoding an invalid date fails and stores nothing.
int16_t engine_encode_date(int month, int day, int year, int32_t* date);
int16_t engine_decode_date(int32_t date, int* month, int* day, int* year);

// Where the books of a data directory are kept: SQLite's tallyon.db in the directory,
// unless a connection string (libpq's keyword=value form or a postgresql:// URI) says they
// are in a database on a PostgreSQL server: the environment variable TALLYON_BOOKS, which
// wins, or the file tallyon.books in the directory. Passwords come only from libpq's
// password file (~/.pgpass, or the file PGPASSFILE names): a connection string that holds
// one is refused, and none is ever shown.
struct BooksPlace {
    bool on_server = false;
    std::string connection;  // on a server: the connection string
    // The books as messages name them: the database file, or the server's options that
    // say which database it is (host, port, dbname, user, service), never a password.
    std::string shown;
    // Why the connection string cannot be used, as a clause ("the connection string in
    // TALLYON_BOOKS holds a password; ..."); empty when it can.
    std::string problem;
    std::string file;  // in SQLite: the database file, through any symbolic link to it
};
BooksPlace engine_books_place(const std::string& directory);
// The place of books on a server named by a connection string itself (from says where it
// was given, for the problem), as engine_books_place gives that of a directory.
BooksPlace engine_server_place(const std::string& connection, const std::string& from);
// The file whose mode and group the copies made from a directory's books take (backups,
// exports): the database file; for books on a server the directory's tallyon.books, or the
// directory itself when TALLYON_BOOKS names them.
std::string engine_books_model(const std::string& directory);
// The file of a directory that names its server: directory + "/tallyon.books".
std::string engine_books_file(const std::string& directory);
// Writes a connection string into the directory's tallyon.books, a new file (never one that
// is there) readable and writable by its owner alone whatever the umask; false with the
// file and the reason in problem.
bool engine_name_server(const std::string& directory, const std::string& connection, std::string* problem);
// The place of the books of every directory for the rest of the run, whatever
// TALLYON_BOOKS and tallyon.books say: the server of a connection string, or with "" the
// tallyon.db of each directory. For the setup tool, which is told where to make them.
void engine_place_books(const std::string& connection);
// The problem of a connection string as engine_books_place would give it (from names
// where it was found), empty when it can be used.
std::string engine_connection_problem(const std::string& connection, const std::string& from);
// Reaches the books of a directory: ENGINE_OK when they are there, ENGINE_NO_SUCH_TABLE
// when there are none yet (no database file, a database on a server without the engine's
// own table), another status when they cannot be reached; problem then says why, as a
// clause (the server's refusal of the connection, a missing database).
int16_t engine_reach_books(const std::string& directory, std::string* problem);
// Reaches the books of a directory and checks that each table of the list is there with
// its layout: true, or false with the cause as a clause in problem (the server's refusal
// of the connection, a missing database, a missing or different table).
struct TableLayout;
bool engine_books_usable(const std::string& directory, const std::vector<TableLayout>& tables, std::string* problem);

// The database file of a data directory.
// True when the directory's database file exists.
bool engine_database_exists(const std::string& directory);
// False, with the file and the reason in problem, when the books of a directory cannot
// be written: the database file, its -wal and -shm files where they exist, and the
// directory, where SQLite makes them. True when there is no database.
bool engine_database_writable(const std::string& directory, std::string* problem);
// How many names (hard links) the database file of a directory has, through any symbolic
// link to it; 0 when there is none. SQLite names its log after the name a database is
// opened by, so a file with two names could get two logs.
int engine_database_names(const std::string& directory);
// The database file of a directory ("" is the current one): directory + "/tallyon.db".
std::string engine_database_path(const std::string& directory);

// Making a data directory's tables; used by the setup tool and tests, never by the
// program itself.
// Creates a table with these fields, field 1 its key; ENGINE_EXISTS when it is there.
// Makes the directory's database when it is missing (the directory must exist), readable
// and writable by its owner alone whatever the umask.
// Field 1 must be alpha and names must differ, else ENGINE_BAD_FIELD.
int16_t engine_create_table(const char* path, const std::vector<FieldDef>& fields);
// Groups every write that follows, on every open database, into one transaction until
// engine_end_batch (the setup tool writes large books this way, the table layer's
// transactions are these). Outside a batch each write is its own committed transaction.
// Beginning takes the write lock of every database that has a table open, so that the
// writes of a batch never find it busy: ENGINE_BUSY when another process holds one, and
// no batch is begun; a database first opened inside the batch is locked at its first
// write. Reads inside a batch see its writes. A second begin gives ENGINE_EXISTS; ending
// without commit, or a commit that fails, undoes every write of the batch, and the
// engine then reads positions, counts and records from the database again.
int16_t engine_begin_batch();
// How long every connection waits for a database held busy before it gives ENGINE_BUSY;
// 0 or below is the default of about two seconds.
int16_t engine_set_busy_wait(int milliseconds);
// For a tool that holds the books alone while it makes them: SQLite books made new from
// here on are written in SQLite's rollback journal until their first batch is committed,
// and in the write-ahead log after, so that the batch's pages are written once.
void engine_make_new_books_alone();
int16_t engine_end_batch(bool commit);
// Books on a server whose connection broke (the server stopped, the session ended): the
// beginning of reads and of a batch connects again by itself, since nothing of theirs is
// lost; a batch under way is lost with its connection, and whether a commit whose answer
// never came went through is known only from its confirmation. engine_server_lost says
// whether an open database's connection is broken; engine_reconnect connects every such
// one again (ENGINE_OK, or ENGINE_SERVER_LOST while the server cannot be reached), its
// records then read from the books again.
bool engine_server_lost();
int16_t engine_reconnect();
// A new id for one confirmation, unique among the programs on the books.
std::string engine_confirmation_id();
// Inside a batch: the id is written into the confirmations table of every database of the
// batch on a server, in the batch's transaction, so that it is there exactly when the
// batch's writes are. SQLite's books have no such table and need none.
int16_t engine_note_confirmation(const std::string& id);
// Whether the writes of a confirmation reached the books: its id is in the confirmations
// table of a database on a server.
int16_t engine_confirmation_stored(const std::string& id, bool* stored);
// Ends the read transaction that the reads have shared, on every open database. The
// program calls it before every blocking wait (a key read, the printer's delays), so
// that no transaction is held while the operator thinks and other programs can write
// and checkpoint; a batch's transaction is left alone, so end a batch before waiting.
int16_t engine_end_reads();
// While reads are kept, engine_end_reads leaves the read transaction open, so that a report
// printed from its first record to its last byte reads one moment of the books across the
// printer's waits, whatever other programs write meanwhile; keeping them no longer ends
// that transaction as engine_end_reads does. A write, or a batch, still ends it: a run that
// keeps its reads only reads. engine_exit stops keeping them.
int16_t engine_keep_reads(bool keep);
// The version of the books of a directory, a number the database keeps for the program
// (SQLite's user_version): 0 for books no program has marked. Setting it inside a batch
// is one of the batch's writes; reading it waits for no writer.
int16_t engine_books_version(const std::string& directory, int32_t* version);
int16_t engine_set_books_version(const std::string& directory, int32_t version);
// Runs the engine's own checks on the database of a directory (PRAGMA integrity_check).
bool engine_check_integrity(const std::string& directory);

// Copies of the books, for the books tool and the purge's backup. Each works on its own
// connections, beside the tables this engine has open.
//
// A table of a database file and the layout it must have.
struct TableLayout {
    std::string name;
    const std::vector<FieldDef>* fields;
    bool optional = false;  // books of an earlier version may lack it: passed over where missing
};
// Writes a backup of a directory's books into a new file (never over one that is there).
// The copy holds the books as one moment saw them, every transaction committed by then and
// nothing of one still being written, while programs go on working; it takes no lock of
// the programs. Of SQLite's books it is SQLite's online backup in one step; of books on a
// server, an SQLite database of the same tables and records read in one REPEATABLE READ
// transaction, so that a restore and a copy take either. The file is a single file
// (rollback journal, not a write-ahead log), passes the integrity check, and has the
// permission bits and group of engine_books_model (files.h). False with the reason in
// problem; a file that could not be completed is removed.
// The tables are those of the books; SQLite's copy takes every page whatever they are.
bool engine_backup_books(const std::string& directory, const std::string& file, const std::vector<TableLayout>& tables,
                         std::string* problem);
// Checks a database file read-only: SQLite's integrity check, then each table against
// its layout as engine_open_table checks it. True when all is well; otherwise false with
// one plain line a problem (a file that is no database gives one line).
bool engine_check_database_file(const std::string& file, const std::vector<TableLayout>& tables,
                                std::vector<std::string>* problems);
// Replaces the content of a directory's books with that of a database file, through
// SQLite's online backup into the live database in one transaction, never by copying
// the file over it (a write-ahead log left beside it would be replayed onto the copy).
// The database keeps its file, mode and journal; a directory without books gets new ones,
// the owner's alone, as the setup tool makes them. The caller has checked the file and
// holds the programs' lock (books_lock.h). False with the reason in problem: when the
// copy could not be made the books are as they were; after it, the integrity check of
// the books is the one that failed.
// Books on a server have their tables emptied and filled from the file (or made, in a
// database without books) in one transaction that holds the books' write lock, then
// compared with the file record for record. It refuses, changing nothing, while a program is connected to them
// (engine_programs_on_server); the caller has checked the file.
bool engine_restore_books(const std::string& directory, const std::string& file, const std::vector<TableLayout>& tables,
                          std::string* problem);
// How many TALLYON programs are connected to books on a server: the server's sessions on
// their database whose application name is the program's, "tallyon", unless the
// connection string names another. -1 with the reason in problem when the server cannot
// be asked.
int engine_programs_on_server(const BooksPlace& place, std::string* problem);
// The application name the connections to a server give unless their connection string
// names one: "tallyon", or the tool's own name, so that the tools are not taken for programs.
void engine_set_application_name(const std::string& name);

// Copies books from one place to another that holds none: every table of the list, with
// its records and the books' version, read from the source as one moment saw them (of
// SQLite's books a read transaction, on a server one REPEATABLE READ transaction), so that
// programs may go on working on the source meanwhile; written in one transaction of the
// target, SQLite's file made new (its owner's alone) or the tables made in the server's
// database. Afterwards the target is read again and compared record for record with the
// source at that same moment. records counts the records copied. False with the reason in
// problem: the target then holds nothing of the copy, unless the comparison failed, which
// names the first record that differs.
bool engine_copy_books(const BooksPlace& from, const BooksPlace& to, const std::vector<TableLayout>& tables,
                       long* records, std::string* problem);

// Claims: several programs on the same books at once. A screen that has a record open for
// change claims it, and a run over the whole book claims the whole book, so that no other
// program changes what this one is changing. A claim names a record by its kind, a small
// number per table (the table layer's slot), and its key as a number (a bill 1-99999, a
// customer 1-9999, a service 100-999, the company record 0), so that every record has a
// lock of its own without hashing.
//
// What the claims promise:
// - A claim is held until this program releases it or ends, however it ends:
//   engine_close_claims, engine_exit, its exit, a kill, a closed terminal, a lost
//   connection. Nothing is written for a claim, so nothing is left to clean up or to go
//   stale, and no claim runs out while its program lives.
// - Claims never wait: one that another program holds is refused at once.
// - A claim taken again by the program that holds it is granted and counted: it is held
//   until released as often as it was taken. The same holds for the whole book.
// - The whole-book claim is refused while any other program holds a claim, and while it
//   is held every other program's claims are refused; the program that holds it may
//   claim records as well.
// - Claims bind only programs that ask for them: reads and writes of the tables never
//   look at them.
// - A process forked from a program holds none of its claims and has joined no books.
//
// Over the SQLite books the claims are POSIX record locks on bytes of a file beside the
// database, tallyon.claims, which the kernel drops with the process (the layout is in
// engine/engine_claims_file.h). Over a database server the same calls are session advisory
// locks of a connection the engine keeps for the claims alone, which the server drops with
// the session (TCP keepalives of about a minute end the session of a machine that
// vanished): a record is pg_try_advisory_lock(books, kind and number), the whole book
// pg_try_advisory_lock on a key of its own, which every program holding a record claim
// holds through pg_try_advisory_lock_shared (the keys are in
// engine/engine_server_claims.cpp). The holder of a refused claim is its session in
// pg_locks, named by the application_name ("user on terminal") its program gave that
// connection in pg_stat_activity; the programs that keep the whole book from this one are
// the other sessions that hold the book's key. Nothing is stored for the claims, so the
// books need no table of their own for them.
constexpr int ENGINE_CLAIM_KINDS = 8;             // kinds 0 to 7
constexpr int32_t ENGINE_CLAIM_NUMBERS = 100000;  // numbers 0 to 99999

// Joins the programs on the books of a directory ("" is the current one) for the rest of
// the run, or until engine_close_claims; the claims that follow are claims on these
// books. The others know this program by its user and its terminal. Joining the books
// already joined changes nothing; joining others gives up every claim on the first.
// ENGINE_NO_SUCH_TABLE when the directory holds no database (on a server, no books);
// ENGINE_IO_ERROR when the claims cannot be kept beside it (the server cannot be reached);
// either with the file or the server's reason in problem.
int16_t engine_open_claims(const std::string& directory, std::string* problem);
// Gives up every claim and leaves the books; nothing when none were joined.
int16_t engine_close_claims();
// ENGINE_OK when this program holds the claim now. ENGINE_CLAIMED when another program
// holds it, ENGINE_BOOKS_CLAIMED when another program holds the whole book, with who that
// is in holder: "user on terminal", the user alone for a program without a terminal, ""
// when it cannot be told. ENGINE_BAD_FIELD for
// a kind or number outside the ranges above; ENGINE_NOT_READY before engine_open_claims;
// ENGINE_IO_ERROR when the system refuses the lock for another reason. holder may be null.
int16_t engine_claim_record(int kind, int32_t number, std::string* holder);
// ENGINE_NOT_CLAIMED when this program does not hold the claim.
int16_t engine_release_record(int kind, int32_t number);
// The whole book, for a run over all of it. ENGINE_CLAIMED while another program holds a
// claim, with how many other programs hold one in other_programs (at least 1); this
// program's own claims stay as they were. other_programs may be null.
int16_t engine_claim_books(int* other_programs);
// ENGINE_NOT_CLAIMED when this program does not hold the whole book.
int16_t engine_release_books();
// Every claim this program holds, the records and the whole book; the books stay joined.
int16_t engine_release_all();
