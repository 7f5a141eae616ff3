// What the gnuplot session is given: each curve's points with their gaps,
// each panel drawing the quantity it is titled with, and texts from the
// report only inside single-quoted strings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>

#include "plot/plot_fixture.hpp"
#include "plot/plot_script.hpp"
#include "plot/script_parts.hpp"
#include "tools/small_reports.hpp"

namespace brantover::plot::testing {
namespace {

TEST(PlotScript, EachPanelDrawsItsOwnQuantityWithGaps) {
    // The last row has no frequency, so nothing of it can be placed: a gap.
    const picture one = picture_of(only_report(small_bandpass));
    const std::string script = plot_script(one, picture_format::svg);
    EXPECT_EQ(blocks_by_panel(script),
              (std::map<std::string, std::vector<std::string>>{{"Loss", {"$c1"}},
                                                               {"Passband Detail", {"$c2"}},
                                                               {"VSWR", {"$c3", "$u3"}},
                                                               {"Time Delay", {"$c4"}},
                                                               {"Phase", {"$c5"}}}));
    const auto blocks = data_blocks(script);
    EXPECT_EQ(blocks.at("$c1"), "995 -0.17\nNaN NaN\n1005 -0.21\nNaN NaN\n");
    EXPECT_EQ(blocks.at("$c2"), blocks.at("$c1"));
    // The VSWR of 999.000 is the report's limit: a mark, and a gap in the curve.
    EXPECT_EQ(blocks.at("$c3"), "995 1.25\n1000 1\nNaN NaN\nNaN NaN\n");
    EXPECT_EQ(blocks.at("$u3"), "1005 999\n");
    EXPECT_EQ(blocks.at("$c4"), "995 20.9\n1000 21\nNaN NaN\nNaN NaN\n");
    EXPECT_EQ(blocks.at("$c5"), "995 35.5\n1000 -0\nNaN NaN\nNaN NaN\n");
    // The detail repeats the loss: its gaps are counted once.
    EXPECT_EQ(points_left_out(one), 7);

    // Bandpass first, then bandstop, on each panel.
    const std::string both = plot_script(picture_of(only_report(small_both)), picture_format::png);
    EXPECT_EQ(blocks_by_panel(both), (std::map<std::string, std::vector<std::string>>{
                                         {"Loss", {"$c1", "$c2"}},
                                         {"Bandpass Passband Detail", {"$c3"}},
                                         {"Time Delay", {"$c4", "$c5"}},
                                         {"Phase", {"$c6", "$c7"}}}));
    EXPECT_EQ(data_blocks(both).at("$c2"), "995 -20.12\n1000 -72.96\n");
    EXPECT_EQ(data_blocks(both).at("$c6"), "995 35.5\nNaN NaN\n");
}

TEST(PlotScript, TitleFromTheHeader) {
    EXPECT_EQ(picture_of(only_report(small_bandpass)).title,
              "Butterworth Bandpass filter\n"
              "Fo = 1000.000 MHz,  BW = 50.000 MHz,  7 poles,  unloaded Q = 2500");
    EXPECT_EQ(picture_of(only_report(small_both)).title,
              "Bessel BP & BS filter\n"
              "Fo = 1000.000 MHz,  BW = 50.000 MHz,  3 poles,  unloaded Q = 800");
}

TEST(PlotScript, NoDoubleQuotedStringAndNoReportTextOutsideSingleQuotes) {
    // gnuplot expands backquotes and macros in double-quoted strings only.
    std::string text = small_bandpass;
    text.replace(text.find(" Butterworth"), 12, "'`rm -rf x`@");
    const std::string script = plot_script(picture_of(only_report(text)), picture_format::svg);
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        // Outside single-quoted strings, only a line break "\n" and a quote
        // "'" are in double quotes.
        std::string outside;
        bool quoted = false;
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (!quoted && line.compare(k, 3, "\"'\"") == 0) {
                outside += "\"'\"";
                k += 2;
            } else if (line[k] == '\'') {
                quoted = !quoted;
            } else if (!quoted) {
                outside += line[k];
            }
        }
        EXPECT_EQ(outside.find('`'), std::string::npos) << line;
        EXPECT_EQ(outside.find('@'), std::string::npos) << line;
        std::string rest = outside;
        for (const std::string constant : {"\"\\n\"", "\"'\""})
            for (std::size_t at; (at = rest.find(constant)) != std::string::npos;)
                rest.erase(at, constant.size());
        EXPECT_EQ(rest.find('"'), std::string::npos) << line;
    }
    EXPECT_NE(script.find("title ''.\"'\".'`rm -rf x`@ Bandpass filter'.\"\\n\".'Fo = "),
              std::string::npos)
        << script;
}

