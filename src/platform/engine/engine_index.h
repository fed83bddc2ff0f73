// The ordered key index of a table: its keys in byte order, with 0-based positions.
// Keys live in blocks of a bounded size, so that inserting or erasing moves at most one
// block and finding a position by number walks only the block starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KeyIndex {
public:
    // Takes keys already in ascending byte order without duplicates.
    void assign(std::vector<std::string> sorted_keys);
    void clear();
    int32_t size() const { return size_; }
    // Position of the key, or -1 when it is not in the index.
    int32_t position_of(std::string_view key) const;
    // The key at a position from 0 to size() - 1.
    const std::string& key_at(int32_t position) const;
    // False when the key is already there (nothing changes).
    bool insert(const std::string& key);
    // False when the key is not there.
    bool erase(std::string_view key);
    // The largest key; the index must not be empty.
    const std::string& back() const { return blocks_.back().back(); }
    // Adds a key above every key of the index.
    void push_back(std::string_view key);

private:
    static constexpr size_t block_keys = 512;

    size_t block_for(std::string_view key) const;
    void renumber_from(size_t block);

    std::vector<std::vector<std::string>> blocks_;
    std::vector<int32_t> starts_;  // position of the first key of each block
    int32_t size_ = 0;
};
