/*
 * Tests a sort that keeps records in a memory block, writes full blocks to a temporary file as
 * runs and merges them. A test calls sort_begin, sort_add per record, sort_finish, then sort_next
 * until it answers -1, while the helpers turn the record numbers back into keys, compare them with
 * std::stable_sort and list the files on disk. An answer of -2 means failure. The sort takes no
 * handle, so its state is shared by the whole process, as are the block limit, TMP and the current
 * directory; the fixture gives each test its own directory and puts the settings back.
 */
#include "store/sort.h"
#include "store/sort_block_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The block limit TearDown sets again, so it must stay equal to the sort's normal limit. With
// 16-byte records it holds 51200 / 16 = 3200 of them.
constexpr int32_t REAL_BLOCK = 51200;
// The smallest block the sort accepts: a limit one byte lower makes sort_begin answer -2.
constexpr int32_t SMALL_BLOCK = 12288;
constexpr int KEY = 12;
// A record takes four bytes beyond its key, 12 + 4 = 16. The expected file sizes and run lengths
// below are worked out from this.
constexpr int RECORD = KEY + 4;
constexpr int SMALL_CAPACITY = SMALL_BLOCK / RECORD;  // 768

// Folds by hand, so the result does not depend on the locale and bytes from 0x80 up pass
// unchanged.
std::string folded(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The leading zeros make text order equal number order, up to 99999: "00009" sorts before "00010",
// while "9" would sort after "10".
std::string numbered_key(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", n);
    return text;
}

// Sorted because directory_iterator gives entries in no particular order, and callers compare
// whole lists.
std::vector<std::string> names_in(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The kind of each sort file of a directory, "sort" or "merge", from a name that carries
// this process's id; any other name as it stands.
std::vector<std::string> kinds_in(const fs::path& directory) {
    // The closing dot keeps id 12 from matching a file of process 123.
    const std::string own = "." + std::to_string(getpid()) + ".";
    std::vector<std::string> kinds;
    for (const std::string& name : names_in(directory)) {
        std::string kind = name;
        // A file left by another process keeps its full name here, so a comparison with {"sort"}
        // or {"merge"} fails instead of accepting it.
        for (const char* prefix : {"sort", "merge"})
            if (name.rfind(std::string("tallyon-") + prefix + own, 0) == 0) kind = prefix;
        kinds.push_back(kind);
    }
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

// The one file of a kind in a directory; an empty path when there is not exactly one.
fs::path file_of(const fs::path& directory, const std::string& kind) {
    // An empty path makes fs::file_size throw, so a missing or doubled file fails the size checks
    // instead of measuring the wrong one. The process id is not checked here, unlike in kinds_in.
    fs::path found;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(directory))
        if (entry.path().filename().string().rfind("tallyon-" + kind + ".", 0) == 0) {
            found = entry.path();
            ++count;
        }
    return count == 1 ? found : fs::path();
}

// Adds keys[i] with record number i + 1.
void add_keys(const std::vector<std::string>& keys) {
    // ASSERT_EQ needs a function returning void, and leaves just this helper: after a failed add
    // the calling test still runs on.
    for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(sort_add(keys[i].c_str(), static_cast<int32_t>(i + 1)), 0) << "record " << i + 1;
}

// Every record number up to the first negative answer, which must be -1 (and stay so).
std::vector<int32_t> read_back() {
    std::vector<int32_t> numbers;
    int32_t number;
    while ((number = sort_next()) >= 0) numbers.push_back(number);
    // Tells a normal end, -1, from a failure, -2, since the loop stops on either. EXPECT_EQ is
    // used because ASSERT_EQ cannot stand in a function that returns a value.
    EXPECT_EQ(number, -1);
    EXPECT_EQ(sort_next(), -1);
    return numbers;
}

// Record number n stands for keys[n - 1], the numbering add_keys uses. at() throws on number 0 or
// one past the end, so a wrong number cannot read outside the vector. Keys are folded so that
// "abc" and "ABC", which the sort treats as equal, compare equal whichever comes first.
std::vector<std::string> keys_of(const std::vector<int32_t>& numbers, const std::vector<std::string>& keys) {
    std::vector<std::string> result;
    for (int32_t n : numbers) result.push_back(folded(keys.at(n - 1)));
    return result;
}

// Folds before sorting, as the sort compares letters without case. std::string compares characters
// as unsigned bytes and puts a prefix first, which is the order the sort has to match.
std::vector<std::string> expected_order(const std::vector<std::string>& keys) {
    std::vector<std::string> expected;
    for (const auto& key : keys) expected.push_back(folded(key));
    std::stable_sort(expected.begin(), expected.end());
    return expected;
}

std::vector<int32_t> one_to(int32_t n) {
    std::vector<int32_t> numbers(n);
    for (int32_t i = 0; i < n; ++i) numbers[i] = i + 1;
    return numbers;
}

std::vector<int32_t> sorted(std::vector<int32_t> numbers) {
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Counts down, so the input arrives in exactly the reverse of its sorted order: for 768 the first
// key is "00768" and the last "00001". A sort that left records where they were would fail.
std::vector<std::string> sequential_keys(int count) {
    std::vector<std::string> keys;
    for (int i = count; i >= 1; --i) keys.push_back(numbered_key(i));
    return keys;
}

// Runs a test in a fresh scratch directory, with TMP naming its "tmp" folder. TearDown also runs
// after a failed ASSERT, so a test may stop halfway without leaving an open sort or a changed
// setting to the next.
class SortTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_cwd = fs::current_path();
        // An empty optional records that TMP was not set at all, which TearDown must restore with
        // unsetenv and not with an empty value.
        if (const char* tmp = std::getenv("TMP")) saved_tmp = tmp;
        std::string pattern = (fs::temp_directory_path() / "sort_test_XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so pattern names the real
        // directory only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        tmp_dir = scratch / "tmp";
        fs::create_directory(tmp_dir);
        setenv("TMP", tmp_dir.c_str(), 1);
    }

    void TearDown() override {
        // Comes first, so that the sort lets go of its files before their directory is deleted.
        sort_end();
        sort_set_block_limit(REAL_BLOCK);
        // Leaves the scratch directory, which some tests make the current one, before it is
        // removed.
        fs::current_path(saved_cwd);
        if (saved_tmp)
            setenv("TMP", saved_tmp->c_str(), 1);
        else
            unsetenv("TMP");
        // A test may have taken write permission from this directory, and without it remove_all
        // could not delete what is inside.
        chmod(tmp_dir.c_str(), 0700);
        fs::remove_all(scratch);
    }

    std::vector<std::string> temp_files() const { return names_in(tmp_dir); }
    std::vector<std::string> temp_kinds() const { return kinds_in(tmp_dir); }
    fs::path temp_file(const std::string& kind) const { return file_of(tmp_dir, kind); }

    // Starts a sort whose block holds SMALL_CAPACITY records.
    void begin_small() {
        sort_set_block_limit(SMALL_BLOCK);
        ASSERT_EQ(sort_begin(KEY), 0);
    }

    fs::path saved_cwd;
    std::optional<std::string> saved_tmp;
    fs::path scratch;
    fs::path tmp_dir;
};

using Names = std::vector<std::string>;

// An empty sort is a success: sort_next answers with the end mark -1, not the failure -2, and no
// file is made.
TEST_F(SortTest, NoRecordsFinishesAndEndsAtOnce) {
    ASSERT_EQ(sort_begin(KEY), 0);
    EXPECT_EQ(sort_count, 0);
    EXPECT_EQ(sort_finish(), 0);
    EXPECT_EQ(sort_next(), -1);
    EXPECT_EQ(temp_files(), Names{});
}

TEST_F(SortTest, FewerThanABlockStaysInMemory) {
    begin_small();
    // 767 records, one short of a full block, so neither adding nor finishing has a reason to
    // touch the disk.
    std::vector<std::string> keys = sequential_keys(SMALL_CAPACITY - 1);
    add_keys(keys);
    EXPECT_EQ(sort_count, SMALL_CAPACITY - 1);
    EXPECT_EQ(temp_files(), Names{});
    ASSERT_EQ(sort_finish(), 0);
    EXPECT_EQ(temp_files(), Names{});
    std::vector<int32_t> numbers = read_back();
    EXPECT_EQ(keys_of(numbers, keys), expected_order(keys));
    EXPECT_EQ(temp_files(), Names{});
}

TEST_F(SortTest, ExactlyOneBlockIsWrittenAsOneRunAndMerged) {
    begin_small();
    std::vector<std::string> keys = sequential_keys(SMALL_CAPACITY);
    for (int i = 0; i < SMALL_CAPACITY - 1; ++i) ASSERT_EQ(sort_add(keys[i].c_str(), i + 1), 0);
    EXPECT_EQ(temp_files(), Names{});
    // The 768th record itself causes the write; the sort does not wait for a 769th. 768 * 16 is
    // exactly 12288, so the file is one whole block.
    ASSERT_EQ(sort_add(keys.back().c_str(), SMALL_CAPACITY), 0);
    EXPECT_EQ(temp_kinds(), Names{"sort"});
    EXPECT_EQ(fs::file_size(temp_file("sort")), static_cast<uintmax_t>(SMALL_BLOCK));

    ASSERT_EQ(sort_finish(), 0);
    // By the time sort_finish returns, the runs are merged into a new file and the sort file is
    // gone.
    EXPECT_EQ(temp_kinds(), Names{"merge"});
    EXPECT_EQ(fs::file_size(temp_file("merge")), static_cast<uintmax_t>(SMALL_CAPACITY * RECORD));
    std::vector<int32_t> numbers = read_back();
    EXPECT_EQ(keys_of(numbers, keys), expected_order(keys));
    sort_end();
    EXPECT_EQ(temp_files(), Names{});
}

TEST_F(SortTest, OneMoreThanABlockMergesTwoRuns) {
    begin_small();
    // 769 records: the first 768 go to disk as a run while adding, and the last waits in memory
    // until sort_finish makes a second run of it.
    std::vector<std::string> keys = sequential_keys(SMALL_CAPACITY + 1);
    add_keys(keys);
    EXPECT_EQ(temp_kinds(), Names{"sort"});
    ASSERT_EQ(sort_finish(), 0);
    EXPECT_EQ(temp_kinds(), Names{"merge"});
    std::vector<int32_t> numbers = read_back();
    EXPECT_EQ(keys_of(numbers, keys), expected_order(keys));
    sort_end();
    EXPECT_EQ(temp_files(), Names{});
    EXPECT_EQ(sort_count, 0);
}

TEST_F(SortTest, ManyRunsOfTheRealBlockMatchAStableSort) {
    // The seed is fixed and mt19937 gives the same sequence everywhere, so a failure can be
    // repeated.
    std::mt19937 random(1993);
    const std::string alphabet = "aAbBcC0 9_z~";
    std::vector<std::string> keys;
    for (int i = 0; i < 30000; ++i) {
        // Lengths run from 0 to 11, so empty keys occur too.
        std::string key(random() % KEY, ' ');
        // Three characters in four come from the first three, "aAb", which yields many shared
        // prefixes and keys equal but for case; the rest come from the whole alphabet.
        for (char& c : key) c = alphabet[random() % 4 == 0 ? random() % alphabet.size() : random() % 3];
        keys.push_back(key);
    }
    ASSERT_EQ(sort_begin(KEY), 0);
    add_keys(keys);
    // 30000 records at 3200 to a block make 9 full runs, 28800 records, on disk; the other 1200
    // are still in memory.
    EXPECT_EQ(fs::file_size(temp_file("sort")), static_cast<uintmax_t>(9 * REAL_BLOCK));
    ASSERT_EQ(sort_finish(), 0);
    std::vector<int32_t> numbers = read_back();
    EXPECT_EQ(keys_of(numbers, keys), expected_order(keys));
    // Comparing keys alone would miss a record given twice in place of another with an equal key;
    // this shows that each number came back exactly once.
    EXPECT_EQ(sorted(numbers), one_to(30000));
}

struct OrderCase {
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::string> expected;  // with a to z taken as A to Z
};

TEST_F(SortTest, KeysCompareByCodeWithLettersFoldedAndShorterFirst) {
    // "codes" shows that folding goes to capitals: b becomes B (0x42) and sorts before _ (0x5F),
    // where a small b (0x62) would follow it. "high codes" needs an unsigned comparison, as 0x80
    // taken as a signed char is negative and would come before Z.
    const OrderCase cases[] = {
        {"shorter first", {"ABC", "AB", "", "A", "ABD"}, {"", "A", "AB", "ABC", "ABD"}},
        {"codes", {"b", "~", "A", "_", "1", " "}, {" ", "1", "A", "B", "_", "~"}},
        {"high codes after letters", {"\x80", "z", "\x82", "\x90"}, {"Z", "\x80", "\x82", "\x90"}},
        {"case ignored", {"abd", "ABC", "abc", "ABD", "Abc", "ab"}, {"AB", "ABC", "ABC", "ABC", "ABD", "ABD"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sort_begin(KEY), 0);
        add_keys(c.keys);
        ASSERT_EQ(sort_finish(), 0);
        std::vector<int32_t> numbers = read_back();
        EXPECT_EQ(keys_of(numbers, c.keys), c.expected);
        EXPECT_EQ(sorted(numbers), one_to(static_cast<int32_t>(c.keys.size())));
        sort_end();
    }
}

TEST_F(SortTest, EqualKeysComeFromTheHighestRunFirst) {
    begin_small();
    // Three runs of one folded key: records 1 to 768, 769 to 1536, and 1537 alone. The spelling
    // differs by run, so the keys are equal only when case is ignored.
    std::vector<std::string> keys(2 * SMALL_CAPACITY + 1);
    std::fill(keys.begin(), keys.begin() + SMALL_CAPACITY, "same");
    std::fill(keys.begin() + SMALL_CAPACITY, keys.end() - 1, "SAME");
    keys.back() = "Same";
    add_keys(keys);
    ASSERT_EQ(sort_finish(), 0);
    std::vector<int32_t> numbers = read_back();
    ASSERT_EQ(numbers.size(), keys.size());
    // The last run comes first: record 1537, then 769 to 1536, then 1 to 768. Equal keys therefore
    // do not keep the order they were added in.
    EXPECT_EQ(numbers[0], 2 * SMALL_CAPACITY + 1);
    std::vector<int32_t> second(numbers.begin() + 1, numbers.begin() + 1 + SMALL_CAPACITY);
    std::vector<int32_t> third(numbers.begin() + 1 + SMALL_CAPACITY, numbers.end());
    // Shifts 769 to 1536 down to 1 to 768. Both groups are sorted before comparing because the
    // order of equal keys inside one run is left open.
    for (int32_t& n : second) n -= SMALL_CAPACITY;
    EXPECT_EQ(sorted(second), one_to(SMALL_CAPACITY));
    EXPECT_EQ(sorted(third), one_to(SMALL_CAPACITY));
}

TEST_F(SortTest, BlockSizeStepsDownFromTheLargest) {
    // A limit that is not itself a block size gives the next smaller one: 51199 gives 49152 and
    // 14335 gives 12288, in both cases 2048 below the size just missed.
    const struct {
        int32_t limit;
        int32_t block;
    } cases[] = {{REAL_BLOCK, 51200}, {51199, 49152}, {14336, 14336}, {14335, 12288}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        sort_set_block_limit(c.limit);
        ASSERT_EQ(sort_begin(KEY), 0);
        // Adds until the first file appears, which shows the block's capacity from outside: 51200
        // / 16 = 3200 records, or 768 for 12288. The bound on added ends the loop if no file ever
        // comes.
        int added = 0;
        while (temp_files().empty() && added < REAL_BLOCK) ASSERT_EQ(sort_add("K", ++added), 0);
        EXPECT_EQ(added, c.block / RECORD);
        EXPECT_EQ(fs::file_size(temp_file("sort")), static_cast<uintmax_t>(c.block));
        sort_end();
    }
}

TEST_F(SortTest, NoBlockOfTheSmallestSizeRefusesTheSort) {
    sort_set_block_limit(SMALL_BLOCK - 1);
    EXPECT_EQ(sort_begin(KEY), -2);
    // A refused sort_begin leaves the sort in its failed state, so later adds are refused and not
    // counted.
    EXPECT_EQ(sort_add("A", 1), -2);
    EXPECT_EQ(sort_count, 0);
}

TEST_F(SortTest, RunsBeyondTheMergeAreaFailTheFinish) {
    // A 2000-byte key leaves 6 records to a 12288-byte block; 5 runs leave room for one
    // output record, 6 for none.
    const int big_key = 2000;
    const int capacity = SMALL_BLOCK / (big_key + 4);
    const struct {
        int runs;
        int result;
    } cases[] = {{5, 0}, {6, -2}, {7, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runs);
        sort_set_block_limit(SMALL_BLOCK);
        ASSERT_EQ(sort_begin(big_key), 0);
        // Whole runs, for instance 5 * 6 = 30 keys. The adds succeed in all three cases; too many
        // runs show up only at sort_finish.
        std::vector<std::string> keys = sequential_keys(c.runs * capacity);
        add_keys(keys);
        ASSERT_EQ(sort_finish(), c.result);
        if (c.result == 0) {
            EXPECT_EQ(keys_of(read_back(), keys), expected_order(keys));
        }
        sort_end();
        EXPECT_EQ(temp_files(), Names{});
    }
}

TEST_F(SortTest, BeginReleasesAnEarlierSort) {
    begin_small();
    add_keys(sequential_keys(SMALL_CAPACITY + 1));
    EXPECT_EQ(temp_kinds(), Names{"sort"});
    // Starts again with no sort_end between: the old run's file and count must go, and the 769 old
    // records must not reappear.
    ASSERT_EQ(sort_begin(KEY), 0);
    EXPECT_EQ(temp_files(), Names{});
    EXPECT_EQ(sort_count, 0);
    ASSERT_EQ(sort_add("B", 7), 0);
    ASSERT_EQ(sort_finish(), 0);
    // The number comes back as the caller gave it, 7, and not as the record's position, 1.
    EXPECT_EQ(read_back(), std::vector<int32_t>{7});
}

enum class TmpSetting { names_directory, unset, names_missing_directory };

TEST_F(SortTest, FilesGoToTmpElseTheCurrentDirectory) {
    const fs::path cwd = scratch / "cwd";
    fs::create_directory(cwd);
    fs::current_path(cwd);
    // The order of the cases matters: the first relies on the TMP that SetUp set, and nothing in
    // the loop sets it back once a later case has changed it.
    const struct {
        TmpSetting tmp;
        fs::path used;
    } cases[] = {
        {TmpSetting::names_directory, tmp_dir}, {TmpSetting::unset, cwd}, {TmpSetting::names_missing_directory, cwd}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used.string());
        if (c.tmp == TmpSetting::unset) unsetenv("TMP");
        if (c.tmp == TmpSetting::names_missing_directory) setenv("TMP", (scratch / "missing").c_str(), 1);
        begin_small();
        add_keys(sequential_keys(SMALL_CAPACITY + 1));
        EXPECT_EQ(kinds_in(c.used), Names{"sort"});
        ASSERT_EQ(sort_finish(), 0);
        EXPECT_EQ(kinds_in(c.used), Names{"merge"});
        sort_end();
        EXPECT_EQ(names_in(tmp_dir), Names{});
        EXPECT_EQ(names_in(cwd), Names{});
    }
}

// Names are made afresh for every file, so no one can lay a file or a link in the way
// of one beforehand; what is in the directory already is left as it is.
TEST_F(SortTest, NamesCannotBeForetoldAndWhatIsThereStays) {
    const fs::path victim = scratch / "victim";
    std::ofstream(victim) << "keep";
    std::ofstream(tmp_dir / "tallyon-sort.1.1.keep00") << "keep";
    fs::create_symlink(victim, tmp_dir / "tallyon-merge.1.1.keep00");
    fs::create_symlink(scratch / "missing", tmp_dir / "SORT0.$$$");
    // Taken after the files and links are laid out, so that later listings can be split into what
    // was there and what the sort made.
    const Names present = temp_files();
    std::vector<std::string> seen;
    for (int round = 0; round < 2; ++round) {
        begin_small();
        add_keys(sequential_keys(SMALL_CAPACITY + 1));
        ASSERT_EQ(sort_finish(), 0);
        for (const auto& name : temp_files())
            if (std::find(present.begin(), present.end(), name) == present.end()) seen.push_back(name);
        EXPECT_EQ(read_back().size(), size_t(SMALL_CAPACITY + 1));
        sort_end();
        EXPECT_EQ(temp_files(), present);
    }
    ASSERT_EQ(seen.size(), 2u);  // the merge file of each round; its sort file was gone already
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(fs::file_size(victim), 4u);
    EXPECT_EQ(fs::file_size(tmp_dir / "tallyon-sort.1.1.keep00"), 4u);
}

// Field 22 of a process's stat line, counted from the end of its name in parentheses.
std::string start_time_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // Cuts at the last parenthesis because a process name may itself hold spaces and parentheses.
    // With no such process the line is empty, rfind gives npos, npos + 1 wraps to 0, and the
    // result is an empty string.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string field;
    // The first field after the name is number 3, so 20 reads end on number 22.
    for (int n = 3; n <= 22; ++n) fields >> field;
    return field;
}

pid_t pid_of_a_process_gone() {
    pid_t child = fork();
    // _exit skips the exit handlers and the flushing of buffers copied from the parent, which
    // would otherwise run or print twice.
    if (child == 0) _exit(0);
    // Without this wait the child would remain as a zombie and its id would still count as in use.
    waitpid(child, nullptr, 0);
    return child;
}

// Files of runs that died are removed at the next start, in TMP and in the data directory;
// those of programs still running, and anything else, stay.
TEST_F(SortTest, LeftoversOfProgramsThatAreGoneAreRemovedAtTheNextStart) {
    const fs::path data = scratch / "data";
    fs::create_directory(data);
    fs::current_path(data);
    const std::string gone = std::to_string(pid_of_a_process_gone());
    const std::string parent = std::to_string(getppid()) + "." + start_time_of(getppid());
    const std::string own = std::to_string(getpid()) + "." + start_time_of(getpid());
    const std::string reused = std::to_string(getppid()) + ".1";  // its id, another start time
    // A file counts as left over when its id belongs to no process, or to one that started at
    // another time, as with the parent's id and start time 1.
    const Names removed = {"tallyon-merge." + gone + ".4711.Ab3xYz", "tallyon-sort." + gone + ".4711.q9W2e1",
                           "tallyon-sort." + reused + ".k2L8zP"};
    // Kept are an unrelated name, files of this process and its parent with their true start
    // times, a name lacking the last part, and one whose id is not a number.
    const Names kept = {"notes.txt", "tallyon-merge." + own + ".m0N1b2", "tallyon-sort." + parent + ".Zz9Yy8",
                        "tallyon-sort." + gone + ".4711", "tallyon-sort.x.y.abcdef"};
    for (const fs::path& directory : {tmp_dir, data}) {
        for (const Names& names : {removed, kept})
            for (const std::string& name : names) std::ofstream(directory / name) << "run";
        // The link has the name of a leftover but is not a regular file; both it and the file it
        // points to must stay.
        fs::create_symlink(scratch / "victim", directory / ("tallyon-sort." + gone + ".4711.link00"));
    }
    std::ofstream(scratch / "victim") << "keep";
    sort_remove_leftovers();
    Names expected = kept;
    expected.push_back("tallyon-sort." + gone + ".4711.link00");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(tmp_dir), expected);
    EXPECT_EQ(names_in(data), expected);
    EXPECT_TRUE(fs::exists(scratch / "victim"));
}