// A storing session of one filter with every answer given, the ripple too:
// design, response, ripple (asked of Chebyshev filters only), Fo, BW,
// resonators, unloaded Q, start, stop, step, print format, file.
std::string session(const std::vector<std::string>& a) {
    std::string s = a[0] + "\n" + a[1] + "\n";
    if (a[1] == "1" || a[1].empty()) s += a[2] + "\n";
    s += a[3] + "\n" + a[4] + "\n1\n";
    for (std::size_t k = 5; k < 10; ++k) s += a[k] + "\n";
    if (a[0] != "3") s += a[10] + "\n";
    return s + "1\n" + a[11] + "\n3\n";
}

using Drawn = plot_folder;

TEST_F(Drawn, ThePassbandDetailIsScaledToTheRippleAndTheInsertionLoss) {
    // Chebyshev 0.5 dB, 5 resonators of Q 1e9 (no dissipation to speak of),
    // and the example with its 0.05 dB ripple and Q 1000.
    struct band_case {
        std::vector<std::string> answers;
        double most_span;  // of the y range, dB: the loss panel spans 70 dB
    } const cases[] = {
        {{"1", "1", "0.5", "1000", "50", "5", "1e9", "950", "1050", "0.5", "", "r.txt"}, 0.6},
        {{"1", "1", "", "", "", "5", "", "", "", "", "", "r.txt"}, 0.6},
    };
    for (const auto& c : cases) {
        const stored_report r = only_report(store(session(c.answers), "r.txt"));
        const std::string script = plot_script(picture_of(r), picture_format::svg);
        double low = INFINITY, high = -INFINITY;
        for (const auto& row : r.rows)
            if (row[0].value >= 975.0 && row[0].value <= 1025.0) {
                low = std::min(low, row[col::loss].value);
                high = std::max(high, row[col::loss].value);
            }
        SCOPED_TRACE(std::to_string(low) + " to " + std::to_string(high));
        const auto lines = panel_lines(script, "Passband Detail");
        ASSERT_FALSE(lines.empty());
        std::smatch m;
        double from = 0, to = 0, x_from = 0, x_to = 0;
        for (const std::string& line : lines) {
            if (std::regex_match(line, m, std::regex("set yrange \\[(.*):(.*)\\]")))
                from = std::stod(m[1]), to = std::stod(m[2]);
            if (std::regex_match(line, m, std::regex("set xrange \\[(.*):(.*)\\]")))
                x_from = std::stod(m[1]), x_to = std::stod(m[2]);
        }
        // Every loss of the band is on the panel, and the ripple fills it.
        EXPECT_LT(from, low);
        EXPECT_GT(to, high);
        EXPECT_LT(to - from, 1.2 * (high - low) + 0.01);
        EXPECT_LT(to - from, c.most_span);
        EXPECT_EQ(x_from, 970.0);
        EXPECT_EQ(x_to, 1030.0);
        // The title gives the least and the most loss of the band.
        char title[128];
        std::snprintf(title, sizeof title,
                      "set title 'Passband Detail: loss %g dB at best, %g dB at worst, from "
                      "Flow to Fhigh'",
                      high, low);
        EXPECT_EQ(lines[0], title);
        // The band edges named on it.
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "set label 100 'Flow' at 975, graph 0.93 right offset -0.4,0 "
                            "textcolor rgb 'gray40'"),
                  lines.end())
            << script;
    }
}

// No line of a phase curve rises by more than a quarter turn.
void expect_no_line_across(const std::vector<curve_point>& points) {
    for (std::size_t k = 1; k < points.size(); ++k)
        if (!std::isnan(points[k].value) && !std::isnan(points[k - 1].value)) {
            EXPECT_LE(points[k].value - points[k - 1].value, 90.0)
                << points[k - 1].frequency << " to " << points[k].frequency;
        }
}

