// Why a fit is refused: its residual, a value no filter of the design's
// kind can have, or a solver that stopped short; with what the passbands
// say of the measurement beside it.
#pragma once

#include <string>

#include "design/prototype.hpp"
#include "fit/fit.hpp"
#include "fit/measured_band.hpp"

namespace brantover::fit {

// How the last least-squares run of a fit ended.
struct solver_stop {
    bool at_minimum = false;
    int iterations = 0;
    bool at_limit = false;  // it ran the most iterations allowed
};

// One line saying why the fit `r`, every value filled in, does not stand;
// empty when it does.
std::string refusal_of(const design::filter_spec& f, const measured_band& band, const fit_result& r,
                       const solver_stop& solver, const fit_options& o);

}  // namespace brantover::fit