TEST_F(SortTest, FilesAreForTheOwnerAlone) {
    // With no mask, the permissions seen are those the sort asked for; a usual mask would hide a
    // mode that is too wide.
    mode_t saved_mask = umask(0);
    begin_small();
    add_keys(sequential_keys(SMALL_CAPACITY + 1));
    auto permissions = [&](const char* kind) {
        struct stat info {};
        EXPECT_EQ(stat(temp_file(kind).c_str(), &info), 0);
        return info.st_mode & 07777;
    };
    EXPECT_EQ(permissions("sort"), 0600u);
    ASSERT_EQ(sort_finish(), 0);
    EXPECT_EQ(permissions("merge"), 0600u);
    umask(saved_mask);
}

// A directory where no file can be created: write-protected, or for root (who ignores
// that) one of the kernel's.
std::optional<fs::path> uncreatable_directory(const fs::path& candidate) {
    // Mode 0500 still lets the owner list the directory, which the test needs, but not create
    // files in it.
    if (geteuid() != 0) {
        chmod(candidate.c_str(), 0500);
        return candidate;
    }
    const fs::path kernel = "/proc";
    if (fs::exists(kernel / "SORT0.$$$")) return std::nullopt;
    // Tries to create a file, since root's rights alone do not tell whether the kernel refuses; if
    // it opens, the test is skipped.
    std::ofstream probe(kernel / "SORT0.$$$");
    if (probe) return std::nullopt;
    return kernel;
}

