// The design fitted to a measurement of the built filter, as
// brantover-design gives it: beside the design's targets in the text, as
// CSV rows, and as the fitted model's Touchstone file.
#pragma once

#include <charconv>
#include <functional>
#include <optional>
#include <string>

#include "design_tool/design_sheet.hpp"
#include "fit/fit.hpp"
#include "structurefit/structure_fit.hpp"
#include "tools/touchstone_reader.hpp"
#include "tools/whole_output.hpp"

namespace brantover::design_tool {

struct fit_sheet {
    std::string file;                   // the measured file as given; shown inert
    tools::touchstone_summary summary;  // its layout, points and notes
    fit::fit_options options;
    fit::fit_result result;  // converged: no other is kept
    // With --realize, the realized structure's own model fitted: what the
    // screws, gaps and taps of the part are (`result` is its common part).
    std::optional<structurefit::structure_fit_result> structure;
};

// Reads the measured two-port file and fits to it the realized structure's
// TEM model where the sheet holds a realization, the design's
// coupled-resonator model otherwise. The file is read four times, as a stream: a first pass checks
// every line and finds the highest |S21|, the second the passband's edges,
// about which the band is chosen (without --band), the third counts the
// points in the band, the last keeps them, thinned evenly to what the fit
// uses, so that memory does not grow with the file. False with one line in `error` for a file that
// cannot be read or is not a two-port, for a measurement the fit cannot take, and for a fit that is
// refused (the fit's own line saying why).
bool fit_measured(const design_sheet& sheet, const std::string& measured,
                  const fit::fit_options& options, fit_sheet& fitted, std::string& error);

// The text's lines and the CSV's rows for port lines half a wave away that
// fit nearly as well (none where there are none).
void alike_lines_text(std::string& s, const std::optional<fit::port_lines>& alike);
void alike_lines_rows(std::string& s, const std::optional<fit::port_lines>& alike);

// The band to read, given the passband of the whole file and its first and
// last frequencies.
using band_chooser = std::function<fit::fit_band(const design::sampled_passband& passband,
                                                 double first_hz, double last_hz)>;

// The measured two-port file read as fit_measured reads it: the passband of
// the whole file, then the points of the band `choose` gives for it,
// thinned to what a fit uses, into `m`. False with one line in `error` for
// a file that cannot be read or is not a two-port.
bool read_measurement(const std::string& measured, const band_chooser& choose, fit::measurement& m,
                      tools::touchstone_summary& summary, std::string& error);

// Writes to `file` a model's `response` at every frequency of the measured
// file, read again and written as it is read. False with one line in
// `error` when the file cannot be read again as it was.
bool write_at_measured(tools::output_file& file, const std::string& measured,
                       const tools::touchstone_summary& summary,
                       const std::function<s_params(double freq_hz)>& response, std::string& error);

// Writes to `file` the fitted model seen through the fitted port lines at
// every frequency of the measured file, read a third time and written as
// it is read. False with one line in `error` when the file cannot be read
// again as it was.
bool write_fitted_touchstone(const design_sheet& sheet, const fit_sheet& fitted,
                             tools::output_file& file, std::string& error);

// Which coupled-resonator model a fit kept, as the text and the fitted
// model's Touchstone file say it: "coupled resonators whose couplings and
// external Qs follow frequency as quarter-wave lines".
std::string resonators_text(const fit::resonator_lines& model);

// The fit as readable text: each fitted value beside its target, the
// residual, and one line per element to turn.
std::string fit_text(const design_sheet& sheet, const fit_sheet& fitted);

// The fit as CSV rows quantity,i,j,value,unit, without a header row: they
// follow the design's rows.
std::string fit_csv(const design_sheet& sheet, const fit_sheet& fitted);

// The comment lines and the option line of the fitted model's Touchstone
// file: frequencies in Hz, as measured.
std::string fitted_touchstone_head(const design_sheet& sheet, const fit_sheet& fitted);

// The data lines of a Touchstone file being written, gathered into pieces
// of 64 KiB before they go to the file.
struct touchstone_lines {
    tools::output_file& file;
    std::string text;
    long points = 0;

    // After a data line is appended to `text`.
    void added() {
        ++points;
        if (text.size() >= (1 << 16)) flush();
    }
    void flush() {
        file.write(text);
        text.clear();
    }
};

// Appends the data line of one frequency, written in the file's unit in the
// shortest form that reads back as the same number (in `format`: fixed
// writes 900000000 Hz, not 9e+08), then S11, S21, S12 and S22 as dB and
// degrees.
void append_touchstone_values(std::string& s, double freq, const s_params& p,
                              std::chars_format format = std::chars_format::general);

}  // namespace brantover::design_tool
