// Designs, built filters and their measurements for the fit's tests.
#pragma once

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "support/synthetic_measurement.hpp"

namespace brantover::fit::testing {

struct design_case {
    design::filter_spec f;
    std::vector<double> g;
};

// A Chebyshev 0.1 dB bandpass filter at 1000 MHz.
inline design_case chebyshev(int n, double bw_mhz,
                             double qu = std::numeric_limits<double>::infinity()) {
    design_case d;
    d.f.n = n;
    d.f.f0 = 1000.0;
    d.f.bw = bw_mhz;
    d.f.ripple = 0.1;
    d.f.qu = qu;
    d.g = design::element_values(d.f);
    return d;
}

// 801 points over Fo -+ 1.5 BW, the fit's default band.
inline std::vector<double> default_sweep(const design::filter_spec& f, int points = 801) {
    return sweep_hz((f.f0 - 1.5 * f.bw) * 1e6, (f.f0 + 1.5 * f.bw) * 1e6, points);
}

inline measurement measured(const built_filter& b, const std::vector<double>& freq,
                            const noise& n = {}, unsigned seed = 7) {
    std::mt19937_64 random(seed);
    return measure(b, freq, n, random);
}

// The same measurement with its ports exchanged.
inline measurement turned_round(const measurement& m) {
    return {m.freq, m.s22, m.s12, m.s21, m.s11, m.passband};
}

}  // namespace brantover::fit::testing
