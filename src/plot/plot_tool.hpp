// brantover-plot: a stored report as a picture drawn by gnuplot, with
// Touchstone files on its panels, or its table as CSV; Touchstone files alone
// as a picture.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "plot/panel_range.hpp"
#include "plot/plot_script.hpp"

namespace brantover::plot {

struct plot_options {
    bool csv = false;
    std::string report_file;  // a storage file, or a Touchstone file to draw alone
    bool touchstone = false;  // report_file is a Touchstone file (see is_touchstone_name)
    std::string output;       // picture file; derived from report_file when not given
    picture_format format = picture_format::svg;
    long report = 0;                    // 1 for the first report of the file; 0 for the last
    bool compare = false;               // several reports on the same panels
    std::vector<long> compared;         // their numbers, in order; empty for all
    std::vector<std::string> overlays;  // Touchstone files drawn on the same panels
    double f0 = 0.0;                    // MHz: the files' Fo; 0 for the report's
    bool normalized = false;            // the x axis is F/Fo
    long aperture = 1;                  // points either side for the files' time delay
    std::vector<panel_range> ranges;    // y ranges of panels, each panel once
};

// Whether a file named so is read as a Touchstone file: its name ends in
// .s1p, .s2p or .ts, in any case.
bool is_touchstone_name(const std::string& name);

// Reads the command-line arguments (without the program name). Returns
// nothing when the tool is to go on; otherwise the exit status, after the
// usage or version on `out` (0) or a one-line error on `err` (2).
std::optional<int> parse_options(const std::vector<std::string>& args, plot_options& options,
                                 std::ostream& out, std::ostream& err);

// Runs the tool; `path` is the PATH value in which gnuplot is looked for.
// Returns the exit status: 0 done, 2 after a one-line message on `err`, with
// nothing written to `out` or to a picture file.
int run_plot_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const std::string& path);

}  // namespace brantover::plot
