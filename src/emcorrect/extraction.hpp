// What a full-wave model of a realization holds that its TEM model leaves
// out, found from the full-wave response: the TEM model of the same
// dimensions is fitted to it with lumped corrections free, a capacitance at
// each open end, one between each pair of neighbours' open ends and an
// inductance at each tap's junction (the elements that set the resonators'
// frequencies, their couplings and the external Qs). Held while the
// dimensions move, the corrections let the realization tune out what the
// lines and the ends' field leave unexplained (space mapping).
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "realize/realization.hpp"

namespace brantover::emcorrect {

// A simulated two-port response, frequencies in Hz rising.
struct response_points {
    std::vector<double> freq;
    std::vector<design::s_params> s;
};

struct extraction {
    realize::model_correction correction;  // the realization's own and what was found
    // rms |dS| over the band, of S11, S21 and S22 together: the TEM model
    // as realized, and with the corrections found.
    double rms_before = 0.0, rms_after = 0.0;
    int points = 0;                      // of the band
    double low_hz = 0.0, high_hz = 0.0;  // the band's first and last point
};

// The band the corrections are fitted over: the simulated passband and its
// skirts, its half-power centre -+ this many bandwidths.
inline constexpr double band_half_width = 0.75;

// The centre of the passband (design::half_power_band); 0 when |S21|^2
// nowhere reaches a half.
double half_power_centre(const response_points& p);

// Fits the corrections to the response `simulated` of the dimensions of
// `r` (its lossless TEM model, with the corrections it was realized with)
// over the band about its passband. False with one line when it has no
// passband, the band holds too few points or the fit does not converge.
bool extract_correction(const realize::realization& r, const response_points& simulated,
                        const design::filter_spec& f, extraction& out, std::string& error);

// The TEM model of `r` with correction `c` in place of its own.
realize::tem_structure corrected_model(const realize::realization& r,
                                       const realize::model_correction& c);

}  // namespace brantover::emcorrect
