// The claims of engine.h over whichever place keeps the books' claims: what this program
// holds and how often it took it, and the locks that follow from that.
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "platform/engine.h"
#include "platform/engine/engine_backend.h"
#include "platform/engine/engine_claims_file.h"
#include "platform/engine/engine_state.h"

namespace {

struct Claims {
    pid_t process = 0;  // the process that joined the books
    std::string place;  // the claims file, or the server's connection string
    std::unique_ptr<BackendClaims> locks;
    std::map<std::pair<int, int32_t>, int> records;  // each record held, and how often it was taken
    int books = 0;                                   // how often the whole book was taken
};

// A process forked from a program holds none of its locks, so it starts without books.
Claims& claims() {
    static Claims state;
    if (state.process != getpid()) {
        if (state.locks) state.locks->forsake();
        state = Claims{};
        state.process = getpid();
    }
    return state;
}

int16_t ready(const Claims& state) { return engine().ready && state.locks ? ENGINE_OK : ENGINE_NOT_READY; }

BookHold book_hold(const Claims& state) {
    return state.books ? BookHold::whole : state.records.empty() ? BookHold::none : BookHold::shared;
}

// The book's lock as the claims need it: only ever a step down or the lock already held,
// which no other program can refuse.
void settle(Claims& state) { state.locks->hold_book(book_hold(state)); }

int16_t claim_status(ClaimLock lock, int16_t refused) {
    switch (lock) {
    case ClaimLock::taken: return ENGINE_OK;
    case ClaimLock::refused: return refused;
    case ClaimLock::failed: break;
    }
    return ENGINE_IO_ERROR;
}

bool valid_claim(int kind, int32_t number) {
    return kind >= 0 && kind < ENGINE_CLAIM_KINDS && number >= 0 && number < ENGINE_CLAIM_NUMBERS;
}

// Where the claims of a directory's books are kept, as one text for each place.
int16_t claims_place(const std::string& directory, const BooksPlace& books, std::string* place, std::string* problem) {
    if (!books.problem.empty()) {
        *problem = books.problem;
        return ENGINE_NO_SUCH_TABLE;
    }
    if (books.on_server) {
        *place = "server " + books.connection;
        return ENGINE_OK;
    }
    std::string database;
    return claims_file_path(directory, place, &database, problem);
}

}  // namespace

int16_t engine_open_claims(const std::string& directory, std::string* problem) {
    Claims& state = claims();
    if (!engine().ready) return ENGINE_NOT_READY;
    const BooksPlace books = engine_books_place(directory);
    std::string place;
    if (int16_t status = claims_place(directory, books, &place, problem)) return status;
    if (state.locks && state.place == place) return ENGINE_OK;
    engine_close_claims();
    int16_t status = ENGINE_OK;
    state.locks = books.on_server ? open_server_claims(books.connection, &status, problem)
                                  : open_sqlite_claims(directory, &status, problem);
    if (state.locks) state.place = place;
    return status;
}

int16_t engine_close_claims() {
    Claims& state = claims();
    state.locks.reset();  // every lock goes with them
    state.place.clear();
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
    if (held != state.records.end() && !state.locks->lost(kind, number)) {
        ++held->second;
        return ENGINE_OK;
    }
    // The book first: no record is claimed while another program holds the whole book.
    if (book_hold(state) == BookHold::none) {
        int16_t status = claim_status(state.locks->hold_book(BookHold::shared), ENGINE_BOOKS_CLAIMED);
        if (status == ENGINE_BOOKS_CLAIMED && holder) *holder = state.locks->book_holder();
        if (status) return status;
    }
    int16_t status = claim_status(state.locks->lock_record(kind, number), ENGINE_CLAIMED);
    // A claim lost with its connection is taken afresh, for each time it was taken before.
    if (status == ENGINE_OK) ++state.records[{kind, number}];
    if (status == ENGINE_CLAIMED && holder) *holder = state.locks->record_holder(kind, number);
    settle(state);
    return status;
}

int16_t engine_release_record(int kind, int32_t number) {
    Claims& state = claims();
    if (int16_t status = ready(state)) return status;
    auto held = state.records.find({kind, number});
    if (held == state.records.end()) return ENGINE_NOT_CLAIMED;
    if (--held->second > 0) return ENGINE_OK;
    state.locks->unlock_record(kind, number);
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
    // Turns the shared hold of a program holding records into the whole book, or leaves it.
    int16_t status = claim_status(state.locks->hold_book(BookHold::whole), ENGINE_CLAIMED);
    if (status == ENGINE_OK) state.books = 1;
    // A holder that let go meanwhile, or one that cannot be counted, is still one that refused.
    if (status == ENGINE_CLAIMED && other_programs)
        *other_programs = std::max(1, state.locks->programs_holding_claims());
    return status;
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
    state.locks->unlock_all();
    state.records.clear();
    state.books = 0;
    return ENGINE_OK;
}
