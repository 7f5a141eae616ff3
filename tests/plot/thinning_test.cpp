// Thinned curves keep every peak and dip, in the order of their rows, and
// the breaks where the table has no value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "plot/thinning.hpp"

namespace brantover::plot {
namespace {

// The curve of `values` (NaN: not drawable) at frequencies 1, 2, 3, ...
// thinned in groups of `group_rows`, as text "f:v" with "|" for a break.
std::string thinned(const std::vector<double>& values, long group_rows) {
    curve_thinner c;
    c.group_rows = group_rows;
    for (std::size_t k = 0; k < values.size(); ++k)
        add_point(c, double(k + 1), values[k], !std::isnan(values[k]));
    finish_curve(c);
    std::string s;
    for (const curve_point& p : c.points) {
        if (!s.empty()) s += " ";
        s += std::isnan(p.value)
                 ? "|"
                 : std::to_string(int(p.frequency)) + ":" + std::to_string(int(p.value));
    }
    return s;
}

TEST(Thinning, ExtremesOfEachGroupInRowOrder) {
    const double gap = NAN;
    struct thinning_case {
        std::vector<double> values;
        long group_rows;
        const char* points;
    } const cases[] = {
        // Groups of one row: the rows themselves, a break for each gap.
        {{5, gap, 7}, 1, "1:5 | 3:7"},
        // The maximum before the minimum in one group, then the other way.
        {{1, 9, 3, 0, 4, 2, 8, 6}, 4, "2:9 4:0 6:2 7:8"},
        // A flat group is one point; a last group may be short.
        {{3, 3, 3, 3, 1}, 4, "1:3 5:1"},
        // A gap inside a group breaks the line where it first was.
        {{4, gap, 9, 1, gap, 2}, 3, "1:4 | 3:9 4:1 | 6:2"},
        {{gap, gap, 5}, 3, "| 3:5"},
        // A single spike among a million rows is not lost.
        {{0, 0, 0, 0, 0, 0, -60, 0, 0}, 9, "1:0 7:-60"},
    };
    for (const auto& c : cases) EXPECT_EQ(thinned(c.values, c.group_rows), c.points) << c.points;
}

TEST(Thinning, AGroupPerPixelOnceThereAreMoreThanTwoRowsAPixel) {
    EXPECT_EQ(rows_per_group(1600, 800), 1);
    EXPECT_EQ(rows_per_group(1601, 800), 3);
    EXPECT_EQ(rows_per_group(10'000'001, 800), 12'501);
    EXPECT_EQ(rows_per_group(0, 800), 1);
}

// A curve binned by frequency, as text "f:v" with "|" for a break; `breaks`
// are the rows before which the line is broken, `gaps` the rows drawn
// otherwise (not counted as left out).
std::string binned(const std::vector<std::pair<double, double>>& rows, double from, double to,
                   long pixels, const std::vector<std::size_t>& breaks = {},
                   const std::vector<std::size_t>& gaps = {}) {
    curve_thinner c;
    bin_by_frequency(c, from, to, pixels);
    const auto listed = [](const std::vector<std::size_t>& in, std::size_t k) {
        return std::find(in.begin(), in.end(), k) != in.end();
    };
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (listed(breaks, k)) break_line(c);
        add_point(c, rows[k].first, rows[k].second,
                  listed(gaps, k) ? point_kind::gap : point_kind::drawn);
    }
    finish_curve(c);
    EXPECT_EQ(c.left_out, 0);
    std::string s;
    for (const curve_point& p : c.points) {
        if (!s.empty()) s += " ";
        s += std::isnan(p.value)
                 ? "|"
                 : std::to_string(int(p.frequency)) + ":" + std::to_string(int(p.value));
    }
    return s + (c.merged ? " (merged)" : "");
}

TEST(Thinning, BinsOfFrequencyWhateverTheSpacing) {
    // Ten bins of 10 over 0 to 100: rows bunched in one bin keep their
    // extremes, lone rows stay themselves.
    EXPECT_EQ(binned({{1, 5}, {2, 9}, {3, 1}, {4, 6}, {55, 7}, {99, 3}}, 0, 100, 10),
              "2:9 3:1 55:7 99:3 (merged)");
    EXPECT_EQ(binned({{5, 1}, {15, 2}, {25, 3}}, 0, 100, 10), "5:1 15:2 25:3");
    // A break before a row, within a bin and at the start of one.
    EXPECT_EQ(binned({{1, 5}, {2, 9}, {15, 2}, {25, 3}}, 0, 100, 10, {1, 3}),
              "1:5 | 2:9 15:2 | 25:3 (merged)");
    // A value drawn otherwise breaks the line without counting as left out.
    EXPECT_EQ(binned({{5, 1}, {15, 2}, {25, 3}}, 0, 100, 10, {}, {1}), "5:1 | 25:3");
}

}  // namespace
}  // namespace brantover::plot
