// The gnuplot commands that draw stored reports and Touchstone files: one
// panel per quantity, stacked over a shared frequency axis, each curve inline
// as a data block.
//
// A picture is set up from the headers and row counts of the chosen reports
// (the checking pass) and the summaries of the Touchstone files, then takes
// their rows one by one (the reading pass), keeping only thinned curves, so
// its memory does not grow with the tables or the files.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "plot/thinning.hpp"
#include "plot/touchstone_trace.hpp"
#include "tools/report_file.hpp"
#include "tools/touchstone_reader.hpp"

namespace brantover::plot {

using tools::drawable;
using tools::match_column;
using tools::report_design;
using tools::report_header;
using tools::report_summary;
using tools::report_value;
using tools::shown_as;
namespace col = tools::col;

enum class picture_format : std::uint8_t { svg, png };

// What a panel shows; a Touchstone file's curves go to the panels of their
// quantity.
enum class panel_role : std::uint8_t { loss, passband, vswr, return_loss, delay, phase };

// A quantity of a Touchstone file, as a curve takes it from a trace_row.
enum class trace_quantity : std::uint8_t { loss, vswr, return_loss, delay, phase };

enum class curve_source : std::uint8_t { report, file };

struct picture_curve {
    curve_source source = curve_source::report;
    std::size_t index = 0;   // into picture::reports or picture::files
    std::size_t column = 0;  // column of the report's table, or the file's trace_quantity
    std::string name;        // in the note on left-out points
    std::string legend;      // key entry; empty when the picture needs no key
    const char* colour = "black";
    int dashtype = 1;       // gnuplot dash type; 1 is solid
    bool counted = true;    // its left-out points go into the note (a detail repeats a curve)
    bool phase = false;     // broken where it rises by over a quarter turn (phase_jumps)
    bool windowed = false;  // drawn over its panel's x range only (see picture_panel)
    curve_thinner points;
    // Values at a limit of the report (or of its VSWR scale), drawn as marks
    // apart from the line: the value is the limit or more, or the limit or less.
    curve_thinner at_or_above, at_or_below;
    // The rows going in.
    double last_value = NAN;  // of the last point drawn, for the steps of a phase
    bool holding = false, past_end = false;
    curve_point held{};  // the last point before the window, so the line reaches its edge
    // Extremes of the drawn values where the panel's y range is taken from.
    double band_low = INFINITY, band_high = -INFINITY;
    // Of the marks, those that stand for values beyond the panel's y range,
    // drawn at its edge (see scale_panels), and not for the report's limits.
    long clipped_above = 0, clipped_below = 0;
};

// Where a panel's y range comes from.
enum class panel_scale : std::uint8_t {
    automatic,  // gnuplot's, from every value drawn (a detail: from its band)
    given,      // the command line's
    passbands,  // the reports' values and those of the files' passbands
};

struct picture_panel {
    std::string title;
    std::string ylabel;
    bool log_y = false;
    panel_role role = panel_role::loss;
    std::vector<picture_curve> curves;
    // The passband detail: its own x range, and a y range from the values
    // inside [band_from, band_to] (a bandpass) or outside it (the passbands
    // of a bandstop), in the units of the x axis.
    bool detail = false;
    double x_from = 0.0, x_to = 0.0;
    double band_from = 0.0, band_to = 0.0;
    bool band_outside = false;
    std::string band_words{};  // where the y range is taken, for its title
    // A y range of its own, unless automatic: values beyond it are drawn at
    // its edges as marks.
    panel_scale scale = panel_scale::automatic;
    double y_low = 0.0, y_high = 0.0;
};

struct picture_report {
    long number = 0;  // in the file, counted from 1
    report_header header;
    long rows = 0;
    long group_rows = 1;   // rows per thinned group; 1 when every row is drawn
    const char* colour;    // of its band edges
    double x_scale = 1.0;  // MHz per unit of the x axis: 1, or Fo for F/Fo
    // Filled from the rows.
    long rows_without_frequency = 0;
};

struct picture_file {
    std::string name;   // as given on the command line
    std::string label;  // in the key: its file name
    const char* colour = "black";
    double x_scale = 1.0;    // MHz per unit of the x axis
    std::size_t report = 0;  // the report it is drawn against, when there are reports
    double f0 = 0.0;  // MHz: the Fo its phase is referred to and F/Fo taken against; 0 for none
    tools::touchstone_summary summary;  // of its checking pass
    // Filled from the points.
    long drawn_points = 0;   // within the frequencies drawn
    bool before_f0 = false;  // a point below Fo has been seen: `last` holds it
    trace_row last{};
    bool at_f0 = false;  // the phase and loss at Fo, between the points around it
    double phase_at_f0 = 0.0, loss_at_f0 = 0.0;
    bool referred = false;  // its phase was shifted to read zero at Fo
    // The highest loss in each bin of the frequencies drawn (the bins of its
    // curves there), where its passband is taken from.
    double bin_origin = 0.0, bin_width = 0.0;
    std::vector<double> bin_loss;
};

struct picture {
    bool comparison = false;
    bool normalized = false;  // the x axis is F/Fo
    std::string title;        // lines separated by '\n'
    std::vector<picture_report> reports;
    std::vector<picture_file> files;
    std::vector<picture_panel> panels;
    bool any_frequency = false;
    double fmin = 0.0, fmax = 0.0;  // in the units of the x axis
};

// The colours of curves of several sources, in turn: blue, red, green, ...
inline constexpr std::size_t curve_colours = 8;
const char* curve_colour(std::size_t k);

// Groups of rows (horizontal pixels) that a curve is thinned to.
inline constexpr long curve_pixels = 800;

// The picture of one report: loss, a passband detail, VSWR or return loss,
// time delay and phase of a one-filter report; loss, the bandpass passband,
// time delay and phase of both filters for a report of both designs.
picture single_picture(long number, const report_summary& report);

// Several reports of the file `file_name`, in the order given, on the same
// panels: one colour each, named in the key by what differs between their
// headers, with their band edges dashed in their colour. All must have
// tables of one kind (see kind_of_table). VSWR and return loss are drawn on
// panels of their own; the bandstop curves of a table of both designs are
// dashed.
picture comparison_picture(const std::string& file_name,
                           const std::vector<std::pair<long, report_summary>>& reports);

// Touchstone files without a report: loss, VSWR, time delay and phase.
picture files_picture(const std::vector<std::string>& names);

// Adds Touchstone files (`names` as given, with their checking passes'
// summaries) to a picture: each on every panel of a quantity it has, in a
// colour of its own, named in the key by its file name. Each is drawn
// against the first report whose Fo lies within its frequencies (else the
// first report), and takes that report's Fo, or `f0` (MHz) when it is not 0.
void add_files(picture& p, const std::vector<std::string>& names,
               const std::vector<tools::touchstone_summary>& summaries, double f0);

// "a one-filter table" or "a table of both designs": the kinds that cannot
// be compared with each other.
std::string kind_of_table(const report_header& header);

// Before any row: the x axis as F/Fo, each report and each file against its
// own Fo. False when one has none.
bool normalize(picture& p);

// Before any row: the windows and bins of the passband detail.
void prepare_picture(picture& p);

// The next row of picture report `k` (index into picture::reports).
void add_row(picture& p, std::size_t k, const std::vector<report_value>& row);

// After the reports' rows and before the files' points: the files are drawn
// over the frequencies of the reports, or over their own without a report.
void begin_files(picture& p);

// The next point of picture file `k` (index into picture::files).
void add_trace_row(picture& p, std::size_t k, const trace_row& row);

// After the last row: the files' phases in the report's convention, and the
// panels' y ranges (see scale_panels).
void finish_picture(picture& p);

// Points of all curves that cannot be drawn (the report shows asterisks,
// an infinity or NaN, or the row's frequency is unknown; a Touchstone value
// has no finite dB or angle).
long points_left_out(const picture& p);

// The whole gnuplot session; the picture goes to gnuplot's standard output.
// Needs at least one row with a known frequency.
std::string plot_script(const picture& p, picture_format format);

}  // namespace brantover::plot
