// The built program as a process: exit statuses, standard error and real
// files, also as an unprivileged user where permissions must count.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "process_fixture.hpp"

namespace brantover::testing {
namespace {

TEST_F(ProcessTest, ANormalEndIsStatusZero) {
    // defaults_run holds thirteen empty answers that reach the operation menu, where 3 ends the
    // run.
    const process_result r = run(defaults_run + "3\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("\r\n\r\n\r\n                RF/Microwave"));
    EXPECT_TRUE(r.out.ends_with("OPERATION selected = "));
}

TEST_F(ProcessTest, ABadAnswerOrTheEndOfInputIsStatusTwo) {
    struct fatal_case {
        std::string input;
        const char* err;
    };
    // Trailing text after a number is a bad value, not a number with text after it; the other
    // cases run out of input at the ripple, at the storage file name and at the menu.
    const fatal_case cases[] = {
        {"1\n1\n12.5abc\n",
         "brantover: cannot read the answer to \"Desired Passband Ripple Level\" (standard "
         "input, line 3)\r\nbrantover: Bad value during floating point read\r\n"},
        {"1\n1\n",
         "brantover: cannot read the answer to \"Desired Passband Ripple Level\" "
         "(standard input, line 3)\r\nbrantover: End of file\r\n"},
        {lines({"", "", "", "", "", "", "", "", "", "", "", "", "1"}),
         "brantover: cannot read the answer to \"Enter your FILENAME for Output Data Storage\" "
         "(standard input, line 14)\r\nbrantover: End of file\r\n"},
        {defaults_run,
         "brantover: cannot read the answer to \"OPERATION selected\" (standard "
         "input, line 14)\r\nbrantover: End of file\r\n"},
    };
    for (const fatal_case& c : cases) {
        const process_result r = run(c.input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(ProcessTest, AMissingOrUnreadableDefaultsFileIsStatusTwoWithNothingOnTheConsole) {
    // Without the defaults file nothing is written to the console before the error, which carries
    // the system's error text.
    std::filesystem::remove(dir / "Brantover.DEF");
    process_result r = run("");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "brantover: cannot open the defaults file 'Brantover.DEF'\r\n"
              "brantover: No such file or directory\r\n");

    write_file(dir / "Brantover.DEF", example_defaults);
    // Mode 0 stops only a non-root reader, so this run drops root, and open_to_all lets that user
    // into the folder.
    chmod((dir / "Brantover.DEF").c_str(), 0);
    open_to_all();
    r = run("", true);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "brantover: cannot open the defaults file 'Brantover.DEF'\r\n"
              "brantover: Permission denied\r\n");
}

TEST_F(ProcessTest, AReadOnlyStorageFileFailsAtItsFirstWriteAndStaysUnchanged) {
    open_to_all();
    // The defaults must stay readable for the unprivileged user.
    chmod((dir / "Brantover.DEF").c_str(), 0644);
    write_file(dir / "ro.txt", "old content\r\n");
    // The read-only storage file is opened without error; the failure comes at the first write,
    // after the report header is on the console.
    chmod((dir / "ro.txt").c_str(), 0444);
    const process_result r =
        run(lines({"", "", "", "", "", "", "", "", "", "", "", "", "1", "ro.txt", "3"}), true);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "brantover: cannot write to storage file 'ro.txt'\r\n"
              "brantover: Cannot write to file opened for READ\r\n");
    EXPECT_TRUE(r.out.ends_with("Unloaded Q  =   1000.\r\n"));  // the header, then the end
    EXPECT_EQ(file("ro.txt"), "old content\r\n");
}

TEST_F(ProcessTest, ANewStorageFileInAReadOnlyFolderIsRefusedAtOpen) {
    chmod((dir / "Brantover.DEF").c_str(), 0644);
    // A folder without write permission refuses the new file at open, so the run ends at the
    // file-name prompt and nothing is created.
    chmod(dir.c_str(), 0555);
    const process_result r =
        run(lines({"", "", "", "", "", "", "", "", "", "", "", "", "1", "new.txt", "3"}), true);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "brantover: cannot open storage file 'new.txt'\r\n"
              "brantover: Permission denied trying to open file 'new.txt'\r\n");
    EXPECT_TRUE(r.out.ends_with("Output Data Storage: "));
    EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
}

TEST_F(ProcessTest, StorageNamesThatCannotBeOpenedOrWritten) {
    std::filesystem::create_directory(dir / "folder");
    const std::string nul_name("nul\0name", 8);  // no file name can hold a NUL
    struct refused {
        std::string name, err;
    };
    // A folder, a missing parent folder, a name with a NUL, the defaults file already held open,
    // and a device that refuses every write.
    const refused cases[] = {
        {"folder",
         "brantover: cannot open storage file 'folder'\r\n"
         "brantover: 'folder' is a directory\r\n"},
        {"no/such.txt",
         "brantover: cannot open storage file 'no/such.txt'\r\n"
         "brantover: File 'no/such.txt' does not exist\r\n"},
        {nul_name, "brantover: cannot open storage file '" + nul_name +
                       "'\r\nbrantover: Invalid argument\r\n"},
        {"Brantover.DEF",
         "brantover: cannot open storage file 'Brantover.DEF'\r\n"
         "brantover: File already opened in another unit\r\n"},
        {"/dev/full",
         "brantover: cannot write to storage file '/dev/full'\r\n"
         "brantover: No space left on device\r\n"},
    };
    for (const refused& c : cases) {
        // The name goes in raw, with any NUL byte, followed by the menu answer 3.
        const process_result r =
            run(lines({"", "", "", "", "", "", "", "", "", "", "", "", "1"}) + c.name + "\n3\n");
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.err, c.err);
    }
    // Naming the defaults file for storage must not truncate or change it.
    EXPECT_EQ(file("Brantover.DEF"), example_defaults);
}

TEST_F(ProcessTest, ADefaultsFileThatIsAFolderEmptyOrCutShort) {
    std::filesystem::remove(dir / "Brantover.DEF");
    // A folder under the defaults name gives a read error ("Is a directory"), not an open error.
    std::filesystem::create_directory(dir / "Brantover.DEF");
    process_result r = run("");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "brantover: cannot read the defaults file 'Brantover.DEF'\r\n"
              "brantover: Is a directory\r\n");
    std::filesystem::remove(dir / "Brantover.DEF");

