/*
 * Sorts by an external merge when the keys outgrow one memory block. Records of fixed size, key
 * text followed by a 4-byte record number, gather in the block; each time it fills, it is sorted
 * and written out as a run. sort_finish sorts the block in place when no run was written, and
 * otherwise merges the runs into a second file, which sort_next reads back a block at a time. The
 * calls go sort_begin, sort_add, sort_finish, sort_next, sort_end; they share one state, whose
 * phase makes adding, finishing or reading out of turn return -2.
 */
#include "store/sort.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/temp_file.h"
#include "store/sort_block_limit.h"

int32_t sort_count = 0;

namespace {

constexpr int32_t LARGEST_BLOCK = 51200;
constexpr int32_t SMALLEST_BLOCK = 12288;
constexpr int32_t BLOCK_STEP = 2048;
// Marks a place without a record by its first byte, both in the unused slots of a run and in the
// merge slot of a run that is used up. A key that starts with this byte would therefore be passed
// over in a merge.
constexpr unsigned char FILLER = 0xFF;
constexpr int COUNT_SIZE = 2;
const char* const SORT_FILE = "tallyon-sort";
const char* const MERGE_FILE = "tallyon-merge";

enum class Phase { idle, collecting, reading, broken };

struct TempFile {
    std::string path;
    int handle = -1;
};

struct SortState {
    Phase phase = Phase::idle;
    std::unique_ptr<unsigned char[]> buffer;
    int32_t block_size = 0;
    int key_size = 0;
    int record_size = 0;
    int32_t capacity = 0;
    int32_t buffered = 0;
    int32_t runs = 0;
    uint32_t write_position = 0;
    uint32_t merge_position = 0;
    int32_t records_read = 0;
    int32_t read_slot = 0;
    TempFile sort_file;
    TempFile merge_file;
};

int32_t block_limit = LARGEST_BLOCK;
SortState state;

unsigned char* record_at(int32_t slot) { return state.buffer.get() + slot * state.record_size; }

void fill_buffer() { std::memset(state.buffer.get(), FILLER, state.block_size); }

int folded(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

int compare_keys(const unsigned char* a, const unsigned char* b) {
    for (int i = 0; i < state.key_size; ++i) {
        int x = folded(a[i]);
        int y = folded(b[i]);
        if (x != y) return x - y;
        // Bytes after the terminator are leftovers and must not count. A shorter key sorts first:
        // AB against ABC gives 0 minus 'C' at the third byte.
        if (x == 0) return 0;
    }
    return 0;
}

int compare_records(const void* a, const void* b) {
    return compare_keys(static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b));
}

void sort_buffer() { std::qsort(state.buffer.get(), state.buffered, state.record_size, compare_records); }

// The TMP directory when it names one, else the data directory, the current one ("").
std::string sort_directory() {
    const char* tmp = std::getenv("TMP");
    if (!tmp || !directory_exists(tmp)) return "";
    std::string directory = tmp;
    if (directory.back() != '/') directory += '/';
    return directory;
}

int create_temp_file(const char* prefix, TempFile* file) {
    return temp_file_create(sort_directory(), prefix, &file->handle, &file->path) ? 0 : -2;
}

void drop_temp_file(TempFile* file) {
    if (file->handle < 0) return;
    temp_file_close(file->handle);
    temp_file_delete(file->path);
    *file = TempFile{};
}

void release_sort() {
    // The files go first, since resetting the state loses the handles and paths needed to remove
    // them.
    drop_temp_file(&state.sort_file);
    drop_temp_file(&state.merge_file);
    state = SortState{};
    sort_count = 0;
}

bool allocate_block() {
    for (int32_t size = LARGEST_BLOCK; size >= SMALLEST_BLOCK; size -= BLOCK_STEP) {
        if (size > block_limit) continue;
        state.buffer.reset(new (std::nothrow) unsigned char[size]);
        if (state.buffer) {
            state.block_size = size;
            return true;
        }
    }
    return false;
}

int write_run() {
    if (state.runs == 0 && create_temp_file(SORT_FILE, &state.sort_file) != 0) return -2;
    sort_buffer();
    if (temp_file_write(state.sort_file.handle, state.write_position, state.buffer.get(), state.block_size) !=
        state.block_size)
        return -2;
    ++state.runs;
    state.write_position += state.block_size;
    // Spare slots of a short last run thus begin with the filler, which ends that run when the
    // merge reaches them.
    fill_buffer();
    state.buffered = 0;
    return 0;
}

// Merge slot i: a 16-bit count of the records taken from run i, then its next record.
unsigned char* merge_slot(int32_t run) { return state.buffer.get() + run * (state.record_size + COUNT_SIZE); }

// Copied with memcpy, as a slot may start at an odd address. Sixteen bits suffice: the smallest
// record has 5 bytes, so a run holds at most 10240.
uint16_t taken_from(int32_t run) {
    uint16_t count;
    std::memcpy(&count, merge_slot(run), COUNT_SIZE);
    return count;
}

void set_taken_from(int32_t run, uint16_t count) { std::memcpy(merge_slot(run), &count, COUNT_SIZE); }

unsigned char* next_of_run(int32_t run) { return merge_slot(run) + COUNT_SIZE; }

int load_run(int32_t run) {
    uint16_t count = taken_from(run);
    unsigned char* record = next_of_run(run);
    // A full run has no spare slot to end it, so the mark is set here.
    if (count == state.capacity) {
        record[0] = FILLER;
        return 0;
    }
    uint32_t position = static_cast<uint32_t>(run) * state.block_size +
                        static_cast<uint32_t>(count) * state.record_size;
    if (temp_file_read(state.sort_file.handle, position, record, state.record_size) != state.record_size) return -2;
    set_taken_from(run, count + 1);
    return 0;
}

// Equal keys go to the highest run number.
int32_t smallest_run() {
    int32_t chosen = -1;
    for (int32_t run = 0; run < state.runs; ++run) {
        const unsigned char* record = next_of_run(run);
        if (record[0] == FILLER) continue;
        if (chosen < 0 || compare_keys(record, next_of_run(chosen)) <= 0) chosen = run;
    }
    return chosen;
}

int append_merged(unsigned char* output, int32_t records) {
    long bytes = static_cast<long>(records) * state.record_size;
    if (temp_file_write(state.merge_file.handle, state.merge_position, output, bytes) != bytes) return -2;
    state.merge_position += bytes;
    std::memset(output, FILLER, bytes);
    return 0;
}

int merge_runs() {
    long slots_bytes = static_cast<long>(state.runs) * (state.record_size + COUNT_SIZE);
    if (slots_bytes >= state.block_size) return -2;
    // The block now holds the merge slots first and the output after them. With 3 runs of 30-byte
    // records in a block of 51200, the slots take 96 bytes and leave room for 1703 records; with
    // too many runs no record fits and the merge fails.
    long room = (state.block_size - slots_bytes) / state.record_size;
    if (room < 1) return -2;
    unsigned char* output = state.buffer.get() + slots_bytes;
    for (int32_t run = 0; run < state.runs; ++run) {
        set_taken_from(run, 0);
        if (load_run(run) != 0) return -2;
    }
    int32_t held = 0;
    for (int32_t run; (run = smallest_run()) >= 0;) {
        std::memcpy(output + held * state.record_size, next_of_run(run), state.record_size);
        ++held;
        if (load_run(run) != 0) return -2;
        if (held == room) {
            if (append_merged(output, held) != 0) return -2;
            held = 0;
        }
    }
    return append_merged(output, held);
}

int merge_all_runs() {
    if (create_temp_file(MERGE_FILE, &state.merge_file) != 0) return -2;
    if (state.buffered > 0 && write_run() != 0) return -2;
    fill_buffer();
    return merge_runs();
}

int read_merged_piece(uint32_t position) {
    fill_buffer();
    long bytes = static_cast<long>(state.capacity) * state.record_size;
    // A short read is accepted, since the last piece may be smaller than the block; sort_next
    // stops by its count, not by what lies here.
    if (temp_file_read(state.merge_file.handle, position, state.buffer.get(), bytes) < 0) return -2;
    state.read_slot = 0;
    return 0;
}

int start_read_back() {
    state.records_read = 0;
    state.read_slot = 0;
    if (state.merge_file.handle < 0) return 0;
    if (read_merged_piece(0) != 0) return -2;
    drop_temp_file(&state.sort_file);
    return 0;
}

}  // namespace

