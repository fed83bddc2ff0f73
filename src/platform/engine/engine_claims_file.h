// The claims of the SQLite books: POSIX record locks (fcntl F_SETLK) on bytes of the file
// tallyon.claims beside the database, which the kernel drops when the process that holds
// them ends, however it ends. The locked bytes lie past the file's data and stand for
// nothing but their locks:
//   the book byte      read-locked by every program that holds a record claim,
//                      write-locked by the program that holds the whole book
//   record bytes       one per kind and number, write-locked by the program claiming it
//   presence bytes     one per slot, write-locked for its run by the program in the slot
//   holding bytes      one per slot, write-locked while its program holds any claim, so
//                      that the holders can be counted (a lock names one holder only)
// The file's data is one presence record per slot, naming the process, the user and the
// terminal of the program in it, so that a program can say who holds a claim, also to a
// clerk of another user. A record is believed only while the process it names holds the
// presence byte of its slot.
//
// A process loses its POSIX locks on a file when it closes any descriptor of it, so the
// file is opened once a run, close-on-exec; a forked process holds none of them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

struct ClaimsFile {
    std::string path;
    int fd = -1;
    int slot = -1;  // -1 when every slot was taken: the claims work, but unnamed and uncounted
};

// The claims file of the books of a directory, through the database file's resolved
// path, and that file itself (the model of its mode). ENGINE_NO_SUCH_TABLE without a
// database, with the reason in problem.
int16_t claims_file_path(const std::string& directory, std::string* path, std::string* database, std::string* problem);
// Opens the file, made like the database when it is missing, and takes a slot in it.
int16_t open_claims_file(const std::string& directory, ClaimsFile* file, std::string* problem);
// Every lock of the file goes with it.
void close_claims_file(ClaimsFile* file);

off_t book_byte();
off_t record_byte(int kind, int32_t number);
off_t holding_byte(int slot);
// From the first record byte onwards: every record claim at once.
off_t first_record_byte();

enum class ByteLock { taken, refused, failed };
// F_RDLCK, F_WRLCK or F_UNLCK on bytes from byte (length 0: to the end of every file),
// never waiting; a lock this process holds there is changed into the new one.
ByteLock lock_bytes(const ClaimsFile& file, off_t byte, short type, off_t length = 1);
// "user on terminal" of the process that keeps a lock of the byte from this one; "" when
// none does or it cannot be told.
std::string holder_of(const ClaimsFile& file, off_t byte);
// How many other programs hold a claim.
int programs_holding_claims(const ClaimsFile& file);
