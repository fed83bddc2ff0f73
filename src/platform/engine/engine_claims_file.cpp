/*
 * Turns claims into single bytes of one shared file and takes, drops and queries POSIX locks on
 * them with fcntl, never waiting for another program. Opening the file also tries for a slot,
 * which ties a record at the start of the file to a locked byte. Naming a holder goes the other
 * way: the kernel gives the process that keeps a byte, and the records are searched for its id.
 * The locks last only as long as the descriptor in ClaimsFile stays open.
 */
#include "platform/engine/engine_claims_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/engine.h"
#include "platform/engine/engine_state.h"
#include "platform/files.h"
#include "platform/program_identity.h"

namespace {

constexpr int SLOTS = 256;
constexpr size_t RECORD_SIZE = 128;
// Two names of 48 bytes with their newlines take 98 of the 128 bytes of a record, which leaves 30
// for the process id, its newline and the closing zeros.
constexpr size_t NAME_WIDTH = 48;
// The book byte is 1048576, the presence bytes start at 1048592, the holding bytes at 1048848 and
// the record bytes at 1049104. Programs sharing the file must agree on these numbers, or their
// locks would not meet.
constexpr off_t LOCKS = off_t(1) << 20;
constexpr off_t PRESENCE_BYTES = LOCKS + 16;
constexpr off_t HOLDING_BYTES = PRESENCE_BYTES + SLOTS;
constexpr off_t RECORD_BYTES = HOLDING_BYTES + SLOTS;
static_assert(off_t(SLOTS * RECORD_SIZE) <= LOCKS, "the locked bytes lie past the presence records");

off_t presence_byte(int slot) { return PRESENCE_BYTES + slot; }

struct flock byte_range(short type, off_t byte, off_t length) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = length;
    return range;
}

// The process whose lock of the byte keeps this one from locking it; 0 when there is none.
pid_t process_keeping(int fd, off_t byte) {
    // Asking for a write lock finds read locks too. The kernel does not report the caller's own
    // locks, so a byte that only this process holds gives 0.
    struct flock query = byte_range(F_WRLCK, byte, 1);
    if (fcntl(fd, F_GETLK, &query) != 0 || query.l_type == F_UNLCK) return 0;
    return query.l_pid;
}

// The process id, the user and the terminal, a line each; the rest of the record zeros.
std::string presence_record() {
    std::string record = std::to_string(getpid()) + "\n" + program_user().substr(0, NAME_WIDTH) + "\n" +
                         program_terminal().substr(0, NAME_WIDTH) + "\n";
    record.resize(RECORD_SIZE, '\0');
    return record;
}

struct Presence {
    pid_t pid = 0;
    std::string user, terminal;
};

Presence presence_in(const char* record) {
    std::string text(record, strnlen(record, RECORD_SIZE));
    std::string lines[3];
    size_t start = 0;
    for (std::string& line : lines) {
        size_t end = text.find('\n', start);
        // A slot never written holds zeros and has no newline; its process id of 0 matches no
        // holder.
        if (end == std::string::npos) return {};
        line = text.substr(start, end - start);
        start = end + 1;
    }
    return {pid_t(std::atol(lines[0].c_str())), lines[1], lines[2]};
}

// The first slot free, its presence byte locked and its record written; -1 when none is.
int take_slot(int fd) {
    const std::string record = presence_record();
    for (int slot = 0; slot < SLOTS; ++slot) {
        struct flock range = byte_range(F_WRLCK, presence_byte(slot), 1);
        if (fcntl(fd, F_SETLK, &range) != 0) continue;
        // The byte is locked before the record is written, so two programs cannot write to one
        // slot. The full width is written, which leaves nothing of an earlier record.
        if (pwrite(fd, record.data(), RECORD_SIZE, off_t(slot * RECORD_SIZE)) == ssize_t(RECORD_SIZE)) return slot;
        range.l_type = F_UNLCK;  // a record that could not be written names nobody
        fcntl(fd, F_SETLK, &range);
        return -1;
    }
    return -1;
}

std::string folder_of(const std::string& file) {
    size_t slash = file.rfind('/');
    return slash == 0 || slash == std::string::npos ? "" : file.substr(0, slash);
}

}  // namespace

int16_t claims_file_path(const std::string& directory, std::string* path, std::string* database, std::string* problem) {
    if (!canonical_database_path(directory, database)) {
        *problem = (directory.empty() ? "." : directory) + ": " + std::strerror(errno);
        return ENGINE_NO_SUCH_TABLE;
    }
    struct stat info;
    // Checked so that no claims file is made beside a database that is not there.
    if (stat(database->c_str(), &info) != 0) {
        *problem = "there is no database " + *database;
        return ENGINE_NO_SUCH_TABLE;
    }
    *path = folder_of(*database) + "/tallyon.claims";
    return ENGINE_OK;
}

int16_t open_claims_file(const std::string& directory, ClaimsFile* file, std::string* problem) {
    std::string path, database;
    if (int16_t status = claims_file_path(directory, &path, &database, problem)) return status;
    int fd = open_shared_file_like(path, database, problem);
    if (fd < 0) return ENGINE_IO_ERROR;
    file->path = path;
    file->fd = fd;
    file->slot = take_slot(fd);
    return ENGINE_OK;
}

// Leaves the descriptor at -1, so a second call closes nothing.
void close_claims_file(ClaimsFile* file) {
    if (file->fd >= 0) close(file->fd);
    *file = ClaimsFile{};
}

off_t book_byte() { return LOCKS; }
// Each kind has a run of ENGINE_CLAIM_NUMBERS bytes. The number must be below that, or it would
// fall into the run of the next kind.
off_t record_byte(int kind, int32_t number) { return RECORD_BYTES + off_t(kind) * ENGINE_CLAIM_NUMBERS + number; }
off_t holding_byte(int slot) { return HOLDING_BYTES + slot; }
off_t first_record_byte() { return RECORD_BYTES; }

ByteLock lock_bytes(const ClaimsFile& file, off_t byte, short type, off_t length) {
    struct flock range = byte_range(type, byte, length);
    if (fcntl(file.fd, F_SETLK, &range) == 0) return ByteLock::taken;
    // POSIX lets a system report a conflicting lock with either of these two errors.
    return errno == EACCES || errno == EAGAIN ? ByteLock::refused : ByteLock::failed;
}

std::string holder_of(const ClaimsFile& file, off_t byte) {
    pid_t holder = process_keeping(file.fd, byte);
    if (holder <= 0) return "";
    std::vector<char> records(SLOTS * RECORD_SIZE);
    ssize_t got = pread(file.fd, records.data(), records.size(), 0);
    // Only records read whole are looked at, as the file may end before the last slot.
    for (int slot = 0; got > 0 && size_t(slot + 1) * RECORD_SIZE <= size_t(got); ++slot) {
        Presence presence = presence_in(&records[size_t(slot) * RECORD_SIZE]);
        // Records stay behind when their programs end, and process ids are used again, so a
        // matching id alone proves nothing.
        if (presence.pid != holder || process_keeping(file.fd, presence_byte(slot)) != holder) continue;
        return presence.terminal.empty() ? presence.user : presence.user + " on " + presence.terminal;
    }
    return "";
}

// This program's own holding byte is not counted, because the query passes over the caller's
// locks.
int programs_holding_claims(const ClaimsFile& file) {
    int programs = 0;
    for (int slot = 0; slot < SLOTS; ++slot)
        if (process_keeping(file.fd, holding_byte(slot))) ++programs;
    return programs;
}