int sort_begin(int key_size) {
    release_sort();
    if (key_size < 1 || !allocate_block()) return -2;
    state.key_size = key_size;
    state.record_size = key_size + 4;
    // A key size of 26 gives 30-byte records, 1706 to a block of 51200. A key too long for even
    // one record per block is refused.
    state.capacity = state.block_size / state.record_size;
    if (state.capacity < 1) {
        release_sort();
        return -2;
    }
    fill_buffer();
    state.phase = Phase::collecting;
    return 0;
}

int sort_add(const char* key, int32_t record_number) {
    if (state.phase != Phase::collecting) return -2;
    unsigned char* record = record_at(state.buffered);
    // A longer key is cut to key_size - 1 bytes, so keys that differ only beyond that count as
    // equal and come back in no promised order.
    std::size_t length = strnlen(key, state.key_size - 1);
    std::memcpy(record, key, length);
    record[length] = 0;
    std::memcpy(record + state.key_size, &record_number, sizeof record_number);
    ++state.buffered;
    ++sort_count;
    if (state.buffered == state.capacity && write_run() != 0) {
        state.phase = Phase::broken;
        return -2;
    }
    return 0;
}

int sort_finish() {
    if (state.phase != Phase::collecting) return -2;
    // Set before the work starts, so that each failing return below leaves a state that only
    // sort_begin or sort_end clears.
    state.phase = Phase::broken;
    if (state.runs == 0)
        sort_buffer();
    else if (merge_all_runs() != 0)
        return -2;
    if (start_read_back() != 0) return -2;
    state.phase = Phase::reading;
    return 0;
}

int32_t sort_next() {
    if (state.phase != Phase::reading) return -2;
    // The results -1 and -2 share the return value with record numbers, so those must not be
    // negative.
    if (state.records_read == sort_count) return -1;
    int32_t number;
    std::memcpy(&number, record_at(state.read_slot) + state.key_size, sizeof number);
    ++state.read_slot;
    ++state.records_read;
    if (state.read_slot == state.capacity && state.merge_file.handle >= 0) {
        // The merged file is packed, without the unused tail of each run's block: after 1706
        // records of 30 bytes the next piece starts at 51180, not 51200.
        uint32_t position = static_cast<uint32_t>(state.records_read) * state.record_size;
        if (read_merged_piece(position) != 0) return -2;
    }
    return number;
}

void sort_end() { release_sort(); }

void sort_set_block_limit(int32_t bytes) { block_limit = bytes; }

void sort_remove_leftovers() {
    // Both places are searched because an earlier run may have had another TMP; without a usable
    // TMP they are the same directory, gone through twice.
    for (const std::string& directory : {sort_directory(), std::string()})
        for (const char* prefix : {SORT_FILE, MERGE_FILE}) temp_file_remove_leftovers(directory, prefix);
}
