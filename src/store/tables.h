// The table access layer: each table bound to a numbered slot, searched by key, scanned
// in key order and positioned by record number, over the keyed-table engine.
#pragma once

#include <cstdint>

constexpr int SLOT_COUNT = 8;

extern int16_t table_handles[SLOT_COUNT];   // -1 marks a closed slot
extern int16_t record_handles[SLOT_COUNT];
// Status of the last recorded engine call, 0 for success; every error window shows it.
extern int16_t last_table_status;
// When set, the next next_record on any slot starts at the first record.
extern bool first_pending;

int db_start();
void db_stop();
void open_table(const char* name, int slot, int index);
void close_table(int slot);
void close_all_tables();
int find_key(int slot, const char* key);
int next_record(int slot);
int goto_record(int slot, int32_t number);
int32_t current_record_number(int slot);
int insert_record(int slot);
int update_record(int slot);
int delete_record(int slot);

// Writes until the commit go to disk all or nothing; a begin inside a transaction joins it.
void begin_transaction();
// 0 when the outermost commit put the writes on disk, else the status (recorded), all undone.
int commit_transaction();
// Undoes every write since the outermost begin; the rest of that transaction is undone too.
void roll_back_transaction();
