// Thinning a curve to the extremes of each group of consecutive rows.
#include "plot/thinning.hpp"

#include <cmath>

namespace brantover::plot {

namespace {

constexpr curve_point line_break{NAN, NAN};

void end_group(curve_thinner& c) {
    if (c.in_group == 0 && c.break_at < 0) return;
    // The group's points in the order of their rows: its lowest and highest
    // value (one point when they are the same row), and a break where the
    // group first had a value that cannot be drawn.
    struct at {
        long position;
        curve_point point;
    } items[3];
    int n = 0;
    if (c.lowest_at >= 0) items[n++] = {c.lowest_at, c.lowest};
    if (c.highest_at >= 0 && c.highest_at != c.lowest_at) items[n++] = {c.highest_at, c.highest};
    if (c.break_at >= 0) items[n++] = {c.break_at, line_break};
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && items[j].position < items[j - 1].position; --j)
            std::swap(items[j], items[j - 1]);
    for (int i = 0; i < n; ++i) c.points.push_back(items[i].point);
    if (c.drawn_in_group > 1) c.merged = true;
    c.in_group = 0;
    c.drawn_in_group = 0;
    c.lowest_at = c.highest_at = c.break_at = -1;
}

}  // namespace

long rows_per_group(long rows, long pixels) {
    if (pixels < 1 || rows <= 2 * pixels) return 1;
    return (rows + pixels - 1) / pixels;
}

void bin_by_frequency(curve_thinner& c, double from, double to, long pixels) {
    c.bin_origin = from;
    c.bin_width = to > from && pixels > 0 ? (to - from) / double(pixels) : 0.0;
}

long frequency_bin(double origin, double width, double frequency) {
    const double b = std::floor((frequency - origin) / width);
    return b < -1.0 ? -1 : b > 1e15 ? long(1e15) : long(b);
}

void add_point(curve_thinner& c, double frequency, double value, point_kind kind) {
    if (c.bin_width > 0.0 && kind == point_kind::drawn) {
        const long bin = frequency_bin(c.bin_origin, c.bin_width, frequency);
        if (c.drawn_in_group > 0 && bin != c.bin) end_group(c);
        c.bin = bin;
    }
    const long position = 2 * c.in_group + 1;
    if (kind != point_kind::drawn) {
        if (kind == point_kind::left_out) ++c.left_out;
        if (c.break_at < 0) c.break_at = position;
    } else {
        const curve_point p{frequency, value};
        if (c.lowest_at < 0 || value < c.lowest.value) c.lowest = p, c.lowest_at = position;
        if (c.highest_at < 0 || value > c.highest.value) c.highest = p, c.highest_at = position;
        ++c.drawn_in_group;
    }
    ++c.in_group;
    if (c.bin_width <= 0.0 && c.in_group >= c.group_rows) end_group(c);
}

void break_line(curve_thinner& c) {
    if (c.in_group == 0) {
        if (!c.points.empty() && !std::isnan(c.points.back().value)) c.points.push_back(line_break);
        return;
    }
    if (c.break_at < 0) c.break_at = 2 * c.in_group;
}

void finish_curve(curve_thinner& c) { end_group(c); }

}  // namespace brantover::plot