TEST_F(SortTest, AFileThatCannotBeCreatedStopsTheSort) {
    std::optional<fs::path> directory = uncreatable_directory(tmp_dir);
    if (!directory) GTEST_SKIP() << "no directory refuses files here";
    setenv("TMP", directory->c_str(), 1);
    begin_small();
    add_keys(sequential_keys(SMALL_CAPACITY - 1));
    EXPECT_EQ(sort_add("LAST", SMALL_CAPACITY), -2);
    // The 768th record is counted although writing its block failed, while the next one is refused
    // before it is counted. The failure then sticks through sort_finish and sort_next until
    // sort_end.
    EXPECT_EQ(sort_count, SMALL_CAPACITY);
    EXPECT_EQ(sort_add("MORE", SMALL_CAPACITY + 1), -2);
    EXPECT_EQ(sort_count, SMALL_CAPACITY);
    EXPECT_EQ(sort_finish(), -2);
    EXPECT_EQ(sort_next(), -2);
    EXPECT_EQ(file_of(*directory, "sort"), fs::path());
    sort_end();
    EXPECT_EQ(sort_count, 0);
    chmod(tmp_dir.c_str(), 0700);
    EXPECT_EQ(temp_files(), Names{});
}

// Caps the size any file of this process may grow to, as a full disk would.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error the sort can report, so this must come before the
        // limit is lowered.
        saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = saved_;
        // Lowers only the soft limit; the hard one stays, so the destructor can raise the soft
        // limit again without special rights.
        capped.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, saved_handler_);
    }

