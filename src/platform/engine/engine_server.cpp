/*
 * Talks to a PostgreSQL server through libpq: opens connections, packs values as binary
 * parameters, runs statements singly or in a pipeline, and turns results back into rows and engine
 * status codes. Parameters holds parallel arrays of pointers, lengths and formats that go to libpq
 * as they are, so what they point to must live until the statement is sent. Numbers travel as
 * big-endian bytes both ways. The row and integer readers expect binary results, which
 * run_together and run_prepared ask for and run_text does not.
 */
#include "platform/engine/engine_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/engine.h"

namespace {

// Notices of the server (a table that was there already, a vacuum advised) are nothing the
// operator should see on the screen.
void keep_notices_quiet(void*, const char*) {}

// Reads exactly eight bytes, so the caller checks the length first. The cast to uint8_t keeps a
// byte above 127 from spreading its sign over the bits already gathered.
uint64_t bits_of(const char* bytes) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | uint8_t(bytes[i]);
    return bits;
}

// A big-endian integer of 2, 4 or 8 bytes, signed in its own width.
int64_t integer_of(const char* bytes, int length) {
    // A negative number starts from all ones, so that the bits above its width stay set: the two
    // bytes FF FE give -2, where a start from zero would give 65534. With eight bytes the fill is
    // shifted out entirely.
    uint64_t bits = length > 0 && (uint8_t(bytes[0]) & 0x80) ? ~uint64_t(0) : 0;
    for (int i = 0; i < length && i < 8; ++i) bits = bits << 8 | uint8_t(bytes[i]);
    return int64_t(bits);
}

std::string application_name = "tallyon";

// libpq waits for a server that does not answer without end unless told otherwise; a few
// seconds let the screen say that the server is not reachable and let the clerk give up.
const char* const CONNECT_TIMEOUT_SECONDS = "5";

}  // namespace

// The name is read when a connection is opened, so it must be set before; open connections keep
// the one they had.
void engine_set_application_name(const std::string& name) { application_name = name; }

// Lines become sentences of one line, blanks single spaces; the last full stop goes, so
// that the message reads as a clause.
std::string one_line(const char* message) {
    std::string line;
    for (const char* c = message ? message : ""; *c; ++c) {
        // A line end becomes a full stop unless the line already ends in punctuation: "could not
        // connect", a line end, a tab and "Is the server running?" become "could not connect. Is
        // the server running?".
        if (*c == '\n') {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (!line.empty() && std::strchr(".:;?!", line.back()) == nullptr) line += '.';
        }
        bool blank = *c == ' ' || *c == '\n' || *c == '\t' || *c == '\r';
        if (!blank)
            line += *c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
    return line;
}

ServerConnection connect_to_server(const std::string& connection, std::string* problem) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
    if (!options) {
        PQfreemem(error);
        *problem = "libpq cannot read the connection string";
        return nullptr;
    }
    std::vector<const char*> keywords, values;
    // libpq falls back on this environment variable by itself, but a timeout passed as a parameter
    // would override it, so a value set there counts as named.
    bool timeout_named = std::getenv("PGCONNECT_TIMEOUT") && *std::getenv("PGCONNECT_TIMEOUT");
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (!option->val || !*option->val) continue;
        keywords.push_back(option->keyword);
        values.push_back(option->val);
        if (std::strcmp(option->keyword, "connect_timeout") == 0) timeout_named = true;
    }
    if (!timeout_named) {
        keywords.push_back("connect_timeout");
        values.push_back(CONNECT_TIMEOUT_SECONDS);
    }
    // The server's list of sessions tells the program from the tools by this name.
    for (const auto& [keyword, value] : {std::pair{"fallback_application_name", application_name.c_str()},
                                         std::pair{"client_encoding", "SQL_ASCII"}}) {
        // For a repeated keyword libpq takes the last value, so standing after the options of the
        // connection string makes this client_encoding win. The application name is only a
        // fallback and gives way to an application_name set there.
        keywords.push_back(keyword);
        values.push_back(value);
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    ServerConnection server(PQconnectdbParams(keywords.data(), values.data(), 0));
    // The values array points into the options, so they are freed only once the connection attempt
    // is over.
    PQconninfoFree(options);
    if (!server || PQstatus(server.get()) != CONNECTION_OK) {
        *problem = one_line(server ? PQerrorMessage(server.get()) : "out of memory");
        return nullptr;
    }
    PQsetNoticeProcessor(server.get(), keep_notices_quiet, nullptr);
    return server;
}

