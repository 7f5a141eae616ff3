// Feeding the rows of reports and the points of Touchstone files into the
// curves of a picture: what both kinds of source share.
#pragma once

#include "plot/plot_script.hpp"

namespace brantover::plot {

// Feeds one row's value to a curve: a phase broken where it jumps, a
// windowed curve only over its window and the point just beyond each end.
void feed(picture_curve& c, double x, double value, point_kind kind);

// The extremes of a detail panel's values, where its y range is taken from.
void track_band(const picture_panel& panel, picture_curve& c, double x, double value);

// After the last point: the files' phases in the report's convention.
void refer_file_phases(picture& p);

}  // namespace brantover::plot
