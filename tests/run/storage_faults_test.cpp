// What a stored report survives, with the built program as a process and real
// files: a file system that refuses a write, a second run on the same file
// (also from another namespace, and a user who may only read the file),
// a signal in the middle of a report, and another program cutting the file.
// The storage line appears only for a report that is whole in its file.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <vector>

#include "storage_fixture.hpp"

namespace brantover::testing {
namespace {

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

    // Storing to the same name meanwhile is refused before its report, also
    // from another network namespace, where the first run's sockets are not
    // seen (as from another machine sharing the folder).
    std::vector<std::vector<std::string>> elsewhere = {{}};
    if (other_namespaces_available()) elsewhere.push_back({"/usr/bin/unshare", "-n"});
    process_result second;
    for (const std::vector<std::string>& prefix : elsewhere) {
        second = run_under(prefix, stored_pass("rows.txt") + "3\n");
        EXPECT_EQ(second.status, 2) << prefix.size();
        EXPECT_EQ(second.err, in_use) << prefix.size();
        EXPECT_TRUE(second.out.ends_with("Output Data Storage: ")) << prefix.size();
        EXPECT_FALSE(std::filesystem::exists(dir / "rows.txt")) << prefix.size();
    }

    // The first run completes its report and waits at the menu, still
    // connected to the file: it is refused again, the file untouched.
    ASSERT_TRUE(read_until(first.from, console, menu)) << console.size();
    const std::string stored = file("rows.txt");
    EXPECT_EQ(stored, stored_on_console(console));
    for (const std::vector<std::string>& prefix : elsewhere) {
        second = run_under(prefix, stored_pass("rows.txt") + "3\n");
        EXPECT_EQ(second.err, in_use) << prefix.size();
        EXPECT_EQ(file("rows.txt"), stored) << prefix.size();
    }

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

TEST_F(StorageFaultsTest, AUserWhoMayOnlyReadTheFileCannotHoldItsName) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    // Root's file in root's folder, which everyone may read.
    ASSERT_EQ(run(stored_pass("open.txt") + "3\n").status, 0);
    chmod(dir.c_str(), 0755);
    chmod((dir / "open.txt").c_str(), 0644);

    // Another user takes every lock a reader can take on the file, and
    // tries to make the lock file beside it.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const std::string file_path = (dir / "open.txt").string();
    const std::string lock_path = (dir / ".open.txt.brantover-lock").string();
    const pid_t reader = fork();
    if (reader == 0) {
        close(ready[0]);
        close(done[1]);
        char made = 'n';
        const gid_t none = 65534;
        if (setgroups(0, nullptr) != 0 || setresgid(none, none, none) != 0 ||
            setresuid(65534, 65534, 65534) != 0)
            made = 'x';
        const int fd = open(file_path.c_str(), O_RDONLY);
        struct flock shared {};
        shared.l_type = F_RDLCK;
        shared.l_whence = SEEK_SET;
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || fcntl(fd, F_SETLK, &shared) != 0)
            made = 'x';
        const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (lock >= 0) made = 'y';
        [[maybe_unused]] const ssize_t told = write(ready[1], &made, 1);
        char end;
        [[maybe_unused]] const ssize_t waited = read(done[0], &end, 1);
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    char made = '?';
    ASSERT_EQ(read(ready[0], &made, 1), 1);
    EXPECT_EQ(made, 'n') << "x: the reader could not take its locks; y: it made the lock file";

