// Everything brantover-design says about one filter, computed once and then
// written as text, CSV or a Touchstone file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/circuit.hpp"
#include "design/prototype.hpp"
#include "design/resonators.hpp"
#include "emcorrect/correct_loop.hpp"
#include "fullwave/mesh.hpp"
#include "realize/realization.hpp"

namespace brantover::design_tool {

// The filter and its design data, as the design's mathematics gives them.
using design::bandpass_design;
using design::bandstop_design;
using design::bandstop_lines;
using design::filter_spec;
using design::s_params;

// Where the filter came from: a stored report or the command line.
struct filter_source {
    bool from_report = false;
    std::string file;  // as given on the command line; shown inert
    long report = 0;   // counted from 1
    long first_line = 0;
};

// The analysis's loss at Fo, read from the report's row at Fo.
struct analysis_loss {
    double loss_db = 0.0;
    std::string frequency;  // the row's frequency as printed
};

// What --realize and its options ask for.
struct realization_request {
    realize::realize_options options;
    // Given on the command line; the others (and the dimensions that are
    // not given) take their defaults, and the text says so.
    bool rods = false, theta0 = false, line_impedance = false, metal = false;
    // --openems: the folder the full-wave model is written to; empty: none.
    std::string openems;
    fullwave::mesh_level mesh = fullwave::mesh_level::normal;  // --em-mesh
    int em_corrections = 0;  // --em-correct: on full-wave runs, each run in turn; 0: none
    // --spice: the ngspice netlist of the realized structure; empty: none.
    std::string spice;
};

// The most corrections --em-correct makes.
inline constexpr int max_em_corrections = 10;

// The realization of the bandpass filter, as asked for.
struct realized_filter {
    realization_request asked;
    realize::realization r;
    emcorrect::correction_record em;  // --em-correct's runs; none without
};

struct design_sheet {
    filter_spec filter;
    filter_source source;
    std::vector<double> g;  // g0 .. g(n+1)
    bandpass_design bandpass;
    bandstop_design bandstop;
    double bandpass_loss_at_f0 = 0.0;  // the circuits', dB
    double bandstop_loss_at_f0 = 0.0;
    // The analysis's bandstop table at Fo, dB: the complement of its
    // bandpass transmission, not the classical bandstop designed here.
    double analysis_bandstop_loss_at_f0 = 0.0;
    std::optional<analysis_loss> analysis;    // bandpass reports with a row at Fo
    std::optional<realized_filter> realized;  // with --realize
};

design_sheet make_sheet(const filter_spec& f, const filter_source& source);

// The report's name of a response ("Tchebyscheff", "Butterworth", ...) and
// the command line's ("chebyshev", ...).
const char* response_title(response r);
const char* response_option(response r);
const char* design_option(filter_design d);

bool shows_bandpass(filter_design d);
bool shows_bandstop(filter_design d);

// Realizes the sheet's bandpass filter as `asked`; false with one line
// naming what does not fit and the option to change.
bool realize_sheet(design_sheet& sheet, const realization_request& asked, std::string& error);

// Readable text for an engineer.
// printf into a string, one line at a time: the text output's lines.
void line(std::string& s, const char* format, ...) __attribute__((format(printf, 2, 3)));

std::string design_text(const design_sheet& sheet);
// The realization's part of it.
void realization_text(std::string& s, const design_sheet& sheet);

// CSV rows quantity,i,j,value,unit after a header row.
std::string design_csv(const design_sheet& sheet);
// One row, the value in the shortest text that reads back as the same
// double; i and j left empty when negative.
void csv_row(std::string& s, const char* quantity, int i, int j, double value, const char* unit);

// dB as the files give it: anything below -600 dB, no transmission at all
// included, is written as -600, which every reader takes as a number.
double floored_db(double db);

// The circuit of a Touchstone file: the synthesized bandpass or bandstop
// circuit, or the realized structure (the model made ready for it).
struct touchstone_circuit {
    filter_design which = filter_design::bandpass;  // bandpass or bandstop
    bandstop_lines lines = bandstop_lines::ideal_inverters;
    const realize::tem_model* realized = nullptr;
};

// "Tchebyscheff, 5 resonators, Fo 1000 MHz, BW 50 MHz, ripple 0.05 dB,
// lossless resonators": the filter designed, on one line.
std::string filter_description(const filter_spec& f);
// "from report 2 (line 40) of FILE", or empty for a filter named by options.
std::string source_description(const design_sheet& sheet);
std::string source_description(const filter_source& source);

// The comment line of every Touchstone file the tool writes that says what
// its columns hold.
extern const char* const touchstone_values_comment;

// The comment lines naming the filter and the circuit's model, `note` as one
// more comment line when not empty, and the option line of a Touchstone 1.1
// file.
std::string touchstone_head(const design_sheet& sheet, const touchstone_circuit& circuit,
                            const std::string& note);

// The frequencies of a Touchstone file, MHz, each handed to `point` until
// it returns false: start, start + step, ... up to stop (a millionth of a
// step over is still stop), each computed afresh so that no rounding adds
// up; or by default Fo -+ 2 BW in 801 points, from above 0 MHz when
// Fo - 2 BW is not.
void sweep_frequencies(double start, double stop, double step,
                       const std::function<bool(double)>& point);
void default_frequencies(const filter_spec& f, const std::function<bool(double)>& point);

// Appends the data line of the frequency `freq` MHz: the frequency in the
// shortest form that reads back as the same number (so that frequencies that
// differ are written differently), then S11, S21, S12 and S22 as dB and
// degrees.
void append_touchstone_line(std::string& s, const design_sheet& sheet,
                            const touchstone_circuit& circuit, double freq);

}  // namespace brantover::design_tool
