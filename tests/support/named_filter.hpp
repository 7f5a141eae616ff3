// A bandpass filter as brantover-design's options name it.
#pragma once

#include <cmath>

#include "design/prototype.hpp"

namespace brantover::testing {

// Copies every argument into the spec as given, with no checks.
inline design::filter_spec named_filter(response r, int n, double f0, double bw, double qu,
                                        double ripple) {
    design::filter_spec f;
    f.resp = r;
    f.n = n;
    f.f0 = f0;
    f.bw = bw;
    f.qu = qu;
    f.ripple = ripple;
    return f;
}

inline design::filter_spec lossless_chebyshev(int n, double f0, double bw, double ripple) {
    // HUGE_VAL as the unloaded Q makes the filter lossless.
    return named_filter(response::chebyshev, n, f0, bw, HUGE_VAL, ripple);
}

}  // namespace brantover::testing
