// What the fit says: the fitted model beside the design's targets, its
// residual, and which elements to turn.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "design/coupled_resonators.hpp"
#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "fit/measured_band.hpp"
#include "fit/refusal.hpp"

namespace brantover::fit {

// `solver`: how the last least-squares run ended. The result is converged
// only when that was at a minimum, the model matches the measurement and
// every value is one this filter can have; otherwise it says why not.
// `fitted` is a chain of the resonators of `model`, compared with
// `nominal`, that model's chain of the design (nullptr: the design's own
// circuit, every resonator at Fo).
fit_result findings(const design::filter_spec& f, const std::vector<double>& g,
                    const measured_band& band, const resonator_lines& model,
                    const design::resonator_chain* nominal, const design::resonator_chain& fitted,
                    const port_lines& lines, const solver_stop& solver, const fit_options& o);

// A refusal of the fit `r` for `why`: its residuals, band and points kept,
// every fitted value left empty.
fit_result refused(const fit_result& r, std::string why);

// 20 log10 of the rms of |model - measured| over `count` points, from the
// sum of their squares; a perfect match is -300 dB.
double rms_db(double sum_of_squares, std::size_t count);

// The elements out of tolerance, in the order of the filter.
std::vector<tuning_advice> advice_for(const fit_result& r, const tolerances& t);

// Whether an element out of tolerance is out by more than its 95 %
// interval: only then is it named to turn.
bool sure(const fit_result& r, const tuning_advice& a);

}  // namespace brantover::fit