// The socket is the parent's too: the child's goodbye goes to nothing, so that the server
// never hears it.
void forsake_connection(ServerConnection& server) {
    if (!server) return;
    // dup2 replaces only this process's descriptor, and the parent's own stays open on the socket.
    // If that fails, the connection is released without being closed, since a goodbye on the
    // shared socket would end the parent's session.
    int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing >= 0 && dup2(nothing, PQsocket(server.get())) >= 0)
        server.reset();
    else
        (void)server.release();
    if (nothing >= 0) close(nothing);
}

Oid server_type(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::text: return TEXT_TYPE;
    case ColumnKind::real: return DOUBLE_TYPE;
    case ColumnKind::integer: break;
    }
    return BIGINT_TYPE;
}

// Only the pointer is kept, so the text must outlive its use here. The binary format goes by the
// length, so the text may contain zero bytes.
void Parameters::add_text(const std::string& text) {
    values_.push_back(text.data());
    lengths_.push_back(int(text.size()));
    formats_.push_back(1);
}

void Parameters::add_bytes(uint64_t bits) {
    std::array<char, 8>& bytes = binary_.emplace_back();
    // The highest byte goes first: 258 becomes six zero bytes, then 1 and 2. values_ points into
    // binary_, so the elements of binary_ must not move as it grows.
    for (int i = 0; i < 8; ++i) bytes[size_t(i)] = char(bits >> (56 - 8 * i));
    values_.push_back(bytes.data());
    lengths_.push_back(8);
    formats_.push_back(1);
}

void Parameters::add_integer(int64_t value) { add_bytes(uint64_t(value)); }

// The null pointer is what marks an SQL null; the length and format only keep the three arrays in
// step.
void Parameters::add_null() {
    values_.push_back(nullptr);
    lengths_.push_back(0);
    formats_.push_back(1);
}

void Parameters::add_row(const Row& row) {
    for (const Value& value : row) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            add_text(*text);
        } else if (const auto* integer = std::get_if<int64_t>(&value)) {
            add_integer(*integer);
        } else if (const auto* number = std::get_if<double>(&value)) {
            // read_server_row passes numbers through stored_number as well, so both directions
            // apply the same rule.
            double stored = stored_number(*number);
            uint64_t bits;
            std::memcpy(&bits, &stored, sizeof bits);
            add_bytes(bits);
        } else {
            add_null();
        }
    }
}

bool succeeded(const PGresult* result) {
    ExecStatusType status = PQresultStatus(result);
    return result && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK);
}

int16_t status_from_server(const PGresult* result) {
    if (succeeded(result)) return ENGINE_OK;
    // A missing result or one without an SQLSTATE leaves the state empty and ends as
    // ENGINE_IO_ERROR.
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string state = code ? code : "";
    if (state == "23505") return ENGINE_DUPLICATE_KEY;
    if (state == "23502") return ENGINE_BAD_FIELD;
    // Waiting for a lock too long, and transactions the server gave up to let another go on.
    if (state == "55P03" || state == "40P01" || state == "40001") return ENGINE_BUSY;
    if (state == "42P01") return ENGINE_NO_SUCH_TABLE;
    return ENGINE_IO_ERROR;
}

