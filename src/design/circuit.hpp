// S-parameters of the synthesized circuits, both ports 50 ohm, with the
// unloaded Q on every resonator.
#pragma once

#include <complex>
#include <vector>

#include "design/prototype.hpp"

namespace brantover::design {

struct s_params {
    std::complex<double> s11, s21, s12, s22;
};

// The coupled-resonator bandpass filter at f MHz.
s_params bandpass_circuit(const filter_spec& f, const std::vector<double>& g, double freq);

// The bandstop filter at f MHz: series-resonant branches shunting the line
// a quarter wavelength apart (unit inverters), the output transformer where
// g(n+1) is not 1.
s_params bandstop_circuit(const filter_spec& f, const std::vector<double>& g, double freq);

// Loss in dB as the report shows it: 10 log10 |S21|^2, zero or negative.
double loss_db(std::complex<double> s21);

}  // namespace brantover::design
