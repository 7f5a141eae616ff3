// The passband a response shows over the band's points, and the reflection
// zeros in it: what tells, before and after a fit, whether a measurement is
// of the design's filter.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "design/passband.hpp"

namespace brantover::fit {

struct passband {
    // The band's 3 dB edges (design::half_power_band).
    double low_hz = 0.0, high_hz = 0.0;
    // |S21| is within 3 dB of its highest at the band's edge: the passband
    // runs past it, and low_hz or high_hz is the edge.
    bool open_below = false, open_above = false;
    // Dips of |S11| and of |S22| in the passband (the fewer of the two):
    // each fall and rise again by 0.02 (a return loss of 34 dB) or more,
    // deeper than a network analyser's noise; a dip too shallow for that
    // is not counted, so that the count is never above the zeros' own.
    int reflection_zeros = 0;

    double centre_hz() const { return design::passband_centre(low_hz, high_hz); }
};

// The passband of a response at increasing frequencies; empty vectors give
// an empty passband.
passband passband_of(const std::vector<double>& freq_hz,
                     const std::vector<std::complex<double>>& s21,
                     const std::vector<std::complex<double>>& s11,
                     const std::vector<std::complex<double>>& s22);

// "1 reflection zero", "3 reflection zeros".
std::string reflection_zeros_text(int count);

}  // namespace brantover::fit
