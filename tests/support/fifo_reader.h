// The read end of a FIFO, held as a reader of the printer output holds it: opened without
// waiting for a writer, read only when the test asks.
#pragma once

#include <filesystem>
#include <string>

class FifoReader {
public:
    explicit FifoReader(const std::filesystem::path& path);
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // What can be read now, with "EOF" after it once every writer has closed the FIFO.
    std::string read_now();
    // At most `limit` bytes of what can be read now (no "EOF"), so that a writer that keeps
    // pace with the reader cannot be drained to its end by one call.
    std::string read_up_to(size_t limit);
    // Gives the read end up: a writer then finds no reader.
    void close_now();

private:
    int fd_;
};
