// The claims of the books on a PostgreSQL server: session advisory locks of a connection
// that the program keeps for them alone, which the server drops with the session however
// the program ends. A connection of their own, since the books' connection runs read
// transactions whose snapshot would show an old list of holders, and batches that one
// failed statement would undo.
//
// The locks are of the two-key form: the first key the oid of the books' table
// tallyon_engine, so that books in other schemas or databases, and other applications'
// locks of the bigint form, never meet them; the second a record's kind and number
// (kind * ENGINE_CLAIM_NUMBERS + number) or, past them all, the book's own. A program
// holding any claim holds the book's lock shared; the whole book is the book's lock held
// exclusively as well, which no other session can take while one shares it.
//
// The holder of a lock is its session in pg_locks, named by the application_name ("user on
// terminal") its program gave the connection, which pg_stat_activity shows to every role.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/engine/engine_backend.h"
#include "platform/engine/engine_server.h"
#include "platform/program_identity.h"

namespace {

const char* const BOOKS_KEY =
    "SELECT pg_catalog.to_regclass(pg_catalog.quote_ident(pg_catalog.current_schema()) || '.tallyon_engine')"
    "::pg_catalog.oid";

// The session names its program, and ends within about a minute when the program's machine
// vanishes from the network (the settings do nothing over a Unix socket).
const char* const NAME_SESSION = "SELECT pg_catalog.set_config('application_name', $1, false),"
                                 " pg_catalog.set_config('tcp_keepalives_idle', '30', false),"
                                 " pg_catalog.set_config('tcp_keepalives_interval', '10', false),"
                                 " pg_catalog.set_config('tcp_keepalives_count', '3', false)";
// A clerk who leaves a record open for an hour keeps it; servers before version 14 know no
// such setting and end no idle session anyway.
const char* const NEVER_IDLE_OUT = "SELECT pg_catalog.set_config('idle_session_timeout', '0', false)";

const char* const TRY_LOCK = "SELECT pg_catalog.pg_try_advisory_lock($1::pg_catalog.int4, $2::pg_catalog.int4)";
const char* const TRY_SHARED =
    "SELECT pg_catalog.pg_try_advisory_lock_shared($1::pg_catalog.int4, $2::pg_catalog.int4)";
// The exclusive lock first: sharing the lock this session holds alone is always granted.
const char* const TRY_WHOLE =
    "SELECT CASE WHEN pg_catalog.pg_try_advisory_lock($1::pg_catalog.int4, $2::pg_catalog.int4)"
    " THEN pg_catalog.pg_try_advisory_lock_shared($1::pg_catalog.int4, $2::pg_catalog.int4) ELSE false END";
const char* const UNLOCK = "SELECT pg_catalog.pg_advisory_unlock($1::pg_catalog.int4, $2::pg_catalog.int4)";
const char* const UNLOCK_SHARED =
    "SELECT pg_catalog.pg_advisory_unlock_shared($1::pg_catalog.int4, $2::pg_catalog.int4)";
const char* const UNLOCK_BOTH = "SELECT pg_catalog.pg_advisory_unlock($1::pg_catalog.int4, $2::pg_catalog.int4),"
                                " pg_catalog.pg_advisory_unlock_shared($1::pg_catalog.int4, $2::pg_catalog.int4)";
const char* const UNLOCK_ALL = "SELECT pg_catalog.pg_advisory_unlock_all()";

// Other sessions' granted locks of a key; $1 the first key as an oid, $2 the second.
#define OTHERS_LOCKS                                                                           \
    " FROM pg_catalog.pg_locks l WHERE l.locktype = 'advisory' AND l.database = (SELECT d.oid" \
    " FROM pg_catalog.pg_database d WHERE d.datname = pg_catalog.current_database())"          \
    " AND l.classid = $1::pg_catalog.oid AND l.objid = $2::pg_catalog.oid AND l.objsubid = 2"  \
    " AND l.granted AND l.pid <> pg_catalog.pg_backend_pid()"
const char* const HOLDER =
    "SELECT a.application_name FROM pg_catalog.pg_stat_activity a WHERE a.pid = (SELECT l.pid" OTHERS_LOCKS
    " AND l.mode = 'ExclusiveLock' LIMIT 1)";
const char* const HOLDERS = "SELECT pg_catalog.count(DISTINCT l.pid)" OTHERS_LOCKS;
#undef OTHERS_LOCKS

constexpr int32_t BOOK_NUMBER = ENGINE_CLAIM_KINDS * ENGINE_CLAIM_NUMBERS;

std::string program_name() {
    const std::string terminal = program_terminal();
    return terminal.empty() ? program_user() : program_user() + " on " + terminal;
}

// A connection to the books for the claims, named for the program, and the first key of
// the books' locks.
ServerConnection connect_claims(const std::string& connection, uint32_t* books, int16_t* status, std::string* problem) {
    *status = ENGINE_IO_ERROR;
    ServerConnection server = connect_to_server(connection, problem);
    if (!server) return nullptr;
    Result key = run_text(server.get(), BOOKS_KEY);
    if (!succeeded(key.get())) {
        *problem = one_line(PQerrorMessage(server.get()));
        return nullptr;
    }
    if (PQgetisnull(key.get(), 0, 0)) {
        *status = ENGINE_NO_SUCH_TABLE;
        *problem = "the database holds no books of this program (it has no table tallyon_engine)";
        return nullptr;
    }
    *books = uint32_t(std::strtoul(PQgetvalue(key.get(), 0, 0), nullptr, 10));
    if (!succeeded(run_text(server.get(), NAME_SESSION, {program_name()}).get())) {
        *problem = one_line(PQerrorMessage(server.get()));
        return nullptr;
    }
    run_text(server.get(), NEVER_IDLE_OUT);
    *status = ENGINE_OK;
    return server;
}

class ServerClaims : public BackendClaims {
public:
    ServerClaims(std::string connection, ServerConnection server, uint32_t books)
        : connection_(std::move(connection)), server_(std::move(server)), books_(books) {}
    // Given up at once, rather than when the server notices the session's end; a forked
    // process that ends without a word about claims leaves its parent's alone.
    ~ServerClaims() override {
        if (process_ != getpid())
            forsake();
        else if (server_)
            run_text(server_.get(), UNLOCK_ALL);
    }

