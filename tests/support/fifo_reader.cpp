/*
 * Opens a FIFO without blocking and reads it on demand, either until nothing more is ready or up
 * to a limit. A closed reader holds -1, so close_now may be called before the destructor calls it
 * again.
 */
#include "fifo_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

// Close-on-exec, so that no program the test starts holds the FIFO open for reading too.
FifoReader::FifoReader(const std::filesystem::path& path)
    : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}

FifoReader::~FifoReader() { close_now(); }

std::string FifoReader::read_now() {
    std::string got;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            got.append(chunk, size_t(n));
            continue;
        }
        // Zero means that no writer is left; an empty FIFO with a writer gives -1 and adds
        // nothing.
        if (n == 0) got += "EOF";
        return got;
    }
}

std::string FifoReader::read_up_to(size_t limit) {
    std::string got;
    char chunk[4096];
    while (got.size() < limit) {
        ssize_t n = ::read(fd_, chunk, std::min(sizeof chunk, limit - got.size()));
        if (n <= 0) break;
        got.append(chunk, size_t(n));
    }
    return got;
}

void FifoReader::close_now() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
