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

// At the default band, where a wide filter's skirts may be what the model
// does not follow: "; or, ... --band LOW,HIGH (Fo -+ BW)", the band round the
// passband to try, whose answers the fit's intervals then judge; empty for
// a band the options gave.
std::string band_hint(double f0_mhz, double bw_mhz, const fit_options& o);

// The parts of a refusal any model's fit shares. `unmatched`: the model
// (as "the model of 5 resonators") not matching the measurement to the
// acceptable rms, said with the solver's stop where it stopped short;
// empty where it matches. `short_of_minimum`: a solver that stopped short
// of a minimum, though the model matches; empty at a minimum.
// `beside_passbands`: a fault (empty: none) with what the passbands say of
// the measurement, a measured passband too far from the design's first.
std::string unmatched(const std::string& model, const fit_result& r, const solver_stop& solver,
                      double f0_mhz, double bw_mhz, const fit_options& o);
std::string short_of_minimum(const fit_result& r, const solver_stop& solver);
std::string beside_passbands(const measured_band& band, const std::string& fault);

// One line saying why the fit `r`, every value filled in, does not stand;
// empty when it does.
std::string refusal_of(const design::filter_spec& f, const measured_band& band, const fit_result& r,
                       const solver_stop& solver, const fit_options& o);

}  // namespace brantover::fit
