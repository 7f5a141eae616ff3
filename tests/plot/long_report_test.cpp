// A long report, made by the program itself: the CSV streams with memory
// that does not grow with the rows, and the thinned picture keeps the
// extreme values of every curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/gnuplot_pipe.hpp"
#include "plot/plot_fixture.hpp"
#include "plot/script_parts.hpp"
#include "plot/touchstone_files.hpp"
#include "plot/xml_check.hpp"

namespace brantover::plot::testing {
namespace {

using LongReport = plot_folder;

// 900 to 1100 MHz in steps of 2^-9 MHz (exact in single precision): 102,401
// rows; in steps of 2^-9 * 100, 1,025 rows.
constexpr long long_rows = 102'401, short_rows = 1'025;

std::string store_rows(report_folder& f, const char* step, const char* file) {
    return f.store(answers({"", "", "", "", "", "", "900", "1100", step, "", file}), file);
}

TEST_F(LongReport, CsvStreamsInMemoryThatDoesNotGrowWithTheRows) {
    store_rows(*this, "0.001953125", "long.txt");
    store_rows(*this, "0.1953125", "short.txt");
    const tool_result long_csv = run_plot(dir, {"--csv", "long.txt"});
    const tool_result short_csv = run_plot(dir, {"--csv", "short.txt"});
    ASSERT_EQ(long_csv.status, 0) << long_csv.err;
    ASSERT_EQ(short_csv.status, 0) << short_csv.err;
    const std::string long_table = table_of(long_csv.out), short_table = table_of(short_csv.out);
    EXPECT_EQ(std::count(long_table.begin(), long_table.end(), '\n'), long_rows + 1);
    EXPECT_EQ(std::count(short_table.begin(), short_table.end(), '\n'), short_rows + 1);
    EXPECT_TRUE(
        long_csv.out.ends_with("\n1100.00,10.7299,-64.25,0.8262,-419.09,999.000,1.1000,1\n"));

    // Holding the rows would take at least their values: 7 numbers of 8
    // bytes each, 5.7 MB for the long table (the tool once took far more:
    // docs/measured-figures.md).
    const long holding_kb = long_rows * 7 * 8 / 1024;
    EXPECT_LT(long_csv.peak_kb - short_csv.peak_kb, holding_kb / 4)
        << "peak " << long_csv.peak_kb << " kB against " << short_csv.peak_kb << " kB";
}

TEST_F(LongReport, ThinnedCurvesKeepTheExtremesOfEveryCurve) {
    const stored_report r = only_report(store_rows(*this, "0.001953125", "long.txt"));
    ASSERT_EQ(long(r.rows.size()), long_rows);
    const picture p = picture_of(r);
    ASSERT_EQ(p.reports[0].group_rows, 129);
    for (const picture_panel& panel : p.panels) {
        const picture_curve& c = panel.curves.at(0);
        SCOPED_TRACE(panel.title);
        // The passband detail over its own frequencies.
        const double from = panel.detail ? panel.x_from : -std::numeric_limits<double>::infinity();
        const double to = panel.detail ? panel.x_to : std::numeric_limits<double>::infinity();
        double lowest = INFINITY, highest = -INFINITY;
        for (const auto& row : r.rows)
            if (drawable(row[c.column]) && row[0].value >= from && row[0].value <= to) {
                lowest = std::min(lowest, row[c.column].value);
                highest = std::max(highest, row[c.column].value);
            }
        // A VSWR of 999 is drawn as a mark, never as a point of the curve.
        const auto& points = c.points.points;
        const auto& marks = c.at_or_above.points;
        EXPECT_LE(points.size(), 2u * 800u);
        EXPECT_LE(marks.size(), 2u * 800u);
        const auto has = [&](const std::vector<curve_point>& in, double v) {
            return std::any_of(in.begin(), in.end(),
                               [v](const curve_point& pt) { return pt.value == v; });
        };
        EXPECT_TRUE(has(points, lowest)) << lowest;
        EXPECT_TRUE(has(panel.role == panel_role::vswr ? marks : points, highest)) << highest;
        EXPECT_EQ(has(points, 999.0), false);
    }

    if (find_on_path("gnuplot", default_path()).empty()) GTEST_SKIP() << "no gnuplot";
    const tool_result svg = run_plot(dir, {"long.txt"});
    ASSERT_EQ(svg.status, 0) << svg.err;
    const xml_check drawn = check_xml(read_file(at("long.svg")));
    ASSERT_TRUE(drawn.well_formed) << drawn.fault;
    EXPECT_NE(std::find(drawn.texts.begin(), drawn.texts.end(),
                        "Curves thinned: the lowest and highest value of each 129 consecutive "
                        "rows (of 102401)"),
              drawn.texts.end());
}

TEST_F(LongReport, ALongTouchstoneFileIsDrawnInMemoryThatDoesNotGrowWithIt) {
    store_rows(*this, "0.1953125", "short.txt");
    // 300,001 points over the report's range and far beyond it, and 3,001.
    write_file(at("long.s2p"), delay_line(3.0, 1.0, 3001.0, 300'001));
    write_file(at("short.s2p"), delay_line(3.0, 1.0, 3001.0, 3'001));
    // gnuplot replaced by a stand-in that keeps the script, so that only the
    // tool's own memory counts.
    const std::string gnuplot = recording_gnuplot(at("gnuplot-bin"), at("script.gp"));
    const char* old_path = std::getenv("PATH");
    const std::string path = old_path ? old_path : "";
    ::setenv("PATH", (gnuplot + ":" + path).c_str(), 1);
    const tool_result long_file = run_plot(dir, {"short.txt", "--overlay", "long.s2p"});
    const std::string long_script = read_file(at("script.gp"));
    const tool_result short_file = run_plot(dir, {"short.txt", "--overlay", "short.s2p"});
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(long_file.status, 0) << long_file.err;
    ASSERT_EQ(short_file.status, 0) << short_file.err;
    // Holding the points would take at least their 5 values: 12 MB.
    const long holding_kb = 300'001L * 5 * 8 / 1024;
    EXPECT_LT(long_file.peak_kb - short_file.peak_kb, holding_kb / 4)
        << "peak " << long_file.peak_kb << " kB against " << short_file.peak_kb << " kB";
    // Every curve of the file holds at most two points a pixel, and its
    // delay is the line's everywhere.
    const auto blocks = data_blocks(long_script);
    const auto panels = blocks_by_panel(long_script);
    for (const auto& [panel, names] : panels) {
        const auto points = points_of(blocks.at(names.back()));
        EXPECT_LE(points.size(), 2u * 801u + 2u) << panel;
        EXPECT_GT(points.size(), 100u) << panel;
    }
    for (const curve_point& p : points_of(blocks.at(panels.at("Time Delay").back())))
        EXPECT_NEAR(p.value, 3.0, 1e-6);
}

}  // namespace
}  // namespace brantover::plot::testing
