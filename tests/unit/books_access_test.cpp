// Who may use the books of a data directory: any number of programs together or one tool
// alone, only books that can be written, and a database that the engine makes private to
// its owner.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine_fixture.h"
#include "platform/books_lock.h"

namespace fs = std::filesystem;

namespace {

class BooksAccess : public EngineTest {
protected:
    bool on_server() const override { return false; }  // the lock and the modes of SQLite's books
    void TearDown() override {
        unlock_books();
        EngineTest::TearDown();
    }
};

mode_t mode_of(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Runs f in a child process and returns its exit status.
int in_child(const std::function<int()>& f) {
    pid_t child = fork();
    if (child == 0) _exit(f());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether another program could take the lock of the books in a directory: another open
// of the directory is another holder of a flock, even in one process.
bool free_for_another(const std::string& directory) {
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

std::string listing(const std::string& directory) {
    std::string names;
    for (const auto& entry : fs::directory_iterator(directory)) names += entry.path().filename().string() + "\n";
    return names;
}

// Whether another program would be given the lock in this use: a child process, which
// gives up the descriptor it inherited and so keeps nothing of this one's lock.
bool given_to_another(const std::string& directory, BooksUse use) {
    return in_child([&] {
               unlock_books();
               std::string problem;
               return lock_books(directory, use, &problem) == BooksLock::taken ? 0 : 1;
           }) == 0;
}

TEST_F(BooksAccess, ProgramsShareTheBooksAndAToolHasThemAlone) {
    const std::string files = listing(dir.path());
    const struct {
        BooksUse held, asked;
        bool given;
    } cases[] = {
        {BooksUse::together, BooksUse::together, true},
        {BooksUse::together, BooksUse::alone, false},
        {BooksUse::alone, BooksUse::together, false},
        {BooksUse::alone, BooksUse::alone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.held == BooksUse::alone ? "held alone" : "held together") + ", asked " +
                     (c.asked == BooksUse::alone ? "alone" : "together"));
        std::string problem;
        ASSERT_EQ(lock_books(dir.path(), c.held, &problem), BooksLock::taken);
        EXPECT_EQ(lock_books(dir.path(), c.held, &problem), BooksLock::taken);  // this run holds it already
        EXPECT_EQ(given_to_another(dir.path(), c.asked), c.given);
        EXPECT_FALSE(free_for_another(dir.path()));
        unlock_books();
        EXPECT_TRUE(free_for_another(dir.path()));
    }
    EXPECT_EQ(listing(dir.path()), files);  // no lock file: nothing to remove behind the programs' backs
    // The database is not the lock: SQLite's readers and writers are not held up.
    std::string problem;
    ASSERT_EQ(lock_books(dir.path(), BooksUse::alone, &problem), BooksLock::taken);
    OtherConnection other(dir.path());
    EXPECT_EQ(other.exec("INSERT INTO T (key) VALUES ('x')"), SQLITE_OK);
    // Taken again in the other use, it is held in that use.
    ASSERT_EQ(lock_books(dir.path(), BooksUse::together, &problem), BooksLock::taken);
    EXPECT_TRUE(given_to_another(dir.path(), BooksUse::together));
}

// Another program reaching the books through a symbolic link to their directory, or a
// directory of its own holding a symbolic link to the database, meets the same lock.
TEST_F(BooksAccess, EveryPathToTheDatabaseMeetsTheSameLock) {
    TempDirectory elsewhere;
    const std::string linked_directory = elsewhere.path() + "/books";
    const std::string linked_file = elsewhere.path() + "/own";
    fs::create_directory_symlink(dir.path(), linked_directory);
    fs::create_directory(linked_file);
    fs::create_symlink(engine_database_path(dir.path()), engine_database_path(linked_file));
    std::string problem;
    for (const std::string& first : {dir.path(), linked_directory, linked_file}) {
        SCOPED_TRACE("held through " + first);
        ASSERT_EQ(lock_books(first, BooksUse::together, &problem), BooksLock::taken) << problem;
        for (const std::string& second : {dir.path(), linked_directory, linked_file})
            EXPECT_FALSE(given_to_another(second, BooksUse::alone)) << "a tool through " << second;
        EXPECT_FALSE(free_for_another(dir.path()));
        EXPECT_TRUE(free_for_another(linked_file));  // the directory of the link is not the books'
        unlock_books();
    }
}

// Through a symbolic link to the database the engine opens the file it leads to: its log
// lies beside that file, where every other program finds it.
TEST_F(BooksAccess, ADatabaseReachedThroughALinkKeepsItsOneLog) {
    TempDirectory elsewhere;
    fs::create_symlink(engine_database_path(dir.path()), engine_database_path(elsewhere.path()));
    int16_t table = -1, record = -1;
    ASSERT_EQ(engine_open_table((elsewhere.path() + "/T").c_str(), &table, 0, 1), ENGINE_OK);
    ASSERT_EQ(engine_open_record_buffer(table, &record), ENGINE_OK);
    engine_put_alpha(record, 1, "linked");
    ASSERT_EQ(engine_insert_record(table, record), ENGINE_OK);
    EXPECT_TRUE(fs::exists(engine_database_path(dir.path()) + "-wal"));
    EXPECT_EQ(listing(elsewhere.path()), "tallyon.db\n");
    OtherConnection other(dir.path());
    EXPECT_EQ(other.text("SELECT key FROM T"), "linked");
}

TEST_F(BooksAccess, AProgramThatDiedLeavesNoLockBehind) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        std::string problem;
        char answer = lock_books(dir.path(), BooksUse::together, &problem) == BooksLock::taken ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    ASSERT_EQ(answer, 'y');
    std::string problem;
    EXPECT_EQ(lock_books(dir.path(), BooksUse::alone, &problem), BooksLock::in_use);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(lock_books(dir.path(), BooksUse::alone, &problem), BooksLock::taken);
}

TEST_F(BooksAccess, BooksNotMadeYetAreLockedByTheirDirectoryAndFailuresAreReported) {
    TempDirectory fresh;
    std::string problem;
    ASSERT_EQ(lock_books(fresh.path(), BooksUse::alone, &problem), BooksLock::taken);  // as the setup tool takes it
    EXPECT_FALSE(free_for_another(fresh.path()));
    EXPECT_EQ(listing(fresh.path()), "");
    ASSERT_EQ(lock_books(dir.path(), BooksUse::alone, &problem), BooksLock::taken);
    EXPECT_TRUE(free_for_another(fresh.path()));  // the first directory was given up
    unlock_books();

    const std::string missing = fresh.path() + "/missing";
    EXPECT_EQ(lock_books(missing, BooksUse::together, &problem), BooksLock::failed);
    EXPECT_EQ(problem, missing + ": No such file or directory");
}

TEST_F(BooksAccess, TheNamesOfTheDatabaseAreCounted) {
    const std::string database = engine_database_path(dir.path());
    TempDirectory elsewhere;
    EXPECT_EQ(engine_database_names(elsewhere.path()), 0);
    EXPECT_EQ(engine_database_names(dir.path()), 1);
    fs::create_symlink(database, engine_database_path(elsewhere.path()));
    EXPECT_EQ(engine_database_names(elsewhere.path()), 1);  // a symbolic link is no second name
    fs::create_hard_link(database, dir.path() + "/copy.db");
    EXPECT_EQ(engine_database_names(dir.path()), 2);
    EXPECT_EQ(engine_database_names(elsewhere.path()), 2);
}

TEST_F(BooksAccess, NewDatabasesArePrivateWhateverTheUmask) {
    TempDirectory fresh;
    mode_t old_mask = umask(0);
    ASSERT_EQ(engine_create_table((fresh.path() + "/T").c_str(), test_fields), ENGINE_OK);
    int16_t handle = -1, record = -1;
    ASSERT_EQ(engine_open_table((fresh.path() + "/T").c_str(), &handle, 0, 1), ENGINE_OK);
    ASSERT_EQ(engine_open_record_buffer(handle, &record), ENGINE_OK);
    engine_put_alpha(record, 1, "k");
    ASSERT_EQ(engine_insert_record(handle, record), ENGINE_OK);
    umask(old_mask);
    const std::string database = engine_database_path(fresh.path());
    EXPECT_EQ(mode_of(database), 0600u);
    EXPECT_EQ(mode_of(database + "-wal"), 0600u);
}

// As a user other than the files' owner when the test runs as root, whom modes do not
// bind; the modes below give the owner and the others the same rights.
bool writable_as_a_user(const std::string& directory, std::string* problem) {
    if (geteuid() != 0) return engine_database_writable(directory, problem);
    int out[2];
    if (pipe(out) != 0) return false;
    int status = in_child([&] {
        close(out[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) return 2;
        std::string text;
        bool writable = engine_database_writable(directory, &text);
        if (write(out[1], text.data(), text.size()) != ssize_t(text.size())) return 2;
        return writable ? 0 : 1;
    });
    close(out[1]);
    char buffer[512];
    ssize_t got;
    problem->clear();
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) problem->append(buffer, size_t(got));
    close(out[0]);
    EXPECT_NE(status, 2);
    return status == 0;
}

TEST_F(BooksAccess, BooksThatCannotBeWrittenAreNamed) {
    engine_exit();  // no connection keeps the -wal and -shm files
    engine_init();
    const std::string database = engine_database_path(dir.path());
    struct Case {
        mode_t directory, database, wal;  // 0: no -wal file
        std::string problem;              // empty: writable
    };
    const Case cases[] = {
        {0777, 0666, 0, ""},
        {0777, 0666, 0666, ""},
        {0777, 0444, 0, database + ": Permission denied"},
        {0777, 0666, 0444, database + "-wal: Permission denied"},
        {0555, 0666, 0, dir.path() + ": Permission denied"},
    };
    for (const Case& c : cases) {
        fs::remove(database + "-wal");
        if (c.wal) {
            std::FILE* wal = std::fopen((database + "-wal").c_str(), "w");
            std::fclose(wal);
            ASSERT_EQ(chmod((database + "-wal").c_str(), c.wal), 0);
        }
        ASSERT_EQ(chmod(database.c_str(), c.database), 0);
        ASSERT_EQ(chmod(dir.path().c_str(), c.directory), 0);
        std::string problem;
        EXPECT_EQ(writable_as_a_user(dir.path(), &problem), c.problem.empty()) << c.problem;
        EXPECT_EQ(problem, c.problem);
    }
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
    TempDirectory empty;
    std::string problem;
    EXPECT_TRUE(engine_database_writable(empty.path(), &problem));  // no books: nothing to say
}

}  // namespace