    // An empty file, a header alone, and a file cut off after a few values each give status 0 with
    // an end-of-file notice on the console instead of an error.
    for (const char* content : {"", "header only\n", "header\n1\n1\n1000\n50\n"}) {
        write_file(dir / "Brantover.DEF", content);
        r = run("");
        EXPECT_EQ(r.status, 0) << content;
        EXPECT_TRUE(r.out.starts_with("      `End of file` in Brantover`s default data file"))
            << content;
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(ProcessTest, AConsoleThatRefusesItsOutputIsNotANormalEnd) {
    // Every write to /dev/full fails with no space left, so the console cannot take the banner.
    const process_result r = run(defaults_run + "3\n", false, "/dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "brantover: cannot write to standard output\r\n"
              "brantover: No space left on device\r\n");
}

TEST_F(ProcessTest, StoredReportsAreWholeWhenASignalEndsTheProgramAtTheMenu) {
    // SIGKILL cannot be caught, so a whole stored file in that case shows each report was complete
    // on disk before the menu prompt.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        std::filesystem::remove(dir / "a.txt");
        const conversation c = start_conversation();
        // A stored report, a re-run stored to the same file, and the menu
        // waits for its answer: the input pipe stays open.
        put(c.to, stored_pass("a.txt") + "1\n" + lines({"", "", "", "", "1", "a.txt"}));
        std::string console;
        // The second menu prompt means both reports are stored.
        EXPECT_TRUE(read_until(c.from, console, "OPERATION selected = ", 2))
            << strsignal(sig) << console;
        kill(c.pid, sig);
        const int wstatus = finish(c.pid);
        close(c.to);
        close(c.from);

        // start() reset every signal to its default, so termination by the signal itself is
        // expected.
        EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == sig) << strsignal(sig);
        const std::string stored = file("a.txt");
        EXPECT_EQ(count(stored, "Brantover (v. 1.2)"), 2u) << strsignal(sig);
        EXPECT_EQ(stored, stored_on_console(console)) << strsignal(sig);
    }
}

