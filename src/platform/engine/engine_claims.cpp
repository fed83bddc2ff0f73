// The claims of engine.h over the claims file of the SQLite books: what this program
// holds and how often it took it, and the locks of the file that follow from that.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/engine.h"
#include "platform/engine/engine_claims_file.h"
#include "platform/engine/engine_state.h"

namespace {

struct Claims {
    pid_t process = 0;  // the process that joined the books
    ClaimsFile file;
    std::map<std::pair<int, int32_t>, int> records;  // each record held, and how often it was taken
    int books = 0;                                   // how often the whole book was taken
};

// A process forked from a program holds none of its locks, so it starts without books.
Claims& claims() {
    static Claims state;
    if (state.process != getpid()) {
        close_claims_file(&state.file);
        state = Claims{};
        state.process = getpid();
    }
    return state;
}

int16_t ready(const Claims& state) { return engine().ready && state.file.fd >= 0 ? ENGINE_OK : ENGINE_NOT_READY; }

// The book byte and the program's holding byte as its claims need them: the book byte
// written while it holds the whole book, read while it holds a record, else free. Only
// ever a step down or the lock already held, which no other program can refuse.
void settle(Claims& state) {
    bool holding = state.books || !state.records.empty();
    short book = state.books ? F_WRLCK : holding ? F_RDLCK : F_UNLCK;
    lock_bytes(state.file, book_byte(), book);
    if (state.file.slot >= 0) lock_bytes(state.file, holding_byte(state.file.slot), holding ? F_WRLCK : F_UNLCK);
}

int16_t claim_byte(const Claims& state, off_t byte, short type, int16_t refused, std::string* holder) {
    switch (lock_bytes(state.file, byte, type)) {
    case ByteLock::taken:
        return ENGINE_OK;
    case ByteLock::refused:
        if (holder) *holder = holder_of(state.file, byte);
        return refused;
    case ByteLock::failed:
        break;
    }
    return ENGINE_IO_ERROR;
}

bool valid_claim(int kind, int32_t number) {
    return kind >= 0 && kind < ENGINE_CLAIM_KINDS && number >= 0 && number < ENGINE_CLAIM_NUMBERS;
}

}  // namespace

int16_t engine_open_claims(const std::string& directory, std::string* problem) {
    Claims& state = claims();
    if (!engine().ready) return ENGINE_NOT_READY;
    std::string path, database;
    if (int16_t status = claims_file_path(directory, &path, &database, problem)) return status;
    if (state.file.fd >= 0 && state.file.path == path) return ENGINE_OK;
    engine_close_claims();
    return open_claims_file(directory, &state.file, problem);
}

int16_t engine_close_claims() {
    Claims& state = claims();
    close_claims_file(&state.file);  // every lock goes with it
    state.records.clear();
    state.books = 0;
    return ENGINE_OK;
}

int16_t engine_claim_record(int kind, int32_t number, std::string* holder) {
    if (holder) holder->clear();
    Claims& state = claims();
    if (int16_t status = ready(state)) return status;
    if (!valid_claim(kind, number)) return ENGINE_BAD_FIELD;
    auto held = state.records.find({kind, number});
    if (held != state.records.end()) {
        ++held->second;
        return ENGINE_OK;
    }
    // The book byte first: no record is claimed while another program holds the whole book.
    if (!state.books && state.records.empty())
        if (int16_t status = claim_byte(state, book_byte(), F_RDLCK, ENGINE_BOOKS_CLAIMED, holder)) return status;
    int16_t status = claim_byte(state, record_byte(kind, number), F_WRLCK, ENGINE_CLAIMED, holder);
    if (status == ENGINE_OK) state.records[{kind, number}] = 1;
    settle(state);
    return status;
}

int16_t engine_release_record(int kind, int32_t number) {
    Claims& state = claims();
    if (int16_t status = ready(state)) return status;
    auto held = state.records.find({kind, number});
    if (held == state.records.end()) return ENGINE_NOT_CLAIMED;
    if (--held->second > 0) return ENGINE_OK;
    lock_bytes(state.file, record_byte(kind, number), F_UNLCK);
    state.records.erase(held);
    settle(state);
    return ENGINE_OK;
}

int16_t engine_claim_books(int* other_programs) {
    if (other_programs) *other_programs = 0;
    Claims& state = claims();
    if (int16_t status = ready(state)) return status;
    if (state.books) {
        ++state.books;
        return ENGINE_OK;
    }
    // Turns the read lock of a program holding records into the write lock, or leaves it.
    switch (lock_bytes(state.file, book_byte(), F_WRLCK)) {
    case ByteLock::taken:
        state.books = 1;
        settle(state);
        return ENGINE_OK;
    case ByteLock::refused:
        // A holder that let go meanwhile, or one without a slot, is still one that refused.
        if (other_programs) *other_programs = std::max(1, programs_holding_claims(state.file));
        return ENGINE_CLAIMED;
    case ByteLock::failed:
        break;
    }
    return ENGINE_IO_ERROR;
}

int16_t engine_release_books() {
    Claims& state = claims();
    if (int16_t status = ready(state)) return status;
    if (!state.books) return ENGINE_NOT_CLAIMED;
    if (--state.books == 0) settle(state);
    return ENGINE_OK;
}

int16_t engine_release_all() {
    Claims& state = claims();
    if (int16_t status = ready(state)) return status;
    lock_bytes(state.file, first_record_byte(), F_UNLCK, 0);
    state.records.clear();
    state.books = 0;
    settle(state);
    return ENGINE_OK;
}