    ClaimLock hold_book(BookHold hold) override {
        if (hold == hold_) return ClaimLock::taken;
        ClaimLock lock = ClaimLock::taken;
        if (hold == BookHold::whole)
            lock = attempt(hold_ == BookHold::none ? TRY_WHOLE : TRY_LOCK, BOOK_NUMBER);
        else if (hold == BookHold::shared && hold_ == BookHold::none)
            lock = attempt(TRY_SHARED, BOOK_NUMBER);
        else if (hold == BookHold::shared)
            attempt(UNLOCK, BOOK_NUMBER);
        else
            attempt(hold_ == BookHold::whole ? UNLOCK_BOTH : UNLOCK_SHARED, BOOK_NUMBER);
        if (lock == ClaimLock::taken) hold_ = hold;
        return lock;
    }

    ClaimLock lock_record(int kind, int32_t number) override {
        ClaimLock lock = attempt(TRY_LOCK, record_number(kind, number));
        if (lock == ClaimLock::taken) records_.insert(record_number(kind, number));
        return lock;
    }
    void unlock_record(int kind, int32_t number) override {
        attempt(UNLOCK, record_number(kind, number));
        records_.erase(record_number(kind, number));
    }
    bool lost(int kind, int32_t number) override { return !records_.count(record_number(kind, number)); }
    void unlock_all() override {
        run(UNLOCK_ALL, std::nullopt);
        records_.clear();
        hold_ = BookHold::none;
    }

    std::string book_holder() override { return first_value(HOLDER, BOOK_NUMBER); }
    std::string record_holder(int kind, int32_t number) override {
        return first_value(HOLDER, record_number(kind, number));
    }
    int programs_holding_claims() override { return std::atoi(first_value(HOLDERS, BOOK_NUMBER).c_str()); }

    void forsake() override { forsake_connection(server_); }

private:
    static int32_t record_number(int kind, int32_t number) { return kind * ENGINE_CLAIM_NUMBERS + number; }

    // The statement about the lock of a number: the lock functions take the first key as
    // an int4, pg_locks shows it as an oid.
    Result run_once(const char* statement, std::optional<int32_t> number, bool as_oid) {
        if (!number) return run_text(server_.get(), statement);
        const std::string first = as_oid ? std::to_string(books_) : std::to_string(int32_t(books_));
        return run_text(server_.get(), statement, {first, std::to_string(*number)});
    }

    // After the connection broke (the server restarted, the network went), once more on a
    // new one.
    Result run(const char* statement, std::optional<int32_t> number, bool as_oid = false) {
        Result result = run_once(statement, number, as_oid);
        if (succeeded(result.get()) || PQstatus(server_.get()) != CONNECTION_BAD || !reconnect()) return result;
        return run_once(statement, number, as_oid);
    }

    // The lost session's locks went with it; what it held is taken again, and what another
    // program claimed meanwhile is that program's now.
    bool reconnect() {
        uint32_t books = 0;
        int16_t status = ENGINE_OK;
        std::string problem;
        ServerConnection server = connect_claims(connection_, &books, &status, &problem);
        if (!server) return false;
        server_ = std::move(server);
        books_ = books;
        const char* book = hold_ == BookHold::whole ? TRY_WHOLE : TRY_SHARED;
        if (hold_ != BookHold::none && once(book, BOOK_NUMBER) != ClaimLock::taken) hold_ = BookHold::none;
        for (auto held = records_.begin(); held != records_.end();)
            held = once(TRY_LOCK, *held) == ClaimLock::taken ? std::next(held) : records_.erase(held);
        return true;
    }

    static ClaimLock answer(const PGresult* result) {
        if (!succeeded(result) || PQntuples(result) != 1) return ClaimLock::failed;
        return std::strcmp(PQgetvalue(result, 0, 0), "t") == 0 ? ClaimLock::taken : ClaimLock::refused;
    }
    // A statement of one true or false: taken or refused; failed when it could not run.
    ClaimLock attempt(const char* statement, int32_t number) { return answer(run(statement, number).get()); }
    ClaimLock once(const char* statement, int32_t number) { return answer(run_once(statement, number, false).get()); }

    // The first column of the first row about the number; "" for none.
    std::string first_value(const char* statement, int32_t number) {
        Result result = run(statement, number, true);
        if (!succeeded(result.get()) || PQntuples(result.get()) < 1 || PQgetisnull(result.get(), 0, 0)) return "";
        return PQgetvalue(result.get(), 0, 0);
    }

    pid_t process_ = getpid();  // the one whose session it is
    std::string connection_;
    ServerConnection server_;
    uint32_t books_;             // the oid of tallyon_engine
    std::set<int32_t> records_;  // the second keys of the records held
    BookHold hold_ = BookHold::none;
};

}  // namespace

std::unique_ptr<BackendClaims> open_server_claims(const std::string& connection, int16_t* status,
                                                  std::string* problem) {
    uint32_t books = 0;
    ServerConnection server = connect_claims(connection, &books, status, problem);
    if (!server) return nullptr;
    return std::make_unique<ServerClaims>(connection, std::move(server), books);
}