private:
    rlimit saved_{};
    void (*saved_handler_)(int) = nullptr;
};

TEST_F(SortTest, AShortWriteFailsAndEveryFileIsRemoved) {
    const struct {
        const char* name;
        int records;
        int failing_add;  // 0: the failure comes at sort_finish
    } cases[] = {{"run written by sort_add", 2 * SMALL_CAPACITY, 2 * SMALL_CAPACITY},
                 {"last run written by sort_finish", SMALL_CAPACITY + 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin_small();
        {
            // The cap is 12288 + 6144 = 18432 bytes: the first run fits and a second whole block,
            // ending at 24576, does not. In the second case only two records, 32 bytes, remain for
            // sort_finish, so the expected -2 counts on it writing more than those. The scope ends
            // the cap before the checks that follow.
            FileSizeCap cap(SMALL_BLOCK + SMALL_BLOCK / 2);
            std::vector<std::string> keys = sequential_keys(c.records);
            for (int i = 0; i < c.records; ++i)
                ASSERT_EQ(sort_add(keys[i].c_str(), i + 1), i + 1 == c.failing_add ? -2 : 0);
            EXPECT_EQ(sort_add("MORE", 0), c.failing_add ? -2 : 0);
            EXPECT_EQ(sort_finish(), -2);
        }
        // A failed sort keeps its files until sort_end, so callers must call that after an error
        // too.
        EXPECT_FALSE(temp_files().empty());
        sort_end();
        EXPECT_EQ(temp_files(), Names{});
    }
}

}  // namespace
