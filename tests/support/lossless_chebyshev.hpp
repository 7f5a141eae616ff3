// A lossless Chebyshev bandpass filter as brantover-design's options name it.
#pragma once

#include <cmath>

#include "design/prototype.hpp"

namespace brantover::testing {

inline design::filter_spec lossless_chebyshev(int n, double f0, double bw, double ripple) {
    design::filter_spec f;
    f.resp = response::chebyshev;
    f.n = n;
    f.f0 = f0;
    f.bw = bw;
    f.ripple = ripple;
    f.qu = HUGE_VAL;
    return f;
}

}  // namespace brantover::testing
