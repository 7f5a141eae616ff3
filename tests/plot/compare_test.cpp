// Several stored reports on the same panels (--compare): one curve each per
// panel, named by what differs; CSV with the report's number first; kinds of
// table that cannot be compared; VSWR and return loss on panels of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include "plot/gnuplot_pipe.hpp"
#include "plot/plot_fixture.hpp"
#include "plot/report_csv.hpp"
#include "plot/xml_check.hpp"
#include "tools/small_reports.hpp"

namespace brantover::plot::testing {
namespace {

using Compare = plot_folder;

// Three filters stored to one file: 5 resonators with Q 1000, 6 with Q 1000,
// then 5 with Q 2000 over a narrower range, each an analysis of its own.
std::string three_filters(report_folder& f) {
    // The three answer sets all name three.txt, so the file ends up holding three reports in this
    // order. The returned text is what read_all parses back into those three reports.
    return f.store(
        answers({"", "", "", "", "5", "", "", "", "", "", "three.txt", "2"}) +
            answers({"", "", "", "", "6", "", "", "", "", "", "three.txt", "2"}) +
            answers({"", "", "", "", "5", "2000", "950", "1050", "", "", "three.txt", "3"}),
        "three.txt");
}

// For each panel of a gnuplot SVG (a, b, ...), how many curves it draws.
std::map<char, int> curves_by_panel(const std::string& svg) {
    std::map<char, int> curves;
    // A group id such as gnuplot_plot_2c counts one curve for panel c. The digits number the
    // curve, and the single letter after them names the panel.
    const std::regex plot_id("<g id=\"gnuplot_plot_[0-9]+([a-z])\"");
    for (std::sregex_iterator it(svg.begin(), svg.end(), plot_id), end; it != end; ++it)
        ++curves[(*it)[1].str()[0]];
    return curves;
}

bool has_text(const xml_check& svg, const std::string& text) {
    // Only a whole text element matches. A longer text that merely contains the string does not
    // count.
    return std::find(svg.texts.begin(), svg.texts.end(), text) != svg.texts.end();
}

TEST_F(Compare, ThreeFiltersOnEveryPanelNamedByWhatDiffers) {
    // Drawing a picture needs gnuplot on the default path, so without it the test is skipped
    // rather than failed.
    if (find_on_path("gnuplot", default_path()).empty()) GTEST_SKIP() << "no gnuplot";
    three_filters(*this);
    const tool_result r = tool({at("three.txt"), "--compare", "-o", at("three.svg")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = read_file(at("three.svg"));
    const xml_check drawn = check_xml(svg);
    ASSERT_TRUE(drawn.well_formed) << drawn.fault;
    // The VSWR panel also draws each report's VSWR of 999 as marks.
    EXPECT_EQ(curves_by_panel(svg), (std::map<char, int>{{'a', 3}, {'b', 6}, {'c', 3}, {'d', 3}}));
    // The legends show only the parameters that differ between reports: n and Q here, since the
    // response and design are shared.
    for (const char* text : {"n = 5, Q = 1000", "n = 6, Q = 1000", "n = 5, Q = 2000", "Loss",
                             "VSWR", "Time Delay", "Phase"})
        EXPECT_TRUE(has_text(drawn, text)) << text;
    // The title names every report drawn, by its position in the file, together with the file's
    // path.
    EXPECT_TRUE(has_text(drawn, "Reports 1, 2 and 3 of " + at("three.txt")));
    EXPECT_TRUE(
        has_text(drawn, "Tchebyscheff Bandpass filters,  Fo = 1000.000 MHz,  BW = 50.000 MHz"));

    // A list picks and orders the reports.
    const tool_result two = tool({"--compare", "3,1", at("three.txt"), "-o", at("two.svg")});
    // The list 3,1 draws two reports. The title keeps the list's order rather than the file's.
    ASSERT_EQ(two.status, 0) << two.err;
    const std::string two_svg = read_file(at("two.svg"));
    EXPECT_EQ(curves_by_panel(two_svg).at('a'), 2);
    const xml_check two_drawn = check_xml(two_svg);
    EXPECT_TRUE(has_text(two_drawn, "Reports 3 and 1 of " + at("three.txt")));
    EXPECT_TRUE(has_text(two_drawn, "Q = 2000"));
    EXPECT_TRUE(has_text(two_drawn, "Q = 1000"));
}

TEST_F(Compare, CsvNamesTheReportOfEachRow) {
    const auto reports = read_all(three_filters(*this));
    ASSERT_EQ(reports.size(), 3u);
    const tool_result r = tool({"--csv", "--compare", at("three.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = lines_of(table_of(r.out));
    // One header line, then 41 rows each for the first two filters and 21 for the third, whose
    // range is narrower (950 to 1050 MHz).
    ASSERT_EQ(lines.size(), 1 + 41 + 41 + 21u);
    EXPECT_EQ(lines[0],
              "Report,Frequency (MHz),Wavelength (Inches),Loss (dB),Time Delay (nsec),"
              "Phase (deg),VSWR,F/Fo,VSWR Capped");
    // Each report's rows, in file order, as its own CSV has them.
    std::string expected;
    // Expected rows come from each report's own CSV with its header line dropped. Each row is
    // prefixed with the report's 1-based number, so any change to the single-report CSV flows
    // through here.
    for (std::size_t k = 0; k < reports.size(); ++k) {
        const auto own = lines_of(report_csv(reports[k]));
        for (std::size_t j = 1; j < own.size(); ++j)
            expected += std::to_string(k + 1) + "," + own[j] + "\n";
    }
    EXPECT_EQ(table_of(r.out), lines[0] + "\n" + expected);

    const tool_result two = tool({"--csv", "--compare=3,2", at("three.txt")});
    ASSERT_EQ(two.status, 0) << two.err;
    // One header line plus report 2's 41 rows and report 3's 21.
    ASSERT_EQ(lines_of(table_of(two.out)).size(), 1 + 41 + 21u);
    // The first data row is numbered 2, so the Report column carries the report's number in the
    // file.
    EXPECT_TRUE(lines_of(table_of(two.out))[1].starts_with("2,900.00,"));
}

TEST_F(Compare, VswrAndReturnLossOnPanelsOfTheirOwn) {
    std::string return_loss = small_bandpass;
    const std::string heading = "Phase    VSWR    F/Fo";
    // Renaming the VSWR column to Loss makes the middle report a return-loss table, whose values
    // then land on a Return Loss panel.
    return_loss.replace(return_loss.find(heading), heading.size(), "Phase    Loss    F/Fo");
    const std::string text = small_bandpass + return_loss + small_bandpass;
    std::vector<std::pair<long, report_summary>> chosen;
    for (const auto& r : read_all(text)) chosen.push_back({long(chosen.size() + 1), {r.header, 4}});
    const picture p = comparison_picture("mixed.txt", chosen);
    // Each panel is recorded as its title plus its curve count. VSWR has 2 curves and Return Loss
    // 1 because report 2 has no VSWR.
    std::vector<std::string> panels;
    for (const auto& panel : p.panels)
        panels.push_back(panel.title + " " + std::to_string(panel.curves.size()));
    EXPECT_EQ(panels, (std::vector<std::string>{"Loss 3", "VSWR 2", "Return Loss 1", "Time Delay 3",
                                                "Phase 3"}));
    // Alike headers: the reports are named by their numbers.
    EXPECT_EQ(p.panels[1].curves[1].legend, "report 3");

    write_file(at("mixed.txt"), text);
    const tool_result csv = tool({"--csv", "--compare", "1,2", at("mixed.txt")});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const auto lines = lines_of(table_of(csv.out));
    // With both kinds present, the header holds both VSWR and Return Loss columns, each with its
    // own capped flag.
    EXPECT_EQ(lines[0],
              "Report,Frequency (MHz),Wavelength (Inches),Loss (dB),Time Delay (nsec),"
              "Phase (deg),VSWR,Return Loss (dB),F/Fo,VSWR Capped,Return Loss Capped");
    // Report 1 has no return loss, so that cell and its capped flag stay empty.
    EXPECT_EQ(lines[1], "1,995.00,11.8622,-0.17,20.9000,35.50,1.250,,0.9950,0,");
    // The third data row shows a missing delay written as NaN, an empty phase, and a VSWR of 999
    // flagged as capped.
    EXPECT_EQ(lines[3], "1,1005.00,11.7441,-0.21,NaN,,999.000,,1.0050,1,");
    // small_bandpass has four rows, so lines[5] is report 2's first row. Its VSWR cells are empty,
    // and its return loss sits in its own column.
    EXPECT_EQ(lines[5], "2,995.00,11.8622,-0.17,20.9000,35.50,,1.250,0.9950,,0");
}

TEST_F(Compare, FaultsNameTheirCauseAndWriteNothing) {
    write_file(at("kinds.txt"), small_bandpass + small_both + small_bandpass);
    const std::string kinds = at("kinds.txt");
    struct fault {
        std::vector<std::string> args;
        std::string says;
    } const faults[] = {
        {{kinds, "--compare"},
         "reports 1 and 2 cannot be compared: report 1 has a one-filter table, report 2 a "
         "table of both designs"},
        {{kinds, "--compare", "2,3"},
         "reports 2 and 3 cannot be compared: report 2 has a table of both designs, report 3 "
         "a one-filter table"},
        {{kinds, "--compare", "1,4"}, kinds + " holds 3 reports; there is no report 4"},
        {{kinds, "--compare", "1,1"}, "--compare names report 1 twice"},
        {{kinds, "--compare", "1,x"}, "--compare needs report numbers such as 1,3, not '1,x'"},
        {{kinds, "--compare", "1,3", "--report", "1"},
         "--report picks one report; --compare names the reports to compare"},
    };
    for (const auto& f : faults) {
        for (const bool csv : {false, true}) {
            // Each fault runs twice, once for CSV and once for a picture, and the trace names
            // which run failed.
            SCOPED_TRACE(f.says + (csv ? ", CSV" : ", picture"));
            std::vector<std::string> args = f.args;
            if (csv)
                args.push_back("--csv");
            else
                args.insert(args.end(), {"-o", at("out.svg")});
            const tool_result r = tool(args);
            // Every fault exits with status 2 and writes nothing to standard output.
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err,
                      "brantover-plot: " + f.says +
                          (f.says.starts_with("--") ? " (see brantover-plot --help)\n" : "\n"));
            // A fault must leave no picture file behind.
            EXPECT_FALSE(std::filesystem::exists(at("out.svg")));
        }
    }
    // The report file may follow --compare without a list.
    const tool_result csv = tool({"--compare", kinds, "--csv"});
    // Here the file name directly follows --compare, so it is taken as the file rather than a
    // list. All three reports are then compared, and reports 1 and 2 clash.
    EXPECT_EQ(csv.status, 2);
    EXPECT_NE(csv.err.find("cannot be compared"), std::string::npos) << csv.err;
    // Reports 1 and 3 are both one-filter tables, so comparing them succeeds.
    EXPECT_EQ(tool({"--compare", "1,3", kinds, "--csv"}).status, 0);
}

}  // namespace
}  // namespace brantover::plot::testing
