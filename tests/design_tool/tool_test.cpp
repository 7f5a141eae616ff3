#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "design_tool/design_fixture.hpp"
#include "tools/small_reports.hpp"

namespace brantover::design_tool::testing {
namespace {

// The CSV without the rows only a report has.
std::string without_analysis(const std::string& csv) {
    std::string s;
    for (const std::string& line : lines_of(csv))
        if (line.rfind("analysis_loss_at_fo", 0) != 0) s += line + "\n";
    return s;
}

// A stored report and the same filter named on the command line give the
// same design data.
TEST_F(design_tool, StoredReportAndNamedFilterAgree) {
    struct case_ {
        filter_answers stored;
        std::vector<std::string> named;
    };
    const case_ cases[] = {
        {filter_of("", "", ""),
         {"--response", "chebyshev", "--n", "5", "--f0", "1000", "--bw", "50", "--ripple", "0.05",
          "--qu", "1000"}},
        {filter_of("3", "3", "7", "2400", "300", "2500"),
         {"--response", "Bessel", "--n", "7", "--f0", "2400", "--bw", "300", "--qu", "2500",
          "--design", "both"}},
        {filter_of("2", "4", "6"),
         {"--response", "linear-phase", "--n", "6", "--f0", "1000", "--bw", "50", "--qu", "1000",
          "--design", "BandStop"}},
        {filter_of("", "2", "12", "", "", "800"),
         {"--response", "butterworth", "--n", "12", "--f0", "1000", "--bw", "50", "--qu", "800"}},
    };
    for (const case_& c : cases) {
        store(answers(c.stored), "r.txt");
        const tool_result from_report = run({at("r.txt"), "--csv"});
        std::vector<std::string> named = c.named;
        named.push_back("--csv");
        const tool_result from_names = run(named);
        ASSERT_EQ(from_report.status, 0) << from_report.err;
        ASSERT_EQ(from_names.status, 0) << from_names.err;
        EXPECT_EQ(without_analysis(from_report.out), from_names.out) << c.named[1];
    }
}

TEST_F(design_tool, ExampleReportText) {
    const tool_result r = run({example()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* part :
         {"Tchebyscheff bandpass filter of 5 resonators",
          "Fo 1000.000 MHz, BW 50.000 MHz (FBW 5.0000 %), ripple 0.050 dB, unloaded Q 1000",
          "The report header holds the ripple to 3 decimals", "  g1  =   0.998422",
          "Qe1    =    19.9684",
          "Circuit loss at Fo: -0.571 dB; the analysis's row at 1000.00 MHz: -0.57 dB"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

TEST_F(design_tool, TouchstoneReadBack) {
    const std::string report = example();
    // The report's own rows: 900 to 1100 MHz by 5.
    ASSERT_EQ(run({report, "--touchstone", at("f.s2p")}).status, 0);
    const auto rows = touchstone_rows(read_file(at("f.s2p")));
    ASSERT_EQ(rows.size(), 41u);
    for (std::size_t k = 0; k < rows.size(); ++k)
        ASSERT_DOUBLE_EQ(rows[k][0], 900.0 + 5.0 * double(k));
    // At Fo: the circuit's loss, and S21 = S12.
    EXPECT_NEAR(rows[20][3], -0.5705, 0.0001);
    EXPECT_EQ(rows[20][3], rows[20][5]);
    EXPECT_EQ(rows[20][4], rows[20][6]);

    // Named: Fo -+ 2 BW in 801 points, or the given sweep.
    const std::vector<std::string> named = {"--response", "butterworth", "--n",  "3",
                                            "--f0",       "1000",        "--bw", "50"};
    std::vector<std::string> args = named;
    args.insert(args.end(), {"--touchstone", at("n.s2p")});
    ASSERT_EQ(run(args).status, 0);
    const auto wide = touchstone_rows(read_file(at("n.s2p")));
    ASSERT_EQ(wide.size(), 801u);
    EXPECT_DOUBLE_EQ(wide.front()[0], 900.0);
    EXPECT_DOUBLE_EQ(wide[400][0], 1000.0);
    EXPECT_DOUBLE_EQ(wide.back()[0], 1100.0);
    EXPECT_NEAR(wide[400][1], -600.0, 1e-9);  // lossless: no reflection at Fo
    args.insert(args.end(), {"--start", "990", "--stop", "1010", "--step", "0.1"});
    ASSERT_EQ(run(args).status, 0);
    const auto narrow = touchstone_rows(read_file(at("n.s2p")));
    ASSERT_EQ(narrow.size(), 201u);
    EXPECT_DOUBLE_EQ(narrow.back()[0], 1010.0);
    // 0.3 MHz in steps of 0.1 is 2.9999999999995 steps in binary: still four
    // frequencies, the stop included.
    args = named;
    args.insert(args.end(), {"--touchstone", at("n.s2p"), "--start", "1000.1", "--stop", "1000.4",
                             "--step", "0.1"});
    ASSERT_EQ(run(args).status, 0);
    const auto inexact = touchstone_rows(read_file(at("n.s2p")));
    ASSERT_EQ(inexact.size(), 4u);
    EXPECT_DOUBLE_EQ(inexact.back()[0], 1000.4);
}

TEST_F(design_tool, Errors) {
    const std::string report = example();
    write_file(at("empty.txt"), "no report here\n");
    std::string starred = read_file(report);
    const std::size_t fo = starred.find("Fo   =  1000.000");
    ASSERT_NE(fo, std::string::npos);
    starred.replace(fo + 7, 9, "*********");
    write_file(at("starred.txt"), starred);
    store(answers(filter_of("3", "", "")), "r.txt");
    std::filesystem::rename(at("r.txt"), at("both.txt"));
    const std::vector<std::string> cheb = {"--response", "chebyshev", "--n", "5",        "--f0",
                                           "1000",       "--bw",      "50",  "--ripple", "0.1"};
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> a = cheb;
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    };
    struct case_ {
        std::vector<std::string> args;
        const char* says;
    };
    const case_ cases[] = {
        {{at("missing.txt")}, "cannot open"},
        {{at("empty.txt")}, "no report"},
        {{report, "--report", "3"}, "there is no report 3"},
        {{at("starred.txt")}, "shows Fo as '*********'"},
        {{report, "--n", "4"}, "--n names a filter"},
        {{report, "--frobnicate"}, "frobnicate"},
        {{"--response", "elliptic", "--n", "3", "--f0", "1000", "--bw", "50"},
         "elliptic not in {chebyshev,butterworth,bessel,linear-phase}"},
        {{"--response", "butterworth", "--n", "3", "--f0", "1000"}, "needs --bw"},
        {with({"--touchstone", at("x.s2p"), "--start", "900"}), "go together"},
        {with({"--touchstone", at("x.s2p"), "--design", "both"}), "holds one circuit"},
        {{at("both.txt"), "--touchstone", at("x.s2p")}, "choose --design"},
        {{report, "--design", "bandstop"}, "does not fit"},
        {with({"--touchstone", at("no/such/folder/x.s2p")}), "cannot write"},
        {{report, "--touchstone", report}, "is the report file itself"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.says);
        expect_failure(run(c.args), c.says);
    }
    EXPECT_FALSE(std::filesystem::exists(at("x.s2p")));
    EXPECT_EQ(read_file(report).find("Fo   =  1000.000"), fo);  // the report is untouched
}

// Rows whose frequency is unknown (asterisks) are left out of the
// Touchstone file and counted in a comment after its data.
TEST_F(design_tool, RowsWithoutAFrequencyAreLeftOutAndCounted) {
    write_file(at("small.txt"), tools::testing::small_bandpass);
    ASSERT_EQ(run({at("small.txt"), "--touchstone", at("s.s2p")}).status, 0);
    const auto lines = lines_of(read_file(at("s.s2p")));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.back(),
              "! 1 row of the report left out: frequency shown as asterisks or not above the row "
              "before");
    EXPECT_TRUE(lines[lines.size() - 2].starts_with("1005 ")) << lines[lines.size() - 2];
    EXPECT_TRUE(lines[lines.size() - 4].starts_with("995 ")) << lines[lines.size() - 4];
}

// A run killed while it stored a second report: the first is designed from,
// the cut one named when chosen.
TEST_F(design_tool, AFileWhoseLastReportIsCut) {
    const std::string whole = read_file(example());
    write_file(at("cut.txt"), whole + whole.substr(0, whole.find("  1000.00")));
    const tool_result first = run({at("cut.txt"), "--report", "1", "--csv"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, run({example(), "--csv"}).out);
    expect_failure(run({at("cut.txt"), "--touchstone", at("x.s2p")}),
                   at("cut.txt") +
                       ": report 2 (line 65) is incomplete: the file ends inside it; report 1 is "
                       "complete");
    EXPECT_FALSE(std::filesystem::exists(at("x.s2p")));
}

// A failing run leaves an earlier Touchstone file as it was.
TEST_F(design_tool, FailureKeepsAnEarlierTouchstoneFile) {
    write_file(at("keep.s2p"), "earlier\n");
    expect_failure(run({"--response", "bessel", "--n", "12", "--f0", "1000", "--bw", "50",
                        "--touchstone", at("keep.s2p")}),
                   "1 to 10");
    EXPECT_EQ(read_file(at("keep.s2p")), "earlier\n");
}

// Texts from a report file are untrusted: a file name with line ends and
// escape sequences neither breaks a Touchstone comment nor reaches the
// terminal, and a response name that is none is refused inert.
TEST_F(design_tool, ReportTextsStayInert) {
    const std::string name = "evil\r\n# MHZ S DB R 1\x1b[2J.txt";
    std::filesystem::copy_file(example(), at(name));
    ASSERT_EQ(run({at(name), "--touchstone", at("e.s2p")}).status, 0);
    const auto rows = touchstone_rows(read_file(at("e.s2p")));
    EXPECT_EQ(rows.size(), 41u);
    const tool_result text = run({at(name)});
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_NE(text.out.find("evil\\x0D\\x0A# MHZ"), std::string::npos) << text.out;

    std::string report = read_file(at("filter.txt"));
    const std::size_t response = report.find("Tchebyscheff Response");
    ASSERT_NE(response, std::string::npos);
    report.replace(response, 12, "Tcheb\x1b]0;x\x07yy");
    write_file(at("odd.txt"), report);
    const tool_result odd = run({at("odd.txt")});
    expect_failure(odd, "does not know");
    EXPECT_EQ(odd.err.find('\x1b'), std::string::npos);
}

TEST_F(design_tool, HelpAndVersion) {
    const tool_result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--touchstone"), std::string::npos);
    const tool_result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("brantover-design ", 0), 0u);
}

// The executable itself: exit status and one line on standard error.
TEST_F(design_tool, ExecutableFailsWithStatusTwo) {
    const std::string command = std::string(BRANTOVER_DESIGN_EXE) + " " + at("missing.txt") + " >" +
                                at("out") + " 2>" + at("err");
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file(at("out")), "");
    EXPECT_EQ(lines_of(read_file(at("err"))).size(), 1u);
}

}  // namespace
}  // namespace brantover::design_tool::testing
