// brantover-design: the design data of an analysed filter, from a stored
// report or named on the command line.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "design/design_sheet.hpp"
#include "tools/stored_report.hpp"

namespace brantover::design {

struct design_options {
    std::string report_file;  // empty: the filter is named by the options below
    long report = 0;          // 1 for the first report of the file; 0 for the last
    bool named = false;       // --response given
    filter_spec filter;       // a named filter, checked
    bool design_given = false;
    filter_design design = filter_design::bandpass;
    bool csv = false;
    std::string touchstone;  // output file; empty: none
    bool sweep_given = false;
    double start = 0.0, stop = 0.0, step = 0.0;  // MHz
};

// Reads and checks the command line. Returns nothing when the tool is to go
// on; otherwise its exit status, after the help or version on `out` or one
// line on `err`.
std::optional<int> parse_design_options(const std::vector<std::string>& args,
                                        design_options& options, std::ostream& out,
                                        std::ostream& err);

// The filter of a report header, or a one-line reason why it cannot be
// designed from (a value shown as asterisks, an unknown name, a value out of
// range).
bool filter_from_header(const tools::report_header& header, filter_spec& filter,
                        std::string& error);

// The limits of the design dialogue; a one-line reason when `f` is outside.
bool check_filter(const filter_spec& f, std::string& error);

// Runs the tool: 0 done, 2 after one line on `err` with nothing written.
int run_design_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace brantover::design
