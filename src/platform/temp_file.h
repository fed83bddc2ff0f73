// Scratch files for the report sort: created only where no file or link of that name
// exists, readable and writable by the owner alone, positioned with 32-bit offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class TempCreate { created, name_taken, failed };

bool directory_exists(const std::string& path);
// Never opens or truncates something already there, a symbolic link included: that name
// is reported as taken so that the caller can try another.
TempCreate temp_file_create(const std::string& path, int* handle);
// Both return the bytes moved; fewer than asked means the disk refused (write) or the
// file ended (read). A read that fails outright returns -1.
long temp_file_write(int handle, uint32_t offset, const void* data, std::size_t size);
long temp_file_read(int handle, uint32_t offset, void* data, std::size_t size);
void temp_file_close(int handle);
void temp_file_delete(const std::string& path);
