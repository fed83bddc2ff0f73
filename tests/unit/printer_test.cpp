#include "platform/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fifo_reader.h"
#include "platform/console.h"
#include "platform/printer_capture.h"
#include "platform/script_console.h"
#include "process_group.h"

namespace fs = std::filesystem;

namespace {

class PrinterPort : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        root_ = fs::temp_directory_path() /
                ("tallyon-printer-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(root_);
        fs::create_directories(root_);
        old_cwd_ = fs::current_path();
        fs::current_path(root_);
        const char* value = std::getenv("TALLYON_PRINTER");
        had_value_ = value != nullptr;
        old_value_ = value ? value : "";
        unsetenv("TALLYON_PRINTER");
    }
    void TearDown() override {
        printer_end_job();
        printer_capture_off();
        if (had_value_)
            setenv("TALLYON_PRINTER", old_value_.c_str(), 1);
        else
            unsetenv("TALLYON_PRINTER");
        fs::current_path(old_cwd_);
        fs::remove_all(root_);
    }

    static void destination(const std::string& value) { setenv("TALLYON_PRINTER", value.c_str(), 1); }

    // One run: the bytes sent one by one, each of them accepted, then the job completed
    // and ended.
    static void run(const std::string& bytes) {
        for (char c : bytes) ASSERT_EQ(printer_print(static_cast<unsigned char>(c)), PRINTER_READY);
        ASSERT_EQ(finish(), PRINTER_READY) << printer_failure();
        printer_end_job();
    }

    // Brings the job to its end as the report output does, waiting while the destination
    // takes its time; the status it ended with.
    static int finish() {
        int status;
        while ((status = printer_finish_job()) != PRINTER_READY && printer_failure().empty()) printer_wait(100);
        return status;
    }

    // Sends bytes until the destination refuses one for more than a wait or the job fails,
    // at most `most` bytes; the status of the last refusal.
    static int send_until_stuck(long most) {
        for (long sent = 0; sent < most;) {
            int status = printer_print('x');
            if (status == PRINTER_READY) {
                ++sent;
                continue;
            }
            if (!printer_failure().empty() || printer_wait(200) == PrinterWait::time) return status;
        }
        return PRINTER_READY;
    }

    static std::string contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A command that appends its input to received.txt and counts its runs in runs.txt;
    // the input arrives under another name first, so that received.txt is only complete
    // once the command has ended.
    static std::string saving_command() {
        return "|cat > partial.txt && cat partial.txt >> received.txt && rm partial.txt && echo ran >> runs.txt";
    }

    fs::path root_, old_cwd_;
    bool had_value_ = false;
    std::string old_value_;
};

std::string every_byte() {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
    return bytes;
}

// A file gathers its bytes in blocks; a flush (as every key wait makes) or the end of the
// job leaves it holding every byte taken so far, in order.
TEST_F(PrinterPort, AFileHoldsEveryByteAtAFlushAndAtTheEndOfTheJob) {
    destination("out.txt");
    std::string sent;
    for (int i = 0; i < 30000; ++i) sent.push_back(static_cast<char>('a' + i % 26));
    for (char c : sent.substr(0, 20000)) ASSERT_EQ(printer_print(static_cast<unsigned char>(c)), PRINTER_READY);
    printer_flush();
    EXPECT_EQ(contents(root_ / "out.txt"), sent.substr(0, 20000));
    for (char c : sent.substr(20000)) ASSERT_EQ(printer_print(static_cast<unsigned char>(c)), PRINTER_READY);
    printer_end_job();
    EXPECT_EQ(contents(root_ / "out.txt"), sent);
}

TEST_F(PrinterPort, WithoutTheVariableOutputIsAppendedToPrinterTxt) {
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(value ? "empty" : "unset");
        if (value)
            destination(value);
        else
            unsetenv("TALLYON_PRINTER");
        std::ofstream(root_ / "PRINTER.TXT", std::ios::binary) << "earlier\n";
        EXPECT_EQ(printer_status(), PRINTER_READY);
        EXPECT_EQ(printer_initialise(), PRINTER_READY);
        run("\rFirst\n\r\f");
        run("\rSecond\n\r");
        EXPECT_EQ(contents(root_ / "PRINTER.TXT"), "earlier\n\rFirst\n\r\f\rSecond\n\r");
    }
}

