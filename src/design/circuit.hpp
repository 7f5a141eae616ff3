// S-parameters of the synthesized circuits, both ports 50 ohm, with the
// unloaded Q on every resonator.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "design/prototype.hpp"

namespace brantover::design {

struct s_params {
    std::complex<double> s11, s21, s12, s22;
};

// What joins the branches of the bandstop filter, and its output
// transformer where g(n+1) is not 1.
enum class bandstop_lines : std::uint8_t {
    // Unit impedance inverters: a quarter wavelength of Z0 at every
    // frequency, the narrow-band model of the design formulas.
    ideal_inverters,
    // TEM lines of Z0 (the transformer of Z0 sqrt(g(n+1))), a quarter
    // wavelength long at Fo, as built: their electrical length grows with
    // frequency.
    quarter_wave,
};

// The coupled-resonator bandpass filter at f MHz.
s_params bandpass_circuit(const filter_spec& f, const std::vector<double>& g, double freq);

// The bandstop filter at f MHz: series-resonant branches shunting the line,
// joined by `lines`, with the output transformer where g(n+1) is not 1.
s_params bandstop_circuit(const filter_spec& f, const std::vector<double>& g, double freq,
                          bandstop_lines lines = bandstop_lines::ideal_inverters);

// Loss in dB as the report shows it: 10 log10 |S21|^2, zero or negative;
// minus infinity for no transmission at all.
double loss_db(std::complex<double> s21);

}  // namespace brantover::design
