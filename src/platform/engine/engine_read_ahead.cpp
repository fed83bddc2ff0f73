/*
 * Answers key-order scans and single-key lookups from blocks of rows held in memory. look_ahead
 * and look_up only consult a block; when they answer unknown, the caller has a new block read and
 * asks again. A block is tied to its table's snapshot and to a key range, so a key missing inside
 * the range is known to be absent. Writes pass through change_blocks, which keeps that true.
 */
#include "platform/engine/engine_read_ahead.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/engine/engine_state.h"

namespace {

constexpr size_t first_block = 32;
constexpr size_t largest_block = 256;

bool usable(const ReadAhead& block, const Table& table) {
    return block.snapshot != 0 && block.snapshot == table.snapshot;
}

// A key inside the range knows for certain whether the block holds its record.
bool in_range(const ReadAhead& block, const std::string& key) {
    if (block.after && key <= *block.after) return false;
    return block.to_end || key <= block.through;
}

std::deque<Row>::const_iterator first_not_below(const std::deque<Row>& rows, const std::string& key) {
    return std::lower_bound(rows.begin(), rows.end(), key,
                            [](const Row& row, const std::string& k) { return row_key(row) < k; });
}

std::deque<Row>::iterator first_not_below(std::deque<Row>& rows, const std::string& key) {
    return std::lower_bound(rows.begin(), rows.end(), key,
                            [](const Row& row, const std::string& k) { return row_key(row) < k; });
}

template <typename Change>
void change_blocks(const Table& table, const std::string& key, Change change) {
    for (auto& handle : engine().tables) {
        if (!handle || handle->table != &table) continue;
        ReadAhead& block = handle->ahead;
        // A row put into a block that does not cover its key would hide records: with a block
        // through F, adding Z would make look_ahead step from F to Z past an unread G.
        if (usable(block, table) && in_range(block, key)) change(block.rows, first_not_below(block.rows, key));
    }
}

}  // namespace

Ahead look_ahead(ReadAhead& block, const Table& table, const std::string* key, const Row** row) {
    if (!usable(block, table)) return Ahead::unknown;
    // A key equal to after is allowed, though in_range refuses it, since the record wanted lies
    // above the key. Without a key, only a block that starts at the first record can answer.
    if (key ? block.after && *key < *block.after : block.after.has_value()) return Ahead::unknown;
    const auto& rows = block.rows;
    size_t next = 0;
    // handed_out is only a hint: writes shift the rows and a new block does not reset it, so its
    // key is compared first.
    if (key && block.handed_out < rows.size() && row_key(rows[block.handed_out]) == *key)
        next = block.handed_out + 1;
    else if (key)
        next = size_t(std::upper_bound(rows.begin(), rows.end(), *key,
                                       [](const std::string& k, const Row& r) { return k < row_key(r); }) -
                      rows.begin());
    if (next < rows.size()) {
        block.handed_out = next;
        *row = &rows[next];
        return Ahead::found;
    }
    return block.to_end ? Ahead::none : Ahead::unknown;
}

Ahead look_up(const ReadAhead& block, const Table& table, const std::string& key, const Row** row) {
    if (!usable(block, table) || !in_range(block, key)) return Ahead::unknown;
    auto at = first_not_below(block.rows, key);
    if (at == block.rows.end() || row_key(*at) != key) return Ahead::none;
    *row = &*at;
    return Ahead::found;
}

int16_t read_ahead(ReadAhead& block, const Table& table, const std::string* key) {
    bool continues = key && usable(block, table) && *key == block.through;
    size_t size = continues ? std::min(block.size * 2, largest_block) : first_block;
    // Until the new range is complete the block counts as unread, so a failed read cannot leave
    // rows under a range they do not fit.
    block.snapshot = 0;
    if (int16_t status = table.sql->rows(key, size, &block.rows)) return status;
    size_t count = block.rows.size();
    block.after = key ? std::optional<std::string>(*key) : std::nullopt;
    block.through = count ? row_key(block.rows.back()) : std::string();
    // With 32 asked for and exactly 32 left, to_end stays false; the next read comes back empty
    // and sets it.
    block.to_end = count < size;
    block.size = size;
    block.snapshot = table.snapshot;
    return ENGINE_OK;
}

int16_t read_ahead_for_find(ReadAhead& block, const Table& table, const std::string& last) {
    const std::string from = usable(block, table) && in_range(block, last) ? block.through : last;
    return read_ahead(block, table, &from);
}

void put_ahead(const Table& table, const Row& row) {
    const std::string& key = row_key(row);
    // Inserting can invalidate row pointers taken from the block; the callers raise the table's
    // generation beforehand, so that a handle stops using its own.
    change_blocks(table, key, [&](std::deque<Row>& rows, std::deque<Row>::iterator at) {
        if (at != rows.end() && row_key(*at) == key)
            *at = row;
        else
            rows.insert(at, row);
    });
}

void erase_ahead(const Table& table, const std::string& key) {
    // The range stays as it was, so look_up now answers none for this key.
    change_blocks(table, key, [&](std::deque<Row>& rows, std::deque<Row>::iterator at) {
        if (at != rows.end() && row_key(*at) == key) rows.erase(at);
    });
}
