// Synthetic measurements: the model of a design with known errors, seen
// through port lines and the noise of a network analyser. The fit's tests,
// its benchmark and its accuracy table are made of these.
#pragma once

#include <random>
#include <vector>

#include "design/coupled_resonators.hpp"
#include "design/prototype.hpp"
#include "fit/fit.hpp"

namespace brantover::fit {

// How far a built filter may be from its design.
struct error_bounds {
    double detuning = 0.5;   // each resonator within -+ this BW / n
    double coupling = 0.10;  // each k within -+ 10 %
    double qe = 0.10;        // each Qe within -+ 10 %
    double qu_low = 300.0, qu_high = 5000.0;
    double longest_line_mm = 200.0;  // each port line 0 .. this
};

struct noise {
    double db = 0.02, deg = 0.2;  // rms of magnitude and phase
};

// A built filter: the design's chain with errors drawn uniformly within the
// bounds (the unloaded Q log-uniformly), and its port lines.
struct built_filter {
    design::resonator_chain chain;
    port_lines lines;
};

built_filter random_filter(const design::filter_spec& f, const std::vector<double>& g,
                           const error_bounds& bounds, std::mt19937_64& random);

// Equally spaced frequencies, Hz, low and high included.
std::vector<double> sweep_hz(double low_hz, double high_hz, int points);

// The built filter measured at the frequencies, each S-parameter with its
// own noise.
measurement measure(const built_filter& b, const std::vector<double>& freq_hz, const noise& n,
                    std::mt19937_64& random);

}  // namespace brantover::fit
