// What a stored report survives, with the built program as a process and real
// files: a file system that refuses a write, a second run on the same file,
// SIGKILL in the middle of a report, and another program cutting the file.
// The storage line appears only for a report that is whole in its file.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <vector>

#include "process_fixture.hpp"
#include "support/files.hpp"

namespace brantover::testing {
namespace {

const std::string storage_line = "Output data stored in User filename: ";
const std::string menu = "OPERATION selected = ";

// A re-run (menu choice 1) of the analysis with its defaults, stored under `name`.
std::string stored_rerun(const char* name) { return "1\n" + lines({"", "", "", "", "1", name}); }

// The defaults' filter analysed from 900 to 1100 MHz in steps of `step`,
// stored under `name`: long enough, at small steps, to fill the console pipe.
std::string stored_sweep(const char* step, const char* name) {
    return lines({"", "", "", "", "", "", "", "", "", "", step, "", "1", name});
}

// The names in the work folder besides the test's own (.stdin, .stderr ...).
std::vector<std::string> files_in(const std::filesystem::path& dir) {
    std::vector<std::string> names = names_in(dir);
    std::erase_if(
        names, [](const std::string& n) { return n == "Brantover.DEF" || n.starts_with(".std"); });
    return names;
}

struct StorageFaultsTest : ProcessTest {
    // Plays all of `answers` with every file the program writes limited to
    // `limit` bytes (the file system refuses a write beyond it); the console
    // is a pipe, which no such limit touches.
    process_result play_limited(const std::string& answers, rlim_t limit) {
        const conversation c = start_conversation();
        const rlimit lim{limit, limit};
        EXPECT_EQ(prlimit(c.pid, RLIMIT_FSIZE, &lim, nullptr), 0);
        put(c.to, answers);
        close(c.to);
        process_result r;
        r.out = read_to_end(c.from);
        close(c.from);
        const int wstatus = finish(c.pid);
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        r.err = file(".stderr");
        return r;
    }
};

TEST_F(StorageFaultsTest, AWriteTheFileSystemRefusesLeavesTheFileAsItWasBeforeThatReport) {
    // An older file: a report of an earlier run, 4,310 bytes.
    ASSERT_EQ(run(stored_pass("older.txt") + "3\n").status, 0);
    const std::string older = file("older.txt");
    ASSERT_EQ(older.size(), 4310u);

    struct refused_case {
        const char* what;
        const char* name;
        std::string answers;
        rlim_t limit;
        std::size_t stored;  // storage lines on the console
    };
    const refused_case cases[] = {
        {"the first report under a new name", "new.txt", stored_pass("new.txt") + "3\n", 2000, 0},
        {"a later report to the same file", "two.txt",
         stored_pass("two.txt") + stored_rerun("two.txt") + "3\n", 6000, 1},
        {"a 201-row report replacing the older file", "older.txt",
         stored_sweep("1", "older.txt") + "3\n", 8192, 0},
    };
    for (const refused_case& c : cases) {
        const process_result r = play_limited(c.answers, c.limit);
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(r.err, std::string("brantover: cannot write to storage file '") + c.name +
                             "'\r\nbrantover: File too large\r\n")
            << c.what;
        EXPECT_EQ(count(r.out, storage_line), c.stored) << c.what;
        EXPECT_FALSE(r.out.ends_with(menu)) << c.what;
        // Byte for byte what the file held before the refused report.
        if (std::string(c.name) == "older.txt")
            EXPECT_EQ(file(c.name), older) << c.what;
        else if (c.stored == 0)
            EXPECT_FALSE(std::filesystem::exists(dir / c.name)) << c.what;
        else
            EXPECT_EQ(file(c.name), stored_on_console(r.out)) << c.what;
    }
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"older.txt", "two.txt"}));
}

