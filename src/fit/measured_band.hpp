// The part of a measurement that the fit uses: the band, checked.
#pragma once

#include <algorithm>
#include <complex>
#include <vector>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "fit/passband.hpp"

namespace brantover::fit {

struct measured_band {
    double low_hz = 0.0, high_hz = 0.0;
    band_origin origin = band_origin::design;
    double default_low_hz = 0.0, default_high_hz = 0.0;  // the band chosen when none is given
    std::vector<double> freq_hz, freq_mhz;
    std::vector<std::complex<double>> s11, s21, s12, s22;
    // The passbands the measurement and the design's own circuit show over
    // the band's points.
    passband measured, designed;
    // False where S12 and S22 are zeros throughout, as a one-and-a-half-port
    // analyser writes what it did not measure: the fit then compares S11
    // and S21 alone.
    bool two_port = true;
    std::size_t size() const { return freq_hz.size(); }
};

// The measured points in the band of the options (band_for chooses one
// when none is given). Throws fit_error for a measurement that cannot be fitted: not
// a bandpass design, inconsistent or non-finite data, a band the
// measurement does not cover, too few points in it, no passband, a passband
// that runs past an edge of the band where the design's does not (the
// filter too far from its design, or not a filter), or more reflection
// zeros than the design has resonators.
measured_band measured_band_of(const design::filter_spec& f, const std::vector<double>& g,
                               const measurement& m, const fit_options& options);
// The same over the band `band` (band_for(f, options): the options' or Fo
// -+ 1.5 BW), not one chosen about the measured passband.
measured_band measured_band_of(const design::filter_spec& f, const std::vector<double>& g,
                               const measurement& m, const fit_options& options,
                               const fit_band& band);

// Every k-th point of the band, k the smallest step that leaves at most
// `at_most` points: enough to find the way, cheaper to search with.
measured_band thinned(const measured_band& b, std::size_t at_most);

// The points a search for n resonators runs on before its last run on every
// point: thirty a resonator, two hundred at least.
inline std::size_t search_points(int n) { return std::max<std::size_t>(200, 30 * std::size_t(n)); }

}  // namespace brantover::fit
