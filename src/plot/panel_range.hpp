// The y ranges of a picture's panels.
//
// A full-wave simulation's stopband holds the numerical noise of its run: a
// delay of hundreds of nanoseconds either way and a phase of thousands of
// degrees, beside a passband delay of tens of nanoseconds. Scaled to all of
// it, the passband cannot be read. So a delay or phase panel with a file's
// curves is scaled to the report's curves and to each file's passband, where
// its |S21| is within passband_depth of its best; and any panel can be given
// a range of its own (--range PANEL=LOW,HIGH). Values beyond a panel's range
// are drawn at its edge as the marks of values at the report's limits are,
// the curve broken there, so that no line crosses the panel.
#pragma once

#include <string>
#include <vector>

#include "plot/plot_script.hpp"

namespace brantover::plot {

// How far below its best loss a file's points still count as its passband, dB.
inline constexpr double passband_depth = 20.0;

// A range asked for on the command line.
struct panel_range {
    panel_role role = panel_role::loss;
    double low = 0.0, high = 0.0;
};

// The name of a panel on the command line: loss, detail, vswr, return-loss,
// delay, phase.
const char* panel_name(panel_role role);

// All of them, "loss, detail, ..., phase".
std::string panel_names();

// "PANEL=LOW,HIGH" into `range`; false with a message in `error`.
bool parse_range(const std::string& text, panel_range& range, std::string& error);

// Before any row: the ranges asked for on their panels. False, with a message
// in `error`, when the picture has no panel of one of them (saying why).
bool give_ranges(picture& p, const std::vector<panel_range>& ranges, std::string& error);

// After the last point (finish_picture does it): the range of each delay or
// phase panel with a file's curves that has none given, from the reports'
// curves and the files' passbands, unless every value drawn lies within it
// anyway; then, on each panel with a range, the values beyond it moved to
// its edge as marks.
void scale_panels(picture& p);

// Marks at a panel's edge, for values beyond its range, of all curves.
long points_clipped(const picture& p);

}  // namespace brantover::plot