    const process_result r = run(stored_pass("open.txt") + "3\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("open.txt"), stored_on_console(r.out));
    close(done[1]);
    close(ready[0]);
    finish(reader);
}

TEST_F(StorageFaultsTest, RunsThatMayAndMayNotWriteTheFolderSeeEachOthersHold) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    // A folder only root may write: root holds a name by the lock file
    // beside it, another user by a lock on the file itself, as it writes the
    // file in place.
    write_file(dir / "shared.txt", "an older file\r\n");
    chmod((dir / "shared.txt").c_str(), 0666);
    chmod((dir / "Brantover.DEF").c_str(), 0644);
    chmod(dir.c_str(), 0555);
    const std::string refused = "brantover: cannot open storage file 'shared.txt'\r\n";
    // The user may not open root's lock file, so cannot tell whether a run
    // still holds it, and names it.
    const std::string in_use =
        refused + "brantover: File 'shared.txt' is in use by another program\r\n";
    const std::string held = refused +
                             "brantover: File 'shared.txt' is held by '.shared.txt.brantover-lock' "
                             "beside it, which this run may not take over\r\n";
    const std::vector<std::string> root, user = as_unprivileged();
    for (const auto& [first_by, second_by] : {std::pair{root, user}, std::pair{user, root}}) {
        // The first run stores and waits at the menu, connected to the file.
        const conversation first = start_conversation(first_by);
        put(first.to, stored_pass("shared.txt"));
        std::string console;
        ASSERT_TRUE(read_until(first.from, console, menu)) << console;
        const std::string stored = file("shared.txt");
        EXPECT_EQ(stored, stored_on_console(console));

        const process_result second = run_under(second_by, stored_pass("shared.txt") + "3\n");
        EXPECT_EQ(second.status, 2) << first_by.size();
        EXPECT_EQ(second.err, first_by.empty() ? held : in_use) << first_by.size();
        EXPECT_EQ(file("shared.txt"), stored) << first_by.size();

        put(first.to, "3\n");
        close(first.to);
        close(first.from);
        finish(first.pid);
    }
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
    // No file of the program's is left behind but the empty lock files of
    // the names, which the system let go with the killed runs: the next run
    // takes each over and removes it when it ends.
    EXPECT_EQ(files_in(dir),
              (std::vector<std::string>{".new.txt.brantover-lock", ".older.txt.brantover-lock",
                                        ".two.txt.brantover-lock", "older.txt", "two.txt"}));
    for (const char* name : {"new.txt", "older.txt", "two.txt"}) {
        const process_result r = run(stored_pass(name) + "3\n");
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_EQ(file(name), stored_on_console(r.out)) << name;
    }
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"new.txt", "older.txt", "two.txt"}));
}

TEST_F(StorageFaultsTest, AnEndingSignalInTheMiddleOfAReportLeavesEveryFileAsItWas) {
    write_file(dir / "older.txt", "an older file\r\n");
    write_file(dir / "two.txt", "");
    struct ended_case {
        const char* what;
        const char* name;
        std::string answers;
        std::size_t header;
        int signal;
        bool without_unnamed_files;  // the new file has a hidden name until complete
    };
    const std::string appended =
        stored_pass("two.txt") + "1\n" + lines({"", "", "0.05", "", "1", "two.txt"});
    const ended_case cases[] = {
        {"the first report under a new name", "new.txt", stored_sweep("0.05", "new.txt"), 1,
         SIGTERM, false},
        {"the same without unnamed files", "new.txt", stored_sweep("0.05", "new.txt"), 1, SIGINT,
         true},
        {"a report replacing an older file without unnamed files", "older.txt",
         stored_sweep("0.05", "older.txt"), 1, SIGHUP, true},
        {"a report appended after a stored one", "two.txt", appended, 2, SIGTERM, false},
    };
    for (const ended_case& c : cases) {
        std::vector<std::string> prefix;
        if (c.without_unnamed_files) prefix = {BRANTOVER_WITHOUT_UNNAMED_FILES};
        std::string console;
        const conversation run = held_in_report(c.answers, c.header, console, prefix);
        const int wstatus = end_held(run, c.signal);
        // Ended by the signal, as without what it undid first.
        EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == c.signal) << c.what;
        if (std::string(c.name) == "older.txt")
            EXPECT_EQ(file(c.name), "an older file\r\n") << c.what;
        else if (std::string(c.name) == "two.txt")
            EXPECT_EQ(file(c.name), stored_on_console(console)) << c.what;
        else
            EXPECT_FALSE(std::filesystem::exists(dir / c.name)) << c.what;
        // Neither the lock file nor a hidden new file is left.
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"older.txt", "two.txt"})) << c.what;
    }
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

}  // namespace
}  // namespace brantover::testing
