#include "store/tables.h"

#include "platform/engine.h"
#include "store/records.h"
#include "store/table_layouts.h"
#include "ui/messages.h"

int16_t table_handles[SLOT_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
int16_t record_handles[SLOT_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
bool first_pending = false;

BooksBusyWait books_busy_wait;
BooksServerWait books_server_wait;

namespace {

// Each try while the books are busy waits this long, so that the wait answers the
// operator at once; the first one waits as long as the engine always does.
constexpr int BUSY_TRY_MS = 250;

bool in_transaction = false;

// Runs a write, or the beginning of a transaction, again while the books are busy and
// the installed wait keeps trying.
template <typename Write>
int while_books_busy(Write write) {
    int status = write();
    if (status != ENGINE_BUSY || !books_busy_wait.keep_trying) return status;
    engine_set_busy_wait(BUSY_TRY_MS);
    for (int tries = 1; status == ENGINE_BUSY && books_busy_wait.keep_trying(tries); ++tries) status = write();
    engine_set_busy_wait(0);
    if (books_busy_wait.done) books_busy_wait.done();
    return status;
}

// A write inside a transaction holds the lock already.
template <typename Write>
int write_through(Write write) {
    return in_transaction ? write() : while_books_busy(write);
}

TableFailureHook table_failure_hook = nullptr;

// Records the status of an opening or closing; a failure goes to the hook, naming the table.
int checked(int16_t status, const char* table) {
    last_table_status = status;
    if (status != 0 && table_failure_hook) table_failure_hook(status, table);
    return status;
}

int open_table_at(const std::string& path, const char* name, int slot, int index, bool missing_is_failure = true) {
    // A table whose columns differ from the slot's record layout is refused like a damaged one.
    int16_t opened = engine_open_table(path.c_str(), &table_handles[slot], index, 1, &table_fields(slot));
    if (opened == ENGINE_NO_SUCH_TABLE && !missing_is_failure) {
        last_table_status = opened;
        table_handles[slot] = -1;
        return opened;
    }
    int status = checked(opened, name);
    if (status != 0) return status;
    status = checked(engine_open_record_buffer(table_handles[slot], &record_handles[slot]), name);
    if (status != 0) {
        engine_close_table(table_handles[slot]);
        table_handles[slot] = record_handles[slot] = -1;
    }
    return status;
}

}  // namespace

// Room for the six tables and the audit table that a confirmation writes beside them.
int db_start() {
    last_table_status = engine_set_defaults(0, SLOT_AUDIT + 1, 0, 0, 0, nullptr);
    if (last_table_status != 0) return 0;
    last_table_status = engine_init();
    if (last_table_status != 0) return 0;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) table_handles[slot] = record_handles[slot] = -1;
    return 1;
}

void db_stop() { engine_exit(); }

void set_table_failure_hook(TableFailureHook hook) { table_failure_hook = hook; }

int open_table(const char* name, int slot, int index) {
    return open_table_at(std::string(slot == SLOT_COMPANY ? "" : data_directory) + name, name, slot, index);
}

int open_table_if_there(const char* name, int slot) {
    return open_table_at(std::string(data_directory) + name, name, slot, 0, false);
}

int open_table_of(const std::string& directory, int slot) {
    return open_table_at(directory + "/" + table_name(slot), table_name(slot), slot, 0);
}

int create_table_of(const std::string& directory, int slot) {
    return engine_create_table((directory + "/" + table_name(slot)).c_str(), table_fields(slot));
}

// Closing the table closes its record buffer too, so a buffer that would not close still
// leaves nothing open.
int close_table(int slot) {
    if (table_handles[slot] == -1) return 0;
    int buffer_status = engine_close_record_buffer(record_handles[slot]);
    int table_status = engine_close_table(table_handles[slot]);
    table_handles[slot] = record_handles[slot] = -1;
    return checked(int16_t(buffer_status != 0 ? buffer_status : table_status), table_name(slot));
}

void close_all_tables() {
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (table_handles[slot] != -1) close_table(slot);
}

// On a miss the record buffer keeps the key in field 1 and blanks elsewhere, so the
// table's get operation still gives the key and empty values.
int find_key(int slot, const char* key) {
    engine_empty_record(record_handles[slot]);
    engine_put_alpha(record_handles[slot], 1, key);
    last_table_status = engine_search_key(table_handles[slot], record_handles[slot], 1, 0);
    if (last_table_status != 0) return last_table_status;
    return engine_get_record(table_handles[slot], record_handles[slot]);
}

int next_record(int slot) {
    if (first_pending) {
        last_table_status = engine_first_record(table_handles[slot]);
        first_pending = false;
    } else {
        last_table_status = engine_next_record(table_handles[slot]);
    }
    if (last_table_status != 0) return last_table_status;
    return engine_get_record(table_handles[slot], record_handles[slot]);
}

// A scan inside visit sets the flag for its own first read, which takes it again, so
// this scan reads on from where it stood.
void for_each_record(int slot, const std::function<bool()>& visit) {
    first_pending = true;
    while (next_record(slot) == 0) {
        get_record(slot);
        if (!visit()) return;
    }
}

int goto_record(int slot, int32_t number) {
    engine_goto_record(table_handles[slot], number);
    return engine_get_record(table_handles[slot], record_handles[slot]);
}

int32_t current_record_number(int slot) {
    int32_t number = -1;
    if (engine_current_record_number(table_handles[slot], &number) != 0) return -1;
    return number;
}

int32_t record_count(int slot) {
    int32_t count = 0;
    engine_record_count(table_handles[slot], &count);
    return count;
}

int count_in_range(int slot, int field, long low, long high, int nonzero_field, int32_t* count, int32_t* nonzero) {
    *count = *nonzero = 0;
    return engine_count_in_range(table_handles[slot], field, low, high, nonzero_field, count, nonzero);
}

int insert_record(int slot) {
    last_table_status = int16_t(
        write_through([&] { return engine_insert_record(table_handles[slot], record_handles[slot]); }));
    return last_table_status;
}

int update_record(int slot) {
    return write_through([&] { return engine_update_record(table_handles[slot], record_handles[slot]); });
}

int delete_record(int slot) {
    return write_through([&] { return engine_delete_record(table_handles[slot]); });
}

int books_version(int32_t* version) { return engine_books_version(data_directory, version); }

int set_books_version(int32_t version) { return engine_set_books_version(data_directory, version); }

int set_books_version_of(const std::string& directory, int32_t version) {
    return engine_set_books_version(directory, version);
}

int begin_transaction() {
    int status = while_books_busy([] { return engine_begin_batch(); });
    in_transaction = status == 0;
    return status;
}

int commit_transaction() {
    in_transaction = false;
    return engine_end_batch(true);
}

void roll_back_transaction() {
    in_transaction = false;
    engine_end_batch(false);
}

bool books_server_lost() { return engine_server_lost(); }

int reconnect_books() { return engine_reconnect(); }

std::string new_confirmation_id() { return engine_confirmation_id(); }

int note_confirmation(const std::string& id) { return engine_note_confirmation(id); }

int confirmation_stored(const std::string& id, bool* stored) { return engine_confirmation_stored(id, stored); }