TEST_F(PrinterPort, APathTakesEveryByteUntranslated) {
    fs::create_directories(root_ / "spool");
    destination((root_ / "spool" / "office.prn").string());
    EXPECT_EQ(printer_status(), PRINTER_READY);
    run("\r" + every_byte());
    run("x\r\n");
    EXPECT_EQ(contents(root_ / "spool" / "office.prn"), "\r" + every_byte() + "x\r\n");
    EXPECT_FALSE(fs::exists(root_ / "PRINTER.TXT"));
}

TEST_F(PrinterPort, ACommandTakesOneJobPerRunCompleteWhenTheJobEnds) {
    destination(saving_command());
    EXPECT_EQ(printer_status(), PRINTER_READY);
    run("\r" + every_byte() + "\f");
    EXPECT_EQ(contents(root_ / "received.txt"), "\r" + every_byte() + "\f");
    EXPECT_EQ(contents(root_ / "runs.txt"), "ran\n");
    run("\rTwo\n\r");
    EXPECT_EQ(contents(root_ / "received.txt"), "\r" + every_byte() + "\f\rTwo\n\r");
    EXPECT_EQ(contents(root_ / "runs.txt"), "ran\nran\n");
}

// The command may not write over the screen, and a pipe of its own behaves as usual
// although this program ignores SIGPIPE.
TEST_F(PrinterPort, TheCommandsOutputIsDiscardedAndItsSignalsAreItsOwn) {
    destination("|where=$(readlink /proc/$$/fd/1 /proc/$$/fd/2); echo \"$where\" > where.txt; "
                "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > ignored.txt; cat > /dev/null");
    run("x");
    EXPECT_EQ(contents(root_ / "where.txt"), "/dev/null\n/dev/null\n");
    unsigned long long ignored = std::stoull(contents(root_ / "ignored.txt"), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
}

// A job opens at its first byte other than a line end or a form feed: a run that sends
// only those (the opening carriage return, a statement run without records) starts no
// command and touches no file; any other byte sends them first.
TEST_F(PrinterPort, ARunOfOnlyLineEndsAndFormFeedsSendsNothing) {
    for (const std::string bytes : {"", "\r", "\r\f", "\r\n\r\f", "\n\n\f\f"}) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        destination(saving_command());
        run(bytes);
        printer_end_job();  // a second end of the same run changes nothing
        EXPECT_FALSE(fs::exists(root_ / "runs.txt"));
        EXPECT_EQ(printer_status(), PRINTER_READY);

        unsetenv("TALLYON_PRINTER");
        EXPECT_EQ(printer_status(), PRINTER_READY);  // asking creates nothing either
        run(bytes);
        EXPECT_FALSE(fs::exists(root_ / "PRINTER.TXT"));
    }
    run("\r\f\n\rx\r");
    EXPECT_EQ(contents(root_ / "PRINTER.TXT"), "\r\f\n\rx\r");
}

TEST_F(PrinterPort, EndingWithoutAJobIsHarmless) {
    printer_end_job();
    printer_end_job();
    EXPECT_FALSE(fs::exists(root_ / "PRINTER.TXT"));
}

TEST_F(PrinterPort, ADestinationThatCannotBeOpenedIsNotReady) {
    fs::create_directories(root_ / "folder");
    for (const std::string value : {"missing/PRINTER.TXT", "folder", "folder/", "|", "|   "}) {
        SCOPED_TRACE(value);
        destination(value);
        EXPECT_NE(printer_status(), PRINTER_READY);
        EXPECT_NE(printer_initialise(), PRINTER_READY);
        EXPECT_EQ(printer_print('\r'), PRINTER_READY);  // held back, nothing opened yet
        EXPECT_TRUE(printer_print('A') & PRINTER_IO_ERROR);
        EXPECT_TRUE(printer_status() & PRINTER_IO_ERROR);
        printer_end_job();
    }
}

TEST_F(PrinterPort, AByteSentAgainAfterAFailureLosesNothing) {
    destination("later/out.txt");
    EXPECT_EQ(printer_print('\r'), PRINTER_READY);
    EXPECT_TRUE(printer_print('A') & PRINTER_IO_ERROR);
    EXPECT_EQ(printer_wait(50), PrinterWait::time);  // the wait is a wait, the time-out warning follows
    EXPECT_TRUE(printer_print('A') & PRINTER_IO_ERROR);
    fs::create_directories(root_ / "later");
    EXPECT_EQ(printer_print('A'), PRINTER_READY);
    EXPECT_EQ(printer_status(), PRINTER_READY);
    run("B");
    EXPECT_EQ(contents(root_ / "later" / "out.txt"), "\rAB");
}

