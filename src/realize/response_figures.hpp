// What a bandpass response is measured by: its 3 dB edges, their geometric
// mean, and the worst return loss in the design band.
#pragma once

#include <functional>

#include "design/circuit.hpp"

namespace brantover::realize {

struct response_figures {
    double f0 = 0.0;               // MHz, geometric mean of the 3 dB edges
    double bw_3db = 0.0;           // MHz
    double low = 0.0, high = 0.0;  // the 3 dB edges, MHz
    double return_loss = 0.0;      // dB, the worst in the design band
};

// `s` gives the S-parameters at a frequency in MHz. The 3 dB edges are where
// |S21|^2 falls to half its largest value in the band, searched outwards
// from Fo; the design band is where (f / Fo - Fo / f) / FBW lies within
// -1 .. 1 (the ripple band of a Chebyshev filter, the 3 dB band of the
// others).
response_figures measure_response(const std::function<design::s_params(double)>& s, double f0,
                                  double bw, int n);

// The first-pass bounds of a realized response against the ideal circuit's:
// centre within 2 % of the bandwidth from Fo, 3 dB bandwidth within 2 % of
// the ideal circuit's, worst return loss in the design band no more than
// 2 dB below the ideal circuit's.
struct bounds {
    double centre = 0.02;         // of the bandwidth
    double bandwidth = 0.02;      // of the ideal 3 dB bandwidth
    double return_loss_db = 2.0;  // short of the ideal's
};
inline constexpr bounds first_pass{};

// Where a realized response stands against the bounds, each figure in units
// of its bound (signed: below Fo, narrower, better return loss are negative).
struct against_bounds {
    double centre = 0.0, bandwidth = 0.0, return_loss = 0.0;
    double worst() const;  // the largest; at most 1 within the bounds
};
against_bounds measure_against(const response_figures& realized, const response_figures& ideal,
                               double f0, double bw);

// The edges of the design band, MHz.
double band_edge(double f0, double bw, double omega);

}  // namespace brantover::realize
