// Curves of bounded size for tables of any length.
//
// A picture a few hundred pixels wide cannot show millions of points, and
// holding them would take memory in proportion to the table. So consecutive
// rows are taken in groups, about one group per horizontal pixel, and each
// group is drawn as its lowest and its highest value, in the order they
// occur: no peak and no dip of the table is lost. A group of one row is the
// row itself.
#pragma once

#include <cstddef>
#include <vector>

namespace brantover::plot {

// A point of a curve; a point whose value is NaN breaks the line there.
struct curve_point {
    double frequency;
    double value;
};

struct curve_thinner {
    long group_rows = 1;  // rows per group
    std::vector<curve_point> points;
    long left_out = 0;  // rows whose value cannot be drawn (or whose frequency is unknown)
    // The group being filled.
    long in_group = 0;
    long lowest_at = -1, highest_at = -1, break_at = -1;  // positions in the group
    curve_point lowest{}, highest{};
};

// Rows per group for a table of `rows` rows drawn `pixels` wide: 1 (every
// row drawn) while the table has at most two rows per pixel.
long rows_per_group(long rows, long pixels);

// Adds the next row's point; `drawable` is false when the value or the
// frequency is unknown, which breaks the curve there.
void add_point(curve_thinner& c, double frequency, double value, bool drawable);

// Ends the last group; call once after the last row.
void finish_curve(curve_thinner& c);

}  // namespace brantover::plot
