/*
 * Keeps sorted keys in a sequence of sorted blocks and finds them by key or by position with
 * binary searches. A search by key picks a block by its last key and then searches inside it; a
 * search by position goes through starts_, the running count of keys before each block. Both rely
 * on blocks_ being ascending with no empty block in it, and on starts_ and size_ being brought up
 * to date after a change.
 */
#include "platform/engine/engine_index.h"

#include <algorithm>
#include <iterator>

void KeyIndex::assign(std::vector<std::string> sorted_keys) {
    clear();
    for (size_t first = 0; first < sorted_keys.size(); first += block_keys) {
        size_t last = std::min(sorted_keys.size(), first + block_keys);
        blocks_.emplace_back(std::make_move_iterator(sorted_keys.begin() + first),
                             std::make_move_iterator(sorted_keys.begin() + last));
    }
    renumber_from(0);
}

void KeyIndex::clear() {
    blocks_.clear();
    starts_.clear();
    size_ = 0;
}

// The first block whose last key is not below the key; the last block when every key
// is below it, so that a new largest key joins the end.
size_t KeyIndex::block_for(std::string_view key) const {
    // Needs at least one block, since blocks_.size() - 1 would wrap on an empty index; callers
    // test for that first.
    auto it = std::lower_bound(
        blocks_.begin(), blocks_.end(), key,
        [](const std::vector<std::string>& block, std::string_view k) { return std::string_view(block.back()) < k; });
    size_t block = size_t(it - blocks_.begin());
    return block < blocks_.size() ? block : blocks_.size() - 1;
}

// Counts on from the block before the given one, whose start must still be right. Blocks of 512,
// 300 and 20 keys get the starts 0, 512 and 812, and size_ becomes 832.
void KeyIndex::renumber_from(size_t block) {
    starts_.resize(blocks_.size());
    int32_t position = block == 0 ? 0 : starts_[block - 1] + int32_t(blocks_[block - 1].size());
    for (size_t b = block; b < blocks_.size(); ++b) {
        starts_[b] = position;
        position += int32_t(blocks_[b].size());
    }
    size_ = position;
}

int32_t KeyIndex::position_of(std::string_view key) const {
    if (blocks_.empty()) return -1;
    size_t block = block_for(key);
    const auto& keys = blocks_[block];
    auto it = std::lower_bound(keys.begin(), keys.end(), key);
    if (it == keys.end() || *it != key) return -1;
    return starts_[block] + int32_t(it - keys.begin());
}

const std::string& KeyIndex::key_at(int32_t position) const {
    // Finds the first block that starts beyond the position; the one before it holds the key. With
    // starts 0, 512 and 812, position 600 is key 88 of block 1, counted from 0.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), position);
    size_t block = size_t(it - starts_.begin()) - 1;
    return blocks_[block][size_t(position - starts_[block])];
}

bool KeyIndex::insert(const std::string& key) {
    if (blocks_.empty()) {
        blocks_.push_back({key});
        renumber_from(0);
        return true;
    }
    size_t block = block_for(key);
    auto& keys = blocks_[block];
    auto it = std::lower_bound(keys.begin(), keys.end(), key);
    if (it != keys.end() && *it == key) return false;
    keys.insert(it, key);
    // At 1025 keys the first 512 stay and the other 513 become the next block. The reference keys
    // must not be used after blocks_.insert, which may move the blocks.
    if (keys.size() > 2 * block_keys) {
        std::vector<std::string> upper(std::make_move_iterator(keys.begin() + block_keys),
                                       std::make_move_iterator(keys.end()));
        keys.resize(block_keys);
        blocks_.insert(blocks_.begin() + long(block) + 1, std::move(upper));
    }
    renumber_from(block);
    return true;
}

// Compares nothing, so the order is the caller's duty. Only a new block needs a start, the current
// size_; the earlier starts do not change.
void KeyIndex::push_back(std::string_view key) {
    if (blocks_.empty() || blocks_.back().size() >= block_keys) {
        blocks_.emplace_back();
        blocks_.back().reserve(block_keys);
        starts_.push_back(size_);
    }
    blocks_.back().emplace_back(key);
    ++size_;
}

bool KeyIndex::erase(std::string_view key) {
    if (blocks_.empty()) return false;
    size_t block = block_for(key);
    auto& keys = blocks_[block];
    auto it = std::lower_bound(keys.begin(), keys.end(), key);
    if (it == keys.end() || *it != key) return false;
    keys.erase(it);
    if (keys.empty()) {
        blocks_.erase(blocks_.begin() + long(block));
        if (block > 0) --block;
    }
    if (blocks_.empty()) {
        clear();
        return true;
    }
    renumber_from(block);
    return true;
}