// Because start() resets SIGPIPE to its default, an exit with status 2 rather than death by the
// signal depends on the program's own handling of the broken pipe.
TEST_F(ProcessTest, AConsolePipeClosedByItsReaderEndsTheRunWithStoredReportsWhole) {
    const conversation c = start_conversation();
    // A stored report; then a re-run reaches its file-name prompt, and the
    // reader of the console goes away before the answer.
    put(c.to, stored_pass("a.txt") + "1\n" + lines({"", "", "", "", "1"}));
    std::string console;
    // The second file-name prompt is the re-run's storage question, still unanswered.
    ASSERT_TRUE(read_until(c.from, console, "Output Data Storage: ", 2)) << console;
    close(c.from);
    // These answers let the program write to the console again, which now has no reader.
    put(c.to, lines({"b.txt", "1", "", "", "", "", "1", "b.txt", "3"}));
    close(c.to);
    const int wstatus = finish(c.pid);

    ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
    EXPECT_EQ(WEXITSTATUS(wstatus), 2);
    EXPECT_EQ(file(".stderr"),
              "brantover: cannot write to standard output\r\nbrantover: Broken pipe\r\n");
    // The first stored report must match what the console showed before its reader left.
    EXPECT_EQ(file("a.txt"), stored_on_console(console));
}

TEST_F(ProcessTest, ClosedStandardDescriptorsAreNeverTakenByTheProgramsFiles) {
    // A defaults file long enough that, were it read as the answers, lines
    // beyond its first reading would drive the session.
    std::string long_defaults = example_defaults;
    for (int k = 0; k < 400; ++k) long_defaults += "remark line, never an answer\r\n";
    write_file(dir / "Brantover.DEF", long_defaults);
    // Runs a second apart differ in the time of their date line only.
    const auto undated = [](std::string report) {
        const std::size_t at = report.find("Date:");
        // If "Hours" is missing, find gives npos, and erase then removes everything from "Date:"
        // to the end.
        return at == std::string::npos ? report : report.erase(at, report.find("Hours", at) - at);
    };
    // The reference run has all three standard descriptors open.
    const process_result reference = run(stored_pass("a.txt") + "3\n");
    ASSERT_EQ(reference.status, 0);
    const std::string stored = undated(file("a.txt"));

    for (const int closed : {0, 1, 2}) {
        std::filesystem::remove(dir / "a.txt");
        write_file(dir / ".stdin", stored_pass("a.txt") + "3\n");
        const std::string in = (dir / ".stdin").string(), out = (dir / ".stdout").string(),
                          err = (dir / ".stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0666);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0666);
        // Only the descriptor `closed` is shut after the three opens, so the program starts with
        // that number free.
        posix_spawn_file_actions_addclose(&actions, closed);
        const pid_t pid = start(actions);
        posix_spawn_file_actions_destroy(&actions);
        const int wstatus = finish(pid);
        ASSERT_TRUE(WIFEXITED(wstatus)) << closed;
        // With standard input closed, the defaults file must not take descriptor 0 and be read as
        // answers.
        if (closed == 0) {
            // No answers at all: the first question meets the end of input.
            EXPECT_EQ(WEXITSTATUS(wstatus), 2);
            EXPECT_EQ(file(".stderr"),
                      "brantover: cannot read the answer to \"Filter DESIGN\" (standard input, "
                      "line 1)\r\nbrantover: End of file\r\n");
            EXPECT_FALSE(std::filesystem::exists(dir / "a.txt"));
        } else {
            EXPECT_EQ(WEXITSTATUS(wstatus), 0) << closed;
            EXPECT_EQ(undated(file("a.txt")), stored) << closed;
        }
        // No run may write into the defaults file through a descriptor number it took over.
        EXPECT_EQ(file("Brantover.DEF"), long_defaults) << closed;
    }
}

}  // namespace
}  // namespace brantover::testing
