// Running gnuplot: the commands go to its standard input, the picture comes
// back from its standard output.
#pragma once

#include <string>
#include <string_view>

#include "tools/program_path.hpp"

namespace brantover::plot {

// gnuplot is found on PATH as every program the tools start.
using tools::find_on_path;

struct gnuplot_run {
    bool ok = false;       // gnuplot ran and exited with status 0
    std::string picture;   // its standard output
    std::string messages;  // its standard error
    std::string failure;   // why it did not succeed, for the user
};

// Runs `gnuplot` (a full name) on the script, without any init files.
gnuplot_run run_gnuplot(const std::string& gnuplot, std::string_view script);

}  // namespace brantover::plot
