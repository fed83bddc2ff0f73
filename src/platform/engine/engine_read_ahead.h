// Reading ahead in key order: a scan fetches the records that follow its place in blocks
// and hands them out one by one. A block holds every record of the table whose key lies
// in its range, as the table stood at the snapshot it was read in; the engine's own
// writes are put into the blocks of every handle of the table, and a block read before
// the engine last forgot what it knew of the table (another connection's writes, a batch
// undone) is not used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/engine/engine_values.h"

struct Table;

struct ReadAhead {
    std::deque<Row> rows;              // in key order
    std::optional<std::string> after;  // the range starts above this key; none: at the first
    std::string through;               // and ends at this key, the last one read,
    bool to_end = false;               // or goes on past the last record
    uint64_t snapshot = 0;             // the table's snapshot it was read at; 0: none read
    size_t size = 0;                   // records asked for when it was read
    size_t handed_out = 0;             // the row last handed out, where the next one is sought first
};

enum class Ahead { unknown, found, none };

// The record that follows a key (the first record for no key), when the block knows it:
// found with the row, none when there is no such record, unknown when it cannot tell.
Ahead look_ahead(ReadAhead& block, const Table& table, const std::string* key, const Row** row);
// The record of a key, in the same way.
Ahead look_up(const ReadAhead& block, const Table& table, const std::string& key, const Row** row);
// Reads the block that follows a key (from the first record for no key). A block that
// continues the one before is twice its size, up to a limit; a scan starts small, so a
// page of a pick list reads little more than its page.
int16_t read_ahead(ReadAhead& block, const Table& table, const std::string* key);

// Reads the block for a find in a run of finds in key order whose last find was of last:
// the block that follows this one (twice its size) when last is inside it, else the block
// that follows last.
int16_t read_ahead_for_find(ReadAhead& block, const Table& table, const std::string& last);

// Puts the engine's own writes into the blocks of every handle of the table.
void put_ahead(const Table& table, const Row& row);
void erase_ahead(const Table& table, const std::string& key);
