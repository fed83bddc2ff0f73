// Searching, moving through a table in key order, and writing its records. A handle's
// current record is held as its key, so that it stays right while other records come
// and go; record numbers come from the table's key index.
#include <utility>

#include "platform/engine.h"
#include "platform/engine/engine_state.h"

namespace {

void make_current(TableHandle& handle, Row row) {
    handle.current_key = row_key(row);
    handle.loaded = std::move(row);
    handle.loaded_generation = handle.table->generation;
}

// Runs a select of one record; ENGINE_NOT_FOUND when there is none.
int16_t fetch(StatementRun& run, const Table& table, Row* row) {
    int result = run.step();
    if (result == SQLITE_DONE) return ENGINE_NOT_FOUND;
    if (result != SQLITE_ROW) return status_from_sqlite(result);
    read_row(run.get(), table.columns, row);
    return ENGINE_OK;
}

int16_t fetch_near(const Statement& statement, const Table& table, const std::string& key, Row* row) {
    StatementRun run(statement);
    bind_text(run.get(), 1, key);
    return fetch(run, table, row);
}

// Makes the record that follows the key current, else the one before it.
void move_off(TableHandle& handle, const std::string& key) {
    Row row;
    Table& table = *handle.table;
    int16_t status = fetch_near(table.sql.after, table, key, &row);
    if (status == ENGINE_NOT_FOUND) status = fetch_near(table.sql.before, table, key, &row);
    if (status == ENGINE_OK) make_current(handle, std::move(row));
    else if (status == ENGINE_NOT_FOUND) handle.current_key.reset();
}

const std::string* buffer_key(const RecordBuffer& record) {
    return std::get_if<std::string>(&record.values[0]);
}

int16_t run_write(Database& database, StatementRun& run) {
    int result = run.step();
    if (result == SQLITE_DONE) return ENGINE_OK;
    after_write_failure(database);
    return status_from_sqlite(result);
}

void note_change(Table& table) { ++table.generation; }

}  // namespace

int16_t engine_search_key(int16_t table, int16_t record, int key_fields, int mode) {
    TableHandle* handle;
    RecordBuffer* buffer;
    if (int16_t status = use_pair(table, record, &handle, &buffer)) return status;
    if (key_fields != 1 || mode != 0) return ENGINE_BAD_FIELD;
    const std::string* key = buffer_key(*buffer);
    if (!key) return ENGINE_NOT_FOUND;
    Row row;
    if (int16_t status = fetch_near(handle->table->sql.row, *handle->table, *key, &row))
        return status;
    make_current(*handle, std::move(row));
    return ENGINE_OK;
}

int16_t engine_get_record(int16_t table, int16_t record) {
    TableHandle* handle;
    RecordBuffer* buffer;
    if (int16_t status = use_pair(table, record, &handle, &buffer)) return status;
    if (!handle->current_key) return ENGINE_NO_RECORD;
    if (handle->loaded_generation != handle->table->generation) {
        Row row;
        int16_t status = fetch_near(handle->table->sql.row, *handle->table, *handle->current_key, &row);
        if (status) return status == ENGINE_NOT_FOUND ? int16_t(ENGINE_NO_RECORD) : status;
        make_current(*handle, std::move(row));
    }
    buffer->values = handle->loaded;
    return ENGINE_OK;
}

int16_t engine_first_record(int16_t table) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    Row row;
    StatementRun run(handle->table->sql.first);
    if (int16_t status = fetch(run, *handle->table, &row))
        return status == ENGINE_NOT_FOUND ? int16_t(ENGINE_END_OF_TABLE) : status;
    make_current(*handle, std::move(row));
    return ENGINE_OK;
}

int16_t engine_next_record(int16_t table) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    if (!handle->current_key) return ENGINE_NO_RECORD;
    Row row;
    if (int16_t status = fetch_near(handle->table->sql.after, *handle->table, *handle->current_key, &row))
        return status == ENGINE_NOT_FOUND ? int16_t(ENGINE_END_OF_TABLE) : status;
    make_current(*handle, std::move(row));
    return ENGINE_OK;
}

int16_t engine_goto_record(int16_t table, int32_t number) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    Table& shared = *handle->table;
    if (int16_t status = ensure_index(shared)) return status;
    if (number < 1 || number > shared.index.size()) return ENGINE_NO_RECORD;
    handle->current_key = shared.index.key_at(number - 1);
    handle->loaded_generation = 0;
    return ENGINE_OK;
}

int16_t engine_current_record_number(int16_t table, int32_t* number) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    if (!number) return ENGINE_BAD_FIELD;
    if (!handle->current_key) return ENGINE_NO_RECORD;
    if (int16_t status = ensure_index(*handle->table)) return status;
    int32_t position = handle->table->index.position_of(*handle->current_key);
    if (position < 0) return ENGINE_NO_RECORD;
    *number = position + 1;
    return ENGINE_OK;
}

int16_t engine_record_count(int16_t table, int32_t* count) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    if (!count) return ENGINE_BAD_FIELD;
    if (int16_t status = ensure_index(*handle->table)) return status;
    *count = handle->table->index.size();
    return ENGINE_OK;
}

int16_t engine_insert_record(int16_t table, int16_t record) {
    TableHandle* handle;
    RecordBuffer* buffer;
    if (int16_t status = use_pair(table, record, &handle, &buffer)) return status;
    const std::string* key = buffer_key(*buffer);
    if (!key) return ENGINE_BAD_FIELD;
    Table& shared = *handle->table;
    if (int16_t status = begin_write(*shared.database)) return status;
    {
        StatementRun run(shared.sql.insert);
        bind_row(run.get(), 1, buffer->values);
        if (int16_t status = run_write(*shared.database, run)) return status;
    }
    note_change(shared);
    if (shared.index_valid) shared.index.insert(*key);
    make_current(*handle, buffer->values);
    return ENGINE_OK;
}

int16_t engine_update_record(int16_t table, int16_t record) {
    TableHandle* handle;
    RecordBuffer* buffer;
    if (int16_t status = use_pair(table, record, &handle, &buffer)) return status;
    if (!handle->current_key) return ENGINE_NO_RECORD;
    const std::string* key = buffer_key(*buffer);
    if (!key) return ENGINE_BAD_FIELD;
    Table& shared = *handle->table;
    const std::string old_key = *handle->current_key;
    if (int16_t status = begin_write(*shared.database)) return status;
    {
        StatementRun run(shared.sql.update);
        bind_row(run.get(), 1, buffer->values);
        bind_text(run.get(), int(buffer->values.size()) + 1, old_key);
        if (int16_t status = run_write(*shared.database, run)) return status;
    }
    if (sqlite3_changes(shared.database->db()) == 0) return ENGINE_NO_RECORD;
    note_change(shared);
    if (shared.index_valid && *key != old_key) {
        shared.index.erase(old_key);
        shared.index.insert(*key);
    }
    make_current(*handle, buffer->values);
    return ENGINE_OK;
}

int16_t engine_delete_record(int16_t table) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    if (!handle->current_key) return ENGINE_NO_RECORD;
    Table& shared = *handle->table;
    const std::string key = *handle->current_key;
    if (int16_t status = begin_write(*shared.database)) return status;
    {
        StatementRun run(shared.sql.erase);
        bind_text(run.get(), 1, key);
        if (int16_t status = run_write(*shared.database, run)) return status;
    }
    if (sqlite3_changes(shared.database->db()) == 0) return ENGINE_NO_RECORD;
    note_change(shared);
    if (shared.index_valid) shared.index.erase(key);
    move_off(*handle, key);
    return ENGINE_OK;
}
