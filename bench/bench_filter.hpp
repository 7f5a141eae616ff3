// The Chebyshev 0.05 dB filter of the benchmarks, set up the way the design
// dialogue leaves it.
#pragma once

#include <cstdint>

#include "filtermath/prototype_poles.hpp"

namespace brantover::bench {

inline design_data chebyshev_filter(std::int32_t n, float f0, float bw) {
    design_data dd;
    dd.iselect = 1;
    dd.iop = 1;
    dd.ripple = 0.05f;
    dd.f0 = f0;
    const band_edges band = band_of(f0, bw);
    dd.flow = band.flow;
    dd.fhigh = band.fhigh;
    dd.n = n;
    dd.qu = 1000.0f;
    derive_filter_values(dd);
    return dd;
}

}  // namespace brantover::bench