// A full disk is a destination that cannot take bytes for now, not a failed job: the
// bytes are refused with the out-of-paper bit and may be sent again.
TEST_F(PrinterPort, AFullDeviceRefusesBytesWithoutFailingTheJob) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    destination("/dev/full");
    EXPECT_EQ(printer_status(), PRINTER_READY);
    EXPECT_EQ(printer_print('\r'), PRINTER_READY);
    EXPECT_EQ(printer_print('A'), PRINTER_READY);  // held by the port
    EXPECT_EQ(printer_deliver(), PRINTER_OUT_OF_PAPER);
    EXPECT_EQ(printer_status(), PRINTER_OUT_OF_PAPER);
    EXPECT_EQ(printer_finish_job(), PRINTER_OUT_OF_PAPER);
    EXPECT_EQ(send_until_stuck(1 << 20), PRINTER_OUT_OF_PAPER);
    EXPECT_EQ(printer_failure(), "");
    EXPECT_EQ(printer_bytes_delivered(), 0);
    printer_end_job();
    EXPECT_EQ(printer_status(), PRINTER_READY);  // the next run starts afresh
}

// A command that ends without reading its input fails the job as soon as a write finds
// no reader, instead of ending this program with SIGPIPE.
TEST_F(PrinterPort, ACommandThatStopsReadingFailsTheJob) {
    destination("|true");
    EXPECT_EQ(send_until_stuck(1 << 22), PRINTER_IO_ERROR);
    EXPECT_EQ(printer_failure(), "PRINTER COMMAND STOPPED READING: Broken pipe");
    EXPECT_EQ(printer_status(), PRINTER_IO_ERROR);
    EXPECT_EQ(printer_print('x'), PRINTER_IO_ERROR);
    EXPECT_EQ(printer_finish_job(), PRINTER_IO_ERROR);
    EXPECT_EQ(printer_bytes_delivered(), 0);
    printer_end_job();
    EXPECT_EQ(printer_status(), PRINTER_READY);
    EXPECT_EQ(printer_failure(), "");
}