TEST_F(Drawn, TheBandstopPhaseIsBrokenAtItsJumpNotJoinedAcrossThePanel) {
    // The bandstop phase jumps by n x 180 degrees at Fo: from -339 to +360
    // for 4 resonators at steps of 5 MHz, from -79 to +90 for one.
    for (const char* n : {"4", "1", "5"}) {
        SCOPED_TRACE(n);
        const stored_report r = only_report(
            store(session({"2", "2", "", "", "", n, "", "", "", "", "", "r.txt"}), "r.txt"));
        const auto blocks = data_blocks(plot_script(picture_of(r), picture_format::svg));
        const auto phase = points_of(blocks.at(
            blocks_by_panel(plot_script(picture_of(r), picture_format::svg)).at("Phase").at(0)));
        ASSERT_EQ(phase.size(), r.rows.size() + 1);
        expect_no_line_across(phase);
        // Every row is drawn; the break lies between 995 and 1000 MHz.
        EXPECT_EQ(phase[19].frequency, 995.0);
        EXPECT_TRUE(std::isnan(phase[20].value));
        EXPECT_EQ(phase[21].frequency, 1000.0);
        EXPECT_EQ(phase[21].value, std::stod(n) * 90.0);
    }
    // Both designs in one table: the bandstop phase alike, the bandpass unbroken.
    const stored_report both = only_report(
        store(session({"3", "2", "", "", "", "3", "", "", "", "", "", "b.txt"}), "b.txt"));
    const std::string script = plot_script(picture_of(both), picture_format::svg);
    const auto blocks = data_blocks(script);
    const auto phases = blocks_by_panel(script).at("Phase");
    const auto bandpass = points_of(blocks.at(phases.at(0)));
    const auto bandstop = points_of(blocks.at(phases.at(1)));
    expect_no_line_across(bandstop);
    EXPECT_EQ(bandstop.size(), both.rows.size() + 1);
    EXPECT_EQ(bandpass.size(), both.rows.size());

    // Through a passband the phase falls, by more than a quarter turn a row
    // at the edges of 6 resonators in steps of 5 MHz: followed, not broken.
    const stored_report six = only_report(
        store(session({"1", "1", "", "", "", "6", "", "", "", "", "", "6.txt"}), "6.txt"));
    const std::string six_script = plot_script(picture_of(six), picture_format::svg);
    const auto falling =
        points_of(data_blocks(six_script).at(blocks_by_panel(six_script).at("Phase").at(0)));
    EXPECT_EQ(falling.size(), six.rows.size());
    double steepest = 0.0;
    for (std::size_t k = 1; k < falling.size(); ++k)
        steepest = std::min(steepest, falling[k].value - falling[k - 1].value);
    EXPECT_LT(steepest, -90.0);
}

TEST_F(Drawn, ReturnLossAtTheReportsLimitsIsMarkedNotDrawn) {
    // Butterworth, 3 resonators, return loss from 800 to 1200 MHz: -0.017 dB
    // far from Fo, -72.247 dB at Fo, where the match is perfect.
    const stored_report r = only_report(store(
        session({"1", "2", "", "", "", "3", "", "800", "1200", "10", "2", "rl.txt"}), "rl.txt"));
    const std::string script = plot_script(picture_of(r), picture_format::svg);
    const auto panel = blocks_by_panel(script).at("Return Loss");
    ASSERT_EQ(panel.size(), 3u) << script;
    const auto blocks = data_blocks(script);
    const auto curve = points_of(blocks.at(panel[0]));
    const auto above = points_of(blocks.at(panel[1]));
    const auto below = points_of(blocks.at(panel[2]));
    long ceiling = 0;
    for (const auto& row : r.rows) ceiling += row[col::match].text == "-0.017";
    EXPECT_EQ(long(above.size()), ceiling);
    EXPECT_GT(ceiling, 20);
    for (const curve_point& pt : above) EXPECT_EQ(pt.value, -0.017);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0].frequency, 1000.0);
    EXPECT_EQ(below[0].value, -72.247);
    for (const curve_point& pt : curve)
        EXPECT_TRUE(std::isnan(pt.value) || (pt.value < -0.02 && pt.value > -72.0)) << pt.value;
    // The note says what the marks stand for.
    EXPECT_NE(script.find("not data: return loss -0.017 dB for that or closer to 0; return loss "
                          "-72.247 dB for that or less"),
              std::string::npos);
}

}  // namespace
}  // namespace brantover::plot::testing
