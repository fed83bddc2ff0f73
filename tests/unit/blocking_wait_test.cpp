// The step before every blocking wait: a key read, a printer wait and the printer's
// time-out delay each end the engine's reads, write what the printer port holds and show
// the screen, whichever of them the program is in.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "engine_fixture.h"
#include "platform/console.h"
#include "platform/printer.h"
#include "waiting_console.h"

namespace {

class ShowingConsole : public WaitingConsole {
public:
    ShowingConsole() : WaitingConsole({'x'}, nullptr) {}
    void present(const unsigned char*) override { ++shown; }
    int shown = 0;
};

class BlockingWait : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const char* value = std::getenv("TALLYON_PRINTER");
        had_value_ = value != nullptr;
        old_value_ = value ? value : "";
        setenv("TALLYON_PRINTER", printed_path().c_str(), 1);
    }
    void TearDown() override {
        printer_end_job();
        console_use(nullptr);
        if (had_value_)
            setenv("TALLYON_PRINTER", old_value_.c_str(), 1);
        else
            unsetenv("TALLYON_PRINTER");
        EngineTest::TearDown();
    }

    std::string printed_path() const { return dir.path() + "/printed.txt"; }
    std::string printed() const {
        std::ifstream in(printed_path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool had_value_ = false;
    std::string old_value_;
};

TEST_F(BlockingWait, EveryWaitEndsTheReadsWritesThePrintersFileAndShowsTheScreen) {
    const struct {
        const char* wait;
        std::function<void()> run;
    } waits[] = {
        {"a key read", [] { EXPECT_EQ(console_wait_key(), 'x'); }},
        {"a printer wait", [] { EXPECT_EQ(printer_wait(60000), PrinterWait::moved); }},
        {"the time-out delay", [] { delay_ms(0); }},
    };
    open_t();
    int records = 0;
    // More than one block, so that the port still holds the last part of it.
    std::string sent;
    for (int i = 0; i < 20000; ++i) sent.push_back(static_cast<char>('a' + i % 26));
    for (const auto& w : waits) {
        SCOPED_TRACE(w.wait);
        auto console = std::make_unique<ShowingConsole>();
        ShowingConsole* shown = console.get();
        console_use(std::move(console));
        for (char c : sent) ASSERT_EQ(printer_print(static_cast<unsigned char>(c)), PRINTER_READY);
        ASSERT_NE(printed().size(), sent.size());
        // A record in the log, so that a read held on it keeps the log from its checkpoint.
        ASSERT_EQ(insert(std::to_string(records++)), ENGINE_OK);
        ASSERT_EQ(engine_first_record(t), ENGINE_OK);
        ASSERT_FALSE(log_checkpoints_to_its_end(engine_database_path(dir.path())));
        shown->shown = 0;  // a long job shows the screen now and then while it is taken

        w.run();
        EXPECT_TRUE(printed() == sent) << printed().size() << " of " << sent.size() << " bytes";
        EXPECT_TRUE(log_checkpoints_to_its_end(engine_database_path(dir.path())));
        EXPECT_GT(shown->shown, 0);
        printer_end_job();
        std::remove(printed_path().c_str());
    }
}

}  // namespace