// Sends all steps before reading any answer, which saves a round trip for each. Steps without
// transaction commands of their own share one implicit transaction up to the synchronisation
// point, so a failure undoes the earlier ones too. True means that every step succeeded.
bool run_together(PGconn* connection, const std::vector<Step>& steps, std::vector<Result>* results) {
    results->clear();
    results->resize(steps.size());
    if (!PQenterPipelineMode(connection)) return false;
    bool sent = true;
    for (const Step& step : steps) {
        static const Parameters none;
        const Parameters& p = step.parameters ? *step.parameters : none;
        sent = step.text ? PQsendQueryParams(connection, step.text, p.count(), nullptr, p.values(), p.lengths(),
                                             p.formats(), 1)
                         : PQsendQueryPrepared(connection, step.prepared.c_str(), p.count(), p.values(), p.lengths(),
                                               p.formats(), 1);
        if (!sent) break;
    }
    // Only a connection that broke fails to send.
    if (!sent || !PQpipelineSync(connection)) {
        PQexitPipelineMode(connection);
        return false;
    }
    // Every result up to the synchronisation point is read, so that the connection is left
    // ready for the next statement.
    bool all = true;
    size_t next = 0;
    // A null result ends one statement, not the pipeline, so only the synchronisation result stops
    // the loop; on a broken connection nulls would come without end, hence the check. If the
    // second of three steps fails, its error is kept in its place, the third comes back as aborted
    // and its Result stays empty, and the answer is false.
    for (;;) {
        PGresult* result = PQgetResult(connection);
        if (!result) {
            if (PQstatus(connection) == CONNECTION_BAD) break;
            continue;  // the end of one statement's results
        }
        ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(result);
            break;
        }
        if (status != PGRES_PIPELINE_ABORTED && next < results->size())
            (*results)[next].reset(result);
        else
            PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) all = false;
        ++next;
    }
    PQexitPipelineMode(connection);
    // The count catches a connection that broke after some steps had succeeded.
    return all && next == steps.size();
}

Result run_prepared(PGconn* connection, const std::string& name, const Parameters& parameters) {
    return Result(PQexecPrepared(connection, name.c_str(), parameters.count(), parameters.values(),
                                 parameters.lengths(), parameters.formats(), 1));
}

// Parameters and results are both text here, with the types left to the server. No lengths are
// passed, so a parameter ends at its first zero byte.
Result run_text(PGconn* connection, const char* text, const std::vector<std::string>& parameters) {
    std::vector<const char*> values;
    for (const std::string& parameter : parameters) values.push_back(parameter.c_str());
    return Result(PQexecParams(connection, text, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
}

// first is the result column that holds the first table column: with first at 1, columns[0] is
// read from result column 1. A Row passed in again keeps its strings, so their storage can be
// reused from row to row.
void read_server_row(const PGresult* result, int row, const std::vector<Column>& columns, Row* values, int first) {
    values->resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        Value& value = (*values)[i];
        int column = first + int(i);
        if (PQgetisnull(result, row, column)) {
            value = std::monostate{};
            continue;
        }
        const char* bytes = PQgetvalue(result, row, column);
        int length = PQgetlength(result, row, column);
        switch (columns[i].kind) {
        case ColumnKind::text:
            if (auto* held = std::get_if<std::string>(&value))
                held->assign(bytes, size_t(length));
            else
                value = std::string(bytes, size_t(length));
            break;
        case ColumnKind::integer: value = integer_of(bytes, length); break;
        case ColumnKind::real: {
            double number = 0;
            if (length == 8) {
                uint64_t bits = bits_of(bytes);
                std::memcpy(&number, &bits, sizeof number);
            }
            value = stored_number(number);
            break;
        }
        }
    }
}

// The column must be a binary integer. A null has length 0 and reads as 0, so a caller that must
// tell them apart has to ask for nulls itself.
int64_t read_server_integer(const PGresult* result, int row, int column) {
    return integer_of(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}
