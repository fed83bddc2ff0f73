// The claims of the SQLite books as locks on the bytes of the claims file beside the
// database: the book byte read-locked by a program holding records and write-locked by the
// one holding the whole book, and the program's holding byte locked while it holds either.
#include <fcntl.h>

#include <utility>

#include "platform/engine.h"
#include "platform/engine/engine_backend.h"
#include "platform/engine/engine_claims_file.h"

namespace {

ClaimLock claim_lock(ByteLock lock) {
    switch (lock) {
    case ByteLock::taken: return ClaimLock::taken;
    case ByteLock::refused: return ClaimLock::refused;
    case ByteLock::failed: break;
    }
    return ClaimLock::failed;
}

class SqliteClaims : public BackendClaims {
public:
    explicit SqliteClaims(ClaimsFile file) : file_(std::move(file)) {}
    ~SqliteClaims() override { close_claims_file(&file_); }

    ClaimLock hold_book(BookHold hold) override {
        short type = hold == BookHold::whole ? F_WRLCK : hold == BookHold::shared ? F_RDLCK : F_UNLCK;
        ClaimLock book = claim_lock(lock_bytes(file_, book_byte(), type));
        if (book == ClaimLock::taken && file_.slot >= 0)
            lock_bytes(file_, holding_byte(file_.slot), hold == BookHold::none ? F_UNLCK : F_WRLCK);
        return book;
    }

    ClaimLock lock_record(int kind, int32_t number) override {
        return claim_lock(lock_bytes(file_, record_byte(kind, number), F_WRLCK));
    }
    void unlock_record(int kind, int32_t number) override { lock_bytes(file_, record_byte(kind, number), F_UNLCK); }
    bool lost(int, int32_t) override { return false; }
    void unlock_all() override {
        lock_bytes(file_, first_record_byte(), F_UNLCK, 0);
        hold_book(BookHold::none);
    }

    std::string book_holder() override { return holder_of(file_, book_byte()); }
    std::string record_holder(int kind, int32_t number) override { return holder_of(file_, record_byte(kind, number)); }
    int programs_holding_claims() override { return ::programs_holding_claims(file_); }

    // The parent's locks are its own: closing the file in the child takes none of them.
    void forsake() override { close_claims_file(&file_); }

private:
    ClaimsFile file_;
};

}  // namespace

std::unique_ptr<BackendClaims> open_sqlite_claims(const std::string& directory, int16_t* status, std::string* problem) {
    ClaimsFile file;
    *status = open_claims_file(directory, &file, problem);
    if (*status != ENGINE_OK) return nullptr;
    return std::make_unique<SqliteClaims>(std::move(file));
}
