// brantover-plot: a stored report as a picture drawn by gnuplot, or its
// table as CSV.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "plot/plot_script.hpp"

namespace brantover::plot {

struct plot_options {
    bool csv = false;
    std::string report_file;
    std::string output;  // picture file; derived from report_file when not given
    picture_format format = picture_format::svg;
    long report = 0;  // 1 for the first report of the file; 0 for the last
};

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
