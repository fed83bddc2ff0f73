// Connections to a books server that broke, connected again, and the confirmations by
// which a batch whose commit went unanswered is known to be stored or not.
#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/engine.h"
#include "platform/engine/engine_state.h"

bool engine_server_lost() {
    for (auto& [place, database] : engine().databases)
        if (database->backend->connection_lost()) return true;
    return false;
}

// One failed reconnect does not stop the loop, so the other lost databases still get their turn;
// the status returned is that of the last one that failed. Flags and cached state are cleared
// before the attempt and stay cleared if it fails.
int16_t engine_reconnect() {
    EngineState& state = engine();
    if (!state.ready) return ENGINE_NOT_READY;
    int16_t status = ENGINE_OK;
    for (auto& [place, database] : state.databases) {
        if (!database->backend->connection_lost()) continue;
        // What was read or begun on the old connection went with it.
        database->reading = false;
        database->in_batch = false;
        forget_cached_state(*database);
        if (int16_t result = database->backend->reconnect()) status = result;
    }
    return status;
}

std::string engine_confirmation_id() {
    static std::random_device device;
    // Seeded once per process, so a run's ids start from a random point; the count keeps them
    // distinct within the run even if a draw repeats. Sixteen hex digits, a dash and at most
    // twenty decimal digits fit the 48 bytes.
    static std::mt19937_64 draws((uint64_t(device()) << 32) ^ device());
    static uint64_t count = 0;
    char id[48];
    std::snprintf(id, sizeof id, "%016llx-%llu", static_cast<unsigned long long>(draws()),
                  static_cast<unsigned long long>(++count));
    return id;
}

int16_t engine_note_confirmation(const std::string& id) {
    EngineState& state = engine();
    if (!state.ready) return ENGINE_NOT_READY;
    if (!state.batch) return ENGINE_NO_BATCH;
    for (auto& [place, database] : state.databases) {
        if (!database->on_server || database->users == 0) continue;
        // The write is begun first, and a failure returns at once, leaving later databases without
        // the note.
        if (int16_t status = begin_write(*database)) return status;
        if (int16_t status = database->backend->note_confirmation(id)) {
            after_write_failure(*database);
            return status;
        }
    }
    return ENGINE_OK;
}

int16_t engine_confirmation_stored(const std::string& id, bool* stored) {
    EngineState& state = engine();
    *stored = false;
    if (!state.ready) return ENGINE_NOT_READY;
    for (auto& [place, database] : state.databases) {
        if (!database->on_server) continue;
        bool there = false;
        // An error ends the search early, so *stored is an answer only together with ENGINE_OK.
        if (int16_t status = database->backend->confirmation_stored(id, &there)) return status;
        *stored = *stored || there;
    }
    return ENGINE_OK;
}
