// Libraries loaded when first called: libpq's and the PDF libraries' functions reach the
// real ones, and a library or function that is not there is named, not called.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>

#include "platform/engine/libpq_calls.h"
#include "platform/loaded_library.h"
#include "platform/pdf_libraries.h"

namespace {

TEST(LoadedLibrary, AMissingLibraryOrFunctionIsNamedAndGivesNoFunction) {
    LoadedLibrary missing("libtallyon-not-there.so.9");
    EXPECT_EQ(missing.symbol("anything"), nullptr);
    EXPECT_NE(missing.problem().find("libtallyon-not-there.so.9"), std::string::npos) << missing.problem();

    LoadedLibrary libpq("libpq.so.5");
    EXPECT_NE(libpq.symbol("PQlibVersion"), nullptr);
    EXPECT_TRUE(libpq.problem().empty()) << libpq.problem();
    EXPECT_EQ(libpq.symbol("PQnoSuchFunction"), nullptr);
    EXPECT_NE(libpq.problem().find("PQnoSuchFunction"), std::string::npos) << libpq.problem();
}

// The program's own PQ functions hand the calls on: a connection string is read as libpq
// reads it, and a connection that cannot be made says why in libpq's words.
TEST(LoadedLibrary, TheProgramsLibpqCallsReachLibpq) {
    ASSERT_EQ(libpq_problem(), "");
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse("host=/nowhere dbname=books", &error);
    ASSERT_NE(options, nullptr);
    std::string dbname;
    for (PQconninfoOption* option = options; option->keyword; ++option)
        if (std::string(option->keyword) == "dbname" && option->val) dbname = option->val;
    PQconninfoFree(options);
    EXPECT_EQ(dbname, "books");
    EXPECT_EQ(PQconninfoParse("host = = x", &error), nullptr);
    EXPECT_NE(error, nullptr);
    PQfreemem(error);

    const char* keywords[] = {"host", "dbname", nullptr};
    const char* values[] = {"/tallyon-no-such-socket-directory", "books", nullptr};
    PGconn* connection = PQconnectdbParams(keywords, values, 0);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(PQstatus(connection), CONNECTION_BAD);
    EXPECT_NE(std::string(PQerrorMessage(connection)).find("tallyon-no-such-socket-directory"), std::string::npos)
        << PQerrorMessage(connection);
    PQfinish(connection);
}

TEST(LoadedLibrary, ThePdfLibrariesAreThere) { EXPECT_EQ(pdf_libraries_problem(), ""); }

}  // namespace
