// The gnuplot commands that draw stored reports: one panel per quantity,
// stacked over a shared frequency axis, each curve inline as a data block.
//
// A picture is set up from the headers and row counts of the chosen reports
// (the checking pass), then takes their rows one by one (the reading pass),
// keeping only thinned curves, so its memory does not grow with the tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/thinning.hpp"
#include "tools/report_file.hpp"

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

struct picture_curve {
    std::size_t report;  // index into picture::reports
    std::size_t column;  // column of the report's table
    std::string name;    // in the note on left-out points
    std::string legend;  // key entry; empty when the picture needs no key
    const char* colour;
    int dashtype = 1;  // gnuplot dash type; 1 is solid
    curve_thinner points;
};

struct picture_panel {
    std::string title;
    std::string ylabel;
    bool log_y = false;
    std::vector<picture_curve> curves;
};

struct picture_report {
    long number = 0;  // in the file, counted from 1
    report_header header;
    long rows = 0;
    long group_rows = 1;  // rows per thinned group; 1 when every row is drawn
    const char* colour;   // of its band edges
    // Filled from the rows.
    long rows_without_frequency = 0;
};

struct picture {
    bool comparison = false;
    std::string title;  // lines separated by '\n'
    std::vector<picture_report> reports;
    std::vector<picture_panel> panels;
    bool any_frequency = false;
    double fmin = 0.0, fmax = 0.0;
};

// Groups of rows (horizontal pixels) that a curve is thinned to.
inline constexpr long curve_pixels = 800;

// The picture of one report: loss, VSWR or return loss, time delay and
// phase of a one-filter report; loss, time delay and phase of both filters
// for a report of both designs.
picture single_picture(long number, const report_summary& report);

// Several reports of the file `file_name`, in the order given, on the same
// panels: one colour each, named in the key by what differs between their
// headers, with their band edges dashed in their colour. All must have
// tables of one kind (see kind_of_table). VSWR and return loss are drawn on
// panels of their own; the bandstop curves of a table of both designs are
// dashed.
picture comparison_picture(const std::string& file_name,
                           const std::vector<std::pair<long, report_summary>>& reports);

// "a one-filter table" or "a table of both designs": the kinds that cannot
// be compared with each other.
std::string kind_of_table(const report_header& header);

// The next row of picture report `k` (index into picture::reports).
void add_row(picture& p, std::size_t k, const std::vector<report_value>& row);

// After the last row.
void finish_picture(picture& p);

// Points of all curves that cannot be drawn (the report shows asterisks,
// an infinity or NaN, or the row's frequency is unknown).
long points_left_out(const picture& p);

// The whole gnuplot session; the picture goes to gnuplot's standard output.
// Needs at least one row with a known frequency.
std::string plot_script(const picture& p, picture_format format);

}  // namespace brantover::plot
