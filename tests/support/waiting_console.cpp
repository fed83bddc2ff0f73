/*
 * Feeds a program a fixed list of keys, calling a test's check at each wait, and separately tests
 * whether a database's write-ahead log can be emptied.
 */
#include "waiting_console.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>

WaitingConsole::WaitingConsole(std::vector<int> keys, std::function<void(int)> at_wait)
    : keys_(std::move(keys)), at_wait_(std::move(at_wait)) {}

int WaitingConsole::wait_key() {
    int wait = waits_++;
    if (at_wait_) at_wait_(wait);
    return size_t(wait) < keys_.size() ? keys_[size_t(wait)] : KEY_NONE;
}

WaitingConsole* use_waiting_console(std::vector<int> keys, std::function<void(int)> at_wait) {
    auto console = std::make_unique<WaitingConsole>(std::move(keys), std::move(at_wait));
    // The raw pointer is taken before the move below leaves the unique_ptr empty.
    WaitingConsole* installed = console.get();
    console_use(std::move(console));
    return installed;
}

bool log_checkpoints_to_its_end(const std::string& database_path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // A first read opens the log, without which there is nothing to checkpoint.
    int log = -1, done = -1;
    int result = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) result = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &done);
    sqlite3_close(db);
    std::error_code error;
    auto size = std::filesystem::file_size(database_path + "-wal", error);
    // A log still at -1 means no write-ahead log was checkpointed. Closing the last connection can
    // delete the -wal file, so a failed size query counts as empty.
    return result == SQLITE_OK && log == 0 && (error || size == 0);
}
