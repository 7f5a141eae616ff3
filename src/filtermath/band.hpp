// The passband of a filter: its edges from the centre frequency and the
// bandwidth, and the values the analysis derives from the stored edges. The
// design dialogue, the default band of the defaults file, the tests and the
// benchmarks all form them here.
#pragma once

#include "run/design_data.hpp"

namespace brantover {

struct band_edges {
    float flow = 0.0f;   // f0 - bw/2, MHz
    float fhigh = 0.0f;  // f0 + bw/2, MHz
};

// The edges of the band of width bw centred on f0, each held as a float.
band_edges band_of(float f0, float bw);

// Once the filter is defined: bw becomes the difference of the stored edges
// (it may differ from the answer in its last bits), then the fractional
// bandwidth tembw = bw / f0 and the delay factor dwdw = 1 / (bw pi) follow.
void derive_filter_values(design_data& dd);

}  // namespace brantover
