// brantover-plot as a whole: choosing the report, every error with its one
// line and status 2 and nothing written, gnuplot missing or failing, and the
// executable itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include "plot/gnuplot_pipe.hpp"
#include "plot/plot_fixture.hpp"
#include "plot/report_csv.hpp"
#include "tools/small_reports.hpp"

namespace brantover::plot::testing {
namespace {

using PlotTool = plot_folder;

std::string csv_of(const std::string& text) {
    const auto reports = read_all(text);
    return reports.empty() ? std::string() : report_csv(reports.back());
}

// Requires every failure to keep to one shape: status 2, nothing on standard output, and a single
// line on standard error that starts with the tool's name and contains the expected phrase.
// Counting exactly one newline and requiring that it comes last rules out both a second line and a
// missing line end.
void expect_one_line_failure(const tool_result& r, const std::string& says) {
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("brantover-plot: ")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n")) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

// The report is chosen by `--report`, which may come before or after the file and `--csv`. With no
// `--report`, the last report in the file is used.
TEST_F(PlotTool, CsvOfTheChosenReportTheLastByDefault) {
    write_file(at("two.txt"), small_bandpass + small_both);
    const tool_result last = tool({"--csv", at("two.txt")});
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(table_of(last.out), csv_of(small_both));
    const tool_result first = tool({"--report", "1", at("two.txt"), "--csv"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(table_of(first.out), csv_of(small_bandpass));
    // In a file of two reports, `--report 2` names the last one, so its output must equal the
    // default run byte for byte.
    EXPECT_EQ(tool({"--csv", at("two.txt"), "--report", "2"}).out, last.out);
}

TEST_F(PlotTool, FaultsOfTheFileOrTheReportNumber) {
    write_file(at("empty.txt"), "");
    // The copied file exists and can be read, yet holds no report. This is the case with no file
    // name in the expected text.
    std::filesystem::copy_file(at("Brantover.DEF"), at("defaults.txt"));
    write_file(at("small.txt"), small_bandpass);
    auto lines = lines_of(small_bandpass);
    // Index 21 is the 22nd line, matching the ":22:" that the message must report.
    lines[21][36] = 'x';
    // The damaged copy is joined with CRLF line ends, so the reported row number must also count
    // lines ended by "\r\n".
    write_file(at("damaged.txt"), join_lines(lines, "\r\n"));
    std::filesystem::create_directory(at("folder.txt"));

    struct fault {
        const char* what;
        std::string file;
        std::vector<std::string> more;
        std::string says;
    } const faults[] = {
        {"missing file",
         at("none.txt"),
         {},
         "cannot open '" + at("none.txt") + "': No such file or directory"},
        {"a folder",
         at("folder.txt"),
         {},
         "cannot read '" + at("folder.txt") + "': it is a directory"},
        {"an empty file", at("empty.txt"), {}, at("empty.txt") + ": no report in the file"},
        {"a file with no report", at("defaults.txt"), {}, "no report in the file"},
        {"report number out of range",
         at("small.txt"),
         {"--report", "2"},
         at("small.txt") + " holds 1 report; there is no report 2"},
        {"a malformed row", at("damaged.txt"), {}, at("damaged.txt") + ":22: malformed table row"},
    };
    // Each fault is tried twice, once writing CSV and once drawing a picture. The picture run must
    // fail before creating out.svg.
    for (const auto& f : faults) {
        for (const bool csv : {true, false}) {
            SCOPED_TRACE(std::string(f.what) + (csv ? ", CSV" : ", picture"));
            std::vector<std::string> args{f.file};
            if (csv)
                args.push_back("--csv");
            else
                args.insert(args.end(), {"-o", at("out.svg")});
            // The fault's extra options go after the output options, so they follow the file name
            // on the command line.
            args.insert(args.end(), f.more.begin(), f.more.end());
            expect_one_line_failure(tool(args), f.says);
            EXPECT_FALSE(std::filesystem::exists(at("out.svg")));
        }
    }
}

TEST_F(PlotTool, FaultsOfTheCommandLine) {
    write_file(at("small.txt"), small_bandpass);
    // The content is four-port S-parameters. The expected message says the tool refuses the file
    // by its .s4p name.
    write_file(at("four.s4p"),
               "# GHz S MA R 50\n1 0.1 0 0.9 0 0 0 0 0\n0.9 0 0.1 0 0 0 0 0\n"
               "0 0 0 0 0.1 0 0.9 0\n0 0 0 0 0.9 0 0.1 0\n");
    const std::string small = at("small.txt");
    struct fault {
        std::vector<std::string> args;
        std::string says;
    } const faults[] = {
        {{}, "no report file given"},
        {{"--csv"}, "no report file given"},
        {{small, "--report", "0"}, "--report needs a report number of 1 or more, not '0'"},
        {{small, "--report", "two"}, "not 'two'"},
        {{small, "--report", "1x"}, "not '1x'"},
        {{small, "--report"}, "option --report needs a value"},
        {{small, "-o"}, "option -o needs a value"},
        {{small, "--svg"}, "argument was not expected: --svg"},
        {{small, small}, "argument was not expected: " + small},
        {{small, "-o", at("out.pdf")}, "must end in .svg or .png"},
        {{small, "-o", at("out")}, "must end in .svg or .png"},
        {{small, "--csv", "-o", at("out.svg")}, "--csv writes to standard output"},
        {{at("four.s4p")},
         "'" + at("four.s4p") +
             "' is a Touchstone file of 4 ports, by its name: brantover-plot draws a storage "
             "file written by brantover, and one- and two-port Touchstone files (.s1p, .s2p, "
             ".ts) alone or with --overlay"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.says);
        expect_one_line_failure(tool(f.args), f.says);
    }
    // None of the faults leaves a picture behind, neither at the `-o` path nor as small.svg beside
    // the report.
    EXPECT_FALSE(std::filesystem::exists(at("out.svg")));
    EXPECT_FALSE(std::filesystem::exists(at("small.svg")));
}

TEST_F(PlotTool, GnuplotMissingOrFailing) {
    write_file(at("small.txt"), small_bandpass);
    const std::vector<std::string> draw{at("small.txt"), "-o", at("out.svg")};

    // The second argument to `tool` is where gnuplot is looked for. Neither an empty one nor a
    // folder that does not exist finds it.
    expect_one_line_failure(tool(draw, ""), "gnuplot is not installed");
    expect_one_line_failure(tool(draw, at("nowhere")), "gnuplot is not installed");
    // A file named gnuplot that may not be run is not gnuplot.
    const std::string not_runnable = fake_gnuplot(at("plain"), "exit 0\n");
    // With only owner_read set, the file is found on the path but lacks execute permission. It
    // must count as absent.
    std::filesystem::permissions(at("plain/gnuplot"), std::filesystem::perms::owner_read);
    expect_one_line_failure(tool(draw, not_runnable), "gnuplot is not installed");
    // CSV needs no gnuplot.
    EXPECT_EQ(tool({"--csv", at("small.txt")}, "").status, 0);

    // gnuplot's first message tells why it failed.
    const std::string failing = fake_gnuplot(at("failing"),
                                             "cat >/dev/null\necho '  ^' >&2\n"
                                             "echo 'line 12: undefined variable: x' >&2\nexit 1\n");
    // The fake writes a line holding only spaces and a caret first. The expected message skips
    // that line and quotes the one after it, together with the exit status.
    expect_one_line_failure(tool(draw, failing),
                            "gnuplot failed with exit status 1: line 12: undefined variable: x");
    // A gnuplot that exits 0 but writes nothing is still a failure, and no empty out.svg may
    // remain.
    const std::string silent = fake_gnuplot(at("silent"), "cat >/dev/null\nexit 0\n");
    expect_one_line_failure(tool(draw, silent), "gnuplot drew nothing");
    EXPECT_FALSE(std::filesystem::exists(at("out.svg")));
}

TEST_F(PlotTool, LongTablesThroughThePipes) {
    // 2001 rows make a script larger than a pipe holds.
    store(answers({"", "", "", "", "", "", "900", "1100", "0.1", "", "long.txt"}), "long.txt");
    const std::vector<std::string> draw{at("long.txt"), "-o", at("out.svg")};
    // gnuplot that quits before reading its script must not take the tool with it.
    const std::string quitting = fake_gnuplot(at("quitting"), "echo 'no terminal' >&2\nexit 1\n");
    // This fake exits without reading its standard input, so writing the long script meets a
    // closed pipe. The tool must survive that and report gnuplot's message with status 2.
    expect_one_line_failure(tool(draw, quitting), "gnuplot failed with exit status 1: no terminal");
    // gnuplot that writes much of its picture before it has read the whole script.
    const std::string eager = fake_gnuplot(
        at("eager"), "head -c 10 >/dev/null\nhead -c 300000 /dev/zero\ncat >/dev/null\nexit 0\n");
    const tool_result r = tool(draw, eager);
    EXPECT_EQ(r.status, 0) << r.err;
    // The picture is gnuplot's standard output saved unchanged: 300000 zero bytes.
    EXPECT_EQ(read_file(at("out.svg")), std::string(300000, '\0'));
}

// Runs the brantover-plot executable in the folder under the shell.
tool_result run_executable(const std::filesystem::path& dir, const std::string& args,
                           const std::string& env = "") {
    // `env` is an optional shell assignment placed before the quoted executable. Output goes to
    // stdout.txt and stderr.txt inside the folder, and the files are read back afterwards.
    const std::string command = "cd '" + dir.string() + "' && " + env + " '" + BRANTOVER_PLOT_EXE +
                                "' " + args + " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    tool_result r;
    // A run ended by a signal yields -1. That matches neither the 0 nor the 2 the tests expect.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(dir / "stdout.txt");
    r.err = read_file(dir / "stderr.txt");
    return r;
}

TEST_F(PlotTool, APictureThatCannotBeWrittenLeavesNothing) {
    // This test drives the real gnuplot, so it is skipped when none is found on the default path.
    if (find_on_path("gnuplot", default_path()).empty()) GTEST_SKIP() << "no gnuplot";
    write_file(at("small.txt"), small_bandpass);
    std::filesystem::create_directory(at("locked"));
    // Others may read and enter "locked" but not write in it, so an unprivileged user cannot
    // create p.svg there.
    std::filesystem::permissions(at("locked"), std::filesystem::perms::owner_all |
                                                   std::filesystem::perms::others_exec |
                                                   std::filesystem::perms::others_read);
    // Others are allowed to enter the test folder and read small.txt, so the user the tool runs as
    // can still reach its input.
    std::filesystem::permissions(dir, std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(at("small.txt"), std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    // As root, a folder of its own is always writable: then as nobody.
    std::vector<std::string> as_user;
    // Root bypasses permission checks, so the tool is run as uid and gid 65534 with no
    // supplementary groups.
    if (::geteuid() == 0)
        as_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const tool_result r = run_plot(dir, {"small.txt", "-o", "locked/p.svg"}, as_user);
    if (r.status == 0 && ::geteuid() != 0) GTEST_SKIP() << "this user may write the folder";
    expect_one_line_failure(r, "cannot write 'locked/p.svg': Permission denied");
    // The failed write must not leave a partial or temporary file in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(at("locked")));
}

// A run of brantover killed while it stored a third report: the first two
// are served, the cut one is named when chosen.
TEST_F(PlotTool, AFileWhoseLastReportIsCut) {
    // This keeps small_bandpass up to 20 characters past the row that begins "  1005.00", so the
    // file ends in the middle of a table.
    const std::string cut = small_bandpass.substr(0, small_bandpass.find("  1005.00") + 20);
    write_file(at("cut.txt"), small_bandpass + small_bandpass + cut);
    // Report 2 is complete and is served normally even though report 3 is cut.
    const tool_result first = tool({"--csv", at("cut.txt"), "--report", "2"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(table_of(first.out), csv_of(small_bandpass));
    const std::string incomplete = at("cut.txt") +
                                   ": report 3 (line 53) is incomplete: the file ends inside it; "
                                   "reports 1 and 2 are complete";
    // The same message appears whenever the cut report is involved: as the default last report,
    // chosen by number, listed in `--compare`, or drawn as a picture.
    expect_one_line_failure(tool({"--csv", at("cut.txt")}), incomplete);
    expect_one_line_failure(tool({"--csv", at("cut.txt"), "--report", "3"}), incomplete);
    expect_one_line_failure(tool({"--csv", at("cut.txt"), "--compare", "1,3"}), incomplete);
    expect_one_line_failure(tool({at("cut.txt"), "-o", at("out.svg")}), incomplete);
    // All reports compared: the complete ones.
    const tool_result all = tool({"--csv", at("cut.txt"), "--compare"});
    EXPECT_EQ(all.status, 0) << all.err;
    const std::string table = table_of(all.out);
    // The table has one header line plus 4 rows for each of the 2 complete reports, giving 9
    // lines.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1 + 2 * 4);
    // The final row, whose first field is 2, shows that the table stops at the second report.
    EXPECT_TRUE(all.out.ends_with("\n2,,0.0118,-0.50,Inf,-100.00,2.500,,0\n")) << all.out;
    EXPECT_FALSE(std::filesystem::exists(at("out.svg")));
}

// Names that are no regular files: a device as the report (it would never
// end) is refused at once, and a device as the picture stays a device.
TEST_F(PlotTool, DevicesAreNeitherReadNorReplaced) {
    // Reading /dev/zero would never end, so the tool must refuse it by file type before reading
    // anything.
    expect_one_line_failure(
        tool({"--csv", "/dev/zero"}),
        "cannot read '/dev/zero': it is a character device, not a regular file");
    expect_one_line_failure(
        tool({"/dev/urandom"}),
        "cannot read '/dev/urandom': it is a character device, not a regular file");
    write_file(at("small.txt"), small_bandpass);
    const std::string drawing = fake_gnuplot(at("drawing"), "cat >/dev/null\necho '<svg/>'\n");
    // Major 1, minor 7 is the character device of /dev/full on Linux. Creating a device node
    // usually needs privilege, so these checks run only when mknod succeeds.
    if (::mknod(at("devfull.svg").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        expect_one_line_failure(tool({at("small.txt"), "-o", at("devfull.svg")}, drawing),
                                "cannot write '" + at("devfull.svg") +
                                    "': it is a character device, not a regular file");
        // After the refusal, the name must still be a character device and must not have been
        // replaced by a regular file.
        struct stat st {};
        ASSERT_EQ(::stat(at("devfull.svg").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    // A picture replacing a private one stays private.
    write_file(at("p.svg"), "old");
    ASSERT_EQ(::chmod(at("p.svg").c_str(), 0600), 0);
    ASSERT_EQ(tool({at("small.txt"), "-o", at("p.svg")}, drawing).status, 0);
    EXPECT_EQ(read_file(at("p.svg")), "<svg/>\n");
    struct stat st {};
    ASSERT_EQ(::stat(at("p.svg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(PlotTool, TheExecutable) {
    write_file(at("small.txt"), small_bandpass + small_both);
    // This runs the built binary through the shell rather than through `tool`, with the file name
    // placed between options.
    const tool_result csv = run_executable(dir, "--csv small.txt --report 1");
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(table_of(csv.out), csv_of(small_bandpass));

    // With PATH pointing nowhere, gnuplot cannot be found. The default picture small.svg must then
    // not be created.
    const tool_result no_gnuplot = run_executable(dir, "small.txt", "PATH=/nonexistent");
    expect_one_line_failure(no_gnuplot, "gnuplot is not installed");
    EXPECT_FALSE(std::filesystem::exists(at("small.svg")));

    // small.txt holds two reports, so report 3 is out of range. The message must give the count
    // and the file name exactly as it was typed.
    const tool_result bad = run_executable(dir, "small.txt --report 3");
    expect_one_line_failure(bad, "small.txt holds 2 reports; there is no report 3");

    // A standard output that refuses the CSV, full or closed: status 2.
    for (const char* to : {">/dev/full", ">&-"}) {
        // Redirecting to /dev/full makes writes fail, and ">&-" closes standard output entirely.
        // In both cases the CSV cannot be delivered, and the tool must exit 2 with the same
        // one-line message.
        const std::string command = "cd '" + dir.string() + "' && '" + BRANTOVER_PLOT_EXE +
                                    "' --csv small.txt " + to + " 2>stderr.txt";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << to;
        EXPECT_EQ(read_file(dir / "stderr.txt"),
                  "brantover-plot: cannot write to standard output\n")
            << to;
    }
}

}  // namespace
}  // namespace brantover::plot::testing