TEST_F(StorageFaultsTest, ASecondRunIsRefusedTheFileAnotherRunStoresTo) {
    const std::string in_use =
        "brantover: cannot open storage file 'rows.txt'\r\n"
        "brantover: File 'rows.txt' is in use by another program\r\n";
    // The first run stores a 4,001-row report to a new name; the test reads
    // its console only up to the report's header, so the run waits in the
    // middle of its report for the console pipe to drain.
    const conversation first = start_conversation();
    put(first.to, stored_sweep("0.05", "rows.txt"));
    std::string console;
    ASSERT_TRUE(read_past(first.from, console, "Unloaded Q  =   1000.\r\n")) << console;

    // Storing to the same name meanwhile is refused before its report.
    process_result second = run(stored_pass("rows.txt") + "3\n");
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err, in_use);
    EXPECT_TRUE(second.out.ends_with("Output Data Storage: "));
    EXPECT_FALSE(std::filesystem::exists(dir / "rows.txt"));

    // The first run completes its report and waits at the menu, still
    // connected to the file: it is refused again, the file untouched.
    ASSERT_TRUE(read_until(first.from, console, menu)) << console.size();
    const std::string stored = file("rows.txt");
    EXPECT_EQ(stored, stored_on_console(console));
    second = run(stored_pass("rows.txt") + "3\n");
    EXPECT_EQ(second.err, in_use);
    EXPECT_EQ(file("rows.txt"), stored);

    // Once the first run has ended, the file is free.
    put(first.to, "3\n");
    close(first.to);
    close(first.from);
    const int wstatus = finish(first.pid);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    second = run(stored_pass("rows.txt") + "3\n");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(file("rows.txt"), stored_on_console(second.out));
}

TEST_F(StorageFaultsTest, SigkillInTheMiddleOfAReportTakesNothingStoredBefore) {
    write_file(dir / "older.txt", "an older file\r\n");
    struct killed_case {
        const char* what;
        const char* name;
        std::string answers;
        std::size_t header;  // the header of the report being written: its count on the console
    };
    const killed_case cases[] = {
        {"the first report under a new name", "new.txt", stored_sweep("0.05", "new.txt"), 1},
        {"a report replacing an older file", "older.txt", stored_sweep("0.05", "older.txt"), 1},
        {"a report appended after a stored one", "two.txt",
         stored_pass("two.txt") + "1\n" + lines({"", "", "0.05", "", "1", "two.txt"}), 2},
    };
    for (const killed_case& c : cases) {
        const conversation run = start_conversation();
        put(run.to, c.answers);
        std::string console;
        ASSERT_TRUE(read_past(run.from, console, "Unloaded Q  =   1000.\r\n", c.header)) << c.what;
        // The console pipe is full and the report is being written.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(run.pid, SIGKILL);
        finish(run.pid);
        close(run.to);
        close(run.from);

        if (c.header == 1) {
            // The report was never complete: the file is as it was.
            if (std::string(c.name) == "older.txt")
                EXPECT_EQ(file(c.name), "an older file\r\n") << c.what;
            else
                EXPECT_FALSE(std::filesystem::exists(dir / c.name)) << c.what;
        } else {
            // The stored report stays whole; what follows it is the cut last
            // report, which readers name as incomplete.
            const std::string first = stored_on_console(console);
            const std::string stored = file(c.name);
            EXPECT_TRUE(stored.starts_with(first)) << c.what;
            EXPECT_TRUE(stored.substr(first.size()).starts_with("\r\n      -----")) << c.what;
            EXPECT_EQ(stored.find('\0'), std::string::npos) << c.what;
        }
    }
    // No file of the program's is left behind.
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"older.txt", "two.txt"}));
}

TEST_F(StorageFaultsTest, AFileCutByAnotherProgramAtTheMenuGetsTheNextReportAtItsEnd) {
    const conversation c = start_conversation();
    put(c.to, stored_pass("cut.txt"));
    std::string console;
    ASSERT_TRUE(read_until(c.from, console, menu)) << console;
    std::filesystem::resize_file(dir / "cut.txt", 0);  // `: > cut.txt`
    put(c.to, stored_rerun("cut.txt") + "3\n");
    close(c.to);
    console += read_to_end(c.from);
    close(c.from);
    EXPECT_EQ(finish(c.pid), 0);

    const std::string second =
        console.substr(console.rfind("Enter your FILENAME for Output Data Storage: "));
    EXPECT_EQ(file("cut.txt"), stored_on_console(second));  // no NUL bytes before it
}

TEST_F(StorageFaultsTest, AWritableFileInAFolderTheUserMayNotWriteIsStoredInPlace) {
    // No new file can be made beside it, so it is written over as it stands.
    write_file(dir / "shared.txt", std::string(9000, '~'));
    chmod((dir / "shared.txt").c_str(), 0666);
    chmod((dir / "Brantover.DEF").c_str(), 0644);
    chmod(dir.c_str(), 0555);
    const process_result r = run(stored_pass("shared.txt") + "3\n", true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("shared.txt"), stored_on_console(r.out));
}

}  // namespace
}  // namespace brantover::testing
