// The storage file across passes, with real files in a folder of the test.
#include <sys/stat.h>

#include "program_fixture.hpp"

namespace brantover::testing {
namespace {

// The filter questions on their defaults.
const std::string filter = lines({"", "", "", "", "", "", "", ""});

// The analysis questions of one pass: a short range, then storage under
// `name`, or no storage when name is null.
std::string pass(const char* start, const char* name) {
    // The four range answers come first: the start frequency, a default, 50 and a default. `lines`
    // ends each answer with its own line end, so `"3\n"` can be appended directly.
    std::string s = lines({start, "", "50", ""});
    // With a name, "1" is followed by the name on the next line. Without one, "2" alone answers
    // the storage question.
    s += name == nullptr ? lines({"2"}) : lines({"1", name});
    return s;
}

// Counts overlapping matches, because each search resumes one character after the last hit:
// count("aaa", "aa") is 2. An empty piece matches at every position from 0 to s.size(), so it
// returns s.size() + 1.
std::size_t count(const std::string& s, const std::string& piece) {
    std::size_t n = 0;
    for (auto at = s.find(piece); at != std::string::npos; at = s.find(piece, at + 1)) ++n;
    return n;
}

// Each pass starts at its own frequency, so its rows can be told apart.
const std::string row_of_900 = "            900.00    13.1143";
// These rows are matched by their exact spacing, so a change in the report's column widths fails
// every test that looks for them.
const std::string row_of_910 = "            910.00    12.9702";

using StorageTest = work_folder;

TEST_F(StorageTest, ANewFileIsMadeForItsOwnerOnly) {
    // The closing "3" answers the menu after the pass. The tests here that end with it expect
    // status 0.
    const run_result r = play(filter + pass("900", "new.txt") + "3\n");
    ASSERT_EQ(r.status, 0);
    struct stat st {};
    ASSERT_EQ(stat((dir / "new.txt").c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits, leaving only the permission bits to compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string stored = file("new.txt");
    EXPECT_TRUE(stored.starts_with("\r\n      -----"));
    EXPECT_TRUE(stored.ends_with("Output data stored in User filename: new.txt             \r\n"));
    // The stored report is the console's, from its header on.
    const std::size_t head = r.out.find("\r\n      -----");
    const std::size_t end = r.out.find("\r\n\r\n      Filter ANALYSIS completed");
    // end + 2 keeps the line end that closes the storage line but not the empty line before the
    // completion message, so the file ends exactly where the test above expects.
    EXPECT_EQ(stored, r.out.substr(head, end + 2 - head));
}

TEST_F(StorageTest, LongerOldContentIsReplaced) {
    // The old content is far longer than a report, so a file overwritten without being truncated
    // would keep a tail of '~'.
    write_file(dir / "old.txt", std::string(100000, '~') + "\r\n");
    ASSERT_EQ(play(filter + pass("900", "old.txt") + "3\n").status, 0);
    const std::string stored = file("old.txt");
    EXPECT_EQ(stored.find('~'), std::string::npos);
    EXPECT_TRUE(stored.ends_with("old.txt             \r\n"));
}

TEST_F(StorageTest, AReplacedFileKeepsItsPermissionsAndALinkStaysALink) {
    write_file(dir / "kept.txt", "older\r\n");
    chmod((dir / "kept.txt").c_str(), 0640);
    write_file(dir / "target.txt", "older\r\n");
    std::filesystem::create_symlink("target.txt", dir / "link.txt");
    // The first pass stores to kept.txt. The re-run ("1") stores through link.txt, which must
    // write into target.txt rather than replace the link.
    ASSERT_EQ(
        play(filter + pass("900", "kept.txt") + "1\n" + pass("910", "link.txt") + "3\n").status, 0);
    struct stat st {};
    ASSERT_EQ(stat((dir / "kept.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The file was replaced and its 0640 mode kept, yet it holds the new report.
    EXPECT_NE(file("kept.txt").find(row_of_900), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_NE(file("target.txt").find(row_of_910), std::string::npos);
    // Nothing else was left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              4);
}

TEST_F(StorageTest, TheSameNameAgainAppendsHoweverItIsWritten) {
    // A re-run, then a new filter, each storing to the same file.
    const run_result r = play(filter + pass("900", "same.txt") + "1\n" + pass("910", "./same.txt") +
                              "2\n" + filter + pass("920", "same.txt") + "3\n");
    ASSERT_EQ(r.status, 0);
    const std::string stored = file("same.txt");
    // Each report carries one version header, so three headers mean three appended reports. This
    // holds even though the second pass spelled the name as "./same.txt".
    EXPECT_EQ(count(stored, "Brantover (v. 1.2)"), 3u);
    EXPECT_EQ(count(stored, row_of_900), 1u);
    EXPECT_EQ(count(stored, row_of_910), 1u);
    // The second report starts with its empty line right after the first
    // report's storage line.
    EXPECT_NE(stored.find("filename: same.txt            \r\n\r\n      -----"), std::string::npos);
    EXPECT_NE(stored.find("filename: ./same.txt          \r\n\r\n      -----"), std::string::npos);
}

TEST_F(StorageTest, AnotherNameClosesTheFileAndNamingItAgainEmptiesIt) {
    ASSERT_EQ(play(filter + pass("900", "A") + "1\n" + pass("910", "B") + "1\n" + pass("920", "A") +
                   "3\n")
                  .status,
              0);
    const std::string a = file("A"), b = file("B");
    // Storing to B closed A. Naming A again started it empty, so only the 920 report is left.
    EXPECT_EQ(count(a, "Brantover (v. 1.2)"), 1u);
    EXPECT_NE(a.find("            920.00"), std::string::npos);
    EXPECT_EQ(count(b, "Brantover (v. 1.2)"), 1u);
    EXPECT_NE(b.find(row_of_910), std::string::npos);
}

TEST_F(StorageTest, APassWithoutStorageLeavesTheConnectionAsItIs) {
    ASSERT_EQ(play(filter + pass("900", "A") + "1\n" + pass("910", nullptr) + "1\n" +
                   pass("920", "A") + "1\n" + pass("910", nullptr) + "3\n")
                  .status,
              0);
    const std::string a = file("A");
    // The passes without storage neither closed nor emptied A, so both stored reports remain and
    // no 910 row reached it.
    EXPECT_EQ(count(a, "Brantover (v. 1.2)"), 2u);
    EXPECT_EQ(count(a, row_of_910), 0u);
    // A's last content is still its own storage line, since the final pass wrote nothing to it.
    EXPECT_TRUE(a.ends_with("User filename: A                   \r\n"));
}

TEST_F(StorageTest, ANameKeepsItsLeadingBlanksButNotItsTrailingOnes) {
    // The name is given with one leading and three trailing blanks.
    ASSERT_EQ(play(filter + pass("900", " lead.txt   ") + "3\n").status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / " lead.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "lead.txt"));
}

TEST_F(StorageTest, NamesThatCannotBeOpenedEndTheRunBeforeTheReport) {
    std::filesystem::create_directory(dir / "folder");
    struct refused {
        const char* name;
        const char* reason;
    };
    for (const refused& c : {refused{"folder", "'folder' is a directory"},
                             {"nowhere/x.txt", "File 'nowhere/x.txt' does not exist"},
                             {"Brantover.DEF", "File already opened in another unit"},
                             {"./Brantover.DEF", "File already opened in another unit"}}) {
        const run_result r = play(filter + pass("900", c.name) + "3\n");
        // Each refusal exits with status 2.
        EXPECT_EQ(r.status, 2) << c.name;
        // The diagnostic is two lines: the name as typed, then the reason.
        EXPECT_EQ(r.err, std::string("brantover: cannot open storage file '") + c.name +
                             "'\r\nbrantover: " + c.reason + "\r\n");
        EXPECT_EQ(r.out.find("Brantover (v. 1.2)"), std::string::npos) << c.name;
        // Output stops at the storage prompt, so no report was printed.
        EXPECT_TRUE(r.out.ends_with("Output Data Storage: ")) << c.name;
    }
    // Refusing the defaults file, under either spelling, left its content untouched.
    EXPECT_EQ(file("Brantover.DEF"), example_defaults);
}

TEST_F(StorageTest, ANameTheFileSystemCannotTakeIsRefused) {
    // A NUL character cannot be part of a file name.
    const std::string name("bad\0name", 8);
    // The answers are built by hand because pass takes a C string, which would stop at the NUL.
    const std::string answers = filter + lines({"900", "", "50", "", "1"}) + name + "\n3\n";
    const run_result nul = play(answers);
    EXPECT_EQ(nul.status, 2);
    EXPECT_EQ(nul.err, "brantover: cannot open storage file '" + name +
                           "'\r\nbrantover: Invalid argument\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "bad"));  // not cut short at the NUL either
}

TEST_F(StorageTest, TheDefaultsFileAsSecondNameClosesTheFirstFileWithItsReport) {
    // No menu answer follows: the run ends at the refused name.
    const run_result r = play(filter + pass("900", "A") + "1\n" + pass("910", "Brantover.DEF"));
    EXPECT_EQ(r.status, 2);
    // A still holds its one complete report.
    EXPECT_EQ(count(file("A"), "Brantover (v. 1.2)"), 1u);
    EXPECT_EQ(file("Brantover.DEF"), example_defaults);
}

TEST_F(StorageTest, AWriteTheFileSystemRefusesEndsTheRun) {
    // Writes to /dev/full fail with "No space left on device", so the open succeeds and the first
    // write is refused.
    const run_result r = play(filter + pass("900", "/dev/full") + "3\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "brantover: cannot write to storage file '/dev/full'\r\n"
              "brantover: No space left on device\r\n");
    // The header reached the console before the file refused it; nothing
    // followed the diagnostic.
    EXPECT_TRUE(r.out.ends_with("Unloaded Q  =   1000.\r\n"));
}

TEST_F(StorageTest, AStoredReportStaysWholeWhateverEndsTheRunLater) {
    std::filesystem::create_directory(dir / "folder");
    const std::string nul_name("nul\0name", 8);
    // After a report stored to a.txt: a re-run (1) or a new filter (2) that
    // fails at the next storage name, at a later answer, or at the end of input.
    struct later_failure {
        const char* what;
        std::string answers;
    };
    const later_failure cases[] = {
        {"a NUL in the next name", "1\n" + lines({"910", "", "50", "", "1"}) + nul_name + "\n"},
        {"a missing folder", "2\n" + filter + pass("910", "no/such.txt")},
        {"a folder", "1\n" + pass("910", "folder")},
        {"the defaults file", "1\n" + pass("910", "Brantover.DEF")},
        {"the end of input at the name", "1\n" + lines({"910", "", "50", "", "1"})},
        {"the end of input at the menu", ""},
        {"a bad value at the menu", "x\n"},
        {"a bad value in the next filter", "2\n1\nabc\n"},
    };
    for (const later_failure& c : cases) {
        // Each case starts without a.txt, so its content comes from this run alone.
        std::filesystem::remove(dir / "a.txt");
        const run_result r = play(filter + pass("900", "a.txt") + c.answers);
        EXPECT_EQ(r.status, 2) << c.what;
        const std::string stored = file("a.txt");
        EXPECT_TRUE(stored.ends_with("filename: a.txt               \r\n")) << c.what;
        // The stored file matches the report that was printed, so no later failure cut it short or
        // added to it.
        EXPECT_EQ(stored, stored_on_console(r.out)) << c.what;
    }
}

TEST_F(StorageTest, TheFileIsEndedWhetherOrNotTheLastPassStored) {
    // Unlike the other tests, this old content has no line end.
    write_file(dir / "A", std::string(50000, '~'));
    ASSERT_EQ(play(filter + pass("900", "A") + "1\n" + pass("910", nullptr) + "3\n").status, 0);
    const std::string a = file("A");
    // No tail of '~' remains, so the file was truncated even though the last pass stored nothing.
    EXPECT_EQ(a.find('~'), std::string::npos);
    EXPECT_TRUE(a.ends_with("User filename: A                   \r\n"));
}

}  // namespace
}  // namespace brantover::testing
