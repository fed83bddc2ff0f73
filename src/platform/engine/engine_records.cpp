// Searching, moving through a table in key order, and writing its records. A handle's
// current record is held as its key, so that it stays right while other records come
// and go; record numbers come from the table's key index, moves in key order from the
// blocks read ahead.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/engine/engine_state.h"

namespace {

void make_current(TableHandle& handle, Row row) {
    handle.current_key = row_key(row);
    handle.loaded = std::move(row);
    handle.loaded_ahead = nullptr;
    handle.loaded_generation = handle.table->generation;
}

// A record of the handle's block, which is not copied until the block is read again.
void make_current(TableHandle& handle, const Row* row) {
    handle.current_key = row_key(*row);
    handle.loaded_ahead = row;
    handle.loaded_generation = handle.table->generation;
}

// A record just written, known by its key: read again only when it is asked for, since a
// run of writes seldom asks and a copy of every record written cost more than its write.
void make_current(TableHandle& handle, const std::string& key) {
    handle.current_key = key;
    handle.loaded.clear();
    handle.loaded_ahead = nullptr;
    handle.loaded_generation = 0;
}

// Before the handle's block is read again, a current record that is a row of it is copied.
void keep_loaded(TableHandle& handle) {
    if (handle.loaded_ahead && handle.loaded_generation == handle.table->generation)
        handle.loaded = *handle.loaded_ahead;
    handle.loaded_ahead = nullptr;
}

// The record that follows a key in key order (the first for no key), from the handle's
// block, which is read ahead when it does not know; ENGINE_NOT_FOUND when there is none.
int16_t following(TableHandle& handle, const std::string* key, const Row** row) {
    Ahead answer = look_ahead(handle.ahead, *handle.table, key, row);
    if (answer == Ahead::unknown) {
        keep_loaded(handle);
        if (int16_t status = read_ahead(handle.ahead, *handle.table, key)) return status;
        extend_index(*handle.table, handle.ahead);
        answer = look_ahead(handle.ahead, *handle.table, key, row);
    }
    return answer == Ahead::found ? ENGINE_OK : ENGINE_NOT_FOUND;
}

// The record of a key, from the handle's block when it knows; ENGINE_NOT_FOUND when there
// is none.
int16_t record_of(TableHandle& handle, const std::string& key, Row* row) {
    const Row* held = nullptr;
    switch (look_up(handle.ahead, *handle.table, key, &held)) {
    case Ahead::found: *row = *held; return ENGINE_OK;
    case Ahead::none: return ENGINE_NOT_FOUND;
    case Ahead::unknown: break;
    }
    return handle.table->sql->row(key, row);
}

// Makes the record that follows the key current, else the one before it. The records
// that follow are read ahead: a purge deletes them one after another.
void move_off(TableHandle& handle, const std::string& key) {
    Table& table = *handle.table;
    const Row* next = nullptr;
    if (begin_reads(*table.database)) return;
    int16_t status = following(handle, &key, &next);
    if (status == ENGINE_OK) {
        make_current(handle, next);
        return;
    }
    Row row;
    if (status == ENGINE_NOT_FOUND) status = table.sql->before(key, &row);
    if (status == ENGINE_OK)
        make_current(handle, std::move(row));
    else if (status == ENGINE_NOT_FOUND)
        handle.current_key.reset();
}

// Finds in key order in a row that make it worth reading a block again after one that was
// read for nothing: finds in no order seldom come so many in a row.
constexpr int LONG_RUN_OF_FINDS = 8;

// The record of a find's key from the handle's block. While the finds run in key order a
// block the key is not in is read after the last key found, so that finding records one
// after another reads a block now and then instead of a record each time.
Ahead found_ahead(TableHandle& handle, const std::string& key, const Row** row, int16_t* status) {
    Table& table = *handle.table;
    *status = ENGINE_OK;
    const bool in_order = handle.last_found && *handle.last_found < key;
    handle.finds_in_order = in_order ? handle.finds_in_order + 1 : 0;
    Ahead answer = look_up(handle.ahead, table, key, row);
    if (answer != Ahead::unknown) {
        handle.finds_sparse = false;
        return answer;
    }
    if (!in_order || (handle.finds_sparse && handle.finds_in_order < LONG_RUN_OF_FINDS)) return answer;
    keep_loaded(handle);
    if ((*status = read_ahead_for_find(handle.ahead, table, *handle.last_found))) return Ahead::unknown;
    extend_index(table, handle.ahead);
    answer = look_up(handle.ahead, table, key, row);
    handle.finds_sparse = answer == Ahead::unknown;
    if (handle.finds_sparse) handle.finds_in_order = 0;
    return answer;
}

const std::string* buffer_key(const RecordBuffer& record) { return std::get_if<std::string>(&record.values[0]); }

int16_t written(Database& database, int16_t status) {
    if (status) after_write_failure(database);
    return status;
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
    if (int16_t status = begin_reads(*handle->table->database)) return status;
    int16_t status = ENGINE_OK;
    const Row* held = nullptr;
    const Ahead answer = found_ahead(*handle, *key, &held, &status);
    if (status) return status;
    handle->last_found = *key;
    if (answer == Ahead::found) {
        make_current(*handle, held);
        return ENGINE_OK;
    }
    if (answer == Ahead::none) return ENGINE_NOT_FOUND;
    Row row;
    if ((status = handle->table->sql->row(*key, &row))) return status;
    make_current(*handle, std::move(row));
    return ENGINE_OK;
}

int16_t engine_get_record(int16_t table, int16_t record) {
    TableHandle* handle;
    RecordBuffer* buffer;
    if (int16_t status = use_pair(table, record, &handle, &buffer)) return status;
    if (!handle->current_key) return ENGINE_NO_RECORD;
    if (handle->loaded_generation != handle->table->generation) {
        if (int16_t status = begin_reads(*handle->table->database)) return status;
        Row row;
        int16_t status = record_of(*handle, *handle->current_key, &row);
        if (status) return status == ENGINE_NOT_FOUND ? int16_t(ENGINE_NO_RECORD) : status;
        make_current(*handle, std::move(row));
    }
    buffer->values = handle->loaded_ahead ? *handle->loaded_ahead : handle->loaded;
    return ENGINE_OK;
}

int16_t engine_first_record(int16_t table) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    if (int16_t status = begin_reads(*handle->table->database)) return status;
    const Row* row = nullptr;
    if (int16_t status = following(*handle, nullptr, &row))
        return status == ENGINE_NOT_FOUND ? int16_t(ENGINE_END_OF_TABLE) : status;
    make_current(*handle, row);
    return ENGINE_OK;
}

