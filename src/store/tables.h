// The table access layer: each table bound to a numbered slot (SLOT_SERVICE ..
// SLOT_COMPANY of store/records.h), searched by key, scanned in key order and positioned
// by record number, over the keyed-table engine. Every screen, report, utility and tool
// reaches its tables through these calls and the get and put operations of
// store/records.h.
//
// Results: every int operation returns 0 for success and the engine's nonzero status on
// failure, except current_record_number (a number or -1), record_count (a count) and
// db_start (1 ready, 0 not).
//
// last_table_status (ui/messages.h, shown by every error window) is set by db_start,
// open_table, open_table_of, close_table, find_key, next_record (and so for_each_record)
// and insert_record, to the status of the engine call each makes (0 on success).
// goto_record, current_record_number, update_record and delete_record leave it alone, so
// an error window after a failed update or delete shows the status of the last call
// before it.
//
// A failure to open or close a table goes to the table failure hook, which the program
// sets to end the run through the error window; without a hook it is a status the caller
// sees.
//
// Calling patterns:
// - Find: find_key, then the table's get operation when it returned 0. On a miss the
//   slot's record buffer holds the key in field 1 and blanks elsewhere, so a get after a
//   miss gives the key and empty values (start-up relies on this for the company); the
//   record instance itself is never touched by find_key.
// - Scan: for_each_record. A scan that moves the table itself between its reads (the
//   purge, which goes back after each deletion) sets first_pending = true right before the
//   first next_record, then calls next_record and the get operation until next_record
//   returns nonzero. At the end of the table the current record stays the last one.
// - Write a new record: fill the instance, put operation, insert_record; the new record
//   becomes current.
// - Change a record: make it current (find or scan), change the instance, put operation,
//   update_record.
// - Delete: make it current, delete_record; the record that followed it becomes current.
// - Remember and come back: current_record_number while the record is current, later
//   goto_record and the get operation. A number outside 1 .. count keeps the previous
//   current record (goto_record then returns that record's get status, usually 0).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

constexpr int SLOT_COUNT = 8;

extern int16_t table_handles[SLOT_COUNT];  // -1 marks a closed slot
extern int16_t record_handles[SLOT_COUNT];
// When set, the next next_record on any slot starts at the first record and clears it.
// One flag serves every slot, so a scan inside another scan's loop sets it right before
// its own first next_record and does not disturb the outer scan.
extern bool first_pending;

// While another program holds the books' write lock, a transaction cannot begin and a
// write outside one cannot go through. The table layer then tries again for as long as
// keep_trying says, called after every try that found the books busy (tries counts them
// from 1), and calls done once the trying is over, whichever way; the screens install a
// wait that says so and lets the operator stop it, while the screen keeps what was typed.
// Without keep_trying the busy status is returned at once. ENGINE_BUSY is returned when
// keep_trying gave up; nothing was written then.
struct BooksBusyWait {
    bool (*keep_trying)(int tries) = nullptr;
    void (*done)() = nullptr;
};
extern BooksBusyWait books_busy_wait;

// When the connection to the books' server breaks, the writes of a transaction are lost
// with it, or its commit goes unanswered. write_all_or_nothing (store/all_or_nothing.h)
// then connects again, trying for as long as keep_trying says (called after every try
// that could not reach the server, tries counting from 1), and calls done once the trying
// is over; the screens install a wait that says so and lets the operator give up, while
// the screen keeps what was typed. Without keep_trying one try is made.
struct BooksServerWait {
    bool (*keep_trying)(int tries) = nullptr;
    void (*done)() = nullptr;
};
extern BooksServerWait books_server_wait;

// Whether the connection to the books' server broke; connecting again (0, or
// ENGINE_SERVER_LOST while the server cannot be reached).
bool books_server_lost();
int reconnect_books();
// Each confirmation's id goes into the books inside its transaction, so that after a lost
// connection its writes are known to be stored or not (books on a server; nothing on SQLite).
std::string new_confirmation_id();
int note_confirmation(const std::string& id);
int confirmation_stored(const std::string& id, bool* stored);

// Called with the engine's status and the table's name when a table cannot be opened or
// closed, once last_table_status holds the status. The program installs one that shows
// fatal error 1 and ends the run (app/table_failures.h); when there is none, or it
// returns, the call gives the status back and the slot is left closed.
using TableFailureHook = void (*)(int status, const char* table);
void set_table_failure_hook(TableFailureHook hook);  // nullptr: failures are statuses only

int db_start();
void db_stop();
// Opens the table into a closed slot (the company table by bare name, the others after
// data_directory); index 0 is the key order.
int open_table(const char* name, int slot, int index);
// open_table for a table that books of earlier versions lack (the audit table): one that
// is not there gives ENGINE_NO_SUCH_TABLE, not a failure for the hook.
int open_table_if_there(const char* name, int slot);
// Opens the slot's own table (store/records.h) from the books of a directory, in key
// order, for the tools, which name the books they work on.
int open_table_of(const std::string& directory, int slot);
// Makes the slot's table, empty, in the books of a directory (their database made first
// when missing, its owner's alone): for the setup tool, never the program.
// ENGINE_EXISTS when it is there.
int create_table_of(const std::string& directory, int slot);
// 0 for a closed slot, which stays closed.
int close_table(int slot);
void close_all_tables();
// The record whose key is this text becomes current and is read into the slot's buffer.
int find_key(int slot, const char* key);
// The next record in key order, or the first one when first_pending is set.
int next_record(int slot);
// Every record of the slot's table in key order, each read into the slot's record
// instance before visit sees it; visit returns false to stop. The table stays on the last
// record visited, so that visit may update it or take its record number. A scan of
// another slot inside visit leaves this one where it is.
void for_each_record(int slot, const std::function<bool()>& visit);
// The record at a 1-based position in key order becomes current and is read.
int goto_record(int slot, int32_t number);
// The current record's 1-based position in key order; -1 when there is none.
int32_t current_record_number(int slot);
// How many records the slot's table holds; 0 when it cannot tell.
int32_t record_count(int slot);
// In one read of the books: how many records of the slot's table have a field whose whole
// number lies from low to high, and how many of those have the number field nonzero_field
// other than 0 (fields numbered from 1; 0 counts none). 0, or the engine's status.
int count_in_range(int slot, int field, long low, long high, int nonzero_field, int32_t* count, int32_t* nonzero);
int insert_record(int slot);
int update_record(int slot);
int delete_record(int slot);

// The version of the books of the data directory, a number the database keeps for the
// program (0 for books no program has marked); setting it in a transaction is one of its
// writes. 0, or the engine's status.
int books_version(int32_t* version);
int set_books_version(int32_t version);
// The same for the books of a directory named, as the setup tool marks those it makes.
int set_books_version_of(const std::string& directory, int32_t version);

// Records that belong together are written in one transaction: everything written between
// begin_transaction and commit_transaction is on disk at once or not at all, and
// roll_back_transaction (or a failed commit) undoes all of it. Reads in between see the
// transaction's own writes. 0, or the engine's status. A transaction takes the books'
// write lock when it begins, so its writes never find the books busy. The program's
// writes go through write_all_or_nothing (store/all_or_nothing.h), which pairs them.
int begin_transaction();
int commit_transaction();
void roll_back_transaction();
