// A Touchstone 1.1 file of the synthesized circuit: S11, S21, S12, S22 in dB
// and degrees, ports of 50 ohm.
#include <charconv>
#include <cmath>
#include <numbers>

#include "design/design_sheet.hpp"
#include "tools/inert_text.hpp"

namespace brantover::design {

namespace {

void put(std::string& s, double v, int precision) {
    char buffer[40];
    buffer[0] = ' ';
    const auto r =
        std::to_chars(buffer + 1, buffer + sizeof buffer, v, std::chars_format::general, precision);
    s.append(buffer, r.ptr);
}

// dB and degrees; a transmission of exactly nothing (lossless bandstop at
// Fo) is written as -600 dB, which every reader takes as a number.
void put_s(std::string& s, std::complex<double> v) {
    const double magnitude = std::abs(v);
    put(s, magnitude > 1e-30 ? 20.0 * std::log10(magnitude) : -600.0, 9);
    put(s, magnitude > 0.0 ? std::arg(v) * 180.0 / std::numbers::pi : 0.0, 9);
}

}  // namespace

std::string touchstone(const design_sheet& sheet, filter_design which,
                       const std::vector<double>& frequencies, const std::string& note) {
    const filter_spec& f = sheet.filter;
    const bool pass = which == filter_design::bandpass;
    std::string s;
    s += "! brantover-design: S-parameters of the synthesized ";
    s += pass ? "coupled-resonator bandpass" : "bandstop";
    s += " circuit\n! ";
    s += response_title(f.resp);
    s += ", " + std::to_string(f.n) + " resonators, Fo";
    put(s, f.f0, 10);
    s += " MHz, BW";
    put(s, f.bw, 10);
    s += " MHz";
    if (f.resp == response::chebyshev) {
        s += ", ripple";
        put(s, f.ripple, 6);
        s += " dB";
    }
    if (std::isinf(f.qu)) {
        s += ", lossless resonators\n";
    } else {
        s += ", unloaded Q";
        put(s, f.qu, 10);
        s += '\n';
    }
    if (sheet.source.from_report)
        s += "! from report " + std::to_string(sheet.source.report) + " (line " +
             std::to_string(sheet.source.first_line) + ") of " +
             tools::one_line_text(sheet.source.file) + "\n";
    if (!note.empty()) s += "! " + tools::one_line_text(note) + "\n";
    s += "! S11 S21 S12 S22: dB and angle in degrees\n";
    s += "# MHZ S DB R 50\n";
    s.reserve(s.size() + frequencies.size() * 140);
    for (const double freq : frequencies) {
        const s_params p =
            pass ? bandpass_circuit(f, sheet.g, freq) : bandstop_circuit(f, sheet.g, freq);
        const std::size_t start = s.size();
        put(s, freq, 12);
        s.erase(start, 1);  // no blank before the frequency
        put_s(s, p.s11);
        put_s(s, p.s21);
        put_s(s, p.s12);
        put_s(s, p.s22);
        s += '\n';
    }
    return s;
}

}  // namespace brantover::design
