// brantover-design: the design data of an analysed filter, from a stored
// report or named on the command line.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "crosscoupled/synthesis.hpp"
#include "design_tool/design_sheet.hpp"
#include "tools/stored_report.hpp"

namespace brantover::design_tool {

struct design_options {
    std::string report_file;  // empty: the filter is named by the options below
    long report = 0;          // 1 for the first report of the file; 0 for the last
    bool named = false;       // --response given
    filter_spec filter;       // a named filter, checked
    bool design_given = false;
    filter_design design = filter_design::bandpass;
    bool csv = false;
    std::string touchstone;  // output file; empty: none
    bool lines_given = false;
    bandstop_lines lines = bandstop_lines::ideal_inverters;  // of a bandstop Touchstone file
    bool sweep_given = false;
    double start = 0.0, stop = 0.0, step = 0.0;  // MHz
    std::string fit;                             // measured two-port file; empty: no fit
    double band_low = 0.0, band_high = 0.0;      // of the fit, MHz; both 0: Fo -+ 1.5 BW
    // --theta0 with --fit and without --realize: the combline lines the
    // fit's TEM model follows, degrees; 0: quarter-wave lines.
    double fit_theta0 = 0.0;
    std::optional<realization_request> realization;  // --realize
    // --zeros or --topology: the filter as a coupling matrix, with its
    // transmission zeros (MHz) if any, and the return loss it is designed
    // for (--return-loss, or the ripple's).
    bool coupling_matrix = false;
    std::vector<double> zeros;
    crosscoupled::topology topology = crosscoupled::topology::folded;
    double return_loss = 0.0;        // dB
    bool return_loss_given = false;  // as --return-loss, not from --ripple
};

// The passband ripple of a Chebyshev response that has this return loss at
// its peaks, and the return loss of a ripple, dB.
double ripple_of_return_loss(double return_loss_db);
double return_loss_of_ripple(double ripple_db);

// The ranges a filter is designed in, so that every value the tool gives is
// a finite number.
namespace limits {
inline constexpr double lowest_mhz = 0.001, highest_mhz = 1e7;     // Fo and Touchstone frequencies
inline constexpr double narrowest = 1e-6;                          // BW / Fo
inline constexpr double least_ripple = 0.001, most_ripple = 10.0;  // dB, Chebyshev
inline constexpr double least_q = 0.1;                             // as the analysis takes it
inline constexpr long most_points = 10'000'000;                    // in one Touchstone file
}  // namespace limits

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

// The ranges of `limits` and the resonators a response allows; a one-line
// reason when `f` is outside, naming each value as an option ("--f0 must be
// ...") or, with `options` false, as a header shows it ("Fo must be ...").
bool check_filter(const filter_spec& f, std::string& error, bool options = false);

// Runs the tool: 0 done, 2 after one line on `err` with nothing written.
int run_design_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace brantover::design_tool
