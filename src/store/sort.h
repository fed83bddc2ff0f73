// The reports' sort: (key text, record number) pairs go in, record numbers come back in
// key order. Keys are sorted in one memory block; a full block goes to disk as a run and
// the runs are merged at the end. Only one sort exists at a time. Its files are made in
// the directory TMP names, or else in the data directory, the owner's alone and under
// names no one can guess, and they are removed when the sort ends.
#pragma once

#include <cstdint>

// Records added since sort_begin; reports that do not sort count their lines in it.
extern int32_t sort_count;

// 0, or -2 when no block of 12288 bytes or more can be had. key_size is the room for the
// key text including its terminator.
int sort_begin(int key_size);
// 0, or -2 when a run cannot be written; from then on nothing more is taken.
int sort_add(const char* key, int32_t record_number);
// 0, or -2 when a temporary file fails or there are too many runs to merge.
int sort_finish();
// The next record number in key order, -1 after the last one, -2 when reading fails.
int32_t sort_next();
// Gives back the block and removes every temporary file still held.
void sort_end();
// Removes the temporary files that runs of the program which are gone left in the TMP
// directory and in the data directory; those of a program still running stay.
void sort_remove_leftovers();
