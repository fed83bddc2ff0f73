// For tests only: the largest block sort_begin may take, so that small blocks, many runs
// and a shortage of memory can be had cheaply. Without it the real sizes are tried.
#pragma once

#include <cstdint>

void sort_set_block_limit(int32_t bytes);
