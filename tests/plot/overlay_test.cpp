// Touchstone files on a report's panels, and alone: the synthesized circuit
// drawn on the report it was designed from agrees with it; a file made from
// a report's own rows is drawn exactly on the report, in its phase
// convention; F/Fo; reports and files compared; every fault named.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <regex>

#include "plot/plot_fixture.hpp"
#include "plot/script_parts.hpp"
#include "plot/touchstone_files.hpp"
#include "tools/small_reports.hpp"

namespace brantover::plot::testing {
namespace {

using Overlay = plot_folder;

// The value of a block's curve at frequency x; NaN when it has none.
double at_x(const std::vector<curve_point>& points, double x) {
    for (const curve_point& p : points)
        if (p.frequency == x) return p.value;
    return NAN;
}

// A Touchstone file of a one-filter report's own rows: |S21| from its loss,
// the angle of S21 from its phase turned by `turn` degrees, |S11| from its
// VSWR.
std::string file_of_rows(const stored_report& r, double turn) {
    std::string s = "# MHZ S MA R 50\n";
    for (const auto& row : r.rows) {
        const double vswr = row[col::match].value;
        const double s21 = std::pow(10.0, row[col::loss].value / 20.0);
        const double s11 = (vswr - 1.0) / (vswr + 1.0);
        const double angle = std::remainder(row[col::phase].value + turn, 360.0);
        s += row[0].text;
        for (const double v : {s11, 0.0, s21, angle, s21, angle, s11, 0.0}) s += " " + real_text(v);
        s += "\n";
    }
    return s;
}

TEST_F(Overlay, TheSynthesizedCircuitAgreesWithItsReport) {
#ifndef BRANTOVER_DESIGN_EXE
    GTEST_SKIP() << "brantover-design is not built";
#else
    // The shipped example: the analysis of the prototype against the exact
    // response of the coupled-resonator circuit synthesized from it.
    store(answers({"", "", "", "", "", "", "", "", "", "", ""}), "filter.txt");
    const std::string design = std::string("cd '") + dir.string() + "' && '" +
                               BRANTOVER_DESIGN_EXE +
                               "' filter.txt --touchstone circuit.s2p >/dev/null";
    ASSERT_EQ(std::system(design.c_str()), 0);
    const std::string script = script_of({at("filter.txt"), "--overlay", at("circuit.s2p")});
    const auto blocks = data_blocks(script);
    const auto panels = blocks_by_panel(script);
    const auto curves = [&](const char* panel, std::size_t k) {
        return points_of(blocks.at(panels.at(panel).at(k)));
    };
    // Report first, then the file, on the loss, delay and phase panels.
    EXPECT_NEAR(at_x(curves("Loss", 1), 1000.0), at_x(curves("Loss", 0), 1000.0), 0.01);
    EXPECT_NEAR(at_x(curves("Loss", 0), 1000.0), -0.57, 1e-12);
    EXPECT_NEAR(at_x(curves("Passband Detail", 1), 1000.0), -0.57, 0.01);
    EXPECT_NEAR(at_x(curves("Time Delay", 1), 1000.0), at_x(curves("Time Delay", 0), 1000.0),
                0.01 * 20.89);
    for (double f = 990.0; f <= 1010.0; f += 5.0)
        EXPECT_NEAR(at_x(curves("Phase", 1), f), at_x(curves("Phase", 0), f), 1.0) << f;
    EXPECT_NE(script.find("title 'circuit.s2p'"), std::string::npos);
    EXPECT_NE(script.find("title 'report 1'"), std::string::npos);
#endif
}

TEST_F(Overlay, AFileOfTheReportsOwnRowsLiesOnTheReport) {
    // Bandpass: the file's phase a quarter turn off, read from zero at Fo as
    // the report's is. Bandstop: the file's phase runs on through the jump
    // at Fo, a whole number of turns off the report above it.
    struct rows_case {
        const char* what;
        filter_answers answers;
        double turn;
    } const cases[] = {
        {"bandpass", {"", "", "", "", "", "", "", "", "", "", "bp.txt"}, 90.0},
        {"bandstop", {"2", "", "", "", "4", "", "", "", "1", "", "bs.txt"}, 0.0},
        {"bandstop of 5", {"2", "2", "", "", "5", "", "", "", "1", "", "b5.txt"}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const stored_report r = only_report(store(answers(c.answers), c.answers.file));
        write_file(at("rows.s2p"), file_of_rows(r, c.turn));
        const std::string script = script_of({at(c.answers.file), "--overlay", at("rows.s2p")});
        const auto blocks = data_blocks(script);
        const auto phase = blocks_by_panel(script).at("Phase");
        const auto report = points_of(blocks.at(phase.at(0)));
        const auto file = points_of(blocks.at(phase.at(1)));
        ASSERT_EQ(file.size(), report.size());
        for (std::size_t k = 0; k < file.size(); ++k) {
            EXPECT_EQ(std::isnan(file[k].value), std::isnan(report[k].value)) << k;
            if (!std::isnan(file[k].value)) {
                EXPECT_NEAR(file[k].value, report[k].value, 0.01) << file[k].frequency;
            }
        }
        const auto loss = blocks_by_panel(script).at("Loss");
        const auto report_loss = points_of(blocks.at(loss.at(0)));
        const auto file_loss = points_of(blocks.at(loss.at(1)));
        for (std::size_t k = 0; k < report_loss.size(); ++k)
            EXPECT_NEAR(file_loss[k].value, report_loss[k].value, 1e-6);
    }
}

TEST_F(Overlay, ATouchstoneFileAlone) {
    write_file(at("line.s2p"), delay_line(2.5, 500.0, 1500.0, 201));
    const std::string script = script_of({at("line.s2p")});
    const auto panels = blocks_by_panel(script);
    EXPECT_EQ(panels.size(), 4u);
    for (const char* panel : {"Loss", "VSWR", "Time Delay", "Phase"})
        ASSERT_EQ(panels.at(panel).size(), 1u) << panel;
    const auto blocks = data_blocks(script);
    for (const curve_point& p : points_of(blocks.at(panels.at("Time Delay")[0])))
        EXPECT_NEAR(p.value, 2.5, 1e-9);
    EXPECT_NE(script.find("title 'S-parameters of line.s2p'"), std::string::npos);
    EXPECT_NE(script.find("set xlabel 'Frequency (MHz)'"), std::string::npos);
    // Unwrapped from the file's first angle (-450 degrees, written -90).
    const auto phase = points_of(blocks.at(panels.at("Phase")[0]));
    EXPECT_NEAR(phase.front().value, -90.0, 1e-9);
    EXPECT_NEAR(phase.back().value, -90.0 - 2.5 * 360.0, 1e-6);

    // Against --f0 it reads zero there, where it passes (-0.9 dB); a file
    // that stops at Fo keeps its angles.
    EXPECT_NEAR(at_x(points_of(data_blocks(script_of({at("line.s2p"), "--f0", "1000"}))
                                   .at(panels.at("Phase")[0])),
                     1000.0),
                0.0, 1e-9);
    write_file(at("stop.s2p"), two_port(
                                   500.0, 1500.0, 201, [](double) { return cplx(0.9, 0.0); },
                                   [](double f) { return std::polar(0.01, -0.02 * f); }));
    const auto stop = points_of(
        data_blocks(script_of({at("stop.s2p"), "--f0", "1000"})).at(panels.at("Phase")[0]));
    EXPECT_NEAR(stop.front().value, std::remainder(-0.02 * 500.0 * 180.0 / std::numbers::pi, 360.0),
                1e-9);
}

TEST_F(Overlay, NormalizedAxisComparesFiltersOfDifferentCentres) {
    store(answers({"", "", "", "", "", "", "", "", "", "", "two.txt", "2"}) +
              answers({"", "", "2400", "120", "", "", "2160", "2640", "12", "", "two.txt"}),
          "two.txt");
    write_file(at("line.s2p"), delay_line(1.0, 1800.0, 3000.0, 121));
    const std::string script = script_of(
        {at("two.txt"), "--compare", "--normalized", "--overlay", at("line.s2p"), "--f0", "2400"});
    EXPECT_NE(script.find("set xlabel 'F/Fo'"), std::string::npos);
    EXPECT_NE(script.find("set xrange [0.9:1.1]"), std::string::npos);
    // Both filters' band edges at the same place.
    EXPECT_NE(script.find("set arrow from 0.975, graph 0 to 0.975, graph 1 nohead dashtype 2 "
                          "linecolor rgb '#1f5fa8'"),
              std::string::npos);
    EXPECT_NE(script.find("set arrow from 0.975, graph 0 to 0.975, graph 1 nohead dashtype 2 "
                          "linecolor rgb '#c0392b'"),
              std::string::npos);
    const auto blocks = data_blocks(script);
    const auto loss = blocks_by_panel(script).at("Loss");
    ASSERT_EQ(loss.size(), 3u);
    for (const auto& name : loss) {
        const auto points = points_of(blocks.at(name));
        ASSERT_FALSE(points.empty());
        // The file from 0.75 to 1.25 Fo, drawn from 0.9 Fo to 1.1 Fo and a
        // point beyond each end.
        EXPECT_NEAR(points.front().frequency, 0.9, 0.01) << name;
        EXPECT_NEAR(points.back().frequency, 1.1, 0.01) << name;
    }
    // The file's key entry, and the minimum loss of each filter at F/Fo = 1.
    EXPECT_NE(script.find("title 'line.s2p'"), std::string::npos);
    EXPECT_EQ(at_x(points_of(blocks.at(loss[0])), 1.0), at_x(points_of(blocks.at(loss[1])), 1.0));
}

TEST_F(Overlay, BandEdgesCloseTogetherAreNamedOnLinesOfTheirOwn) {
    // 5 % and 4.17 % bandwidth against F/Fo: edges 0.4 % of Fo apart, which
    // would put their names over each other.
    store(answers({"", "", "", "", "", "", "", "", "", "", "two.txt", "2"}) +
              answers({"", "", "2400", "100", "", "", "2160", "2640", "12", "", "two.txt"}),
          "two.txt");
    const std::string script = script_of({at("two.txt"), "--compare", "--normalized"});
    for (const char* label : {"'Flow' at 0.975, graph 0.07 right offset -0.4,0 ",
                              "'Flow' at 0.9791666666666666, graph 0.07 right offset -0.4,1.2 ",
                              "'Fhigh' at 1.0208333333333333, graph 0.07 left offset 0.4,1.2 "})
        EXPECT_NE(script.find(label), std::string::npos) << label;
}

TEST_F(Overlay, TheKeyNamesEachCurveOnce) {
    // A report of both designs and a file: Bandpass, Bandstop and the file;
    // a one-filter report and two files: the report and each file.
    store(answers({"3", "", "", "", "", "", "", "", "", "", "both.txt"}), "both.txt");
    store(answers({"", "", "", "", "", "", "", "", "", "", "one.txt"}), "one.txt");
    write_file(at("a.s2p"), delay_line(20.0, 900.0, 1100.0, 41));
    write_file(at("b.s1p"), "# MHZ S MA R 50\n900 0.5 0\n1100 0.5 0\n");
    // The entries of the key: the titles of the curves the plot commands draw.
    const auto titles = [](const std::string& script) {
        std::vector<std::string> found;
        const std::regex title(" title ('[^']*')");
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("plot "))
                for (std::sregex_iterator it(line.begin(), line.end(), title), end; it != end; ++it)
                    found.push_back((*it)[1]);
        return found;
    };
    EXPECT_EQ(titles(script_of({at("both.txt"), "--overlay", at("a.s2p")})),
              (std::vector<std::string>{"'Bandpass'", "'Bandstop'", "'a.s2p'"}));
    // The one-port has no loss: its entry is made on the first panel apart.
    EXPECT_EQ(titles(script_of({at("one.txt"), "--overlay", at("a.s2p") + "," + at("b.s1p")})),
              (std::vector<std::string>{"'report 1'", "'a.s2p'", "'b.s1p'"}));
    // --overlay given twice, and before the report.
    EXPECT_EQ(
        titles(script_of({"--overlay", at("a.s2p"), at("one.txt"), "--overlay=" + at("b.s1p")})),
        (std::vector<std::string>{"'report 1'", "'a.s2p'", "'b.s1p'"}));
}

TEST_F(Overlay, FaultsNameTheirCauseAndWriteNothing) {
    write_file(at("small.txt"), small_bandpass);
    write_file(at("line.s2p"), delay_line(1.0, 900.0, 1100.0, 21));
    write_file(at("bad.s2p"), "# MHZ S MA R 50\n1000 0.5 0 0.5 0 0.5 0 0.5 0\n1001 0.5 O.5\n");
    write_file(at("p.svg"), "# MHZ S MA R 50\n1000 0.5 0 0.5 0 0.5 0 0.5 0\n");
    const std::string small = at("small.txt"), line = at("line.s2p");
    struct fault {
        std::vector<std::string> args;
        std::string says;
    } const faults[] = {
        {{small, "--overlay", at("none.s2p")},
         "cannot open '" + at("none.s2p") + "': No such file or directory"},
        {{small, "--overlay", at("bad.s2p")}, at("bad.s2p") + ":3:"},
        {{line, "--overlay", at("bad.s2p")}, at("bad.s2p") + ":3:"},
        {{small, "--overlay", "/dev/zero"},
         "cannot read '/dev/zero': it is a character device, not a regular file"},
        {{small, "--overlay", line + ",,"}, "--overlay needs Touchstone file names"},
        {{small, "--overlay", line, "--f0", "0"}, "--f0 needs a frequency above 0 in MHz, not '0'"},
        {{small, "--overlay", line, "--f0", "1e3x"}, "not '1e3x'"},
        {{small, "--overlay", line, "--aperture", "0"}, "--aperture needs a whole number"},
        {{small, "--overlay", line, "--aperture", "1001"}, "from 1 to 1000, not '1001'"},
        {{line, "--compare"}, "--compare compares the reports of a storage file"},
        {{line, "--report", "1"}, "--report picks a report of a storage file"},
        {{line, "--normalized"}, "--normalized needs --f0"},
        {{line, "--csv"}, "--csv writes the table of a stored report"},
        {{small, "--csv", "--overlay", line}, "--csv writes a report's table"},
        {{small, "--overlay", at("p.svg"), "-o", at("p.svg")},
         "the picture file '" + at("p.svg") + "' is the Touchstone file"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.says);
        expect_refused(f.args, f.says);
    }
    EXPECT_EQ(read_file(at("p.svg")), "# MHZ S MA R 50\n1000 0.5 0 0.5 0 0.5 0 0.5 0\n");
}

}  // namespace
}  // namespace brantover::plot::testing
