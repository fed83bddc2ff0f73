// Each libpq function the program calls, defined here under its own name, hands the call
// to the function of the loaded library. Without the library a call gives what libpq gives
// for a missing connection or result, and its error message is the loader's reason.
#include "platform/engine/libpq_calls.h"

#include "platform/loaded_library.h"

namespace {

// The object is made on the first call and shared by every forwarder, so all functions come from
// the same loaded library. Being local to the function, it is ready even for a call made while
// other statics are still being set up.
LoadedLibrary& libpq() {
    static LoadedLibrary library("libpq.so.5");
    return library;
}

}  // namespace

const std::string& libpq_problem() { return libpq().problem(); }

// Defines one forwarder. parameters and arguments come with their own parentheses, which keep
// their commas inside one macro argument and let them be pasted straight after the name and after
// real. decltype takes the pointer type from libpq-fe.h, so a definition that does not fit the
// header's declaration fails to compile. real is static: the lookup runs once for each function,
// and a null result is kept as well. fallback is evaluated only when the function was not found.
#define FORWARD(fallback, result, name, parameters, arguments)                     \
    extern "C" result name parameters {                                            \
        static const auto real = loaded_function<decltype(&name)>(libpq(), #name); \
        if (!real) return fallback;                                                \
        return real arguments;                                                     \
    }

// The fallbacks let ordinary error handling work without the library: PQconnectdbParams gives
// null, PQstatus of that null is CONNECTION_BAD, and PQerrorMessage gives the loader's reason.
// Likewise a result has no rows, each field is null with length 0, and PQgetvalue gives an empty
// string rather than a null pointer. void() is an expression of type void, which a void function
// may return, so the same macro serves those too. The const_casts only meet libpq's char* return
// types; callers must not write to these strings.
FORWARD(void(), void, PQclear, (PGresult * res), (res))
FORWARD(nullptr, char*, PQcmdTuples, (PGresult * res), (res))
FORWARD(nullptr, PGconn*, PQconnectdbParams,
        (const char* const* keywords, const char* const* values, int expand_dbname), (keywords, values, expand_dbname))
FORWARD(void(), void, PQconninfoFree, (PQconninfoOption * options), (options))
FORWARD(0, int, PQenterPipelineMode, (PGconn * conn), (conn))
FORWARD(const_cast<char*>(libpq_problem().c_str()), char*, PQerrorMessage, (const PGconn* conn), (conn))
FORWARD(nullptr, PGresult*, PQexecParams,
        (PGconn * conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues,
         const int* paramLengths, const int* paramFormats, int resultFormat),
        (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
FORWARD(nullptr, PGresult*, PQexecPrepared,
        (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths,
         const int* paramFormats, int resultFormat),
        (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
FORWARD(0, int, PQexitPipelineMode, (PGconn * conn), (conn))
FORWARD(void(), void, PQfinish, (PGconn * conn), (conn))
FORWARD(void(), void, PQfreemem, (void* ptr), (ptr))
FORWARD(nullptr, PGresult*, PQgetResult, (PGconn * conn), (conn))
FORWARD(1, int, PQgetisnull, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
FORWARD(0, int, PQgetlength, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
FORWARD(const_cast<char*>(""), char*, PQgetvalue, (const PGresult* res, int tup_num, int field_num),
        (res, tup_num, field_num))
FORWARD(0, int, PQntuples, (const PGresult* res), (res))
FORWARD(nullptr, const char*, PQparameterStatus, (const PGconn* conn, const char* paramName), (conn, paramName))
FORWARD(0, int, PQpipelineSync, (PGconn * conn), (conn))
FORWARD(nullptr, PGresult*, PQprepare,
        (PGconn * conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),
        (conn, stmtName, query, nParams, paramTypes))
FORWARD(nullptr, char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
FORWARD(PGRES_FATAL_ERROR, ExecStatusType, PQresultStatus, (const PGresult* res), (res))
FORWARD(0, int, PQsendQueryParams,
        (PGconn * conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues,
         const int* paramLengths, const int* paramFormats, int resultFormat),
        (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
FORWARD(0, int, PQsendQueryPrepared,
        (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths,
         const int* paramFormats, int resultFormat),
        (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
FORWARD(nullptr, PQnoticeProcessor, PQsetNoticeProcessor, (PGconn * conn, PQnoticeProcessor proc, void* arg),
        (conn, proc, arg))
FORWARD(-1, int, PQsocket, (const PGconn* conn), (conn))
FORWARD(CONNECTION_BAD, ConnStatusType, PQstatus, (const PGconn* conn), (conn))
FORWARD(PQTRANS_UNKNOWN, PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn))

// Without libpq no string is read: the caller says the string cannot be used.
extern "C" PQconninfoOption* PQconninfoParse(const char* conninfo, char** errmsg) {
    // Written out rather than made with FORWARD because it has an output parameter to set besides
    // its return value.
    static const auto real = loaded_function<decltype(&PQconninfoParse)>(libpq(), "PQconninfoParse");
    if (real) return real(conninfo, errmsg);
    // Callers may print or free the message after a null result, so it must not stay
    // uninitialised. errmsg itself may be null, as libpq allows.
    if (errmsg) *errmsg = nullptr;
    return nullptr;
}