// The job of a command is complete only once the command ended with status 0; otherwise
// it failed, named by how the command ended, and none of its bytes counts as delivered.
TEST_F(PrinterPort, ACommandThatEndsBadlyFailsTheJobByName) {
    const struct {
        const char* command;
        const char* failure;
    } cases[] = {
        {"|false", "PRINTER COMMAND ENDED WITH STATUS 1"},
        {"|cat > /dev/null; exit 3", "PRINTER COMMAND ENDED WITH STATUS 3"},
        {"|/nonexistent/lp -d office", "PRINTER COMMAND ENDED WITH STATUS 127: NOT FOUND"},
        {"|cat > /dev/null; kill -9 $$", "PRINTER COMMAND KILLED BY SIGNAL 9: Killed"},
        {"|cat > /dev/null; kill -TERM $$", "PRINTER COMMAND KILLED BY SIGNAL 15: Terminated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        destination(c.command);
        EXPECT_EQ(printer_status(), PRINTER_READY);
        for (char byte : std::string("\rINVOICE\n\r\f")) printer_print(static_cast<unsigned char>(byte));
        EXPECT_EQ(finish(), PRINTER_IO_ERROR);
        EXPECT_EQ(printer_failure(), c.failure);
        EXPECT_EQ(printer_bytes_taken(), 11);
        EXPECT_EQ(printer_bytes_delivered(), 0);
        printer_end_job();
        EXPECT_EQ(printer_failure(), "");
    }
}

// What the port says has reached the destination: a file's bytes once written and synced,
// a FIFO's once written, a command's once it ended well.
TEST_F(PrinterPort, TheBytesDeliveredAreThoseSurelyOnTheDestination) {
    destination("out.txt");
    for (char byte : std::string("\rBILL 1\f")) printer_print(static_cast<unsigned char>(byte));
    EXPECT_EQ(printer_bytes_taken(), 8);
    EXPECT_EQ(printer_bytes_delivered(), 0);
    EXPECT_EQ(printer_deliver(), PRINTER_READY);
    EXPECT_EQ(printer_bytes_delivered(), 8);
    EXPECT_EQ(contents(root_ / "out.txt"), "\rBILL 1\f");
    for (char byte : std::string("BILL 2")) printer_print(static_cast<unsigned char>(byte));
    EXPECT_EQ(printer_bytes_delivered(), 8);
    EXPECT_EQ(finish(), PRINTER_READY);
    EXPECT_EQ(printer_bytes_delivered(), 14);
    printer_end_job();

    destination("|cat > /dev/null; until [ -e go ]; do sleep 0.01; done");
    for (char byte : std::string("BILL 3")) printer_print(static_cast<unsigned char>(byte));
    EXPECT_EQ(printer_deliver(), PRINTER_READY);
    EXPECT_EQ(printer_bytes_delivered(), 0);
    EXPECT_EQ(printer_finish_job(), PRINTER_SELECTED);  // the command runs on after its last byte
    EXPECT_EQ(printer_wait(50), PrinterWait::time);
    EXPECT_EQ(printer_bytes_delivered(), 0);
    std::ofstream(root_ / "go") << "";
    EXPECT_EQ(finish(), PRINTER_READY);
    EXPECT_EQ(printer_bytes_delivered(), 6);
    printer_end_job();
}

size_t block_taken(const std::string& bytes) {
    size_t taken = 0;
    EXPECT_EQ(printer_print_block(bytes.data(), bytes.size(), &taken), PRINTER_READY);
    return taken;
}

TEST_F(PrinterPort, ABlockIsTakenAsItsBytesWouldBe) {
    destination("out.txt");
    EXPECT_EQ(block_taken("\r\n"), 2u);
    EXPECT_FALSE(fs::exists(root_ / "out.txt"));
    EXPECT_EQ(block_taken("A line\n\r"), 8u);
    ASSERT_EQ(finish(), PRINTER_READY);
    printer_end_job();
    EXPECT_EQ(contents(root_ / "out.txt"), "\r\nA line\n\r");
}

// A command that reads its input in odd sizes, slowly, keeps the pipe full: the port's
// writes stop part way through its blocks, and each goes on at the byte the last one
// stopped at.
TEST_F(PrinterPort, APartialWriteToACommandGoesOnAtTheByteItStoppedAt) {
    destination("|perl -e 'binmode STDIN; my @sizes = (37, 4099, 1, 12289, 509); my $n = 0;"
                " while (sysread(STDIN, my $b, $sizes[$n++ % 5])) { print $b; select(undef, undef, undef, 0.001) }'"
                " > received.txt");
    std::string bytes;
    for (size_t i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 251) % 256));
    for (size_t sent = 0; sent < bytes.size();) {
        size_t taken = 0;
        int status = printer_print_block(bytes.data() + sent, std::min<size_t>(bytes.size() - sent, 50000), &taken);
        sent += taken;
        if (status & PRINTER_REFUSING) {
            ASSERT_EQ(printer_failure(), "");
            printer_wait(100);
        }
    }
    ASSERT_EQ(finish(), PRINTER_READY) << printer_failure();
    printer_end_job();
    EXPECT_TRUE(contents(root_ / "received.txt") == bytes) << "the command received other bytes";
}

// --- Files the port creates, and symbolic links

// Files the port creates are as private as the books: the database's mode, whatever the
// umask; a file that is there keeps its own.
TEST_F(PrinterPort, APrinterFileGetsTheModeOfTheBooksWhateverTheUmask) {
    const struct {
        int database;  // -1: no database
        int existing;  // -1: no printer file yet
        int expected;
    } cases[] = {
        {0600, -1, 0600}, {0660, -1, 0660}, {0640, -1, 0640}, {-1, -1, 0600}, {0600, 0644, 0644}, {0660, 0600, 0600},
    };
    const mode_t old_umask = umask(0);
    fs::create_directories(root_ / "elsewhere");
    for (const auto& c : cases) {
        for (const fs::path& file : {root_ / "PRINTER.TXT", root_ / "elsewhere" / "out.prn"}) {
            SCOPED_TRACE(testing::Message()
                         << file << " database " << std::oct << c.database << " existing " << c.existing);
            fs::remove(root_ / "tallyon.db");
            fs::remove(file);
            if (c.database >= 0) {
                std::ofstream(root_ / "tallyon.db") << "";
                chmod((root_ / "tallyon.db").c_str(), mode_t(c.database));
            }
            if (c.existing >= 0) {
                std::ofstream(file) << "";
                chmod(file.c_str(), mode_t(c.existing));
            }
            if (file.filename() == "PRINTER.TXT")
                unsetenv("TALLYON_PRINTER");
            else
                destination(file.string());
            run("\rX");
            struct stat info {};
            ASSERT_EQ(stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, mode_t(c.expected));
        }
    }
    umask(old_umask);
}

bool running_as_root() { return geteuid() == 0; }

