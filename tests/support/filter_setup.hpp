// A filter set up the way the design dialogue leaves it: band edges from the
// centre and the bandwidth, the bandwidth recomputed from the edges, then the
// two derived values, each held as a float.
#pragma once

#include <cstdint>

#include "filtermath/prototype_poles.hpp"

namespace brantover::testing {

inline design_data make_filter(std::int32_t iselect, std::int32_t iop, float ripple, float f0,
                               float bw, std::int32_t n, float qu) {
    design_data dd;
    dd.iselect = iselect;
    dd.iop = iop;
    dd.ripple = ripple;
    dd.f0 = f0;
    const band_edges band = band_of(f0, bw);
    dd.flow = band.flow;
    dd.fhigh = band.fhigh;
    dd.n = n;
    dd.qu = qu;
    derive_filter_values(dd);
    return dd;
}

inline design_data with_range(design_data dd, float fstart, float fmax, float delf) {
    dd.fstart = fstart;
    dd.fmax = fmax;
    dd.delf = delf;
    return dd;
}

}  // namespace brantover::testing
