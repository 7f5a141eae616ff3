// The low-pass prototype behind the design data: the filter as the analysis
// sees it, its poles as the analysis forms them, and the element values
// g0 .. g(n+1) of the ladder with those poles.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "filtermath/prototype_poles.hpp"

namespace brantover::design {

// The response codes of the analysis (iop).
enum class response : std::uint8_t { chebyshev = 1, butterworth = 2, bessel = 3, linear_phase = 4 };

enum class filter_design : std::uint8_t { bandpass, bandstop, both };

// One analysed filter. Frequencies in MHz; qu is +infinity for lossless
// resonators; ripple (dB) is read for the Chebyshev response only.
struct filter_spec {
    response resp = response::chebyshev;
    filter_design design = filter_design::bandpass;
    int n = 0;
    double f0 = 0.0, bw = 0.0, ripple = 0.0, qu = 0.0;
};

// Largest number of resonators for a response: the Bessel and linear-phase
// poles are tabulated up to 10.
int max_resonators(response r);

// The analysis's own single-precision poles of the filter (apoles).
prototype_poles analysis_poles(const filter_spec& f);

// The analysis's own row at `freq` MHz (its sweep at that one frequency),
// with the band formed as the design dialogue forms it.
response_row analysis_row(const filter_spec& f, double freq);

// Poles 1..n of a pole record as complex numbers.
std::vector<std::complex<double>> pole_list(const prototype_poles& pp, int n);

// Element values g[0] .. g[n+1] from the closed forms: Chebyshev band edge at
// the ripple level, Butterworth at 3 dB.
std::vector<double> chebyshev_g(int n, double ripple_db);
std::vector<double> butterworth_g(int n);

// Where the zeros of the reflection polynomial F lie: on the j-omega axis
// for the equal-ripple and maximally flat magnitudes (F squared is then
// +-F(s)F(-s) and is found without root finding), or anywhere (F from the
// left-half-plane zeros of F(s)F(-s)).
enum class reflection_zeros : std::uint8_t { on_axis, off_axis };

// Element values of the lossless ladder between unit terminations whose
// transmission is |S21|^2 = t0 |E(0)|^2 / |E(jw)|^2, E having the given
// poles (g1 next to the source). t0 is the transmission at w = 0, below 1
// only for an even-order Chebyshev prototype. `digits` is the working
// precision of the polynomial arithmetic: 50 or 100 decimal digits.
std::vector<double> synthesize_g(const std::vector<std::complex<double>>& poles, double t0,
                                 reflection_zeros zeros, int digits = 50);

// The element values of the filter's prototype: closed forms for Chebyshev
// and Butterworth, synthesis from the analysis poles for Bessel and linear
// phase.
std::vector<double> element_values(const filter_spec& f);

// The same from the analysis poles for every response (the cross-check of
// the closed forms).
std::vector<double> element_values_from_poles(const filter_spec& f);

}  // namespace brantover::design
