// The CSV of a report's table, byte for byte.
#include <gtest/gtest.h>

#include "plot/plot_fixture.hpp"
#include "plot/report_caps.hpp"
#include "plot/report_csv.hpp"
#include "tools/small_reports.hpp"

namespace brantover::plot::testing {
namespace {

// The row without a frequency has empty first and F/Fo cells, and only the 999.000 VSWR has a 1 in
// the capped column.
TEST(ReportCsv, OneFilterTable) {
    // Numbers as printed, -0.00 kept; an asterisk field is an empty cell.
    EXPECT_EQ(report_csv(only_report(small_bandpass)),
              "Frequency (MHz),Wavelength (Inches),Loss (dB),Time Delay (nsec),Phase (deg),"
              "VSWR,F/Fo,VSWR Capped\n"
              "995.00,11.8622,-0.17,20.9000,35.50,1.250,0.9950,0\n"
              "1000.00,11.8029,-Inf,21.0000,-0.00,1.000,1.0000,0\n"
              "1005.00,11.7441,-0.21,NaN,,999.000,1.0050,1\n"
              ",0.0118,-0.50,Inf,-100.00,2.500,,0\n");
}

// Only the heading line is checked: the sixth column and its flag column are named after the
// report's heading.
TEST(ReportCsv, ReturnLossColumn) {
    std::string text = small_bandpass;
    const std::string vswr_heading = "Phase    VSWR    F/Fo";
    text.replace(text.find(vswr_heading), vswr_heading.size(), "Phase    Loss    F/Fo");
    const std::string csv = report_csv(only_report(text));
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "Frequency (MHz),Wavelength (Inches),Loss (dB),Time Delay (nsec),Phase (deg),"
              "Return Loss (dB),F/Fo,Return Loss Capped");
}

// A table of both designs has eight columns and no capped column; the asterisk phase at 1000 MHz
// is an empty cell.
TEST(ReportCsv, BothFiltersTable) {
    EXPECT_EQ(report_csv(only_report(small_both)),
              "Frequency (MHz),Wavelength (Inches),Bandpass Loss (dB),Bandpass Time Delay (nsec),"
              "Bandpass Phase (deg),Bandstop Loss (dB),Bandstop Time Delay (nsec),"
              "Bandstop Phase (deg)\n"
              "995.000,11.8622,-0.17,20.9000,35.50,-20.12,1.5000,-45.25\n"
              "1000.000,11.8029,-Inf,21.0000,,-72.96,13.2345,450.00\n");
}

// Each line starts with '#' and the reports appear in the order given, not by number; the newline
// in "x\n#.txt" is written as \x0A, so every comment stays on one line. A capped-column line
// follows only when a one-filter header is among them, and the floor is marked bandpass only.
TEST(ReportCsv, LinesThatNameTheFilterOfEachReport) {
    const stored_report bp = only_report(small_bandpass), both = only_report(small_both);
    EXPECT_EQ(csv_filter_lines("dir/small.txt", {{1, bp.header}}),
              "# Report 1 of dir/small.txt (line 3): Butterworth Bandpass filter, Fo 1000.000 MHz, "
              "BW 50.000 MHz, Flow 975.000 MHz, Fhigh 1025.000 MHz, 7 poles, ripple 3.000 dB, "
              "unloaded Q 2500\n"
              "# VSWR Capped: 1 where the VSWR is the report's limit, 999.000 for 999 or more\n");
    // A comparison names every report; a table of both designs has no flags.
    std::string return_loss = small_bandpass;
    const std::string heading = "Phase    VSWR    F/Fo";
    return_loss.replace(return_loss.find(heading), heading.size(), "Phase    Loss    F/Fo");
    const std::string lines =
        csv_filter_lines("x\n#.txt", {{2, both.header}, {1, only_report(return_loss).header}});
    EXPECT_EQ(lines,
              "# Report 2 of x\\x0A#.txt (line 3): Bessel BP & BS filter, Fo 1000.000 MHz, BW "
              "50.000 MHz, Flow 975.000 MHz, Fhigh 1025.000 MHz, 3 poles, ripple 0.000 dB, "
              "unloaded Q 800\n"
              "# Report 1 of x\\x0A#.txt (line 3): Butterworth Bandpass filter, Fo 1000.000 MHz, "
              "BW 50.000 MHz, Flow 975.000 MHz, Fhigh 1025.000 MHz, 7 poles, ripple 3.000 dB, "
              "unloaded Q 2500\n"
              "# Return Loss Capped: 1 where the return loss is a limit of the report, -0.017 dB "
              "for that or closer to 0, -72.247 dB for that or less (bandpass)\n");
}

TEST(ReportCsv, ValuesAtTheReportsLimits) {
    // As the program prints them: VSWR 999.000; return loss -0.017 dB (all
    // but every watt reflected) and, for the bandpass filter, -72.247 dB (a
    // perfect match): 10 log10(0.996005) and 10 log10(1 - 0.99999994).
    const auto header = [](report_design d, match_column m) {
        report_header h;
        h.table = d;
        h.match = m;
        return h;
    };
    // The value keeps both the parsed number and its printed text, so the cases can sit one
    // printed digit either side of a limit.
    const auto value = [](const char* text) {
        return report_value{shown_as::number, std::stod(text), text};
    };
    using d = report_design;
    using m = match_column;
    struct cap_case {
        report_design design;
        match_column match;
        const char* text;
        cap expected;
    } const cases[] = {
        {d::bandpass, m::vswr, "999.000", cap::at_or_above},
        {d::bandstop, m::vswr, "999.000", cap::at_or_above},
        {d::bandpass, m::vswr, "998.999", cap::none},
        {d::bandpass, m::vswr, "1.000", cap::none},
        {d::bandpass, m::return_loss, "-0.017", cap::at_or_above},
        {d::bandstop, m::return_loss, "-0.017", cap::at_or_above},
        {d::bandpass, m::return_loss, "-0.018", cap::none},
        {d::bandpass, m::return_loss, "1.250", cap::none},  // no value of the program
        {d::bandpass, m::return_loss, "-72.247", cap::at_or_below},
        {d::bandstop, m::return_loss, "-72.247", cap::none},
        {d::bandpass, m::return_loss, "-72.246", cap::none},
    };
    // The bandstop case with -72.247 gives no cap: the floor applies to the bandpass design only.
    for (const auto& c : cases)
        EXPECT_EQ(cap_of(header(c.design, c.match), col::match, value(c.text)), c.expected)
            << c.text;
    // Only the sixth column of a one-filter table has limits.
    EXPECT_EQ(cap_of(header(d::bandpass, m::vswr), col::loss, value("999.000")), cap::none);
    // A table of both designs never caps, even at 999.000.
    EXPECT_EQ(cap_of(header(d::both, m::vswr), col::match, value("999.000")), cap::none);
    EXPECT_EQ(most_vswr_text(), "999.000");
    EXPECT_EQ(return_loss_ceiling_text(), "-0.017");
    EXPECT_EQ(return_loss_floor_text(), "-72.247");
}

using CsvReaders = plot_folder;

// Built only when BRANTOVER_PYTHON3 is defined, as the interpreter's path; otherwise the test is
// skipped.
TEST_F(CsvReaders, PandasAndPythonsCsvSkipTheFilterLines) {
#ifndef BRANTOVER_PYTHON3
    GTEST_SKIP() << "no python3 with pandas";
#else
    store(answers({"", "", "", "", "", "", "", "", "", "", "filter.txt"}), "filter.txt");
    const tool_result csv = tool({"--csv", at("filter.txt")});
    ASSERT_EQ(csv.status, 0) << csv.err;
    write_file(at("filter.csv"), csv.out);
    // The script reads the CSV with pandas and with the csv module, each skipping the '#' lines,
    // and prints both shapes, the loss of row 20, the sum of the capped flags and the last
    // heading.
    write_file(at("read.py"),
               "import csv, pandas\n"
               "table = pandas.read_csv('filter.csv', comment='#')\n"
               "with open('filter.csv') as f:\n"
               "    rows = list(csv.reader(line for line in f if not line.startswith('#')))\n"
               "print(table.shape[0], table.shape[1], len(rows) - 1, len(rows[0]))\n"
               "print(table['Loss (dB)'][20], table['VSWR Capped'].sum(), rows[0][-1])\n");
    const std::string command =
        "cd '" + dir.string() + "' && '" + BRANTOVER_PYTHON3 + "' read.py > read.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_file(at("read.txt"));
    // 41 rows of 8 columns; the loss at Fo; 22 rows at the VSWR's limit.
    long capped = 0;
    // The expected number of capped rows is counted from the stored report itself rather than
    // fixed, so it follows the program's output.
    for (const auto& row : only_report(read_file(at("filter.txt"))).rows)
        capped += row[col::match].text == "999.000";
    // "41 8 41 8" means both readers see 41 data rows of 8 columns after skipping the comment
    // lines.
    EXPECT_EQ(read_file(at("read.txt")),
              "41 8 41 8\n-0.57 " + std::to_string(capped) + " VSWR Capped\n");
#endif
}

}  // namespace
}  // namespace brantover::plot::testing
