// Curves of bounded size for tables of any length.
//
// A picture a few hundred pixels wide cannot show millions of points, and
// holding them would take memory in proportion to the table. So consecutive
// rows are taken in groups, about one group per horizontal pixel, and each
// group is drawn as its lowest and its highest value, in the order they
// occur: no peak and no dip of the table is lost. A group of one row is the
// row itself.
//
// Groups are counted in rows where the number of rows is known beforehand (a
// report's table), or are bins of frequency where only the frequencies to
// be drawn are known (a detail of the band, a Touchstone file of unknown
// spacing): each bin one pixel wide, however the points fall.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brantover::plot {

// A point of a curve; a point whose value is NaN breaks the line there.
struct curve_point {
    double frequency;
    double value;
};

// What becomes of a row's value on a curve.
enum class point_kind : std::uint8_t {
    drawn,     // a point of the line
    left_out,  // the value or the frequency is unknown: a gap, counted as left out
    gap,       // drawn otherwise (a value at the report's cap): a gap, not counted
};

struct curve_thinner {
    long group_rows = 1;  // rows per group, when the groups are counted in rows
    // Bins of frequency instead, when bin_width > 0: bin k holds the
    // frequencies from bin_origin + k bin_width on.
    double bin_origin = 0.0, bin_width = 0.0;
    std::vector<curve_point> points;
    long left_out = 0;    // rows whose value cannot be drawn (or whose frequency is unknown)
    bool merged = false;  // some group held more than one drawn row
    // The group being filled. Positions count half rows: a row's point at
    // 2k + 1, a break before it at 2k.
    long in_group = 0;
    long bin = 0;
    long lowest_at = -1, highest_at = -1, break_at = -1;
    curve_point lowest{}, highest{};
    long drawn_in_group = 0;
};

// Rows per group for a table of `rows` rows drawn `pixels` wide: 1 (every
// row drawn) while the table has at most two rows per pixel.
long rows_per_group(long rows, long pixels);

// Groups of `c` as bins of frequency over [from, to], `pixels` of them.
void bin_by_frequency(curve_thinner& c, double from, double to, long pixels);

// The bin of `frequency` among bins `width` wide from `origin` on: -1 for
// any before them.
long frequency_bin(double origin, double width, double frequency);

// Adds the next row's point.
void add_point(curve_thinner& c, double frequency, double value, point_kind kind);
inline void add_point(curve_thinner& c, double frequency, double value, bool drawable) {
    add_point(c, frequency, value, drawable ? point_kind::drawn : point_kind::left_out);
}

// Breaks the line between the last point added and the next one.
void break_line(curve_thinner& c);

// Ends the last group; call once after the last row.
void finish_curve(curve_thinner& c);

}  // namespace brantover::plot
