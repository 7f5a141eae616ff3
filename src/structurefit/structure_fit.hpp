// Fitting the realized structure's own TEM model to the measured
// S-parameters of the built filter: how much capacitance each tuning screw
// adds at its rod's open end, how each coupling and tap moved, the
// conductor's loss and the port lines. The answers are in what the engineer
// turns: pF at an open end, the mutual capacitance of a gap, a tap's height.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "realize/realization.hpp"

namespace brantover::structurefit {

struct structure_fit_result {
    // What any fit says, as the coupled-resonator fit says it: converged or
    // the refusal, the residual, the band and its points, a 1.5-port file,
    // the port lines, the unloaded Q (from the conductor's loss) with its
    // interval; each resonator's frequency offset as its extra capacitance
    // moves it (mhz_per_pf), with its interval; and the elements to turn:
    // resonators, couplings (by their mutual capacitance) and external Qs
    // (by their taps). Its k and Qe values are left empty: the structure
    // tells them as mutual capacitances and tap heights below.
    fit::fit_result fit;

    // Per rod, from rod 1 at index 0: the fitted extra capacitance at the
    // open end (pF, positive: more than drawn), the half-width of its 95 %
    // interval, and how far the resonator's frequency moves per pF there.
    std::vector<double> extra_pf, extra_ci95_pf, mhz_per_pf;
    // Per pair of neighbours i, i+1 at index i-1: the mutual capacitance per
    // unit length, pF/m, beside the drawing's, deviation and interval in %.
    std::vector<fit::fitted_value> mutual;
    // The taps' heights above their rods' shorted ends, mm, beside the
    // drawing's, deviation and interval in %; and the interval in mm.
    std::array<fit::fitted_value, 2> tap{};
    std::array<double, 2> tap_ci95_mm{};
    // The fitted structure (with its loss).
    realize::tem_structure fitted;
};

// "the realized combline structure's TEM model".
std::string model_name(const realize::realization& r);

// Fits the structure of realization `r` of filter f (element values g) to
// the measurement over the band of the options, with the coupled-resonator
// fit's band, stages, acceptance and tolerances (a tap's height is held to
// half the external Q's tolerance: a tap's external Q goes nearly as the
// inverse square of its height). Throws fit::fit_error for a measurement
// that cannot be fitted, as the coupled-resonator fit does, and for a band
// that holds only part of the design's passband, over which the screws
// cannot be told apart.
structure_fit_result fit_structure(const design::filter_spec& f, const std::vector<double>& g,
                                   const realize::realization& r, const fit::measurement& m,
                                   const fit::fit_options& options = {});

}  // namespace brantover::structurefit