// A symbolic link that another user owns could send the invoices wherever that user chose:
// it is refused. Links of root (devices) and of this user are followed; a file is never
// created through a link.
TEST_F(PrinterPort, ALinkOwnedByAnotherUserIsRefused) {
    if (!running_as_root()) GTEST_SKIP() << "giving a link to another user needs root";
    struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    fs::create_directories(root_ / "theirs");
    std::ofstream(root_ / "theirs" / "target.txt") << "";
    const struct {
        const char* link;
        fs::path target;
        uid_t owner;
        bool accepted;
    } cases[] = {
        {"device.prn", "/dev/null", 0, true},
        {"mine.prn", root_ / "theirs" / "target.txt", geteuid(), true},
        {"planted.prn", root_ / "theirs" / "target.txt", nobody->pw_uid, false},
        {"planted-device.prn", "/dev/null", nobody->pw_uid, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path link = root_ / c.link;
        fs::create_symlink(c.target, link);
        ASSERT_EQ(lchown(link.c_str(), c.owner, gid_t(-1)), 0);
        destination(link.string());
        EXPECT_EQ(printer_status() == PRINTER_READY, c.accepted);
        printer_print('\r');
        EXPECT_EQ(printer_print('X') == PRINTER_READY, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(finish(), PRINTER_READY);
        }
        printer_end_job();
    }
    EXPECT_EQ(contents(root_ / "theirs" / "target.txt"), "\rX");

    // PRINTER.TXT as a link to a file not there yet: nothing is made through it.
    fs::create_symlink(root_ / "theirs" / "made.txt", root_ / "PRINTER.TXT");
    unsetenv("TALLYON_PRINTER");
    EXPECT_NE(printer_status(), PRINTER_READY);
    printer_print('\r');
    EXPECT_TRUE(printer_print('X') & PRINTER_IO_ERROR);
    printer_end_job();
    EXPECT_FALSE(fs::exists(root_ / "theirs" / "made.txt"));
}

// --- FIFOs

// Asking whether the printer is ready opens the FIFO and keeps it open for the job, so
// that a reader sees no end of file before the job, only after it.
TEST_F(PrinterPort, AFifoStaysOpenFromTheReadinessCheckToTheEndOfTheJob) {
    const fs::path fifo = root_ / "printer.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    destination(fifo.string());
    EXPECT_NE(printer_status(), PRINTER_READY);  // no reader yet
    FifoReader reader(fifo);
    EXPECT_EQ(printer_status(), PRINTER_READY);
    EXPECT_EQ(reader.read_now(), "");
    run("\r");  // a run that sent nothing leaves it open
    EXPECT_EQ(printer_status(), PRINTER_READY);
    EXPECT_EQ(reader.read_now(), "");
    run("\rREPORT\f");
    EXPECT_EQ(reader.read_now(), "\rREPORT\fEOF");
}

// A reader that goes away fails the job by name; the program lives on.
TEST_F(PrinterPort, AFifoWhoseReaderGoesAwayFailsTheJob) {
    const fs::path fifo = root_ / "printer.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    destination(fifo.string());
    FifoReader reader(fifo);
    ASSERT_EQ(printer_status(), PRINTER_READY);
    for (char byte : std::string("\rPAGE 1\f")) printer_print(static_cast<unsigned char>(byte));
    EXPECT_EQ(printer_deliver(), PRINTER_READY);
    EXPECT_EQ(printer_bytes_delivered(), 8);
    EXPECT_EQ(reader.read_now(), "\rPAGE 1\f");
    reader.close_now();
    EXPECT_EQ(send_until_stuck(1 << 20), PRINTER_IO_ERROR);
    EXPECT_EQ(printer_failure(), "PRINTER OUTPUT FAILED: Broken pipe");
    EXPECT_EQ(printer_finish_job(), PRINTER_IO_ERROR);
    printer_end_job();
    EXPECT_NE(printer_status(), PRINTER_READY);
}

// --- Commands that take their time

// A command that stops taking bytes makes the port refuse them and the wait end without
// progress; ending the job ends every stage of the command's pipeline.
TEST_F(PrinterPort, ACommandThatTakesNothingIsEndedWithItsWholeGroup) {
    destination("|echo $$ > group.txt; sleep 1000 | sleep 1000");
    EXPECT_EQ(send_until_stuck(1 << 22), PRINTER_TIME_OUT);
    EXPECT_EQ(printer_failure(), "");
    EXPECT_EQ(printer_wait(50), PrinterWait::time);
    EXPECT_EQ(printer_finish_job(), PRINTER_TIME_OUT);
    const pid_t group = process_number_in(root_ / "group.txt");
    ASSERT_GT(group, 0);
    EXPECT_FALSE(live_processes_in_group(group).empty());
    printer_end_job();
    EXPECT_EQ(processes_left_in_group(group), std::vector<pid_t>{});
}

// The command leads a process group of its own.
TEST_F(PrinterPort, ACommandRunsInAProcessGroupOfItsOwn) {
    destination("|cat > /dev/null; echo $$ > shell.txt; cut -d ' ' -f 5 /proc/$$/stat > group.txt");
    run("x");
    EXPECT_EQ(process_number_in(root_ / "group.txt"), process_number_in(root_ / "shell.txt"));
    EXPECT_NE(process_number_in(root_ / "group.txt"), getpgrp());
}

// A key ends a wait for the printer at once.
TEST_F(PrinterPort, AKeyEndsAWaitForThePrinter) {
    destination("|cat > /dev/null; until [ -e go ]; do sleep 0.01; done");
    printer_print('x');
    EXPECT_EQ(printer_finish_job(), PRINTER_SELECTED);
    script_console_start("{Ahead}{Esc}");
    EXPECT_EQ(printer_wait(60000), PrinterWait::key);
    console_use(nullptr);
    std::ofstream(root_ / "go") << "";
    EXPECT_EQ(finish(), PRINTER_READY);
}

TEST_F(PrinterPort, TheCaptureTakesEveryByteAsSent) {
    destination("|touch ran.txt");
    std::string sink;
    printer_capture(&sink);
    EXPECT_EQ(printer_status(), PRINTER_READY);
    EXPECT_EQ(printer_initialise(), PRINTER_READY);
    run("\r");
    run("\rA\n\r\f");
    EXPECT_EQ(sink, "\r\rA\n\r\f");
    EXPECT_EQ(printer_capture_job_ends(), 2);
    delay_ms(2000);
    delay_ms(1000);
    EXPECT_EQ(printer_capture_delay_total_ms(), 3000);
    EXPECT_FALSE(fs::exists(root_ / "ran.txt"));
    EXPECT_FALSE(fs::exists(root_ / "PRINTER.TXT"));
}

TEST_F(PrinterPort, TheCaptureReportsTheStatusATestSets) {
    std::string sink;
    printer_capture(&sink);
    printer_set_test_status(PRINTER_OUT_OF_PAPER | PRINTER_SELECTED);
    EXPECT_EQ(printer_status(), PRINTER_OUT_OF_PAPER | PRINTER_SELECTED);
    EXPECT_EQ(printer_initialise(), PRINTER_OUT_OF_PAPER | PRINTER_SELECTED);
    EXPECT_EQ(printer_print('A'), PRINTER_OUT_OF_PAPER | PRINTER_SELECTED);
    printer_set_test_status(PRINTER_SELECTED);  // busy, but no error bit: bytes are taken
    EXPECT_EQ(printer_print('B'), PRINTER_SELECTED);
    printer_set_test_status(PRINTER_READY);
    EXPECT_EQ(printer_print('C'), PRINTER_READY);
    EXPECT_EQ(sink, "BC");

    printer_capture(&sink);  // a new capture starts ready and counts afresh
    EXPECT_EQ(printer_status(), PRINTER_READY);
    EXPECT_EQ(printer_capture_job_ends(), 0);
}

TEST_F(PrinterPort, TheCaptureCanRefuseAfterSomeBytes) {
    std::string sink;
    printer_capture(&sink);
    printer_refuse_after(2, PRINTER_TIME_OUT, 3);
    EXPECT_EQ(printer_print('A'), PRINTER_READY);
    EXPECT_EQ(printer_print('B'), PRINTER_READY);
    EXPECT_EQ(printer_status(), PRINTER_TIME_OUT);
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(printer_print('C'), PRINTER_TIME_OUT);
    EXPECT_EQ(printer_print('C'), PRINTER_READY);
    EXPECT_EQ(sink, "ABC");

    printer_refuse_after(0, PRINTER_IO_ERROR, -1);
    for (int attempt = 0; attempt < 100; ++attempt) EXPECT_EQ(printer_print('D'), PRINTER_IO_ERROR);
    printer_refuse_after(0, 0, 0);
    EXPECT_EQ(printer_print('D'), PRINTER_READY);
    EXPECT_EQ(sink, "ABCD");
}

}  // namespace
