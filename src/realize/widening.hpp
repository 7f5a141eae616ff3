// A wide filter is reached from a narrow one: the design equations hold at
// a few per cent, and from there the corrections follow the bandwidth up in
// steps at most 1.6 times apart, each starting from the last steps'
// solutions extrapolated, so that every fit starts close to what it looks
// for.
#pragma once

#include <string>
#include <vector>

#include "design/prototype.hpp"
#include "realize/correction.hpp"
#include "realize/realize_options.hpp"

namespace brantover::realize {

// Designs, fits and corrects `s` (kind, n and no bare rods set) for the
// bandpass filter `f` with elements `g`; `slope` is the resonators'
// susceptance slope. The end effects are found from the first rods fitted,
// counted in every correction, and found again for the final dimensions,
// which are then corrected once more; the interdigital rods' offset is
// counted from then on. False when the rods cannot be fitted
// (the refit's own failure tells why), or with `error` when a design
// equation cannot hold or the ends cannot be found.
bool correct_design(design_state& s, const design::filter_spec& f, const std::vector<double>& g,
                    const resolved_options& o, double slope, const refit_rods& refit,
                    const find_ends& ends, failure& error);

}  // namespace brantover::realize
