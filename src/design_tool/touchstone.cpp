// A Touchstone 1.1 file of the synthesized circuit: S11, S21, S12, S22 in dB
// and degrees, ports of 50 ohm, written line by line as the points are
// computed.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "design_tool/design_sheet.hpp"
#include "design_tool/fit_sheet.hpp"
#include "shared/filter_kinds.hpp"
#include "tools/inert_text.hpp"

namespace brantover::design_tool {

namespace {

// " v" with `precision` significant digits, into `to`; returns the end.
char* put(char* to, char* end, double v, int precision) {
    *to++ = ' ';
    return std::to_chars(to, end, v, std::chars_format::general, precision).ptr;
}

void put(std::string& s, double v, int precision) {
    char buffer[40];
    s.append(buffer, put(buffer, buffer + sizeof buffer, v, precision));
}

// dB and degrees of one S-parameter. |v|^2 is formed directly unless it
// would fall below the smallest double (then |v| itself is below -3000 dB).
char* put_s(char* to, char* end, std::complex<double> v) {
    const double power = std::norm(v);
    const double db = power > 1e-300 ? 10.0 * std::log10(power) : 20.0 * std::log10(std::abs(v));
    to = put(to, end, floored_db(db), 9);
    // + 0.0 writes a negative zero angle as 0.
    return put(to, end, v != 0.0 ? std::arg(v) * 180.0 / std::numbers::pi + 0.0 : 0.0, 9);
}

// "! Tchebyscheff, 5 resonators, Fo 1000 MHz, ...": the filter designed.
std::string filter_comment(const filter_spec& f) { return "! " + filter_description(f) + "\n"; }

// The source of the design, when a report.
std::string source_comment(const design_sheet& sheet) {
    const std::string s = source_description(sheet);
    return s.empty() ? s : "! " + s + "\n";
}

}  // namespace

const char* const touchstone_values_comment =
    "! S11 S21 S12 S22: dB and angle in degrees; -600 dB stands for -600 dB or less\n";

std::string filter_description(const filter_spec& f) {
    std::string s = response_title(f.resp);
    s += ", " + std::to_string(f.n) + " resonators, Fo";
    put(s, f.f0, 10);
    s += " MHz, BW";
    put(s, f.bw, 10);
    s += " MHz";
    if (kind_of(f.resp).equal_ripple) {
        s += ", ripple";
        put(s, f.ripple, 6);
        s += " dB";
    }
    if (std::isinf(f.qu)) {
        s += ", lossless resonators";
    } else {
        s += ", unloaded Q";
        put(s, f.qu, 10);
    }
    return s;
}

std::string source_description(const filter_source& source) {
    if (!source.from_report) return "";
    return "from report " + std::to_string(source.report) + " (line " +
           std::to_string(source.first_line) + ") of " + tools::one_line_text(source.file);
}

std::string source_description(const design_sheet& sheet) {
    return source_description(sheet.source);
}

double floored_db(double db) { return db > -600.0 ? db : -600.0; }

std::string touchstone_head(const design_sheet& sheet, const touchstone_circuit& circuit,
                            const std::string& note) {
    const filter_spec& f = sheet.filter;
    const bool pass = circuit.which == filter_design::bandpass;
    std::string s;
    if (circuit.realized && sheet.realized) {
        const realize::realization& r = sheet.realized->r;
        s += "! brantover-design: S-parameters of the realized ";
        s += realize::kind_name(r.options.kind);
        s += " structure (TEM model of its coupled ";
        s += r.options.rods == crosssection::rod_shape::bar ? "bars" : "rods";
        s += ")\n";
        s += filter_comment(f);
        s += "! with the conductor loss of";
        put(s, r.options.conductivity, 6);
        s += " S/m: estimated unloaded Q";
        put(s, r.qu_estimate, 6);
        s += '\n';
    } else {
        s += "! brantover-design: S-parameters of the synthesized ";
        s += pass ? "coupled-resonator bandpass" : "bandstop";
        s += " circuit\n";
        s += filter_comment(f);
    }
    if (!pass) {
        const bool transformer = sheet.bandstop.transformer_ohm > 0.0;
        if (circuit.lines == bandstop_lines::quarter_wave)
            s += std::string("! series-resonant branches joined by TEM lines of 50 ohm") +
                 (transformer ? " (the output transformer of its own impedance)" : "") +
                 ", a quarter wavelength long at Fo, as built\n";
        else
            s += std::string("! series-resonant branches joined by ideal impedance inverters") +
                 (transformer ? " (and an ideal output transformer)" : "") +
                 ", a quarter wavelength at every frequency (--lines quarter-wave: real lines)\n";
    }
    s += source_comment(sheet);
    if (!note.empty()) s += "! " + tools::one_line_text(note) + "\n";
    s += touchstone_values_comment;
    s += "# MHZ S DB R 50\n";
    return s;
}

std::string fitted_touchstone_head(const design_sheet& sheet, const fit_sheet& fitted) {
    const fit::fit_result& r = fitted.result;
    std::string s = "! brantover-design: S-parameters of the coupled-resonator model fitted to " +
                    tools::one_line_text(fitted.file) + ", seen through the fitted port lines\n";
    if (!fitted.structure) s += "! the model: " + resonators_text(r.model) + "\n";
    s += "! the design:";
    s += filter_comment(sheet.filter).substr(1);
    s += source_comment(sheet);
    s += "! fitted over";
    put(s, r.band_low_hz * 1e-6, 10);
    s += " to";
    put(s, r.band_high_hz * 1e-6, 10);
    s += " MHz: rms |dS21|";
    put(s, r.rms_s21_db, 4);
    s += " dB, |dS11|";
    put(s, r.rms_s11_db, 4);
    s += " dB; port lines of air";
    put(s, r.lines.in_mm, 6);
    s += " mm (input),";
    put(s, r.lines.out_mm, 6);
    s += " mm (output)\n";
    s += "! at every frequency of the measurement, in Hz as measured\n";
    s += touchstone_values_comment;
    s += "# HZ S DB R 50\n";
    return s;
}

void sweep_frequencies(double start, double stop, double step,
                       const std::function<bool(double)>& point) {
    const long count = long(std::floor((stop - start) / step + 1e-6)) + 1;
    for (long k = 0; k < count; ++k)
        if (!point(start + double(k) * step)) return;
}

void default_frequencies(const filter_spec& f, const std::function<bool(double)>& point) {
    const double stop = f.f0 + 2.0 * f.bw;
    const double start = f.f0 - 2.0 * f.bw > 0.0 ? f.f0 - 2.0 * f.bw : stop / 801.0;
    for (int k = 0; k <= 800; ++k)
        if (!point(start + (stop - start) * k / 800.0)) return;
}

void append_touchstone_line(std::string& s, const design_sheet& sheet,
                            const touchstone_circuit& circuit, double freq) {
    const filter_spec& f = sheet.filter;
    append_touchstone_values(s, freq,
                             circuit.realized ? circuit.realized->response(freq * 1e6)
                             : circuit.which == filter_design::bandpass
                                 ? design::bandpass_circuit(f, sheet.g, freq)
                                 : design::bandstop_circuit(f, sheet.g, freq, circuit.lines));
}

void append_touchstone_values(std::string& s, double freq, const s_params& p,
                              std::chars_format format) {
    char line[256];
    char* const end = line + sizeof line;
    char* at = std::to_chars(line, end, freq, format).ptr;
    at = put_s(at, end, p.s11);
    char* const s21 = at;
    at = put_s(at, end, p.s21);
    // S12 is S21: the circuit, and a realized structure, are reciprocal.
    const std::size_t s21_length = std::size_t(at - s21);
    std::copy(s21, at, at);
    at += s21_length;
    at = put_s(at, end, p.s22);
    *at++ = '\n';
    s.append(line, at);
}

}  // namespace brantover::design_tool
