// Scratch files for the report sort: made under names no one can guess beforehand,
// readable and writable by the owner alone, positioned with 32-bit offsets. A name
// carries the id and the start time of the process that made it, so that the files of a
// program that is gone can be told from those of one still running.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

bool directory_exists(const std::string& path);
// A new file in the directory (which ends in '/', or is "" for the current one) named
// prefix.<process id>.<start time>.<six random characters>, made only where nothing of
// that name exists: false when it cannot be made.
bool temp_file_create(const std::string& directory, const std::string& prefix, int* handle, std::string* path);
// Removes this user's files of the directory that this prefix names and whose process has
// ended; those of a process still running, and every other file or link, stay.
void temp_file_remove_leftovers(const std::string& directory, const std::string& prefix);
// Both return the bytes moved; fewer than asked means the disk refused (write) or the
// file ended (read). A read that fails outright returns -1.
long temp_file_write(int handle, uint32_t offset, const void* data, std::size_t size);
long temp_file_read(int handle, uint32_t offset, void* data, std::size_t size);
void temp_file_close(int handle);
void temp_file_delete(const std::string& path);