int16_t engine_next_record(int16_t table) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    if (!handle->current_key) return ENGINE_NO_RECORD;
    if (int16_t status = begin_reads(*handle->table->database)) return status;
    const Row* row = nullptr;
    if (int16_t status = following(*handle, &*handle->current_key, &row))
        return status == ENGINE_NOT_FOUND ? int16_t(ENGINE_END_OF_TABLE) : status;
    make_current(*handle, row);
    return ENGINE_OK;
}

int16_t engine_goto_record(int16_t table, int32_t number) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    Table& shared = *handle->table;
    if (int16_t status = begin_reads(*shared.database)) return status;
    if (number > shared.index.size())
        if (int16_t status = ensure_index(shared)) return status;
    if (number < 1 || number > shared.index.size()) return ENGINE_NO_RECORD;
    handle->current_key = shared.index.key_at(number - 1);
    handle->loaded_ahead = nullptr;
    handle->loaded_generation = 0;
    return ENGINE_OK;
}

int16_t engine_current_record_number(int16_t table, int32_t* number) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    if (!number) return ENGINE_BAD_FIELD;
    if (!handle->current_key) return ENGINE_NO_RECORD;
    Table& shared = *handle->table;
    if (int16_t status = begin_reads(*shared.database)) return status;
    if (!index_knows(shared, *handle->current_key))
        if (int16_t status = ensure_index(shared)) return status;
    int32_t position = shared.index.position_of(*handle->current_key);
    if (position < 0) return ENGINE_NO_RECORD;
    *number = position + 1;
    return ENGINE_OK;
}

int16_t engine_record_count(int16_t table, int32_t* count) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    if (!count) return ENGINE_BAD_FIELD;
    Table& shared = *handle->table;
    if (int16_t status = begin_reads(*shared.database)) return status;
    if (shared.index_whole) {
        *count = shared.index.size();
        return ENGINE_OK;
    }
    int64_t counted = 0;
    if (int16_t status = shared.sql->count(&counted)) return status;
    *count = int32_t(counted);
    return ENGINE_OK;
}

int16_t engine_count_in_range(int16_t table, int field, int64_t low, int64_t high, int nonzero_field, int32_t* count,
                              int32_t* nonzero) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    Table& shared = *handle->table;
    const std::vector<Column>& columns = shared.columns;
    if (!count || !nonzero || field < 1 || size_t(field) > columns.size() || nonzero_field < 0 ||
        size_t(nonzero_field) > columns.size())
        return ENGINE_BAD_FIELD;
    if (columns[size_t(field) - 1].kind == ColumnKind::real) return ENGINE_BAD_FIELD;
    if (nonzero_field > 0 && columns[size_t(nonzero_field) - 1].kind == ColumnKind::text) return ENGINE_BAD_FIELD;
    if (int16_t status = begin_reads(*shared.database)) return status;
    // No number field to look at is asked for as one past the columns.
    const size_t nonzero_column = nonzero_field > 0 ? size_t(nonzero_field) - 1 : columns.size();
    int64_t in_range = 0, not_zero = 0;
    if (int16_t status = shared.database->backend->count_in_range(shared.name, columns, size_t(field) - 1,
                                                                  nonzero_column, low, high, &in_range, &not_zero))
        return status;
    *count = int32_t(in_range);
    *nonzero = int32_t(not_zero);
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
    if (int16_t status = written(*shared.database, shared.sql->insert(buffer->values))) return status;
    note_change(shared);
    index_insert(shared, *key);
    put_ahead(shared, buffer->values);
    make_current(*handle, *key);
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
    const bool same_key = *key == old_key;
    if (int16_t status = begin_write(*shared.database)) return status;
    if (int16_t status = written(*shared.database, shared.sql->update(buffer->values, old_key))) return status;
    note_change(shared);
    if (!same_key) {
        index_erase(shared, old_key);
        index_insert(shared, *key);
        erase_ahead(shared, old_key);
    }
    put_ahead(shared, buffer->values);
    make_current(*handle, *key);
    return ENGINE_OK;
}

int16_t engine_delete_record(int16_t table) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    if (!handle->current_key) return ENGINE_NO_RECORD;
    Table& shared = *handle->table;
    const std::string key = *handle->current_key;
    if (int16_t status = begin_write(*shared.database)) return status;
    if (int16_t status = written(*shared.database, shared.sql->erase(key))) return status;
    note_change(shared);
    index_erase(shared, key);
    erase_ahead(shared, key);
    move_off(*handle, key);
    return ENGINE_OK;
}
