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

// The edges of the design band, MHz.
double band_edge(double f0, double bw, double omega);

}  // namespace brantover::realize
